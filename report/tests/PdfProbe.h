#pragma once
// Reads back what a reader of our PDFs sees: pages, outline, page mode, fonts and
// the words with their places.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

struct PdfOutlineEntry {
    QString title;
    int page = 0;  // 1-based, 0 when the entry points nowhere
    QList<PdfOutlineEntry> kids;
};

struct PdfInfo {
    int pages = 0;
    QList<QSizeF> sizes;  // points
    QString pageMode;
    QList<PdfOutlineEntry> outline;
    std::optional<int> outlineCount;  // the outline dictionary's own /Count
    QStringList fonts;                // base font names as embedded, e.g. "ABCDEF+LiberationSans"
    bool allFontsEmbedded = true;
};
PdfInfo ProbePdf(const QByteArray& pdf);

struct PdfWord {
    int page;
    QString text;
    double x0, y0, x1, y1;  // points from the top left
};
// Through pdftotext -bbox; nothing when poppler's tool is missing.
std::optional<QList<PdfWord>> PdfWords(const QByteArray& pdf);
// The first word with this text on the page, or nothing.
std::optional<PdfWord> FindWord(const QList<PdfWord>& words, const QString& text, int page = 0);
// All text of a page (or of all pages) joined by spaces.
QString PageText(const QList<PdfWord>& words, int page = 0);

// One page as pixels, through pdftoppm; nothing when poppler's tool is missing.
struct PdfRaster {
    int width = 0, height = 0;
    double dpi = 72;
    QByteArray rgb;  // width × height × 3
    // The colour at a place in points from the top left, as 0xRRGGBB.
    uint32_t at(double xPt, double yPt) const;
};
std::optional<PdfRaster> RasterPage(const QByteArray& pdf, int page = 1, double dpi = 72);
