// pftool report: the printable report of profile files, as the program makes it on save.
#include "base/SystemError.h"
#include "base/WholeFile.h"
#include "profile/BaseName.h"
#include "profile/Profile.h"
#include "profile/ProfileFile.h"
#include "report/Report.h"
#include "report/pdf/PdfRender.h"
#include "tools/pftool/Batch.h"
#include "tools/pftool/Commands.h"
#include "tools/pftool/Messages.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

QString ReasonOf(const std::error_code& e)
{
#ifdef _WIN32
    if (e.category() == std::system_category())
        return WindowsErrorText(DWORD(e.value()));
#endif
    return SystemErrorText(e.value());
}

int Fail(const QString& text)
{
    PrintError(text);
    return kExitProblems;
}

// The template is read once; each profile fills its own copy, which shares with the
// template all it does not change.
struct Template {
    QString path;
    FileId file;
    std::unique_ptr<xlsx::Workbook> parsed;
};

std::optional<Error> LoadTemplate(const Arg& path, Template& t)
{
    RegularFile f;
    if (const auto why = f.open(path.path)) {
        if (f.missing())
            return Error{QStringLiteral("не найден шаблон «%1»").arg(path.shown)};
        return Error{QStringLiteral("не удается открыть шаблон «%1»: %2").arg(path.shown, *why)};
    }
    QByteArray bytes;
    if (const auto why = f.read(f.size(), bytes))
        return Error{QStringLiteral("не удается прочитать шаблон «%1»: %2").arg(path.shown, *why)};
    t.path = path.shown;
    t.file = f.id();
    auto wb = xlsx::Workbook::fromBytes(bytes, QFileInfo(path.shown).fileName());
    if (!wb.ok())
        return Error{QStringLiteral("«%1»: %2").arg(path.shown, wb.error().message)};
    t.parsed = std::move(*wb);
    return std::nullopt;
}

// Fills a copy of the template from the profile and prints it; the reason on failure.
// Safe to run on several threads at once: each call has its own copy, and the
// renderer draws with the calling thread's own font map.
// What of the template cannot be computed or printed goes to `warnings`, when given.
Profile FormOf(const ProfileReadResult& read)
{
    Profile form;
    if (read.layout == ProfileLayout::Current)
        RecordToForm(read.rec, form);
    else
        RecordToForm(read.old, form);
    return form;
}

std::optional<Error> Render(const ProfileReadResult& read, xlsx::Workbook& wb, const QDateTime& now,
                            const pdf::RenderOptions& options, const QString& pdfPath, const QString& xlsxPath,
                            QStringList* warnings = nullptr)
{
    return ExportReport(wb, FormOf(read), now, ReportOutput{pdfPath, xlsxPath, options, warnings});
}

// The same into a folder of many: the PDF is on disk, its name in the folder but
// not yet lasting; the caller flushes the folder once for all of them.
std::optional<Error> RenderIntoFolder(const ProfileReadResult& read, xlsx::Workbook& wb,
                                      const pdf::RenderOptions& options, const QString& pdfPath, QStringList* warnings)
{
    if (auto e = FillReport(wb, FormOf(read), options.now, warnings))
        return e;
    const Result<QByteArray> bytes = pdf::RenderPdf(wb, options, warnings);
    if (!bytes.ok())
        return bytes.error();
    auto staged = StageWholeFile(pdfPath, bytes.value());
    if (!staged.ok())
        return staged.error();
    return staged->commitUnflushed();
}

int Single(const BatchOptions& o, Template& t)
{
    const InputPath& input = o.paths.front();
    QString pdfPath = o.output;
    if (pdfPath.isEmpty())  // into the current folder: never beside the input
        pdfPath = QFileInfo(input.shown).completeBaseName() + QStringLiteral(".pdf");
    const ProfileReadResult read = ReadProfileFile(input.path);
    if (!read.ok())
        return Fail(QStringLiteral("%1: %2").arg(input.shown, ReadFailureReason(read)));

    // Neither output takes the place of an input, nor of the other output.
    InputFiles inputs;
    inputs.add(read.file, input.shown);
    inputs.add(t.file, t.path);
    const QString pdfOption = o.output.isEmpty() ? QString() : QStringLiteral("-o ");
    if (const auto in = inputs.inputAt(pdfPath))
        return UsageError("report", pdfOption + OutputIsInputText(pdfPath, *in));
    if (!o.xlsx.isEmpty()) {
        if (const auto in = inputs.inputAt(o.xlsx))
            return UsageError("report", QStringLiteral("--xlsx ") + OutputIsInputText(o.xlsx, *in));
        const auto pdfId = FileIdOf(NativePathOf(pdfPath));
        if (QFileInfo(pdfPath).absoluteFilePath() == QFileInfo(o.xlsx).absoluteFilePath() ||
            (pdfId && pdfId == FileIdOf(NativePathOf(o.xlsx))))
            return UsageError("report", QStringLiteral("«%1» назван и для PDF, и для книги (--xlsx)").arg(o.xlsx));
    }
    QStringList warnings;
    const pdf::RenderOptions options;  // the clock read once: NOW, TODAY, &D and &T agree
    const auto e = Render(read, *t.parsed, options.now, options, pdfPath, o.xlsx, &warnings);
    for (const QString& w : warnings)
        PrintProblem(t.path, w);
    if (e)
        return Fail(e->message);
    std::printf("%s\n", qUtf8Printable(NativeSeparators(pdfPath)));
    return kExitOk;
}

// File systems take 255 bytes (UTF-8) or 255 UTF-16 units in a name.
bool FitsFileName(const QString& name) { return name.size() <= 255 && name.toUtf8().size() <= 255; }

// `base` + `suffix`, the enterprise name (before "_YEAR_PERIOD") cut as far as the
// whole must be to fit a file name.
QString WithSuffix(const QString& base, const QString& suffix)
{
    const qsizetype last = base.lastIndexOf(u'_');
    const qsizetype tail = last > 0 ? base.lastIndexOf(u'_', last - 1) : -1;
    const qsizetype head = base.indexOf(u'_') + 1;  // the district code stays
    QString name = base + suffix;
    for (qsizetype end = tail; !FitsFileName(name) && end > head;) {
        --end;
        if (end > head && base[end].isLowSurrogate())  // a character outside the BMP as a whole
            --end;
        name = base.left(end) + base.mid(tail) + suffix;
    }
    return name;
}

// "X.pdf", then "X (2).pdf", "X (3).pdf" … for later profiles of the same name. Names
// are compared without case, as the file systems of Windows and macOS do. A number
// that would make the name too long for a file name takes letters off the
// enterprise name; `cut` tells when.
QString FreeName(const QString& base, QSet<QString>& taken, bool& cut)
{
    for (int n = 1;; ++n) {
        const QString name = WithSuffix(base, n == 1 ? QStringLiteral(".pdf") : QStringLiteral(" (%1).pdf").arg(n));
        const QString key = name.toCaseFolded();
        if (!taken.contains(key)) {
            taken.insert(key);
            cut = cut || !name.startsWith(base);
            return name;
        }
    }
}

int ToFolder(const BatchOptions& o, const Template& t)
{
    const QFileInfo outInfo(o.output);
    if (outInfo.exists() && !outInfo.isDir())
        return UsageError(
            "report", QStringLiteral("«%1» — не папка; для нескольких профилей после -o нужна папка").arg(o.output));
    std::error_code made;
    std::filesystem::create_directories(NativePathOf(o.output), made);
    if (made)
        return Fail(QStringLiteral("не удается создать папку «%1»: %2").arg(o.output, ReasonOf(made)));
    const QDir outDir(o.output);

    const Inputs in = CollectInputs(o.paths);
    for (const QString& p : in.problems)
        PrintError(p);
    const int n = int(in.files.size());
    const int jobs = JobCount(o);

    // Names first, in input order, so that which profile gets " (2)" never depends on
    // the threads. Only the name is kept: a full record per file would not fit in
    // memory for a whole region.
    struct Named {
        QString base, reason;
        bool cut = false;
        FileId file;
    };
    const auto named = ParallelMap<Named>(n, jobs, [&](int i) {
        const ReadProfile r = ReadAnyProfile(in.files[size_t(i)].path);
        Named out;
        out.file = r.file;
        if (r.ok)
            out.base = ProfileBaseName(r.rec, 4, &out.cut);
        else
            out.reason = r.reason;
        return out;
    });
    InputFiles inputs;  // no PDF takes the place of one of them
    inputs.add(t.file, t.path);
    for (int i = 0; i < n; ++i)
        inputs.add(named[size_t(i)].file, in.files[size_t(i)].shown);
    QSet<QString> taken;
    QHash<QString, QString> firstOf;  // PDF name → the file that took it
    QStringList pdfNames(n);
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        const QString& file = in.files[size_t(i)].shown;
        if (named[i].base.isEmpty()) {
            PrintProblem(file, named[i].reason + QStringLiteral(" — пропущен"));
            ++failed;
            continue;
        }
        bool cut = named[i].cut;
        pdfNames[i] = FreeName(named[i].base, taken, cut);
        if (cut)
            PrintProblem(file, QStringLiteral("название предприятия слишком длинное для имени файла — "
                                              "записан в «%1»")
                                   .arg(pdfNames[i]));
        const QString plain = named[i].base + QStringLiteral(".pdf");
        if (pdfNames[i] != plain)
            PrintProblem(file, QStringLiteral("имя «%1» уже занято профилем %2 — записан в «%3»")
                                   .arg(plain, firstOf.value(plain.toCaseFolded()), pdfNames[i]));
        firstOf.insert(pdfNames[i].toCaseFolded(), file);
    }

    const pdf::RenderOptions options;  // one time stamp for the whole run
    // The template's warnings are the same for every profile: told once, by the first.
    const int first = int(
        std::find_if(pdfNames.begin(), pdfNames.end(), [](const QString& s) { return !s.isEmpty(); }) -
        pdfNames.begin());
    QStringList warnings;
    // Each thread keeps its laid-out texts from one profile's report to the next.
    const auto errors = ParallelMapWith<std::optional<Error>, pdf::ThreadLayouts>(
        n, jobs,
        [&](pdf::ThreadLayouts&, int i) -> std::optional<Error> {
            if (pdfNames[i].isEmpty())
                return std::nullopt;
            const QString pdf = outDir.filePath(pdfNames[i]);
            if (const auto input = inputs.inputAt(pdf))
                return Error{OutputIsInputText(pdf, *input)};
            const ProfileReadResult read = ReadProfileFile(in.files[size_t(i)].path);
            if (!read.ok())
                return Error{ReadFailureReason(read)};
            return RenderIntoFolder(read, *t.parsed->copy(), options, pdf, i == first ? &warnings : nullptr);
        },
        ProgressReporter(n));
    FinishProgress(n);
    // No PDF is told written before its name lasts.
    bool renamed = false;
    for (int i = 0; i < n; ++i)
        renamed = renamed || (!pdfNames[i].isEmpty() && !errors[i]);
    const std::optional<QString> unflushed = renamed ? FlushFolder(outDir.path()) : std::nullopt;
    for (const QString& w : warnings)
        PrintProblem(t.path, w);

    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (pdfNames[i].isEmpty())
            continue;
        if (errors[i] || unflushed) {
            PrintProblem(in.files[size_t(i)].shown,
                         errors[i] ? errors[i]->message
                                   : kMsgCannotWrite.arg(outDir.filePath(pdfNames[i]), *unflushed));
            ++failed;
            continue;
        }
        std::printf("%s\n", qUtf8Printable(NativeSeparators(outDir.filePath(pdfNames[i]))));
        ++written;
    }
    std::fprintf(stderr, "Записано PDF: %d, пропущено файлов: %d\n", written, failed);
    return failed > 0 || !in.problems.isEmpty() ? kExitProblems : kExitOk;
}

}  // namespace

int CmdReport(const Args& args)
{
    BatchOptions o;
    const QStringList accepted{QStringLiteral("-o"), QStringLiteral("--xlsx"), QStringLiteral("--template"),
                               QStringLiteral("--jobs")};
    if (const auto err = ParseBatchOptions(args, accepted, o))
        return UsageError("report", err->message);

    // One profile file to one PDF, unless -o names a folder.
    std::error_code notFound;
    const bool toFolder = o.paths.size() > 1 || std::filesystem::is_directory(o.paths.front().path, notFound) ||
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
    Arg templatePath = o.templateFile;
    if (templatePath.shown.isEmpty()) {
        templatePath.shown = ReportTemplatePath(QCoreApplication::applicationDirPath());
        templatePath.path = NativePathOf(templatePath.shown);
    }
    if (auto e = LoadTemplate(templatePath, t))
        return Fail(e->message);
    return toFolder ? ToFolder(o, t) : Single(o, t);
}
