// pftool check: one line per problem of each profile.
#include "tools/pftool/Batch.h"
#include "tools/pftool/Check.h"
#include "tools/pftool/Commands.h"
#include "tools/pftool/Json.h"
#include "tools/pftool/Messages.h"

#include "profile/Districts.h"
#include "profile/Win1251.h"

#include <QDate>
#include <cstdio>
#include <unordered_map>

namespace {

// A file's part of the output, made in the thread that checked it; with what is
// needed to make it again when it turns out to repeat an earlier profile.
struct FileResult {
    bool ok = false;
    QByteArray text;
    QString key;  // INN, year and period; empty for a file that is no profile or has no INN
    bool read = false;
    ProfileLayout layout = ProfileLayout::Current;
    QList<Problem> problems;
};

// Two profiles of one enterprise for one period: the later one is named.
QString DuplicateKey(const TProfileRec& rec)
{
    const QString inn = GetText(rec.Inn).trimmed();
    if (inn.isEmpty())
        return {};
    return inn + u'\n' + QString::number(rec.Year) + u'\n' + QString::number(rec.Period > 1 ? 1 : rec.Period);
}

void Put(const QByteArray& bytes) { std::fwrite(bytes.constData(), 1, bytes.size(), stdout); }

QByteArray ProblemLines(const QString& file, const QList<Problem>& problems)
{
    QByteArray out;
    for (const Problem& p : problems)
        out += (file + QStringLiteral(": ") + p.field + QStringLiteral(": ") + p.reason + u'\n').toUtf8();
    return out;
}

// The file's object as an element of the output's array.
QByteArray JsonElement(const QString& file, bool read, ProfileLayout layout, const QList<Problem>& problems)
{
    JsonWriter w;
    w.beginArray();
    w.beginObject();
    w.key(u"file");
    w.value(file);
    w.key(u"layout");
    if (read)
        w.value(layout == ProfileLayout::Current ? u"current" : u"old");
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

    InputWalk walk(o.paths);

    const QDate today = QDate::currentDate();
    const auto known = KnownActivityCode();
    const StoredDateRules dates;
    // Each file's lines are written as soon as those of the files before it are; while
    // a progress line may be shown on the same terminal, they wait for its end.
    const bool hold = ProgressShown(kProgressAbove + 1) && OutputIsTerminal();
    QByteArray held;
    auto put = [&](const QByteArray& bytes) {
        if (hold)
            held += bytes;
        else
            Put(bytes);
    };
    int failed = 0;
    std::unordered_map<QString, QString> firstOf;  // duplicate key → the first file of it
    if (o.json)
        put("[");
    const int n = ParallelInOrderOf<FileResult>(
        [&] { return walk.next(); }, JobCount(o), 32, 8,
        [&](const InputPath& f) {
            const ReadProfile p = ReadAnyProfile(f.path);
            const QList<Problem> problems = p.ok ? CheckRecord(p.rec, p.layout, today, known, dates)
                                                 : QList<Problem>{{QStringLiteral("Файл"), p.reason}};
            return FileResult{problems.isEmpty(),
                              o.json ? JsonElement(f.shown, p.ok, p.layout, problems) : ProblemLines(f.shown, problems),
                              p.ok ? DuplicateKey(p.rec) : QString(),
                              p.ok,
                              p.layout,
                              problems};
        },
        [&](int i, const InputPath& f, FileResult& r) {
            if (!r.key.isEmpty()) {
                const auto [first, added] = firstOf.try_emplace(r.key, f.shown);
                if (!added) {
                    const QStringList parts = r.key.split(u'\n');
                    r.problems << Problem{
                        QStringLiteral("ИНН"),
                        QStringLiteral("тот же ИНН %1, год %2 и период «%3», что и в %4")
                            .arg(parts[0], parts[1], PeriodItems().at(parts[2].toInt()).trimmed(), first->second)};
                    r.ok = false;
                    r.text = o.json ? JsonElement(f.shown, r.read, r.layout, r.problems)
                                    : ProblemLines(f.shown, r.problems);
                }
            }
            failed += !r.ok;
            if (o.json && i > 0)
                put(",");
            put(r.text);
        },
        WalkProgress());
    FinishProgress(n);
    for (const QString& p : walk.problems())
        PrintError(p);
    if (o.json)
        put(n > 0 ? "\n]\n" : "]\n");
    Put(held);
    std::fflush(stdout);
    std::fprintf(stderr, "Проверено файлов: %d, с замечаниями: %d\n", n, failed);
    return failed > 0 || !walk.problems().isEmpty() ? kExitProblems : kExitOk;
}
