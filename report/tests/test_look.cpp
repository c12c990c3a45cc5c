// How a user's own workbook looks on paper beside LibreOffice's print of it: column
// widths, border lines, pattern and gradient fills, page set-up. The figures in the
// tables were read off LibreOffice's PDFs of the same workbooks.
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/PdfProbe.h"
#include "report/xlsx/Formula.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <tuple>

using namespace xlsx;

namespace {

QByteArray StylesWith(const QByteArray& fonts, const QByteArray& fills = {}, const QByteArray& borders = {},
                      const QByteArray& xfs = "<xf/>")
{
    return "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts>" + fonts +
           "</fonts><fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill>" +
           fills + "</fills><borders><border/>" + borders + "</borders><cellXfs>" + xfs + "</cellXfs></styleSheet>";
}

std::unique_ptr<Workbook> Book(const QByteArray& styles, const QByteArray& body)
{
    std::vector<Part> parts = BookParts({{QStringLiteral("Лист1"), body}});
    for (Part& p : parts)
        if (p.name == QLatin1String("xl/styles.xml"))
            p.data = styles;
    return OpenParts(parts);
}

QByteArray Print(const Workbook& wb, QStringList* warnings = nullptr)
{
    auto r = pdf::RenderPdf(wb, {}, warnings);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : qPrintable(r.error().message));
    return r.ok() ? *r : QByteArray();
}

QByteArray InlineCell(int row, int col, const QString& text, int style = 0)
{
    return "<c r=\"" + CellRef(row, col).toUtf8() + "\" t=\"inlineStr\" s=\"" + QByteArray::number(style) +
           "\"><is><t>" + text.toUtf8() + "</t></is></c>";
}

class LookTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

#define REQUIRE_WORDS(words) \
    if (!(words))            \
    GTEST_SKIP() << "pdftotext is not installed"

}  // namespace

TEST_F(LookTest, ColumnEdgesStandWhereLibreOfficePrintsThem)
{
    // Left-aligned words in row 1; LibreOffice's distances from the first one, in points.
    struct Case {
        const char* font;
        double size;
        QList<double> widths;  // characters; below zero: the sheet's default
        QList<double> libreOffice;
    };
    const Case cases[] = {
        {"Arial", 10, {-1, 3, 5.5, 8.43, 10, 12.71, 15}, {48.10, 64.80, 95.30, 142.10, 197.60, 268.10, 351.30}},
        {"Times New Roman", 12, {-1, 3, 5.5, 8.43, 10, 12.71}, {51.70, 69.70, 102.70, 153.30, 213.31, 289.50}},
        {"Arial", 9.5, {10, 20, 20}, {53.01, 159.00, 264.90}},
        {"Arial", 13, {10, 20, 20}, {72.51, 217.50, 362.50}},
    };
    for (const Case& c : cases) {
        QByteArray cols = "<cols>", row = "<row r=\"1\">";
        for (int i = 0; i < c.widths.size(); ++i)
            if (c.widths[i] >= 0)
                cols += "<col min=\"" + QByteArray::number(i + 1) + "\" max=\"" + QByteArray::number(i + 1) +
                        "\" width=\"" + QByteArray::number(c.widths[i]) + "\" customWidth=\"1\"/>";
        for (int i = 0; i <= c.widths.size(); ++i)
            row += InlineCell(1, i + 1, QStringLiteral("X%1").arg(i + 1));
        const QByteArray font = "<font><sz val=\"" + QByteArray::number(c.size) + "\"/><name val=\"" + c.font +
                                "\"/></font>";
        auto wb = Book(StylesWith(font), "<sheetFormatPr baseColWidth=\"8\" defaultRowHeight=\"15\"/>" + cols +
                                             "</cols><sheetData>" + row + "</row></sheetData>");
        ASSERT_TRUE(wb);
        const auto words = PdfWords(Print(*wb));
        REQUIRE_WORDS(words);
        const auto first = FindWord(*words, QStringLiteral("X1"));
        ASSERT_TRUE(first) << c.font;
        for (int i = 0; i < c.libreOffice.size(); ++i) {
            const auto w = FindWord(*words, QStringLiteral("X%1").arg(i + 2));
            ASSERT_TRUE(w) << c.font << " " << i;
            EXPECT_NEAR(w->x0 - first->x0, c.libreOffice[i], c.libreOffice[i] * 0.005 + 0.1)
                << c.font << " " << c.size << ": edge " << i + 2;
        }
    }
}

TEST_F(LookTest, RowEdgesStandWhereLibreOfficePrintsThem)
{
    // A word in each of rows 1-4 under the default height, a custom one and one LibreOffice
    // wrote itself; LibreOffice's distance from one word to the next, in points.
    struct Case {
        const char* format;
        const char* row;  // the attributes every row states
        double libreOffice;
    };
    const Case cases[] = {
        {"defaultRowHeight=\"16\"", "", 15.75},
        {"defaultRowHeight=\"13.5\"", "ht=\"20.1\" customHeight=\"1\"", 19.5},
        {"defaultRowHeight=\"16\"", "ht=\"16\" customHeight=\"false\"", 16},
    };
    for (const Case& c : cases) {
        QByteArray rows;
        for (int r = 1; r <= 4; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\" " + c.row + ">" +
                    InlineCell(r, r, QStringLiteral("Y%1").arg(r)) + "</row>";
        auto wb = Book(StylesWith("<font><sz val=\"10\"/><name val=\"Arial\"/></font>"),
                       QByteArray("<sheetFormatPr ") + c.format + "/><sheetData>" + rows + "</sheetData>");
        ASSERT_TRUE(wb);
        const auto words = PdfWords(Print(*wb));
        REQUIRE_WORDS(words);
        for (int r = 2; r <= 4; ++r) {
            const auto above = FindWord(*words, QStringLiteral("Y%1").arg(r - 1));
            const auto w = FindWord(*words, QStringLiteral("Y%1").arg(r));
            ASSERT_TRUE(above && w) << c.row << " " << r;
            EXPECT_NEAR(w->y0 - above->y0, c.libreOffice, 0.01) << c.format << " " << c.row << ": row " << r;
        }
    }
}

namespace {

// Default geometry with Arial 10: margins 0.7" and 0.75", columns of 48.15 pt, rows of 15 pt.
constexpr double kLeft = 50.4, kTop = 54, kCol = 48.15, kRow = 15;
double CellX(int col, double within = 0.5) { return kLeft + kCol * (col - 1 + within); }
double CellY(int row, double within = 0.5) { return kTop + kRow * (row - 1 + within); }

const QByteArray kArial10 = "<font><sz val=\"10\"/><name val=\"Arial\"/></font>";

bool Near(uint32_t rgb, uint32_t want, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 128 && ((rgb >> 8) & 0xFF) < 128 && (rgb & 0xFF) < 128; }

// One empty cell in column 2 of every other row, in the cell format of that index.
QByteArray OneCellPerRow(int count)
{
    QByteArray rows;
    for (int i = 0; i < count; ++i)
        rows += "<row r=\"" + QByteArray::number(2 * i + 2) + "\"><c r=\"B" + QByteArray::number(2 * i + 2) +
                "\" s=\"" + QByteArray::number(i + 1) + "\"/></row>";
    return "<sheetData>" + rows + "</sheetData>";
}

}  // namespace

TEST_F(LookTest, PatternsAndGradientsPrintTheirColoursMixedAsLibreOfficeDoes)
{
    // LibreOffice's colour of each fill, red on blue unless the fill names no colours.
    struct Case {
        QByteArray fill;
        uint32_t libreOffice;
    };
    const QByteArray redOnBlue = "><fgColor rgb=\"FFFF0000\"/><bgColor rgb=\"FF0000FF\"/></patternFill>";
    const Case cases[] = {
        {"<patternFill patternType=\"solid\"" + redOnBlue, 0xFF0000},
        {"<patternFill patternType=\"darkGray\"" + redOnBlue, 0xBF0040},
        {"<patternFill patternType=\"mediumGray\"" + redOnBlue, 0x7F0080},
        {"<patternFill patternType=\"gray0625\"" + redOnBlue, 0x0F00F0},
        {"<patternFill patternType=\"darkTrellis\"" + redOnBlue, 0xBF0040},
        {"<patternFill patternType=\"lightGrid\"" + redOnBlue, 0x6F0090},
        {"<patternFill patternType=\"lightTrellis\"" + redOnBlue, 0x5F00A0},
        {"<patternFill patternType=\"gray125\"/>", 0xE0E0E0},
        {"<patternFill patternType=\"lightDown\"><fgColor rgb=\"FF000000\"/></patternFill>", 0xC0C0C0},
        {"<patternFill patternType=\"darkHorizontal\"><fgColor rgb=\"FF000000\"/><bgColor indexed=\"64\"/>"
         "</patternFill>",
         0x808080},
        {"<gradientFill degree=\"90\"><stop position=\"0\"><color rgb=\"FFFFFFFF\"/></stop>"
         "<stop position=\"1\"><color rgb=\"FF00FF00\"/></stop></gradientFill>",
         0x7FFF7F},
    };
    QByteArray fills, xfs = "<xf/>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        fills += "<fill>" + cases[i].fill + "</fill>";
        xfs += "<xf fillId=\"" + QByteArray::number(qulonglong(i) + 2) + "\" applyFill=\"1\"/>";
    }
    auto wb = Book(StylesWith(kArial10, fills, {}, xfs), OneCellPerRow(int(std::size(cases))));
    ASSERT_TRUE(wb);
    const auto page = RasterPage(Print(*wb));
    if (!page)
        GTEST_SKIP() << "pdftoppm is not installed";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint32_t got = page->at(CellX(2), CellY(int(2 * i + 2)));
        EXPECT_TRUE(Near(got, cases[i].libreOffice, 3))
            << cases[i].fill.constData() << ": " << std::hex << got << " for " << cases[i].libreOffice;
    }
}

TEST_F(LookTest, BordersHaveLibreOfficesWidthsDashesAndDiagonals)
{
    // Bottom borders of B2, B4 …; each line's thickness and how much of it is ink, at 288 dpi.
    struct Case {
        const char* style;
        double widthPt;  // LibreOffice's
        double inked;    // share of the line's length
    };
    const Case cases[] = {
        {"thin", 0.75, 1},
        {"medium", 1.75, 1},
        {"thick", 2.5, 1},
        {"dashed", 0.737, 0.75},
        {"dashDot", 0.737, 10.5 / 15.5},
        {"dashDotDot", 0.737, 13.0 / 20.5},
        {"mediumDashed", 1.757, 8 / 10.5},
        {"slantDashDot", 1.757, 0.75},
    };
    QByteArray borders, xfs = "<xf/>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        borders += QByteArray("<border><bottom style=\"") + cases[i].style + "\"/></border>";
        xfs += "<xf borderId=\"" + QByteArray::number(qulonglong(i) + 1) + "\" applyBorder=\"1\"/>";
    }
    // Then one cell crossed both ways in red, one only up.
    borders += "<border diagonalUp=\"1\" diagonalDown=\"1\"><diagonal style=\"medium\"><color rgb=\"FFFF0000\"/>"
               "</diagonal></border><border diagonalUp=\"1\"><diagonal style=\"thin\"/></border>";
    const int crossed = int(std::size(cases)) + 1;
    xfs += "<xf borderId=\"" + QByteArray::number(crossed) + "\"/><xf borderId=\"" + QByteArray::number(crossed + 1) +
           "\"/>";
    auto wb = Book(StylesWith(kArial10, {}, borders, xfs), OneCellPerRow(int(std::size(cases)) + 2));
    ASSERT_TRUE(wb);
    const QByteArray pdf = Print(*wb);
    constexpr double kDpi = 288;
    const auto page = RasterPage(pdf, 1, kDpi);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not installed";
    const double px = 72 / kDpi;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const double edge = CellY(int(2 * i + 2), 1);
        // The thickest run of ink across the line, over a few places along it.
        int thickest = 0, inked = 0, along = 0;
        for (double x = CellX(2, 0.05); x < CellX(2, 0.95); x += px) {
            int run = 0;
            for (double y = edge - 3; y < edge + 3; y += px)
                run += Dark(page->at(x, y));
            thickest = std::max(thickest, run);
            inked += run > 0;
            ++along;
        }
        EXPECT_NEAR(thickest * px, cases[i].widthPt, 0.35) << cases[i].style;
        EXPECT_NEAR(double(inked) / along, cases[i].inked, 0.12) << cases[i].style;
    }
    // The crossed cell: red on both diagonals, at a quarter of the way in; paper in the middle of a side.
    const int row = 2 * crossed;
    for (double t : {0.25, 0.75}) {
        EXPECT_TRUE(Near(page->at(CellX(2, t), CellY(row, t)), 0xFF0000, 90)) << "down at " << t;
        EXPECT_TRUE(Near(page->at(CellX(2, t), CellY(row, 1 - t)), 0xFF0000, 90)) << "up at " << t;
    }
    EXPECT_TRUE(Near(page->at(CellX(2, 0.5), CellY(row, 0.15)), 0xFFFFFF, 10));
    // Only up: the way down stays paper.
    EXPECT_TRUE(Dark(page->at(CellX(2, 0.25), CellY(row + 2, 0.75))));
    EXPECT_TRUE(Near(page->at(CellX(2, 0.25), CellY(row + 2, 0.25)), 0xFFFFFF, 10));
}

TEST_F(LookTest, HeadersShrinkWithThePageAndFillRepeatsAcrossTheCell)
{
    // At 50 % LibreOffice sets a header of 20 pt at 10 pt, and repeats a filled cell's
    // text as many whole times as fit: 12 stars, "ab-" three times.
    const QByteArray styles = StylesWith(kArial10, {}, {}, "<xf/><xf><alignment horizontal=\"fill\"/></xf>");
    auto body = [](int scale, const char* scaleWithDoc) {
        return "<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Строка")) + "</row><row r=\"2\">" +
               InlineCell(2, 2, QStringLiteral("*"), 1) + "</row><row r=\"3\">" +
               InlineCell(3, 2, QStringLiteral("ab-"), 1) + "</row></sheetData><pageSetup paperSize=\"9\" scale=\"" +
               QByteArray::number(scale) + "\"/><headerFooter" + scaleWithDoc +
               "><oddHeader>&amp;C&amp;20Заголовок</oddHeader></headerFooter>";
    };
    struct Case {
        int scale;
        const char* scaleWithDoc;
        double headerPt;  // the header word's height over the font size it is set in
    };
    for (const Case& c : {Case{100, "", 20}, Case{50, "", 10}, Case{50, " scaleWithDoc=\"0\"", 20}}) {
        auto wb = Book(styles, body(c.scale, c.scaleWithDoc));
        ASSERT_TRUE(wb);
        const auto words = PdfWords(Print(*wb));
        REQUIRE_WORDS(words);
        const auto header = FindWord(*words, QStringLiteral("Заголовок"));
        const auto cell = FindWord(*words, QStringLiteral("Строка"));
        ASSERT_TRUE(header && cell) << c.scale;
        const double cellFont = 10.0 * c.scale / 100;
        EXPECT_NEAR((header->y1 - header->y0) / (cell->y1 - cell->y0), c.headerPt / cellFont, 0.1)
            << c.scale << c.scaleWithDoc;
        EXPECT_TRUE(FindWord(*words, QStringLiteral("************"))) << PageText(*words).toStdString();
        EXPECT_FALSE(FindWord(*words, QStringLiteral("*************"))) << c.scale;
        EXPECT_TRUE(FindWord(*words, QStringLiteral("ab-ab-ab-"))) << PageText(*words).toStdString();
    }
}

TEST_F(LookTest, TextPastTheLastUsedColumnPrintsWholeOnThePagesItNeeds)
{
    // Words of about 50 pt each; portrait A4 holds some 10 columns of 48 pt.
    struct Case {
        int words;
        int pages;
    };
    for (const Case& c : {Case{3, 1}, Case{16, 2}}) {
        QStringList words;
        for (int i = 0; i < c.words; ++i)
            words << QStringLiteral("Книга%1").arg(i, 2, 10, QLatin1Char('0'));
        auto wb = Book(StylesWith(kArial10), "<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Заглавие")) +
                                                 "</row><row r=\"2\">" + InlineCell(2, 2, words.join(u' ')) +
                                                 "</row></sheetData>");
        ASSERT_TRUE(wb);
        const QByteArray pdf = Print(*wb);
        EXPECT_EQ(ProbePdf(pdf).pages, c.pages) << c.words;
        const auto shown = PdfWords(pdf);
        REQUIRE_WORDS(shown);
        for (const QString& w : words)
            EXPECT_TRUE(FindWord(*shown, w)) << w.toStdString() << " of " << c.words;
    }
}

namespace {

// A PNG of `w` × `h` pixels, red on the left half and blue on the right.
QByteArray HalvesPng(int w = 8, int h = 4)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
    cairo_fill(cr);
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

// A sheet whose drawing holds the anchors, its drawing's relationships to the parts given.
std::unique_ptr<Workbook> WithDrawingParts(const QByteArray& cells, const QByteArray& anchors,
                                           const std::vector<std::tuple<QByteArray, QByteArray, Part>>& related,
                                           bool chartSheet = false)
{
    std::vector<Part> parts = BookParts(
        {{QStringLiteral("Лист1"),
          cells + "<drawing xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                  "r:id=\"d1\"/>"}});
    for (Part& p : parts) {
        if (p.name == QLatin1String("xl/styles.xml"))
            p.data = StylesWith(kArial10);
        if (chartSheet && p.name == QLatin1String("xl/worksheets/sheet1.xml"))
            p.data = "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<drawing r:id=\"d1\"/></chartsheet>";
    }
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
    for (const auto& [id, type, part] : related) {
        rels += "<Relationship Id=\"" + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/" +
                type + "\" Target=\"../" + part.name.section(u'/', 1).toUtf8() + "\"/>";
        parts.push_back(part);
    }
    parts.push_back({QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), rels + "</Relationships>"});
    return OpenParts(parts);
}

// A sheet whose drawing holds one picture per anchor, each of the same image.
std::unique_ptr<Workbook> WithPictures(const QByteArray& cells, const QList<QByteArray>& anchors,
                                       const QByteArray& image)
{
    QByteArray drawing;
    for (const QByteArray& a : anchors)
        drawing += a;
    return WithDrawingParts(cells, drawing, {{"m0", "image", Part{QStringLiteral("xl/media/image1.png"), image}}});
}

// A picture from one cell corner to another (0-based, as the drawing counts), with
// what goes into its blipFill and its shape properties.
QByteArray TwoCellPicture(int col1, int row1, int col2, int row2, const QByteArray& crop = {},
                          const QByteArray& xfrm = {})
{
    auto corner = [](const char* tag, int col, int row) {
        return QByteArray("<xdr:") + tag + "><xdr:col>" + QByteArray::number(col) + "</xdr:col><xdr:colOff>0" +
               "</xdr:colOff><xdr:row>" + QByteArray::number(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag +
               ">";
    };
    return "<xdr:twoCellAnchor>" + corner("from", col1, row1) + corner("to", col2, row2) +
           "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"1\" name=\"Рисунок\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
           "<xdr:blipFill><a:blip r:embed=\"m0\"/>" +
           crop + "</xdr:blipFill><xdr:spPr>" + xfrm + "</xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
}

}  // namespace

TEST_F(LookTest, PicturesPrintBeyondTheUsedCellsCroppedTurnedAndMirrored)
{
    // One used cell, A1; pictures of two columns by two rows far to its right and below.
    const QByteArray cells = "<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Текст")) +
                             "</row></sheetData>";
    struct Case {
        const char* what;
        QByteArray crop, xfrm;
        uint32_t left, right;  // at a quarter and three quarters of the way across
    };
    const Case cases[] = {
        {"as it is", {}, {}, 0xFF0000, 0x0000FF},
        {"mirrored", {}, "<a:xfrm flipH=\"1\"/>", 0x0000FF, 0xFF0000},
        {"turned half round", {}, "<a:xfrm rot=\"10800000\"/>", 0x0000FF, 0xFF0000},
        {"its left half cut off", "<a:srcRect l=\"50000\"/>", {}, 0x0000FF, 0x0000FF},
        {"its right half cut off", "<a:srcRect r=\"50000\"/>", {}, 0xFF0000, 0xFF0000},
    };
    for (const Case& c : cases) {
        // F20:G21, past the last used column and row.
        auto wb = WithPictures(cells, {TwoCellPicture(5, 19, 7, 21, c.crop, c.xfrm)}, HalvesPng());
        ASSERT_TRUE(wb);
        QStringList warnings;
        const QByteArray pdf = Print(*wb, &warnings);
        EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
        EXPECT_EQ(ProbePdf(pdf).pages, 1) << c.what;
        const auto page = RasterPage(pdf);
        if (!page)
            GTEST_SKIP() << "pdftoppm is not installed";
        EXPECT_TRUE(Near(page->at(CellX(6, 0.5), CellY(21)), c.left, 60))
            << c.what << ": " << std::hex << page->at(CellX(6, 0.5), CellY(21));
        EXPECT_TRUE(Near(page->at(CellX(7, 0.5), CellY(21)), c.right, 60))
            << c.what << ": " << std::hex << page->at(CellX(7, 0.5), CellY(21));
    }
    // A sheet of nothing but a picture prints it.
    auto only = WithPictures("<sheetData/>", {TwoCellPicture(1, 1, 3, 3)}, HalvesPng());
    ASSERT_TRUE(only);
    EXPECT_EQ(ProbePdf(Print(*only)).pages, 1);
}

TEST_F(LookTest, PicturesThatCannotBeReadAreNamedInAWarning)
{
    // A PNG cut short; a PNG that says it is 30,000 pixels square.
    QByteArray huge = HalvesPng();
    for (int at : {16, 20}) {
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = char(0x75), huge[at + 3] = char(0x30);
    }
    for (const QByteArray& image : {HalvesPng().left(40), huge}) {
        auto wb = WithPictures("<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Текст")) +
                                   "</row></sheetData>",
                               {TwoCellPicture(1, 1, 3, 3)}, image);
        ASSERT_TRUE(wb);
        QStringList warnings;
        Print(*wb, &warnings);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("не удалось прочитать"))) << qPrintable(warnings[0]);
    }
}

TEST_F(LookTest, FitToPagesWideWithAnAutomaticHeightGivesLibreOfficesPages)
{
    // Numbers in every cell, on Letter; LibreOffice's page counts of the same sheets.
    struct Case {
        int cols, rows;
        const char* setup;
        int libreOffice;
    };
    const Case cases[] = {
        {30, 200, "fitToWidth=\"1\"", 1},
        {3, 200, "fitToWidth=\"1\" fitToHeight=\"0\"", 5},
        {14, 120, "fitToWidth=\"1\" fitToHeight=\"0\"", 3},
        {30, 60, "fitToWidth=\"2\" fitToHeight=\"0\"", 2},
    };
    for (const Case& c : cases) {
        QByteArray rows;
        for (int r = 1; r <= c.rows; ++r) {
            rows += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int col = 1; col <= c.cols; ++col)
                rows += "<c r=\"" + CellRef(r, col).toUtf8() + "\"><v>" + QByteArray::number(r * col) + "</v></c>";
            rows += "</row>";
        }
        auto wb = Book(StylesWith(kArial10),
                       "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><sheetData>" + rows +
                           "</sheetData><pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" "
                           "header=\"0.5\" footer=\"0.5\"/><pageSetup " +
                           c.setup + "/>");
        ASSERT_TRUE(wb);
        EXPECT_EQ(ProbePdf(Print(*wb)).pages, c.libreOffice) << c.cols << "×" << c.rows << " " << c.setup;
    }
}

TEST_F(LookTest, HeaderAndFooterPicturesStandInTheirSections)
{
    // A red picture of 60 × 30 pt in the header's centre, a blue one of 40 × 20 pt left
    // in the footer with text after it.
    std::vector<Part> parts = BookParts(
        {{QStringLiteral("Лист1"),
          "<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Текст")) +
              "</row></sheetData><headerFooter><oddHeader>&amp;C&amp;G</oddHeader>"
              "<oddFooter>&amp;L&amp;GПодвал</oddFooter></headerFooter>"
              "<legacyDrawingHF xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
              "r:id=\"h1\"/>"}});
    for (Part& p : parts)
        if (p.name == QLatin1String("xl/styles.xml"))
            p.data = StylesWith(kArial10);
    parts.push_back({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"h1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/vmlDrawing\" Target=\"../drawings/vmlDrawingHF1.vml\"/></Relationships>"});
    parts.push_back(
        {QStringLiteral("xl/drawings/vmlDrawingHF1.vml"),
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
         "<v:shape id=\"CH\" type=\"#_x0000_t75\" style=\"position:absolute;margin-left:0;margin-top:0;"
         "width:60pt;height:30pt;z-index:1\"><v:imagedata o:relid=\"i1\" o:title=\"красный\"/></v:shape>"
         "<v:shape id=\"LF\" type=\"#_x0000_t75\" style=\"position:absolute;width:40pt;height:20pt\">"
         "<v:imagedata o:relid=\"i2\"/></v:shape></xml>"});
    parts.push_back({QStringLiteral("xl/drawings/_rels/vmlDrawingHF1.vml.rels"),
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"i1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/image\" Target=\"../media/image1.png\"/>"
                     "<Relationship Id=\"i2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/image\" Target=\"../media/image2.png\"/></Relationships>"});
    const QByteArray red = HalvesPng(), blue = HalvesPng();
    parts.push_back({QStringLiteral("xl/media/image1.png"), red});
    parts.push_back({QStringLiteral("xl/media/image2.png"), blue});
    auto wb = OpenParts(parts);
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].headerPictures.size(), 2u);
    QStringList warnings;
    const QByteArray pdf = Print(*wb, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
    const auto page = RasterPage(pdf);
    const auto words = PdfWords(pdf);
    if (!page || !words)
        GTEST_SKIP() << "poppler is not installed";
    // A4; header and footer 0.3" from the edges, margins 0.7".
    const double mid = 595.28 / 2, headerTop = 0.3 * 72, footerBottom = 841.89 - 0.3 * 72;
    EXPECT_TRUE(Near(page->at(mid - 15, headerTop + 15), 0xFF0000, 60))
        << std::hex << page->at(mid - 15, headerTop + 15);
    EXPECT_TRUE(Near(page->at(mid + 15, headerTop + 15), 0x0000FF, 60));
    EXPECT_TRUE(Near(page->at(mid, headerTop + 35), 0xFFFFFF, 10));
    EXPECT_TRUE(Near(page->at(50.4 + 10, footerBottom - 10), 0xFF0000, 60));
    const auto footer = FindWord(*words, QStringLiteral("Подвал"));
    ASSERT_TRUE(footer);
    EXPECT_NEAR(footer->x0, 50.4 + 40, 1);
}

namespace {

QByteArray Anchored(int col1, int row1, int col2, int row2, const QByteArray& element)
{
    auto corner = [](const char* tag, int col, int row) {
        return QByteArray("<xdr:") + tag + "><xdr:col>" + QByteArray::number(col) + "</xdr:col><xdr:colOff>0" +
               "</xdr:colOff><xdr:row>" + QByteArray::number(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag +
               ">";
    };
    return "<xdr:twoCellAnchor>" + corner("from", col1, row1) + corner("to", col2, row2) + element +
           "<xdr:clientData/></xdr:twoCellAnchor>";
}

QByteArray Sp(const char* geometry, const QByteArray& props, const QByteArray& text = {}, const QByteArray& xfrm = {})
{
    return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Фигура\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + xfrm +
           "<a:prstGeom prst=\"" + geometry + "\"><a:avLst/></a:prstGeom>" + props + "</xdr:spPr>" +
           (text.isEmpty() ? QByteArray()
                           : "<xdr:txBody><a:bodyPr anchor=\"ctr\"/><a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1000\"/>"
                             "<a:t>" +
                                 text + "</a:t></a:r></a:p></xdr:txBody>") +
           "</xdr:sp>";
}

QByteArray Solid(const char* rgb) { return QByteArray("<a:solidFill><a:srgbClr val=\"") + rgb + "\"/></a:solidFill>"; }

}  // namespace

TEST_F(LookTest, ShapesStandInTheirFramesWithFillOutlineAndText)
{
    const QByteArray cells = "<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Текст")) +
                             "</row></sheetData>";
    // B3:D7 a red rectangle with centred text; F3:H7 a blue ellipse; B10:D12 a group
    // of a green box on its left half and a theme-coloured one on its right.
    const QByteArray group =
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"5\" name=\"Группа\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"200\" cy=\"100\"/><a:chOff x=\"1000\" y=\"0\"/>"
        "<a:chExt cx=\"200\" cy=\"100\"/></a:xfrm></xdr:grpSpPr>" +
        Sp("rect", Solid("00FF00"), {}, "<a:xfrm><a:off x=\"1000\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>") +
        Sp("rect", "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>", {},
           "<a:xfrm><a:off x=\"1100\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>") +
        "</xdr:grpSp>";
    auto wb = WithPictures(
        cells,
        {Anchored(1, 2, 4, 7,
                  Sp("rect", Solid("FF0000") + "<a:ln w=\"12700\">" + Solid("000000") + "</a:ln>", "Внутри")),
         Anchored(5, 2, 8, 7, Sp("ellipse", Solid("0000FF"))), Anchored(1, 9, 4, 12, group)},
        HalvesPng());
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].shapes.size(), 4u);
    QStringList warnings;
    const QByteArray pdf = Print(*wb, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
    const auto page = RasterPage(pdf, 1, 144);
    const auto words = PdfWords(pdf);
    if (!page || !words)
        GTEST_SKIP() << "poppler is not installed";
    struct Probe {
        const char* what;
        double x, y;
        uint32_t want;
    } probes[] = {
        {"the rectangle", CellX(2, 0.2), CellY(3, 0.5), 0xFF0000},
        {"its outline", CellX(2, 0), CellY(5), 0x000000},
        {"left of it", CellX(1, 0.8), CellY(5), 0xFFFFFF},
        {"the ellipse's middle", CellX(7, 0.5), CellY(5, 0.5), 0x0000FF},
        {"outside the ellipse, in its frame's corner", CellX(6, 0.1), CellY(3, 0.1), 0xFFFFFF},
        {"the group's left box", CellX(2, 0.5), CellY(11, 0.5), 0x00FF00},
        {"the group's right box, in the theme's first accent", CellX(4, 0.5), CellY(11, 0.5), 0x4472C4},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(page->at(p.x, p.y), p.want, 60)) << p.what << ": " << std::hex << page->at(p.x, p.y);
    // The text is inside its shape, about its centre.
    const auto inside = FindWord(*words, QStringLiteral("Внутри"));
    ASSERT_TRUE(inside);
    EXPECT_GT(inside->x0, CellX(2, 0));
    EXPECT_LT(inside->x1, CellX(5, 0));
    EXPECT_NEAR((inside->x0 + inside->x1) / 2, CellX(3, 0.5), 3);
    EXPECT_NEAR((inside->y0 + inside->y1) / 2, CellY(5, 0.5), 3);
}

TEST_F(LookTest, DrawingsTooDeepOrOfKindsNotDrawnAreWarnedOfInBoundedTime)
{
    // A group nested 1,000 deep and a free-form path of 100,000 segments.
    QByteArray nested = Sp("rect", Solid("FF0000"));
    for (int i = 0; i < 1000; ++i)
        nested = "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"5\" name=\"г\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
                 "<xdr:grpSpPr/>" +
                 nested + "</xdr:grpSp>";
    QByteArray path = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"п\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
                      "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
    for (int i = 0; i < 100000; ++i)
        path += "<a:lnTo><a:pt x=\"" + QByteArray::number(i % 100) + "\" y=\"50\"/></a:lnTo>";
    path += "</a:path></a:pathLst></a:custGeom></xdr:spPr></xdr:sp>";
    auto wb = WithPictures("<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Текст")) +
                               "</row></sheetData>",
                           {Anchored(1, 1, 3, 3, nested), Anchored(4, 1, 6, 3, path)}, HalvesPng());
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->sheets()[0].unprintedDrawings, 2);
    QStringList warnings;
    Print(*wb, &warnings);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("(2)"))) << qPrintable(warnings[0]);
}

TEST_F(LookTest, ColourScalesDataBarsAndIconSetsAreDrawnFromTheValues)
{
    // A: 1..10 on a red-to-green scale; B: 1..10 with bars; C: 1..10 with traffic
    // lights and without their values.
    QByteArray rows;
    for (int r = 1; r <= 10; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c><c r=\"B" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) +
                "</v></c><c r=\"C" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r * 111) + "</v></c></row>";
    const QByteArray rules =
        "<conditionalFormatting sqref=\"A1:A10\"><cfRule type=\"colorScale\" priority=\"1\"><colorScale>"
        "<cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FFFF0000\"/><color rgb=\"FF00FF00\"/></colorScale>"
        "</cfRule></conditionalFormatting>"
        "<conditionalFormatting sqref=\"B1:B10\"><cfRule type=\"dataBar\" priority=\"2\"><dataBar>"
        "<cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF0000FF\"/></dataBar></cfRule></conditionalFormatting>"
        "<conditionalFormatting sqref=\"C1:C10\"><cfRule type=\"iconSet\" priority=\"3\"><iconSet showValue=\"0\">"
        "<cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"33\"/><cfvo type=\"percent\" val=\"67\"/>"
        "</iconSet></cfRule></conditionalFormatting>";
    auto wb = Book(StylesWith(kArial10), "<sheetData>" + rows + "</sheetData>" + rules);
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].ruleLooks.size(), 3u);
    const QByteArray pdf = Print(*wb);
    const auto page = RasterPage(pdf, 1, 144);
    const auto words = PdfWords(pdf);
    if (!page || !words)
        GTEST_SKIP() << "poppler is not installed";
    // The scale: red at the lowest, green at the highest, their mix half way.
    EXPECT_TRUE(Near(page->at(CellX(1, 0.1), CellY(1)), 0xFF0000, 20)) << std::hex << page->at(CellX(1, 0.1), CellY(1));
    EXPECT_TRUE(Near(page->at(CellX(1, 0.1), CellY(10)), 0x00FF00, 20));
    EXPECT_TRUE(Near(page->at(CellX(1, 0.1), CellY(5)), 0x8E7100, 30)) << std::hex << page->at(CellX(1, 0.1), CellY(5));
    // The bars: each longer than the one above it.
    auto barEnd = [&](int row) {
        double x = CellX(2, 0.02);
        while (x < CellX(3, 0) && !Near(page->at(x, CellY(row)), 0xFFFFFF, 12))
            x += 0.5;
        return x;
    };
    for (int r = 2; r <= 10; ++r)
        EXPECT_GT(barEnd(r), barEnd(r - 1) + 2) << r;
    EXPECT_NEAR(barEnd(10) - CellX(2, 0), 0.9 * kCol, 4);
    // The lights: red, yellow, green by thirds; no values in C.
    const double light = CellX(3, 0) + 1.5 + 5;
    EXPECT_TRUE(Near(page->at(light, CellY(1)), 0xF8696B, 40)) << std::hex << page->at(light, CellY(1));
    EXPECT_TRUE(Near(page->at(light, CellY(5)), 0xFFEB84, 40)) << std::hex << page->at(light, CellY(5));
    EXPECT_TRUE(Near(page->at(light, CellY(10)), 0x63BE7B, 40)) << std::hex << page->at(light, CellY(10));
    EXPECT_FALSE(FindWord(*words, QStringLiteral("1110")));
    EXPECT_TRUE(FindWord(*words, QStringLiteral("10")));
}

namespace {

// A sheet with one chart over B2:I21 (0-based 1..9, 1..21), its plot area as given.
std::unique_ptr<Workbook> WithChart(const QByteArray& plot, bool chartSheet = false, const QByteArray& rows = {},
                                    const QByteArray& style = {}, const QByteArray& legend = {})
{
    const QByteArray frame =
        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Диаграмма\"/>"
        "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"c1\"/></a:graphicData>"
        "</a:graphic></xdr:graphicFrame>";
    const Part chart{QStringLiteral("xl/charts/chart1.xml"),
                     "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" +
                         style + "<c:chart><c:plotArea>" + plot + "</c:plotArea>" + legend +
                         "</c:chart></c:chartSpace>"};
    return WithDrawingParts("<sheetData><row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Текст")) + "</row>" + rows +
                                "</sheetData>",
                            chartSheet ? "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"9308969\" "
                                         "cy=\"6078325\"/>" +
                                             frame + "<xdr:clientData/></xdr:absoluteAnchor>"
                                       : Anchored(1, 1, 9, 21, frame),
                            {{"c1", "chart", chart}}, chartSheet);
}

// A series of the values as its part caches them, of the cells `ref` names; a literal without one.
QByteArray Series(const QList<double>& values, const char* colour = nullptr, const char* ref = nullptr,
                  const QByteArray& more = {})
{
    QByteArray pts;
    for (int i = 0; i < values.size(); ++i)
        pts += "<c:pt idx=\"" + QByteArray::number(i) + "\"><c:v>" + QByteArray::number(values[i]) + "</c:v></c:pt>";
    const QByteArray count = "<c:ptCount val=\"" + QByteArray::number(values.size()) + "\"/>";
    return "<c:ser><c:idx val=\"0\"/>" +
           (colour ? QByteArray("<c:spPr><a:solidFill><a:srgbClr val=\"") + colour + "\"/></a:solidFill></c:spPr>"
                   : QByteArray()) +
           more +
           (ref ? "<c:val><c:numRef><c:f>" + QByteArray(ref) + "</c:f><c:numCache>" + count + pts +
                      "</c:numCache></c:numRef></c:val>"
                : "<c:val><c:numLit>" + count + pts + "</c:numLit></c:val>") +
           "</c:ser>";
}

// Each column's height in the colour, left to right, scanning the frame's columns of pixels.
std::vector<double> ColumnHeights(const PdfRaster& page, uint32_t colour)
{
    std::vector<double> heights;
    bool inColumn = false;
    for (double x = CellX(2, 0); x < CellX(11, 0); x += 0.5) {
        double top = 0, bottom = 0;
        for (double y = CellY(2, 0); y < CellY(22, 0); y += 0.5)
            if (Near(page.at(x, y), colour, 40)) {
                if (!top)
                    top = y;
                bottom = y;
            }
        if (top && !inColumn)
            heights.push_back(bottom - top);
        inColumn = top > 0;
    }
    return heights;
}

// The top of the highest run of pixels near the colour in the frame's columns, and its column.
std::pair<double, double> TopOf(const PdfRaster& page, uint32_t colour)
{
    double top = 1e9, at = 0;
    for (double x = CellX(2, 0); x < CellX(11, 0); x += 0.5)
        for (double y = CellY(2, 0); y < CellY(22, 0) && y < top; y += 0.5)
            if (Near(page.at(x, y), colour, 40)) {
                top = y;
                at = x;
            }
    return {top, at};
}

}  // namespace

TEST_F(LookTest, ChartsStandWhereTheirValuesPutThem)
{
    // Columns of 10, 20 and 40 on an axis from 0 to 40: heights of a quarter, a half and the whole.
    auto wb = WithChart("<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>" +
                        Series({10, 20, 40}, "FF0000") + "</c:barChart>");
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].charts.size(), 1u);
    QStringList warnings;
    const QByteArray pdf = Print(*wb, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
    const auto page = RasterPage(pdf, 1, 144);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not installed";
    const std::vector<double> heights = ColumnHeights(*page, 0xFF0000);
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_NEAR(heights[0] / heights[2], 0.25, 0.03);
    EXPECT_NEAR(heights[1] / heights[2], 0.5, 0.03);

    // Values written at their columns: the higher the value, the higher its label.
    auto labelled = WithChart("<c:barChart><c:barDir val=\"col\"/><c:dLbls><c:showVal val=\"1\"/></c:dLbls>" +
                              Series({11, 23, 47}, "FF0000") + "</c:barChart>");
    ASSERT_TRUE(labelled);
    const auto words = PdfWords(Print(*labelled));
    REQUIRE_WORDS(words);
    // None of them is a step of the axis, which runs from 0 to 50 by 5.
    const auto ten = FindWord(*words, QStringLiteral("11")), twenty = FindWord(*words, QStringLiteral("23")),
               forty = FindWord(*words, QStringLiteral("47"));
    ASSERT_TRUE(ten && twenty && forty);
    EXPECT_LT(ten->x0, twenty->x0);
    EXPECT_LT(twenty->x0, forty->x0);
    EXPECT_GT(ten->y0, twenty->y0 + 20);
    EXPECT_GT(twenty->y0, forty->y0 + 20);

    // A sheet of one chart 733 pt wide prints it on one page.
    auto sheet = WithChart("<c:barChart><c:barDir val=\"bar\"/>" + Series({10, 20, 40}, "FF0000") + "</c:barChart>",
                           true);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->sheets()[0].charts.size(), 1u);
    const QByteArray sheetPdf = Print(*sheet);
    EXPECT_EQ(ProbePdf(sheetPdf).pages, 1);

    // A kind not drawn is one warning, its frame empty.
    auto radar = WithChart("<c:radarChart>" + Series({1, 2, 3}, "FF0000") + "</c:radarChart>");
    ASSERT_TRUE(radar);
    EXPECT_TRUE(radar->sheets()[0].charts.empty());
    warnings.clear();
    Print(*radar, &warnings);
    EXPECT_EQ(warnings.size(), 1);
    // So is a chart of more points than are drawn.
    QList<double> many;
    for (int i = 0; i < 5000; ++i)
        many << i;
    auto huge = WithChart("<c:lineChart>" + Series(many) + "</c:lineChart>");
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->sheets()[0].charts.empty());
    // Values too far apart for any steps between them print, without the chart.
    auto far = WithChart("<c:barChart><c:grouping val=\"percentStacked\"/>" + Series({1, 2}) +
                         "</c:barChart><c:lineChart>" + Series({1e300, 1}) + "</c:lineChart>");
    ASSERT_TRUE(far);
    EXPECT_EQ(ProbePdf(Print(*far)).pages, 1);
}

TEST_F(LookTest, PieSlicesFollowTheirShares)
{
    // 75 % and 25 %, from twelve o'clock clockwise: the right, bottom and left-bottom are
    // the first slice's, the upper left the second's.
    auto wb = WithChart("<c:pieChart><c:varyColors val=\"1\"/>" + Series({75, 25}) + "</c:pieChart>");
    ASSERT_TRUE(wb);
    const auto page = RasterPage(Print(*wb), 1, 144);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not installed";
    // The frame's middle, less the legend at the right.
    const double cx = (CellX(2, 0) + CellX(10, 0)) / 2 - 20, cy = (CellY(2, 0) + CellY(22, 0)) / 2, r = 40;
    const uint32_t first = 0x4472C4, second = 0xED7D31;  // the theme's first two accents
    EXPECT_TRUE(Near(page->at(cx + r, cy), first, 40)) << std::hex << page->at(cx + r, cy);
    EXPECT_TRUE(Near(page->at(cx, cy + r), first, 40)) << std::hex << page->at(cx, cy + r);
    EXPECT_TRUE(Near(page->at(cx - r * 0.7, cy - r * 0.7), second, 40))
        << std::hex << page->at(cx - r * 0.7, cy - r * 0.7);
}

TEST_F(LookTest, ChartsTakeTheirSecondAxisDatesAndValuesAsTheFileAndTheCellsSay)
{
    // Columns of 100 to 400 on the left axis (0 to 450), blue ones of 1 and 2 on the right
    // axis (0 to 2,5): the blue 2 reaches as high as the right axis' "2" stands.
    const QByteArray axes =
        "<c:catAx><c:axId val=\"1\"/><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx>"
        "<c:valAx><c:axId val=\"2\"/><c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx>"
        "<c:catAx><c:axId val=\"3\"/><c:delete val=\"1\"/><c:axPos val=\"b\"/><c:crossAx val=\"4\"/></c:catAx>"
        "<c:valAx><c:axId val=\"4\"/><c:axPos val=\"r\"/><c:crossAx val=\"3\"/></c:valAx>";
    auto wb = WithChart("<c:barChart><c:barDir val=\"col\"/>" + Series({100, 200, 400}, "FF0000") +
                        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:barChart><c:barDir val=\"col\"/>" +
                        Series({1, 2, 2}, "0000FF") + "<c:axId val=\"3\"/><c:axId val=\"4\"/></c:barChart>" + axes);
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets()[0].charts.size(), 1u);
    EXPECT_TRUE(wb->sheets()[0].charts[0].plots[1].secondary);
    const QByteArray pdf = Print(*wb);
    const auto words = PdfWords(pdf);
    REQUIRE_WORDS(words);
    const auto page = RasterPage(pdf, 1, 144);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not installed";
    const auto left = FindWord(*words, QStringLiteral("450")), right = FindWord(*words, QStringLiteral("2,5"));
    ASSERT_TRUE(left && right);
    std::optional<PdfWord> two;
    for (const PdfWord& w : *words)
        if (w.text == QLatin1String("2") && (!two || w.x0 > two->x0))
            two = w;
    ASSERT_TRUE(two);
    const auto [blueTop, blueX] = TopOf(*page, 0x0000FF);
    EXPECT_GT(right->x0, blueX);
    EXPECT_GT(two->x0, blueX);
    EXPECT_LT(left->x1, blueX);
    EXPECT_NEAR(blueTop, (two->y0 + two->y1) / 2, 2.5);
    // The red 400 stands under the left axis' top, 450.
    const auto [redTop, redX] = TopOf(*page, 0xFF0000);
    (void)redX;
    EXPECT_GT(redTop, (left->y0 + left->y1) / 2 + 3);

    // A date axis by months: the points of 15 January and 10 March 2024, and February
    // between them named though it has none.
    const QByteArray dates =
        "<c:cat><c:numRef><c:f>Лист1!$A$2:$A$3</c:f><c:numCache><c:formatCode>dd.mm.yyyy</c:formatCode>"
        "<c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>45306</c:v></c:pt><c:pt idx=\"1\"><c:v>45361</c:v></c:pt>"
        "</c:numCache></c:numRef></c:cat>";
    auto dated = WithChart(
        "<c:lineChart>" + Series({5, 7}, "00B050", nullptr, dates) +
            "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart><c:dateAx><c:axId val=\"1\"/>"
            "<c:numFmt formatCode=\"mm.yyyy\" sourceLinked=\"0\"/><c:baseTimeUnit val=\"months\"/>"
            "</c:dateAx><c:valAx><c:axId val=\"2\"/></c:valAx>",
        false, "<row r=\"2\"><c r=\"A2\"><v>45306</v></c></row><row r=\"3\"><c r=\"A3\"><v>45361</v></c></row>");
    ASSERT_TRUE(dated);
    const auto dateWords = PdfWords(Print(*dated));
    REQUIRE_WORDS(dateWords);
    const auto jan = FindWord(*dateWords, QStringLiteral("01.2024")),
               feb = FindWord(*dateWords, QStringLiteral("02.2024")),
               mar = FindWord(*dateWords, QStringLiteral("03.2024"));
    ASSERT_TRUE(jan && feb && mar);
    EXPECT_LT(jan->x1, feb->x0);
    EXPECT_LT(feb->x1, mar->x0);
    for (const PdfWord& w : *dateWords)  // the cell left of the chart prints its serial number
        EXPECT_FALSE(w.text == QLatin1String("45306") && w.x0 > CellX(2, 0)) << w.x0;

    // The cells, recalculated, rule over the cache: B4 = B2*4 computes 40 where the file
    // cached 0, so the third column is the highest, four times the first.
    const QByteArray rows = "<row r=\"2\"><c r=\"B2\"><v>10</v></c></row><row r=\"3\"><c r=\"B3\"><v>20</v></c></row>"
                            "<row r=\"4\"><c r=\"B4\"><f>B2*4</f><v>0</v></c></row>";
    auto recalculated = WithChart("<c:barChart><c:barDir val=\"col\"/>" +
                                      Series({10, 20, 0}, "FF0000", "Лист1!$B$2:$B$4") + "</c:barChart>",
                                  false, rows);
    ASSERT_TRUE(recalculated);
    xlsx::Recalculate(*recalculated, QDate(2026, 1, 1));
    // A reference to no sheet of the workbook keeps the values its part caches.
    auto elsewhere = WithChart("<c:barChart><c:barDir val=\"col\"/>" +
                                   Series({10, 20, 40}, "FF0000", "'Нет такого'!$B$2:$B$4") + "</c:barChart>",
                               false, rows);
    ASSERT_TRUE(elsewhere);
    for (const Workbook* book : {recalculated.get(), elsewhere.get()}) {
        const auto newPage = RasterPage(Print(*book), 1, 144);
        ASSERT_TRUE(newPage);
        const std::vector<double> heights = ColumnHeights(*newPage, 0xFF0000);
        ASSERT_EQ(heights.size(), 3u);
        EXPECT_NEAR(heights[0] / heights[2], 0.25, 0.03);
        EXPECT_NEAR(heights[1] / heights[2], 0.5, 0.03);
    }
}

namespace {

// The longest run of pixels near the colour along one row inside the frame, in points.
double LongestRun(const PdfRaster& page, uint32_t colour)
{
    double longest = 0;
    for (double y = CellY(2, 0); y < CellY(22, 0); y += 0.5) {
        double run = 0;
        for (double x = CellX(2, 0); x < CellX(11, 0); x += 0.5) {
            run = Near(page.at(x, y), colour, 60) ? run + 0.5 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A scatter series of its own colour at (1, 1), (2, 3), (3, 2), its line as `line` says.
QByteArray ScatterSeries(const QByteArray& line)
{
    const auto lit = [](const char* tag, std::initializer_list<int> values) {
        QByteArray pts;
        int i = 0;
        for (int v : values)
            pts += "<c:pt idx=\"" + QByteArray::number(i++) + "\"><c:v>" + QByteArray::number(v) + "</c:v></c:pt>";
        return "<c:" + QByteArray(tag) + "><c:numLit><c:ptCount val=\"3\"/>" + pts + "</c:numLit></c:" + tag + ">";
    };
    return "<c:ser><c:idx val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>" + line +
           "</c:spPr><c:marker><c:symbol val=\"circle\"/><c:size val=\"5\"/></c:marker>" + lit("xVal", {1, 2, 3}) +
           lit("yVal", {1, 3, 2}) + "</c:ser>";
}

const QByteArray kLegendRight = "<c:legend><c:legendPos val=\"r\"/></c:legend>";

}  // namespace

TEST_F(LookTest, LineAndScatterSeriesDrawAsTheirLinesAndStylesSay)
{
    // A line series' legend entry is a stretch of its line, longer than any square swatch.
    auto line = WithChart("<c:lineChart><c:ser><c:idx val=\"0\"/><c:spPr><a:ln w=\"28575\"><a:solidFill><a:srgbClr "
                          "val=\"00B050\"/></a:solidFill></a:ln></c:spPr><c:marker><c:symbol val=\"none\"/>"
                          "</c:marker><c:val><c:numLit><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>5</c:v></c:pt>"
                          "<c:pt idx=\"1\"><c:v>5</c:v></c:pt></c:numLit></c:val></c:ser></c:lineChart>",
                          false, {}, {}, kLegendRight);
    ASSERT_TRUE(line);
    const auto linePage = RasterPage(Print(*line), 1, 144);
    if (!linePage)
        GTEST_SKIP() << "pdftoppm is not installed";
    // The line of the plot runs level at 5; the legend's stands apart right of the plot.
    double plotEnd = 0, legendRun = 0;
    for (double y = CellY(2, 0); y < CellY(22, 0); y += 0.5)
        for (double x = CellX(2, 0), run = 0; x < CellX(11, 0); x += 0.5) {
            const bool green = Near(linePage->at(x, y), 0x00B050, 60);
            run = green ? run + 0.5 : 0;
            if (green && run > 100)
                plotEnd = std::max(plotEnd, x);
        }
    for (double y = CellY(2, 0); y < CellY(22, 0); y += 0.5)
        for (double x = plotEnd + 5, run = 0; x < CellX(11, 0); x += 0.5) {
            run = Near(linePage->at(x, y), 0x00B050, 60) ? run + 0.5 : 0;
            legendRun = std::max(legendRun, run);
        }
    EXPECT_GT(plotEnd, 0);
    EXPECT_GT(legendRun, 15);
    EXPECT_LT(legendRun, 30);

    // A scatter series whose line has no fill is only marked: no run longer than a marker,
    // in the plot or the legend. Joined, its line runs on between the points.
    auto marked = WithChart("<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" +
                                ScatterSeries("<a:ln w=\"28575\"><a:noFill/></a:ln>") + "</c:scatterChart>",
                            false, {}, {}, kLegendRight);
    auto joined = WithChart("<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>" +
                                ScatterSeries("<a:ln w=\"28575\"><a:solidFill><a:srgbClr val=\"0000FF\"/>"
                                              "</a:solidFill></a:ln>") +
                                "</c:scatterChart>",
                            false, {}, {}, kLegendRight);
    ASSERT_TRUE(marked && joined);
    EXPECT_TRUE(marked->sheets()[0].charts[0].plots[0].series[0].noLine);
    const auto markedPage = RasterPage(Print(*marked), 1, 144), joinedPage = RasterPage(Print(*joined), 1, 144);
    ASSERT_TRUE(markedPage && joinedPage);
    EXPECT_LT(LongestRun(*markedPage, 0x0000FF), 7);
    EXPECT_GT(LongestRun(*joinedPage, 0x0000FF), 15);

    // Without looks of their own, series take the style's: its line width by row of the
    // gallery, its colours by column, one accent shaded from darker to lighter.
    struct Case {
        const char* style;
        double width;
    };
    for (const Case& c : {Case{"", 2.25}, Case{"<c:style val=\"26\"/>", 5.25}, Case{"<c:style val=\"42\"/>", 3.75}}) {
        auto styled = WithChart("<c:lineChart>" + Series({1, 2}) + "</c:lineChart>", false, {}, c.style);
        ASSERT_TRUE(styled);
        EXPECT_DOUBLE_EQ(styled->sheets()[0].charts[0].plots[0].series[0].lineWidth, c.width) << c.style;
    }
    auto oneAccent = WithChart("<c:barChart>" + Series({1, 2}) + Series({2, 3}) + Series({3, 4}) + "</c:barChart>",
                               false, {}, "<c:style val=\"3\"/>");
    ASSERT_TRUE(oneAccent);
    const std::vector<uint32_t>& shades = oneAccent->sheets()[0].charts[0].accents;
    ASSERT_EQ(shades.size(), 3u);
    const auto light = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    EXPECT_EQ(shades[1], 0xFF4472C4u);  // the first accent itself in the middle
    EXPECT_LT(light(shades[0]), light(shades[1]));
    EXPECT_GT(light(shades[2]), light(shades[1]));
    // The dark row: white texts on black, light greys for the series.
    auto dark = WithChart("<c:lineChart>" + Series({1, 2}) + "</c:lineChart>", false, {}, "<c:style val=\"42\"/>");
    ASSERT_TRUE(dark);
    const xlsx::Chart& night = dark->sheets()[0].charts[0];
    EXPECT_EQ(night.chartFill, 0xFF000000u);
    EXPECT_EQ(night.ink, 0xFFFFFFFFu);
    EXPECT_GT(light(night.accents[0]), 3 * 0xE0);
    // The outlined row draws bars with a darker line; gridlines only where the axis has them.
    auto outlined = WithChart("<c:barChart>" + Series({1, 2}, "4472C4") +
                                  "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:catAx><c:axId val=\"1\"/>"
                                  "</c:catAx><c:valAx><c:axId val=\"2\"/><c:majorGridlines/></c:valAx>",
                              false, {}, "<c:style val=\"34\"/>");
    ASSERT_TRUE(outlined && oneAccent);
    const xlsx::Chart& lined = outlined->sheets()[0].charts[0];
    ASSERT_TRUE(lined.plots[0].series[0].outline);
    EXPECT_LT(light(*lined.plots[0].series[0].outline), light(0xFF4472C4u));
    EXPECT_TRUE(lined.gridColor);
    EXPECT_FALSE(oneAccent->sheets()[0].charts[0].gridColor);
}

TEST_F(LookTest, SeriesWithoutNamesAreNamedAfterTheirCells)
{
    // As LibreOffice names them: after the column or the row of their values; a literal
    // gets its place among the series.
    struct Case {
        const char* ref;
        QStringList words;
    };
    const Case cases[] = {
        {"Лист1!$C$2:$C$4", {QStringLiteral("Столбец"), QStringLiteral("C")}},
        {"Лист1!$B$3:$D$3", {QStringLiteral("Строка"), QStringLiteral("3")}},
        {nullptr, {QStringLiteral("Ряд1")}},
    };
    for (const Case& c : cases) {
        auto wb = WithChart("<c:barChart><c:barDir val=\"col\"/>" + Series({1, 2, 3}, "FF0000", c.ref) +
                                "</c:barChart>",
                            false, {}, {}, kLegendRight);
        ASSERT_TRUE(wb);
        const auto words = PdfWords(Print(*wb));
        REQUIRE_WORDS(words);
        for (const QString& w : c.words)
            EXPECT_TRUE(FindWord(*words, w)) << qPrintable(w) << " of " << (c.ref ? c.ref : "a literal");
    }
}

TEST_F(LookTest, AreasStandOnTheTicksTheFirstInFront)
{
    // Red areas of 4 over blue ones of 2, the value axis crossing on the categories: the red
    // one runs from the plot's left edge, right of the axis' numbers, and hides the blue one.
    auto wb = WithChart("<c:areaChart><c:grouping val=\"standard\"/>" + Series({4, 4, 4}, "FF0000") +
                        Series({2, 2, 2}, "0000FF") +
                        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:areaChart><c:catAx><c:axId val=\"1\"/></c:catAx>"
                        "<c:valAx><c:axId val=\"2\"/><c:crossBetween val=\"midCat\"/></c:valAx>");
    ASSERT_TRUE(wb);
    EXPECT_FALSE(wb->sheets()[0].charts[0].betweenCategories);
    const QByteArray pdf = Print(*wb);
    const auto words = PdfWords(pdf);
    REQUIRE_WORDS(words);
    const auto page = RasterPage(pdf, 1, 144);
    if (!page)
        GTEST_SKIP() << "pdftoppm is not installed";
    double redLeft = 1e9;
    int blue = 0;
    for (double y = CellY(2, 0); y < CellY(22, 0); y += 0.5)
        for (double x = CellX(2, 0); x < CellX(11, 0); x += 0.5) {
            redLeft = Near(page->at(x, y), 0xFF0000, 40) ? std::min(redLeft, x) : redLeft;
            blue += Near(page->at(x, y), 0x0000FF, 40) ? 1 : 0;
        }
    const auto zero = FindWord(*words, QStringLiteral("0"));
    ASSERT_TRUE(zero);
    EXPECT_GT(redLeft, zero->x1);
    EXPECT_LT(redLeft, zero->x1 + 10);
    EXPECT_EQ(blue, 0);
}
