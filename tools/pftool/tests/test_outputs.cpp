// pftool's outputs as an attacker or a failing disk meets them: a link planted where
// an output goes and a flush that fails leave every file as it was, and say so.
#include "tests/Injected.h"
#include "tools/pftool/tests/BatchFixture.h"

using namespace pftool_test;

#ifndef _WIN32
namespace {}  // namespace

TEST_F(Batch, LinksPlantedAmongTheOutputsAreRefused)
{
    put(QStringLiteral("in/a.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    put(QStringLiteral("in/b.pf"), goodProfile(5, QStringLiteral("Север"), 10).bytes);
    const QString precious = put(QStringLiteral("precious"), "the operator's file");
    const QString print = dir.filePath(QStringLiteral("print"));
    QDir().mkpath(print);
    const QString planted = print + QStringLiteral("/4_Ромашка_2019_Годовой.pdf");
    ASSERT_TRUE(QFile::link(precious, planted));
    const QString summary = dir.filePath(QStringLiteral("svod.csv"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("made-by-link")), summary));  // dangling

    const Ran r = pftool({QStringLiteral("report"), dir.filePath(QStringLiteral("in")), QStringLiteral("-o"), print});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(planted)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("символическая ссылка"))) << r.err.toStdString();
    EXPECT_TRUE(FileBytes(print + QStringLiteral("/5_Север_2019_Годовой.pdf")).startsWith("%PDF"))
        << "the others are printed";
    const Ran s = pftool(
        {QStringLiteral("summary"), dir.filePath(QStringLiteral("in")), QStringLiteral("-o"), summary});
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.err.contains(summary)) << s.err.toStdString();

    EXPECT_EQ(FileBytes(precious), "the operator's file");
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), precious);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("made-by-link"))));
}

TEST_F(Batch, AFailedFlushLeavesTheOldOutputAndFails)
{
    if (!CanInjectFaults())
        GTEST_SKIP() << "no strace";
    put(QStringLiteral("in/a.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    const QString summary = put(QStringLiteral("svod.csv"), "last year's summary");
    const QString pdf = put(QStringLiteral("print/4_Ромашка_2019_Годовой.pdf"), "last year's report");
    struct Case {
        QStringList args;
        QString kept;
    };
    const Case cases[] = {
        {{QStringLiteral("summary"), dir.filePath(QStringLiteral("in")), QStringLiteral("-o"), summary}, summary},
        {{QStringLiteral("report"), dir.filePath(QStringLiteral("in")), QStringLiteral("-o"),
          dir.filePath(QStringLiteral("print"))},
         pdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.first().toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        AllowUnderStrace(env);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("strace"),
                QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                            QStringLiteral("/dev/null"), QStringLiteral("-e"),
                            QStringLiteral("inject=fdatasync:error=ENOSPC"), BinaryPath(QStringLiteral("pftool"))} +
                    c.args);
        ASSERT_TRUE(p.waitForFinished(240000));  // strace and a sanitizer build are slow
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("на диске нет места"))) << err.toStdString();
        const QByteArray before = c.kept == summary ? "last year's summary" : "last year's report";
        EXPECT_EQ(FileBytes(c.kept), before);
        EXPECT_EQ(QDir(QFileInfo(c.kept).path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "no temporary left";
    }
}
// PDFs written into one folder: each is flushed before its rename, the folder once after
// them all; when that flush fails, none of them is told written and the run fails.
TEST_F(Batch, ReportsIntoOneFolderFlushItOnceAndClaimNothingItDidNotMakeLast)
{
    if (!CanInjectFaults())
        GTEST_SKIP() << "no strace";
    put(QStringLiteral("in/a.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    put(QStringLiteral("in/b.pf"), goodProfile(5, QStringLiteral("Север"), 10).bytes);
    put(QStringLiteral("in/c.pf"), goodProfile(6, QStringLiteral("Юг"), 10).bytes);
    const QString print = dir.filePath(QStringLiteral("print"));
    struct Case {
        QString inject;
        int exitCode, written;
    };
    for (const Case& c :
         {Case{QStringLiteral("trace=fsync,fdatasync"), 0, 3}, Case{QStringLiteral("inject=fsync:error=EIO"), 1, 0}}) {
        SCOPED_TRACE(c.inject.toStdString());
        const QString trace = dir.filePath(QStringLiteral("trace"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        AllowUnderStrace(env);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                           QStringLiteral("-e"), c.inject, BinaryPath(QStringLiteral("pftool")),
                                           QStringLiteral("report"), dir.filePath(QStringLiteral("in")),
                                           QStringLiteral("-o"), print, QStringLiteral("--jobs"), QStringLiteral("3")});
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_EQ(out.count(QStringLiteral(".pdf\n")), c.written) << out.toStdString();
        EXPECT_EQ(err.count(QStringLiteral("ошибка ввода-вывода")), 3 - c.written) << err.toStdString();
        if (c.written) {
            const QString calls = QString::fromUtf8(FileBytes(trace));
            EXPECT_EQ(calls.count(QStringLiteral("fdatasync(")), 3) << calls.toStdString();
            EXPECT_EQ(calls.count(QStringLiteral(" fsync(")), 1) << calls.toStdString();
        }
        QDir(print).removeRecursively();
    }
}
#endif
