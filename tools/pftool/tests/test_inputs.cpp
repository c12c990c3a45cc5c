// pftool against inputs an attacker or an old archiver leaves: names that are not
// UTF-8, FIFOs and other special files named *.pf, outputs that are inputs.
#include "report/Report.h"
#include "tools/pftool/tests/BatchFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <climits>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace pftool_test;

namespace {

#ifndef _WIN32
// pftool run by the shell, so that arguments can be bytes that are not UTF-8
// (printf's octal escapes); "$P" is pftool.
Ran pftoolSh(const QString& script, const QString& workingDirectory)
{
    QProcess p;
    p.setWorkingDirectory(workingDirectory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("P"), BinaryPath(QStringLiteral("pftool")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(p.waitForFinished(60000)) << qPrintable(script);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// A file whose name is the bytes given, below `dir`.
void putRaw(const QString& dir, const std::string& name, const QByteArray& bytes)
{
    const std::string path = QFile::encodeName(dir).toStdString() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    close(fd);
}

// "Район" and "Ромашка" in Windows-1251 bytes, as printf writes them.
const char kDistrict[] = "\xD0\xE0\xE9\xEE\xED";
const char kDistrictSh[] = "\\320\\340\\351\\356\\355";
const char kRomashka[] = "\xD0\xEE\xEC\xE0\xF8\xEA\xE0.pf";
const char kRomashkaSh[] = "\\320\\356\\354\\340\\370\\352\\340.pf";
#endif

}  // namespace

#ifndef _WIN32
TEST_F(Batch, NamesThatAreNotUtf8AreReadShownAndCounted)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    ASSERT_EQ(mkdir((QFile::encodeName(in).toStdString() + "/" + kDistrict).c_str(), 0700), 0);
    putRaw(in, std::string(kDistrict) + "/" + kRomashka, goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    put(QStringLiteral("in/ok.pf"), goodProfile(1, QStringLiteral("Север"), 20).bytes);
    const QString shown = QStringLiteral("in/Район/Ромашка.pf");
    const QString raw =
        QStringLiteral("\"in/$(printf '%1/%2')\"").arg(QLatin1String(kDistrictSh), QLatin1String(kRomashkaSh));

    Ran r = pftoolSh(QStringLiteral("exec \"$P\" check in"), dir.path());
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Проверено файлов: 2, с замечаниями: 0"))) << qPrintable(r.err);

    r = pftoolSh(QStringLiteral("exec \"$P\" check --json in"), dir.path());
    EXPECT_TRUE(r.out.contains(("\"file\": \"" + shown + "\"").toUtf8())) << r.out.constData();

    r = pftoolSh(QStringLiteral("exec \"$P\" summary in"), dir.path());
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(shown + QStringLiteral(";"))) << r.out.constData();

    // Named on the command line, by its bytes.
    for (const char* command : {"check", "show"}) {
        SCOPED_TRACE(command);
        r = pftoolSh(QStringLiteral("exec \"$P\" %1 %2").arg(QLatin1String(command), raw), dir.path());
        EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    }
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("\"File\": \"") + shown + u'"')) << r.out.constData();

    r = pftoolSh(QStringLiteral("exec \"$P\" report in -o out"), dir.path());
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/4_Ромашка_2019_Годовой.pdf"))));
    r = pftoolSh(QStringLiteral("exec \"$P\" report %1").arg(raw), dir.path());
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Ромашка.pdf"))));
    // QTemporaryDir cannot remove a name it cannot spell.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), in});
}

// Anything named *.pf that is no regular file is named and skipped at once (a FIFO
// would otherwise wait for a writer forever); the good profiles beside it are
// reported. A link to a folder is not walked.
TEST_F(Batch, SpecialFilesAreNamedAndSkipped)
{
    put(QStringLiteral("in/good.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_EQ(mkfifo(QFile::encodeName(in + QStringLiteral("/fifo.pf")).constData(), 0600), 0);
    const QByteArray sockPath = QFile::encodeName(in + QStringLiteral("/sock.pf"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), in + QStringLiteral("/zero.pf")));
    ASSERT_TRUE(QFile::link(in, in + QStringLiteral("/loop.pf")));  // links to its own folder
    ASSERT_TRUE(QFile::link(in, in + QStringLiteral("/up")));
    ASSERT_TRUE(QFile::link(in + QStringLiteral("/nowhere"), in + QStringLiteral("/gone.pf")));
    const QString tpl = in + QStringLiteral("/template.xltx");
    ASSERT_EQ(mkfifo(QFile::encodeName(tpl).constData(), 0600), 0);

    const struct {
        QStringList args;
        const char* total;
    } runs[] = {
        {{QStringLiteral("check"), in}, "Проверено файлов: 5, с замечаниями: 4"},
        {{QStringLiteral("summary"), in}, "В сводке профилей: 1, пропущено файлов: 4"},
        {{QStringLiteral("report"), in, QStringLiteral("-o"), dir.filePath(QStringLiteral("out"))},
         "Записано PDF: 1, пропущено файлов: 4"},
        {{QStringLiteral("show"), in + QStringLiteral("/good.pf"), in + QStringLiteral("/fifo.pf"),
          in + QStringLiteral("/sock.pf"), in + QStringLiteral("/zero.pf"), in + QStringLiteral("/gone.pf")},
         ""},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args.first().toStdString());
        const Ran r = pftool(run.args);
        EXPECT_EQ(r.status, 1) << qPrintable(r.err);
        // check names them among the problems on stdout, the others on stderr.
        const QString told = QString::fromUtf8(r.out) + r.err;
        auto names = [&](const char* file, const char* reason) {
            return told.contains(QRegularExpression(QRegularExpression::escape(in + u'/' + QLatin1String(file)) +
                                                    QStringLiteral(": (Файл: )?") + QString::fromUtf8(reason)));
        };
        for (const char* name : {"fifo.pf", "sock.pf", "zero.pf"})
            EXPECT_TRUE(names(name, "это не обычный файл")) << name << "\n" << qPrintable(told);
        EXPECT_TRUE(names("gone.pf", "нет такого файла или папки")) << qPrintable(told);
        EXPECT_FALSE(told.contains(QStringLiteral("loop.pf"))) << qPrintable(told);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(run.total))) << qPrintable(r.err);
        EXPECT_FALSE(r.out.isEmpty());  // the good profile is reported
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/4_Ромашка_2019_Годовой.pdf"))));

    const Ran r = pftool({QStringLiteral("report"), in + QStringLiteral("/good.pf"), QStringLiteral("-o"),
                          dir.filePath(QStringLiteral("one.pdf")), QStringLiteral("--template"), tpl});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не удается открыть шаблон «%1»: это не обычный файл").arg(tpl)))
        << qPrintable(r.err);
    close(sock);
}

// Each failure says its own reason, in Russian, whatever the system's language.
TEST_F(Batch, ReasonsAreTheTrueOnes)
{
    put(QStringLiteral("file.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    // A folder deeper than a path may be: made one level at a time.
    ASSERT_EQ(mkdir(QFile::encodeName(dir.filePath(QStringLiteral("deep"))).constData(), 0700), 0);
    int fd = open(QFile::encodeName(dir.filePath(QStringLiteral("deep"))).constData(), O_RDONLY | O_DIRECTORY);
    const std::string level(200, 'x');
    for (int depth = 0; depth * 201 <= PATH_MAX; ++depth) {
        ASSERT_EQ(mkdirat(fd, level.c_str(), 0700), 0);
        const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    close(fd);
    QDir().mkpath(dir.filePath(QStringLiteral("gone")));

    const struct {
        QString script;
        const char* reason;
    } cases[] = {
        {QStringLiteral("exec \"$P\" check deep"), "не удается прочитать папку: слишком длинное имя файла или пути"},
        {QStringLiteral("cd gone && rmdir ../gone && exec \"$P\" check ."),
         ".: не удается прочитать папку: папка удалена"},
        {QStringLiteral("exec \"$P\" check missing.pf"), "missing.pf: нет такого файла или папки"},
        {QStringLiteral("exec \"$P\" show missing.pf"), "missing.pf: нет такого файла или папки"},
        {QStringLiteral("exec \"$P\" check file.pf/x.pf"), "file.pf/x.pf: часть пути не является папкой"},
        {QStringLiteral("exec \"$P\" show file.pf/x.pf"), "file.pf/x.pf: часть пути не является папкой"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        // Under C the system's own texts are English: none of them may show.
        for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"}) {
            QDir().mkpath(dir.filePath(QStringLiteral("gone")));
            QProcess p;
            p.setWorkingDirectory(dir.path());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("P"), BinaryPath(QStringLiteral("pftool")));
            env.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("sh"), {QStringLiteral("-c"), c.script});
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            EXPECT_EQ(p.exitCode(), 1) << locale;
            EXPECT_TRUE(err.startsWith(QStringLiteral("pftool: ")) && err.contains(QString::fromUtf8(c.reason)))
                << locale << "\n"
                << qPrintable(err.right(300));
        }
    }
    // GNU rm takes a tree deeper than a path apart; QTemporaryDir may not.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.filePath(QStringLiteral("deep"))});
}
#endif

// No output ever takes the place of one of the command's inputs: the files are
// compared, not their names, and every input stays as it was.
TEST_F(Batch, NoOutputReplacesAnInput)
{
    const QByteArray profile = goodProfile(4, QStringLiteral("Ромашка"), 10).bytes;
    const QString pf = put(QStringLiteral("in/a.pf"), profile);
    // A profile named as the PDF made of it.
    const QString pdfNamed = put(QStringLiteral("named/4_Ромашка_2019_Годовой.pdf"), profile);
    QFile::copy(ReportTemplatePath(BinaryDir()), dir.filePath(QStringLiteral("tpl.xltx")));
    const QByteArray tpl = FileBytes(dir.filePath(QStringLiteral("tpl.xltx")));
    ASSERT_FALSE(tpl.isEmpty());
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QString tplAsPdf = dir.filePath(QStringLiteral("out/4_Ромашка_2019_Годовой.pdf"));
    QFile::copy(dir.filePath(QStringLiteral("tpl.xltx")), tplAsPdf);

    struct Case {
        QStringList args;
        int status;
        const char* message;
        const char* cwd = "in";
    };
    std::vector<Case> cases = {
        {{"report", "a.pf", "-o", "a.pdf", "--xlsx", "a.pf"},
         2,
         "--xlsx «a.pf» — это тот же файл, что и входной «a.pf»"},
        {{"report", "./a.pf", "-o", "a.pdf", "--xlsx", "../in/a.pf"},
         2,
         "--xlsx «../in/a.pf» — это тот же файл, что и входной «./a.pf»"},
        {{"report", "../named/4_Ромашка_2019_Годовой.pdf", "-o", "../named/4_Ромашка_2019_Годовой.pdf"},
         2,
         "-o «../named/4_Ромашка_2019_Годовой.pdf» — это тот же файл, что и входной"},
        {{"report", "a.pf", "-o", "x.pdf", "--xlsx", "../tpl.xltx", "--template", "../tpl.xltx"},
         2,
         "--xlsx «../tpl.xltx» — это тот же файл, что и входной «../tpl.xltx»"},
        {{"report", "a.pf", "-o", "same.pdf", "--xlsx", "./same.pdf"}, 2, "назван и для PDF, и для книги"},
        // A folder's PDF that would be one of the inputs is not written; the rest are.
        {{"report", "../named/4_Ромашка_2019_Годовой.pdf", "a.pf", "-o", "../named"},
         1,
         "../named/4_Ромашка_2019_Годовой.pdf: «../named/4_Ромашка_2019_Годовой.pdf» — это тот же файл, что и входной"},
        {{"report", "a.pf", "-o", "../out", "--template", "../out/4_Ромашка_2019_Годовой.pdf"},
         1,
         "a.pf: «../out/4_Ромашка_2019_Годовой.pdf» — это тот же файл, что и входной «../out/4_Ромашка_2019_Годовой.pdf»"},
    };
    // Without -o the PDF goes into the current folder, named after the profile file.
    cases.push_back(
        {{"report", "4_Ромашка_2019_Годовой.pdf"}, 2, "«4_Ромашка_2019_Годовой.pdf» — это тот же файл", "named"});
#ifndef _WIN32
    ASSERT_EQ(link(QFile::encodeName(pf).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("in/hard.pdf"))).constData()),
              0);
    ASSERT_EQ(link(QFile::encodeName(pf).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("in/hard.csv"))).constData()),
              0);
    ASSERT_TRUE(QFile::link(pf, dir.filePath(QStringLiteral("in/link.xlsx"))));
    cases.push_back({{"report", "a.pf", "-o", "hard.pdf"}, 2, "-o «hard.pdf» — это тот же файл, что и входной «a.pf»"});
    cases.push_back(
        {{"summary", "a.pf", "-o", "hard.csv"}, 2, "-o «hard.csv» — это тот же файл, что и входной «a.pf»"});
    cases.push_back(
        {{"summary", ".", "-o", "link.xlsx"}, 2, "-o «link.xlsx» — это тот же файл, что и входной «./a.pf»"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Ran r = pftool(c.args, dir.filePath(QString::fromUtf8(c.cwd)));
        EXPECT_EQ(r.status, c.status) << qPrintable(r.err);
        // Paths are shown with the system's separators.
        EXPECT_TRUE(r.err.contains(QStringLiteral("pftool: ")) &&
                    r.err.contains(QDir::toNativeSeparators(QString::fromUtf8(c.message))))
            << qPrintable(r.err);
        EXPECT_EQ(FileBytes(pf), profile);
        EXPECT_EQ(FileBytes(pdfNamed), profile);
        EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("tpl.xltx"))), tpl);
        EXPECT_EQ(FileBytes(tplAsPdf), tpl);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("named/4_Ромашка_2019_Годовой (2).pdf"))));
}
