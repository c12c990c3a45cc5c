#pragma once
// What the commands over many files share: options, reading, progress.

#include "Error.h"
#include "Inputs.h"
#include "Parallel.h"
#include "ProfileFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct BatchOptions {
    QStringList paths;
    QString output;        // -o
    QString xlsx;          // --xlsx
    QString templatePath;  // --template
    int jobs = 0;          // --jobs; 0: the number of cores
    bool json = false;
};

// Parses paths and the options a command accepts ("-o", "--xlsx", "--template",
// "--jobs", "--json").
// Returns a usage error.
std::optional<Error> ParseBatchOptions(const QStringList& args, const QStringList& accepted, BatchOptions& out);

int JobCount(const BatchOptions& o);

// A profile read from a file, both layouts as the current one.
struct ReadProfile {
    bool ok = false;
    QString reason;  // why it is no profile
    ProfileLayout layout = ProfileLayout::Current;
    TProfileRec rec{};
};
ReadProfile ReadAnyProfile(const QString& path);

// Progress on stderr for long runs: one updating line on a terminal, nothing otherwise.
std::function<void(int)> ProgressReporter(int total);
void FinishProgress(int total);
bool ProgressShown(int total);
bool OutputIsTerminal();  // stdout

// Whether an activity code is in the built-in classifier; empty when there is none.
std::function<bool(const QString&)> KnownActivityCode();
