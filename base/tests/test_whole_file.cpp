#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ReadOnly.h"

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
            EXPECT_TRUE(err->message.startsWith(QStringLiteral("Не удается записать файл «%1»: ").arg(path)))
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
