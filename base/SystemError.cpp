#include "base/SystemError.h"

#include <cerrno>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L  // not in every SDK's headers
#endif
#endif

namespace {

// The reasons, each worded once; the tables below only point at them.
enum Reason {
    NoSuchFile,
    NoAccess,
    NoSpace,
    Quota,
    NameTooLong,
    BadName,
    ReadOnlyDisk,
    InUse,
    IsFolder,
    NotFolder,
    Exists,
    Link,
    TooManyOpen,
    NoMemory,
    TooBig,
    OtherDisk,
    IoError,
    NotReady,
    Network,
    Again,
    ReasonCount,
};

const char* const kReasonText[] = {
    "нет такого файла или папки",
    "нет доступа",
    "на диске нет места",
    "превышена квота на диске",
    "слишком длинное имя файла или пути",
    "недопустимое имя файла",
    "диск доступен только для чтения",
    "файл занят другой программой",
    "это папка, а не файл",
    "часть пути не является папкой",
    "файл уже существует",
    "это символическая ссылка",
    "открыто слишком много файлов",
    "недостаточно памяти",
    "файл слишком велик",
    "файлы на разных дисках",
    "ошибка ввода-вывода",
    "устройство не готово",
    "сетевой диск или путь недоступен",
    "файл временно недоступен",
};
static_assert(std::size(kReasonText) == ReasonCount);

struct Entry {
    long code;
    Reason reason;
};

const Entry kErrno[] = {
    {ENOENT, NoSuchFile},
    {EACCES, NoAccess},
    {EPERM, NoAccess},
    {ENOSPC, NoSpace},
#ifdef EDQUOT
    {EDQUOT, Quota},
#endif
    {ENAMETOOLONG, NameTooLong},
    {EINVAL, BadName},
    {EILSEQ, BadName},
    {EROFS, ReadOnlyDisk},
    {EBUSY, InUse},
    {ETXTBSY, InUse},
    {EISDIR, IsFolder},
    {ENOTDIR, NotFolder},
    {EEXIST, Exists},
    {ELOOP, Link},
    {EMFILE, TooManyOpen},
    {ENFILE, TooManyOpen},
    {ENOMEM, NoMemory},
    {EFBIG, TooBig},
    {EXDEV, OtherDisk},
    {EIO, IoError},
    {ENXIO, NotReady},
    {ENODEV, NotReady},
    {EAGAIN, Again},
#ifdef ESTALE
    {ESTALE, Network},
#endif
#ifdef ENOTCONN
    {ENOTCONN, Network},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, Network},
#endif
};

QString Find(const Entry* begin, const Entry* end, long code)
{
    for (const Entry* e = begin; e != end; ++e)
        if (e->code == code)
            return QString::fromUtf8(kReasonText[e->reason]);
    return QStringLiteral("системная ошибка %1").arg(code);
}

#ifdef _WIN32
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L  // not in mingw-w64's headers
#endif
const Entry kWin32[] = {
    {ERROR_FILE_NOT_FOUND, NoSuchFile},
    {ERROR_PATH_NOT_FOUND, NoSuchFile},
    {ERROR_INVALID_DRIVE, NoSuchFile},
    {ERROR_ACCESS_DENIED, NoAccess},
    {ERROR_SHARING_VIOLATION, InUse},
    {ERROR_LOCK_VIOLATION, InUse},
    {ERROR_USER_MAPPED_FILE, InUse},
    {ERROR_DISK_FULL, NoSpace},
    {ERROR_HANDLE_DISK_FULL, NoSpace},
    {ERROR_DISK_QUOTA_EXCEEDED, Quota},
    {ERROR_FILENAME_EXCED_RANGE, NameTooLong},
    {ERROR_INVALID_NAME, BadName},
    {ERROR_BAD_PATHNAME, BadName},
    {ERROR_WRITE_PROTECT, ReadOnlyDisk},
    {ERROR_DIRECTORY, NotFolder},
    {ERROR_FILE_EXISTS, Exists},
    {ERROR_ALREADY_EXISTS, Exists},
    {ERROR_TOO_MANY_OPEN_FILES, TooManyOpen},
    {ERROR_NOT_ENOUGH_MEMORY, NoMemory},
    {ERROR_OUTOFMEMORY, NoMemory},
    {ERROR_FILE_TOO_LARGE, TooBig},
    {ERROR_NOT_SAME_DEVICE, OtherDisk},
    {ERROR_IO_DEVICE, IoError},
    {ERROR_CRC, IoError},
    {ERROR_NOT_READY, NotReady},
    {ERROR_BAD_NETPATH, Network},
    {ERROR_NETNAME_DELETED, Network},
    {ERROR_UNEXP_NET_ERR, Network},
    {ERROR_BAD_NET_NAME, Network},
    {ERROR_CANT_ACCESS_FILE, NoAccess},
    {ERROR_CANT_RESOLVE_FILENAME, Link},
};
#endif

}  // namespace

QString SystemErrorText(int errnoValue) { return Find(std::begin(kErrno), std::end(kErrno), errnoValue); }

#ifdef _WIN32
QString WindowsErrorText(unsigned long code) { return Find(std::begin(kWin32), std::end(kWin32), long(code)); }
#endif

QString LastSystemErrorText()
{
#ifdef _WIN32
    return WindowsErrorText(GetLastError());
#else
    return SystemErrorText(errno);
#endif
}
