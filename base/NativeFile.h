#pragma once
// Files named as the system spells them, identified by what they are, and opened for
// reading only when they are regular files.

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>

// A path as the system spells it: bytes on POSIX (not always UTF-8: an old archiver
// writes Windows-1251), UTF-16 on Windows.
using NativePath = std::filesystem::path;

// The path Qt's QString names, as the system spells it.
NativePath NativePathOf(const QString& path);

// Volume and file number: the same file whatever its name, a link or a second
// spelling of it.
struct FileId {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileId&) const = default;
};
inline size_t qHash(const FileId& id, size_t seed = 0) { return qHashMulti(seed, id.device, id.file); }

// The file a path leads to (links followed); nothing when there is none to reach.
std::optional<FileId> FileIdOf(const NativePath& path);

inline const QString kNotRegularFile = QStringLiteral("это не обычный файл");

// A file open for reading. Only a regular file is opened: a FIFO, a device or a
// socket of that name would leave the reader waiting for a writer, a folder has no
// bytes to read.
class RegularFile {
public:
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // Nothing when it is open; otherwise why not, in Russian.
    std::optional<QString> open(const NativePath& path);
    bool missing() const { return missing_; }  // the open failed: no such file
    qint64 size() const { return size_; }
    FileId id() const { return id_; }
    // Appends up to `n` more bytes to `out` (fewer at the end of the file); why not
    // when a read fails.
    std::optional<QString> read(qint64 n, QByteArray& out);

private:
    intptr_t handle_ = -1;
    bool missing_ = false;
    qint64 size_ = 0;
    FileId id_;
};
