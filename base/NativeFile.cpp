#include "base/NativeFile.h"

#include "base/SystemError.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

NativePath NativePathOf(const QString& path)
{
#ifdef _WIN32
    return NativePath(path.toStdWString());
#else
    return NativePath(QFile::encodeName(path).toStdString());
#endif
}

#ifdef _WIN32

namespace {

HANDLE Open(const NativePath& path, DWORD access)
{
    // Backup semantics let a folder be opened too, so that it can be told apart.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileId> FileIdOf(const NativePath& path)
{
    const HANDLE h = Open(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok ? std::optional(IdOf(info)) : std::nullopt;
}

RegularFile::~RegularFile()
{
    if (handle_ != -1)
        CloseHandle(HANDLE(handle_));
}

std::optional<QString> RegularFile::open(const NativePath& path)
{
    const HANDLE h = Open(path, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        missing_ = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        return WindowsErrorText(e);
    }
    handle_ = intptr_t(h);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
        return kNotRegularFile;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return SystemErrorText(EISDIR);
    size_ = qint64((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    id_ = IdOf(info);
    return std::nullopt;
}

std::optional<QString> RegularFile::read(qint64 n, QByteArray& out)
{
    while (n > 0) {
        const qsizetype at = out.size();
        const DWORD want = DWORD(std::min<qint64>(n, 1 << 24));
        out.resize(at + want);
        DWORD got = 0;
        if (!ReadFile(HANDLE(handle_), out.data() + at, want, &got, nullptr)) {
            out.resize(at);
            return LastSystemErrorText();
        }
        out.resize(at + got);
        if (got == 0)
            break;
        n -= got;
    }
    return std::nullopt;
}

#else

namespace {

FileId IdOf(const struct stat& st) { return {uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

}  // namespace

std::optional<FileId> FileIdOf(const NativePath& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return IdOf(st);
}

RegularFile::~RegularFile()
{
    if (handle_ != -1)
        ::close(int(handle_));
}

std::optional<QString> RegularFile::open(const NativePath& path)
{
    // Not blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        missing_ = error == ENOENT;
        // A socket cannot be opened at all (ENXIO): what it is says more.
        struct stat st;
        if (!missing_ && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return kNotRegularFile;
        return SystemErrorText(error);
    }
    handle_ = fd;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return SystemErrorText(errno);
    if (S_ISDIR(st.st_mode))
        return SystemErrorText(EISDIR);
    if (!S_ISREG(st.st_mode))
        return kNotRegularFile;
    // The flag stays: a regular file's reads do not block anyway, and two calls fewer a
    // file count when a folder of them is read (read() takes it off should one not).
    size_ = qint64(st.st_size);
    id_ = IdOf(st);
    return std::nullopt;
}

std::optional<QString> RegularFile::read(qint64 n, QByteArray& out)
{
    bool blocking = false;
    while (n > 0) {
        const qsizetype at = out.size();
        const qsizetype want = qsizetype(std::min<qint64>(n, 1 << 24));
        out.resize(at + want);
        const ssize_t got = ::read(int(handle_), out.data() + at, size_t(want));
        if (got < 0) {
            const int e = errno;
            out.resize(at);
            if (e == EINTR)
                continue;
            if (e == EAGAIN && !blocking) {
                blocking = true;
                if (fcntl(int(handle_), F_SETFL, fcntl(int(handle_), F_GETFL) & ~O_NONBLOCK) == 0)
                    continue;
            }
            return SystemErrorText(e);
        }
        out.resize(at + got);
        if (got == 0)
            break;
        n -= got;
    }
    return std::nullopt;
}

#endif
