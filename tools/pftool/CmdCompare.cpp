// pftool compare: two sets of profiles, e.g. last year's and this year's: who did
// not hand in, who is new, whose indicators changed by more than a threshold.
#include "base/WholeFile.h"
#include "tools/pftool/Batch.h"
#include "tools/pftool/Commands.h"
#include "tools/pftool/Compare.h"
#include "tools/pftool/Messages.h"
#include "tools/pftool/Summary.h"

#include <cstdio>

namespace {

struct CompareOptions {
    std::vector<InputPath> oldPaths, newPaths;
    double threshold = 25;  // %
    QString output;
    int jobs = 0;
};

std::optional<QString> ParseCompareOptions(const Args& args, CompareOptions& o)
{
    std::vector<InputPath> positional;
    const int n = int(args.size());
    for (int i = 0; i < n; ++i) {
        const QString& a = args[size_t(i)].shown;
        if (a == QLatin1String("--")) {
            positional.insert(positional.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (!a.startsWith(u'-') || a == QLatin1String("-")) {
            positional.push_back(args[size_t(i)]);
            continue;
        }
        if (a != QLatin1String("-o") && a != QLatin1String("--old") && a != QLatin1String("--new") &&
            a != QLatin1String("--threshold") && a != QLatin1String("--jobs"))
            return QStringLiteral("неизвестный ключ «%1»").arg(a);
        if (i + 1 >= n)
            return QStringLiteral("после %1 нужно значение").arg(a);
        const Arg& arg = args[size_t(++i)];
        const QString& v = arg.shown;
        if (a == QLatin1String("-o")) {
            o.output = v;
        } else if (a == QLatin1String("--old")) {
            o.oldPaths.push_back(arg);
        } else if (a == QLatin1String("--new")) {
            o.newPaths.push_back(arg);
        } else if (a == QLatin1String("--threshold")) {
            const auto t = ReadAmount(QString(v).remove(u'%').trimmed());
            if (!t || *t < 0 || *t > 1e6)
                return QStringLiteral("после --threshold нужен порог в процентах, например 25");
            o.threshold = *t;
        } else {
            bool ok = false;
            o.jobs = v.toInt(&ok);
            if (!ok || o.jobs < 1 || o.jobs > 1024)
                return QStringLiteral("после --jobs нужно число потоков от 1 до 1024");
        }
    }
    if (positional.size() > 2)
        return QStringLiteral("нужны два набора профилей: прежний и новый (ещё файлы — через --old и --new)");
    if (!positional.empty())
        o.oldPaths.insert(o.oldPaths.begin(), positional[0]);
    if (positional.size() > 1)
        o.newPaths.insert(o.newPaths.begin(), positional[1]);
    if (o.oldPaths.empty() || o.newPaths.empty())
        return QStringLiteral("нужны два набора профилей: прежний и новый");
    const QString out = o.output.toLower();
    if (!out.isEmpty() && !out.endsWith(QLatin1String(".csv")) && !out.endsWith(QLatin1String(".xlsx")) &&
        !out.endsWith(QLatin1String(".txt")))
        return QStringLiteral("после -o нужен файл .txt, .csv или .xlsx");
    return std::nullopt;
}

// One set read: its profiles in input order, what could not be read named on stderr.
CompareSet ReadSet(const std::vector<InputPath>& paths, int jobs, bool& problems, InputFiles& inputs)
{
    const Inputs in = CollectInputs(paths);
    for (const QString& p : in.problems) {
        PrintError(p);
        problems = true;
    }
    struct Read {
        QString problem;  // why it is skipped
        std::optional<CompareProfile> profile;
        FileId file;
    };
    const int n = int(in.files.size());
    auto read = ParallelMap<Read>(n, jobs, [&](int i) {
        const InputPath& f = in.files[size_t(i)];
        const ReadProfile p = ReadAnyProfile(f.path);
        return p.ok ? Read{{}, CompareProfileOf(f.shown, p.rec), p.file} : Read{p.reason, std::nullopt, p.file};
    });
    CompareSet set;
    for (int i = 0; i < n; ++i) {
        inputs.add(read[size_t(i)].file, in.files[size_t(i)].shown);
        if (!read[i].profile) {
            PrintProblem(in.files[size_t(i)].shown, read[i].problem + QStringLiteral(" — пропущен"));
            problems = true;
            continue;
        }
        set.profiles.push_back(std::move(*read[i].profile));
    }
    return set;
}

}  // namespace

int CmdCompare(const Args& args)
{
    CompareOptions o;
    if (const auto err = ParseCompareOptions(args, o))
        return UsageError("compare", *err);
    bool problems = false;
    BatchOptions jobs;
    jobs.jobs = o.jobs;
    InputFiles inputs;  // the result never takes the place of one of them
    const CompareSet before = ReadSet(o.oldPaths, JobCount(jobs), problems, inputs);
    const CompareSet after = ReadSet(o.newPaths, JobCount(jobs), problems, inputs);
    if (!o.output.isEmpty())
        if (const auto input = inputs.inputAt(o.output))
            return UsageError("compare", QStringLiteral("-o ") + OutputIsInputText(o.output, *input));
    const Comparison c = CompareSets(before, after, o.threshold / 100);
    for (const Duplicate& d : c.duplicates) {
        PrintProblem(
            d.file,
            QStringLiteral("тот же ИНН %1 и период «%2», что и в %3 — не сравнивается").arg(d.inn, d.period, d.first));
        problems = true;
    }

    const QString out = o.output.toLower();
    std::optional<Error> err;
    if (out.endsWith(QLatin1String(".xlsx")))
        err = WriteComparisonXlsx(c, o.output);
    else if (out.endsWith(QLatin1String(".csv")))
        err = WriteWholeFile(o.output, ComparisonCsv(c));
    else if (!out.isEmpty())
        err = WriteWholeFile(o.output, ComparisonText(c).toUtf8());
    else
        std::fputs(ComparisonText(c).toUtf8().constData(), stdout);
    if (err) {
        PrintError(err->message);
        return kExitProblems;
    }
    std::fprintf(stderr, "Сравнено профилей: %d и %d; не сдали: %d, новых: %d, с изменившимися показателями: %d\n",
                 int(before.profiles.size()), int(after.profiles.size()), c.count(Difference::Missing),
                 c.count(Difference::New), c.count(Difference::Changed));
    return problems ? kExitProblems : kExitOk;
}
