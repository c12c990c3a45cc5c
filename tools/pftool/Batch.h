#pragma once
// What the commands over many files share: options, reading, progress.

#include "base/Error.h"
#include "profile/ProfileFile.h"
#include "tools/pftool/Inputs.h"
#include "tools/pftool/Parallel.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct BatchOptions {
    std::vector<InputPath> paths;
    QString output;    // -o
    QString xlsx;      // --xlsx
    Arg templateFile;  // --template; its text empty when not given
    int jobs = 0;      // --jobs; 0: the number of cores
    bool json = false;
};

// Parses paths and the options a command accepts ("-o", "--xlsx", "--template",
// "--jobs", "--json").
// Returns a usage error.
std::optional<Error> ParseBatchOptions(const Args& args, const QStringList& accepted, BatchOptions& out);

int JobCount(const BatchOptions& o);

// A profile read from a file, both layouts as the current one.
struct ReadProfile {
    bool ok = false;
    QString reason;  // why it is no profile
    ProfileLayout layout = ProfileLayout::Current;
    TProfileRec rec{};
    FileId file;
};
ReadProfile ReadAnyProfile(const NativePath& path);

// The inputs of a command by the files they are, whatever their names: no output
// may replace one of them.
class InputFiles {
public:
    void add(const FileId& id, const QString& shown)
    {
        if (id != FileId{})  // a file that could not be opened is none to protect
            files_.insert(id, shown);
    }
    // The input that `output` is (the same file by another name, a link or a hard
    // link to it), as it was named; nothing when it is none of them.
    std::optional<QString> inputAt(const QString& output) const;

private:
    QHash<FileId, QString> files_;
};

// "«ВЫХОД» — это тот же файл, что и входной «ВХОД»…": why an output is refused.
QString OutputIsInputText(const QString& output, const QString& input);

// Progress on stderr for long runs: one updating line on a terminal, nothing otherwise.
std::function<void(int)> ProgressReporter(int total);
// The same while the files are still being found: shown once more than
// kProgressAbove are done; FinishProgress then takes the number done.
std::function<void(int)> WalkProgress();
void FinishProgress(int total);
constexpr int kProgressAbove = 200;
bool ProgressShown(int total);
bool OutputIsTerminal();  // stdout

// Whether an activity code is in the built-in classifier; empty when there is none.
std::function<bool(const QString&)> KnownActivityCode();
