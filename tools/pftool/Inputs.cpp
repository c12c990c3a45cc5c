#include "tools/pftool/Inputs.h"

#include "base/SystemError.h"
#include "profile/ProfileFile.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

using Name = NativePath::string_type;

template <class Char>
bool EndsWithPf(const std::basic_string<Char>& n)
{
    const size_t s = n.size();
    return s >= 3 && n[s - 3] == '.' && (n[s - 2] | 0x20) == 'p' && (n[s - 1] | 0x20) == 'f';
}

using Entry = InputWalk::Entry;

#ifdef _WIN32

std::optional<QString> ListFolder(const Name& dir, std::vector<Entry>& out)
{
    WIN32_FIND_DATAW found;
    const Name pattern = dir + (dir.empty() || dir.back() == L'/' || dir.back() == L'\\' ? L"*" : L"\\*");
    const HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                      FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? std::nullopt : std::optional(WindowsErrorText(e));
    }
    DWORD e = ERROR_NO_MORE_FILES;
    do {
        const Name name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const DWORD a = found.dwFileAttributes;
        if (a & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))  // a junction or a link: not followed
                out.push_back({name, true});
        } else if (EndsWithPf(name)) {
            out.push_back({name, false});
        }
    } while (FindNextFileW(h, &found) || (e = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(h);
    return e == ERROR_NO_MORE_FILES ? std::nullopt : std::optional(WindowsErrorText(e));
}

#else

std::optional<QString> ListFolder(const Name& dir, std::vector<Entry>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return SystemErrorText(errno);
    // A removed folder (the current one, deleted under the shell) still opens, and
    // lists nothing.
    struct stat self;
    if (fstat(dirfd(d), &self) == 0 && self.st_nlink == 0) {
        closedir(d);
        return QStringLiteral("папка удалена");
    }
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const Name name = e->d_name;
        if (name == "." || name == "..") {
            errno = 0;
            continue;
        }
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        if (type == DT_DIR) {
            out.push_back({name, true});
        } else if (EndsWithPf(name)) {
            // A link to a folder is not followed, whatever its name.
            const bool linkToFolder = type == DT_LNK && fstatat(dirfd(d), e->d_name, &st, 0) == 0 &&
                                      S_ISDIR(st.st_mode);
            if (!linkToFolder)
                out.push_back({name, false});
        }
        errno = 0;
    }
    const int error = errno;
    closedir(d);
    return error ? std::optional(SystemErrorText(error)) : std::nullopt;
}

#endif

InputPath Child(const InputPath& dir, const Name& name)
{
    const Name& d = dir.path.native();
#ifdef _WIN32
    const bool slash = !d.empty() && (d.back() == '/' || d.back() == '\\' || d.back() == ':');
#else
    const bool slash = !d.empty() && d.back() == '/';
#endif
    return {NativePath(slash ? d + name : d + Name(1, '/') + name),
            dir.shown + (slash ? QString() : QString(QDir::separator())) + ShownPath(NativePath(name))};
}

// Whether the path leads to a folder (links followed); why it leads nowhere, when it
// leads nowhere and is not even a dangling link (which the reader then names).
std::optional<QString> IsFolder(const NativePath& path, bool& folder)
{
#ifdef _WIN32
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return LastSystemErrorText();
    folder = a & FILE_ATTRIBUTE_DIRECTORY;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (lstat(path.c_str(), &st) != 0)
            return SystemErrorText(error);
        folder = false;
        return std::nullopt;
    }
    folder = S_ISDIR(st.st_mode);
#endif
    return std::nullopt;
}

}  // namespace

struct InputWalk::Listing {
    Name dir;
    std::optional<QString> error;
    std::vector<Entry> entries;
    bool done = false;

    void list()
    {
        error = ListFolder(dir, entries);
        if (error)
            entries.clear();
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }
};

// One thread that lists the folders asked for, in the order asked.
class InputWalk::Lister {
public:
    Lister() : thread_([this] { run(); }) {}
    ~Lister()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    std::shared_ptr<Listing> add(Name dir)
    {
        auto l = std::make_shared<Listing>();
        l->dir = std::move(dir);
        {
            std::lock_guard lock(m_);
            queue_.push_back(l);
        }
        cv_.notify_all();
        return l;
    }
    void wait(const Listing& l)
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return l.done; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            const std::shared_ptr<Listing> l = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            l->list();
            lock.lock();
            l->done = true;
            cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Listing>> queue_;
    bool stop_ = false;
    std::thread thread_;  // last: started once the rest is made
};

InputWalk::InputWalk(std::vector<InputPath> paths) : paths_(std::move(paths)) {}
InputWalk::~InputWalk() = default;

InputPath FoundFile::path() const { return name.empty() ? *dir : Child(*dir, name); }

std::optional<FoundFile> InputWalk::nextFound()
{
    for (;;) {
        while (!levels_.empty()) {
            Level& top = levels_.back();
            if (top.next == top.entries.size()) {
                levels_.pop_back();
                continue;
            }
            const size_t at = top.next++;
            Entry& e = top.entries[at];
            if (!e.folder)
                return FoundFile{top.dir, std::move(e.name)};
            std::shared_ptr<Listing> listed;
            if (!top.ahead.empty() && top.ahead.front().first == at) {
                listed = std::move(top.ahead.front().second);
                top.ahead.erase(top.ahead.begin());
            }
            listAhead(top);
            InputPath child = Child(*top.dir, e.name);
            enter(std::move(child), std::move(listed));  // may grow levels_: `top` is no longer to be used
        }
        if (given_ == paths_.size())
            return std::nullopt;
        InputPath& p = paths_[given_++];
        bool folder = false;
        if (const auto why = IsFolder(p.path, folder))
            problems_ << QStringLiteral("%1: %2").arg(p.shown, *why);
        else if (folder)
            enter(std::move(p), nullptr);
        else  // read errors are reported by the reader
            return FoundFile{std::make_shared<const InputPath>(std::move(p)), {}};
    }
}

std::optional<InputPath> InputWalk::next()
{
    auto found = nextFound();
    return found ? std::optional(found->path()) : std::nullopt;
}

void InputWalk::enter(InputPath dir, std::shared_ptr<Listing> listed)
{
    if (listed) {
        lister_->wait(*listed);
    } else {
        listed = std::make_shared<Listing>();
        listed->dir = dir.path.native();
        listed->list();
    }
    if (listed->error) {
        problems_ << QStringLiteral("%1: не удается прочитать папку: %2").arg(dir.shown, *listed->error);
        return;
    }
    levels_.push_back({std::make_shared<const InputPath>(std::move(dir)), std::move(listed->entries), 0, 0, {}});
    listAhead(levels_.back());
}

// The next two subfolders of a level are listed while its files are read.
void InputWalk::listAhead(Level& level)
{
    constexpr size_t kAhead = 2;
    while (level.ahead.size() < kAhead && level.scheduled < level.entries.size()) {
        const size_t at = level.scheduled++;
        if (at < level.next || !level.entries[at].folder)
            continue;
        if (!lister_)
            lister_ = std::make_unique<Lister>();
        level.ahead.emplace_back(at, lister_->add(Child(*level.dir, level.entries[at].name).path.native()));
    }
}

Inputs CollectInputs(const std::vector<InputPath>& paths)
{
    Inputs in;
    InputWalk walk(paths);
    while (auto f = walk.next())
        in.files.push_back(std::move(*f));
    in.problems = walk.problems();
    return in;
}
