// What a user's own template does on paper: pictures, conditional formats,
// print titles, turned text, centring across cells, fitted rows, shared borders,
// number formats, where printing starts, and what is refused or only warned of.
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/PdfProbe.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cairo.h>

using namespace xlsx;

namespace {

// Cell formats by index: 0 plain, 1 centred across, 2 turned 90°, 3 stacked,
// 4 wrapped, 5 thick bottom, 6 thin top, 7 coloured sections, 8 thick top,
// 9 thin bottom, 10 turned 135°, 11 shrunk to fit. Rule formats: 0 red fill, 1 bold blue, 2 green fill.
const QByteArray kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[Red]0.0;[Blue]\\-0.0\"/></numFmts>"
    "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders><border/><border><bottom style=\"thick\"/></border><border><top style=\"thin\"/></border>"
    "<border><top style=\"thick\"/></border><border><bottom style=\"thin\"/></border></borders>"
    "<cellXfs><xf/>"
    "<xf><alignment horizontal=\"centerContinuous\"/></xf>"
    "<xf><alignment textRotation=\"90\"/></xf>"
    "<xf><alignment textRotation=\"255\"/></xf>"
    "<xf><alignment wrapText=\"1\"/></xf>"
    "<xf borderId=\"1\"/><xf borderId=\"2\"/>"
    "<xf numFmtId=\"164\"/>"
    "<xf borderId=\"3\"/><xf borderId=\"4\"/>"
    "<xf><alignment textRotation=\"135\"/></xf>"
    "<xf><alignment shrinkToFit=\"1\"/></xf>"
    "</cellXfs>"
    "<dxfs><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>"
    "<dxf><font><b/><color rgb=\"FF0000FF\"/></font></dxf>"
    "<dxf><fill><patternFill><bgColor rgb=\"FF00FF00\"/></patternFill></fill></dxf></dxfs>"
    "</styleSheet>";

// Default geometry of these books: margins 0.7" and 0.75", columns of 48.15 pt, rows of 15 pt.
constexpr double kLeft = 50.4, kTop = 54, kCol = 48.15, kRow = 15;
double CellX(int col, double within = 0.5) { return kLeft + kCol * (col - 1 + within); }
double CellY(int row, double within = 0.5) { return kTop + kRow * (row - 1 + within); }

std::vector<Part> Parts(const QByteArray& body, const QByteArray& definedNames = {})
{
    std::vector<Part> parts = BookParts({{QStringLiteral("Лист1"), body}}, 0, definedNames);
    for (Part& p : parts)
        if (p.name == QLatin1String("xl/styles.xml"))
            p.data = kStyles;
    return parts;
}

QByteArray Render(const Workbook& wb, QStringList* warnings = nullptr)
{
    auto r = pdf::RenderPdf(wb, {}, warnings);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : qPrintable(r.error().message));
    return r.ok() ? *r : QByteArray();
}

QByteArray RenderBody(const QByteArray& body, const QByteArray& definedNames = {})
{
    auto wb = OpenParts(Parts(body, definedNames));
    EXPECT_TRUE(wb);
    return wb ? Render(*wb) : QByteArray();
}

QByteArray Png(uint32_t rgb, int w = 4, int h = 4)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    QByteArray out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// 8 × 8 pixels of red.
const QByteArray kRedJpeg = QByteArray::fromHex(
    "ffd8ffe000104a46494600010100000100010000ffdb00430002010101010102010101020202020204030202020205040403"
    "04060506060605060606070908060709070606080b08090a0a0a0a0a06080b0c0b0a0c090a0a0affdb004301020202020202"
    "050303050a0706070a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a"
    "0a0a0a0a0a0a0a0affc00011080008000803011100021101031101ffc40014000100000000000000000000000000000008ff"
    "c40014100100000000000000000000000000000000ffc4001501010100000000000000000000000000000809ffc400141101"
    "00000000000000000000000000000000ffda000c03010002110311003f00178a6bf8ffd9");

bool Near(uint32_t rgb, uint32_t want, int tolerance = 60)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A sheet with a drawing part of the given anchors, and its media.
std::vector<Part> WithDrawing(const QByteArray& cells, const QByteArray& anchors,
                              const std::vector<std::pair<QString, QByteArray>>& media)
{
    std::vector<Part> parts = Parts(
        cells + "<drawing xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                "r:id=\"d1\"/>");
    parts.push_back({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"d1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"});
    parts.push_back({QStringLiteral("xl/drawings/drawing1.xml"),
                     "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                         anchors + "</xdr:wsDr>"});
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < media.size(); ++i) {
        rels += "<Relationship Id=\"m" + QByteArray::number(qulonglong(i)) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"../media/" +
                media[i].first.toUtf8() + "\"/>";
        parts.push_back({QStringLiteral("xl/media/") + media[i].first, media[i].second});
    }
    parts.push_back({QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), rels + "</Relationships>"});
    return parts;
}

QByteArray Pic(const char* embed)
{
    return QByteArray("<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"1\" name=\"Логотип\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
                      "<xdr:blipFill><a:blip r:embed=\"") +
           embed + "\"/></xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/>";
}

QByteArray Corner(const char* tag, int col, int row, int colOffEmu = 0, int rowOffEmu = 0)
{
    return QByteArray("<xdr:") + tag + "><xdr:col>" + QByteArray::number(col) + "</xdr:col><xdr:colOff>" +
           QByteArray::number(colOffEmu) + "</xdr:colOff><xdr:row>" + QByteArray::number(row) +
           "</xdr:row><xdr:rowOff>" + QByteArray::number(rowOffEmu) + "</xdr:rowOff></xdr:" + tag + ">";
}

constexpr int kEmuPerPt = 12700;

#define REQUIRE_POPPLER(bytes)                  \
    if (!RasterPage(bytes) || !PdfWords(bytes)) \
    GTEST_SKIP() << "poppler's pdftoppm and pdftotext are not installed"

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

}  // namespace

TEST_F(PrintTest, PicturesStandAtTheirAnchorsWithTheirSize)
{
    const QByteArray cells = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Логотип</t></is></c></row>"
                             "<row r=\"12\"><c r=\"H12\"><v>1</v></c></row></sheetData>";
    // PNG from B2 to C4; PNG of its own size at E2 with an offset; a JPEG placed on the sheet.
    const QByteArray anchors =
        "<xdr:twoCellAnchor>" + Corner("from", 1, 1) + Corner("to", 3, 4) + Pic("m0") + "</xdr:twoCellAnchor>" +
        "<xdr:oneCellAnchor>" + Corner("from", 4, 1, 12 * kEmuPerPt, 0) + "<xdr:ext cx=\"" +
        QByteArray::number(24 * kEmuPerPt) + "\" cy=\"" + QByteArray::number(30 * kEmuPerPt) + "\"/>" + Pic("m1") +
        "</xdr:oneCellAnchor>" + "<xdr:absoluteAnchor><xdr:pos x=\"" + QByteArray::number(6 * 48 * kEmuPerPt) +
        "\" y=\"" + QByteArray::number(6 * 15 * kEmuPerPt) + "\"/><xdr:ext cx=\"" + QByteArray::number(48 * kEmuPerPt) +
        "\" cy=\"" + QByteArray::number(45 * kEmuPerPt) + "\"/>" + Pic("m2") + "</xdr:absoluteAnchor>";
    auto wb = OpenParts(WithDrawing(cells, anchors,
                                    {{QStringLiteral("image1.png"), Png(0xFF0000)},
                                     {QStringLiteral("image2.png"), Png(0x0000FF)},
                                     {QStringLiteral("image3.jpeg"), kRedJpeg}}));
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].pictures.size(), 3u);
    QStringList warnings;
    const QByteArray bytes = Render(*wb, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
    REQUIRE_POPPLER(bytes);
    const PdfRaster page = *RasterPage(bytes, 1, 72);
    struct Probe {
        const char* what;
        double x, y;
        uint32_t want;
    } probes[] = {
        {"inside the two-cell picture", CellX(2, 0.1), CellY(2, 0.1), 0xFF0000},
        {"its far corner", CellX(3, 0.9), CellY(4, 0.9), 0xFF0000},
        {"past its right edge", CellX(4, 0.2), CellY(3), 0xFFFFFF},
        {"below it", CellX(2), CellY(5, 0.5), 0xFFFFFF},
        {"the one-cell picture after its offset", CellX(5) + 1, CellY(2, 0.2), 0x0000FF},
        {"before its offset", CellX(5, 0.1), CellY(2, 0.2), 0xFFFFFF},
        {"below its own height", CellX(5) + 1, CellY(4, 0.5), 0xFFFFFF},
        {"the JPEG on the sheet", CellX(7, 0.5), CellY(8, 0.5), 0xFF0000},
        {"past the JPEG", CellX(8, 0.5), CellY(8, 0.5), 0xFFFFFF},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(page.at(p.x, p.y), p.want)) << p.what << ": " << std::hex << page.at(p.x, p.y);
}

TEST_F(PrintTest, ChartsAndShapesAreNamedInOneWarningPerSheet)
{
    const QByteArray cells = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
    const QByteArray frame = "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Диаграмма\"/>"
                             "</xdr:nvGraphicFramePr></xdr:graphicFrame><xdr:clientData/>";
    const QByteArray anchors = "<xdr:twoCellAnchor>" + Corner("from", 1, 1) + Corner("to", 3, 4) + frame +
                               "</xdr:twoCellAnchor><xdr:twoCellAnchor>" + Corner("from", 1, 5) + Corner("to", 3, 8) +
                               "<xdr:sp/><xdr:clientData/></xdr:twoCellAnchor>" + "<xdr:oneCellAnchor>" +
                               Corner("from", 5, 5) + "<xdr:ext cx=\"100\" cy=\"100\"/>" + Pic("m0") +
                               "</xdr:oneCellAnchor>";
    // The third picture is no picture a printer can draw.
    auto wb = OpenParts(WithDrawing(cells, anchors, {{QStringLiteral("image1.emf"), QByteArray(64, '\x01')}}));
    ASSERT_TRUE(wb);
    QStringList warnings;
    Render(*wb, &warnings);
    ASSERT_EQ(warnings.size(), 1) << qPrintable(warnings.join(u'\n'));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("«Лист1»"))) << qPrintable(warnings[0]);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("(3)"))) << qPrintable(warnings[0]);

    // A plain sheet has nothing to say.
    warnings.clear();
    auto plain = OpenParts(Parts(cells));
    Render(*plain, &warnings);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(PrintTest, ConditionalFormatsChangeFillAndFont)
{
    auto row = [](int r, const QByteArray& value) {
        return "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"" + value +
               "</c></row>";
    };
    const QByteArray body =
        "<sheetData>" + row(1, "><v>5</v>") + row(2, "><v>15</v>") + row(3, "><v>25</v>") + row(4, "><v>-3</v>") +
        row(5, " t=\"inlineStr\"><is><t>итого да</t></is>") + row(6, " t=\"inlineStr\"><is><t>нет</t></is>") +
        row(7, "><v>10</v>") +
        "</sheetData>"
        // Green first: 5 (a function of the formula engine), or negative (a reference that moves
        // with the cell); red: 10 ≤ value ≤ 20, the bounds
        // in either order, one a fixed reference; bold blue: texts with "да" in any case.
        "<conditionalFormatting sqref=\"A1:A4 A7\">"
        "<cfRule type=\"expression\" dxfId=\"2\" priority=\"0\"><formula>AND(A1&gt;=5,A1&lt;6)</formula></cfRule>"
        "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"between\"><formula>20</formula>"
        "<formula>$A$7</formula></cfRule>"
        "<cfRule type=\"expression\" dxfId=\"2\" priority=\"1\"><formula>A1&lt;0</formula></cfRule>"
        "</conditionalFormatting>"
        "<conditionalFormatting sqref=\"A5:A6\"><cfRule type=\"containsText\" dxfId=\"1\" priority=\"4\" "
        "operator=\"containsText\" text=\"ДА\"><formula>NOT(ISERROR(SEARCH(\"ДА\",A5)))</formula></cfRule>"
        "</conditionalFormatting>";
    auto wb = OpenParts(Parts(body));
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].condRules.size(), 4u);
    const QByteArray bytes = Render(*wb);
    REQUIRE_POPPLER(bytes);
    const PdfRaster page = *RasterPage(bytes, 1, 72);
    struct Probe {
        const char* what;
        int row;
        uint32_t want;
    } fills[] = {
        {"5: the AND rule", 1, 0x00FF00},
        {"15 is between", 2, 0xFF0000},
        {"25 is outside", 3, 0xFFFFFF},
        {"a negative number: the first rule", 4, 0x00FF00},
        {"10 is a bound, so between", 7, 0xFF0000},
    };
    for (const Probe& p : fills)
        EXPECT_TRUE(Near(page.at(CellX(1, 0.1), CellY(p.row, 0.2)), p.want))
            << p.what << ": " << std::hex << page.at(CellX(1, 0.1), CellY(p.row, 0.2));

    // The text rule: blue glyphs in A5 only.
    const PdfRaster fine = *RasterPage(bytes, 1, 216);
    auto hasBlue = [&](int r) {
        for (double x = CellX(1, 0); x < CellX(2, 0); x += 0.25)
            for (double y = CellY(r, 0); y < CellY(r, 1); y += 0.25)
                if (Near(fine.at(x, y), 0x0000FF, 90))
                    return true;
        return false;
    };
    EXPECT_TRUE(hasBlue(5));
    EXPECT_FALSE(hasBlue(6));
}

TEST(RuleEvaluator, MovesTheFormulaToTheCellAndComparesAsSpreadsheetsDo)
{
    const QByteArray body = "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Да</t>"
                            "</is></c></row><row r=\"2\"><c r=\"A2\"><v>7</v></c></row></sheetData>";
    auto wb = OpenParts(Parts(body));
    ASSERT_TRUE(wb);
    const pdf::FormulaEvaluator evaluate = pdf::RuleEvaluator(QDate(2024, 5, 1));
    struct Case {
        const char* formula;
        int row, col;               // the cell evaluated; the anchor is A1
        std::optional<bool> truth;  // none: no TRUE or FALSE comes out
    } cases[] = {
        {"A1>4", 1, 1, true},
        {"A1>4", 2, 1, true},  // A2 = 7
        {"A1>6", 1, 1, false},
        {"$A$1>6", 2, 1, false},    // fixed: still A1
        {"B1=\"да\"", 1, 1, true},  // case is ignored
        {"B1<>\"да\"", 1, 1, false},
        {"A1<\"а\"", 1, 1, true},  // numbers come before texts
        {"C1=0", 1, 1, true},      // an empty cell is 0
        {"C1=\"\"", 1, 1, true},   // and ""
        {"'Лист1'!A2>=7", 1, 1, true},
        {"TRUE=TRUE", 1, 1, true},
        {"-A1<0", 1, 1, true},
        {"SUM(A1:A2)>11", 1, 1, true},
        {"AND(A1>4,B1=\"да\")", 1, 1, true},
        {"Нет!A1=1", 1, 1, std::nullopt},  // no such sheet
    };
    for (const Case& c : cases) {
        const auto v = evaluate(*wb, 0, QString::fromUtf8(c.formula), 1, 1, c.row, c.col);
        if (!c.truth) {
            EXPECT_FALSE(v && v->kind == CellValue::Bool) << c.formula;
            continue;
        }
        ASSERT_TRUE(v && v->kind == CellValue::Bool) << c.formula;
        EXPECT_EQ(v->number != 0, *c.truth) << c.formula;
    }
}

TEST_F(PrintTest, TitleRowsRepeatOnEveryPage)
{
    QByteArray data = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Заголовок</t></is></c></row>";
    for (int r = 2; r <= 120; ++r)
        data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c></row>";
    data += "</sheetData>";
    const QByteArray bytes = RenderBody(data, "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">"
                                              "'Лист1'!$1:$1</definedName>");
    REQUIRE_POPPLER(bytes);
    const QList<PdfWord> words = *PdfWords(bytes);
    const PdfInfo info = ProbePdf(bytes);
    ASSERT_GE(info.pages, 3);
    int seen = 0;
    for (int p = 1; p <= info.pages; ++p) {
        const auto title = FindWord(words, QStringLiteral("Заголовок"), p);
        ASSERT_TRUE(title) << "page " << p;
        EXPECT_NEAR(title->y0, kTop, 6) << "page " << p;
        // Every row once, below the title, and inside the bottom margin.
        for (const PdfWord& w : words)
            if (w.page == p && w.text != QStringLiteral("Заголовок")) {
                EXPECT_GT(w.y0, title->y1) << "page " << p;
                EXPECT_LT(w.y1, info.sizes[p - 1].height() - 0.75 * 72) << "page " << p;
                ++seen;
            }
    }
    EXPECT_EQ(seen, 119);
}

TEST_F(PrintTest, TurnedAndStackedText)
{
    const QByteArray bytes = RenderBody(
        "<sheetData><row r=\"1\" ht=\"80\" customHeight=\"1\">"
        "<c r=\"A1\" s=\"2\" t=\"inlineStr\"><is><t>Вверх</t></is></c>"
        "<c r=\"B1\" s=\"3\" t=\"inlineStr\"><is><t>АБВ</t></is></c>"
        "<c r=\"C1\" s=\"10\" t=\"inlineStr\"><is><t>Наискось</t></is></c></row></sheetData>");
    REQUIRE_POPPLER(bytes);
    const QList<PdfWord> words = *PdfWords(bytes);
    const auto up = FindWord(words, QStringLiteral("Вверх"));
    ASSERT_TRUE(up);
    EXPECT_GT(up->y1 - up->y0, 2 * (up->x1 - up->x0)) << "a word turned upright is tall and narrow";
    EXPECT_GE(up->x0, CellX(1, 0) - 0.5);
    EXPECT_LE(up->x1, CellX(2, 0) + 0.5);
    // Stacked: one letter under another in B1, centred on one line.
    const auto a = FindWord(words, QStringLiteral("А")), b = FindWord(words, QStringLiteral("Б")),
               v = FindWord(words, QStringLiteral("В"));
    ASSERT_TRUE(a && b && v) << qPrintable(PageText(words));
    EXPECT_LT(a->y1, b->y1);
    EXPECT_LT(b->y1, v->y1);
    EXPECT_NEAR((a->x0 + a->x1) / 2, (v->x0 + v->x1) / 2, 0.5);
    EXPECT_GT(a->x0, CellX(2, 0));
    EXPECT_LT(a->x1, CellX(3, 0));
    // Turned down by 45°: every glyph inside C1.
    const PdfRaster page = *RasterPage(bytes, 1, 72);
    int ink = 0;
    for (double x = CellX(3, 0); x < CellX(4, 0); x += 1)
        for (double y = kTop; y < kTop + 80; y += 1)
            ink += page.at(x, y) != 0xFFFFFF;
    EXPECT_GT(ink, 10);
}

// Also after a cell in the same font, whose font the drawing keeps.
TEST_F(PrintTest, ShrunkTextFitsItsCell)
{
    const QByteArray bytes = RenderBody(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Перед</t></is></c>"
        "<c r=\"B1\" s=\"11\" t=\"inlineStr\"><is><t>Сжатый_по_ширине_текст</t></is></c></row></sheetData>");
    REQUIRE_POPPLER(bytes);
    const QList<PdfWord> words = *PdfWords(bytes);
    const auto shrunk = FindWord(words, QStringLiteral("Сжатый_по_ширине_текст"));
    ASSERT_TRUE(shrunk) << qPrintable(PageText(words));
    EXPECT_GE(shrunk->x0, CellX(2, 0) - 0.5);
    EXPECT_LE(shrunk->x1, CellX(3, 0) + 0.5);
    EXPECT_LT(shrunk->y1 - shrunk->y0, 10) << "smaller than the 10 pt of its font";
}

TEST_F(PrintTest, CentredAcrossSelectionIsWholeAndCentred)
{
    // The title is wider than A1 alone; B1:D1 are centred across too, E1 is not.
    const QByteArray bytes = RenderBody(
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>ОРГЛИСТ_ЗА_ГОД</t></is></c>"
        "<c r=\"B1\" s=\"1\"/><c r=\"C1\" s=\"1\"/><c r=\"D1\" s=\"1\"/><c r=\"E1\"/></row>"
        "<row r=\"2\"><c r=\"F2\"><v>1</v></c></row></sheetData>");
    REQUIRE_POPPLER(bytes);
    const QList<PdfWord> words = *PdfWords(bytes);
    const auto title = FindWord(words, QStringLiteral("ОРГЛИСТ_ЗА_ГОД"));
    ASSERT_TRUE(title) << qPrintable(PageText(words));
    EXPECT_NEAR((title->x0 + title->x1) / 2, kLeft + 2 * kCol, 1.5);
}

TEST_F(PrintTest, RowsWithoutTheirOwnHeightGrowToTheirWrappedText)
{
    const QByteArray longText = "длинный текст в узкой ячейке переносится на несколько строк";
    auto below = [&](const QByteArray& rowAttrs) {
        const QByteArray bytes = RenderBody("<sheetData><row r=\"1\"" + rowAttrs +
                                            "><c r=\"A1\" s=\"4\" t=\"inlineStr\">"
                                            "<is><t>" +
                                            longText +
                                            "</t></is></c></row><row r=\"2\"><c r=\"A2\" "
                                            "t=\"inlineStr\"><is><t>ниже</t></is></c></row></sheetData>");
        const auto words = PdfWords(bytes);
        const auto w = words ? FindWord(*words, QStringLiteral("ниже")) : std::nullopt;
        return w ? w->y0 : -1.0;
    };
    const double fitted = below(""), stored = below(" ht=\"20\""), custom = below(" ht=\"20\" customHeight=\"1\"");
    if (fitted < 0)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_GT(fitted, kTop + 4 * 11) << "four lines at least";
    EXPECT_NEAR(stored, fitted, 0.5) << "a stored height without customHeight grows too";
    EXPECT_LT(custom, kTop + 20 + kRow) << "a custom height stays";
}

TEST_F(PrintTest, SharedEdgesTakeTheHeavierLine)
{
    // A1 has a thick bottom and A2 a thin top; in C the thin one is above.
    const QByteArray bytes = RenderBody("<sheetData><row r=\"1\"><c r=\"A1\" s=\"5\"/><c r=\"C1\" s=\"9\"/></row>"
                                        "<row r=\"2\"><c r=\"A2\" s=\"6\"/><c r=\"C2\" s=\"8\"/></row></sheetData>");
    REQUIRE_POPPLER(bytes);
    const PdfRaster page = *RasterPage(bytes, 1, 288);
    auto thickness = [&](int col) {
        int dark = 0;
        for (double y = CellY(2, 0) - 3; y < CellY(2, 0) + 3; y += 72.0 / 288)
            dark += Near(page.at(CellX(col), y), 0x000000, 100);
        return dark * 72.0 / 288;  // points
    };
    // The thick line, as wide as LibreOffice prints it.
    EXPECT_NEAR(thickness(1), 2.5, 0.3);
    EXPECT_NEAR(thickness(3), 2.5, 0.3);
}

TEST_F(PrintTest, NumbersInTheirColoursAndWidths)
{
    // Coloured sections, and numbers too wide for the column.
    const QByteArray bytes = RenderBody(
        "<cols><col min=\"3\" max=\"3\" width=\"3\" customWidth=\"1\"/></cols>"
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"7\"><v>2.5</v></c><c r=\"B1\" s=\"7\"><v>-2.5</v></c>"
        "<c r=\"C1\"><v>123456789</v></c><c r=\"D1\"><v>123456789012</v></c></row></sheetData>");
    REQUIRE_POPPLER(bytes);
    const QList<PdfWord> words = *PdfWords(bytes);
    EXPECT_TRUE(FindWord(words, QStringLiteral("2,5"))) << qPrintable(PageText(words));
    EXPECT_TRUE(FindWord(words, QStringLiteral("-2,5"))) << qPrintable(PageText(words));
    EXPECT_TRUE(FindWord(words, QStringLiteral("##"))) << qPrintable(PageText(words));
    EXPECT_TRUE(FindWord(words, QStringLiteral("1,23E+11"))) << qPrintable(PageText(words));
    const PdfRaster page = *RasterPage(bytes, 1, 288);
    auto has = [&](int col, uint32_t rgb) {
        for (double x = CellX(col, 0); x < CellX(col, 1); x += 0.25)
            for (double y = CellY(1, 0); y < CellY(1, 1); y += 0.25)
                if (Near(page.at(x, y), rgb, 80))
                    return true;
        return false;
    };
    EXPECT_TRUE(has(1, 0xFF0000));
    EXPECT_FALSE(has(1, 0x0000FF));
    EXPECT_TRUE(has(2, 0x0000FF));
}

TEST(NumberFormat, ColoursElapsedTimesFractionsAndGeneral)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    constexpr uint32_t kNone = 0x1000000;
    struct Case {
        double v;
        const char* code;
        int chars;
        QString expected;
        uint32_t color;
    } cases[] = {
        {123456789012, "General", 11, QStringLiteral("1,23457E+11"), kNone},
        {12345678901, "General", 11, QStringLiteral("12345678901"), kNone},
        {-12345678901, "General", 12, QStringLiteral("-12345678901"), kNone},
        {1.0 / 3, "General", 11, QStringLiteral("0,333333333"), kNone},
        {1.0 / 3, "General", 5, QStringLiteral("0,333"), kNone},
        {1234.5678, "General", 6, QStringLiteral("1234,6"), kNone},
        {123456789, "General", 8, QStringLiteral("1,23E+08"), kNone},
        {123456789, "General", 3, QString(), kNone},
        {0.00001, "General", 11, QStringLiteral("1E-05"), kNone},
        {0.0001, "General", 11, QStringLiteral("0,0001"), kNone},
        {1e100, "General", 11, QStringLiteral("1E+100"), kNone},
        {5, "[Red]0", 11, QStringLiteral("5"), 0xFF0000},
        {-5, "0;[Blue]\\-0", 11, QStringLiteral("-5"), 0x0000FF},
        {-5, "[Color10]0;[Color3]0", 11, QStringLiteral("5"), 0xFF0000},
        {5, "[Color10]0;[Color3]0", 11, QStringLiteral("5"), 0x008000},
        {150, "[>=100][Red]0;[<0]0;0.0", 11, QStringLiteral("150"), 0xFF0000},
        {50, "[>=100][Red]0;[<0]0;0.0", 11, QStringLiteral("50,0"), kNone},
        {1.5, "[h]:mm", 11, QStringLiteral("36:00"), kNone},
        {1.5 + 5.0 / 1440, "[h]:mm:ss", 11, QStringLiteral("36:05:00"), kNone},
        {0.25, "[mm]:ss", 11, QStringLiteral("360:00"), kNone},
        {1.25, "# ?/?", 11, QStringLiteral("1 1/4"), kNone},
        {0.5, "# ?/?", 11, QStringLiteral(" 1/2"), kNone},
        {3, "# ?/?", 11, QStringLiteral("3    "), kNone},
        {2.3333,
         "# ?"
         "?/?"
         "?",
         11, QStringLiteral("2  1/3 "), kNone},
        {3.14159,
         "# ?"
         "?/?"
         "?",
         11, QStringLiteral("3 14/99"), kNone},
        {1.25, "?/?", 11, QStringLiteral("5/4"), kNone},
        {0.3, "# ?/8", 11, QStringLiteral(" 2/8"), kNone},
        {-1.25, "# ?/?", 11, QStringLiteral("-1 1/4"), kNone},
        {12345, "0.00E+00", 11, QStringLiteral("1,23E+04"), kNone},
        {12345, "0e+0", 11, QStringLiteral("1e+4"), kNone},
        {-12.5, "[Red]General", 11, QStringLiteral("-12,5"), 0xFF0000},
        {-0.4, "0", 11, QStringLiteral("0"), kNone},
        {-0.4, "0.0", 11, QStringLiteral("-0,4"), kNone},
    };
    for (const Case& c : cases) {
        uint32_t color = kNone;
        EXPECT_EQ(pdf::FormatNumber(c.v, QString::fromUtf8(c.code), &color, c.chars), c.expected)
            << c.code << " " << c.v;
        EXPECT_EQ(color, c.color) << c.code << " " << c.v;
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(PrintTest, PrintingStartsAtA1OnTheFormatsPaper)
{
    struct Case {
        const char* what;
        QByteArray setup;
        double width, height;
    } cases[] = {
        {"no page set-up: A4", "", 595.3, 841.9},
        {"a page set-up without a paper size: Letter", "<pageSetup orientation=\"portrait\"/>", 612, 792},
        {"A4 named", "<pageSetup paperSize=\"9\"/>", 595.3, 841.9},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = RenderBody("<sheetData><row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>Здесь</t></is>"
                                            "</c></row></sheetData>" +
                                            c.setup);
        const PdfInfo info = ProbePdf(bytes);
        ASSERT_EQ(info.pages, 1) << c.what;
        EXPECT_NEAR(info.sizes[0].width(), c.width, 0.5) << c.what;
        EXPECT_NEAR(info.sizes[0].height(), c.height, 0.5) << c.what;
        const auto words = PdfWords(bytes);
        if (!words)
            continue;
        const auto w = FindWord(*words, QStringLiteral("Здесь"));
        ASSERT_TRUE(w) << c.what;
        EXPECT_NEAR(w->x0, CellX(3, 0) + 1, 1.5) << c.what << ": two empty columns before it";
        EXPECT_GT(w->y0, CellY(3, 0) - 1) << c.what << ": two empty rows above it";
    }
}

TEST_F(PrintTest, AFarCornerIsRefusedQuickly)
{
    // One cell at the last row and column, rows of the greatest height, no print area:
    // a million times thousands of pages, refused before they are planned.
    auto wb = OpenParts(Parts("<sheetFormatPr defaultRowHeight=\"409\"/><sheetData><row r=\"1048576\">"
                              "<c r=\"XFD1048576\"><v>1</v></c></row></sheetData>"));
    ASSERT_TRUE(wb);
    auto r = pdf::RenderPdf(*wb);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.contains(QStringLiteral("5000"))) << qPrintable(r.error().message);
    EXPECT_TRUE(pdf::PlanPages(*wb).empty());
}

TEST_F(PrintTest, TheOutlineCountsItsShownEntries)
{
    auto wb = OpenParts(BookParts({{QStringLiteral("Первый"), "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                              "</sheetData>"},
                                   {QStringLiteral("Второй"), "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"
                                                              "</sheetData>"}}));
    ASSERT_TRUE(wb);
    const PdfInfo info = ProbePdf(Render(*wb));
    ASSERT_TRUE(info.outlineCount);
    EXPECT_EQ(*info.outlineCount, 3) << "the open top entry and its two sheets";
    ASSERT_EQ(info.outline.size(), 1);
    EXPECT_EQ(info.outline[0].kids.size(), 2);
}
