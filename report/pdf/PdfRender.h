#pragma once
// Prints the visible sheets of a workbook into one PDF, each sheet with its own
// page set-up, page numbers running on through the document, and an outline.

#include "report/xlsx/Workbook.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pdf {

// Evaluates a conditional format's formula for the cell (row, col) of a sheet.
// References in the formula are written for the rule's anchor cell (the top left
// of its first range) and move with the cell as in the sheet. Nothing when the
// formula cannot be evaluated: then the rule does not apply.
using FormulaEvaluator = std::function<std::optional<xlsx::CellValue>(
    const xlsx::Workbook& wb, int sheet, const QString& formula, int anchorRow, int anchorCol, int row, int col)>;

// The evaluator the renderer uses unless given another: the workbook's formula
// engine, the formula moved from the anchor to the cell.
FormulaEvaluator RuleEvaluator(const QDateTime& now);
inline FormulaEvaluator RuleEvaluator(const QDate& today) { return RuleEvaluator(QDateTime(today, QTime(0, 0))); }

struct RenderOptions {
    QString outlineTitle = QStringLiteral("ОРГЛИСТ");  // top entry; one entry per sheet below
    QString documentTitle;                             // PDF metadata; the outline title when empty
    QDateTime now = QDateTime::currentDateTime();      // for &D and &T
    FormulaEvaluator evaluate;  // for conditional formats; the workbook's formula engine when empty
};

// Where the pages of one sheet go; exposed for tests and tools.
struct PagePlan {
    int sheet = 0;
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;  // cells on the page
    double widthPt = 0, heightPt = 0;    // paper
    double scale = 1;
};
std::vector<PagePlan> PlanPages(const xlsx::Workbook& wb);

// From now on, reports are laid out with fonts found without a scan of the system's
// (the Liberation, Carlito, Caladea and DejaVu folders) where those have every family
// the workbook asks for; other workbooks still use the system's fonts. For a process
// that only prints: one with windows has read the system's fonts already.
void PreferReportFonts();

// While one lives, the reports its thread prints keep their contexts and laid-out
// texts for the next: a thread that prints many makes and frees far fewer objects,
// and threads meet less often at GObject's locks as objects go. Made on the thread
// that prints, by a worker that outlives its reports; one lives on a thread at a time.
class ThreadLayouts {
public:
    ThreadLayouts();
    ~ThreadLayouts();
    ThreadLayouts(const ThreadLayouts&) = delete;
    ThreadLayouts& operator=(const ThreadLayouts&) = delete;

    struct Kept;
    // This thread's kept layouts for the fixed fonts or the system's, or nothing.
    static Kept* of(bool fixed);

private:
    std::unique_ptr<Kept[]> kept_;  // the system's fonts', the fixed ones'
};

// `warnings`, when given, receives one line for each sheet with things that are
// not printed (charts, shapes).
Result<QByteArray> RenderPdf(const xlsx::Workbook& wb, const RenderOptions& options = {},
                             QStringList* warnings = nullptr);
// Written through a temporary file: a failure leaves an older file as it was.
std::optional<Error> WritePdf(const xlsx::Workbook& wb, const QString& path, const RenderOptions& options = {},
                              QStringList* warnings = nullptr);

// The text a cell shows for a number under a format code ("0.00", "dd.mm.yyyy", "General" …).
// `color` receives a section's colour ("[Red]"), when it has one. General shows at
// most `maxChars` characters (a spreadsheet's 11 in a wide column), fewer digits
// for a narrow one, and nothing when even the shortest form is wider.
// A "*" fill repeats its character until the text is `fillTo` characters long (a
// column's width); without a width it is left out.
QString FormatNumber(double value, const QString& formatCode, uint32_t* color = nullptr, int maxChars = 11,
                     int fillTo = 0);
// The text a cell shows for a text under a format code: its fourth section, or a
// single section with "@" ("\"№ \"@"); else the text as it is.
QString FormatText(const QString& text, const QString& formatCode, uint32_t* color = nullptr);

}  // namespace pdf
