#pragma once
// Shared by the renderer's files: the fonts, the page planning, the painter and the
// document. Not for use outside report/pdf.

#include "CondFormat.h"
#include "HeaderFooter.h"
#include "Owned.h"
#include "PdfRender.h"
#include "RuleLooks.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pdf {

using namespace xlsx;

constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kPtPerInch = 72.0;
constexpr double kPad = 1.0;  // points between a cell's edge and its text
constexpr int kMaxPages = 5000;

// ------------------------------------------------------------ fonts

// Set while this thread lays out with the fixed fonts: whether a family was asked for
// that they do not have.
extern thread_local bool fixedFonts;
extern thread_local bool familyMissing;

PangoFontDescription* Describe(const Font& f, double scale = 1);

// Attributes of one text run in a layout, from byte `start` to `end`.
void AddRunAttributes(PangoAttrList* list, const Font& f, const Font& base, guint start, guint end);

// Exact text positions need unhinted metrics.
Owned<PangoContext> NewContext();

// ------------------------------------------------------------ laid-out texts

// The cells' texts laid out, by all that shapes them: captions, "0" and "-" repeat
// over the pages, and the wrapped texts the plan measures are those the pages show.
struct TextLayouts {
    PangoContext* ctx;
    std::unordered_map<std::string, Owned<PangoLayout>> layouts;

    // The layout of a cell's text `s` in `font`; `utf8` receives the text as laid out.
    PangoLayout* get(const Cell& cell, const Font& font, const QString& s, bool wrap, bool stacked, HAlign h,
                     double inner, QByteArray& utf8);
};

// The alignment a cell's text shows with.
HAlign ShownAlignment(const CellStyle& st, CellValue::Kind kind);

// ------------------------------------------------------------ pagination

struct Geometry {
    const Sheet* sheet = nullptr;
    Range area;
    std::vector<double> colX, rowY;  // left / top edges, index 1 .. last+1 (points, unscaled)
    int lastCol = 0, lastRow = 0;

    double colWidth(int c) const { return colX[c + 1] - colX[c]; }
    double rowHeight(int r) const { return rowY[r + 1] - rowY[r]; }
};

// The angle of rotated text in degrees, counter-clockwise; 0 for none or stacked.
double TextAngle(const CellStyle& st);
bool Stacked(const CellStyle& st);
// Letters one under another, as a stacked cell shows them.
QString StackText(const QString& s);

struct SheetPages {
    int sheet = 0;
    Geometry geo;
    double paperW = 0, paperH = 0, scale = 1;
    std::vector<std::pair<int, int>> rowBands, colBands;
    std::vector<std::pair<int, int>> order;  // (row band, col band) per page
    long long pages = 0;                     // rows × columns of bands, also when too many to order
};

// The title rows (or columns) print above (or left of) a band that starts after them.
bool TitlesBefore(std::pair<int, int> titles, int bandStart);

struct Job {
    int sheet;
    SheetPages pages;
};

struct Plan {
    std::vector<Job> jobs;
    double mdw = 7;
    long long pages = 0;  // also past the limit, when the plan stopped there
};

// Pages of the visible sheets, planned no further than the limit.
Plan PlanAll(const Workbook& wb, TextLayouts& texts);

// ------------------------------------------------------------ painter

// What a page's header and footer draw from besides their codes: the sheet's pictures
// for the page ("" odd, "FIRST", "EVEN") and the scale of their text and pictures.
struct HfPage {
    const Sheet* sheet = nullptr;
    QString variant;
    double scale = 1;
};

struct Painter {
    cairo_t* cr;
    PangoContext* ctx;
    TextLayouts& texts;
    const Workbook& wb;
    const Styles& styles;
    double mdw;
    const FormulaEvaluator& evaluate;
    std::map<int, double> digitWidth;  // by font index, points
    std::map<const Picture*, Owned<cairo_surface_t>> images;
    std::map<int, int> unreadablePictures;  // by sheet: broken, too big or of a kind not drawn
    std::map<int, std::unique_ptr<RuleLooks>> ruleLooks;  // by sheet, made when first drawn

    const RuleLooks& looksOf(const Sheet& sh);

    bool hasValue(const Sheet& sh, int r, int c) const;

    double fontDigitWidth(int fontIndex);

    // The text a cell shows in `width` points, and the colour its number format gives.
    QString displayText(const Cell& cell, double width, std::optional<uint32_t>& color);

    static void setLine(cairo_t* cr, const BorderSide& side);

    // One page: the band of cells, with the title rows above it and the title
    // columns left of it where the band comes after them.
    void page(const SheetPages& sp, int rb, int cb);

    // Draws rows × cols of a sheet with their top left corner at (atX, atY).
    void block(const SheetPages& sp, const Conditions& conditions, std::pair<int, int> rows, std::pair<int, int> cols,
               double atX, double atY);

    // Every edge once, with the heavier of the two cells' lines on it; inside a
    // merged range only its outline. Runs of one line style are stroked as one.
    void borders(const Sheet& sh, const Geometry& g, int r1, int r2, int c1, int c2, double ox, double oy);
    void diagonals(const Sheet& sh, const Geometry& g, int r1, int r2, int c1, int c2, double ox, double oy);

    void pictures(const Sheet& sh, const Geometry& g, double ox, double oy, double atX, double atY, double bandW,
                  double bandH);

    void text(const Sheet& sh, const Geometry& g, const Conditions& conditions, const Cell& cell, int r1, int r2,
              int c1, int c2, double ox, double oy, int pageC1, int pageC2);

    QString FillRepeat(const Cell& cell, const Font& font, const QString& s, double room, HAlign h);

    // Rotated text: its turned box placed in the cell by the alignment, clipped to the cell.
    void rotated(PangoLayout* layout, double angle, double tw, double th, HAlign h, VAlign v, double x1, double x2,
                 double y1, double y2);

    void headerFooter(const QString& code, bool header, const PageSetup& p, double pw, double ph,
                      const HfContext& hctx, const HfPage& hfPage);
    // A chart in the frame its anchor gives.
    void chart(const Chart& c, double x, double y, double w, double h);
    // Chart text centred vertically on y: right of x (align 1), centred (0), left of it (−1),
    // or only measured (9); its width.
    double chartText(const QString& s, double size, double x, double y, int align, bool bold,
                     double* height = nullptr);

    // A shape in the frame its anchor gives, (x, y) to (x + w, y + h).
    void shape(const Shape& s, double x, double y, double w, double h);

    void headerPicture(const Picture& pic, const Sheet* sheet, double x, double y, double w, double h);
};

}  // namespace pdf
