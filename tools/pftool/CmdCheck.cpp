// pftool check: one line per problem of each profile.
#include "Batch.h"
#include "Check.h"
#include "Commands.h"
#include "Json.h"
#include "Messages.h"

#include <QDate>
#include <cstdio>

namespace {

// A file's part of the output, made in the thread that checked it.
struct FileResult {
    bool ok = false;
    QByteArray text;
};

void Put(const QByteArray& bytes) { std::fwrite(bytes.constData(), 1, bytes.size(), stdout); }

QByteArray ProblemLines(const QString& file, const QList<Problem>& problems)
{
    QByteArray out;
    for (const Problem& p : problems)
        out += (file + QStringLiteral(": ") + p.field + QStringLiteral(": ") + p.reason + u'\n').toUtf8();
    return out;
}

// The file's object as an element of the output's array.
QByteArray JsonElement(const QString& file, const ReadProfile& read, const QList<Problem>& problems)
{
    JsonWriter w;
    w.beginArray();
    w.beginObject();
    w.key(u"file");
    w.value(file);
    w.key(u"layout");
    if (read.ok)
        w.value(read.layout == ProfileLayout::Current ? u"current" : u"old");
    else
        w.null();
    w.key(u"ok");
    w.value(problems.isEmpty());
    w.key(u"problems");
    w.beginArray();
    for (const Problem& p : problems) {
        w.beginObject();
        w.key(u"field");
        w.value(p.field);
        w.key(u"reason");
        w.value(p.reason);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return w.bytes().sliced(1);  // without the array's "[", which the output has once
}

}  // namespace

int CmdCheck(const Args& args)
{
    BatchOptions o;
    if (const auto err = ParseBatchOptions(args, {QStringLiteral("--json"), QStringLiteral("--jobs")}, o))
        return UsageError("check", err->message);

    const Inputs in = CollectInputs(o.paths);
    for (const QString& p : in.problems)
        PrintError(p);

    const QDate today = QDate::currentDate();
    const auto known = KnownActivityCode();
    const StoredDateRules dates;
    const int n = int(in.files.size());
    // Each file's lines are written as soon as those of the files before it are; while
    // a progress line is shown on the same terminal, they wait for its end.
    const bool hold = ProgressShown(n) && OutputIsTerminal();
    QByteArray held;
    auto put = [&](const QByteArray& bytes) {
        if (hold)
            held += bytes;
        else
            Put(bytes);
    };
    int failed = 0;
    if (o.json)
        put("[");
    ParallelInOrder<FileResult>(
        n, JobCount(o), 32, 8,
        [&](int i) {
            const ReadProfile p = ReadAnyProfile(in.files[i].path);
            const QList<Problem> problems = p.ok ? CheckRecord(p.rec, p.layout, today, known, dates)
                                                 : QList<Problem>{{QStringLiteral("Файл"), p.reason}};
            return FileResult{problems.isEmpty(),
                              o.json ? JsonElement(in.files[i].shown, p, problems)
                                     : ProblemLines(in.files[i].shown, problems)};
        },
        [&](int i, const FileResult& r) {
            failed += !r.ok;
            if (o.json && i > 0)
                put(",");
            put(r.text);
        },
        ProgressReporter(n));
    FinishProgress(n);
    if (o.json)
        put(n > 0 ? "\n]\n" : "]\n");
    Put(held);
    std::fflush(stdout);
    std::fprintf(stderr, "Проверено файлов: %d, с замечаниями: %d\n", n, failed);
    return failed > 0 || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}
