// pftool report: the printable report of a profile file, as the program makes it on save.
#include "Commands.h"

#include "ProfileFile.h"
#include "ProfileForm.h"
#include "Report.h"
#include "pdf/PdfRender.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>

namespace {

int Fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "pftool report: %s\n", qPrintable(text));
    return code;
}

}  // namespace

int CmdReport(const QStringList& args)
{
    QString input, pdfPath, xlsxPath, templatePath;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        if (a == QLatin1String("-o")) {
            if (!value(pdfPath))
                return Fail(QStringLiteral("после -o нужен файл PDF"), 2);
        } else if (a == QLatin1String("--xlsx")) {
            if (!value(xlsxPath))
                return Fail(QStringLiteral("после --xlsx нужен файл книги"), 2);
        } else if (a == QLatin1String("--template")) {
            if (!value(templatePath))
                return Fail(QStringLiteral("после --template нужен файл шаблона"), 2);
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return Fail(QStringLiteral("неизвестный ключ «%1»").arg(a), 2);
        } else if (input.isEmpty()) {
            input = a;
        } else {
            return Fail(QStringLiteral("нужен ровно один файл профиля"), 2);
        }
    }
    if (input.isEmpty())
        return Fail(QStringLiteral("не указан файл профиля (.pf)"), 2);
    if (pdfPath.isEmpty()) {
        const QFileInfo fi(input);
        pdfPath = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
    }
    if (templatePath.isEmpty())
        templatePath = ReportTemplatePath(QCoreApplication::applicationDirPath());

    // Profiles hold their dates in the Russian short format; a server without a
    // locale set would read them as no dates.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    const ProfileReadResult read = ReadProfileFile(input);
    if (!read.ok())
        return Fail(QStringLiteral("%1: %2").arg(input, read.message()));
    ProfileForm form;
    const QDate today = QDate::currentDate();
    if (read.layout == ProfileLayout::Current)
        RecordToForm(read.rec, form, today);
    else
        RecordToForm(read.old, form, today);

    if (!QFileInfo(templatePath).isFile())
        return Fail(QStringLiteral("не найден шаблон «%1»").arg(templatePath));
    auto wb = xlsx::Workbook::open(templatePath);
    if (!wb.ok())
        return Fail(wb.error().message);
    if (auto e = FillReport(**wb, form, today))
        return Fail(e->message);
    if (!xlsxPath.isEmpty())
        if (auto e = (*wb)->save(xlsxPath))
            return Fail(e->message);
    if (auto e = pdf::WritePdf(**wb, pdfPath))
        return Fail(e->message);
    std::printf("%s\n", qPrintable(pdfPath));
    return 0;
}
