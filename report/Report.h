#pragma once
// The printable report: the template beside the program, filled from the window's
// fields and printed to PDF.

#include "dialogs/UserDialogs.h"
#include "profile/Profile.h"
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Workbook.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

using ReportWorkbook = std::unique_ptr<xlsx::Workbook>;

inline const QString kMsgNoTemplate = QStringLiteral(
    "! Не найден файл < Template_rep.xltx >\n\rВ папке программы. Сохранение в документ для распечатки невозможно! ");

// programFolder/Template_rep/Template_rep.xltx, the template beside the program; for an
// installed program, programFolder/../share/orglist/Template_rep/Template_rep.xltx when
// there is none beside it.
QString ReportTemplatePath(const QString& programFolder);

// Prints the template once, to nowhere, so that the fonts are loaded before the first
// save needs them. For the window, once it has shown and before the user can have
// asked for a save; a missing or broken template is left for the save to report.
void WarmUpReport(const QString& programFolder);
constexpr int kReportWarmUpMs = 200;  // after the window shows

// The template opened, or no workbook (after the missing-template message), or the
// reason the template cannot be read, which the save shows.
Result<ReportWorkbook> OpenReportTemplate(UserDialogs& dialogs, const QString& programFolder);

// One cell of the report: where, and the text or whole number written there.
struct ReportCell {
    int row, col;
    std::variant<QString, qint64> value;
    bool operator==(const ReportCell&) const = default;
};

// The values of the report in the order they are written; `today` fills the date line.
// Fails when a class-3 count is no 32-bit whole number.
Result<std::vector<ReportCell>> ReportCells(const Profile& form, const QDate& today);

// The name a template may give the cell of a value ("ОРГ_НАЗВАНИЕ" for A2); empty for a
// cell that is not in the map. Where the workbook defines the name, the value goes to
// the cell it points to, so that a template with rows inserted stays right.
QString ReportCellName(int row, int col);

// Writes the report's values into the active sheet, or the cells the template names,
// then computes the workbook's formulas (`today` for TODAY()). Formulas left with the
// template's values are named in `warnings`.
// `now` is the moment of the save, read once by the caller; a date alone is its midnight.
std::optional<Error> FillReport(xlsx::Workbook& wb, const Profile& form, const QDateTime& now,
                                QStringList* warnings = nullptr);
inline std::optional<Error> FillReport(xlsx::Workbook& wb, const Profile& form, const QDate& today,
                                       QStringList* warnings = nullptr)
{
    return FillReport(wb, form, QDateTime(today, QTime(0, 0)), warnings);
}

// Where a filled report goes, and how it is printed.
struct ReportOutput {
    QString pdfPath;
    QString xlsxPath;  // the filled workbook as well, when given
    pdf::RenderOptions render = {};
    QStringList* warnings = nullptr;  // what of the template cannot be computed or printed
};

// Fills the workbook from the profile and writes the report's files; each is written
// through a temporary one, so a failure leaves an older file as it was.
std::optional<Error> ExportReport(xlsx::Workbook& wb, const Profile& form, const QDateTime& now,
                                  const ReportOutput& output);

// The report as PDF bytes, which the save writes beside the profile file; the
// workbook is released in every case. No bytes without a workbook (the template is
// missing).
// The page headers' &D and &T show the same moment.
Result<QByteArray> PrintReport(ReportWorkbook workbook, const Profile& form, const QDateTime& now);
inline Result<QByteArray> PrintReport(ReportWorkbook workbook, const Profile& form, const QDate& today)
{
    return PrintReport(std::move(workbook), form, QDateTime(today, QTime(0, 0)));
}
