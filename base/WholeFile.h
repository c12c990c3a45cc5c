#pragma once
// Writing a whole file at once, so that a failure leaves the file that was there.

#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

inline const QString kMsgCannotWrite = QStringLiteral("Не удается записать файл «%1»: %2");

// The output made in pieces: `produce` hands each to `write` and stops, failing,
// when a write fails.
using Producer = std::function<bool(const std::function<bool(const QByteArray&)>& write)>;

// A whole file written and flushed beside its place, not yet put there. commit()
// replaces the file of that name (or creates it); a staged file dropped without a
// commit is removed and leaves the folder as it was. Several outputs of one command
// are staged first and committed together, so that a failure of one replaces none.
//
// Only a regular file is ever replaced: a symbolic link (a junction or other reparse
// point on Windows), a folder or a device in its place is refused, and the link and
// what it points to stay as they were; so is a read-only file. The temporary name is
// short and fixed per output, so a name that fits can always be written again, and a
// temporary left by a killed process is removed by the next write of the same file.
class StagedFile {
public:
    StagedFile(StagedFile&&) noexcept;
    StagedFile& operator=(StagedFile&&) noexcept;
    ~StagedFile();

    // Puts the file in place and flushes its folder. After a failure the previous
    // file is as it was, unless the folder's flush failed after the rename.
    std::optional<Error> commit() { return putInPlace(true); }
    // Puts the file in place and leaves its folder to FlushFolder(), which makes the
    // new name last: many files written into one folder flush it once. Until that
    // flush has succeeded, the file is not to be called written.
    std::optional<Error> commitUnflushed() { return putInPlace(false); }

    struct Impl;

private:
    explicit StagedFile(std::unique_ptr<Impl> d);
    std::optional<Error> putInPlace(bool flushFolder);
    friend Result<StagedFile> StageWholeFile(const QString& path, const Producer& produce);
    std::unique_ptr<Impl> d_;
};

Result<StagedFile> StageWholeFile(const QString& path, const Producer& produce);
Result<StagedFile> StageWholeFile(const QString& path, const QByteArray& bytes);

// Makes the names that commitUnflushed() put into `folder` last; why not, as the
// reason of kMsgCannotWrite for each of those files.
std::optional<QString> FlushFolder(const QString& folder);

// Stage and commit at once.
std::optional<Error> WriteWholeFile(const QString& path, const QByteArray& bytes);
std::optional<Error> WriteWholeFile(const QString& path, const Producer& produce);
