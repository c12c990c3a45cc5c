#pragma once
// Command-line inputs: files as given, folders walked for "*.pf".

#include "NativeFile.h"

#include <QString>
#include <QStringList>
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

// Folders are walked recursively; symbolic links to folders (and junctions) are not
// followed, so a loop of links cannot trap the walk. Any entry named *.pf that is no
// folder is taken: the reader names what is not a regular file.
Inputs CollectInputs(const std::vector<InputPath>& paths);
