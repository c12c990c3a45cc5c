#include "Report.h"

#include "pdf/PdfRender.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

QString YesNo(int item) { return item == 1 ? QStringLiteral("да") : QStringLiteral("нет"); }

// Reads a count as the window would: a signed 32-bit whole number.
std::optional<qint64> Count(const QString& text)
{
    if (auto v = ParseInt32(text))
        return *v;
    return std::nullopt;
}

}  // namespace

QString ReportTemplatePath(const QString& programFolder)
{
    const QDir dir(programFolder);
    const QString beside = dir.filePath(QStringLiteral("Template_rep/Template_rep.xltx"));
    if (QFileInfo(beside).isFile())
        return beside;
    // An installed program: <prefix>/bin/orglist and <prefix>/share/orglist/Template_rep/.
    const QString installed =
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/orglist/Template_rep/Template_rep.xltx")));
    return QFileInfo(installed).isFile() ? installed : beside;
}

xlsx::Result<ReportWorkbook> OpenReportTemplate(UserDialogs& dialogs, const QString& programFolder)
{
    const QString path = ReportTemplatePath(programFolder);
    if (!QFileInfo(path).isFile()) {
        dialogs.message(kMsgNoTemplate);
        return ReportWorkbook{};
    }
    auto wb = xlsx::Workbook::open(path);
    if (!wb.ok())
        return wb.error();
    return std::move(wb.value());
}

xlsx::Result<std::vector<ReportCell>> ReportCells(const ProfileForm& f, const QDate& today)
{
    std::vector<ReportCell> out;
    auto text = [&](int row, int col, const QString& t) { out.push_back({row, col, t}); };
    auto yesNo = [&](int row, int item) {
        // A group on neither item leaves its cell as the template has it.
        if (item == 0 || item == 1)
            text(row, 4, YesNo(item));
    };
    const QLocale locale;

    text(2, 1, f.Ed_opf + QLatin1Char(' ') + f.Ed_name);
    text(4, 1, QStringLiteral("за ") + f.EdYear + QStringLiteral("год ") +
                   (f.RGrpPeriod == 1 ? QStringLiteral("годовой") : QStringLiteral("1 полугодие")));
    text(8, 4, f.Edsrsp);
    text(9, 4, f.Ed1den);
    text(10, 4, f.Ed1den_Dead);
    text(11, 4, f.Eddney);
    text(12, 4, f.EdSredstv);
    yesNo(14, f.RGRpDog);
    yesNo(15, f.RGrpUlutshenie);
    yesNo(16, f.RGrpAttRuk);
    yesNo(17, f.RGrpKomissia);
    yesNo(18, f.RGrpSot);
    yesNo(19, f.RGrpKabOT);
    yesNo(20, f.RGrpOcenka);
    if (f.RGrpOcenka == 1)
        text(21, 4, f.DTPrikaza);
    yesNo(22, f.RGrpExpertiza);
    if (f.RGrpExpertiza == 1)
        text(23, 4, f.DTZaklExp);

    // Classes 1, 2, 3 (the sum of 3.1 to 3.4) and 4; each a block of ВСЕГО then В ОТЧЕТНОМ ПЕРИОДЕ.
    int row = 35;
    auto block = [&](int cls) {
        for (int column : {ColTotal, ColInPeriod})
            for (int r = 0; r < kCountRows; ++r)
                text(row++, 4, f.count(cls, column, r));
    };
    block(0);
    block(1);
    for (int column : {ColTotal, ColInPeriod})
        for (int r = 0; r < kCountRows; ++r) {
            qint64 sum = 0;
            bool ok = true;
            for (int cls = 2; cls <= 5; ++cls) {
                const auto v = Count(f.count(cls, column, r));
                ok = ok && v.has_value();
                sum += v.value_or(0);
            }
            if (!ok)
                return xlsx::Error{QStringLiteral("Количество класса 3 не является целым числом")};
            out.push_back({row++, 4, sum});
        }
    block(6);
    text(75, 4, f.EdEduc);
    text(84, 1, QStringLiteral("Исполнитель: ") + f.Ed_isp_fio + QStringLiteral(" тлф. ") + f.Ed_isp_tlf);
    text(86, 1, QStringLiteral("Дата заполнения: ") + locale.toString(today, QLocale::ShortFormat));
    return out;
}

std::optional<xlsx::Error> FillReport(xlsx::Workbook& wb, const ProfileForm& form, const QDate& today)
{
    auto cells = ReportCells(form, today);
    if (!cells.ok())
        return cells.error();
    for (const ReportCell& c : *cells) {
        std::optional<xlsx::Error> e;
        if (const QString* t = std::get_if<QString>(&c.value))
            e = wb.setText(c.row, c.col, *t);
        else
            e = wb.setNumber(c.row, c.col, double(std::get<qint64>(c.value)));
        if (e)
            return e;
    }
    return std::nullopt;
}

void ExportReport(ReportWorkbook workbook, const ProfileForm& form, const QString& baseName, const QDate& today)
{
    // The workbook goes with this function's scope, whatever happens below.
    if (!workbook)
        return;
    try {
        if (FillReport(*workbook, form, today))
            return;
        pdf::WritePdf(*workbook, QDir::current().filePath(baseName + QStringLiteral(".pdf")));
    } catch (...) {
        // A report that cannot be made never stops the save.
    }
}
