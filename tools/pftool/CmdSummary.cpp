// pftool summary: one table of many profiles, as CSV or XLSX.
#include "Batch.h"
#include "Commands.h"
#include "Messages.h"
#include "Summary.h"
#include "WholeFile.h"

#include <QDir>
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

    // Each row is made where its file is read, in the form the output takes: the
    // profile itself is not kept, and the rows wait in the table's temporary files.
    struct Read {
        QString problem;  // why it is skipped
        int district = 0;
        QByteArray bytes;
        std::vector<double> amounts;
        FileId file;
    };
    const int n = int(in.files.size());
    // The summary never takes the place of a file it summarises.
    const auto outputId = o.output.isEmpty() ? std::nullopt : FileIdOf(NativePathOf(o.output));
    std::optional<QString> outputIsInput;
    SummaryTable table(o.output.isEmpty() ? QDir::tempPath() : QFileInfo(o.output).absolutePath());
    std::optional<Error> failure;
    QList<std::pair<int, QString>> skipped;
    ParallelInOrder<Read>(
        n, JobCount(o), 32, 8,
        [&](int i) {
            const InputPath& f = in.files[size_t(i)];
            const ReadProfile p = ReadAnyProfile(f.path);
            if (!p.ok)
                return Read{p.reason, 0, {}, {}, p.file};
            const SummaryRow row = MakeSummaryRow(f.shown, p.rec);
            return Read{{}, row.district, xlsx ? SummaryXlsxRow(row) : SummaryCsvLine(row), SummaryAmounts(row), p.file};
        },
        [&](int i, const Read& r) {
            if (outputId && r.file == *outputId)
                outputIsInput = in.files[size_t(i)].shown;
            if (!r.problem.isEmpty())
                skipped.append({i, r.problem});
            else if (!failure && !outputIsInput)
                failure = table.add(r.district, r.bytes, r.amounts);
        },
        ProgressReporter(n));
    FinishProgress(n);
    if (outputIsInput)
        return UsageError("summary", QStringLiteral("-o ") + OutputIsInputText(o.output, *outputIsInput));
    for (const auto& [i, problem] : skipped)
        PrintProblem(in.files[size_t(i)].shown, problem + QStringLiteral(" — пропущен"));

    if (!failure) {
        if (xlsx) {
            failure = WriteSummaryXlsx(table, o.output, JobCount(o));
        } else if (!o.output.isEmpty()) {
            std::optional<Error> readError;
            failure = WriteWholeFile(o.output, [&](const auto& write) { return WriteSummaryCsv(table, write, readError); });
            if (readError)
                failure = readError;
        } else {
            WriteSummaryCsv(
                table,
                [](const QByteArray& piece) {
                    return std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout) == size_t(piece.size());
                },
                failure);
        }
    }
    if (failure) {
        PrintError(failure->message);
        return kExitProblems;
    }
    const int profiles = table.profiles();
    std::fprintf(stderr, "В сводке профилей: %d, пропущено файлов: %d\n", profiles, int(skipped.size()));
    return !skipped.isEmpty() || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}
