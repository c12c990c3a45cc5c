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

// A file's part of the output, made in the thread that checked it; and, for a
// profile with an INN, the part it has when it repeats an earlier profile, all but
// the earlier file's name.
struct FileResult {
    bool ok = false;
    QByteArray text;
    QString key;                        // INN, year and period; empty for a file that is no profile or has no INN
    QByteArray repeatHead, repeatTail;  // around the earlier file's name
    QByteArray nameInReason;            // this file's name as a reason in the output shows it
};

// Two profiles of one enterprise for one period: the later one is named.
QString DuplicateKey(const TProfileRec& rec)
{
    const QString inn = GetText(rec.Inn).trimmed();
    if (inn.isEmpty())
        return {};
    return inn + u'\n' + QString::number(rec.Year) + u'\n' + QString::number(rec.Period > 1 ? 1 : rec.Period);
}

Problem RepeatProblem(const TProfileRec& rec, const QString& first)
{
    const int period = rec.Period > 1 ? 1 : rec.Period;
    return {QStringLiteral("ИНН"),
            QStringLiteral("тот же ИНН %1, год %2 и период «%3», что и в %4")
                .arg(GetText(rec.Inn).trimmed(), QString::number(rec.Year), PeriodItems().at(period).trimmed(), first)};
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
    std::unordered_map<QString, QByteArray> firstOf;  // duplicate key → the first file of it
    if (o.json)
        put("[");
    const int n = ParallelInOrderOf<FileResult>(
        [&] { return walk.nextFound(); }, JobCount(o), 32, 8,
        [&](const FoundFile& found) {
            const InputPath f = found.path();
            const ReadProfile p = ReadAnyProfile(f.path);
            QList<Problem> problems = p.ok ? CheckRecord(p.rec, p.layout, today, known, dates)
                                           : QList<Problem>{{QStringLiteral("Файл"), p.reason}};
            auto output = [&](const QList<Problem>& all) {
                return o.json ? JsonElement(f.shown, p.ok, p.layout, all) : ProblemLines(f.shown, all);
            };
            FileResult r{problems.isEmpty(), output(problems), p.ok ? DuplicateKey(p.rec) : QString(), {}, {}, {}};
            if (!r.key.isEmpty()) {
                // The earlier file's name, unknown here, stands last in the output.
                const QString mark(u'\uFFFF');
                problems << RepeatProblem(p.rec, mark);
                r.repeatHead = output(problems);
                const qsizetype at = r.repeatHead.lastIndexOf(mark.toUtf8());
                r.repeatTail = r.repeatHead.sliced(at + mark.toUtf8().size());
                r.repeatHead.truncate(at);
                r.nameInReason = o.json ? JsonQuote(f.shown).chopped(1).sliced(1) : f.shown.toUtf8();
            }
            return r;
        },
        [&](int i, const FoundFile&, const FileResult& r) {
            // Put in pieces: what one thread allocates is best freed by it.
            const QByteArray* earlier = nullptr;
            if (!r.key.isEmpty()) {
                const auto [first, added] = firstOf.try_emplace(r.key, r.nameInReason);
                if (!added)
                    earlier = &first->second;
            }
            failed += !r.ok || earlier;
            if (o.json && i > 0)
                put(",");
            if (earlier) {
                put(r.repeatHead);
                put(*earlier);
                put(r.repeatTail);
            } else {
                put(r.text);
            }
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
