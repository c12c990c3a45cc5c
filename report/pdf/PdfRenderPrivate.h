#pragma once
// Shared by the renderer's files: the fonts, the page planning, the painter and the
// document. Not for use outside report/pdf.

#include "report/Owned.h"
#include "report/pdf/CondFormat.h"
#include "report/pdf/HeaderFooter.h"
#include "report/pdf/PdfRender.h"
#include "report/pdf/RuleLooks.h"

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

constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kPtPerInch = 72.0;
constexpr double kPad = 1.0;  // points between a cell's edge and its text
constexpr int kMaxPages = 5000;

// ------------------------------------------------------------ fonts

// The fonts one layout of a workbook uses: the fixed ones or the system's; with the
// fixed ones, whether a family was asked for that they do not have.
struct FontUse {
    bool fixed = false;
    bool familyMissing = false;
};

PangoFontDescription* Describe(FontUse& fonts, const xlsx::Font& f, double scale = 1);

// Attributes of one text run in a layout, from byte `start` to `end`.
void AddRunAttributes(FontUse& fonts, PangoAttrList* list, const xlsx::Font& f, const xlsx::Font& base, guint start,
                      guint end);

// Exact text positions need unhinted metrics.
Owned<PangoContext> NewContext(const FontUse& fonts);

// ------------------------------------------------------------ laid-out texts

// The texts laid out in one context, for as long as it lives.
struct LaidTexts {
    std::unordered_map<std::string, Owned<PangoLayout>> layouts;
    Owned<PangoLayout> spare;  // a cell's own text, set anew for each cell that cuts its text
};

// What a thread keeps from one report to the next: the context and its texts.
struct ThreadLayouts::Kept {
    Owned<PangoContext> ctx;
    LaidTexts laid;
};

// The cells' texts laid out, by all that shapes them: captions, "0" and "-" repeat
// over the pages, and the wrapped texts the plan measures are those the pages show.
struct TextLayouts {
    PangoContext* ctx;
    FontUse& fonts;
    LaidTexts& laid;

    // The layout of a cell's text `s` in `font`; `utf8` receives the text as laid out.
    PangoLayout* get(const xlsx::Cell& cell, const xlsx::Font& font, const QString& s, bool wrap, bool stacked,
                     xlsx::HAlign h, double inner, QByteArray& utf8);
    // A layout for a text cut from a shared one's; one cell's at a time.
    PangoLayout* spare();
};

// The alignment a cell's text shows with.
xlsx::HAlign ShownAlignment(const xlsx::CellStyle& st, xlsx::CellValue::Kind kind);

// ------------------------------------------------------------ pagination

struct Geometry {
    const xlsx::Sheet* sheet = nullptr;
    xlsx::Range area;
    std::vector<double> colX, rowY;  // left / top edges, index 1 .. last+1 (points, unscaled)
    int lastCol = 0, lastRow = 0;

    double colWidth(int c) const { return colX[c + 1] - colX[c]; }
    double rowHeight(int r) const { return rowY[r + 1] - rowY[r]; }
};

// The angle of rotated text in degrees, counter-clockwise; 0 for none or stacked.
double TextAngle(const xlsx::CellStyle& st);
bool Stacked(const xlsx::CellStyle& st);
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
Plan PlanAll(const xlsx::Workbook& wb, TextLayouts& texts);

// ------------------------------------------------------------ painter

// What a page's header and footer draw from besides their codes: the sheet's pictures
// for the page ("" odd, "FIRST", "EVEN") and the scale of their text and pictures.
struct HfPage {
    const xlsx::Sheet* sheet = nullptr;
    QString variant;
    double scale = 1;
};

// The edges of a cell, or of a merged range, on the page (points).
struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A block of a sheet's cells as one page draws it: rows r1..r2 and columns c1..c2,
// moved by (ox, oy) from the sheet's points to the page's, into the rectangle
// (atX, atY, w, h).
struct Band {
    const xlsx::Sheet& sheet;
    const Geometry& geo;
    const Conditions& conditions;
    const RuleLooks& looks;
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    double ox = 0, oy = 0;
    double atX = 0, atY = 0, w = 0, h = 0;

    double x(int c) const { return geo.colX[c] - ox; }
    double y(int r) const { return geo.rowY[r] - oy; }
    Box box(const xlsx::Range& cells) const { return {x(cells.c1), y(cells.r1), x(cells.c2 + 1), y(cells.r2 + 1)}; }
};

// A cell's text laid out: a layout the cells share, or the spare one set up as it
// where the cell shows less or other text; its extents in points.
struct CellLayout {
    PangoLayout* layout = nullptr;
    PangoLayout* spare = nullptr;
    QByteArray utf8;
    double tw = 0, th = 0;

    void setText(const QByteArray& text);
    void measure();
    void cutAt(double room);
};

// What shapes a cell's text besides the text: its font after the conditional formats,
// how it stands and wraps, its alignment, indent and the width inside the cell.
struct TextSetting {
    xlsx::Font font;
    bool stacked = false, wrap = false, fill = false;
    double angle = 0;
    xlsx::HAlign h = xlsx::HAlign::Left;
    double indent = 0, inner = 0;
};

// A chart's value axis and plot area: the bounds and step of the values (and of a
// scatter plot's x values), the categories, and the plot's box.
struct ChartAxes {
    double lo = 0, hi = 0, step = 1, xLo = 0, xHi = 0, xStep = 1;
    int gridLines = 0;
    bool percent = false, horizontal = false, scatter = false;
    bool secondary = false;  // the axis of the plots on the secondary one, at the right (or top)
    size_t categories = 0;
    QStringList names;
    Box plot;
    double labelH = 0;
    double frameW = 0;  // the chart's whole frame

    double valueAt(double v) const;  // along the value axis, in points
    bool onTicks = false;            // categories stand on the ticks from edge to edge, not between them
    double slot() const;             // one category's room
    double slotMid(size_t i) const;
    QString label(const xlsx::Chart& c, double v) const;
};
struct Stacking;

struct Painter {
    cairo_t* cr;
    PangoContext* ctx;
    TextLayouts& texts;
    const xlsx::Workbook& wb;
    const xlsx::Styles& styles;
    double mdw;
    const FormulaEvaluator& evaluate;
    std::map<int, double> digitWidth;  // by font index, points
    std::map<const xlsx::Picture*, Owned<cairo_surface_t>> images;
    std::map<int, int> unreadablePictures;                // by sheet: broken, too big or of a kind not drawn
    std::map<int, std::unique_ptr<RuleLooks>> ruleLooks;  // by sheet, made when first drawn
    uint32_t chartInk = 0xFF000000u;                      // of the chart being drawn's texts

    const RuleLooks& looksOf(const xlsx::Sheet& sh);

    bool hasValue(const xlsx::Sheet& sh, int r, int c) const;

    double fontDigitWidth(int fontIndex);

    // The text a cell shows in `width` points, and the colour its number format gives.
    QString displayText(const xlsx::Cell& cell, double width, std::optional<uint32_t>& color);

    static void setLine(cairo_t* cr, const xlsx::BorderSide& side);

    // One page: the band of cells, with the title rows above it and the title
    // columns left of it where the band comes after them.
    void page(const SheetPages& sp, int rb, int cb);

    // Draws rows × cols of a sheet with their top left corner at (atX, atY).
    void block(const SheetPages& sp, const Conditions& conditions, std::pair<int, int> rows, std::pair<int, int> cols,
               double atX, double atY);
    std::optional<uint32_t> fillOf(const Band& band, const xlsx::Cell* cell, int r, int c) const;
    void fills(const Band& band, const std::vector<const xlsx::Range*>& merges);
    void gridLines(const Band& band);
    void cellTexts(const Band& band, const std::vector<const xlsx::Range*>& merges);

    // Every edge once, with the heavier of the two cells' lines on it; inside a
    // merged range only its outline. Runs of one line style are stroked as one.
    void borders(const Band& band);
    using Edges = std::map<std::pair<int, int>, xlsx::BorderSide>;
    void stroke(const Band& band, const Edges& edges, bool isHorizontal);
    void diagonals(const Band& band);

    void pictures(const Band& band);

    // The text of a cell, or of the merged range `cells` it heads.
    void text(const Band& band, const xlsx::Cell& cell, const xlsx::Range& cells);
    TextSetting setting(const Band& band, const xlsx::Cell& cell, const xlsx::Range& cells, const Box& box) const;
    void hashes(CellLayout& laid, const xlsx::Cell& cell, const TextSetting& t);
    // Where text that does not fit runs on into empty neighbours: the left and right clip.
    std::pair<double, double> runOn(const Band& band, const xlsx::Range& cells, const Box& box, xlsx::HAlign h,
                                    double need) const;
    void show(PangoLayout* layout, const Box& at, const Box& clip, double fontScale);

    QString FillRepeat(const xlsx::Cell& cell, const xlsx::Font& font, const QString& s, double room, xlsx::HAlign h);

    // Rotated text: its turned box placed in the cell by the alignment, clipped to the cell.
    void rotated(const CellLayout& text, double angle, xlsx::HAlign h, xlsx::VAlign v, const Box& box);

    void headerFooter(const QString& code, bool header, const xlsx::PageSetup& p, double pw, double ph,
                      const HfContext& hctx, const HfPage& hfPage);
    // A chart in the frame its anchor gives.
    void chart(const xlsx::Chart& drawn, double x, double y, double w, double h);
    void chartLegend(const xlsx::Chart& c, Box& room);
    void pie(const xlsx::Chart& c, const Box& room);
    bool chartAxes(const xlsx::Chart& c, Box room, ChartAxes& ax, ChartAxes* second);
    void chartGrid(const xlsx::Chart& c, const ChartAxes& ax, const ChartAxes* second);
    void chartPlots(const xlsx::Chart& c, const ChartAxes& primary, const ChartAxes* second);
    void chartAxisLines(const xlsx::Chart& c, const ChartAxes& ax);
    void marker(const xlsx::ChartSeries& s, double x, double y);
    void bars(const xlsx::Chart& c, const xlsx::ChartPlot& p, size_t k, const ChartAxes& ax, Stacking& stacking,
              uint32_t colour);
    void lines(const xlsx::Chart& c, const xlsx::ChartPlot& p, const xlsx::ChartSeries& s, const ChartAxes& ax,
               Stacking& stacking, uint32_t colour);
    // Chart text centred vertically on y: right of x (align 1), centred (0), left of it (−1),
    // or only measured (9); its width.
    double chartText(const QString& s, double size, double x, double y, int align, bool bold, double* height = nullptr);

    // A shape in the frame its anchor gives, (x, y) to (x + w, y + h).
    void shape(const xlsx::Shape& s, double x, double y, double w, double h);
    void shapeOutline(const xlsx::Shape& s, double bw, double bh);
    void shapeText(const xlsx::Shape& s, double bw, double bh);
    Owned<PangoLayout> paragraphLayout(const xlsx::ShapeParagraph& para, double tw);

    void headerPicture(const xlsx::Picture& pic, const xlsx::Sheet* sheet, double x, double y, double w, double h);
};

}  // namespace pdf
