/*
 * Sums labour-safety counts of profiles by district and turns them into a three-sheet workbook
 * written as raw OOXML, which can then be rendered to PDF. MakeDashboardEntry reduces a record to
 * counts and names; DashboardSet::add puts these into the district's total and a bounded heap of
 * the highest Кч. DashboardWorkbook fills SheetDef models from one or two such sets, and Package
 * writes them as XML parts tied together by relationship ids. Charts repeat cell values inside
 * their own XML, so a sheet's cells must be complete before Package runs. DashboardPdf works from
 * the finished workbook bytes, not from the sets.
 */
#include "tools/pftool/Dashboard.h"

#include "profile/ClassLayout.h"
#include "profile/Districts.h"
#include "profile/Win1251.h"
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Numbers.h"
#include "report/xlsx/Package.h"
#include "report/xlsx/Workbook.h"

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------ the counts

void DashboardCounts::add(const DashboardCounts& o)
{
    // Plain sums, so adding districts up in any order gives the same region. Ratios are not kept
    // here; they are worked out from the sums when needed.
    profiles += o.profiles;
    counts.add(o.counts);
    for (int k = 0; k < kHarmfulClasses; ++k)
        classPlaces[size_t(k)] += o.classPlaces[size_t(k)];
}

// Percentage of the assessed workplaces that fall in harmful class k, where k counts from 0 at
// kFirstHarmfulClass. With 200 places assessed and 5 in the class the result is 2.5. With nothing
// assessed there is no share, which later leaves the cell empty instead of showing 0.
std::optional<double> DashboardCounts::classShare(int k) const
{
    const double all = counts.assessed[IndicatorCounts::Places];
    if (all == 0)
        return std::nullopt;
    return classPlaces[size_t(k)] * 100 / all;
}

// Takes from a record what the totals and the top list need, as an entry that counts for one
// profile. The district comes from the record's code, and the texts go through GetText and lose
// their surrounding spaces.
DashboardEntry MakeDashboardEntry(const TProfileRec& rec)
{
    DashboardEntry e;
    const int idx = DistrictIndexFromCode(rec.RnCode);
    // A code that matches no district goes under one shared key, so such profiles still count
    // towards the region.
    e.district = idx < 0 ? kDashboardUnknown : idx;
    e.counts.profiles = 1;
    e.counts.counts = CountsOf(rec);
    for (int k = 0; k < kHarmfulClasses; ++k)
        e.counts.classPlaces[size_t(k)] = rec.Classes[kFirstHarmfulClass + k].Total[IndicatorCounts::Places];
    // The outer trim matters when one of the two parts is empty: an empty Opf with the name
    // "Ромашка" would otherwise leave a leading space.
    e.name = (GetText(rec.Opf).trimmed() + u' ' + GetText(rec.Name).trimmed()).trimmed();
    e.inn = GetText(rec.Inn).trimmed();
    return e;
}

namespace {

// Higher Кч first, then the earlier profile.
bool Before(const TopEntry& a, const TopEntry& b) { return a.kch > b.kch || (a.kch == b.kch && a.order < b.order); }

}  // namespace

// Adds a profile to its district's total and offers it to the top list. top_ is a heap ordered by
// Before, which puts the weakest entry kept at the front, so a full list needs one comparison to
// turn a newcomer away. The sums come first because a profile without a Кч must still count.
void DashboardSet::add(const DashboardEntry& e)
{
    districts_[e.district].add(e.counts);
    // The number is taken even for profiles that never reach the top list, so it reflects the
    // order in which profiles were added and settles ties in Кч.
    const int order = order_++;
    const auto kch = IndicatorValue(Kch, e.counts.counts);
    // Skips a profile whose Кч has no value or is zero; written as a negated "greater than", the
    // test turns NaN away too, which would break the ordering Before gives the heap.
    if (!kch || !(*kch > 0))
        return;
    TopEntry t{*kch, order, e.district, e.name, e.inn, e.counts.counts.headcount, e.counts.counts.injured};
    if (int(top_.size()) == kTopCount) {
        // On an equal Кч the newcomer has the larger order number and loses, so the earlier
        // profile stays.
        if (!Before(t, top_.front()))
            return;
        // pop_heap only moves the weakest entry to the back, and pop_back then removes it. Both
        // heap calls must use Before, the same ordering that built the heap.
        std::pop_heap(top_.begin(), top_.end(), Before);
        top_.pop_back();
    }
    top_.push_back(std::move(t));
    std::push_heap(top_.begin(), top_.end(), Before);
}

// The region is the sum over the districts, the shared key for unknown ones included. Its
// indicators are later computed from these sums, so a large district weighs more than a small one;
// they are not averages of the districts' indicators.
DashboardCounts DashboardSet::region() const
{
    DashboardCounts r;
    for (const auto& [key, c] : districts_)
        r.add(c);
    return r;
}

// Heap order is not ranking order, so a copy is sorted, highest Кч first. The member itself stays
// a heap, and more profiles can be added afterwards.
std::vector<TopEntry> DashboardSet::top() const
{
    std::vector<TopEntry> t = top_;
    std::sort(t.begin(), t.end(), Before);
    return t;
}

// An index outside the district list, below zero or past its end, gets the "not specified" label,
// so a key from the map can be passed without a check.
QString DashboardDistrictName(int district)
{
    return district >= 0 && district < Districts().size() ? Districts().at(district)
                                                          : QStringLiteral("РАЙОН НЕ УКАЗАН");
}

// ------------------------------------------------------------ the workbook

namespace {

const QString kRegion = QStringLiteral("ПО РЕГИОНУ");
// Serves both as the sheet's name and inside the ranges the charts refer to; sharing the constant
// keeps the two in step.
const QString kChartSheet = QStringLiteral("Диаграммы");

// Escapes text for use in element content and in double-quoted attributes. Going byte by byte over
// UTF-8 works because the four characters replaced are ASCII, and the bytes of a multi-byte
// character are never in that range.
QByteArray Xml(const QString& s)
{
    QByteArray out;
    for (const char ch : xlsx::EncodeEscapes(s).toUtf8()) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

QByteArray Num(double v) { return xlsx::WriteNumber(v); }

// The cell formats, as the styles part below declares them in this order.
enum Look { Plain, Title, Header, Text, Int, D1, D2, D3, Bold = 5 };  // Bold added to Text…D3

// Gives the plain variant; callers add Bold for the region's row. Anything other than 1 or 3
// decimals is shown with two, the same rule ChartXml uses for its number format.
int LookOfDecimals(int decimals) { return decimals == 1 ? D1 : decimals == 3 ? D3 : D2; }

// The position of an xf in cellXfs is the value of Look, since CellXml writes that value as the
// style index. Entries 0 to 7 are Plain to D3 and entries 8 to 12 repeat Text to D3 in bold, so
// bold D2 is 6 + 5 = 11. Inserting a format in the middle shifts the ones after it, and Look, Bold
// and the count attribute must follow. The first two fills are the ones Excel reserves, which is
// why the header's own fill is number 2.
const QByteArray kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"3\"><font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"12\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFD9E1F2\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color rgb=\"FF808080\"/></left><right style=\"thin\"><color rgb=\"FF808080\"/></right>"
    "<top style=\"thin\"><color rgb=\"FF808080\"/></top><bottom style=\"thin\"><color rgb=\"FF808080\"/></bottom><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"13\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\" vertical=\"center\" wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"1\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

// A chart over cells of the chart sheet: its categories in one column, each series'
// values in another, every one of them `count` rows from `firstRow`.
struct ChartSeriesDef {
    // Goes into the chart as the cached series name, while the chart also refers to the header
    // cell above the data; both must hold the same text.
    QString name;
    int col = 0;
    uint32_t color = 0;
    // The key is the bar's place within the series, from 0, not a sheet row.
    std::map<int, uint32_t> pointColors;  // bars of their own colour: the region's
};
// Describes one chart by the cells it reads. The row just above firstRow must hold the column
// headers, because ChartXml takes the series names from there.
struct ChartDef {
    QString title;
    int firstRow = 0, count = 0;  // of the data, from 1
    int catCol = 1;
    std::vector<ChartSeriesDef> series;
    bool stacked = false;
    // Labels are placed at the outer end of a bar, a position stacked bars do not offer, so the
    // stacked chart leaves this off.
    bool labels = false;
    bool legend = false;
    int decimals = 2;
    // Where it stands: columns and rows, from 0, the "to" corner excluded.
    int fromCol = 0, fromRow = 0, toCol = 0, toRow = 0;
};

// A cell of a sheet: a text, or a number (none: empty), or a formula and its value
// computed (none: the empty text a division by zero gives).
struct CellDef {
    // Inside this struct Text means the kind of cell, value 0, and hides the Text of Look, which
    // is 3. A look has to be passed in from outside the struct.
    enum Kind { Text, Number, Formula } kind = Text;
    // A formula is written into the sheet as it stands, so it has no leading equals sign.
    QString text;  // Text: the text; Formula: the formula
    // For a formula this is the cached result, shown by programs that do not recalculate on
    // opening and copied into charts that read the cell.
    std::optional<double> number;
    int look = Plain;
};

// A sheet's cells, row by row, and what the sheet part says around them.
struct SheetDef {
    QString name;
    std::vector<double> widths;                   // characters, from column A
    // Ordered maps, because the sheet part needs its rows, and the cells within a row, in
    // ascending order. Blocks may therefore be filled in whatever sequence suits them.
    std::map<int, std::map<int, CellDef>> cells;  // row → column → cell
    std::map<int, double> heights;
    // Numbers of the rows after which a new page starts, from 1.
    std::vector<int> rowBreaks;
    std::vector<ChartDef> charts;
    QString printTitleRows;  // "$3:$3"
    QString printArea;       // "$A$1:$R$80"; none: the cells in use

    // Rows and columns count from 1 here and in the two methods below. Writing to a cell that is
    // already filled replaces it.
    void text(int r, int c, const QString& t, int look) { cells[r][c] = {CellDef::Text, t, {}, look}; }
    void number(int r, int c, std::optional<double> v, int look)
    {
        // Infinity and NaN have no form in a sheet's XML, so they become an empty cell.
        cells[r][c] = {CellDef::Number, {}, v && std::isfinite(*v) ? v : std::nullopt, look};
    }
    void formula(int r, int c, const QString& f, std::optional<double> v, int look)
    {
        cells[r][c] = {CellDef::Formula, f, v, look};
    }
    // Looks a cell up without creating it and returns null if it was never written. The pointer
    // refers into the maps, so it lasts as long as the cell does.
    const CellDef* at(int r, int c) const
    {
        const auto row = cells.find(r);
        if (row == cells.end())
            return nullptr;
        const auto cell = row->second.find(c);
        return cell == row->second.end() ? nullptr : &cell->second;
    }
};

// Writes one cell according to its kind. Texts are stored inline, which spares the package a
// shared-strings part. The style index is the cell's look, so it must be a valid position in
// kStyles.
QByteArray CellXml(int r, int c, const CellDef& d)
{
    QByteArray x = "<c r=\"" + xlsx::CellRef(r, c).toLatin1() + "\" s=\"" + QByteArray::number(d.look) + "\"";
    switch (d.kind) {
    case CellDef::Text: return x + " t=\"inlineStr\"><is><t>" + Xml(d.text) + "</t></is></c>";
    // A missing number still yields a styled cell, so the table keeps its border there.
    case CellDef::Number: return x + (d.number ? "><v>" + Num(*d.number) + "</v></c>" : QByteArray("/>"));
    case CellDef::Formula:
        // Without a value the cached result is declared as a string and left empty, matching a
        // formula that returns empty text. With a value the type is left out, which means a
        // number.
        return x + (d.number ? "" : " t=\"str\"") + "><f>" + Xml(d.text) + "</f><v>" +
               (d.number ? Num(*d.number) : QByteArray()) + "</v></c>";
    }
    return x + "/>";
}

// Writes a sheet part. The schema fixes the order of the elements, with columns before data, then
// margins, page setup, footer, breaks and the drawing last, so new elements have to go in at their
// proper place. The sheet needs at least one width, since the cols element may not be empty.
QByteArray SheetXml(const SheetDef& s, bool drawing)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
                   "<sheetFormatPr defaultRowHeight=\"15\" customHeight=\"1\"/><cols>";
    for (size_t c = 0; c < s.widths.size(); ++c)
        x += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) + "\" width=\"" +
             Num(s.widths[c]) + "\" customWidth=\"1\"/>";
    x += "</cols><sheetData>";
    for (const auto& [r, row] : s.cells) {
        x += "<row r=\"" + QByteArray::number(r) + "\"";
        // A height takes effect only on a row that has cells, because the loop runs over the
        // cells; other rows keep the default of 15.
        if (const auto h = s.heights.find(r); h != s.heights.end())
            x += " ht=\"" + Num(h->second) + "\" customHeight=\"1\"";
        x += ">";
        for (const auto& [c, cell] : row)
            x += CellXml(r, c, cell);
        x += "</row>";
    }
    // One page wide and, with a height of 0, as many pages long as needed; this counts only
    // because fitToPage is switched on in sheetPr above. The footer shows the sheet's name at the
    // left and the page number and page total at the right.
    x += "</sheetData>"
         "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.6\" bottom=\"0.6\" header=\"0.3\" footer=\"0.3\"/>"
         "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/>"
         "<headerFooter><oddFooter>&amp;L&amp;A&amp;RСтраница &amp;P из &amp;N</oddFooter></headerFooter>";
    if (!s.rowBreaks.empty()) {
        x += "<rowBreaks count=\"" + QByteArray::number(qsizetype(s.rowBreaks.size())) + "\" manualBreakCount=\"" +
             QByteArray::number(qsizetype(s.rowBreaks.size())) + "\">";
        for (int b : s.rowBreaks)
            x += "<brk id=\"" + QByteArray::number(b) + "\" max=\"16383\" man=\"1\"/>";
        x += "</rowBreaks>";
    }
    // Package gives a sheet with charts exactly one relationship, its drawing, hence the fixed
    // rId1.
    if (drawing)
        x += "<drawing r:id=\"rId1\"/>";
    return x + "</worksheet>";
}

// Six hexadecimal digits with leading zeros kept: 0x00FF00 prints as "ff00", is padded to "00ff00"
// and ends as "00FF00".
QByteArray Rgb(uint32_t c) { return QByteArray::number(c & 0xFFFFFF, 16).rightJustified(6, '0').toUpper(); }

QByteArray Fill(uint32_t c)
{
    return "<c:spPr><a:solidFill><a:srgbClr val=\"" + Rgb(c) + "\"/></a:solidFill></c:spPr>";
}

// An absolute range in one column of the chart sheet, escaped for XML. Column 3, first row 5 and
// count 4 give 'Диаграммы'!$C$5:$C$8. Apostrophes in a quoted sheet name have to be doubled. The
// count must be at least 1, or the range would end above its start.
QByteArray RangeRef(int col, int firstRow, int count)
{
    const QString sheet = u'\'' + QString(kChartSheet).replace(u'\'', QStringLiteral("''")) + u'\'';
    const QString c = xlsx::ColumnName(col);
    return Xml(QStringLiteral("%1!$%2$%3:$%2$%4").arg(sheet, c).arg(firstRow).arg(firstRow + count - 1));
}

// Writes a chart of horizontal bars. Names, categories and values appear both as references to
// cells and as cached copies, so the chart can be drawn without reading the sheet, while an edit
// of the cells still reaches it. The cells are read here, so they must already be filled.
QByteArray ChartXml(const SheetDef& sheet, const ChartDef& d)
{
    const QByteArray fmt = d.decimals == 1 ? "0.0" : d.decimals == 3 ? "0.000" : "0.00";
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<c:roundedCorners val=\"0\"/><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:pPr><a:defRPr sz=\"1200\" b=\"1\"/></a:pPr>"
        "<a:r><a:rPr lang=\"ru-RU\" sz=\"1200\" b=\"1\"/><a:t>" +
        Xml(d.title) +
        "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title><c:autoTitleDeleted val=\"0\"/>"
        "<c:plotArea><c:layout/><c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"" +
        (d.stacked ? "stacked" : "clustered") + "\"/><c:varyColors val=\"0\"/>";
    // The categories are the same for the whole chart, so the text is built once and repeated in
    // each series.
    QByteArray categories = "<c:cat><c:strRef><c:f>" + RangeRef(d.catCol, d.firstRow, d.count) +
                            "</c:f><c:strCache><c:ptCount val=\"" + QByteArray::number(d.count) + "\"/>";
    for (int i = 0; i < d.count; ++i) {
        const CellDef* c = sheet.at(d.firstRow + i, d.catCol);
        categories += "<c:pt idx=\"" + QByteArray::number(i) + "\"><c:v>" + Xml(c ? c->text : QString()) +
                      "</c:v></c:pt>";
    }
    categories += "</c:strCache></c:strRef></c:cat>";
    for (size_t k = 0; k < d.series.size(); ++k) {
        const ChartSeriesDef& s = d.series[k];
        // The series name points at the header cell in the row above the data.
        x += "<c:ser><c:idx val=\"" + QByteArray::number(qsizetype(k)) + "\"/><c:order val=\"" +
             QByteArray::number(qsizetype(k)) + "\"/><c:tx><c:strRef><c:f>" + RangeRef(s.col, d.firstRow - 1, 1) +
             "</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>" + Xml(s.name) +
             "</c:v></c:pt></c:strCache></c:strRef></c:tx>" + Fill(s.color) + "<c:invertIfNegative val=\"0\"/>";
        // Bars with their own colour. Within a series the schema wants these before the labels,
        // and the labels before categories and values.
        for (const auto& [i, colour] : s.pointColors)
            x += "<c:dPt><c:idx val=\"" + QByteArray::number(i) +
                 "\"/><c:invertIfNegative val=\"0\"/><c:bubble3D val=\"0\"/>" + Fill(colour) + "</c:dPt>";
        if (d.labels)
            x +=
                "<c:dLbls><c:numFmt formatCode=\"" + fmt +
                "\" sourceLinked=\"0\"/><c:spPr><a:noFill/><a:ln><a:noFill/></a:ln></c:spPr>"
                "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"800\"/></a:pPr><a:endParaRPr lang=\"ru-RU\"/></a:p></c:txPr>"
                "<c:dLblPos val=\"outEnd\"/><c:showLegendKey val=\"0\"/><c:showVal val=\"1\"/><c:showCatName val=\"0\"/>"
                "<c:showSerName val=\"0\"/><c:showPercent val=\"0\"/><c:showBubbleSize val=\"0\"/></c:dLbls>";
        x += categories + "<c:val><c:numRef><c:f>" + RangeRef(s.col, d.firstRow, d.count) +
             "</c:f><c:numCache><c:formatCode>" + fmt + "</c:formatCode><c:ptCount val=\"" +
             QByteArray::number(d.count) + "\"/>";
        // A point without a number is left out while ptCount stays at the full count. The later
        // bars keep their places, and the missing one shows as a gap instead of a zero.
        for (int i = 0; i < d.count; ++i)
            if (const CellDef* c = sheet.at(d.firstRow + i, s.col); c && c->kind != CellDef::Text && c->number)
                x += "<c:pt idx=\"" + QByteArray::number(i) + "\"><c:v>" + Num(*c->number) + "</c:v></c:pt>";
        x += "</c:numCache></c:numRef></c:val></c:ser>";
    }
    x += "<c:gapWidth val=\"60\"/>";
    // Full overlap puts the segments of a stacked bar on one line; without it they would be drawn
    // side by side.
    if (d.stacked)
        x += "<c:overlap val=\"100\"/>";
    // The bar chart and its two axes find each other through the ids 1001 and 1002, and each axis
    // names the other as the one it crosses. The same ids can recur in the next chart because each
    // chart is a part of its own. A stacked chart labels its value axis in whole numbers, whatever
    // its decimals.
    x +=
        "<c:axId val=\"1001\"/><c:axId val=\"1002\"/></c:barChart>"
        "<c:catAx><c:axId val=\"1001\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
        "<c:axPos val=\"l\"/><c:numFmt formatCode=\"General\" sourceLinked=\"0\"/><c:majorTickMark val=\"none\"/>"
        "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>"
        "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"800\"/></a:pPr><a:endParaRPr lang=\"ru-RU\"/></a:p></c:txPr>"
        "<c:crossAx val=\"1002\"/><c:crosses val=\"autoZero\"/>"
        "<c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>"
        "<c:valAx><c:axId val=\"1002\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
        "<c:axPos val=\"b\"/><c:majorGridlines/><c:numFmt formatCode=\"" +
        QByteArray(d.stacked ? "0" : fmt.constData()) +
        "\" sourceLinked=\"0\"/><c:majorTickMark val=\"none\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>"
        "<c:crossAx val=\"1001\"/><c:crosses val=\"autoZero\"/><c:crossBetween val=\"between\"/></c:valAx></c:plotArea>";
    if (d.legend)
        x += "<c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend>";
    return x + "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
}

// Anchors the charts of a sheet to its grid. Chart i refers to relationship rId(i + 1), so Package
// must list the charts in this same order. Size and position come from the two corners, which is
// why the frame's own offset and extent are zero.
QByteArray DrawingXml(const SheetDef& s)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                   "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                   "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">";
    // Corners lie exactly on cell borders, as the offsets are zero. Columns and rows count from 0
    // here, unlike the cells of SheetDef.
    auto corner = [](const char* tag, int col, int row) {
        return "<xdr:" + QByteArray(tag) + "><xdr:col>" + QByteArray::number(col) +
               "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + QByteArray::number(row) +
               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag + ">";
    };
    for (size_t i = 0; i < s.charts.size(); ++i) {
        const ChartDef& d = s.charts[i];
        const QByteArray n = QByteArray::number(qsizetype(i) + 1);
        // Shape ids start at 2, one above the chart's number, and must differ within the drawing.
        x += "<xdr:twoCellAnchor>" + corner("from", d.fromCol, d.fromRow) + corner("to", d.toCol, d.toRow) +
             "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" +
             QByteArray::number(qsizetype(i) + 2) + "\" name=\"Диаграмма " + n +
             "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
             "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic>"
             "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart r:id=\"rId" +
             n + "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
    }
    return x + "</xdr:wsDr>";
}

// The common prefix of the relationship types; callers of Relationships give only the last word,
// such as "drawing".
const char kRels[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Numbers the entries by position, from rId1. The parts that refer to them rely on this, so the
// order of the list is part of its meaning.
QByteArray Relationships(const QList<std::pair<QByteArray, QByteArray>>& typeAndTarget)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 0; i < typeAndTarget.size(); ++i)
        x += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + kRels + typeAndTarget[i].first +
             "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    return x + "</Relationships>";
}

// Turns the sheet models into the bytes of an xlsx file. For each sheet it adds the part itself,
// its content type and its relationship; a sheet with charts also brings a drawing, the chart
// parts and two relationship parts. The order of the vector is the order of the tabs.
QByteArray Package(const std::vector<SheetDef>& sheets)
{
    std::vector<xlsx::Part> parts;
    QByteArray types = xlsx::kNewContentTypes;
    QByteArray wb = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    QByteArray names;
    QList<std::pair<QByteArray, QByteArray>> wbRels;
    // File numbers run on through the whole workbook, whereas relationship ids start again at rId1
    // in each relationships part.
    int chartNo = 0, drawingNo = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const SheetDef& s = sheets[i];
        const QByteArray n = QByteArray::number(qsizetype(i) + 1);
        wb += "<sheet name=\"" + Xml(s.name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        // localSheetId is the sheet's position from 0, while sheetId and the rId above count from
        // 1.
        if (!s.printArea.isEmpty())
            names += "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"" + QByteArray::number(qsizetype(i)) +
                     "\">'" + Xml(s.name) + "'!" + s.printArea.toLatin1() + "</definedName>";
        if (!s.printTitleRows.isEmpty())
            names += "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" + QByteArray::number(qsizetype(i)) +
                     "\">'" + Xml(s.name) + "'!" + s.printTitleRows.toLatin1() + "</definedName>";
        wbRels.append(std::pair<QByteArray, QByteArray>("worksheet", "worksheets/sheet" + n + ".xml"));
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        const bool drawing = !s.charts.empty();
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), SheetXml(s, drawing)});
        // Without charts a sheet gets neither a drawing nor a relationships part, in line with the
        // missing drawing element in its XML.
        if (!drawing)
            continue;
        const QByteArray dn = QByteArray::number(++drawingNo);
        types += "<Override PartName=\"/xl/drawings/drawing" + dn +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
        parts.push_back({QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(i + 1),
                         Relationships({{"drawing", "../drawings/drawing" + dn + ".xml"}})});
        parts.push_back({"xl/drawings/drawing" + QString::fromLatin1(dn) + ".xml", DrawingXml(s)});
        QList<std::pair<QByteArray, QByteArray>> charts;
        for (const ChartDef& d : s.charts) {
            const QByteArray cn = QByteArray::number(++chartNo);
            types += "<Override PartName=\"/xl/charts/chart" + cn +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>";
            charts.append(std::pair<QByteArray, QByteArray>("chart", "../charts/chart" + cn + ".xml"));
            parts.push_back({"xl/charts/chart" + QString::fromLatin1(cn) + ".xml", ChartXml(s, d)});
        }
        parts.push_back({"xl/drawings/_rels/drawing" + QString::fromLatin1(dn) + ".xml.rels", Relationships(charts)});
    }
    wb += "</sheets>";
    if (!names.isEmpty())
        wb += "<definedNames>" + names + "</definedNames>";
    wb += "</workbook>";
    // Added after the sheets so that rId1, rId2 and so on stay with the sheets as the workbook
    // part names them; with three sheets the styles get rId4.
    wbRels.append(std::pair<QByteArray, QByteArray>("styles", "styles.xml"));
    // These parts are made last because the content types, defined names and relationships are
    // complete only after the loop, but they go to the front of the package. The Types element is
    // closed here.
    parts.insert(parts.begin(),
                 {{QStringLiteral("[Content_Types].xml"), types + "</Types>"},
                  {QStringLiteral("_rels/.rels"), Relationships({{"officeDocument", "xl/workbook.xml"}})},
                  {QStringLiteral("xl/workbook.xml"), wb},
                  {QStringLiteral("xl/_rels/workbook.xml.rels"), Relationships(wbRels)},
                  {QStringLiteral("xl/styles.xml"), kStyles}});
    QByteArray out;
    xlsx::WritePackage(parts, out);  // fails only past the zip's limits, far beyond these few parts
    return out;
}

// ------------------------------------------------------------ the sheets

// The districts shown: every one with profiles in either set, in the list's order.
std::vector<int> ShownDistricts(const DashboardSet& now, const DashboardSet* previous)
{
    std::vector<int> keys;
    for (const auto& [key, c] : now.districts())
        keys.push_back(key);
    // Adds districts that occur in the previous set alone. With 2 and 5 now and 3 and 5 before,
    // the result after sorting is 2, 3, 5, without a duplicate.
    if (previous)
        for (const auto& [key, c] : previous->districts())
            if (!now.districts().contains(key))
                keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Returns null for a district without profiles in that set, which the blocks show as an empty
// cell. The pointer refers into the set.
const DashboardCounts* Find(const DashboardSet& s, int district)
{
    const auto it = s.districts().find(district);
    return it == s.districts().end() ? nullptr : &it->second;
}

// Last period's bars are the paler pair, and in both periods the region's colour differs from that
// of the districts.
constexpr uint32_t kNowColor = 0x4472C4, kNowRegionColor = 0xC00000;
constexpr uint32_t kPreviousColor = 0xB4C7E7, kPreviousRegionColor = 0xF4B183;
// One colour per harmful class, in the order of the classes; the index is the same k as in
// classPlaces.
constexpr std::array<uint32_t, kHarmfulClasses> kClassColors{0xFFD966, 0xF4B183, 0xED7D31, 0xC00000, 0x7030A0};

// Data at the left (A to F), its chart at the right (H to Q). The sheet printed
// fitted to the page's width holds some 45 rows a page: two blocks of a district
// a row, or one of two rows a district.
constexpr int kChartFromCol = 7, kChartToCol = 17;
// A block takes at least 18 rows so that its chart has a usable height even with few districts.
constexpr int kBlockRows = 18, kPageRows = 44;

// The rows of the chart sheet, filled block by block: a block starts a page when it
// would not fit under the ones before it.
struct ChartBlocks {
    // The sheet is the caller's, and the blocks write straight into it.
    SheetDef& s;
    // Top row of the next block, from 1. start() leaves it alone; a block moves it on after it has
    // been placed.
    int row = 1;
    // First row of the current printed page, from which start() measures how much is used.
    int pageTop = 1;

    // The rows a block of so many rows of data takes, on this page or the next.
    int start(int rows)
    {
        rows = std::max(rows, kBlockRows);
        // The first condition keeps a block that stands at the page's top, or just under the
        // title, from being pushed on, which would leave an almost empty page; a block taller than
        // a page then simply runs over. With blocks of 18 rows from row 3, the second starts at 22
        // and fits, as 21 + 18 = 39. The third starts at 41, and 40 + 18 = 58 exceeds 44, so a
        // break goes after row 40.
        if (row > pageTop + 2 && row - pageTop + rows > kPageRows) {
            s.rowBreaks.push_back(row - 1);
            pageTop = row;
        }
        return rows;
    }
    // A chart right of its block's data, over the block's rows.
    void place(ChartDef& d, int height)
    {
        // Turns sheet rows from 1 into anchor rows from 0 with the end excluded. Row 3 and height
        // 18 give 2 and 20, which covers sheet rows 3 to 20.
        d.fromCol = kChartFromCol;
        d.toCol = kChartToCol;
        d.fromRow = row - 1;
        d.toRow = row - 1 + height;
        // The sheet receives a copy, so the definition must be complete before it is placed.
        s.charts.push_back(d);
    }
};

// The categories of the charts: the districts shown, the region's last.
struct ChartCategories {
    // Both sets are referred to, not copied, and must outlive this object. A null previous means
    // there is nothing to compare with.
    const DashboardSet& now;
    const DashboardSet* previous;
    std::vector<int> districts;
    // The region's totals are computed once here, because counts() hands out pointers to them.
    DashboardCounts regionNow;
    DashboardCounts regionPrevious;

    ChartCategories(const DashboardSet& n, const DashboardSet* p)
        : now(n), previous(p), districts(ShownDistricts(n, p)), regionNow(n.region()),
          regionPrevious(p ? p->region() : DashboardCounts{})
    {}
    // The region is one more category after the districts, so there is at least one even when both
    // sets are empty.
    int count() const { return int(districts.size()) + 1; }
    bool isRegion(int i) const { return i == count() - 1; }
    QString name(int i) const { return isRegion(i) ? kRegion : DashboardDistrictName(districts[size_t(i)]); }
    // The counts of category i this period or the last: a district's, or the region's total.
    const DashboardCounts* counts(int i, bool last) const
    {
        // For a district the answer may be null, for the region it never is. Asking for the last
        // period needs a previous set, as it is dereferenced here; the blocks check that first.
        if (isRegion(i))
            return last ? &regionPrevious : &regionNow;
        return Find(last ? *previous : now, districts[size_t(i)]);
    }
};

// Кч, Кс and Кт: a bar a district, the region's last in its own colour.
struct RateBlockDef {
    // Also the index into kIndicators, where the number of decimals is found.
    Indicator indicator;
    const char* title;  // over the data
    const char* chartTitle;
};
constexpr RateBlockDef kRateBlocks[] = {
    {Kch, "Кч — пострадавшие с утратой трудоспособности на 1000 работающих", "Кч, частота травматизма"},
    {Ks, "Кс — погибшие на 1000 работающих", "Кс, частота смертельного травматизма"},
    {Kt, "Кт — дней нетрудоспособности на одного пострадавшего", "Кт, тяжесть травматизма"},
};

// Writes one indicator as a title row, a header row and a row per category, with its chart
// alongside. With a previous set its values go in column B and the current ones in C; without one,
// the current values take column B.
void RateBlock(ChartBlocks& b, const ChartCategories& c, const RateBlockDef& rate)
{
    SheetDef& s = b.s;
    const int count = c.count();
    // Must come before any cell is written, as it may record a page break directly above this
    // block. The 3 rows on top of the data are the title, the header and a spare one.
    const int height = b.start(count + 3);
    const int decimals = kIndicators[size_t(rate.indicator)].decimals;
    s.text(b.row, 1, QString::fromUtf8(rate.title), Bold + Text);
    s.text(b.row + 1, 1, QStringLiteral("Район"), Header);
    s.heights[b.row + 1] = 26;
    ChartDef d;
    d.title = QString::fromUtf8(rate.chartTitle);
    // Two rows below the block's top, which puts the header at firstRow - 1, where the chart looks
    // for its series names.
    d.firstRow = b.row + 2;
    d.count = count;
    d.labels = !c.previous;  // two bars a district leave no room for them
    d.legend = c.previous != nullptr;
    d.decimals = decimals;
    const int nowCol = c.previous ? 3 : 2;
    if (c.previous) {
        s.text(b.row + 1, 2, QStringLiteral("Прежний период"), Header);
        // The last point, count - 1, is the region, and it alone gets a different colour.
        d.series.push_back({QStringLiteral("Прежний период"), 2, kPreviousColor, {{count - 1, kPreviousRegionColor}}});
    }
    s.text(b.row + 1, nowCol, QStringLiteral("Этот период"), Header);
    d.series.push_back({QStringLiteral("Этот период"), nowCol, kNowColor, {{count - 1, kNowRegionColor}}});
    for (int i = 0; i < count; ++i) {
        const bool region = c.isRegion(i);
        const int r = d.firstRow + i;
        s.text(r, 1, c.name(i), region ? Bold + Text : Text);
        auto put = [&](int col, bool last) {
            // A district that has profiles in one period only has no counts for the other, and its
            // cell and bar stay empty.
            const DashboardCounts* counts = c.counts(i, last);
            s.number(r, col, counts ? IndicatorValue(rate.indicator, counts->counts) : std::nullopt,
                     LookOfDecimals(decimals) + (region ? Bold : 0));
        };
        if (c.previous)
            put(2, true);
        put(nowCol, false);
    }
    b.place(d, height);
    // Leaves one empty row between this block and the next.
    b.row += height + 1;
}

// The harmful workplaces: a bar a district, stacked by class; last period's bar
// under this one's.
void ClassesBlock(ChartBlocks& b, const ChartCategories& c)
{
    SheetDef& s = b.s;
    // With a previous set each category takes two rows, so 10 categories need 20 rows and the
    // block grows beyond its minimum.
    const int rows = c.count() * (c.previous ? 2 : 1);
    const int height = b.start(rows + 3);
    const QString title = QStringLiteral("Рабочие места во вредных и опасных условиях, % оценённых, по классам");
    s.text(b.row, 1, title, Bold + Text);
    s.text(b.row + 1, 1, QStringLiteral("Район"), Header);
    ChartDef d;
    d.title = QStringLiteral("Вредные и опасные рабочие места, %");
    d.firstRow = b.row + 2;
    d.count = rows;
    d.stacked = true;
    d.legend = true;
    // Used for the cached values; the axis of a stacked chart shows whole numbers.
    d.decimals = 1;
    for (int k = 0; k < kHarmfulClasses; ++k) {
        const QString name =
            QStringLiteral("Класс %1").arg(QLatin1String(kWorkClasses[size_t(kFirstHarmfulClass) + size_t(k)].label));
        s.text(b.row + 1, 2 + k, name, Header);
        // The header text and the series name come from the same string, and class k stands in
        // column 2 + k, the place the loop below fills.
        d.series.push_back({name, 2 + k, kClassColors[size_t(k)], {}});
    }
    int r = d.firstRow;
    for (int i = 0; i < c.count(); ++i) {
        const bool region = c.isRegion(i);
        auto put = [&](const QString& label, bool last) {
            // Counts that are missing leave the whole row without numbers, but its label is still
            // written, so the chart keeps a place for it.
            const DashboardCounts* counts = c.counts(i, last);
            s.text(r, 1, label, region ? Bold + Text : Text);
            for (int k = 0; k < kHarmfulClasses; ++k)
                s.number(r, 2 + k, counts ? counts->classShare(k) : std::nullopt, D1 + (region ? Bold : 0));
            ++r;
        };
        // Bars run up from the first category: last period's below this one's.
        if (c.previous)
            put(c.name(i) + QStringLiteral(" (прежний)"), true);
        put(c.name(i), false);
    }
    // This is the last block of the sheet and does not move row on; a block added after it would
    // need that first.
    b.place(d, height);
}

SheetDef ChartSheet(const DashboardSet& now, const DashboardSet* previous)
{
    SheetDef s;
    s.name = kChartSheet;
    // Column A holds the names and B to F the numbers; G is a narrow gap, and H to Q lie under the
    // charts, so changing those widths changes the width of the charts.
    s.widths = {30, 10, 10, 10, 10, 10, 2, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    const ChartCategories categories(now, previous);
    s.text(1, 1,
           QStringLiteral("Показатели охраны труда по районам и по региону (профилей: %1)")
               .arg(categories.regionNow.profiles),
           Title);
    // The title is in row 1 and row 2 stays empty, so the first block starts at row 3.
    ChartBlocks blocks{s, 3};
    for (const RateBlockDef& rate : kRateBlocks)
        RateBlock(blocks, categories, rate);
    ClassesBlock(blocks, categories);
    // The charts stand right of the cells in use: the page takes them in whole.
    s.printArea = QStringLiteral("$A$1:$%1$%2").arg(xlsx::ColumnName(kChartToCol + 1)).arg(s.charts.back().toRow + 1);
    return s;
}

// Lists the profiles DashboardSet::top() returns, in its order, one per row. An empty list leaves
// the title and the header.
SheetDef TopSheet(const DashboardSet& now)
{
    SheetDef s;
    s.name = QStringLiteral("Кч — 20 наибольших");
    s.widths = {5, 50, 14, 28, 16, 14, 10};
    s.text(1, 1, QStringLiteral("Предприятия с наибольшим Кч"), Title);
    const QStringList header{QStringLiteral("№"),
                             QStringLiteral("Предприятие"),
                             QStringLiteral("ИНН"),
                             QStringLiteral("Район"),
                             QStringLiteral("Среднесписочная численность"),
                             QStringLiteral("Пострадавшие"),
                             QStringLiteral("Кч")};
    for (int c = 0; c < header.size(); ++c)
        s.text(3, c + 1, header[c], Header);
    s.heights[3] = 30;
    // Repeats the header row on each printed page.
    s.printTitleRows = QStringLiteral("$3:$3");
    int r = 4;
    for (const TopEntry& t : now.top()) {
        // The data starts in row 4, so r - 3 is the rank, from 1.
        s.number(r, 1, r - 3, Int);
        s.text(r, 2, t.name, Text);
        // Kept as text, so leading zeros of an ИНН survive.
        s.text(r, 3, t.inn, Text);
        s.text(r, 4, DashboardDistrictName(t.district), Text);
        s.number(r, 5, t.headcount, Int);
        s.number(r, 6, t.injured, Int);
        // A live formula over the two cells before it, with the value already computed as its
        // cached result. With 3 injured and a headcount of 1500 it gives 2.00.
        s.formula(r, 7, RatioFormula(u'F' + QString::number(r), u'E' + QString::number(r), "*1000"), t.kch, D2);
        ++r;
    }
    return s;
}

// The table of districts: the counts summed, the indicators as formulas over them.
SheetDef DistrictSheet(const DashboardSet& now)
{
    SheetDef s;
    s.name = QStringLiteral("Районы");
    s.widths = {28, 10, 15, 13, 11, 16, 12, 12, 14, 9, 9, 9, 11, 13};
    s.text(1, 1, QStringLiteral("Показатели по районам"), Title);
    const QStringList header{QStringLiteral("Район"),
                             QStringLiteral("Профилей"),
                             QStringLiteral("Среднесписочная численность"),
                             QStringLiteral("Пострадавшие"),
                             QStringLiteral("Погибшие"),
                             QStringLiteral("Человеко-дни нетрудоспособности"),
                             QStringLiteral("Оценено рабочих мест"),
                             QStringLiteral("Из них вредных (3.1–4)"),
                             QStringLiteral("Затраты, тыс. руб.")};
    // Columns of the counts, then of the indicators.
    enum { Name = 1, Profiles, Headcount, Injured, Fatal, ManDays, Assessed, Harmful, Money, FirstIndicator };
    // The # stands for the row number and is filled in for each row. The order here is the order
    // of the columns from J on.
    const std::pair<Indicator, QString> indicators[] = {
        {Kch, RatioFormula(QStringLiteral("D#"), QStringLiteral("C#"), "*1000")},
        {Ks, RatioFormula(QStringLiteral("E#"), QStringLiteral("C#"), "*1000")},
        {Kt, RatioFormula(QStringLiteral("F#"), QStringLiteral("D#"))},
        {HarmfulPlaces, RatioFormula(QStringLiteral("H#"), QStringLiteral("G#"), "*100")},
        {MoneyPerWorker, RatioFormula(QStringLiteral("I#"), QStringLiteral("C#"))},
    };
    for (int c = 0; c < header.size(); ++c)
        s.text(3, c + 1, header[c], Header);
    for (int i = 0; i < int(std::size(indicators)); ++i)
        s.text(3, FirstIndicator + i, QString::fromUtf8(kIndicators[size_t(indicators[i].first)].header), Header);
    s.heights[3] = 42;
    int r = 4;
    // Writes one row at r and moves r on. first and last are the district rows a region's sums run
    // over; for a district they are not used.
    auto put = [&](const QString& name, const DashboardCounts& c, bool region, int first, int last) {
        const int look = region ? Bold : 0;
        s.text(r, Name, name, Text + look);
        const IndicatorCounts& k = c.counts;
        const std::pair<int, double> counts[] = {{Profiles, c.profiles},
                                                 {Headcount, k.headcount},
                                                 {Injured, k.injured},
                                                 {Fatal, k.fatal},
                                                 {ManDays, k.manDays},
                                                 {Assessed, k.assessed[IndicatorCounts::Places]},
                                                 {Harmful, k.harmful[IndicatorCounts::Places]},
                                                 {Money, k.money}};
        for (const auto& [col, v] : counts) {
            const int numberLook = (col == Money ? D3 : Int) + look;
            // With districts in rows 4 to 8 the region's row 9 gets SUM(B4:B8) and so on. Without
            // districts last is 3 and first is 4; the range would then take in the region's own
            // cell, so plain numbers are written instead.
            if (region && last >= first)
                s.formula(r, col, QStringLiteral("SUM(%1%2:%1%3)").arg(xlsx::ColumnName(col)).arg(first).arg(last), v,
                          numberLook);
            else
                s.number(r, col, v, numberLook);
        }
        for (int i = 0; i < int(std::size(indicators)); ++i) {
            const auto& [ind, f] = indicators[i];
            // The template is copied before the # is replaced, since the next row needs it intact:
            // in row 7, D# becomes D7. The region's row uses the same formulas over its summed
            // cells, which gives ratios of totals.
            s.formula(r, FirstIndicator + i, QString(f).replace(u'#', QString::number(r)), IndicatorValue(ind, k),
                      LookOfDecimals(kIndicators[size_t(ind)].decimals) + look);
        }
        ++r;
    };
    for (const auto& [key, c] : now.districts())
        put(DashboardDistrictName(key), c, false, 0, 0);
    // Taken before the region's row is written, so the sums end at the last district and do not
    // include themselves.
    const int last = r - 1;
    put(kRegion, now.region(), true, 4, last);
    return s;
}

}  // namespace

// previous may be null. It affects the chart sheet only; the top list and the district table show
// the current set.
QByteArray DashboardWorkbook(const DashboardSet& now, const DashboardSet* previous)
{
    return Package({ChartSheet(now, previous), TopSheet(now), DistrictSheet(now)});
}

// Reads the workbook back from its bytes and renders that, so the PDF follows what the workbook
// contains. A failure to read or to render is returned as the error.
Result<QByteArray> DashboardPdf(const QByteArray& workbook)
{
    // The bytes have no file behind them, so a name is supplied for the workbook.
    auto wb = xlsx::Workbook::fromBytes(workbook, QStringLiteral("svod.xlsx"));
    if (!wb.ok())
        return wb.error();
    pdf::RenderOptions options;
    options.outlineTitle = QStringLiteral("Сводка по региону");
    auto bytes = pdf::RenderPdf(**wb, options);
    if (!bytes.ok())
        return bytes.error();
    return *bytes;
}
