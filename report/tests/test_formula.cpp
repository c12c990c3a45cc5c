// Formulas computed as spreadsheets compute them: a table of formulas against the
// values LibreOffice computed, shared formulas, loops, formulas we leave alone, the
// values in the saved workbook, and templates that name their cells.
#include "report/Report.h"
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/PdfProbe.h"
#include "report/tests/SmallStack.h"
#include "report/xlsx/Formula.h"
#include "report/xlsx/FormulaEngine.h"
#include "tests/SampleForm.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace xlsx;

namespace {

CellValue Number(double v) { return CellValue{CellValue::Number, {}, v, {}}; }
CellValue Boolean(bool b) { return CellValue{CellValue::Bool, {}, b ? 1.0 : 0.0, {}}; }
CellValue Text(const QString& s) { return CellValue{CellValue::Text, s, 0, {}}; }
CellValue ErrorCode(const char* e) { return CellValue{CellValue::ErrorValue, QString::fromLatin1(e), 0, {}}; }

QString Show(const CellValue& v)
{
    switch (v.kind) {
    case CellValue::Number: return QStringLiteral("число %1").arg(v.number, 0, 'g', 17);
    case CellValue::Text: return QStringLiteral("текст «%1»").arg(v.text);
    case CellValue::Bool: return v.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    case CellValue::ErrorValue: return QStringLiteral("ошибка %1").arg(v.text);
    case CellValue::Empty: break;
    }
    return QStringLiteral("пусто");
}

// LibreOffice stores 15 significant digits.
bool Same(const CellValue& a, const CellValue& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == CellValue::Number || a.kind == CellValue::Bool)
        return a.number == b.number || std::fabs(a.number - b.number) <= 1e-13 * std::fabs(b.number) ||
               std::fabs(a.number - b.number) < 1e-10;  // both 0 but for a solver's last step
    return a.text == b.text;
}

int SheetIndex(const Workbook& wb, const char* name)
{
    for (size_t i = 0; i < wb.sheets().size(); ++i)
        if (wb.sheets()[i].name == QString::fromUtf8(name))
            return int(i);
    return -1;
}

CellValue At(const Workbook& wb, int sheet, const char* ref)
{
    int r = 0, c = 0;
    ParseCellRef(QString::fromLatin1(ref), r, c);
    const Cell* cell = wb.sheets()[size_t(sheet)].cell(r, c);
    return cell ? cell->value : CellValue{};
}

std::unique_ptr<Workbook> Book(const QByteArray& body, const QByteArray& names = {},
                               const QByteArray& second = "<sheetData/>")
{
    return OpenParts(BookParts({{QStringLiteral("Лист1"), body}, {QStringLiteral("Лист 2"), second}}, 0, names));
}

std::unique_ptr<Workbook> Reopen(const Workbook& wb)
{
    auto bytes = wb.saveBytes();
    EXPECT_TRUE(bytes.ok());
    auto back = Workbook::fromBytes(bytes.ok() ? *bytes : QByteArray());
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : qPrintable(back.error().message));
    return back.ok() ? std::move(back.value()) : nullptr;
}

}  // namespace

TEST(Formulas, GiveLibreOfficesValues)
{
    auto opened = Workbook::open(SourceFile("report/tests/data/formulas.xlsx"));
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
    Workbook& wb = **opened;
    const int sheet = SheetIndex(wb, "Формулы");
    ASSERT_GE(sheet, 0);

    // LibreOffice's values, then spoiled, so that only computing brings them back.
    struct Row {
        int row;
        QString formula;
        CellValue libreOffice;
    };
    std::vector<Row> table;
    std::map<std::pair<int, int>, CellValue> spoiled;
    for (const auto& [pos, f] : wb.sheets()[size_t(sheet)].formulas) {
        table.push_back({pos.first, wb.sheets()[size_t(sheet)].cell(pos.first, 1)->value.text,
                         wb.sheets()[size_t(sheet)].cell(pos.first, 2)->value});
        spoiled[pos] = Text(QStringLiteral("не вычислено"));
    }
    ASSERT_FALSE(table.empty());
    wb.setFormulaValues(sheet, spoiled);

    const QStringList warnings = Recalculate(wb, QDate::currentDate());
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));

    // Where Excel and LibreOffice differ we give Excel's value: LibreOffice keeps
    // booleans as numbers, and SUM refuses texts typed in.
    const std::map<QString, CellValue> excel = {
        {QStringLiteral("=SUM(1,\"2\",TRUE)"), Number(4)},
        {QStringLiteral("=CONCATENATE(\"x\",1,TRUE)"), Text(QStringLiteral("x1ИСТИНА"))},
        {QStringLiteral("=TRUE&\"\""), Text(QStringLiteral("ИСТИНА"))},
        {QStringLiteral("=COUNTIF(Данные!C1,\">=0\")"), Number(0)},
        {QStringLiteral("=SUM(Данные!C1:C2)"), Number(0)},
        {QStringLiteral("=COUNT(Данные!C1:C2)"), Number(0)},
        // A column, row or offset beyond the table is #REF! in Excel; LibreOffice says #VALUE!.
        {QStringLiteral("=VLOOKUP(9,Данные!H1:I5,3,TRUE)"), ErrorCode("#REF!")},
        {QStringLiteral("=INDEX(Данные!E1:G5,6,1)"), ErrorCode("#REF!")},
        {QStringLiteral("=OFFSET(Данные!F1,-1,0)"), ErrorCode("#REF!")},
        {QStringLiteral("=OFFSET(Данные!F1,0,0,0,1)"), ErrorCode("#REF!")},
        // Excel's errors for arguments out of a function's domain, where LibreOffice
        // says #VALUE! (or computes on).
        {QStringLiteral("=PRODUCT(2,\"3\")"), Number(6)},
        {QStringLiteral("=QUOTIENT(1,0)"), ErrorCode("#DIV/0!")},
        {QStringLiteral("=POWER(0,-1)"), ErrorCode("#DIV/0!")},
        {QStringLiteral("=POWER(-8,1/3)"), ErrorCode("#NUM!")},
        {QStringLiteral("=SQRT(-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=LN(0)"), ErrorCode("#NUM!")},
        {QStringLiteral("=LOG(8,1)"), ErrorCode("#DIV/0!")},
        {QStringLiteral("=LOG10(-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=ATAN2(0,0)"), ErrorCode("#DIV/0!")},
        {QStringLiteral("=CEILING(2.5,-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=FLOOR(2.5,-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=FLOOR(5,0)"), ErrorCode("#DIV/0!")},
        {QStringLiteral("=MROUND(10,-3)"), ErrorCode("#NUM!")},
        {QStringLiteral("=GCD(-1,2)"), ErrorCode("#NUM!")},
        {QStringLiteral("=FACT(-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=FACT(171)"), ErrorCode("#NUM!")},
        {QStringLiteral("=COMBIN(2,5)"), ErrorCode("#NUM!")},
        {QStringLiteral("=MEDIAN(Данные!D1:D2)"), ErrorCode("#NUM!")},
        {QStringLiteral("=MODE(1,2,3)"), ErrorCode("#N/A")},
        {QStringLiteral("=LARGE(Данные!F1:F5,6)"), ErrorCode("#NUM!")},
        {QStringLiteral("=LARGE({3,1,2},0)"), ErrorCode("#NUM!")},
        {QStringLiteral("=RANK(35,Данные!F1:F5)"), ErrorCode("#N/A")},
        {QStringLiteral("=PERCENTILE(Данные!F1:F5,1.5)"), ErrorCode("#NUM!")},
        {QStringLiteral("=_xlfn.PERCENTILE.EXC(Данные!F1:F5,0.1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=QUARTILE(Данные!F1:F5,5)"), ErrorCode("#NUM!")},
        {QStringLiteral("=_xlfn.MODE.SNGL(1,2,3)"), ErrorCode("#N/A")},
        {QStringLiteral("=_xlfn.RANK.EQ(99,Данные!F1:F5)"), ErrorCode("#N/A")},
        {QStringLiteral("=_xlfn.PERCENTILE.INC(Данные!F1:F5,-0.1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=_xlfn.QUARTILE.INC(Данные!F1:F5,-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=MINUTE(-1)"), ErrorCode("#NUM!")},  // LibreOffice takes −1 for a whole day
        // Numbers typed in as text and booleans count in VAR, as in SUM.
        {QStringLiteral("=VAR(2,\"4\",TRUE)"), Number(7.0 / 3)},
        {QStringLiteral("=ISODD(Данные!A4)"), Boolean(false)},  // an empty cell is 0, even
        {QStringLiteral("=TYPE(TRUE)"), Number(4)},
        {QStringLiteral("=FIND(\"\",\"abc\")"), Number(1)},
        // CHAR and CODE in Windows-1251, the code page of a Russian Excel.
        {QStringLiteral("=CHAR(192)"), Text(QStringLiteral("А"))},
        {QStringLiteral("=CODE(\"Я\")"), Number(223)},
        {QStringLiteral("=CHAR(0)"), ErrorCode("#VALUE!")},
        {QStringLiteral("=CODE(\"\")"), ErrorCode("#VALUE!")},
        {QStringLiteral("=_xlfn.UNICHAR(0)"), ErrorCode("#VALUE!")},
        // The signs of Russian settings; LibreOffice computed under its own.
        {QStringLiteral("=_xlfn.NUMBERVALUE(\"1 234,5\")"), Number(1234.5)},
        {QStringLiteral("=_xlfn.NUMBERVALUE(\"\")"), Number(0)},
        {QStringLiteral("=DATEDIF(DATE(2024,1,1),DATE(2020,1,1),\"Y\")"), ErrorCode("#NUM!")},
        {QStringLiteral("=DATEDIF(45000,45100,\"X\")"), ErrorCode("#NUM!")},
        {QStringLiteral("=TIME(0,-1,0)"), ErrorCode("#NUM!")},
        {QStringLiteral("=HOUR(-1)"), ErrorCode("#NUM!")},
        {QStringLiteral("=WEEKDAY(45000,4)"), ErrorCode("#NUM!")},
        {QStringLiteral("=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),5)"), ErrorCode("#NUM!")},
        {QStringLiteral("=IPMT(0.05,11,10,1000)"), ErrorCode("#NUM!")},
        {QStringLiteral("=RATE(12,100,1000)"), ErrorCode("#NUM!")},
        {QStringLiteral("=NPV(-1,1)"), ErrorCode("#DIV/0!")},
        {QStringLiteral("=IRR({100,200})"), ErrorCode("#NUM!")},
        // Excel's Newton steps find the rate LibreOffice gives up on.
        {QStringLiteral("=IRR({-100,10,10})"), Number(-0.6298437881283576)},
        // A time shown to the second is rounded to it, as Excel does; LibreOffice cuts.
        {QStringLiteral("=TEXT(0.0104166,\"mm:ss\")"), Text(QStringLiteral("15:00"))},
        // TEXT reads a code in the workbook's own signs unless it is plainly written in
        // Russian ones ("# ##0,00"); LibreOffice reads every code in the Russian signs.
        {QStringLiteral("=TEXT(1234567.891,\"#,##0.00\\ [$₽-419]\")"),
         Text(QStringLiteral("1\u00A0234\u00A0567,89 ₽"))},
        {QStringLiteral("=TEXT(1234.5,\"[$€-407]#,##0.00\")"), Text(QStringLiteral("€1\u00A0234,50"))},
        {QStringLiteral("=TEXT(1234.5,\"[$$-409]#,##0.00\")"), Text(QStringLiteral("$1\u00A0234,50"))},
        {QStringLiteral("=TEXT(1234.5,\"#,##0.00 [$₽-419];[Red]-#,##0.00 [$₽-419]\")"),
         Text(QStringLiteral("1\u00A0234,50 ₽"))},
        {QStringLiteral("=TEXT(-1234.5,\"#,##0.00 [$₽-419];[Red]-#,##0.00 [$₽-419]\")"),
         Text(QStringLiteral("-1\u00A0234,50 ₽"))},
        {QStringLiteral("=TEXT(1234567.891,\"#,##0,\")"), Text(QStringLiteral("1\u00A0235"))},
        {QStringLiteral("=TEXT(0.5,\"#,##0.00;-#,##0.00;\"\"—\"\"\")"), Text(QStringLiteral("0,50"))},
        {QStringLiteral("=TEXT(123.456,\"0.0 \"\"руб.\"\"\")"), Text(QStringLiteral("123,5 руб."))},
        // LibreOffice gives MINA the type of its boolean argument.
        {QStringLiteral("=MINA(Данные!C1,5)"), Number(1)},
    };
    int asLibreOffice = 0;
    for (const Row& r : table) {
        const CellValue got = wb.sheets()[size_t(sheet)].cell(r.row, 2)->value;
        auto e = excel.find(r.formula);
        const CellValue& expected = e == excel.end() ? r.libreOffice : e->second;
        EXPECT_TRUE(Same(got, expected)) << "B" << r.row << " " << qPrintable(r.formula) << ": "
                                         << qPrintable(Show(got)) << ", ожидалось " << qPrintable(Show(expected));
        asLibreOffice += Same(got, r.libreOffice);
    }
    std::printf("Формулы: %d из %zu дают значения LibreOffice\n", asLibreOffice, table.size());

    // The saved workbook holds the values and keeps the formulas.
    auto back = Reopen(wb);
    ASSERT_TRUE(back);
    for (const Row& r : table) {
        const Cell* c = back->sheets()[size_t(sheet)].cell(r.row, 2);
        ASSERT_TRUE(c) << r.row;
        EXPECT_TRUE(Same(c->value, wb.sheets()[size_t(sheet)].cell(r.row, 2)->value)) << qPrintable(r.formula);
        EXPECT_EQ(back->sheets()[size_t(sheet)].formulas.at({r.row, 2}).text,
                  wb.sheets()[size_t(sheet)].formulas.at({r.row, 2}).text);
    }
}

// Every function of the library is measured against LibreOffice in the fixture, but
// for those the fixture's LibreOffice lacks and NOW, the save's moment: their cases,
// worked out by hand, are in test_functions.cpp.
TEST(Formulas, EveryFunctionHasLibreOfficesCases)
{
    auto opened = Workbook::open(SourceFile("report/tests/data/formulas.xlsx"));
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
    const QStringList elsewhere = {QStringLiteral("XLOOKUP"), QStringLiteral("XMATCH"), QStringLiteral("NOW")};
    QSet<QString> called;
    static const QRegularExpression call(QStringLiteral("([A-Z][A-Z0-9.]*)\\("));
    for (const Sheet& sh : (*opened)->sheets())
        for (const auto& [pos, f] : sh.formulas)
            for (auto it = call.globalMatch(f.text); it.hasNext();)
                called << it.next().captured(1).remove(QStringLiteral("_xlfn."));
    QStringList missing;
    for (const auto group :
         {calc::kLookupFunctions, calc::kConditionalFunctions, calc::kMathFunctions, calc::kStatisticsFunctions,
          calc::kLogicFunctions, calc::kTextFunctions, calc::kDateFunctions, calc::kFinanceFunctions})
        for (const calc::FunctionInfo& fn : group)
            if (!called.contains(QLatin1String(fn.name)) && !elsewhere.contains(QLatin1String(fn.name)))
                missing << QLatin1String(fn.name);
    EXPECT_TRUE(missing.isEmpty()) << "no case in make_formulas.py: " << qPrintable(missing.join(u' '));
}

TEST(Formulas, SharedFormulasMoveWithTheirCells)
{
    auto wb = Book(
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:C3\" si=\"0\">A1*10+$A$1</f><v>0</v></c>"
        "<c r=\"C1\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><f>SUM(B1:B3)</f><v>0</v></c></row>"
        "</sheetData>");
    ASSERT_TRUE(wb);
    EXPECT_TRUE(Recalculate(*wb, QDate(2024, 1, 1)).isEmpty());
    const struct {
        const char* ref;
        double value;
    } cases[] = {{"B1", 11}, {"B2", 21}, {"B3", 31}, {"C1", 111}, {"B4", 63}};
    auto back = Reopen(*wb);
    ASSERT_TRUE(back);
    for (const auto& c : cases) {
        EXPECT_TRUE(Same(At(*wb, 0, c.ref), Number(c.value))) << c.ref << ": " << qPrintable(Show(At(*wb, 0, c.ref)));
        EXPECT_TRUE(Same(At(*back, 0, c.ref), Number(c.value))) << c.ref;
    }
}

// Formulas filled down share one tree; each cell must still compute as its own text.
TEST(Formulas, FilledDownFormulasComputeAsEachTextAlone)
{
    const char* const texts[] = {
        "A1*2",
        "A2*2",
        "A3*3",
        "$A$1+A4",
        "$A$1+A5",
        "SUM(A:A)-A6",
        "SUM(A:A)-A7",
        "\"A1\"&amp;A8",
        "\"A1\"&amp;A9",
        "SUM(A$1:A10)",
        "SUM(A$1:A11)",
        "ROW()+A12",
        "ROW()+A13",
        "A13",
        "A14",
        "B1+A16",
        "B2+A17",
        "'Лист 2'!A1+A18",
        "'Лист 2'!A2+A19",
        "SUM(1:1)+A20",
        "SUM(2:2)+A21",
        "A$21*2",
        "A$21*2",
    };
    QByteArray rows;
    for (int r = 1; r <= int(std::size(texts)); ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray::number(r * 3) + "</v></c><c r=\"B" + n +
                "\"><f>" + texts[r - 1] + "</f><v>0</v></c></row>";
    }
    auto wb = Book("<sheetData>" + rows + "</sheetData>", {},
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>100</v></c></row>"
                   "<row r=\"2\"><c r=\"A2\"><v>200</v></c></row></sheetData>");
    ASSERT_TRUE(wb);
    EXPECT_TRUE(Recalculate(*wb, QDate(2024, 1, 1)).isEmpty());
    for (int r = 1; r <= int(std::size(texts)); ++r) {
        const QByteArray ref = "B" + QByteArray::number(r);
        // Evaluated on the recalculated book, so that B1, B2 read as computed.
        const FormulaResult own = EvaluateFormula(
            *wb, 0, r, 2, QString::fromUtf8(texts[r - 1]).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
            QDate(2024, 1, 1));
        ASSERT_TRUE(own.value) << texts[r - 1] << ": " << qPrintable(own.reason);
        EXPECT_TRUE(Same(At(*wb, 0, ref.constData()), *own.value))
            << texts[r - 1] << ": " << qPrintable(Show(At(*wb, 0, ref.constData()))) << " ≠ "
            << qPrintable(Show(*own.value));
    }
}

TEST(Formulas, NowIsTheMomentTheCallerPassesAndADateAloneIsItsMidnight)
{
    auto wb = Book("<sheetData><row r=\"1\"><c r=\"A1\"><f>NOW()</f><v>0</v></c><c r=\"B1\"><f>TODAY()</f><v>0</v></c>"
                   "<c r=\"C1\"><f>HOUR(A1)*60+MINUTE(A1)</f><v>0</v></c><c r=\"D1\"><f>SECOND(NOW())</f><v>0</v></c>"
                   "</row></sheetData>");
    ASSERT_TRUE(wb);
    const QDate day(2019, 12, 20);  // serial 43819
    EXPECT_TRUE(Recalculate(*wb, QDateTime(day, QTime(15, 30, 45))).isEmpty());
    EXPECT_TRUE(Same(At(*wb, 0, "A1"), Number(43819 + (15 * 3600 + 30 * 60 + 45) / 86400.0)))
        << qPrintable(Show(At(*wb, 0, "A1")));
    EXPECT_TRUE(Same(At(*wb, 0, "B1"), Number(43819)));
    EXPECT_TRUE(Same(At(*wb, 0, "C1"), Number(15 * 60 + 30)));
    EXPECT_TRUE(Same(At(*wb, 0, "D1"), Number(45)));
    EXPECT_TRUE(Recalculate(*wb, day).isEmpty());
    EXPECT_TRUE(Same(At(*wb, 0, "A1"), Number(43819)));
    EXPECT_TRUE(Same(At(*wb, 0, "C1"), Number(0)));

    // A rule's formula sees the same moment as the cells.
    const auto afternoon = pdf::RuleEvaluator(QDateTime(day, QTime(15, 0)))(*wb, 0, QStringLiteral("HOUR(NOW())>12"), 1,
                                                                            1, 1, 1);
    ASSERT_TRUE(afternoon);
    EXPECT_TRUE(Same(*afternoon, Boolean(true)));
    const auto midnight = pdf::RuleEvaluator(day)(*wb, 0, QStringLiteral("HOUR(NOW())>12"), 1, 1, 1, 1);
    ASSERT_TRUE(midnight);
    EXPECT_TRUE(Same(*midnight, Boolean(false)));
}

TEST(Formulas, MovedTextsKeepTheirAbsoluteParts)
{
    const struct {
        const char* text;
        int dr, dc;
        const char* moved;
    } cases[] = {
        {"A1*10+$A$1", 2, 0, "A3*10+$A$1"},
        {"SUM(B$2:$C4)&\"A1\"", 1, 1, "SUM(C$2:$C5)&\"A1\""},
        {"'Лист 2'!A1+Данные!B2", 0, 3, "'Лист 2'!D1+Данные!E2"},
        {"SUM(A:B)+SUM(3:4)", 1, 1, "SUM(B:C)+SUM(4:5)"},
        {"A1+B2", -1, 0, "#REF!+B1"},
        {"LOG10(A1)+Ставка", 1, 0, "LOG10(A2)+Ставка"},
        {"1+", 1, 1, "1+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveFormula(QString::fromUtf8(c.text), c.dr, c.dc), QString::fromUtf8(c.moved)) << c.text;
}

TEST(Formulas, AValueOverTheFirstCellOfASharedFormulaKeepsTheRestOfTheGroup)
{
    auto wb = Book(
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*10</f><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
        "</sheetData>");
    ASSERT_TRUE(wb);
    ASSERT_FALSE(wb->setNumber(1, 2, 5));
    EXPECT_TRUE(Recalculate(*wb, QDate(2024, 1, 1)).isEmpty());
    auto back = Reopen(*wb);
    ASSERT_TRUE(back);
    const Sheet& sh = back->sheets()[0];
    EXPECT_EQ(sh.formulas.count({1, 2}), 0u);
    ASSERT_EQ(sh.formulas.count({2, 2}), 1u);
    EXPECT_EQ(sh.formulas.at({2, 2}).text, QStringLiteral("A2*10"));
    EXPECT_EQ(sh.formulas.at({3, 2}).text, QStringLiteral("A3*10"));
    EXPECT_TRUE(Same(At(*back, 0, "B1"), Number(5)));
    EXPECT_TRUE(Same(At(*back, 0, "B3"), Number(30)));
    // Computed again from the file: the texts stand on their own.
    EXPECT_TRUE(Recalculate(*back, QDate(2024, 1, 1)).isEmpty());
    EXPECT_TRUE(Same(At(*back, 0, "B2"), Number(20)));
}

TEST(Formulas, LoopsAndWhatWeCannotComputeKeepTheFilesValues)
{
    auto wb = Book(
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>7</v></c><c r=\"B1\"><f>A1+1</f><v>8</v></c>"
        "<c r=\"C1\"><f>A1*2</f><v>0</v></c><c r=\"D1\"><f>D1</f><v>3</v></c><c r=\"E1\"><f>2+3</f></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>WEBSERVICE(\"http://example.com\")</f><v>42</v></c><c r=\"B2\"><f>A2+1</f><v>0</v></c>"
        "<c r=\"C2\"><f t=\"array\" ref=\"C2\">SUM(A1:B1*2)</f><v>0</v></c>"
        "<c r=\"D2\"><f>[1]Лист!A1</f><v>5</v></c><c r=\"E2\"><f>COUNTIF(B2:B2,\"&gt;0\")</f><v>1</v></c>"
        "<c r=\"F2\"><f t=\"array\" ref=\"F2:F3\">A1:A2*2</f><v>14</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f>INDIRECT(\"C3\")*2</f><v>0</v></c><c r=\"B3\"><f>INDIRECT(\"B3\")+1</f><v>9</v></c>"
        "<c r=\"C3\"><f>E1+1</f><v>0</v></c><c r=\"D3\"><f>OFFSET(A1,2,2)</f><v>0</v></c><c r=\"F3\"><v>84</v></c></row>"
        "</sheetData>");
    ASSERT_TRUE(wb);
    const QStringList warnings = Recalculate(*wb, QDate(2024, 1, 1));
    const QString all = warnings.join(u'\n');
    for (const char* named : {"Лист1!A1", "Лист1!B1", "Лист1!D1", "WEBSERVICE", "Лист1!A2", "Лист1!B2", "Лист1!E2",
                              "Лист1!D2", "Лист1!B3", "Лист1!F2"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(named))) << named << " не назван в:\n" << qPrintable(all);
    for (const char* computed : {"Лист1!C1", "Лист1!E1", "Лист1!C2", "Лист1!A3", "Лист1!C3", "Лист1!D3"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(computed))) << computed << " в:\n" << qPrintable(all);
    // The readers of a kept formula are named in its warning.
    for (const QString& w : warnings) {
        if (w.contains(QLatin1String("WEBSERVICE"))) {
            EXPECT_TRUE(w.contains(QString::fromUtf8("Лист1!B2")) && w.contains(QString::fromUtf8("Лист1!E2")))
                << qPrintable(w);
        }
    }
    const struct {
        const char* ref;
        double value;
    } cases[] = {{"A1", 7}, {"B1", 8}, {"C1", 14}, {"D1", 3},  {"E1", 5},  {"A2", 42}, {"B2", 0}, {"C2", 30},
                 {"D2", 5}, {"E2", 1}, {"F2", 14}, {"F3", 84}, {"A3", 12}, {"B3", 9},  {"C3", 6}, {"D3", 6}};
    for (const auto& c : cases)
        EXPECT_TRUE(Same(At(*wb, 0, c.ref), Number(c.value))) << c.ref << ": " << qPrintable(Show(At(*wb, 0, c.ref)));
}

TEST(Formulas, ErrorsNamesAndRefusals)
{
    auto wb = Book(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>10</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>490</t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>15.03.2023</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>20</v></c></row></sheetData>",
        "<definedName name=\"Ставка\">'Лист 2'!$A$1</definedName>"
        "<definedName name=\"Своё\" localSheetId=\"0\">Лист1!$A$2</definedName>"
        "<definedName name=\"Своё\">Лист1!$A$1</definedName>"
        "<definedName name=\"Пропало\">#REF!</definedName>"
        "<definedName name=\"Круг\">Круг+1</definedName>"
        "<definedName name=\"Доля\">0.25</definedName>",
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>0.2</v></c></row></sheetData>");
    ASSERT_TRUE(wb);
    const QDate today(2019, 12, 20);
    const struct {
        const char* formula;
        CellValue value;
    } cases[] = {
        {"=VALUE(B1)*2", Number(980)},
        {"=B1+A1", Number(500)},
        {"=YEAR(C1)", Number(2023)},
        {"=TODAY()", Number(43819)},
        {"=Ставка*A1", Number(2)},
        {"=Своё", Number(20)},  // the sheet's own name first
        {"=Доля*4", Number(1)},
        {"=Пропало", ErrorCode("#REF!")},
        {"=Круг", ErrorCode("#NAME?")},
        {"=Нет_такого", ErrorCode("#NAME?")},
        {"=Нет!A1", ErrorCode("#REF!")},
        {"=#N/A", ErrorCode("#N/A")},
        {"=1/0", ErrorCode("#DIV/0!")},
        {"=\"a\"+1", ErrorCode("#VALUE!")},
        {"=A1:A2*2", Number(20)},  // the cell level with the formula
        {"=$A$1:$B$2+1", ErrorCode("#VALUE!")},
        {"=SUM(A:A)", Number(30)},
        {"=SUM(1:1)", Number(10)},
        {"=IF(A1>5,\"да\",\"нет\")", Text(QStringLiteral("да"))},
        {"=ROUND(2.5,0)&\"\"", Text(QStringLiteral("3"))},
        {"=0^0", ErrorCode("#NUM!")},
    };
    for (const auto& c : cases) {
        const FormulaResult r = EvaluateFormula(*wb, 0, 1, 5, QString::fromUtf8(c.formula), today);
        ASSERT_TRUE(r.value) << c.formula << ": " << qPrintable(r.reason);
        EXPECT_TRUE(Same(*r.value, c.value)) << c.formula << ": " << qPrintable(Show(*r.value));
    }

    // Texts that are no formula we compute: a reason, never a crash.
    const QString deep = QString(200, u'(') + u'1' + QString(200, u')');
    QString chain = QStringLiteral("=1");
    for (int i = 0; i < 3000; ++i)
        chain += QStringLiteral("+1");
    for (const QString& bad :
         {QStringLiteral("=1+"), QStringLiteral("=(1"), QStringLiteral("=SUM(1"), QStringLiteral("=\"abc"),
          QStringLiteral("={1,2"), QStringLiteral("={1,2;3}"), QStringLiteral("={A1}"), QStringLiteral("=[1]Лист!A1"),
          QStringLiteral("=Лист1:Лист3!A1"), QStringLiteral("=НЕТ_ФУНКЦИИ(1)"), QStringLiteral("=ROUND()"),
          QStringLiteral("=1 2"), QStringLiteral("='Лист 2'"), deep, chain}) {
        const FormulaResult r = EvaluateFormula(*wb, 0, 1, 5, bad, today);
        EXPECT_FALSE(r.value) << qPrintable(bad.left(40)) << " → " << qPrintable(Show(*r.value));
        EXPECT_FALSE(r.reason.isEmpty()) << qPrintable(bad.left(40));
    }
}

TEST(Formulas, ReportComputesTheTemplatesFormulasAfterFilling)
{
    auto wb = Book("<sheetData><row r=\"1\"><c r=\"E1\"><f>SUM(D55:D64)</f><v>0</v></c></row>"
                   "<row r=\"2\"><c r=\"E2\"><f>VALUE(D8)*2</f><v>0</v></c></row>"
                   "<row r=\"3\"><c r=\"E3\"><f>D8&amp;\" чел.\"</f><v>0</v></c></row></sheetData>");
    ASSERT_TRUE(wb);
    const Profile form = SampleForm();
    QStringList warnings;
    ASSERT_FALSE(FillReport(*wb, form, QDate(2019, 12, 20), &warnings));
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
    double sum = 0;
    auto cells = ReportCells(form, QDate(2019, 12, 20));
    for (const ReportCell& c : *cells)
        if (c.row >= 55 && c.row <= 64)
            sum += double(std::get<qint64>(c.value));
    EXPECT_TRUE(Same(At(*wb, 0, "E1"), Number(sum))) << qPrintable(Show(At(*wb, 0, "E1")));
    EXPECT_TRUE(Same(At(*wb, 0, "E2"), Number(form.srsp.toDouble() * 2))) << qPrintable(Show(At(*wb, 0, "E2")));
    EXPECT_TRUE(Same(At(*wb, 0, "E3"), Text(form.srsp + QStringLiteral(" чел."))));
}

TEST(NamedCells, ValuesFollowTheirNamesWhenLibreOfficeInsertedARow)
{
    auto shipped = Workbook::open(SourceFile("Template_rep/Template_rep.xltx"));
    auto moved = Workbook::open(SourceFile("report/tests/data/template_row_inserted.xlsx"));
    ASSERT_TRUE(shipped.ok() && moved.ok());
    const Profile form = SampleForm();
    const QDate today(2019, 12, 20);
    ASSERT_FALSE(FillReport(**moved, form, today));
    auto back = Reopen(**moved);
    ASSERT_TRUE(back);
    const Sheet& before = (*shipped)->sheets()[0];
    const Sheet& after = back->sheets()[0];

    auto label = [](const Sheet& sh, int row, int col) {
        // The label of a value: the nearest text to its left on the row.
        for (int c = col - 1; c >= 1; --c)
            if (const Cell* cell = sh.cell(row, c); cell && cell->value.kind == CellValue::Text)
                return cell->value.text;
        return QString();
    };
    auto cells = ReportCells(form, today);
    for (const ReportCell& c : *cells) {
        EXPECT_FALSE(ReportCellName(c.row, c.col).isEmpty()) << c.row;
        const int row = c.row >= 7 ? c.row + 1 : c.row;  // the inserted row is the 7th
        const Cell* cell = after.cell(row, c.col);
        ASSERT_TRUE(cell) << qPrintable(CellRef(row, c.col));
        if (const QString* t = std::get_if<QString>(&c.value))
            EXPECT_EQ(cell->value.text, *t) << qPrintable(CellRef(row, c.col));
        else
            EXPECT_EQ(cell->value.number, double(std::get<qint64>(c.value))) << qPrintable(CellRef(row, c.col));
        EXPECT_EQ(label(after, row, c.col), label(before, c.row, c.col)) << qPrintable(CellRef(row, c.col));
    }
    // Nothing landed in the cells the fixed map would have used instead.
    EXPECT_EQ(after.cell(8, 4) ? after.cell(8, 4)->value.kind : CellValue::Empty, CellValue::Empty);

    // On paper: the headcount and the number trained stand on their labels' lines.
    auto pdf = pdf::RenderPdf(*back);
    ASSERT_TRUE(pdf.ok());
    const auto words = PdfWords(*pdf);
    if (!words)
        GTEST_SKIP() << "нет pdftotext";
    for (const auto& [label, value] :
         {std::pair{QStringLiteral("Среднесписочная"), form.srsp}, std::pair{QStringLiteral("Обучено"), form.educ}}) {
        const auto l = FindWord(*words, label), v = FindWord(*words, value);
        ASSERT_TRUE(l && v) << qPrintable(label);
        EXPECT_EQ(l->page, v->page) << qPrintable(label);
        EXPECT_LT(std::fabs((l->y0 + l->y1) / 2 - (v->y0 + v->y1) / 2), 6) << qPrintable(label);
    }
}

TEST(NamedCells, EveryShippedNameIsOneMappedCell)
{
    auto wb = Workbook::open(SourceFile("Template_rep/Template_rep.xltx"));
    ASSERT_TRUE(wb.ok());
    auto cells = ReportCells(SampleForm(), QDate(2019, 12, 20));
    for (const ReportCell& c : *cells) {
        const QString name = ReportCellName(c.row, c.col);
        const auto at = NamedCell(**wb, name);
        ASSERT_TRUE(at) << qPrintable(CellRef(c.row, c.col)) << " " << qPrintable(name);
        EXPECT_EQ(at->row, c.row) << qPrintable(name);
        EXPECT_EQ(at->col, c.col) << qPrintable(name);
    }
}

TEST(Escapes, ControlCharactersAndLiteralEscapesRoundTrip)
{
    const struct {
        QString text, stored;
    } cases[] = {
        {QStringLiteral("a\x01"
                        "b"),
         QStringLiteral("a_x0001_b")},
        {QStringLiteral("_x0041_"), QStringLiteral("_x005F_x0041_")},
        {QStringLiteral("_x12_ _xZZZZ_"), QStringLiteral("_x12_ _xZZZZ_")},
        {QStringLiteral("tab\tline\nend"), QStringLiteral("tab\tline\nend")},
        {QStringLiteral("\x1F\x7F"), QStringLiteral("_x001f_\x7F")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeEscapes(c.text), c.stored) << qPrintable(c.text);
        EXPECT_EQ(DecodeEscapes(EncodeEscapes(c.text)), c.text) << qPrintable(c.text);
    }
    // Through both writers and back.
    const QString text = QStringLiteral("ООО \x01Ромашка\x1B _x0041_");
    auto simple = WriteSimpleWorkbookBytes({SimpleSheet{QStringLiteral("Сводка"), {text}, {{text}}, {}, {}}});
    ASSERT_TRUE(simple.ok());
    auto fromSimple = Workbook::fromBytes(*simple);
    ASSERT_TRUE(fromSimple.ok());
    EXPECT_EQ(At(**fromSimple, 0, "A1").text, text);
    EXPECT_EQ(At(**fromSimple, 0, "A2").text, text);
    auto tpl = Workbook::open(SourceFile("Template_rep/Template_rep.xltx"));
    ASSERT_TRUE(tpl.ok());
    ASSERT_FALSE((*tpl)->setText(2, 1, text));
    auto filled = Reopen(**tpl);
    ASSERT_TRUE(filled);
    EXPECT_EQ(At(*filled, 0, "A2").text, text);

    // Another reader of OOXML, openpyxl, opens both files; its own decoding of the
    // escapes (it leaves them in cell values) gives the texts back.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        GTEST_SKIP() << "нет python3";
    QTemporaryDir dir;
    const QString summary = dir.filePath(QStringLiteral("summary.xlsx")),
                  report = dir.filePath(QStringLiteral("report.xlsx"));
    QFile out(summary);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(*simple) == simple->size());
    out.close();
    ASSERT_FALSE((*tpl)->save(report));
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import json, sys\n"
                                    "try:\n    import openpyxl\n    from openpyxl.utils.escape import unescape\n"
                                    "except ImportError:\n    sys.exit(77)\n"
                                    "a = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                    "b = openpyxl.load_workbook(sys.argv[2]).worksheets[0]\n"
                                    "print(json.dumps([unescape(c.value) for c in (a['A1'], a['A2'], b['A2'])]))"),
                     summary, report});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() == 77)
        GTEST_SKIP() << "нет python3-openpyxl";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QJsonArray read = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(read.size(), 3);
    for (const auto& v : read)
        EXPECT_EQ(v.toString(), text);
}

// Hostile format codes, from a cell's format or TEXT: each gives a text of bounded
// length, in time linear in its length (the long ones would take hours otherwise).
TEST(NumberFormat, EveryCodeEndsAndItsTextStaysBounded)
{
    QStringList codes;
    for (const char* c :
         {"d'\"[", "[",   "d[",    "h[",        "0[",      "[h",    "[h]'[",  "d\"",     "d\\",  "d'",        "''''",
          "d'[",   "\"[", "d_",    "d*",        ";;;;",    "[>",    "[<=",    "0/",      "/0",   "# ?/",      "[$",
          "E+",    "0E",  "0.0E+", "@;@;@;@;@", "mm'm[ss", "[m]'[", "yyyy\"", "d'\"[;0", "[Red", "[>=1]d'\"["})
        codes << QString::fromUtf8(c);
    codes << QStringLiteral("d'\"[").repeated(2000) << QStringLiteral("0 ").repeated(150000)
          << QStringLiteral("m ").repeated(150000) << QStringLiteral("h:m ").repeated(80000)
          << QStringLiteral("0").repeated(200000) + QStringLiteral(",0") << QStringLiteral("0/") + QString(200000, u'1')
          << QStringLiteral("#,##0.") + QString(200000, u'0') << QString(200000, u'[') + u']';
    auto wb = Book("<sheetData/>");
    ASSERT_TRUE(wb);
    RunOnSmallStack([&] {
        for (const QString& code : codes)
            for (double v : {1.0, -2.5, 0.0, 45000.75, 1e300}) {
                const QString text = pdf::FormatNumber(v, code);
                EXPECT_LE(text.size(), 4 * code.size() + 400) << qPrintable(code.left(40)) << " " << v;
            }
        const FormulaResult r = EvaluateFormula(*wb, 0, 1, 1, QStringLiteral("=TEXT(1,\"d'\"\"[\")"),
                                                QDate(2024, 1, 1));
        ASSERT_TRUE(r.value) << qPrintable(r.reason);
        EXPECT_EQ(r.value->kind, CellValue::Text);
    });
}

// Deep formulas on a 1 MB stack: signs, brackets, operators and names standing for
// deep names give a value or a reason, never a crash.
TEST(Formulas, DeepFormulasStayWithinASmallStack)
{
    const auto signs = [](int n, const QString& tail) { return u'=' + QString(n, u'-') + tail; };
    QString names;
    for (int i = 1; i <= 16; ++i)  // Глубина1 stands for 990 signs before Глубина2, and so on
        names += QStringLiteral("<definedName name=\"Глубина%1\">%2</definedName>")
                     .arg(i)
                     .arg(QString(990, u'-') + (i < 16 ? QStringLiteral("Глубина%1").arg(i + 1) : QStringLiteral("1")));
    auto wb = Book("<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>", names.toUtf8());
    ASSERT_TRUE(wb);
    const struct {
        QString formula;
        std::optional<double> value;  // none: refused with a reason, or an error value
    } cases[] = {
        {signs(50000, QStringLiteral("1")), std::nullopt},
        {signs(8000, QStringLiteral("1")), std::nullopt},
        {signs(998, QStringLiteral("A1")), 2},
        {signs(997, QStringLiteral("A1")), -2},
        {u'=' + QStringLiteral("-(").repeated(99) + u'1' + QString(99, u')'), -1},
        {u'=' + QStringLiteral("IF(1,").repeated(99) + u'1' + QString(99, u')'), 1},
        {QStringLiteral("=1") + QStringLiteral("+1").repeated(998), 999},
        {QStringLiteral("=1") + QStringLiteral("^1").repeated(998), 1},
        {QStringLiteral("=1") + QStringLiteral("&1").repeated(4000), std::nullopt},
        {QStringLiteral("=Глубина1"), std::nullopt},
        {QStringLiteral("=Глубина16"), 1},
    };
    RunOnSmallStack([&] {
        for (const auto& c : cases) {
            const FormulaResult r = EvaluateFormula(*wb, 0, 2, 2, c.formula, QDate(2024, 1, 1));
            if (c.value) {
                ASSERT_TRUE(r.value) << qPrintable(c.formula.left(40)) << ": " << qPrintable(r.reason);
                EXPECT_TRUE(Same(*r.value, Number(*c.value)))
                    << qPrintable(c.formula.left(40)) << ": " << qPrintable(Show(*r.value));
            } else {
                EXPECT_TRUE(!r.value || r.value->kind == CellValue::ErrorValue) << qPrintable(c.formula.left(40));
                EXPECT_TRUE(r.value || !r.reason.isEmpty()) << qPrintable(c.formula.left(40));
            }
        }
        // The same through a whole recalculation, and moving a formula; a workbook
        // holds no formula longer than a spreadsheet's 8,192 characters.
        QByteArray cells;
        for (const auto& c : cases)
            if (c.formula.size() <= 8192)
                cells += "<c r=\"" + CellRef(1, int(&c - cases) + 2).toUtf8() + "\"><f>" + c.formula.mid(1).toUtf8() +
                         "</f></c>";
        auto book = Book("<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c>" + cells + "</row></sheetData>",
                         names.toUtf8());
        ASSERT_TRUE(book);
        (void)Recalculate(*book, QDate(2024, 1, 1));
        for (const auto& c : cases)
            (void)MoveFormula(c.formula, 1, 1);
    });
}

// The marks of colour scales, data bars and icon sets, against numbers worked by hand
// on 1..9 and 100 (texts and booleans among them count for nothing).
TEST(RuleLookPoints, MarksFallWhereExcelPlacesThem)
{
    QByteArray rows;
    for (int r = 1; r <= 10; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r < 10 ? r : 100) + "</v></c>" + (r == 1 ? "<c r=\"B1\"><v>21</v></c>" : "") +
                "</row>";
    rows += "<row r=\"11\"><c r=\"A11\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
            "<row r=\"12\"><c r=\"A12\" t=\"b\"><v>1</v></c></row>";
    struct Case {
        const char* marks;
        std::vector<double> points;  // none: the rule draws nothing
    };
    const Case cases[] = {
        {R"m(<cfvo type="min"/><cfvo type="max"/>)m", {1, 100}},
        {R"m(<cfvo type="min"/><cfvo type="percentile" val="50"/><cfvo type="max"/>)m", {1, 5.5, 100}},
        {R"m(<cfvo type="percentile" val="10"/><cfvo type="percentile" val="90"/>)m", {1.9, 18.1}},
        {R"m(<cfvo type="percent" val="0"/><cfvo type="percent" val="50"/><cfvo type="percent" val="100"/>)m",
         {1, 50.5, 100}},
        {R"m(<cfvo type="num" val="7"/><cfvo type="num" val="-2.5"/>)m", {7, -2.5}},
        {R"m(<cfvo type="formula" val="$B$1*2"/><cfvo type="formula" val="B1+1"/>)m", {42, 22}},  // B1 from A1
        {R"m(<cfvo type="formula" val="MAX($A$1:$A$9)"/><cfvo type="max"/>)m", {9, 100}},
        {R"m(<cfvo type="min"/><cfvo type="formula" val="&quot;x&quot;"/>)m", {}},
        {R"m(<cfvo type="min"/><cfvo type="formula" val="1/0"/>)m", {}},
    };
    for (const Case& c : cases) {
        const QByteArray rule = QByteArray("<conditionalFormatting sqref=\"A1:A12\"><cfRule type=\"colorScale\" "
                                           "priority=\"1\"><colorScale>") +
                                c.marks + "<color rgb=\"FFFF0000\"/><color rgb=\"FF00FF00\"/>" +
                                (QByteArray(c.marks).count("<cfvo") == 3 ? "<color rgb=\"FF0000FF\"/>" : "") +
                                "</colorScale></cfRule></conditionalFormatting>";
        auto wb = Book("<sheetData>" + rows + "</sheetData>" + rule);
        ASSERT_TRUE(wb);
        ASSERT_EQ(wb->sheets()[0].ruleLooks.size(), 1u) << c.marks;
        const auto formula = [&](const QString& f, int row, int col) {
            return EvaluateFormula(*wb, 0, row, col, f, QDate(2024, 1, 1)).value;
        };
        const auto scale = RuleLookPoints(wb->sheets()[0], wb->sheets()[0].ruleLooks[0], formula);
        if (c.points.empty()) {
            EXPECT_FALSE(scale) << c.marks;
            continue;
        }
        ASSERT_TRUE(scale) << c.marks;
        EXPECT_EQ(scale->lowest, 1);
        EXPECT_EQ(scale->highest, 100);
        ASSERT_EQ(scale->points.size(), c.points.size()) << c.marks;
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_NEAR(scale->points[i], c.points[i], 1e-9) << c.marks << " #" << i;
    }

    // Cells without a number: nothing to place the marks on.
    auto empty = Book("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>"
                      "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"dataBar\" priority=\"1\"><dataBar>"
                      "<cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF0000FF\"/></dataBar></cfRule>"
                      "</conditionalFormatting>");
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->sheets()[0].ruleLooks.size(), 1u);
    EXPECT_FALSE(RuleLookPoints(empty->sheets()[0], empty->sheets()[0].ruleLooks[0], {}));
}
