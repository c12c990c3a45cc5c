// The installed tree: `cmake --install` into a fresh prefix, then the installed
// pftool prints a report with the template it finds on its own.
#include "profile/Profile.h"
#include "profile/ProfileFile.h"
#include "report/Report.h"
#include "tests/SampleForm.h"
#include "tests/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

Outcome run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(120000);
    EXPECT_TRUE(finished) << qPrintable(program) << ": " << qPrintable(p.errorString());
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new QTemporaryDir;
        const Outcome r = run(QStringLiteral(ORGLIST_CMAKE),
                              {QStringLiteral("--install"), BinaryDir(), QStringLiteral("--prefix"), prefix->path()});
        installed = r.status == 0;
        installLog = r.out + r.err;

        TProfileRec rec{};
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const auto error = FormToRecord(SampleForm(), rec);
        QLocale::setDefault(QLocale::system());
        profile = prefix->filePath(QStringLiteral("work/4_Ромашка_2019_Годовой.pf"));
        QDir().mkpath(QFileInfo(profile).path());
        written = !error && !WriteProfileFile(profile, rec);
    }
    static void TearDownTestSuite() { delete prefix; }

    void SetUp() override
    {
        ASSERT_TRUE(installed) << qPrintable(installLog);
        ASSERT_TRUE(written);
    }

    static QString at(const QString& relative) { return prefix->filePath(relative); }
    static Outcome report(const QString& pdf)
    {
        return run(at(QStringLiteral("bin/pftool")), {QStringLiteral("report"), profile, QStringLiteral("-o"), pdf});
    }

    static inline QTemporaryDir* prefix = nullptr;
    static inline bool installed = false, written = false;
    static inline QString installLog, profile;
};

TEST_F(Installed, EverythingLandsInItsPlace)
{
    for (const char* file :
         {"bin/orglist", "bin/pftool", "share/orglist/Template_rep/Template_rep.xltx",
          "share/applications/orglist.desktop", "share/icons/hicolor/scalable/apps/orglist.svg",
          "share/mime/packages/orglist.xml", "share/doc/orglist/copyright", "share/doc/orglist/changelog.gz",
          "share/man/man1/orglist.1.gz", "share/man/man1/pftool.1.gz", "share/man/ru/man1/orglist.1.gz",
          "share/man/ru/man1/pftool.1.gz", "share/bash-completion/completions/pftool",
          "share/zsh/vendor-completions/_pftool"})
        EXPECT_TRUE(QFileInfo(at(QLatin1String(file))).isFile()) << file;
    EXPECT_EQ(QDir(at(QStringLiteral("share/metainfo"))).entryList({QStringLiteral("*.metainfo.xml")}).size(), 1);
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("bin/orglist"))).isExecutable());
    // Nothing of the build tree comes along.
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("bin/Template_rep"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("tests"))));
}

// A double click on a profile in a file manager finds the program by the MIME type
// of the file and runs the desktop entry's command with the file.
TEST_F(Installed, TheDesktopEntryOpensProfiles)
{
    QFile desktop(at(QStringLiteral("share/applications/orglist.desktop")));
    QFile mime(at(QStringLiteral("share/mime/packages/orglist.xml")));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly) && mime.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=orglist %f")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=application/x-orglist-profile;")));
    EXPECT_TRUE(mime.readAll().contains("<mime-type type=\"application/x-orglist-profile\">"));
}

TEST_F(Installed, PftoolFindsTheInstalledTemplate)
{
    const QString pdf = at(QStringLiteral("work/installed.pdf"));
    const Outcome r = report(pdf);
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

// A template of the user's own beside the program wins over the installed one: a
// broken one there makes the report fail; without it the installed one
// is used again; without either the message names the folder beside the program.
TEST_F(Installed, TemplateBesideTheProgramWins)
{
    const QString beside = at(QStringLiteral("bin/Template_rep/Template_rep.xltx"));
    const QString shared = at(QStringLiteral("share/orglist/Template_rep/Template_rep.xltx"));
    writeFile(beside, "not a workbook");
    Outcome r = report(at(QStringLiteral("work/beside.pdf")));
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Template_rep.xltx"))) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не является книгой"))) << qPrintable(r.err);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("work/beside.pdf"))));

    ASSERT_TRUE(QFile::remove(beside));
    r = report(at(QStringLiteral("work/again.pdf")));
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);

    const QString kept = at(QStringLiteral("kept.xltx"));
    ASSERT_TRUE(QFile::rename(shared, kept));
    r = report(at(QStringLiteral("work/none.pdf")));
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не найден шаблон"))) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("bin/Template_rep/Template_rep.xltx"))) << qPrintable(r.err);
    ASSERT_TRUE(QFile::rename(kept, shared));
}

// The same lookup without installing: beside the program first, then
// ../share/orglist/Template_rep/, and the place beside when neither is there.
TEST(TemplatePath, BesideThenShared)
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString beside = bin + QStringLiteral("/Template_rep/Template_rep.xltx");
    const QString shared = root.filePath(QStringLiteral("share/orglist/Template_rep/Template_rep.xltx"));

    EXPECT_EQ(ReportTemplatePath(bin), beside);
    writeFile(shared, "x");
    EXPECT_EQ(ReportTemplatePath(bin), shared);
    EXPECT_EQ(ReportTemplatePath(bin + QStringLiteral("/")), shared);
    writeFile(beside, "x");
    EXPECT_EQ(ReportTemplatePath(bin), beside);
    // A folder of that name is no template.
    ASSERT_TRUE(QFile::remove(beside));
    QDir().mkpath(beside);
    EXPECT_EQ(ReportTemplatePath(bin), shared);
}

}  // namespace
