// pftool summary: one table of many profiles, as CSV or XLSX.
#include "Batch.h"
#include "Commands.h"
#include "Messages.h"
#include "Summary.h"
#include "WholeFile.h"

#include <QFileInfo>
#include <cstdio>


int CmdSummary(const Args& args)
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
        FileId file;
    };
    const int n = int(in.files.size());
    auto read = ParallelMap<Read>(
        n, JobCount(o),
        [&](int i) {
            const InputPath& f = in.files[size_t(i)];
            const ReadProfile p = ReadAnyProfile(f.path);
            return p.ok ? Read{{}, MakeSummaryRow(f.shown, p.rec), p.file} : Read{p.reason, std::nullopt, p.file};
        },
        ProgressReporter(n));
    FinishProgress(n);

    // The summary never takes the place of a file it summarises.
    if (!o.output.isEmpty()) {
        InputFiles inputs;
        for (int i = 0; i < n; ++i)
            inputs.add(read[size_t(i)].file, in.files[size_t(i)].shown);
        if (const auto input = inputs.inputAt(o.output))
            return UsageError("summary", QStringLiteral("-o ") + OutputIsInputText(o.output, *input));
    }

    std::vector<SummaryRow> rows;
    rows.reserve(size_t(n));
    int skipped = 0;
    for (int i = 0; i < n; ++i) {
        if (!read[i].row) {
            PrintProblem(in.files[size_t(i)].shown, read[i].problem + QStringLiteral(" — пропущен"));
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
