// Functions that the LibreOffice of the committed fixture does not have, or where we
// give Excel's value on purpose: each case as Excel computes it.
#include "report/pdf/CondFormat.h"
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/SmallStack.h"
#include "report/xlsx/Formula.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <cmath>

using namespace xlsx;

namespace {

struct Expected {
    CellValue::Kind kind;
    double number = 0;
    QString text;
};

Expected N(double v) { return {CellValue::Number, v, {}}; }
Expected T(const char* s) { return {CellValue::Text, 0, QString::fromUtf8(s)}; }
Expected E(const char* s) { return {CellValue::ErrorValue, 0, QString::fromLatin1(s)}; }

// A1:C5 a table of codes, amounts and names; E1:E5 sorted numbers.
std::unique_ptr<Workbook> Data()
{
    QByteArray rows;
    const char* codes[] = {"а", "б", "в", "г", "д"};
    const char* names[] = {"один", "два", "три", "четыре", "пять"};
    for (int i = 0; i < 5; ++i)
        rows += QStringLiteral(
                    "<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c><c r=\"B%1\"><v>%3</v></c>"
                    "<c r=\"C%1\" t=\"inlineStr\"><is><t>%4</t></is></c><c r=\"E%1\"><v>%5</v></c></row>")
                    .arg(i + 1)
                    .arg(QString::fromUtf8(codes[i]))
                    .arg((i + 1) * 10)
                    .arg(QString::fromUtf8(names[i]))
                    .arg(i * 2 + 1)
                    .toUtf8();
    return OpenParts(BookParts({{QStringLiteral("Лист1"), "<sheetData>" + rows + "</sheetData>"}}, 0));
}

void Check(const Workbook& wb, const char* formula, const Expected& want)
{
    const FormulaResult r = EvaluateFormula(wb, 0, 10, 10, QString::fromUtf8(formula), QDate(2024, 3, 5));
    ASSERT_TRUE(r.value) << formula << ": " << qPrintable(r.reason);
    const CellValue& v = *r.value;
    EXPECT_EQ(v.kind, want.kind) << formula << " → " << qPrintable(v.text) << " " << v.number;
    if (v.kind != want.kind)
        return;
    if (want.kind == CellValue::Number || want.kind == CellValue::Bool)
        EXPECT_NEAR(v.number, want.number, 1e-9 * std::max(1.0, std::fabs(want.number))) << formula;
    else
        EXPECT_EQ(v.text, want.text) << formula;
}

}  // namespace

// XLOOKUP and XMATCH, which the LibreOffice of the fixture lacks: every value worked
// out by hand from Microsoft's pages of the two functions (match modes 0, -1, 1, 2;
// search modes 1, -1, 2, -2; #N/A when nothing matches, #VALUE! for a mode it has
// not or arrays of other sizes; a whole row or column returned for a return array
// of many). Data: A1:A5 а…д, B1:B5 10…50, C1:C5 один…пять, E1:E5 1, 3, 5, 7, 9.
TEST(Functions, LookupsLibreOfficeHasNot)
{
    auto wb = Data();
    ASSERT_TRUE(wb);
    const struct {
        const char* formula;
        Expected value;
    } cases[] = {
        // main path: down a column, along a row, to the left, without case
        {"=XLOOKUP(\"в\",A1:A5,B1:B5)", N(30)},
        {"=_xlfn.XLOOKUP(\"Г\",A1:A5,C1:C5)", T("четыре")},
        {"=XLOOKUP(3,{1,2,3,4},{\"a\",\"b\",\"c\",\"d\"})", T("c")},
        {"=XLOOKUP(40,B1:B5,A1:A5)", T("г")},
        {"=_xlfn.XMATCH(\"г\",A1:A5)", N(4)},
        {"=XMATCH(4,{5,4,3,2,1})", N(2)},  // the page's own example
        // errors: none found, an error sought, sizes that differ, modes it has not,
        // a lookup array of many rows and columns
        {"=XLOOKUP(\"я\",A1:A5,B1:B5)", E("#N/A")},
        {"=XLOOKUP(1/0,A1:A5,B1:B5,\"нет\")", E("#DIV/0!")},
        {"=XLOOKUP(1,A1:A5,B1:B4)", E("#VALUE!")},
        {"=XLOOKUP(1,A1:A5,B1:B5,,3)", E("#VALUE!")},
        {"=XLOOKUP(1,A1:A5,B1:B5,,0,0)", E("#VALUE!")},
        {"=XLOOKUP(1,A1:B5,C1:C5)", E("#VALUE!")},
        {"=XMATCH(6,E1:E5)", E("#N/A")},
        {"=XMATCH(5,E1:E5,-2)", E("#VALUE!")},
        {"=XMATCH(5,E1:E5,0,3)", E("#VALUE!")},
        {"=XMATCH(1,A1:B2)", E("#N/A")},
        // match modes: exact or the next smaller, exact or the next larger, on
        // unsorted data too; wildcards only in mode 2, "~" taking the next literally
        {"=XLOOKUP(6,E1:E5,C1:C5,,-1)", T("три")},
        {"=XLOOKUP(6,E1:E5,C1:C5,,1)", T("четыре")},
        {"=XLOOKUP(5,E1:E5,C1:C5,,1)", T("три")},
        {"=XLOOKUP(0,E1:E5,C1:C5,,-1)", E("#N/A")},
        {"=XLOOKUP(10,E1:E5,C1:C5,,1)", E("#N/A")},
        {"=XMATCH(4,{3,9,1,5},-1)", N(1)},
        {"=XMATCH(4,{3,9,1,5},1)", N(4)},
        {"=XMATCH(4.5,{5,4,3,2,1},1)", N(1)},  // the page's own example
        {"=XMATCH(6,E1:E5,1)", N(4)},
        {"=XMATCH(6,E1:E5,-1)", N(3)},
        {"=XLOOKUP(\"ч*\",C1:C5,B1:B5,,2)", N(40)},
        {"=XLOOKUP(\"?ва\",C1:C5,B1:B5,,2)", N(20)},
        {"=XLOOKUP(\"ч*\",C1:C5,B1:B5)", E("#N/A")},
        {"=XMATCH(\"~*\",{\"a\",\"*\",\"b\"},2)", N(2)},
        {"=XMATCH(\"*\",{\"a\",\"*\",\"b\"},0)", N(2)},
        // search modes: first to last, last to first, binary over ascending and
        // descending data
        {"=XMATCH(2,{1,2,3,2,1})", N(2)},
        {"=XMATCH(2,{1,2,3,2,1},0,-1)", N(4)},
        {"=XLOOKUP(\"?\",A1:A5,C1:C5,,2,-1)", T("пять")},
        {"=XMATCH(\"*\",A1:A5,2,-1)", N(5)},
        {"=XMATCH(7,E1:E5,0,2)", N(4)},
        {"=XMATCH(6,E1:E5,-1,2)", N(3)},
        {"=XMATCH(6,E1:E5,1,2)", N(4)},
        {"=XMATCH(8,E1:E5,0,2)", E("#N/A")},
        {"=XMATCH(7,{9,7,5,3,1},0,-2)", N(2)},
        {"=XMATCH(6,{9,7,5,3,1},-1,-2)", N(3)},
        {"=XMATCH(6,{9,7,5,3,1},1,-2)", N(2)},
        {"=XLOOKUP(6,{9,7,5,3,1},{\"a\",\"b\",\"c\",\"d\",\"e\"},,1,-2)", T("b")},
        // if_not_found: a text, a number, a formula; not taken when a match is found
        {"=XLOOKUP(\"я\",A1:A5,B1:B5,\"нет\")", T("нет")},
        {"=XLOOKUP(\"я\",A1:A5,B1:B5,0)", N(0)},
        {"=XLOOKUP(\"я\",A1:A5,B1:B5,SUM(B1:B5))", N(150)},
        {"=XLOOKUP(\"а\",A1:A5,B1:B5,\"нет\")", N(10)},
        // arrays returned: the matching row of many columns, the matching column of
        // many rows, one answer for each value sought
        {"=SUM(XLOOKUP(\"б\",A1:A5,A1:B5))", N(20)},
        {"=INDEX(XLOOKUP(\"г\",A1:A5,A1:C5),1,3)", T("четыре")},
        {"=COLUMNS(XLOOKUP(\"г\",A1:A5,A1:C5))", N(3)},
        {"=SUM(XLOOKUP(3,{1,2,3},{10,20,30;40,50,60}))", N(90)},
        {"=SUM(XMATCH({\"в\",\"а\"},A1:A5))", N(4)},
        {"=SUM(XLOOKUP({\"в\",\"д\"},A1:A5,B1:B5))", N(80)},
        {"=SUM(XLOOKUP({\"в\",\"я\"},A1:A5,B1:B5,100))", N(130)},
        {"=COUNT(XMATCH({\"в\",\"я\"},A1:A5))", N(1)},
    };
    for (const auto& c : cases)
        Check(*wb, c.formula, c.value);
}

// What a cell's format does beyond TEXT: texts through the fourth section or "@", a
// fill to the column's width, month names in the case their place needs.
TEST(NumberFormat, TextSectionsFillsAndMonthNames)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const struct {
        const char* text;
        const char* code;
        const char* shown;
    } texts[] = {
        {"слово", "0;0;0;\"<\"@\">\"", "<слово>"},
        {"слово", "\"№ \"@", "№ слово"},
        {"слово", "0.00", "слово"},
        {"слово", "0;-0", "слово"},
        {"слово", "[Red]@", "слово"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(pdf::FormatText(QString::fromUtf8(c.text), QString::fromUtf8(c.code)), QString::fromUtf8(c.shown))
            << c.code;
    uint32_t color = 0;
    pdf::FormatText(QStringLiteral("x"), QStringLiteral("[Red]@"), &color);
    EXPECT_EQ(color, 0xFF0000u);

    const struct {
        double value;
        const char* code;
        int width;
        const char* shown;
    } numbers[] = {
        {5, "*-0", 6, "-----5"},
        {5, "0*-", 4, "5---"},
        {5, "*-0", 0, "5"},
        {5, "0_)", 0, "5 "},
        {-5, "0_);(0)", 0, "(5)"},
        {45356, "d mmmm", 0, "5 марта"},
        {45417, "d mmmm yyyy", 0, "5 мая 2024"},
        {45417, "mmmm", 0, "Май"},
        {45356, "[$-409]mmmm d, yyyy", 0, "March 5, 2024"},
        {45356, "[$-419]dddd", 0, "вторник"},
        {45356.9999999, "dd.mm.yyyy hh:mm", 0, "06.03.2024 00:00"},
        {-123456, "0.00E+00", 0, "-1,23E+05"},
        {0.000123, "0.0E-0", 0, "1,2E-4"},
        {123456, "##0.0E+0", 0, "123,5E+3"},
        {1234.5, "#,##0.00\\ [$₽-419]", 0, "1\u00A0234,50 ₽"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(pdf::FormatNumber(c.value, QString::fromUtf8(c.code), nullptr, 11, c.width),
                  QString::fromUtf8(c.shown))
            << c.code << " " << c.value;
    QLocale::setDefault(QLocale::system());
}

// Values in number formats as LibreOffice shows them under ru_RU, from the table
// make_number_formats.py made: each through a cell's format and through TEXT. Where
// we show what Excel shows instead, the case below says so.
TEST(NumberFormat, AsLibreOfficeShowsThem)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const struct {
        const char* code;
        double value;
        const char* shown;
    } excel[] = {
        // LibreOffice's csv drops the parentheses of a coloured section and pads with
        // three spaces; Excel shows the section as written, "_)" a space.
        {"#,##0.00_);[Red](#,##0.00)", 5, "5,00 "},
        {"#,##0.00_);[Red](#,##0.00)", -5, "(5,00)"},
    };
    QFile file(SourceFile("report/tests/data/number_formats.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    auto wb = Data();
    ASSERT_TRUE(wb);
    int cases = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << qPrintable(line);
        const bool isText = f[0].startsWith(QLatin1String("t:"));
        const QString value = f[0].mid(2);
        const QString& code = f[1];
        QString shown = f[2];
        for (const auto& e : excel)
            if (code == QString::fromUtf8(e.code) && !isText && value.toDouble() == e.value)
                shown = QString::fromUtf8(e.shown);
        const QString ours = isText ? pdf::FormatText(value, code) : pdf::FormatNumber(value.toDouble(), code);
        EXPECT_EQ(ours.toStdString(), shown.toStdString()) << qPrintable(code) << " " << qPrintable(value);
        // TEXT shows what the cell shows (Excel's reading of the code's signs, where
        // LibreOffice reads some of them as Russian ones: its own column is not compared).
        const QString arg = isText ? u'"' + value + u'"' : value;
        const QString formula =
            QStringLiteral("=TEXT(%1,\"%2\")").arg(arg, QString(code).replace(u'"', QLatin1String("\"\"")));
        const FormulaResult r = EvaluateFormula(*wb, 0, 10, 10, formula, QDate(2024, 3, 5));
        ASSERT_TRUE(r.value) << qPrintable(formula);
        EXPECT_EQ(r.value->text.toStdString(), shown.toStdString()) << qPrintable(formula);
        ++cases;
    }
    EXPECT_GT(cases, 0);
    QLocale::setDefault(QLocale::system());
}

// Arrays: constants, operators cell by cell inside SUMPRODUCT, the intersection of
// ranges, a range read in one cell.
TEST(Functions, ArraysAndIntersections)
{
    auto wb = Data();
    ASSERT_TRUE(wb);
    const struct {
        const char* formula;
        Expected value;
    } cases[] = {
        {"=SUM({1,2;3,4})", N(10)},
        {"=SUMPRODUCT({1,2;3,4}*{10;100})", N(730)},
        {"=SUMPRODUCT({1,2,3}*{1,2})", E("#N/A")},
        {"=SUMPRODUCT(B1:B5*(E1:E5>4))", N(120)},
        {"=SUMPRODUCT(--(A1:A5>\"б\"))", N(3)},
        {"=INDEX({1,2;3,4},2,2)", N(4)},
        {"=SUM(A1:C5 B2:B3)", N(50)},
        {"=B1:B5 A3:C3", N(30)},
        {"=SUM(A1:A2 C4:C5)", E("#NULL!")},
        {"=ROWS(A1:C5 B1:C2)", N(2)},
        {"={1,2}", N(1)},
        {"=B2:B4", E("#VALUE!")},  // the formula's row 10 is outside the column
    };
    for (const auto& c : cases)
        Check(*wb, c.formula, c.value);
    // A column level with the formula's cell gives that row's value.
    const FormulaResult r = EvaluateFormula(*wb, 0, 3, 6, QStringLiteral("=B1:B5*2"), QDate(2024, 1, 1));
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->number, 60);
}

// A long range is read once and looked up through an index: the same answers as a
// reading cell by cell, first matches first, texts without case, "5" apart from 5.
TEST(Functions, LongRangesAnswerAsShortOnes)
{
    QByteArray rows;
    for (int r = 1; r <= 60; ++r) {
        QByteArray a = "<v>" + QByteArray::number(r * 10) + "</v>";
        if (r == 7)
            a = "<v>0.30000000000000004</v>";  // 0.1+0.2
        if (r == 9)
            a = "";
        const QByteArray b = r % 3 == 0 ? "Да" : r % 3 == 1 ? "нет" : "5";
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\">" + a +
                "</c><c r=\"B" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>" + b + "</t></is></c><c r=\"C" +
                QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    }
    rows += "<row r=\"61\"><c r=\"B61\"><v>5</v></c><c r=\"C61\"><v>61</v></c></row>";
    auto wb = OpenParts(BookParts({{QStringLiteral("Лист1"), "<sheetData>" + rows + "</sheetData>"}}, 0));
    ASSERT_TRUE(wb);
    const struct {
        const char* formula;
        Expected value;
    } cases[] = {
        {"=MATCH(0.3,A1:A61,0)", N(7)},
        {"=MATCH(\"да\",B1:B61,0)", N(3)},
        {"=MATCH(5,B1:B61,0)", N(61)},
        {"=MATCH(\"5\",B1:B61,0)", N(2)},
        {"=VLOOKUP(600,A1:C61,3,FALSE)", N(60)},
        {"=VLOOKUP(605,A1:C61,3,FALSE)", E("#N/A")},
        {"=VLOOKUP(\"ДА\",B1:C61,2,0)", N(3)},
        {"=COUNTIF(B1:B61,\"да\")", N(20)},
        {"=COUNTIF(B1:B61,5)", N(21)},
        {"=COUNTIF(B1:B61,\"5\")", N(21)},
        {"=SUMIF(B1:B61,\"нет\",C1:C61)", N(590)},
        {"=SUMIFS(C1:C61,B1:B61,\"Да\",A1:A61,\">300\")", N(33 + 36 + 39 + 42 + 45 + 48 + 51 + 54 + 57 + 60)},
        {"=COUNTIFS(B1:B61,\"да\",A1:A61,\"\")", N(1)},
        {"=COUNTIF(A1:A61,\"\")", N(2)},
        {"=COUNTIF(A1:A61,\">300\")", N(30)},
        {"=COUNTIF(A1:A61,\"<=0.3\")", N(1)},
        {"=COUNTIF(A1:A61,\">=0.3\")", N(59)},
        {"=COUNTIF(A1:A61,\"<0.3\")", N(0)},
        {"=COUNTIF(B1:B61,\">4\")", N(1)},
    };
    for (const auto& c : cases)
        Check(*wb, c.formula, c.value);
}

// A column of SUMIFS and COUNTIFS over ranges of formulas, each key met many times:
// every row gets the sum of its own key, the ranges' formulas computed first.
TEST(Functions, RepeatedConditionalSumsOverFormulasGiveEachRowItsOwn)
{
    constexpr int kRows = 60;
    QByteArray rows;
    for (int r = 1; r <= kRows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // The sums stand above the cells they read, so that reading order is not computing order.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><f>SUMIFS($C$1:$C$60,$D$1:$D$60,D" + n +
                ")</f><v>0</v></c><c r=\"B" + n + "\"><f>COUNTIFS($D$1:$D$60,D" + n +
                ",$C$1:$C$60,\"&gt;30\")</f><v>0</v></c>" + "<c r=\"C" + n + "\"><f>ROW()</f><v>0</v></c><c r=\"D" + n +
                "\"><f>MOD(ROW(),4)</f><v>0</v></c>" +
                // The same ranges found only while computing: their formulas computed as they are read.
                "<c r=\"E" + n + "\"><f>SUMIFS(OFFSET($C$1,0,0,60),OFFSET($D$1,0,0,60),D" + n +
                ")</f><v>0</v></c></row>";
    }
    auto wb = OpenParts(BookParts({{QStringLiteral("Лист1"), "<sheetData>" + rows + "</sheetData>"}}, 0));
    ASSERT_TRUE(wb);
    EXPECT_TRUE(Recalculate(*wb, QDate(2024, 1, 1)).isEmpty());
    const Sheet& sh = wb->sheets()[0];
    for (int r = 1; r <= kRows; ++r) {
        double sum = 0, over30 = 0;
        for (int k = 1; k <= kRows; ++k)
            if (k % 4 == r % 4) {
                sum += k;
                over30 += k > 30;
            }
        ASSERT_TRUE(sh.cell(r, 1) && sh.cell(r, 2) && sh.cell(r, 5));
        EXPECT_EQ(sh.cell(r, 1)->value.number, sum) << r;
        EXPECT_EQ(sh.cell(r, 5)->value.number, sum) << r;
        EXPECT_EQ(sh.cell(r, 2)->value.number, over30) << r;
    }
}

// Rules over a whole range: which cells each marks, from the cells' values.
TEST(RuleFormats, RangesRanksAveragesDuplicatesBlanksErrorsAndDates)
{
    // A1:A10 the numbers 1 … 10; B1:B6 texts with repeats, a blank and an error;
    // C1:C5 dates around 5 March 2024 (a Tuesday), the day the rules count from.
    QByteArray rows;
    const char* texts[] = {"да", "нет", "Да", "", "  ", "#N/A"};
    const int dates[] = {45356, 45355, 45350, 45330, 45400};
    for (int r = 1; r <= 10; ++r) {
        QByteArray row = "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                         QByteArray::number(r) + "</v></c>";
        if (r <= 6)
            row += r == 6 ? "<c r=\"B6\" t=\"e\"><v>#N/A</v></c>"
                          : "<c r=\"B" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                                QByteArray(texts[r - 1]) + "</t></is></c>";
        if (r <= 5)
            row += "<c r=\"C" + QByteArray::number(r) + "\"><v>" + QByteArray::number(dates[r - 1]) + "</v></c>";
        rows += row + "</row>";
    }
    auto rule = [](const char* sqref, const char* attrs) {
        return "<conditionalFormatting sqref=\"" + QByteArray(sqref) + "\"><cfRule " + attrs +
               " dxfId=\"0\" priority=\"1\"/></conditionalFormatting>";
    };
    const struct {
        QByteArray rule;
        const char* column;
        std::vector<int> marked;  // rows
    } cases[] = {
        {rule("A1:A10", "type=\"top10\" rank=\"3\""), "A", {8, 9, 10}},
        {rule("A1:A10", "type=\"top10\" rank=\"2\" bottom=\"1\""), "A", {1, 2}},
        {rule("A1:A10", "type=\"top10\" rank=\"25\" percent=\"1\""), "A", {9, 10}},
        {rule("A1:A10", "type=\"aboveAverage\""), "A", {6, 7, 8, 9, 10}},
        {rule("A1:A10", "type=\"aboveAverage\" aboveAverage=\"0\""), "A", {1, 2, 3, 4, 5}},
        {rule("A1:A10", "type=\"aboveAverage\" stdDev=\"1\""), "A", {9, 10}},
        {rule("B1:B6", "type=\"duplicateValues\""), "B", {1, 3}},
        {rule("B1:B6", "type=\"uniqueValues\""), "B", {2, 5, 6}},
        {rule("B1:B6", "type=\"containsBlanks\""), "B", {4, 5}},
        {rule("B1:B6", "type=\"notContainsBlanks\""), "B", {1, 2, 3, 6}},
        {rule("B1:B6", "type=\"containsErrors\""), "B", {6}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"today\""), "C", {1}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"yesterday\""), "C", {2}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"last7Days\""), "C", {1, 2, 3}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"thisWeek\""), "C", {1, 2}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"lastWeek\""), "C", {3}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"lastMonth\""), "C", {3, 4}},
        {rule("C1:C5", "type=\"timePeriod\" timePeriod=\"nextMonth\""), "C", {5}},
    };
    for (const auto& c : cases) {
        std::vector<Part> parts = BookParts({{QStringLiteral("Лист1"), "<sheetData>" + rows + "</sheetData>" + c.rule}},
                                            0);
        for (Part& p : parts)
            if (p.name == QLatin1String("xl/styles.xml"))
                p.data = QByteArray(kTestStyles)
                             .replace("</styleSheet>", "<dxfs><dxf><font><b/></font></dxf></dxfs></styleSheet>");
        auto wb = OpenParts(parts);
        ASSERT_TRUE(wb);
        ASSERT_EQ(wb->sheets()[0].condRules.size(), 1u) << c.rule.constData();
        const pdf::Conditions rules(*wb, 0, pdf::RuleEvaluator(QDate(2024, 3, 5)));
        int col = 0, row = 0;
        ParseCellRef(QString::fromLatin1(c.column) + u'1', row, col);
        std::vector<int> marked;
        for (int r = 1; r <= 10; ++r)
            if (rules.look(r, col).bold.value_or(false))
                marked.push_back(r);
        EXPECT_EQ(marked, c.marked) << c.rule.constData();
    }
}

// Hostile arguments end soon with an error or a value: patterns that would backtrack,
// texts that would grow past a cell's limit, ranges of a whole sheet with a cell in its
// far corner, loops of dynamic references.
TEST(Functions, HostileArgumentsEndBounded)
{
    auto wb = OpenParts(
        BookParts({{QStringLiteral("Лист1"), "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                             "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row></sheetData>"}},
                  0));
    ASSERT_TRUE(wb);
    const struct {
        const char* formula;
        Expected value;
    } cases[] = {
        {"=SEARCH(\"a*a*a*a*a*a*a*b\",REPT(\"a\",30000))", E("#VALUE!")},
        {"=SEARCH(\"a*b\",REPT(\"a\",30000)&\"b\")", N(1)},
        {"=SEARCH(\"?b\",REPT(\"a\",30000)&\"b\")", N(30000)},
        {"=SEARCH(\"*~*\",\"ab*c\")", N(1)},
        {"=LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",REPT(\"b\",30000)))", E("#VALUE!")},
        {"=COMBIN(1E+15,5E+14)", E("#NUM!")},
        {"=LEN(TEXTJOIN(\",\",TRUE,A:XFD))", E("#VALUE!")},
        {"=COUNTIF(A:XFD,\">0\")", E("#NUM!")},
        {"=COUNTIF(A:XFD,\"\")", E("#NUM!")},
        {"=COUNT(A:XFD)", N(2)},
        {"=SUM(A:XFD)", N(3)},
        {"=SUMPRODUCT(A:XFD)", E("#NUM!")},
        {"=COUNTBLANK(A:XFD)", N(17179869184.0 - 2)},
        {"=MATCH(2,XFD:XFD,0)", N(1048576)},
        // Numbers far past any kind or mode a function takes.
        {"=AGGREGATE(6.6E+114,6,A1:A8,2)", E("#VALUE!")},
        {"=SUBTOTAL(-1E+300,A1)", E("#VALUE!")},
        {"=WEEKDAY(1,1E+300)", E("#NUM!")},
        {"=WEEKNUM(1,-1E+300)", E("#NUM!")},
        {"=YEARFRAC(1,2,1E+300)", E("#NUM!")},
        {"=ADDRESS(1E+300,1,1,FALSE)", E("#VALUE!")},
        {"=SUBSTITUTE(\"aa\",\"a\",\"b\",1E+300)", T("aa")},
    };
    RunOnSmallStack([&] {
        for (const auto& c : cases)
            Check(*wb, c.formula, c.value);
    });
}
