#include "base/WholeFile.h"

#include "base/NativeFile.h"
#include "base/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kNotRegular = kNotRegularFile + u'.';  // the reason worded once, with the message's full stop
const QString kGivenUp = QStringLiteral("содержимое не удалось подготовить.");
#ifdef _WIN32
const QString kLink = QStringLiteral("на его месте ссылка или точка соединения, а не обычный файл.");
#else
const QString kLink = QStringLiteral("на его месте символическая ссылка, а не обычный файл.");
#endif

// Temporaries of one output share a short name, whatever the output's length:
// ".orglist-<hash of the name>-<n>.tmp". A few numbers leave room for outputs of
// the same name written at once by several processes.
constexpr int kTempSlots = 8;

QString TempName(const QString& fileName, int slot)
{
    quint32 h = 2166136261u;  // FNV-1a: the same for a name in every run
    for (const char c : fileName.toUtf8())
        h = (h ^ quint8(c)) * 16777619u;
    return QStringLiteral(".orglist-%1-%2.tmp").arg(h, 8, 16, QLatin1Char('0')).arg(slot);
}

}  // namespace

#ifndef _WIN32

struct StagedFile::Impl {
    QString path;  // as given, for messages
    int dir = -1;  // the folder, opened once: the checks and the rename see the same one
    QString fileName;
    QByteArray name, temp;  // within it
    int fd = -1;            // the temporary, locked while it is ours
    bool unnamed = false;   // the temporary has no name yet
    mode_t mode = 0;        // an existing file's permissions, kept
    bool replaces = false;

    ~Impl()
    {
        if (fd >= 0) {
            if (!unnamed)
                unlinkat(dir, temp.constData(), 0);
            close(fd);
        }
        if (dir >= 0)
            close(dir);
    }
    Error failed(const QString& why) const { return Error{kMsgCannotWrite.arg(path, why)}; }
    Error failedErrno() const { return failed(SystemErrorText(errno) + u'.'); }

    // What stands at the output's name: nothing, or a regular file we may replace.
    std::optional<Error> checkTarget()
    {
        struct stat st;
        if (fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            replaces = false;
            return errno == ENOENT ? std::nullopt : std::optional(failedErrno());
        }
        if (S_ISLNK(st.st_mode))
            return failed(kLink);
        if (!S_ISREG(st.st_mode))
            return failed(kNotRegular);
        // The rename would replace a read-only file too.
        const int probe = openat(dir, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0)
            return failedErrno();
        close(probe);
        replaces = true;
        mode = st.st_mode & 07777;
        return std::nullopt;
    }

    // A new name's data goes into an unnamed file, which the commit links into place:
    // the folder is changed once, not twice (the temporary made, then renamed), and
    // many threads writing into one folder wait less for its lock. Linking needs the
    // file's /proc name; without it, or on a file system without unnamed files, a
    // named temporary serves.
    std::optional<Error> createUnnamed()
    {
        static const bool kLinkable = access("/proc/self/fd", X_OK) == 0;
        if (kLinkable && (fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)) >= 0) {
            unnamed = true;
            return std::nullopt;
        }
        return createTemp();
    }

    // Links the unnamed file in at `at`; errno says why not.
    bool linkAt(const QByteArray& at) const
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        return linkat(AT_FDCWD, self.constData(), dir, at.constData(), AT_SYMLINK_FOLLOW) == 0;
    }

    // The unnamed file given a temporary name of our own, locked, when its name was
    // taken before the commit: it then replaces that file as a named temporary does.
    std::optional<Error> nameTemp()
    {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            return failedErrno();
        if (auto e = claimTempName([this] { return linkAt(temp) ? Claim::Taken : Claim::Failed; }))
            return e;
        unnamed = false;
        return replaces && fchmod(fd, mode) != 0 ? std::optional(failedErrno()) : std::nullopt;
    }

    // How a try at a temporary name went: taken, lost to a race (try again), or failed
    // (errno says why; EEXIST for a name in use).
    enum class Claim { Taken, Again, Failed };

    // The first temporary name `tryName` takes, at `temp`; one left unlocked by a killed
    // process is taken over.
    template <class Try>
    std::optional<Error> claimTempName(Try tryName)
    {
        for (int slot = 0; slot < kTempSlots; ++slot) {
            temp = QFile::encodeName(TempName(fileName, slot));
            for (int attempt = 0; attempt < 2; ++attempt) {
                const Claim c = tryName();
                if (c == Claim::Taken)
                    return std::nullopt;
                if (c == Claim::Again)
                    continue;
                if (errno != EEXIST)
                    return failedErrno();
                if (!removeLeftover())
                    break;
            }
        }
        return failed(SystemErrorText(EBUSY) + u'.');
    }

    // A temporary of our own, locked.
    std::optional<Error> createTemp()
    {
        return claimTempName([this] {
            fd = openat(dir, temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0)
                return Claim::Failed;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd))
                return Claim::Taken;
            close(fd);  // another process's cleanup took it between the two calls
            fd = -1;
            return Claim::Again;
        });
    }

    bool stillNamed(int f) const
    {
        struct stat a, b;
        return fstat(f, &a) == 0 && fstatat(dir, temp.constData(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
               a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // The temporary at `temp` is removed when no live process holds it.
    bool removeLeftover() const
    {
        const int f = openat(dir, temp.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0)
            return errno == ENOENT;
        const bool dead = flock(f, LOCK_EX | LOCK_NB) == 0 && stillNamed(f);
        if (dead)
            unlinkat(dir, temp.constData(), 0);
        close(f);
        return dead;
    }

    bool write(const QByteArray& piece) const
    {
        const char* p = piece.constData();
        qsizetype left = piece.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }

    // Written data reaches the disk before the rename: a full disk, a quota or a
    // network share's failure is often told only here.
    std::optional<Error> flush() const
    {
        if (replaces && fchmod(fd, mode) != 0)
            return failedErrno();
        if (fdatasync(fd) != 0)
            return failedErrno();
        return std::nullopt;
    }

    std::optional<Error> putInPlace(bool flushFolder)
    {
        if (auto e = checkTarget())
            return e;
        if (unnamed && !replaces && linkAt(name)) {
            unnamed = false;
        } else if (unnamed) {
            if (!replaces && errno != EEXIST)
                return failedErrno();
            if (auto e = nameTemp())  // the name was taken after the file was staged
                return e;
        }
        if (!temp.isEmpty() && renameat(dir, temp.constData(), dir, name.constData()) != 0)
            return failedErrno();
        close(fd);
        fd = -1;
        if (flushFolder && !FlushedFolder(dir))
            return failedErrno();
        return std::nullopt;
    }

    // The new name lasts only once the folder is on disk. Some file systems cannot
    // flush a folder; that is no failure of the write.
    static bool FlushedFolder(int folder)
    {
        return fsync(folder) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    }
};

std::optional<QString> FlushFolder(const QString& folder)
{
    const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && StagedFile::Impl::FlushedFolder(dir);
    const int error = errno;
    if (dir >= 0)
        close(dir);
    if (flushed)
        return std::nullopt;
    return SystemErrorText(error) + u'.';
}

Result<StagedFile> StageWholeFile(const QString& path, const Producer& produce)
{
    auto d = std::make_unique<StagedFile::Impl>();
    d->path = path;
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    d->fileName = fileName;
    d->name = QFile::encodeName(fileName);
    if (d->name.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return d->failed(kNotRegular);
    d->dir = open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->dir < 0)
        return d->failedErrno();
    if (auto e = d->checkTarget())
        return *e;
    if (auto e = d->replaces ? d->createTemp() : d->createUnnamed())
        return *e;
    int writeErrno = 0;
    if (!produce([&](const QByteArray& piece) { return d->write(piece) || ((writeErrno = errno), false); }))
        return d->failed(writeErrno ? SystemErrorText(writeErrno) + u'.' : kGivenUp);
    if (auto e = d->flush())
        return *e;
    return StagedFile(std::move(d));
}

#else  // _WIN32

namespace {

std::wstring Wide(const QString& s) { return s.toStdWString(); }

}  // namespace

struct StagedFile::Impl {
    QString shown;       // as given, for messages
    QString path, temp;  // native, absolute
    HANDLE h = INVALID_HANDLE_VALUE;

    ~Impl()
    {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            DeleteFileW(Wide(temp).c_str());
        }
    }
    Error failed(const QString& why) const { return Error{kMsgCannotWrite.arg(QDir::toNativeSeparators(shown), why)}; }
    Error failedLast() const { return failed(LastSystemErrorText() + u'.'); }

    std::optional<Error> checkTarget() const
    {
        const std::wstring p = Wide(path);
        const DWORD a = GetFileAttributesW(p.c_str());
        if (a == INVALID_FILE_ATTRIBUTES)
            return GetLastError() == ERROR_FILE_NOT_FOUND ? std::nullopt : std::optional(failedLast());
        if (a & FILE_ATTRIBUTE_REPARSE_POINT)
            return failed(kLink);
        if (a & FILE_ATTRIBUTE_DIRECTORY)
            return failed(kNotRegular);
        if (a & FILE_ATTRIBUTE_READONLY)
            return failed(WindowsErrorText(ERROR_ACCESS_DENIED) + u'.');
        const HANDLE probe = CreateFileW(p.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return failedLast();
        const bool disk = GetFileType(probe) == FILE_TYPE_DISK;
        CloseHandle(probe);
        return disk ? std::nullopt : std::optional(failed(kNotRegular));
    }

    // Held open without sharing, a temporary cannot be deleted by another process's
    // cleanup; one that can be deleted was left behind.
    std::optional<Error> createTemp(const QString& folder, const QString& fileName)
    {
        for (int slot = 0; slot < kTempSlots; ++slot) {
            temp = folder + u'\\' + TempName(fileName, slot);
            const std::wstring t = Wide(temp);
            for (int attempt = 0; attempt < 2; ++attempt) {
                h = CreateFileW(t.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (h != INVALID_HANDLE_VALUE)
                    return std::nullopt;
                const DWORD why = GetLastError();
                if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS)
                    return failedLast();
                if (!DeleteFileW(t.c_str()))
                    break;
            }
        }
        return failed(WindowsErrorText(ERROR_SHARING_VIOLATION) + u'.');
    }

    bool write(const QByteArray& piece) const
    {
        const char* p = piece.constData();
        qsizetype left = piece.size();
        while (left > 0) {
            DWORD n = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 30));
            if (!WriteFile(h, p, chunk, &n, nullptr) || n == 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }

    std::optional<Error> flush() const { return FlushFileBuffers(h) ? std::nullopt : std::optional(failedLast()); }

    std::optional<Error> putInPlace(bool)  // written through: the new name lasts already
    {
        if (auto e = checkTarget())
            return e;
        CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        if (!MoveFileExW(Wide(temp).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const auto e = failedLast();
            DeleteFileW(Wide(temp).c_str());
            return e;
        }
        return std::nullopt;
    }
};

Result<StagedFile> StageWholeFile(const QString& path, const Producer& produce)
{
    auto d = std::make_unique<StagedFile::Impl>();
    const QFileInfo info(path);
    d->shown = path;
    d->path = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString fileName = info.fileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return d->failed(kNotRegular);
    if (auto e = d->checkTarget())
        return *e;
    if (auto e = d->createTemp(QDir::toNativeSeparators(info.absolutePath()), fileName))
        return *e;
    DWORD writeError = 0;
    if (!produce([&](const QByteArray& piece) { return d->write(piece) || ((writeError = GetLastError()), false); }))
        return d->failed(writeError ? WindowsErrorText(writeError) + u'.' : kGivenUp);
    if (auto e = d->flush())
        return *e;
    return StagedFile(std::move(d));
}

std::optional<QString> FlushFolder(const QString&) { return std::nullopt; }

#endif

StagedFile::StagedFile(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&&) noexcept = default;
StagedFile::~StagedFile() = default;

std::optional<Error> StagedFile::putInPlace(bool flushFolder)
{
    if (!d_)
        return std::nullopt;
    auto e = d_->putInPlace(flushFolder);
    d_.reset();
    return e;
}

Result<StagedFile> StageWholeFile(const QString& path, const QByteArray& bytes)
{
    return StageWholeFile(path, [&](const std::function<bool(const QByteArray&)>& write) { return write(bytes); });
}

std::optional<Error> WriteWholeFile(const QString& path, const Producer& produce)
{
    auto staged = StageWholeFile(path, produce);
    if (!staged.ok())
        return staged.error();
    return staged->commit();
}

std::optional<Error> WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    return WriteWholeFile(path, [&](const std::function<bool(const QByteArray&)>& write) { return write(bytes); });
}
