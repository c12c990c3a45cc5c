// pftool summary: one table of many profiles, as CSV or XLSX; or the region's
// dashboard, as a workbook with charts or printed to PDF.
#include "base/WholeFile.h"
#include "report/pdf/PdfRender.h"
#include "tools/pftool/Batch.h"
#include "tools/pftool/Commands.h"
#include "tools/pftool/Dashboard.h"
#include "tools/pftool/Messages.h"
#include "tools/pftool/Summary.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// The dashboard's own options, taken out of the arguments before the common ones.
struct DashboardOptions {
    bool wanted = false;              // --dashboard, or -o *.pdf
    std::vector<InputPath> previous;  // --previous, repeatable
};

std::optional<QString> TakeDashboardOptions(Args& args, DashboardOptions& d)
{
    Args rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const QString& a = args[i].shown;
        if (a == QLatin1String("--")) {
            rest.insert(rest.end(), args.begin() + qsizetype(i), args.end());
            break;
        }
        if (a == QLatin1String("--dashboard")) {
            d.wanted = true;
        } else if (a == QLatin1String("--previous")) {
            if (i + 1 >= args.size())
                return QStringLiteral("после --previous нужен файл или папка прежнего периода");
            d.previous.push_back(args[++i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    args = std::move(rest);
    return std::nullopt;
}

// A set read for the dashboard, the profiles summed as they come in input order;
// files that are no profiles named on stderr. `outputIsInput` names the input that
// the output file is, if any (compared file by file: a table of every input would
// grow with them).
DashboardSet ReadDashboardSet(const std::vector<InputPath>& paths, int jobs, bool& problems,
                              const std::optional<FileId>& outputId, std::optional<QString>& outputIsInput)
{
    const Inputs in = CollectInputs(paths);
    for (const QString& p : in.problems) {
        PrintError(p);
        problems = true;
    }
    struct Read {
        QString problem;
        DashboardEntry entry;
        FileId file;
    };
    const int n = int(in.files.size());
    DashboardSet set;
    QList<std::pair<int, QString>> skipped;
    ParallelInOrder<Read>(
        n, jobs, 32, 8,
        [&](int i) {
            const ReadProfile p = ReadAnyProfile(in.files[size_t(i)].path);
            return p.ok ? Read{{}, MakeDashboardEntry(p.rec), p.file} : Read{p.reason, {}, p.file};
        },
        [&](int i, const Read& r) {
            if (outputId && r.file == *outputId)
                outputIsInput = in.files[size_t(i)].shown;
            if (r.problem.isEmpty())
                set.add(r.entry);
            else
                skipped.append({i, r.problem});
        },
        ProgressReporter(n));
    FinishProgress(n);
    for (const auto& [i, problem] : skipped)
        PrintProblem(in.files[size_t(i)].shown, problem + QStringLiteral(" — пропущен"));
    problems = problems || !skipped.isEmpty();
    return set;
}

int RunDashboard(const BatchOptions& o, const DashboardOptions& d, bool pdf)
{
    bool problems = false;
    // The dashboard never takes the place of one of its inputs.
    const auto outputId = FileIdOf(NativePathOf(o.output));
    std::optional<QString> outputIsInput;
    const DashboardSet now = ReadDashboardSet(o.paths, JobCount(o), problems, outputId, outputIsInput);
    std::optional<DashboardSet> previous;
    if (!d.previous.empty())
        previous = ReadDashboardSet(d.previous, JobCount(o), problems, outputId, outputIsInput);
    if (outputIsInput)
        return UsageError("summary", QStringLiteral("-o ") + OutputIsInputText(o.output, *outputIsInput));

    const QByteArray workbook = DashboardWorkbook(now, previous ? &*previous : nullptr);
    std::optional<Error> failure;
    if (pdf) {
        pdf::PreferReportFonts();
        const Result<QByteArray> bytes = DashboardPdf(workbook);
        failure = bytes.ok() ? WriteWholeFile(o.output, bytes.value()) : std::optional(bytes.error());
    } else {
        failure = WriteWholeFile(o.output, workbook);
    }
    if (failure) {
        PrintError(failure->message);
        return kExitProblems;
    }
    std::fprintf(stderr, "В сводке профилей: %d", now.region().profiles);
    if (previous)
        std::fprintf(stderr, ", прежнего периода: %d", previous->region().profiles);
    std::fprintf(stderr, "\n");
    return problems ? kExitProblems : kExitOk;
}

}  // namespace

int CmdSummary(const Args& given)
{
    Args args = given;
    DashboardOptions dashboard;
    if (const auto err = TakeDashboardOptions(args, dashboard))
        return UsageError("summary", *err);
    BatchOptions o;
    if (const auto err = ParseBatchOptions(args, {QStringLiteral("-o"), QStringLiteral("--jobs")}, o))
        return UsageError("summary", err->message);
    const bool pdf = o.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (pdf || dashboard.wanted || !dashboard.previous.empty()) {
        if (!pdf && !o.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            return UsageError("summary", QStringLiteral("для сводки с диаграммами после -o нужен файл .pdf или .xlsx"));
        return RunDashboard(o, dashboard, pdf);
    }
    const bool xlsx = o.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    if (!o.output.isEmpty() && !xlsx && !o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return UsageError("summary", QStringLiteral("после -o нужен файл .csv или .xlsx"));

    InputWalk walk(o.paths);

    // Each row is made where its file is read, in the form the output takes: the
    // profile itself is not kept, and the rows wait in the table's temporary files.
    struct Read {
        QString shown;    // the file as messages name it
        QString problem;  // why it is skipped
        int district = 0;
        QByteArray bytes;
        std::vector<double> amounts;
        FileId file;
    };
    // The summary never takes the place of a file it summarises.
    const auto outputId = o.output.isEmpty() ? std::nullopt : FileIdOf(NativePathOf(o.output));
    std::optional<QString> outputIsInput;
    SummaryTable table(o.output.isEmpty() ? QDir::tempPath() : QFileInfo(o.output).absolutePath());
    std::optional<Error> failure;
    QList<std::pair<QString, QString>> skipped;  // file, why
    const int n = ParallelInOrderOf<Read>(
        [&] { return walk.nextFound(); }, JobCount(o), 32, 8,
        [&](const FoundFile& found) {
            InputPath f = found.path();
            const ReadProfile p = ReadAnyProfile(f.path);
            if (!p.ok)
                return Read{std::move(f.shown), p.reason, 0, {}, {}, p.file};
            std::vector<double> amounts;
            const SummaryRow row = MakeSummaryRow(f.shown, p.rec, amounts);
            QByteArray bytes = xlsx ? SummaryXlsxRow(row) : SummaryCsvLine(row, amounts);
            return Read{std::move(f.shown), {}, row.district, std::move(bytes), std::move(amounts), p.file};
        },
        [&](int, const FoundFile&, const Read& r) {
            if (outputId && r.file == *outputId)
                outputIsInput = r.shown;
            if (!r.problem.isEmpty())
                skipped.append({r.shown, r.problem});
            else if (!failure && !outputIsInput)
                failure = table.add(r.district, r.bytes, r.amounts);
        },
        WalkProgress());
    FinishProgress(n);
    for (const QString& p : walk.problems())
        PrintError(p);
    if (outputIsInput)
        return UsageError("summary", QStringLiteral("-o ") + OutputIsInputText(o.output, *outputIsInput));
    for (const auto& [file, problem] : skipped)
        PrintProblem(file, problem + QStringLiteral(" — пропущен"));

    if (!failure) {
        if (xlsx) {
            failure = WriteSummaryXlsx(table, o.output, JobCount(o));
        } else if (!o.output.isEmpty()) {
            std::optional<Error> readError;
            failure = WriteWholeFile(o.output,
                                     [&](const auto& write) { return WriteSummaryCsv(table, write, readError); });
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
    return !skipped.isEmpty() || !walk.problems().isEmpty() ? kExitProblems : kExitOk;
}
