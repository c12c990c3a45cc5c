#include "profile/BaseName.h"
#include "profile/ProfileFile.h"
#include "profile/Win1251.h"
#include "tests/RawProfile.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "tests/ReadOnly.h"

namespace {

// The batch's fast path takes a file exactly when the load reads it as a good profile
// of the current layout, and reads the same record and file.
void ExpectFastPathAgrees(const QString& path)
{
    const ProfileReadResult r = ReadProfileFile(path);
    auto rec = std::make_unique<TProfileRec>();
    FileId file;
    const bool taken = ReadCurrentProfile(NativePathOf(path), *rec, file);
    EXPECT_EQ(taken, r.ok() && r.layout == ProfileLayout::Current);
    if (taken) {
        EXPECT_EQ(std::memcmp(rec.get(), &r.rec, sizeof r.rec), 0);
        EXPECT_TRUE(file == r.file);
    }
}

}  // namespace

TEST(ProfileFile, LayoutBySize)
{
    QTemporaryDir dir;
    struct Case {
        int size;
        Error::Code status;
        ProfileLayout layout;
    } cases[] = {
        {100, Error::TooShort, ProfileLayout::Current}, {14399, Error::TooShort, ProfileLayout::Current},
        {14400, Error::Ok, ProfileLayout::Old},         {14450, Error::Ok, ProfileLayout::Old},
        {14531, Error::Ok, ProfileLayout::Old},         {14532, Error::Ok, ProfileLayout::Current},
        {20000, Error::Ok, ProfileLayout::Current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        RawProfile raw(c.size);
        if (c.size >= 22)
            raw.sign(3);
        if (c.size >= 14400)
            raw.i32(c.size >= 14532 ? Cur::Year : Old::Year, 2020);
        const ProfileReadResult r = ReadProfileFile(PutFile(dir.filePath(QStringLiteral("p.pf")), raw.bytes));
        ExpectFastPathAgrees(dir.filePath(QStringLiteral("p.pf")));
        EXPECT_EQ(r.code(), c.status);
        if (r.ok()) {
            EXPECT_EQ(r.layout, c.layout);
            EXPECT_EQ(c.layout == ProfileLayout::Current ? r.rec.Year : r.old.Year, 2020);
        }
    }
}

TEST(ProfileFile, SignatureAndVersion)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        int size;
        int version;
        bool signedFile;
        Error::Code status;
    } cases[] = {
        {"version 3", 14532, 3, true, Error::Ok},
        {"version 2 in the current layout", 14532, 2, true, Error::Ok},
        {"version 3 in the older layout", 14400, 3, true, Error::Ok},
        {"version 4", 14532, 4, true, Error::BadVersion},
        {"version 1 old", 14400, 1, true, Error::BadVersion},
        {"unsigned", 14532, 3, false, Error::NotProfile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawProfile raw(c.size);
        if (c.signedFile)
            raw.sign(c.version);
        const auto r = ReadProfileFile(PutFile(dir.filePath(QStringLiteral("p.pf")), raw.bytes));
        ExpectFastPathAgrees(dir.filePath(QStringLiteral("p.pf")));
        EXPECT_EQ(r.code(), c.status);
    }
    ExpectFastPathAgrees(dir.filePath(QStringLiteral("missing.pf")));
    ExpectFastPathAgrees(dir.path());

    // A text file longer than a record, named .pf.
    const QByteArray text = QByteArray("Просто текст, не профиль.\n").repeated(1000);
    const auto r = ReadProfileFile(PutFile(dir.filePath(QStringLiteral("t.pf")), text));
    EXPECT_EQ(r.code(), Error::NotProfile);
    EXPECT_EQ(r.message(), QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ ОРГЛИСТ!!"));

    // Signature bytes compared exactly: "ОРГЛИСТ" followed by more text is not it.
    RawProfile longer;
    longer.u8(0, 3);
    longer.text(1, ToWin1251(QStringLiteral("ОРГЛИСТЫ")));
    EXPECT_EQ(ReadProfileFile(PutFile(dir.filePath(QStringLiteral("l.pf")), longer.bytes)).code(), Error::NotProfile);
}

TEST(ProfileFile, MissingFileAndDirectory)
{
    QTemporaryDir dir;
    auto r = ReadProfileFile(dir.filePath(QStringLiteral("нет такого.pf")));
    EXPECT_EQ(r.code(), Error::CannotOpen);
    EXPECT_FALSE(r.message().isEmpty());
    r = ReadProfileFile(dir.path());
    EXPECT_EQ(r.code(), Error::CannotOpen);
}

#ifndef _WIN32
// Only a regular file is read, and nothing else is waited on: a FIFO opened for
// reading would wait for a writer that never comes.
TEST(ProfileFile, WhatIsNoRegularFileIsNamedAtOnce)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("канал.pf")));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("s.pf")));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    const QString link = dir.filePath(QStringLiteral("null.pf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    QDir(dir.path()).mkdir(QStringLiteral("папка.pf"));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QFile::decodeName(fifo), "это не обычный файл"},
        {QFile::decodeName(socketPath), "это не обычный файл"},  // one that cannot even be opened
        {link, "это не обычный файл"},
        {QStringLiteral("/dev/zero"), "это не обычный файл"},
        {dir.filePath(QStringLiteral("папка.pf")), "это папка, а не файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ProfileReadResult r = ReadProfileFile(c.path);
        EXPECT_EQ(r.code(), Error::CannotOpen);
        EXPECT_EQ(r.systemReason, QString::fromUtf8(c.reason));
        EXPECT_EQ(r.message(), QStringLiteral("Не удается открыть файл \"%1\": %2.").arg(c.path, r.systemReason));
    }
    close(sock);
}

// The reasons are the program's own, in Russian, whatever the system's language, and
// each the true one.
TEST(ProfileFile, ReasonsAreTheTrueOnesInRussian)
{
    QTemporaryDir dir;
    QString deep = dir.path();
    while (deep.toUtf8().size() <= PATH_MAX)
        deep += QStringLiteral("/") + QString(200, u'к');
    struct Case {
        QString path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("нет такого.pf")), "нет такого файла или папки"},
        {dir.filePath(QStringLiteral("нет/p.pf")), "нет такого файла или папки"},
        {deep + QStringLiteral("/p.pf"), "слишком длинное имя файла или пути"},
        {dir.filePath(QStringLiteral("file.pf/p.pf")), "часть пути не является папкой"},
    };
    PutFile(dir.filePath(QStringLiteral("file.pf")), QByteArray(14532, 0));
    if (ReadOnlyHolds()) {  // root reads what nobody may read
        const QString locked = PutFile(dir.filePath(QStringLiteral("закрыт.pf")), QByteArray(14532, 0));
        QFile::setPermissions(locked, QFileDevice::Permissions());
        cases.push_back({locked, "нет доступа"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.left(80).toStdString());
        const ProfileReadResult r = ReadProfileFile(c.path);
        EXPECT_EQ(r.code(), Error::CannotOpen);
        EXPECT_EQ(r.systemReason, QString::fromUtf8(c.reason));
    }
}

// A name made of Windows-1251 bytes (an old archiver's) is read by its bytes and
// shown as the letters it was written in; each part of a path on its own.
TEST(ProfileFile, NamesThatAreNotUtf8)
{
    QTemporaryDir dir;
    RawProfile raw;
    raw.sign(3);
    const std::string folder = QFile::encodeName(dir.filePath(QStringLiteral("папка"))).toStdString();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::string name;
        const char* shown;
    } cases[] = {
        {"\xD0\xEE\xEC\xE0\xF8\xEA\xE0.pf", "Ромашка.pf"},  // Windows-1251
        {"\xD0\xBE\xD0\xBA.pf", "ок.pf"},                   // UTF-8 stays
        {"\xFF\x80\x98.pf", "я\u0402\u0098.pf"},            // any byte shows as something
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const NativePath path(folder + "/" + c.name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, raw.bytes.constData(), size_t(raw.bytes.size())), raw.bytes.size());
        close(fd);
        const ProfileReadResult r = ReadProfileFile(path);
        EXPECT_TRUE(r.ok()) << r.message().toStdString();
        EXPECT_EQ(ShownPath(path), dir.filePath(QStringLiteral("папка/")) + QString::fromUtf8(c.shown));
    }
}
#endif

TEST(ProfileFile, WriteThenReadGivesTheSameBytes)
{
    QTemporaryDir dir;
    TProfileRec rec{};
    rec.Version = 3;
    SetText(rec.Signature, QStringLiteral("ОРГЛИСТ"));
    SetText(rec.Name, QStringLiteral("Ромашка"));
    rec.Reserved2[5] = 0x5A;  // bytes we do not own go out as they are
    const QString path = dir.filePath(QStringLiteral("4_Ромашка_2019_Годовой.pf"));
    ASSERT_FALSE(WriteProfileFile(path, rec));
    const QByteArray bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 14532);
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(&rec), sizeof rec));

    // Replacing an existing, longer file leaves exactly one record.
    PutFile(dir.filePath(QStringLiteral("4_Ромашка_2019_Годовой.pf")), QByteArray(30000, 'x'));
    ASSERT_FALSE(WriteProfileFile(path, rec));
    EXPECT_EQ(FileBytes(path).size(), 14532);
    const auto r = ReadProfileFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(GetText(r.rec.Name), QStringLiteral("Ромашка"));
}

TEST(ProfileFile, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    TProfileRec rec{};
    const QString path = dir.filePath(QStringLiteral("p.pf"));
    const QByteArray previous(14532, 'p');
    PutFile(dir.filePath(QStringLiteral("p.pf")), previous);

    // Into a folder that does not exist: an error, nothing written.
    auto err = WriteProfileFile(dir.filePath(QStringLiteral("нет/p.pf")), rec);
    EXPECT_TRUE(err);

    // A directory of that name.
    QDir(dir.path()).mkdir(QStringLiteral("d.pf"));
    EXPECT_TRUE(WriteProfileFile(dir.filePath(QStringLiteral("d.pf")), rec));

    if (ReadOnlyHolds()) {
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        err = WriteProfileFile(path, rec);
        EXPECT_TRUE(err);
        EXPECT_EQ(FileBytes(path), previous);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST(BaseName, FromTheRecord)
{
    struct Case {
        int rn;
        const char* name;
        int year;
        int period;
        const char* expected;
    } cases[] = {
        {4, "Ромашка", 2019, 1, "4_Ромашка_2019_Годовой"},
        {4, "Ромашка", 2019, 0, "4_Ромашка_2019_1 полугодие "},
        {4, "\"Ромашка\"", 2019, 1, "4_Ромашка_2019_Годовой"},
        {0, "Север", 2020, 1, "0_Север_2020_Годовой"},
        {13, "Ромашка 中", 2019, 1, "13_Ромашка _2019_Годовой"},  // "?" cannot stand in a name
        {1, "../../etc/passwd", 2019, 1, "1_....etcpasswd_2019_Годовой"},
        {1, "a\\b:c*d<e>f|g\t", 2019, 1, "1_abcdefg_2019_Годовой"},
        // Spaces and dots of the name stay: only the whole name has edges.
        {4, " Ромашка ", 2019, 1, "4_ Ромашка _2019_Годовой"},
        {4, "Ромашка.", 2019, 1, "4_Ромашка._2019_Годовой"},
        {4, "", 2019, 1, "4__2019_Годовой"},
        {1, " .. ", 2019, 1, "1_ .. _2019_Годовой"},
        {1, "100%1 %2", 2019, 1, "1_100%1 %2_2019_Годовой"},
    };
    for (const Case& c : cases) {
        TProfileRec rec{};
        rec.RnCode = c.rn;
        SetText(rec.Name, QString::fromUtf8(c.name));
        rec.Year = c.year;
        rec.Period = uint8_t(c.period);
        EXPECT_EQ(ProfileBaseName(rec), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(BaseName, LongNameIsCutToFitAFileName)
{
    TProfileRec rec{};
    rec.RnCode = 13;
    rec.Year = 2019;
    rec.Period = 0;
    SetText(rec.Name, QString(250, u'Ж'));  // 500 bytes in UTF-8
    const QString base = ProfileBaseName(rec);
    EXPECT_LE((base + QStringLiteral(".pdf")).toUtf8().size(), 255);
    EXPECT_TRUE(base.startsWith(QStringLiteral("13_ЖЖЖ")));
    EXPECT_TRUE(base.endsWith(QStringLiteral("_2019_1 полугодие ")));

    // Both files of such a profile are written, and written again: the temporary file
    // a write goes through has a short name of its own.
    QTemporaryDir dir;
    for (int save = 0; save < 2; ++save)
        for (const char* ext : {".pf", ".pdf"}) {
            const auto error = WriteProfileFile(dir.filePath(base + QLatin1String(ext)), rec);
            EXPECT_FALSE(error) << error->message.toStdString();
        }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(BaseName, OnlyTheWholeNameHasEdges)
{
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        {"4_Ромашка_2019_1 полугодие ", "4_Ромашка_2019_1 полугодие "},  // an extension follows
        {" .4_a", "4_a"},
        {"..", "ОРГЛИСТ"},
        {"", "ОРГЛИСТ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameEdges(QString::fromUtf8(c.base)), QString::fromUtf8(c.expected)) << c.base;
}
