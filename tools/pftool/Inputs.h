#pragma once
// Command-line inputs: files as given, folders walked for "*.pf".

#include "base/NativeFile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// A file or folder as the system spells it, and as messages show it. Names are kept
// as bytes: one that is not UTF-8 is still read (and shown as well as it can be).
struct InputPath {
    NativePath path;
    QString shown;
};

// A command-line argument: its text, and the path it names. On POSIX the path is
// the argument's bytes as given.
using Arg = InputPath;
using Args = std::vector<Arg>;

struct Inputs {
    std::vector<InputPath> files;  // in the order given; each folder's files sorted by name
    QStringList problems;          // "путь: причина" for paths that could not be used
};

// A file as the walk finds it: its folder, shared by the folder's files, and its name
// (none for a file given as it is). The whole path is made by whoever reads it, so
// that a walk shared by many readers does little while they wait for it.
struct FoundFile {
    std::shared_ptr<const InputPath> dir;
    NativePath::string_type name;
    InputPath path() const;
};

// The files that paths name, found one by one as they are asked for, in the order
// given and each folder's files sorted by name: only the folders on the way down to
// the current one are listed at a time, and the next few of their subfolders ahead
// of time on a thread of the walk's own, so a walk of millions keeps no list of them
// and its readers seldom wait for a listing.
class InputWalk {
public:
    explicit InputWalk(std::vector<InputPath> paths);
    ~InputWalk();
    InputWalk(const InputWalk&) = delete;
    InputWalk& operator=(const InputWalk&) = delete;
    // The next file to read; nothing at the end.
    std::optional<FoundFile> nextFound();
    std::optional<InputPath> next();
    const QStringList& problems() const { return problems_; }  // in the order met

    struct Entry {  // a folder to walk, or a *.pf that is no folder
        NativePath::string_type name;
        bool folder;
    };

    struct Listing;  // a folder's sorted entries, or why it could not be read
    class Lister;

private:
    struct Level {  // a folder on the way down, its entries sorted
        std::shared_ptr<const InputPath> dir;
        std::vector<Entry> entries;
        size_t next = 0;
        size_t scheduled = 0;                                            // entries looked at for listing ahead
        std::vector<std::pair<size_t, std::shared_ptr<Listing>>> ahead;  // by entry, in order
    };
    void enter(InputPath dir, std::shared_ptr<Listing> listed);
    void listAhead(Level& level);

    std::unique_ptr<Lister> lister_;
    std::vector<InputPath> paths_;
    size_t given_ = 0;
    std::vector<Level> levels_;
    QStringList problems_;
};

// Folders are walked recursively; symbolic links to folders (and junctions) are not
// followed, so a loop of links cannot trap the walk. Any entry named *.pf that is no
// folder is taken: the reader names what is not a regular file.
Inputs CollectInputs(const std::vector<InputPath>& paths);
