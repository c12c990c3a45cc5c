#pragma once
// Reading and writing profile files (.pf).

#include "Error.h"
#include "ProfileRec.h"

#include <QString>
#include <optional>

enum class ProfileLayout { Current, Old };

struct ProfileReadResult {
    enum Status {
        Ok,
        OpenFailed,  // the system's reason is in `systemError`
        TooShort,    // shorter than the older layout, or both reads failed
        NotProfile,  // signature is not "ОРГЛИСТ"
        BadVersion,  // version byte neither 2 nor 3
    };
    Status status = OpenFailed;
    QString systemError;
    ProfileLayout layout = ProfileLayout::Current;
    TProfileRec rec{};     // valid with the current layout
    TProfileRecOld old{};  // valid with the older layout
    qint64 size = 0;       // bytes available (the file's size, or what could be read)

    uint8_t version() const { return layout == ProfileLayout::Current ? rec.Version : old.Version; }

    bool ok() const { return status == Ok; }
    QString message() const;  // what the user is told; empty when ok
};

// Reads the first 14532 bytes as the current layout or, when the file is shorter,
// the first 14400 as the older one; bytes after the record are ignored. Then tests
// the signature and the version (2 and 3 are accepted with either layout).
ProfileReadResult ReadProfileFile(const QString& path);
// The same on bytes already in memory.
ProfileReadResult ParseProfile(const char* data, qint64 size);

// Writes all 14532 bytes in one block through a temporary file, so that a failed
// write leaves the previous file as it was.
std::optional<Error> WriteProfileFile(const QString& path, const TProfileRec& rec);

// Messages of the load command.
inline const QString kMsgLoadError = QStringLiteral("Ошибка загрузки ОРГЛИСТ! ");
inline const QString kMsgNotProfile = QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ ОРГЛИСТ!!");
inline const QString kMsgBadVersion = QStringLiteral("Неверная версия файла!");
