#pragma once
// Command-line inputs: files as given, folders walked for "*.pf".

#include <QString>
#include <QStringList>

struct Inputs {
    QStringList files;     // in the order given; each folder's files sorted by name
    QStringList problems;  // "путь: причина" for paths that could not be used
};

// Folders are walked recursively; symbolic links to folders are not followed, so a
// loop of links cannot trap the walk.
Inputs CollectInputs(const QStringList& paths);
