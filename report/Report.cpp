#include "report/Report.h"

#include "profile/DateText.h"
#include "profile/Fields.h"
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Formula.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <numeric>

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

void WarmUpReport(const QString& programFolder)
{
    const QString path = ReportTemplatePath(programFolder);
    if (!QFileInfo(path).isFile())
        return;
    if (auto wb = xlsx::Workbook::open(path); wb.ok())
        (void)pdf::RenderPdf(**wb);
}

QString ReportTemplatePath(const QString& programFolder)
{
    const QDir dir(programFolder);
    const QString beside = dir.filePath(QStringLiteral("Template_rep/Template_rep.xltx"));
    if (QFileInfo(beside).isFile())
        return beside;
    // An installed program: <prefix>/bin/orglist and <prefix>/share/orglist/Template_rep/.
    const QString installed = QDir::cleanPath(
        dir.filePath(QStringLiteral("../share/orglist/Template_rep/Template_rep.xltx")));
    return QFileInfo(installed).isFile() ? installed : beside;
}

Result<ReportWorkbook> OpenReportTemplate(UserDialogs& dialogs, const QString& programFolder)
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

namespace {

// Classes 1, 2, 3 (the sum of 3.1 to 3.4) and 4, from row 35 on; each a block of ВСЕГО
// then В ОТЧЕТНОМ ПЕРИОДЕ.
std::optional<Error> AddCounts(const Profile& f, std::vector<ReportCell>& out)
{
    int row = 35;
    auto block = [&](int cls) {
        for (int column : {ColTotal, ColInPeriod})
            for (int r = 0; r < kCountRows; ++r)
                out.push_back({row++, 4, f.count(cls, column, r)});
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
                return Error{QStringLiteral("Количество класса 3 не является целым числом")};
            out.push_back({row++, 4, sum});
        }
    block(6);
    return std::nullopt;
}

// The cells in the sheet's order, top to bottom; those of one row as they came.
std::vector<ReportCell> InSheetOrder(std::vector<ReportCell> out)
{
    std::vector<size_t> order(out.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return out[a].row < out[b].row; });
    std::vector<ReportCell> sorted;
    sorted.reserve(out.size());
    for (size_t i : order)
        sorted.push_back(std::move(out[i]));
    return sorted;
}

}  // namespace

Result<std::vector<ReportCell>> ReportCells(const Profile& f, const QDate& today)
{
    std::vector<ReportCell> out;
    auto text = [&](int row, int col, const QString& t) { out.push_back({row, col, t}); };

    text(2, 1, f.opf + QLatin1Char(' ') + f.name);
    text(4, 1,
         QStringLiteral("за ") + f.year + QStringLiteral("год ") +
             (f.period == 1 ? QStringLiteral("годовой") : QStringLiteral("1 полугодие")));
    // The plain cells: a number or text as the edit holds it, an answer as "да"/"нет".
    for (const FieldDef& d : kFields) {
        if (!d.reportCell)
            continue;
        int row = 0, col = 0;
        xlsx::ParseCellRef(QString::fromLatin1(d.reportCell), row, col);
        if (d.kind == FieldKind::Choice) {
            const int item = f.*d.item;
            // A group on neither item leaves its cell as the template has it.
            if (item == 0 || item == 1)
                text(row, col, YesNo(item));
        } else {
            text(row, col, f.*d.text);
        }
    }
    // The exceptions: dates only with their answer "да".
    if (f.ocenka == 1)
        text(21, 4, f.dPrikaza);
    if (f.expertiza == 1)
        text(23, 4, f.dZaklExp);

    if (auto e = AddCounts(f, out))
        return *e;
    text(84, 1, QStringLiteral("Исполнитель: ") + f.ispFio + QStringLiteral(" тлф. ") + f.ispTlf);
    text(86, 1, QStringLiteral("Дата заполнения: ") + DateText().toText(today));
    return InSheetOrder(std::move(out));
}

QString ReportCellName(int row, int col)
{
    static const std::map<std::pair<int, int>, QString> names = [] {
        std::map<std::pair<int, int>, QString> m;
        const std::pair<const char*, const char16_t*> fixed[] = {
            {"A2", u"ОРГ_НАЗВАНИЕ"},
            {"A4", u"ПЕРИОД_ОТЧЕТА"},
            {"D8", u"СРЕДНЕСПИСОЧНАЯ_ЧИСЛЕННОСТЬ"},
            {"D9", u"ПОСТРАДАВШИЕ"},
            {"D10", u"ПОСТРАДАВШИЕ_СМЕРТЕЛЬНО"},
            {"D11", u"ДНИ_НЕТРУДОСПОСОБНОСТИ"},
            {"D12", u"ЗАТРАТЫ_НА_ОХРАНУ_ТРУДА"},
            {"D14", u"КОЛЛЕКТИВНЫЙ_ДОГОВОР"},
            {"D15", u"МЕРОПРИЯТИЯ_ЗАПЛАНИРОВАНЫ"},
            {"D16", u"РУКОВОДСТВО_ОБУЧЕНО"},
            {"D17", u"КОМИССИЯ_СОЗДАНА"},
            {"D18", u"СЛУЖБА_ОТ_СОЗДАНА"},
            {"D19", u"КАБИНЕТ_ОТ_ДЕЙСТВУЕТ"},
            {"D20", u"СОУТ_ЗАВЕРШЕНА"},
            {"D21", u"СОУТ_ДАТА_ПРИКАЗА"},
            {"D22", u"ЭКСПЕРТИЗА_ПРОВЕДЕНА"},
            {"D23", u"ЭКСПЕРТИЗА_ДАТА_ЗАКЛЮЧЕНИЯ"},
            {"D75", u"ОБУЧЕНО_ПО_ОХРАНЕ_ТРУДА"},
            {"A84", u"ИСПОЛНИТЕЛЬ"},
            {"A86", u"ДАТА_ЗАПОЛНЕНИЯ"},
        };
        for (const auto& [ref, name] : fixed) {
            int r = 0, c = 0;
            xlsx::ParseCellRef(QString::fromLatin1(ref), r, c);
            m[{r, c}] = QString::fromUtf16(name);
        }
        // D35 to D74: classes 1, 2, 3 and 4, each ВСЕГО then В ОТЧЕТНОМ ПЕРИОДЕ, five rows each.
        static const char16_t* const columns[] = {u"ВСЕГО", u"ПЕРИОД"};
        static const char16_t* const rows[] = {u"МЕСТА", u"РАБОТНИКИ", u"ЖЕНЩИНЫ", u"ДО18", u"ИНВАЛИДЫ"};
        int row = 35;
        for (int cls = 1; cls <= 4; ++cls)
            for (const char16_t* column : columns)
                for (const char16_t* what : rows)
                    m[{row++, 4}] =
                        QStringLiteral("КЛ%1_%2_%3").arg(cls).arg(QString::fromUtf16(column), QString::fromUtf16(what));
        return m;
    }();
    auto it = names.find({row, col});
    return it == names.end() ? QString() : it->second;
}

std::optional<Error> FillReport(xlsx::Workbook& wb, const Profile& form, const QDateTime& now, QStringList* warnings)
{
    auto cells = ReportCells(form, now.date());
    if (!cells.ok())
        return cells.error();
    for (const ReportCell& c : *cells) {
        xlsx::CellAddress at{wb.activeSheet(), c.row, c.col};
        if (auto named = xlsx::NamedCell(wb, ReportCellName(c.row, c.col)))
            at = *named;
        xlsx::CellValue v;
        if (const QString* t = std::get_if<QString>(&c.value)) {
            v.kind = xlsx::CellValue::Text;
            v.text = *t;
        } else {
            v.kind = xlsx::CellValue::Number;
            v.number = double(std::get<qint64>(c.value));
        }
        if (auto e = wb.setValue(at.sheet, at.row, at.col, v))
            return e;
    }
    const QStringList w = xlsx::Recalculate(wb, now);
    if (warnings)
        *warnings << w;
    return std::nullopt;
}

std::optional<Error> ExportReport(xlsx::Workbook& wb, const Profile& form, const QDateTime& now,
                                  const ReportOutput& output)
{
    if (auto e = FillReport(wb, form, now, output.warnings))
        return e;
    if (!output.xlsxPath.isEmpty())
        if (auto e = wb.save(output.xlsxPath))
            return e;
    return pdf::WritePdf(wb, output.pdfPath, output.render, output.warnings);
}

Result<QByteArray> PrintReport(ReportWorkbook workbook, const Profile& form, const QDateTime& now)
{
    // The workbook goes with this function's scope.
    if (!workbook)
        return QByteArray();
    if (auto e = FillReport(*workbook, form, now))
        return *e;
    pdf::RenderOptions options;
    options.now = now;
    return pdf::RenderPdf(*workbook, options);
}
