#pragma once
// Writing a whole file at once, so that a failure leaves the file that was there.

#include "Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// What the temporary file's name adds to the name of the file it replaces
// ("<name>.XXXXXX"): a name the program makes leaves room for it.
inline constexpr int kTemporaryNameRoom = 7;

inline const QString kMsgCannotWrite = QStringLiteral("Не удается записать файл «%1»: %2");

// Writes through a temporary file beside `path`, renamed over it at the end and
// unbuffered, so that a full disk is seen before the rename. Only a regular file is
// replaced, and a read-only one stays as it is.
std::optional<Error> WriteWholeFile(const QString& path, const QByteArray& bytes);

// The same for an output made in pieces: `produce` hands each to `write` and stops,
// failing, when a write fails.
using Producer = std::function<bool(const std::function<bool(const QByteArray&)>& write)>;
std::optional<Error> WriteWholeFile(const QString& path, const Producer& produce);
