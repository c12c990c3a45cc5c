// Workbooks made to hurt: too much of one thing, parts that inflate far beyond their
// size, XML nested without end. Each is refused with a message naming the limit, or
// read and printed, on a stack as small as a Windows main thread's.
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/SmallStack.h"
#include "report/xlsx/Formula.h"
#include "report/xlsx/Limits.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace xlsx;

namespace {

QByteArray Repeat(const QByteArray& item, long long n)
{
    QByteArray out;
    out.reserve(qsizetype(item.size() * n));
    for (long long i = 0; i < n; ++i)
        out += item;
    return out;
}

QByteArray Numbered(const char* pattern, long long n)
{
    QByteArray out;
    for (long long i = 0; i < n; ++i)
        out += QByteArray(pattern).replace("#", QByteArray::number(i + 1));
    return out;
}

// n cells in rows of a thousand.
QByteArray Cells(long long n)
{
    QByteArray rows = "<sheetData>";
    for (long long at = 0; at < n; at += 1000)
        rows += "<row>" + Repeat("<c><v>1</v></c>", std::min<long long>(1000, n - at)) + "</row>";
    return rows + "</sheetData>";
}

std::vector<Part> OneSheet(const QByteArray& body, const QByteArray& names = {}, const QByteArray& strings = {})
{
    return BookParts({{QStringLiteral("Лист1"), body}}, 0, names, strings);
}

void SetPart(std::vector<Part>& parts, const QString& name, const QByteArray& data)
{
    for (Part& p : parts)
        if (p.name == name) {
            p.data = data;
            return;
        }
    parts.push_back({name, data});
}

std::vector<Part> WithStyles(const QByteArray& list)
{
    auto parts = OneSheet("<sheetData/>");
    SetPart(parts, QStringLiteral("xl/styles.xml"),
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + list +
                "</styleSheet>");
    return parts;
}

QByteArray Relationship(const char* id, const char* type, const char* target)
{
    return QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"") +
           id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/" +
           type + "\" Target=\"" + target + "\"/></Relationships>";
}

std::vector<Part> WithPictures(long long n)
{
    auto parts = OneSheet("<sheetData/><drawing r:id=\"d\"/>");
    SetPart(parts, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
            Relationship("d", "drawing", "../drawings/drawing1.xml"));
    SetPart(parts, QStringLiteral("xl/drawings/drawing1.xml"),
            "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">" +
                Repeat("<xdr:twoCellAnchor/>", n) + "</xdr:wsDr>");
    return parts;
}

// One picture, a PNG whose header says it is n / 4 pixels wide: n bytes decoded.
std::vector<Part> WithPictureOf(long long n)
{
    auto parts = WithPictures(0);
    SetPart(parts, QStringLiteral("xl/drawings/drawing1.xml"),
            "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">"
            "<xdr:twoCellAnchor><xdr:pic><xdr:blipFill><a:blip r:embed=\"i\"/></xdr:blipFill></xdr:pic>"
            "</xdr:twoCellAnchor></xdr:wsDr>");
    SetPart(parts, QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), Relationship("i", "image", "../media/a.png"));
    const auto width = uint32_t((n + 3) / 4);
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {width, 1u})
        for (int shift : {24, 16, 8, 0})
            png += char((v >> shift) & 0xFF);
    SetPart(parts, QStringLiteral("xl/media/a.png"), png + QByteArray(20, '\0'));
    return parts;
}

std::vector<Part> WithParts(long long n, qsizetype bytes)
{
    auto parts = OneSheet("<sheetData/>");
    for (long long i = qsizetype(parts.size()); i < n; ++i)
        parts.push_back({QStringLiteral("xl/extra%1.bin").arg(i), QByteArray(bytes, ' ')});
    return parts;
}

struct LimitCase {
    Limit limit;
    std::function<std::vector<Part>(long long)> make;  // a workbook holding n of the thing
    bool atLimitToo = true;                            // the limit itself is read: cheap enough to try
};

const LimitCase kLimitCases[] = {
    {Limit::Cells, [](long long n) { return OneSheet(Cells(n)); }},
    {Limit::Formulas,
     [](long long n) {
         return OneSheet("<sheetData>" + Numbered("<row r=\"#\"><c><f>1+1</f></c></row>", n) + "</sheetData>");
     }},
    {Limit::FormulaLength,
     [](long long n) { return OneSheet("<sheetData><row><c><f>" + Repeat("1", n) + "</f></c></row></sheetData>"); }},
    {Limit::FormulaLength,
     [](long long n) {
         return OneSheet("<sheetData/>", "<definedName name=\"long\">" + Repeat("1", n) + "</definedName>");
     }},
    {Limit::FormulaLength,
     [](long long n) {
         return OneSheet("<sheetData/><conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" dxfId=\"0\">"
                         "<formula>" +
                         Repeat("1", n) + "</formula></cfRule></conditionalFormatting>");
     }},
    {Limit::Texts, [](long long n) { return OneSheet(Cells(1), {}, Repeat("<si><t>x</t></si>", n)); }},
    {Limit::TextLength,
     [](long long n) {
         return OneSheet("<sheetData><row><c t=\"inlineStr\"><is><t>" + QByteArray(qsizetype(n), 'x') +
                         "</t></is></c></row></sheetData>");
     }},
    {Limit::TextLength,
     [](long long n) { return OneSheet(Cells(1), {}, "<si>" + Repeat("<r><rPr><b/></rPr><t/></r>", n) + "</si>"); }},
    {Limit::Styles, [](long long n) { return WithStyles("<cellXfs>" + Repeat("<xf/>", n) + "</cellXfs>"); }},
    {Limit::Styles, [](long long n) { return WithStyles("<fonts>" + Repeat("<font/>", n) + "</fonts>"); }},
    {Limit::Styles,
     [](long long n) {
         return WithStyles("<numFmts>" + Numbered("<numFmt numFmtId=\"#\" formatCode=\"0\"/>", n) + "</numFmts>");
     }},
    {Limit::ColumnSpans,
     [](long long n) { return OneSheet("<cols>" + Repeat("<col min=\"1\" max=\"1\"/>", n) + "</cols><sheetData/>"); }},
    {Limit::Merges,
     [](long long n) {
         return OneSheet("<sheetData/><mergeCells>" + Numbered("<mergeCell ref=\"A#:B#\"/>", n) + "</mergeCells>");
     }},
    {Limit::CondRules,
     [](long long n) {
         return OneSheet("<sheetData/><conditionalFormatting sqref=\"A1\">" +
                         Repeat("<cfRule type=\"expression\" dxfId=\"0\"><formula>1</formula></cfRule>", n) +
                         "</conditionalFormatting>");
     }},
    {Limit::CondRanges,
     [](long long n) {
         return OneSheet(
             "<sheetData/><conditionalFormatting sqref=\"" + Numbered("A# ", n).trimmed() +
             "\"><cfRule type=\"expression\" dxfId=\"0\"><formula>1</formula></cfRule></conditionalFormatting>");
     }},
    {Limit::Breaks,
     [](long long n) { return OneSheet("<sheetData/><rowBreaks>" + Numbered("<brk id=\"#\"/>", n) + "</rowBreaks>"); }},
    {Limit::Names,
     [](long long n) { return OneSheet("<sheetData/>", Numbered("<definedName name=\"n#\">1</definedName>", n)); }},
    {Limit::Sheets,
     [](long long n) {
         std::vector<TestSheet> sheets;
         for (long long i = 0; i < n; ++i)
             sheets.push_back({QStringLiteral("Л%1").arg(i), "<sheetData/>"});
         return BookParts(sheets);
     }},
    {Limit::Pictures, WithPictures},
    {Limit::PictureBytes, WithPictureOf},
    {Limit::Markup, [](long long n) { return OneSheet("<sheetData/>" + Repeat("<x/>", n - 4)); }, false},
    {Limit::Parts, [](long long n) { return WithParts(n, 1); }},
    {Limit::PartBytes,
     [](long long n) {
         auto parts = OneSheet("<sheetData/>");
         parts.push_back({QStringLiteral("xl/bomb.xml"), QByteArray(qsizetype(n), ' ')});
         return parts;
     },
     false},
    {Limit::PackageBytes, [](long long n) { return WithParts(12, qsizetype(n / 5 + 1)); }, false},
};

QString OpenError(const std::vector<Part>& parts)
{
    auto wb = Workbook::fromBytes(Pack(parts), QStringLiteral("hostile.xlsx"));
    return wb.ok() ? QString() : wb.error().message;
}

}  // namespace

TEST(Hostile, EachLimitRefusesNamingItAndHoldsAtItself)
{
    for (const LimitCase& c : kLimitCases) {
        const long long max = MaxOf(c.limit);
        SCOPED_TRACE(OverLimit(c.limit).toStdString());
        const QString over = OpenError(c.make(max + 1));
        EXPECT_TRUE(over.startsWith(kMsgTooLarge)) << over.toStdString();
        EXPECT_TRUE(over.contains(OverLimit(c.limit))) << over.toStdString();
        if (c.atLimitToo) {
            EXPECT_EQ(OpenError(c.make(max)).toStdString(), "");
        }
    }
}

// A header that claims a small part over a huge one is found out while inflating,
// after the bytes it claimed, not once the whole has been inflated.
TEST(Hostile, PartLongerThanItsHeaderSaysIsDamaged)
{
    auto parts = OneSheet("<sheetData/>");
    parts.push_back({QStringLiteral("xl/bomb.xml"), QByteArray(qsizetype(MaxOf(Limit::PartBytes)) * 2, ' ')});
    QByteArray zip = Pack(parts);
    const QByteArray name = "xl/bomb.xml";
    int patched = 0;
    for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
        // The local header holds the size 8 bytes before its name's length, the central one 22.
        const bool local = at >= 30 && zip.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4);
        const bool central = at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        if (!local && !central)
            continue;
        const qsizetype size = at - (local ? 30 - 22 : 46 - 24);
        const char claimed[4] = {char(0xE8), 3, 0, 0};  // 1000
        zip.replace(size, 4, claimed, 4);
        ++patched;
    }
    ASSERT_EQ(patched, 2);
    auto wb = Workbook::fromBytes(zip, QStringLiteral("bomb.xlsx"));
    ASSERT_FALSE(wb.ok());
    EXPECT_TRUE(wb.error().message.contains(QStringLiteral("часть «xl/bomb.xml» повреждена")))
        << wb.error().message.toStdString();
}

// Copies of one workbook, as the report's threads fill them: what one writes, neither
// the original nor another copy sees, and the saved workbook is the same as a fresh one's.
TEST(Workbook, CopiesShareTheOriginalUntilTheyWrite)
{
    const auto parts = OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">A1*2</f>"
        "<v>2</v></c></row><row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>10</v></c></row>"
        "</sheetData>");
    auto original = OpenParts(parts);
    ASSERT_TRUE(original);
    const QByteArray before = *original->saveBytes();

    auto first = original->copy(), second = original->copy();
    ASSERT_FALSE(first->setText(1, 2, QStringLiteral("поверх формулы")));
    ASSERT_FALSE(first->setNumber(3, 1, 7));
    ASSERT_FALSE(second->setNumber(1, 1, 4));
    (void)Recalculate(*second, QDate(2024, 1, 1));

    const Sheet& o = original->sheets()[0];
    EXPECT_EQ(o.cell(1, 2)->value.number, 2);
    EXPECT_EQ(o.cell(3, 1), nullptr);
    EXPECT_EQ(o.formulas.at({2, 2}).kind, CellFormula::Shared);
    EXPECT_EQ(*original->saveBytes(), before);
    EXPECT_EQ(first->sheets()[0].formulas.at({2, 2}).text, QStringLiteral("A2*2"));
    EXPECT_EQ(second->sheets()[0].cell(1, 2)->value.number, 8);
    EXPECT_EQ(second->sheets()[0].cell(3, 1), nullptr);

    auto fresh = OpenParts(parts);
    ASSERT_FALSE(fresh->setText(1, 2, QStringLiteral("поверх формулы")));
    ASSERT_FALSE(fresh->setNumber(3, 1, 7));
    EXPECT_EQ(*first->saveBytes(), *fresh->saveBytes());
    auto reread = Workbook::fromBytes(*first->saveBytes());
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ((*reread)->sheets()[0].cell(1, 2)->value.text, QStringLiteral("поверх формулы"));
    EXPECT_EQ((*reread)->sheets()[0].formulas.at({2, 2}).text, QStringLiteral("A2*2"));
}

// ------------------------------------------------------------ a small stack

namespace {

constexpr int kDepth = 200000;

QByteArray Nest(const QByteArray& tag) { return Repeat("<" + tag + ">", kDepth) + Repeat("</" + tag + ">", kDepth); }

// Runs f on a thread with a stack of 1 MB, the main thread's on Windows.
void OnSmallStack(const std::function<void()>& f) { RunOnSmallStack(f, 1u << 20); }

}  // namespace

TEST(Hostile, DeeplyNestedXmlReadsPrintsAndSavesOnAOneMegabyteStack)
{
    struct Case {
        const char* where;
        std::vector<Part> parts;
    };
    auto inPart = [](const QString& name, const QByteArray& at, const QByteArray& tag) {
        auto parts = OneSheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>", {},
                              "<si><t>x</t></si>");
        for (Part& p : parts)
            if (p.name == name)
                p.data.replace(p.data.indexOf(at), at.size(), at + Nest(tag));
        return parts;
    };
    const Case cases[] = {
        {"a cell", inPart(QStringLiteral("xl/worksheets/sheet1.xml"), "<c r=\"A1\" t=\"s\">", "c")},
        {"a row", inPart(QStringLiteral("xl/worksheets/sheet1.xml"), "<row r=\"1\">", "row")},
        {"the sheet", inPart(QStringLiteral("xl/worksheets/sheet1.xml"), "<sheetData>", "sheetData")},
        {"a shared string", inPart(QStringLiteral("xl/sharedStrings.xml"), "<si>", "r")},
        {"the string table", inPart(QStringLiteral("xl/sharedStrings.xml"), "<si><t>x</t></si>", "si")},
        {"a font", inPart(QStringLiteral("xl/styles.xml"), "<font>", "font")},
        {"a cell format", inPart(QStringLiteral("xl/styles.xml"), "<cellXfs>", "xf")},
        {"the workbook", inPart(QStringLiteral("xl/workbook.xml"), "<sheets>", "sheets")},
        {"the relationships",
         inPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">",
                "Relationship")},
        {"the content types",
         inPart(QStringLiteral("[Content_Types].xml"),
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">", "Override")},
        {"the theme", inPart(QStringLiteral("xl/theme/theme1.xml"), "<a:clrScheme name=\"T\">", "a:dk1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QByteArray zip = Pack(c.parts);
        bool done = false;
        OnSmallStack([&] {
            auto wb = Workbook::fromBytes(zip, QStringLiteral("deep.xlsx"));
            if (wb.ok()) {
                (void)(*wb)->setText(1, 1, QStringLiteral("ООО Ромашка"));
                (void)Recalculate(**wb, QDate(2024, 1, 1));
                (void)pdf::RenderPdf(**wb);
                (void)(*wb)->saveBytes();
            }
            done = true;
        });
        EXPECT_TRUE(done);
    }
}
