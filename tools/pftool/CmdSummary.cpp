// pftool summary: one table of many profiles, as CSV or XLSX.
#include "Batch.h"
#include "Commands.h"
#include "Messages.h"
#include "Summary.h"

#include <QFileInfo>
#include <cstdio>


int CmdSummary(const QStringList& args)
{
    BatchOptions o;
    if (const auto err = ParseBatchOptions(args, {QStringLiteral("-o"), QStringLiteral("--jobs")}, o))
        return UsageError("summary", *err);
    const bool xlsx = o.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    if (!o.output.isEmpty() && !xlsx && !o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return UsageError("summary", QStringLiteral("после -o нужен файл .csv или .xlsx"));

    const Inputs in = CollectInputs(o.paths);
    for (const QString& p : in.problems)
        PrintError(p);

    const int n = in.files.size();
    const auto read = ParallelMap<ReadProfile>(n, JobCount(o), [&](int i) { return ReadAnyProfile(in.files[i]); },
                                               ProgressReporter(n));
    FinishProgress(n);

    std::vector<SummaryInput> profiles;
    int skipped = 0;
    for (int i = 0; i < n; ++i) {
        if (!read[i].ok) {
            PrintProblem(in.files[i], read[i].reason + QStringLiteral(" — пропущен"));
            ++skipped;
            continue;
        }
        profiles.push_back(SummaryInput{in.files[i], read[i].rec});
    }
    const SummaryTable table = BuildSummary(profiles);

    if (xlsx) {
        if (const auto err = WriteSummaryXlsx(table, o.output)) {
            PrintError(*err);
            return kExitProblems;
        }
    } else if (!o.output.isEmpty()) {
        if (const auto err = WriteWholeFile(o.output, SummaryCsv(table))) {
            PrintError(*err);
            return kExitProblems;
        }
    } else {
        const QByteArray csv = SummaryCsv(table);
        std::fwrite(csv.constData(), 1, csv.size(), stdout);
    }
    std::fprintf(stderr, "В сводке профилей: %d, пропущено файлов: %d\n", int(profiles.size()), skipped);
    return skipped > 0 || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}
