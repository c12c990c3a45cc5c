// pftool report: the printable report of profile files, as the program makes it on save.
#include "BaseName.h"
#include "Batch.h"
#include "Commands.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "Profile.h"
#include "Report.h"
#include "pdf/PdfRender.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <algorithm>
#include <cstdio>

namespace {

// Room after a base name for " (99999).pdf", so that numbered namesakes fit too.
constexpr int kNumberedPdfRoom = 12;

int Fail(const QString& text)
{
    PrintError(text);
    return kExitProblems;
}

// The template is read once; each profile fills its own copy.
struct Template {
    QString path;
    QString fileName;  // for &F in headers and footers
    QByteArray bytes;
    std::unique_ptr<xlsx::Workbook> parsed;  // read while checking it: for the first fill
};

std::optional<Error> LoadTemplate(const QString& path, Template& t)
{
    if (!QFileInfo(path).isFile())
        return Error{QStringLiteral("не найден шаблон «%1»").arg(path)};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("не удается открыть шаблон «%1»: %2").arg(path, f.errorString())};
    t.path = path;
    t.fileName = QFileInfo(path).fileName();
    t.bytes = f.readAll();
    auto wb = xlsx::Workbook::fromBytes(t.bytes, t.fileName);
    if (!wb.ok())
        return Error{QStringLiteral("«%1»: %2").arg(path, wb.error().message)};
    t.parsed = std::move(*wb);
    return std::nullopt;
}

// Fills a copy of the template from the profile and prints it; the reason on failure.
// Safe to run on several threads at once: each call has its own workbook, and the
// renderer draws with the calling thread's own font map.
// What of the template cannot be computed or printed goes to `warnings`, when given.
std::optional<Error> Render(const ProfileReadResult& read, const Template& t, const QDate& today,
                              const pdf::RenderOptions& options, const QString& pdfPath, const QString& xlsxPath,
                              QStringList* warnings = nullptr, std::unique_ptr<xlsx::Workbook> parsed = {})
{
    Profile form;
    if (read.layout == ProfileLayout::Current)
        RecordToForm(read.rec, form);
    else
        RecordToForm(read.old, form);
    auto wb = parsed ? xlsx::Result<std::unique_ptr<xlsx::Workbook>>(std::move(parsed))
                     : xlsx::Workbook::fromBytes(t.bytes, t.fileName);
    if (!wb.ok())
        return wb.error();
    return ExportReport(**wb, form, today, ReportOutput{pdfPath, xlsxPath, options, warnings});
}

int Single(const BatchOptions& o, Template& t)
{
    const QString& input = o.paths.first();
    QString pdfPath = o.output;
    if (pdfPath.isEmpty())  // into the current folder: never beside the input
        pdfPath = QFileInfo(input).completeBaseName() + QStringLiteral(".pdf");
    const ProfileReadResult read = ReadProfileFile(input);
    if (!read.ok())
        return Fail(QStringLiteral("%1: %2").arg(input, ReadFailureReason(read)));
    QStringList warnings;
    const auto e = Render(read, t, QDate::currentDate(), {}, pdfPath, o.xlsx, &warnings, std::move(t.parsed));
    for (const QString& w : warnings)
        PrintProblem(t.path, w);
    if (e)
        return Fail(e->message);
    std::printf("%s\n", qUtf8Printable(ShownPath(pdfPath)));
    return kExitOk;
}

// "X.pdf", then "X (2).pdf", "X (3).pdf" … for later profiles of the same name. Names
// are compared without case, as the file systems of Windows and macOS do.
QString FreeName(const QString& base, QSet<QString>& taken)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(base).arg(n);
        const QString key = name.toCaseFolded();
        if (!taken.contains(key)) {
            taken.insert(key);
            return name;
        }
    }
}

int ToFolder(const BatchOptions& o, const Template& t)
{
    const QFileInfo outInfo(o.output);
    if (outInfo.exists() && !outInfo.isDir())
        return UsageError("report", QStringLiteral("«%1» — не папка; для нескольких профилей после -o нужна папка").arg(o.output));
    if (!QDir().mkpath(o.output))
        return Fail(QStringLiteral("не удается создать папку «%1»").arg(o.output));
    const QDir outDir(o.output);

    const Inputs in = CollectInputs(o.paths);
    for (const QString& p : in.problems)
        PrintError(p);
    const int n = in.files.size();
    const int jobs = JobCount(o);

    // Names first, in input order, so that which profile gets " (2)" never depends on
    // the threads. Only the name is kept: a full record per file would not fit in
    // memory for a whole region.
    struct Named {
        QString base, reason;
        bool cut = false;
    };
    const auto named = ParallelMap<Named>(n, jobs, [&](int i) {
        const ReadProfile r = ReadAnyProfile(in.files[i]);
        Named out;
        if (r.ok)
            out.base = ProfileBaseName(r.rec, kNumberedPdfRoom, &out.cut);
        else
            out.reason = r.reason;
        return out;
    });
    QSet<QString> taken;
    QHash<QString, QString> firstOf;  // PDF name → the file that took it
    QStringList pdfNames(n);
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        if (named[i].base.isEmpty()) {
            PrintProblem(in.files[i], named[i].reason + QStringLiteral(" — пропущен"));
            ++failed;
            continue;
        }
        pdfNames[i] = FreeName(named[i].base, taken);
        if (named[i].cut)
            PrintProblem(in.files[i], QStringLiteral("название предприятия слишком длинное для имени файла — "
                                                     "записан в «%1»")
                                          .arg(pdfNames[i]));
        const QString plain = named[i].base + QStringLiteral(".pdf");
        if (pdfNames[i] != plain)
            PrintProblem(in.files[i], QStringLiteral("имя «%1» уже занято профилем %2 — записан в «%3»")
                                          .arg(plain, firstOf.value(plain.toCaseFolded()), pdfNames[i]));
        firstOf.insert(pdfNames[i].toCaseFolded(), in.files[i]);
    }

    const QDate today = QDate::currentDate();
    pdf::RenderOptions options;  // one time stamp for the whole run
    // The template's warnings are the same for every profile: told once, by the first.
    const int first = int(std::find_if(pdfNames.begin(), pdfNames.end(), [](const QString& s) { return !s.isEmpty(); }) -
                          pdfNames.begin());
    QStringList warnings;
    const auto errors = ParallelMap<std::optional<Error>>(
        n, jobs,
        [&](int i) -> std::optional<Error> {
            if (pdfNames[i].isEmpty())
                return std::nullopt;
            const ProfileReadResult read = ReadProfileFile(in.files[i]);
            if (!read.ok())
                return Error{ReadFailureReason(read)};
            return Render(read, t, today, options, outDir.filePath(pdfNames[i]), {}, i == first ? &warnings : nullptr);
        },
        ProgressReporter(n));
    FinishProgress(n);
    for (const QString& w : warnings)
        PrintProblem(t.path, w);

    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (pdfNames[i].isEmpty())
            continue;
        if (errors[i]) {
            PrintProblem(in.files[i], errors[i]->message);
            ++failed;
            continue;
        }
        std::printf("%s\n", qUtf8Printable(ShownPath(outDir.filePath(pdfNames[i]))));
        ++written;
    }
    std::fprintf(stderr, "Записано PDF: %d, пропущено файлов: %d\n", written, failed);
    return failed > 0 || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}

}  // namespace

int CmdReport(const QStringList& args)
{
    BatchOptions o;
    const QStringList accepted{QStringLiteral("-o"), QStringLiteral("--xlsx"), QStringLiteral("--template"),
                               QStringLiteral("--jobs")};
    if (const auto err = ParseBatchOptions(args, accepted, o))
        return UsageError("report", err->message);

    // One profile file to one PDF, unless -o names a folder.
    const bool toFolder = o.paths.size() > 1 || QFileInfo(o.paths.first()).isDir() ||
                          (!o.output.isEmpty() && (QFileInfo(o.output).isDir() ||
                                                   !o.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)));
    if (toFolder && o.output.isEmpty())
        return UsageError("report", QStringLiteral("для папки или нескольких профилей нужна папка для PDF: -o ПАПКА"));
    if (toFolder && !o.xlsx.isEmpty())
        return UsageError("report", QStringLiteral("--xlsx — только для одного файла профиля"));

    // Profiles come from Russian machines: a server without a locale set prints
    // numbers and the fill-in date as they do.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // No window here to share the system's fonts with: the report's own are found faster.
    pdf::PreferReportFonts();

    Template t;
    const QString templatePath =
        o.templatePath.isEmpty() ? ReportTemplatePath(QCoreApplication::applicationDirPath()) : o.templatePath;
    if (auto e = LoadTemplate(templatePath, t))
        return Fail(e->message);
    return toFolder ? ToFolder(o, t) : Single(o, t);
}
