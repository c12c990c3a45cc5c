#include "base/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/Injected.h"
#include "tests/ReadOnly.h"

#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const QByteArray kPrevious(3000, 'p');

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Producer Pieces(const QList<QByteArray>& pieces, bool failAtEnd = false)
{
    return [=](const std::function<bool(const QByteArray&)>& write) {
        for (const QByteArray& p : pieces)
            if (!write(p))
                return false;
        return !failAtEnd;
    };
}

}  // namespace

TEST(WholeFile, WritesOrLeavesThePreviousFileAsItWas)
{
    struct Case {
        const char* what;
        QString name;  // under the temporary folder; "old" holds kPrevious before the write
        Producer produce;
        bool readOnly = false;
        bool fails;
        QByteArray after;  // the file at `name` afterwards; empty when none
    };
    const Case cases[] = {
        {"new file in pieces", QStringLiteral("new"), Pieces({"ab", "", "cd"}), false, false, "abcd"},
        {"a longer file replaced", QStringLiteral("old"), Pieces({"xy"}), false, false, "xy"},
        {"made in part, then given up", QStringLiteral("old"), Pieces({"xy"}, true), false, true, kPrevious},
        {"a folder that is not there", QStringLiteral("нет/old"), Pieces({"xy"}), false, true, {}},
        {"a folder of that name", QStringLiteral("dir"), Pieces({"xy"}), false, true, {}},
        {"a read-only file", QStringLiteral("old"), Pieces({"xy"}), true, true, kPrevious},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && !ReadOnlyHolds())
            continue;
        QTemporaryDir dir;
        {
            QFile old(dir.filePath(QStringLiteral("old")));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(kPrevious);
        }
        QDir(dir.path()).mkdir(QStringLiteral("dir"));
        if (c.readOnly)
            QFile::setPermissions(dir.filePath(QStringLiteral("old")), QFileDevice::ReadOwner);
        const QString path = dir.filePath(c.name);
        const auto err = WriteWholeFile(path, c.produce);
        EXPECT_EQ(bool(err), c.fails);
        if (err) {  // the file and the reason are named
            EXPECT_TRUE(err->message.startsWith(
                QStringLiteral("Не удается записать файл «%1»: ").arg(QDir::toNativeSeparators(path))))
                << err->message.toStdString();
        }
        EXPECT_EQ(ReadAll(path), c.after);
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("old"))), c.name == QLatin1String("old") ? c.after : kPrevious);
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("old"));
        left.removeAll(QStringLiteral("new"));
        EXPECT_EQ(left, QStringList()) << "a temporary file was left";
    }
}

#ifndef _WIN32
namespace {

QStringList FolderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// What an attacker may have planted where an output goes: every one is refused with
// a message, and whatever stood there (and whatever a link points to) stays as it was.
TEST(WholeFile, RefusesWhatIsNoRegularFileInPlace)
{
    struct Case {
        const char* what;
        std::function<void(const QString& dir, const QString& out, const QString& outside)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [](const QString&, const QString& out, const QString& outside) { QFile::link(outside, out); },
         "символическая ссылка"},
        {"a dangling link",
         [](const QString& dir, const QString& out, const QString&) { QFile::link(dir + "/../nowhere-made", out); },
         "символическая ссылка"},
        {"a link to a folder",
         [](const QString& dir, const QString& out, const QString&) {
             QDir(dir).mkdir("sub");
             QFile::link(dir + "/sub", out);
         },
         "символическая ссылка"},
        {"a FIFO", [](const QString&, const QString& out, const QString&) { mkfifo(QFile::encodeName(out), 0644); },
         "это не обычный файл"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir outer;
        const QString dir = outer.filePath("print"), outside = outer.filePath("precious");
        QDir().mkdir(dir);
        {
            QFile f(outside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kPrevious);
        }
        const QString out = dir + "/4_Ромашка_2019_Годовой.pdf";
        c.plant(dir, out, outside);
        const QFileInfo before(out);
        const QStringList entries = FolderEntries(dir);
        const auto err = WriteWholeFile(out, QByteArray("new"));
        ASSERT_TRUE(err);
        EXPECT_TRUE(err->message.contains(QString::fromUtf8(c.reason))) << err->message.toStdString();
        EXPECT_TRUE(err->message.contains(out));
        EXPECT_EQ(ReadAll(outside), kPrevious);
        EXPECT_FALSE(QFileInfo::exists(outer.filePath("nowhere-made")));
        EXPECT_EQ(QFileInfo(out).symLinkTarget(), before.symLinkTarget());
        EXPECT_EQ(FolderEntries(dir), entries);
    }
}

// A temporary's name does not grow with the output's, so any name that fits can be
// written again; one left by a process killed before its rename goes with the next write.
TEST(WholeFile, LongNamesAndLeftoversOfAKilledWrite)
{
    QTemporaryDir dir;
    QString name;
    while (name.toUtf8().size() < 251)
        name += u'Ж';
    const QString out = dir.filePath(name.left(125) + "_.pdf");  // 125 × 2 + 5 = 255 bytes
    ASSERT_EQ(QFileInfo(out).fileName().toUtf8().size(), 255);
    ASSERT_FALSE(WriteWholeFile(out, QByteArray("one")));
    ASSERT_FALSE(WriteWholeFile(out, QByteArray("two")));
    EXPECT_EQ(ReadAll(out), "two");

    // The temporary a write uses, found while it is staged, is then left as a kill would leave it.
    QString temp;
    {
        auto staged = StageWholeFile(out, QByteArray("three"));
        ASSERT_TRUE(staged.ok());
        QStringList entries = FolderEntries(dir.path());
        entries.removeAll(QFileInfo(out).fileName());
        ASSERT_EQ(entries.size(), 1);
        temp = entries.first();
        EXPECT_LE(temp.toUtf8().size(), 32);
    }
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QFileInfo(out).fileName()}) << "dropped uncommitted";
    {
        QFile left(dir.filePath(temp));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("half of a report");
    }
    ASSERT_FALSE(WriteWholeFile(out, QByteArray("four")));
    EXPECT_EQ(ReadAll(out), "four");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QFileInfo(out).fileName()});
}

// Two outputs staged together: the first one's failure to commit leaves the second unwritten.
TEST(WholeFile, StagedOutputsReplaceNothingUntilCommitted)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pf"), b = dir.filePath("a.pdf");
    ASSERT_FALSE(WriteWholeFile(a, kPrevious));
    ASSERT_FALSE(WriteWholeFile(b, kPrevious));
    {
        auto sa = StageWholeFile(a, QByteArray("new a"));
        auto sb = StageWholeFile(b, QByteArray("new b"));
        ASSERT_TRUE(sa.ok() && sb.ok());
        EXPECT_EQ(ReadAll(a), kPrevious);
        EXPECT_EQ(ReadAll(b), kPrevious);
        ASSERT_FALSE(sa->commit());
    }
    EXPECT_EQ(ReadAll(a), "new a");
    EXPECT_EQ(ReadAll(b), kPrevious);
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{"a.pdf", "a.pf"}));
}

// A new name's file is named only by its commit; one another program made at that name
// after the staging is replaced as any other file, and no temporary stays behind.
TEST(WholeFile, NewNamesAppearAtTheCommitOnly)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.pdf"), raced = dir.filePath("raced.pdf");
    auto a = StageWholeFile(fresh, QByteArray("fresh"));
    auto b = StageWholeFile(raced, QByteArray("ours"));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{}) << "nothing named before the commit";
    {
        QFile other(raced);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another program's");
    }
    ASSERT_FALSE(a->commit());
    ASSERT_FALSE(b->commit());
    EXPECT_EQ(ReadAll(fresh), "fresh");
    EXPECT_EQ(ReadAll(raced), "ours");
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{"fresh.pdf", "raced.pdf"}));
}

// The child of the next test: replaces the file it is given and prints the outcome.
TEST(WholeFileChild, ReplaceFile)
{
    if (!InInjectedChild())
        GTEST_SKIP() << "run by WholeFile.FailedFlushesLeaveThePreviousFile";
    const auto err = WriteWholeFile(qEnvironmentVariable("ORGLIST_OUT"), QByteArray("new"));
    printf("[%s]\n", err ? qPrintable(err->message) : "ok");
}

// A full disk, a quota or a network share's failure told only at the flush: the
// previous file stays and the reason is given in Russian. A failed flush of the
// folder after the rename is a failure too.
TEST(WholeFile, FailedFlushesLeaveThePreviousFile)
{
    if (!CanInjectFaults())
        GTEST_SKIP() << "no strace";
    struct Case {
        const char* inject;
        const char* reason;
        bool replaced;
        bool existed = true;  // else a new name, linked into place
    };
    const Case cases[] = {
        {"fdatasync:error=ENOSPC", "на диске нет места", false},
        {"fdatasync:error=EDQUOT", "превышена квота на диске", false},
        {"fdatasync:error=EIO", "ошибка ввода-вывода", false},
        {"renameat:error=EACCES", "нет доступа", false},
        {"fsync:error=EIO", "ошибка ввода-вывода", true},
        {"fdatasync:error=ENOSPC", "на диске нет места", false, false},
        {"linkat:error=EDQUOT", "превышена квота на диске", false, false},
        {"fsync:error=EIO", "ошибка ввода-вывода", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inject) + (c.existed ? "" : ", new name"));
        QTemporaryDir dir;
        const QString out = dir.filePath("old");
        if (c.existed) {
            ASSERT_FALSE(WriteWholeFile(out, kPrevious));
        }
        const InjectedRun r = RunWithInjectedFault("WholeFileChild.ReplaceFile", c.inject, {"ORGLIST_OUT=" + out});
        EXPECT_TRUE(r.output.contains(QStringLiteral("[Не удается записать файл «%1»: %2.]").arg(out, c.reason)))
            << r.output.toStdString();
        EXPECT_EQ(ReadAll(out), c.replaced ? QByteArray("new") : c.existed ? kPrevious : QByteArray());
        EXPECT_EQ(FolderEntries(dir.path()), c.replaced || c.existed ? QStringList{"old"} : QStringList{});
    }
}
#endif

#ifdef _WIN32
#include <windows.h>

// A symbolic link in the output's place on Windows (where an unprivileged user may
// make one): refused, and what it points to stays as it was.
TEST(WholeFile, RefusesALinkInPlaceOnWindows)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("precious"), out = dir.filePath("4_Ромашка_2019_Годовой.pdf");
    ASSERT_FALSE(WriteWholeFile(outside, kPrevious));
    if (!CreateSymbolicLinkW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(out).utf16()),
                             reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(outside).utf16()),
                             0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */))
        GTEST_SKIP() << "this system makes no symbolic link for this user";
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(out).utf16()));
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the link was not made (wine answers yes and makes none)";
    const auto err = WriteWholeFile(out, QByteArray("new"));
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->message.contains(QStringLiteral("ссылка"))) << err->message.toStdString();
    EXPECT_EQ(ReadAll(outside), kPrevious);
}
#endif
