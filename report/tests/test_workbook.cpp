// The workbook as a reader of OOXML sees it: sheets, cells, formats, page set-up;
// filling cells keeps their formats; bad packages give errors, never crashes.
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/xlsx/Numbers.h"

#include <clocale>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace xlsx;

namespace {

// Loads workbooks from the shipped template, a LibreOffice file and packages built in memory, then
// checks the sheets, cells and styles that come out. Tests that write set cells or build a simple
// workbook, save to bytes and read those bytes back, so that both directions are covered together.
// Further tests take the pieces alone: cell references, number reading and display, and the zip
// package with its damaged forms. This helper gives a shared empty cell for an absent one, so the
// checks need no null test; the sheet index must be valid.
const Cell& At(const Workbook& wb, int sheet, const char* ref)
{
    int r = 0, c = 0;
    EXPECT_TRUE(ParseCellRef(QString::fromLatin1(ref), r, c)) << ref;
    static const Cell empty;
    const Cell* cell = wb.sheets()[sheet].cell(r, c);
    return cell ? *cell : empty;
}

// The error is asked for just when the open failed. Callers assert on the null that then comes
// back.
std::unique_ptr<Workbook> OpenFile(const QString& path)
{
    auto r = Workbook::open(path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : qPrintable(r.error().message));
    return r.ok() ? std::move(r.value()) : nullptr;
}

}  // namespace

TEST(CellRef, ParsesAndFormatsReferences)
{
    // Columns count in base 26 with A as 1: AB is 1*26 + 2 = 28, and XFD is 24*676 + 6*26 + 4 =
    // 16384, the last column. XFE and row 1048577 lie one past the limits and must be refused, as
    // must row 0 and trailing letters.
    struct Case {
        const char* text;
        bool ok;
        int row, col;
    } cases[] = {
        {"A1", true, 1, 1},    {"D86", true, 86, 4}, {"$AB$12", true, 12, 28},  {"XFD1048576", true, 1048576, 16384},
        {"XFE1", false, 0, 0}, {"A0", false, 0, 0},  {"A1048577", false, 0, 0}, {"1A", false, 0, 0},
        {"", false, 0, 0},     {"A1B", false, 0, 0},
    };
    for (const Case& c : cases) {
        int r = 0, col = 0;
        EXPECT_EQ(ParseCellRef(QString::fromLatin1(c.text), r, col), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r, c.row) << c.text;
            EXPECT_EQ(col, c.col) << c.text;
            // Row and column carry no dollar signs, so these are stripped from both sides before
            // the round trip is compared.
            EXPECT_EQ(CellRef(r, col).remove(u'$'), QString::fromLatin1(c.text).remove(u'$'));
        }
    }
}

TEST(Workbook, ReadsTheShippedTemplate)
{
    auto wb = OpenFile(SourceFile("Template_rep/Template_rep.xltx"));
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets().size(), 2u);
    EXPECT_EQ(wb->activeSheet(), 0);
    const Sheet& form = wb->sheets()[0];
    EXPECT_EQ(form.name, QStringLiteral("ОРГЛИСТ"));
    EXPECT_EQ(form.state, SheetState::Visible);
    EXPECT_EQ(wb->sheets()[1].state, SheetState::Hidden);
    ASSERT_TRUE(form.printArea);
    // A Range is first row, first column, last row, last column, so this one is A1:D86.
    EXPECT_EQ(*form.printArea, (Range{1, 1, 86, 4}));
    EXPECT_EQ(form.page.paperSize, 9);
    EXPECT_TRUE(form.page.fitToPage);
    EXPECT_EQ(form.page.fitToWidth, 1);
    // Zero leaves the height free: the form is fitted to one page across and takes as many pages
    // down as it needs.
    EXPECT_EQ(form.page.fitToHeight, 0);
    EXPECT_EQ(form.page.oddFooter, QStringLiteral("&C&8Страница &P из &N"));
    EXPECT_NE(form.mergeAt(2, 3), nullptr);

    const Cell& title = At(*wb, 0, "A1");
    EXPECT_EQ(title.value.kind, CellValue::Text);
    EXPECT_EQ(title.value.text, QStringLiteral("ОРГЛИСТ"));
    // Formats are reached by index: the cell names a cell style, and the cell style names its
    // font, fill, border and number format.
    const Font& f = wb->styles().font(wb->styles().cellStyle(title.style).font);
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.name, QStringLiteral("Arial"));
    // Every labelled row of the cell map has its label in B (or A for the wide rows).
    for (const char* ref : {"B8", "B12", "B14", "B20", "B23", "C35", "C74", "A75"})
        EXPECT_EQ(At(*wb, 0, ref).value.kind, CellValue::Text) << ref;
}

TEST(Workbook, ReadsWhatLibreOfficeWrites)
{
    // lo_fixture.xlsx is lo_fixture.fods converted by soffice --convert-to xlsx.
    auto wb = OpenFile(SourceFile("report/tests/data/lo_fixture.xlsx"));
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheets().size(), 2u);
    EXPECT_EQ(wb->sheets()[0].name, QStringLiteral("Итоги"));
    EXPECT_EQ(wb->sheets()[1].state, SheetState::Hidden);
    const Sheet& sh = wb->sheets()[0];
    ASSERT_TRUE(sh.printArea);
    EXPECT_EQ(*sh.printArea, (Range{1, 1, 6, 3}));
    // The one merge is A1:C1, with the heading in its first cell.
    EXPECT_EQ(sh.merges, std::vector<Range>{(Range{1, 1, 1, 3})});
    EXPECT_TRUE(sh.col(2).hidden);
    EXPECT_FALSE(sh.col(3).hidden);
    EXPECT_NEAR(sh.col(3).width, 25.54, 1e-9);
    EXPECT_TRUE(sh.row(3).hidden);
    EXPECT_NEAR(sh.row(1).height, 22.7, 1e-9);

    const Cell& head = At(*wb, 0, "A1");
    EXPECT_EQ(head.value.text, QStringLiteral("Сводка по району"));
    const CellStyle& hs = wb->styles().cellStyle(head.style);
    const Font& hf = wb->styles().font(hs.font);
    EXPECT_TRUE(hf.bold);
    EXPECT_EQ(hf.size, 12);
    // Colours are held as alpha, red, green, blue, so the leading FF means opaque and C0 is the
    // red part.
    EXPECT_EQ(hf.color.argb, 0xFFC00000u);
    EXPECT_TRUE(wb->styles().fill(hs.fill).solid);
    EXPECT_EQ(wb->styles().fill(hs.fill).color.argb, 0xFFFFFF00u);
    EXPECT_EQ(hs.h, HAlign::Center);
    EXPECT_EQ(hs.v, VAlign::Center);

    const Cell& num = At(*wb, 0, "C2");
    EXPECT_EQ(num.value.kind, CellValue::Number);
    EXPECT_EQ(num.value.number, 1234.5);
    // The style holds a number format id, which formatCode turns into the pattern itself.
    EXPECT_EQ(wb->styles().formatCode(wb->styles().cellStyle(num.style).numFmt), QStringLiteral("0.00"));
    EXPECT_EQ(wb->styles().border(wb->styles().cellStyle(num.style).border).bottom.color.argb, 0xFF0000FFu);

    const Cell& rich = At(*wb, 0, "A4");
    EXPECT_EQ(rich.value.text, QStringLiteral("жирно курсив"));
    // The cell text joins both runs, while each run keeps its own font; the italic shows in the
    // second one alone.
    ASSERT_EQ(rich.value.runs.size(), 2);
    EXPECT_FALSE(rich.value.runs[0].font->italic);
    EXPECT_TRUE(rich.value.runs[1].font->italic);

    EXPECT_EQ(At(*wb, 0, "C4").value.kind, CellValue::Bool);
    EXPECT_EQ(At(*wb, 0, "C5").value.number, -42);
    EXPECT_TRUE(wb->styles().cellStyle(At(*wb, 0, "A5").style).wrap);
    // An error value has a kind of its own, apart from text and numbers.
    EXPECT_EQ(At(*wb, 0, "C6").value.kind, CellValue::ErrorValue);
    // Hidden sheets are read like visible ones; hiding is just a state on the sheet.
    EXPECT_EQ(At(*wb, 1, "A1").value.text, QStringLiteral("не печатать"));
}

TEST(Workbook, ResolvesThemeAndIndexedColours)
{
    auto wb = OpenParts(
        BookParts({{QStringLiteral("Л"), "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"/></row></sheetData>"}}));
    ASSERT_TRUE(wb);
    // The darkening halves the lightness, not each channel. Halving 44, 72 and C4 one by one would
    // give 223962; halving the lightness at the same hue and saturation gives 203864, the value
    // expected below.
    const CellStyle& st = wb->styles().cellStyle(1);
    // accent1 4472C4 darkened by half.
    EXPECT_EQ(wb->styles().font(st.font).color.argb, 0xFF203864u);
    EXPECT_EQ(wb->styles().fill(st.fill).color.argb, 0xFFFFFF00u);  // palette 13
    EXPECT_EQ(wb->styles().border(st.border).bottom.style, BorderStyle::Double);
}

TEST(Numbers, ReadWithAPointAsFilesHoldThem)
{
    // An empty optional marks text that must be refused, and two empty optionals compare equal, so
    // one check serves both sorts of case.
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"7.7109375", 7.7109375},
        {"25.5", 25.5},
        {" 0.787\n", 0.787},
        {"+7", 7},
        {"-1E-3", -0.001},
        {".5", 0.5},
        {"12", 12},
        {"1,5", {}},
        {"25.5pt", {}},
        {"", {}},
        {" ", {}},
        {"+-1", {}},
        {"0x10", {}},
        {"nan", {}},
        {"inf", {}},
        {"1e999", {}},
    };
    // Blanks around a number are allowed, but the rest must be a number to its end: 25.5pt is
    // refused, not read as 25.5. A value too large for a double, 1e999, is refused instead of
    // becoming infinity.
    for (const Case& c : cases)
        EXPECT_EQ(ReadNumber(c.text), c.value) << c.text;
}

// The users' locale has a decimal comma; a workbook's fractions must not stop at the point.
TEST(Workbook, ReadsFractionsInTheUsersLocale)
{
    // With a decimal point in the C locale this test would prove nothing: a reader that follows
    // the locale stops at the point only where a comma is expected, reading 7.7109375 as 7.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the tests run in the users' locale";
    auto parts = BookParts(
        {{QStringLiteral("Л"),
          "<sheetFormatPr defaultRowHeight=\"12.75\" defaultColWidth=\"9.140625\"/>"
          "<cols><col min=\"1\" max=\"1\" width=\"7.7109375\" customWidth=\"1\"/></cols>"
          "<sheetData><row r=\"1\" ht=\"25.5\" customHeight=\"1\"><c r=\"A1\" s=\"1\"><v>1250.5</v></c>"
          "</row></sheetData>"
          "<pageMargins left=\"0.787\" right=\"0.39370078740157\" top=\"0.5\" bottom=\"1.5\" "
          "header=\"0.3\" footer=\"0.25\"/><pageSetup paperWidth=\"210.5mm\" paperHeight=\"29.7cm\"/>"}});
    // The built style sheet has a whole font size, so a fraction is put in to bring fonts under
    // the same check. If the text to replace were not found, the size check below would fail.
    for (xlsx::Part& p : parts)
        if (p.name == QLatin1String("xl/styles.xml"))
            p.data.replace("<sz val=\"14\"/>", "<sz val=\"10.5\"/>");
    auto wb = OpenParts(parts);
    ASSERT_TRUE(wb);
    const Sheet& sh = wb->sheets()[0];
    EXPECT_EQ(sh.defaultRowHeight, 12.75);
    EXPECT_EQ(sh.defaultColWidth, 9.140625);
    EXPECT_EQ(sh.col(1).width, 7.7109375);
    EXPECT_EQ(sh.row(1).height, 25.5);
    EXPECT_EQ(At(*wb, 0, "A1").value.number, 1250.5);
    EXPECT_EQ(wb->styles().font(wb->styles().cellStyle(1).font).size, 10.5);
    const PageSetup& p = sh.page;
    EXPECT_EQ(p.left, 0.787);
    EXPECT_EQ(p.right, 0.39370078740157);
    EXPECT_EQ(p.bottom, 1.5);
    EXPECT_EQ(p.footer, 0.25);
    // Paper sizes carry their unit and are turned into millimetres: 210.5mm stays as it is, and
    // 29.7cm becomes 297.
    EXPECT_EQ(p.paperWidthMm, 210.5);
    EXPECT_EQ(p.paperHeightMm, 297);
}

TEST(Workbook, SetCellsKeepTheirFormatAndSurviveSaving)
{
    // The second sheet is made active because the setters take no sheet and write to the active
    // one. Its column 3, row 5 and single cells carry different styles, so the style found later
    // shows where it was taken from.
    auto parts = BookParts(
        {{QStringLiteral("Первый"), "<sheetData/>"},
         {QStringLiteral("Второй"),
          "<cols><col min=\"3\" max=\"3\" width=\"20\" style=\"3\"/></cols><sheetData>"
          "<row r=\"2\"><c r=\"B2\" s=\"1\"><v>5</v></c></row>"
          "<row r=\"5\" s=\"2\" customFormat=\"1\"><c r=\"D5\" s=\"1\"><f>B2*2</f><v>10</v></c></row>"
          "</sheetData>"}},
        /*activeTab=*/1);
    // The chain lists D5 as a formula cell. Once D5 holds a plain value the entry no longer fits,
    // so the part must not be saved.
    parts.push_back(
        {QStringLiteral("xl/calcChain.xml"),
         "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"D5\" i=\"2\"/></calcChain>"});
    auto wb = OpenParts(parts);
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->activeSheet(), 1);
    // The setters return an error or nothing, so false means the cell was written. Row comes
    // before column, and 2, 2 is B2.
    EXPECT_FALSE(wb->setText(2, 2, QStringLiteral("  да  ")));     // existing cell
    EXPECT_FALSE(wb->setNumber(5, 4, 10.0));                       // formula replaced by a value
    EXPECT_FALSE(wb->setText(5, 1, QStringLiteral("строка")));     // new cell in a formatted row
    EXPECT_FALSE(wb->setNumber(9, 3, -7));                         // new row, formatted column
    EXPECT_FALSE(wb->setText(3, 6, QStringLiteral("<&>")));        // new row between others
    EXPECT_FALSE(wb->setText(3, 7, QStringLiteral("a\rb\r\nc")));  // a raw CR would come back a LF
    // Rows and columns count from 1, and 16385 is one past XFD, so both calls must be refused.
    EXPECT_TRUE(wb->setText(0, 1, QStringLiteral("x")));
    EXPECT_TRUE(wb->setText(1, 16385, QStringLiteral("x")));

    auto saved = wb->saveBytes();
    ASSERT_TRUE(saved.ok()) << qPrintable(saved.error().message);
    auto back = Workbook::fromBytes(*saved);
    ASSERT_TRUE(back.ok()) << qPrintable(back.error().message);
    const Workbook& b = **back;
    // The unused half of each value is checked too: text cells must have number 0 and number cells
    // no text, so nothing of an old value is left. The styles show the order of choice: an
    // existing cell keeps its own 1, A5 takes 2 from its row, C9 takes 3 from its column, and F3
    // with neither gets 0.
    struct Expect {
        const char* ref;
        CellValue::Kind kind;
        const char* text;
        double number;
        int style;
    } cases[] = {
        {"B2", CellValue::Text, "  да  ", 0, 1}, {"D5", CellValue::Number, "", 10, 1},
        {"A5", CellValue::Text, "строка", 0, 2}, {"C9", CellValue::Number, "", -7, 3},
        {"F3", CellValue::Text, "<&>", 0, 0},    {"G3", CellValue::Text, "a\rb\r\nc", 0, 0},
    };
    for (const Expect& e : cases) {
        const Cell& c = At(b, 1, e.ref);
        EXPECT_EQ(c.value.kind, e.kind) << e.ref;
        EXPECT_EQ(c.value.text, QString::fromUtf8(e.text)) << e.ref;
        EXPECT_EQ(c.value.number, e.number) << e.ref;
        EXPECT_EQ(c.style, e.style) << e.ref;
    }
    // Saved as a workbook, not a template; the stale calculation chain is gone.
    std::vector<Part> out;
    // Read as bare parts, since the content types and the part list cannot be seen through
    // Workbook.
    ASSERT_FALSE(ReadPackage(*saved, out));
    // The content types must be the first part in the package.
    EXPECT_EQ(out.front().name, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(out.front().data.contains("spreadsheetml.sheet.main+xml"));
    EXPECT_FALSE(out.front().data.contains("template.main+xml"));
    for (const Part& p : out)
        EXPECT_NE(p.name, QStringLiteral("xl/calcChain.xml"));
}

TEST(Workbook, BadPackagesGiveErrors)
{
    // Takes one part out of a book that is otherwise whole, so the error can come from that
    // absence alone.
    auto without = [](const char* name) {
        auto parts = BookParts({{QStringLiteral("Л"), "<sheetData/>"}});
        std::erase_if(parts, [&](const Part& p) { return p.name == QLatin1String(name); });
        return Pack(parts);
    };
    // Does the same with a part that is present but holds the wrong data.
    auto spoiled = [](const char* name, const QByteArray& data) {
        auto parts = BookParts({{QStringLiteral("Л"), "<sheetData/>"}});
        for (Part& p : parts)
            if (p.name == QLatin1String(name))
                p.data = data;
        return Pack(parts);
    };
    // The message is a fragment that must occur in the error, so each failure is told apart from
    // the others and not merely noticed. The second case begins with a real zip signature, which
    // must not be enough.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"empty file", QByteArray(), "не является книгой"},
        {"not a zip", QByteArray("PK\x03\x04 surely not a zip archive"), "не является книгой"},
        {"a zip of something else", Pack({{QStringLiteral("readme.txt"), "hello"}}), "[Content_Types].xml"},
        {"no package relationships", without("_rels/.rels"), "основная часть"},
        {"no workbook part", without("xl/workbook.xml"), "xl/workbook.xml"},
        {"no sheet part", without("xl/worksheets/sheet1.xml"), "Нет части листа"},
        {"malformed sheet", spoiled("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"), "Ошибка XML"},
        {"malformed styles", spoiled("xl/styles.xml", "<styleSheet"), "xl/styles.xml"},
        {"workbook of no sheets", spoiled("xl/workbook.xml", "<workbook><sheets/></workbook>"), "нет ни одного листа"},
        {"workbook is something else", spoiled("xl/workbook.xml", "<html/>"), "не книга"},
    };
    for (const Case& c : cases) {
        auto r = Workbook::fromBytes(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error().message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << qPrintable(r.error().message);
    }
}

TEST(Package, PartsComeBackAsPackedAndDamageIsAnError)
{
    // The text repeats, so it deflates well and the part is long enough to be damaged in its
    // middle.
    const QByteArray text = QByteArray("Строка отчёта; ").repeated(400);
    int calls = 0;
    std::vector<Part> parts = {{QStringLiteral("a.txt"), text},
                               {QStringLiteral("xl/пустая.xml"), QByteArray()},
                               {QStringLiteral("b.xml"), {}, [&](QByteArray& piece) {
                                    // The third part is supplied in pieces. Call 0 gives 100
                                    // bytes, call 1 an empty piece, and call 2 gives 300 bytes and
                                    // returns false. So an empty piece must not end the part, and
                                    // the piece that comes with false still counts: 400 bytes in
                                    // all.
                                    piece = calls == 1 ? QByteArray() : text.left(qsizetype(100) * (calls + 1));
                                    return ++calls < 3;
                                }}};
    QByteArray bytes;
    ASSERT_FALSE(WritePackage(parts, bytes));
    std::vector<Part> back;
    ASSERT_FALSE(ReadPackage(bytes, back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].data, text);
    EXPECT_EQ(back[1].name, QStringLiteral("xl/пустая.xml"));
    EXPECT_TRUE(back[1].data.isEmpty());
    EXPECT_EQ(back[2].data, text.left(100) + text.left(300));

    QByteArray flipped = bytes;
    // A zip entry starts with 30 fixed bytes and then its name, five for a.txt; 40 more reach byte
    // 75. XOR with a value other than zero is sure to change it.
    flipped[30 + 5 + 40] = char(flipped[30 + 5 + 40] ^ 0x55);  // inside a.txt's deflated data
    // The cuts remove the directory at the end of the zip. The last case is a bare end record of 4
    // + 18 bytes whose counts and offsets are all ones and point outside the data.
    const QByteArray damaged[] = {flipped, bytes.left(bytes.size() - 100), bytes.left(bytes.size() / 2), QByteArray(),
                                  QByteArray("PK\x05\x06") + QByteArray(18, '\xff')};
    for (const QByteArray& d : damaged) {
        std::vector<Part> none;
        const auto err = ReadPackage(d, none);
        ASSERT_TRUE(err) << d.size();
        EXPECT_FALSE(err->message.isEmpty());
    }
}

TEST(Workbook, MissingOrUnreadableFileGivesError)
{
    QTemporaryDir dir;
    // The message must name the file, so that the user can tell which one is missing.
    auto missing = Workbook::open(dir.filePath(QStringLiteral("нет.xlsx")));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains(QStringLiteral("нет.xlsx")));
    // A folder exists but cannot be read as a file, and this too must come back as an error.
    auto folder = Workbook::open(dir.path());
    EXPECT_FALSE(folder.ok());
}

TEST(Workbook, OddButValidContentIsTolerated)
{
    // Cells without references, out-of-range styles and shared-string indexes,
    // rows out of order: read what makes sense, never crash.
    auto wb = OpenParts(BookParts(
        {{QStringLiteral("Л"),
          "<sheetData><row><c><v>1</v></c><c t=\"s\"><v>99</v></c><c s=\"999\" t=\"s\"><v>0</v></c></row>"
          "<row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><t>в_x000D_</t></is></c><c r=\"ZZZZ7\"><v>x</v></c></row>"
          "</sheetData><mergeCells><mergeCell ref=\"bad\"/><mergeCell ref=\"A1:A1\"/></mergeCells>"
          "<pageSetup scale=\"9999\" fitToWidth=\"-3\"/>"}},
        0, {}, "<si><t>ноль</t></si>"));
    ASSERT_TRUE(wb);
    const Sheet& sh = wb->sheets()[0];
    // A row or cell without a reference takes the next place, so the three cells of the first row
    // become A1, B1 and C1.
    EXPECT_EQ(At(*wb, 0, "A1").value.number, 1);
    // The table holds one shared string, so index 99 leaves the cell empty.
    EXPECT_EQ(At(*wb, 0, "B1").value.kind, CellValue::Empty);
    // Style 999 does not exist either, yet the text is still read.
    EXPECT_EQ(At(*wb, 0, "C1").value.text, QStringLiteral("ноль"));
    // _x000D_ is how OOXML writes a carriage return inside text.
    EXPECT_EQ(At(*wb, 0, "B7").value.text, QStringLiteral("в\r"));
    // Both merges are dropped: one is no range, and the other covers a single cell.
    EXPECT_TRUE(sh.merges.empty());
    // Values out of range are pulled to the nearest limit, 9999 to 400 and -3 to 0.
    EXPECT_EQ(sh.page.scale, 400);
    EXPECT_EQ(sh.page.fitToWidth, 0);
    // An unknown style index falls back to a style with font 0, so callers may look up any cell's
    // style.
    EXPECT_EQ(wb->styles().cellStyle(999).font, 0);
}

TEST(SimpleWorkbook, WritesHeaderRowsAndWidths)
{
    SimpleSheet s;
    // Colon, slash and question mark are not allowed in sheet names, and each comes back as an
    // underscore.
    s.name = QStringLiteral("Сводка: 2019/1?");
    s.header = {QStringLiteral("Район"), QStringLiteral("Работников")};
    s.rows = {{QStringLiteral("Кировский"), 245.0}, {QStringLiteral(" с пробелом "), -1.5}};
    s.columnWidths = {30, 12};
    // Bold rows count from 0 without the header, so 1 is the second data row, which is row 3 of
    // the sheet.
    s.boldRows = {1};
    // A Russian C locale, as Qt sets it from the environment, must not turn the point into a comma.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    // The same sheet is given twice so that the names clash; the second must be renamed.
    auto bytes = WriteSimpleWorkbookBytes({s, s});
    // The locale is put back before the checks, because a failed ASSERT would leave the test at
    // once. The old name was copied into a string since a later setlocale may overwrite the one
    // returned.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    ASSERT_TRUE(bytes.ok());
    auto r = Workbook::fromBytes(*bytes);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error().message);
    const Workbook& wb = **r;
    ASSERT_EQ(wb.sheets().size(), 2u);
    EXPECT_EQ(wb.sheets()[0].name, QStringLiteral("Сводка_ 2019_1_"));
    EXPECT_NE(wb.sheets()[1].name, wb.sheets()[0].name);
    EXPECT_EQ(At(wb, 0, "A1").value.text, QStringLiteral("Район"));
    EXPECT_TRUE(wb.styles().font(wb.styles().cellStyle(At(wb, 0, "A1").style).font).bold);
    EXPECT_EQ(At(wb, 0, "B2").value.number, 245);
    EXPECT_EQ(At(wb, 0, "A3").value.text, QStringLiteral(" с пробелом "));
    EXPECT_EQ(At(wb, 0, "B3").value.number, -1.5);
    auto bold = [&](const char* ref) {
        return wb.styles().font(wb.styles().cellStyle(At(wb, 0, ref).style).font).bold;
    };
    EXPECT_FALSE(bold("B2"));
    EXPECT_TRUE(bold("A3"));
    EXPECT_TRUE(bold("B3"));
    EXPECT_EQ(wb.sheets()[0].col(1).width, 30);
}

TEST(NumberFormat, ShowsNumbersAsTheSheetDoes)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Asked of QLocale, so the expected text has the very character that Qt puts between groups of
    // digits.
    const QString nbsp = QLocale().groupSeparator();
    // Dates are day serials whose fraction is the time: 43812 is 13.12.2019, and 43812.5 is noon
    // that day. Semicolons part the patterns for positive, negative and zero values. The negative
    // pattern supplies its own marks, so -5 shows as (5) with no minus.
    struct Case {
        double v;
        const char* code;
        QString expected;
    } cases[] = {
        {10, "General", QStringLiteral("10")},
        {1250.5, "General", QStringLiteral("1250,5")},
        {-7, "0", QStringLiteral("-7")},
        {2.345, "0.00", QStringLiteral("2,35")},
        {1234567.891, "#,##0.00", QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89")},
        {0.256, "0.0%", QStringLiteral("25,6%")},
        {43812, "dd.mm.yyyy", QStringLiteral("13.12.2019")},
        {43812.5, "dd.mm.yyyy h:mm", QStringLiteral("13.12.2019 12:00")},
        {-5, "0;\\(0\\)", QStringLiteral("(5)")},
        {3, "0\" чел.\"", QStringLiteral("3 чел.")},
        {0, "0;-0;\"—\"", QStringLiteral("—")},
    };
    // EXPECT keeps the loop going after a mismatch, so the line that restores the default locale
    // is still reached.
    for (const Case& c : cases)
        EXPECT_EQ(pdf::FormatNumber(c.v, QString::fromUtf8(c.code)), c.expected) << c.code;
    QLocale::setDefault(QLocale::system());
}
