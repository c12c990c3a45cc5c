#pragma once
// An OOXML workbook (.xlsx, .xltx) read into plain data for printing, with its
// parts kept as they are so that it can be filled and saved again.

#include "base/Error.h"
#include "report/xlsx/CowMap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QIODevice;

namespace xlsx {

struct DeflatedPiece;

// The limits of a sheet: rows, columns, and points for a row height or a font size.
inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxCol = 16384;
inline constexpr double kMaxPoints = 409.0;

// Colours are resolved while reading (theme, tint, palette) to 0xAARRGGBB.
struct Color {
    bool set = false;
    uint32_t argb = 0xFF000000;
    bool operator==(const Color&) const = default;
};

struct Font {
    QString name = QStringLiteral("Calibri");
    double size = 11;
    bool bold = false, italic = false, strike = false;
    int underline = 0;  // 0 none, 1 single, 2 double
    Color color;
    bool operator==(const Font&) const = default;
};

struct Fill {
    bool solid = false;  // patterns and gradients too, as their colours mixed
    Color color;
};

enum class BorderStyle {
    None,
    Hair,
    Thin,
    Medium,
    Thick,
    Dashed,
    Dotted,
    Double,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantDashDot
};

struct BorderSide {
    BorderStyle style = BorderStyle::None;
    Color color;
};

struct Border {
    BorderSide left, right, top, bottom;
    BorderSide diagonal;  // corner to corner: up from the bottom left, down from the top left
    bool diagonalUp = false, diagonalDown = false;
};

enum class HAlign { General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed };
enum class VAlign { Top, Center, Bottom, Justify, Distributed };

struct CellStyle {
    int font = 0, fill = 0, border = 0;
    int numFmt = 0;
    HAlign h = HAlign::General;
    VAlign v = VAlign::Bottom;
    bool wrap = false, shrink = false;
    int indent = 0;
    int rotation = 0;
};

// The differential format of a conditional rule: only what it sets.
struct Dxf {
    std::optional<Color> fontColor, fill;
    std::optional<bool> bold, italic;
};

struct Styles {
    std::vector<Font> fonts{Font{}};
    std::vector<Fill> fills{Fill{}};
    std::vector<Border> borders{Border{}};
    std::vector<CellStyle> cellStyles{CellStyle{}};
    std::map<int, QString> numFmts;  // custom formats by id
    std::vector<Dxf> dxfs;

    const Font& font(int i) const { return fonts[i >= 0 && i < int(fonts.size()) ? i : 0]; }
    const CellStyle& cellStyle(int i) const { return cellStyles[i >= 0 && i < int(cellStyles.size()) ? i : 0]; }
    const Fill& fill(int i) const { return fills[i >= 0 && i < int(fills.size()) ? i : 0]; }
    const Border& border(int i) const { return borders[i >= 0 && i < int(borders.size()) ? i : 0]; }
    // The format code of a cell style: custom, built-in or "General".
    QString formatCode(int numFmtId) const;
};

struct TextRun {
    QString text;
    std::optional<Font> font;  // none: the cell's font
};

struct CellValue {
    enum Kind { Empty, Text, Number, Bool, ErrorValue } kind = Empty;
    QString text;         // Text, ErrorValue; for rich text the runs joined
    double number = 0;    // Number, Bool (0 or 1)
    QList<TextRun> runs;  // rich text only
};

struct Cell {
    CellValue value;
    int style = 0;
};

struct ColInfo {
    double width = -1;  // characters as stored; −1 for the sheet's default
    bool hidden = false;
    int style = 0;
};

struct RowInfo {
    double height = -1;  // points; −1 for the sheet's default
    bool hidden = false;
    bool customHeight = false;  // else the height follows the row's wrapped text
    int style = -1;             // −1 unless the row has its own format
};

// 1-based, inclusive.
struct Range {
    int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    bool contains(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    bool operator==(const Range&) const = default;
};

struct PageSetup {
    int paperSize = 9;                           // A4 unless the sheet says otherwise
    double paperWidthMm = 0, paperHeightMm = 0;  // explicit size, when given
    bool landscape = false;
    int scale = 100;
    bool fitToPage = false;
    int fitToWidth = 1, fitToHeight = 1;  // 0: as many as needed
    bool overThenDown = false;
    std::optional<int> firstPageNumber;
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;  // inches
    bool hCentered = false, vCentered = false, gridLines = false;
    QString oddHeader, oddFooter, evenHeader, evenFooter, firstHeader, firstFooter;
    bool differentOddEven = false, differentFirst = false;
    bool headerFooterScaled = true;         // their text grows and shrinks with the page's scale
    std::vector<int> rowBreaks, colBreaks;  // last row / column before each manual break
};

enum class SheetState { Visible, Hidden, VeryHidden };

// A cell's formula as stored, without the leading "=". The cells of a shared formula
// after its first hold no text: they take the group's, moved by their distance.
struct CellFormula {
    enum Kind { Normal, Shared, Array, Other } kind = Normal;
    QString text;
    int sharedIndex = -1;
    QString ref;  // Array: the cells its values fill
};

struct SharedFormula {
    int row = 0, col = 0;  // the cell that holds the text
    QString text;
};

// A name of the workbook ("Ставка", "_xlnm.Print_Area"), global or of one sheet.
struct DefinedName {
    QString name;
    int sheet = -1;  // −1: the whole workbook
    QString text;    // what it stands for: "'Лист 1'!$A$1", a constant or a formula
};

// A point of a drawing: a cell corner and an offset from it, in points.
struct Anchor {
    int col = 1, row = 1;  // 1-based
    double dx = 0, dy = 0;
};

// A picture printed over the cells: from one corner to the other, or from one
// corner with its own size, or at a place on the sheet (absolute, in points).
struct Picture {
    enum Kind { TwoCell, OneCell, Absolute } kind = TwoCell;
    Anchor from, to;
    double x = 0, y = 0;           // Absolute
    double width = 0, height = 0;  // OneCell, Absolute
    QByteArray data;               // the media as stored
    bool jpeg = false;             // else PNG
    // Shares of the image cut off each side (below zero: room added), its turn
    // clockwise in degrees about its centre, and its mirrorings.
    double cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    double rotation = 0;
    bool flipH = false, flipV = false;
};

// A shape drawn over the cells: rectangle, rounded rectangle, ellipse or line, with
// its fill, outline and text. Shapes of a group share the group's anchor.
struct ShapeParagraph {
    QList<TextRun> runs;  // each with its font
    HAlign align = HAlign::Left;
};

struct Shape {
    enum Geometry { Rect, RoundRect, Ellipse, Line } geometry = Rect;
    Picture frame;                          // the anchor's place; no data
    double fx = 0, fy = 0, fw = 1, fh = 1;  // the shape's box as shares of the frame
    std::optional<uint32_t> fill, line;     // 0xAARRGGBB; none: not painted
    double lineWidth = 0.75;                // points
    bool dashed = false;
    bool arrowAtStart = false, arrowAtEnd = false;
    double rotation = 0;  // degrees clockwise about the box's centre
    bool flipH = false, flipV = false;
    std::vector<ShapeParagraph> text;
    VAlign textAnchor = VAlign::Top;
};

// A chart over the cells: the values cached in its part, or the cells' own values
// now where its references point at cells of the workbook.
struct ChartRef {
    QString sheet;
    Range cells;
};

struct ChartSeries {
    QString name;
    QStringList categories;
    std::vector<double> values, xValues;  // NaN for a point without a value; x for scatter
    std::optional<ChartRef> valuesRef, categoriesRef, xValuesRef;
    QString categoryFormat;               // of numbers among the categories, as their source gives it
    std::optional<uint32_t> color;        // 0xFFRRGGBB; none: the theme's accent by order
    std::optional<uint32_t> lineColor;    // of a line's stroke, when it differs from the fill
    std::map<int, uint32_t> pointColors;  // of single points, as a pie's slices
    bool valueLabels = false;             // each point's value written at it
    // Where the labels stand: at the bar's end outside or inside, its middle, its base;
    // above, under, left or right of a line's point.
    enum LabelPos { Auto, OutEnd, InEnd, Center, InBase, Above, Below, LeftOf, RightOf } labelPos = Auto;
    enum Marker { AutoMarker, NoMarker, Circle, Square, Diamond, Triangle } marker = AutoMarker;
    double markerSize = 5;    // points
    bool noLine = false;      // a line or scatter series only marked
    bool smooth = false;      // its points joined by a smooth curve
    double lineWidth = 2.25;  // of a line plot's stroke, points
    // A bar's outline, as its own line or its style gives it; none: not drawn.
    std::optional<uint32_t> outline;
    double outlineWidth = 0.75;
    size_t order = 0;  // among the chart's series of automatic markers, for the symbol
};

struct ChartPlot {
    enum Kind { Column, Bar, Line, Area, Pie, Doughnut, Scatter } kind = Column;
    enum Grouping { Clustered, Stacked, Percent } grouping = Clustered;
    double firstSliceAngle = 0;  // degrees clockwise from twelve o'clock
    double gapWidth = 1.5;       // between categories, in bar widths
    bool secondary = false;      // on its own value axis, at the right
    bool markers = true;         // a line plot's points marked unless its series say otherwise
    std::vector<ChartSeries> series;
};

struct Chart {
    Picture frame;  // the anchor's place; no data
    std::vector<ChartPlot> plots;
    QString title, categoryTitle, valueTitle, secondaryTitle;
    double titleSize = 18;                                // points: its text's own size, else LibreOffice's
    bool betweenCategories = true;                        // the value axis crosses between categories, not on them
    QString valueFormat = QStringLiteral("General");      // of the value axis and the labels
    QString secondaryFormat = QStringLiteral("General");  // of the secondary value axis
    // A date axis places its categories by their dates, one slot per base unit (by
    // default the largest that keeps the dates apart), and names them in its own format.
    enum DateUnit { NoDates, AnyUnit, Days, Months, Years } dates = NoDates;
    QString dateFormat;
    enum Legend { NoLegend, Right, Left, Top, Bottom } legend = Right;
    bool visibleOnly = true;                         // references skip hidden rows and columns
    std::optional<uint32_t> plotFill;                // the plot area's own fill
    uint32_t chartFill = 0xFFFFFFFF;                 // the whole frame's: its own, else the style's
    uint32_t ink = 0xFF000000;                       // of the texts: white on a dark style
    std::optional<uint32_t> gridColor = 0xFF878787;  // of the value axis' gridlines; none: not drawn
    uint32_t axisColor = 0xFF878787;                 // of the axes and their ticks
    std::vector<uint32_t> accents;  // colours by order, of series (or a round plot's points) without their own
};

// A rule of conditional formatting over some ranges, in the sheet's priority order.
struct CondRule {
    enum Type {
        CellIs,
        Expression,
        ContainsText,
        NotContainsText,
        BeginsWith,
        EndsWith,
        Top10,
        AboveAverage,
        DuplicateValues,
        UniqueValues,
        ContainsBlanks,
        NotContainsBlanks,
        ContainsErrors,
        NotContainsErrors,
        TimePeriod,
        Other
    } type = Other;
    enum Op { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual, Between, NotBetween } op = Equal;
    std::vector<Range> ranges;  // the first range's top left is where relative references start
    QStringList formulas;       // as written, without "="
    QString text;               // the text rules
    int dxf = -1;
    int priority = 0;
    bool stopIfTrue = false;
    // Top10: the first `rank` (per cent of the cells with `percent`) from the top or
    // the bottom; AboveAverage: above or below, the average itself too, by standard
    // deviations; TimePeriod: "today", "last7Days", "thisMonth" and the like.
    int rank = 10;
    bool percent = false, bottom = false;
    bool aboveAverage = true, equalAverage = false;
    int stdDev = 0;
    QString timePeriod;
};

// A rule format drawn from the values of its cells: a colour scale, a data bar or an
// icon set. Its points on the values' scale, as the rule gives them.
struct ValueMark {
    enum Kind { Min, Max, Number, Percent, Percentile, Formula } kind = Min;
    double value = 0;
    QString formula;      // Formula: its text, "$A$1*2"
    bool orEqual = true;  // icons: a value on the point takes its icon
};

struct RuleLook {
    enum Type { ColorScale, DataBar, IconSet } type = ColorScale;
    std::vector<Range> ranges;
    std::vector<ValueMark> marks;  // 2 or 3 for a scale, 2 for a bar, 3 to 5 for icons
    std::vector<uint32_t> colors;  // the scale's, one per mark; the bar's one; 0xFFRRGGBB
    QString iconSet = QStringLiteral("3TrafficLights1");
    bool reverse = false, showValue = true;
    int priority = 0;
};

struct Sheet {
    QString name;
    SheetState state = SheetState::Visible;
    QString partName;  // e.g. "xl/worksheets/sheet1.xml"

    // Copies of a workbook share these until they change them.
    CowMap<int, CowMap<int, Cell>> rows;  // row → column → cell
    CowMap<int, RowInfo> rowInfo;
    struct ColSpan {
        int min, max;
        ColInfo info;
    };
    std::vector<ColSpan> cols;
    double defaultRowHeight = 15;  // points
    double defaultColWidth = -1;   // characters incl. padding; −1: from baseColWidth
    int baseColWidth = 8;
    std::vector<Range> merges;
    std::optional<Range> printArea;
    // Rows and columns that print on every page (first, last); 0 for none.
    std::pair<int, int> titleRows{0, 0}, titleCols{0, 0};
    PageSetup page;
    CowMap<std::pair<int, int>, CellFormula> formulas;  // (row, column) → formula
    CowMap<int, SharedFormula> sharedFormulas;          // by shared index
    std::vector<Picture> pictures;
    std::vector<Picture> frames;  // where every drawing object lies, drawn or not; no data
    std::vector<Shape> shapes;
    std::vector<Chart> charts;
    // Pictures of the headers and footers by place: "LH", "CF", "RHFIRST", "CFEVEN" …
    std::vector<std::pair<QString, Picture>> headerPictures;
    std::vector<CondRule> condRules;  // sorted by priority
    std::vector<RuleLook> ruleLooks;  // sorted by priority
    int unprintedDrawings = 0;        // charts, shapes and the like we do not draw

    const Cell* cell(int r, int c) const;
    ColInfo col(int c) const;
    RowInfo row(int r) const;
    // The merged range that holds the cell, if any.
    const Range* mergeAt(int r, int c) const;
    // Cells with a value or a visible format, merged ranges included; none for an empty sheet.
    std::optional<Range> usedRange(const Styles& styles) const;
};

class Workbook {
public:
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Opens a workbook or template; the sheet active when it was saved is active.
    static Result<std::unique_ptr<Workbook>> open(const QString& path);
    static Result<std::unique_ptr<Workbook>> fromBytes(const QByteArray& package, const QString& fileName = QString());
    // A copy to fill and print on its own: it shares with this one what neither changes,
    // and this one may be copied again on other threads meanwhile.
    std::unique_ptr<Workbook> copy() const;

    const std::vector<Sheet>& sheets() const { return sheets_; }
    int activeSheet() const { return active_; }
    const Styles& styles() const { return *styles_; }
    QString fileName() const { return fileName_; }  // without folder, for &F
    const std::vector<DefinedName>& definedNames() const { return *names_; }

    // Values of the active sheet; the cell keeps its format (a new cell takes its
    // row's or column's). Row and column count from 1.
    std::optional<Error> setText(int row, int col, const QString& text);
    std::optional<Error> setNumber(int row, int col, double value);
    // The same on any sheet; the cell's formula, if any, goes.
    std::optional<Error> setValue(int sheet, int row, int col, const CellValue& v);
    // Computed values of formula cells of one sheet, (row, column) → value; the formulas stay.
    void setFormulaValues(int sheet, std::map<std::pair<int, int>, CellValue> values);
    void setSheetState(int index, SheetState state);

    // A valid .xlsx (a template is saved as a workbook).
    Result<QByteArray> saveBytes() const;
    std::optional<Error> save(const QString& path) const;

    struct Impl;

private:
    Workbook();

    std::unique_ptr<Impl> d_;
    std::vector<Sheet> sheets_;
    std::shared_ptr<const Styles> styles_;  // never changed once read: shared by copies
    std::shared_ptr<const std::vector<DefinedName>> names_;
    int active_ = 0;
    QString fileName_;
};

// An indexed colour of the standard palette (0..63), as 0xRRGGBB.
uint32_t PaletteColor(int index);

// "A1" ↔ (row, column); false / empty for a text that is no reference.
bool ParseCellRef(QStringView ref, int& row, int& col);
QString CellRef(int row, int col);
QString ColumnName(int col);

// Texts as OOXML stores them: characters XML cannot hold as "_xHHHH_", and a literal
// "_xHHHH_" with its underscore escaped as "_x005F_".
QString EncodeEscapes(const QString& s);
QString DecodeEscapes(const QString& s);
// A text as a new workbook's XML holds it: escaped as above, then for XML, in UTF-8.
QByteArray EscapedForXml(const QString& s);

// Writing a new workbook: one sheet per table, a bold header row, texts and numbers.
// A formula cell of a simple sheet and the value computed for it, so that a reader
// sees the value without recalculating; '#' in `expr` stands for the cell's row.
struct SimpleFormula {
    QString expr;
    std::optional<double> value;  // none: the formula gives an empty text
};
struct SimpleSheet {
    using Value = std::variant<QString, double, SimpleFormula>;
    QString name;
    QStringList header;
    QList<QList<Value>> rows;
    QList<double> columnWidths;  // characters; missing ones keep the default
    QList<int> boldRows;         // indexes into rows, e.g. total rows
    // Or rows made one at a time, for a sheet too large to hold twice.
    int rowCount = 0;
    std::function<QList<Value>(int)> rowAt = {};
    // Or, for a sheet made on several threads, the `rowCount` rows' XML (AppendSimpleRow,
    // from sheet row 2 on under a header) deflated in pieces (DeflatePiece at
    // `deflateLevel`, none of them the last one) and handed to `put` in order.
    std::function<bool(const std::function<bool(const DeflatedPiece&)>& put)> deflatedRows = {};
    int deflateLevel = 6;
};
// Appends the XML of one row of a simple sheet, as sheet row `sheetRow` (from 1).
// The head of a new package's [Content_Types].xml: its defaults, the workbook and its styles.
extern const char kNewContentTypes[];
void AppendSimpleRow(QByteArray& x, const QList<SimpleSheet::Value>& row, int r, bool bold);
Result<QByteArray> WriteSimpleWorkbookBytes(const QList<SimpleSheet>& sheets);
std::optional<Error> WriteSimpleWorkbook(const QString& path, const QList<SimpleSheet>& sheets);
// Into a device that can seek back, such as a temporary file.
std::optional<Error> WriteSimpleWorkbook(QIODevice& out, const QList<SimpleSheet>& sheets);

}  // namespace xlsx
