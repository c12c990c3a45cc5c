// pftool summary: one table of many profiles, as CSV or XLSX.
#include "Batch.h"
#include "Commands.h"
#include "Messages.h"
#include "Summary.h"
#include "WholeFile.h"

#include <QFileInfo>
#include <cstdio>


int CmdSummary(const QStringList& args)
{
    BatchOptions o;
    if (const auto err = ParseBatchOptions(args, {QStringLiteral("-o"), QStringLiteral("--jobs")}, o))
        return UsageError("summary", err->message);
    const bool xlsx = o.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    if (!o.output.isEmpty() && !xlsx && !o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return UsageError("summary", QStringLiteral("после -o нужен файл .csv или .xlsx"));

    const Inputs in = CollectInputs(o.paths);
    for (const QString& p : in.problems)
        PrintError(p);

    // Each row is made where its file is read: the profile itself is not kept.
    struct Read {
        QString problem;  // why it is skipped
        std::optional<SummaryRow> row;
    };
    const int n = in.files.size();
    auto read = ParallelMap<Read>(
        n, JobCount(o),
        [&](int i) {
            const ReadProfile p = ReadAnyProfile(in.files[i]);
            return p.ok ? Read{{}, MakeSummaryRow(in.files[i], p.rec)} : Read{p.reason, std::nullopt};
        },
        ProgressReporter(n));
    FinishProgress(n);

    std::vector<SummaryRow> rows;
    rows.reserve(size_t(n));
    int skipped = 0;
    for (int i = 0; i < n; ++i) {
        if (!read[i].row) {
            PrintProblem(in.files[i], read[i].problem + QStringLiteral(" — пропущен"));
            ++skipped;
            continue;
        }
        rows.push_back(std::move(*read[i].row));
    }
    read = {};
    const int profiles = int(rows.size());
    const SummaryTable table = BuildSummary(std::move(rows));

    if (xlsx) {
        if (const auto err = WriteSummaryXlsx(table, o.output)) {
            PrintError(err->message);
            return kExitProblems;
        }
    } else if (!o.output.isEmpty()) {
        if (const auto err = WriteWholeFile(o.output, [&](const auto& write) { return WriteSummaryCsv(table, write); })) {
            PrintError(err->message);
            return kExitProblems;
        }
    } else {
        WriteSummaryCsv(table, [](const QByteArray& piece) {
            return std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout) == size_t(piece.size());
        });
    }
    std::fprintf(stderr, "В сводке профилей: %d, пропущено файлов: %d\n", profiles, skipped);
    return skipped > 0 || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}
