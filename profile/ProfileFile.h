#pragma once
// Reading and writing profile files (.pf).

#include "base/Error.h"
#include "base/NativeFile.h"
#include "profile/ProfileRec.h"

#include <QString>
#include <optional>

enum class ProfileLayout { Current, Old };

struct ProfileReadResult {
    // CannotOpen, TooShort, NotProfile or BadVersion, with what the user is told.
    std::optional<Error> error;
    ProfileLayout layout = ProfileLayout::Current;
    TProfileRec rec{};     // valid with the current layout
    TProfileRecOld old{};  // valid with the older layout
    qint64 size = 0;       // bytes available (the file's size, or what could be read)
    QString systemReason;  // why the file could not be opened or read, without its name
    FileId file;           // the file read

    uint8_t version() const { return layout == ProfileLayout::Current ? rec.Version : old.Version; }

    bool ok() const { return !error; }
    Error::Code code() const { return error ? error->code : Error::Ok; }
    QString message() const { return error ? error->message : QString(); }  // empty when ok
};

// Reads the first 14532 bytes as the current layout or, when the file is shorter,
// the first 14400 as the older one; bytes after the record are ignored. Then tests
// the signature and the version (2 and 3 are accepted with either layout).
// Only a regular file is read: a FIFO or a device named *.pf is refused at once,
// never waited on.
ProfileReadResult ReadProfileFile(const NativePath& path);
ProfileReadResult ReadProfileFile(const QString& path);
// The same on bytes already in memory.
ProfileReadResult ParseProfile(const char* data, qint64 size);
// The common case of a batch without the result's copies: a file of the current layout
// whose signature and version are good, read straight into `rec`. False for anything
// else, which ReadProfileFile then reads and names.
bool ReadCurrentProfile(const NativePath& path, TProfileRec& rec, FileId& file);

// The file's whole content: the record's 14532 bytes.
QByteArray ProfileBytes(const TProfileRec& rec);

// A path as a message shows it. A name that is not UTF-8 comes most likely from a
// Russian Windows (an old archiver keeps its Windows-1251 bytes): each part of the
// path is shown as UTF-8 when it is, as Windows-1251 otherwise.
QString ShownPath(const NativePath& path);

// Writes all 14532 bytes in one block through a temporary file, so that a failed
// write leaves the previous file as it was.
std::optional<Error> WriteProfileFile(const QString& path, const TProfileRec& rec);

// Messages of the load command.
inline const QString kMsgLoadError = QStringLiteral("Ошибка загрузки ОРГЛИСТ! ");
inline const QString kMsgNotProfile = QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ ОРГЛИСТ!!");
inline const QString kMsgBadVersion = QStringLiteral("Неверная версия файла!");
