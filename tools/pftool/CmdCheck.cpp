// pftool check: one line per problem of each profile.
#include "Batch.h"
#include "Check.h"
#include "Commands.h"
#include "Json.h"
#include "Messages.h"

#include <QDate>
#include <cstdio>

namespace {

struct FileResult {
    bool readable = false;
    ProfileLayout layout = ProfileLayout::Current;
    QList<Problem> problems;
};

void Put(const QByteArray& bytes) { std::fwrite(bytes.constData(), 1, bytes.size(), stdout); }

}  // namespace

int CmdCheck(const QStringList& args)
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
    const int n = in.files.size();
    const auto results = ParallelMap<FileResult>(
        n, JobCount(o),
        [&](int i) {
            FileResult r;
            const ReadProfile p = ReadAnyProfile(in.files[i]);
            if (!p.ok) {
                r.problems.append({QStringLiteral("Файл"), p.reason});
                return r;
            }
            r.readable = true;
            r.layout = p.layout;
            r.problems = CheckRecord(p.rec, p.layout, today, known, dates);
            return r;
        },
        ProgressReporter(n));
    FinishProgress(n);

    int failed = 0;
    if (o.json) {
        JsonWriter w;
        w.beginArray();
        for (int i = 0; i < n; ++i) {
            const FileResult& r = results[i];
            w.beginObject();
            w.key(u"file");
            w.value(in.files[i]);
            w.key(u"layout");
            if (r.readable)
                w.value(r.layout == ProfileLayout::Current ? u"current" : u"old");
            else
                w.null();
            w.key(u"ok");
            w.value(r.problems.isEmpty());
            w.key(u"problems");
            w.beginArray();
            for (const Problem& p : r.problems) {
                w.beginObject();
                w.key(u"field");
                w.value(p.field);
                w.key(u"reason");
                w.value(p.reason);
                w.endObject();
            }
            w.endArray();
            w.endObject();
        }
        w.endArray();
        Put(w.bytes() + '\n');
    } else {
        for (int i = 0; i < n; ++i)
            for (const Problem& p : results[i].problems)
                Put((ShownPath(in.files[i]) + QStringLiteral(": ") + p.field + QStringLiteral(": ") + p.reason + u'\n').toUtf8());
    }
    for (const FileResult& r : results)
        failed += !r.problems.isEmpty();
    std::fflush(stdout);
    std::fprintf(stderr, "Проверено файлов: %d, с замечаниями: %d\n", n, failed);
    return failed > 0 || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}
