#pragma once
// Prints the visible sheets of a workbook into one PDF, each sheet with its own
// page set-up, page numbers running on through the document, and an outline.

#include "xlsx/Workbook.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace pdf {

struct RenderOptions {
    QString outlineTitle = QStringLiteral("ОРГЛИСТ");  // top entry; one entry per sheet below
    QString documentTitle;  // PDF metadata; the outline title when empty
    QDateTime now = QDateTime::currentDateTime();  // for &D and &T
};

// Where the pages of one sheet go; exposed for tests and tools.
struct PagePlan {
    int sheet = 0;
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;  // cells on the page
    double widthPt = 0, heightPt = 0;   // paper
    double scale = 1;
};
std::vector<PagePlan> PlanPages(const xlsx::Workbook& wb);

xlsx::Result<QByteArray> RenderPdf(const xlsx::Workbook& wb, const RenderOptions& options = {});
// Written through a temporary file: a failure leaves an older file as it was.
std::optional<xlsx::Error> WritePdf(const xlsx::Workbook& wb, const QString& path,
                                    const RenderOptions& options = {});

// The text a cell shows for a number under a format code ("0.00", "dd.mm.yyyy", "General" …).
QString FormatNumber(double value, const QString& formatCode);

}  // namespace pdf
