// The report's cells as the reader of the PDF sees them, and the two calls the
// save makes: opening the template and exporting the report.
#include "report/Report.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/PdfProbe.h"
#include "tests/SampleForm.h"
#include "tests/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace xlsx;

namespace {

// Fills the report template from a sample form and compares the result with what a reader should
// find. Most cell tests go through Filled, which writes the cells, saves the workbook to bytes and
// loads it again, so the checks see the stored values. The rest call ReportCells for the bare list
// of cells, or OpenReportTemplate and PrintReport for the outer calls and their failures. A fixed
// date keeps the filling-in line predictable.
const QDate kToday(2019, 12, 20);

class ReportTest : public ::testing::Test {
protected:
    // The default QLocale belongs to the whole process, so TearDown puts the system one back
    // before another test runs.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A failed open is recorded with EXPECT and gives null, because ASSERT cannot be used in a
    // function that returns a value.
    static std::unique_ptr<Workbook> Template()
    {
        auto r = Workbook::open(SourceFile("Template_rep/Template_rep.xltx"));
        EXPECT_TRUE(r.ok());
        return r.ok() ? std::move(r.value()) : nullptr;
    }

    // The filled template as a reader of the saved workbook sees it.
    static std::unique_ptr<Workbook> Filled(const Profile& form)
    {
        auto wb = Template();
        // FillReport returns something that tests true on an error, hence EXPECT_FALSE for
        // success.
        EXPECT_FALSE(FillReport(*wb, form, kToday));
        auto bytes = wb->saveBytes();
        auto back = Workbook::fromBytes(*bytes);
        EXPECT_TRUE(back.ok());
        return std::move(back.value());
    }

    // Looks in the active sheet and gives null when the cell is absent. The pointer leads into the
    // workbook, which must outlive it.
    static const Cell* At(const Workbook& wb, const char* ref)
    {
        int r = 0, c = 0;
        ParseCellRef(QString::fromLatin1(ref), r, c);
        return wb.sheets()[wb.activeSheet()].cell(r, c);
    }
};

// Texts are texts, class-3 sums are numbers.
void ExpectText(const Cell* c, const QString& text, const char* ref)
{
    // ASSERT leaves just this helper, so a missing cell is not dereferenced and the caller's loop
    // goes on with its next case.
    ASSERT_TRUE(c) << ref;
    EXPECT_EQ(c->value.kind, CellValue::Text) << ref;
    EXPECT_EQ(c->value.text, text) << ref;
}

}  // namespace

TEST_F(ReportTest, CellMapCases)
{
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*change)(Profile&);
        const char* ref;
        QString text;
    } cases[] = {
        {"annual",
         [](Profile& f) {
             f.year = "2019";
             f.period = 1;
         },
         "A4", "за 2019год годовой"},
        {"half year",
         [](Profile& f) {
             f.year = "2019";
             f.period = 0;
         },
         "A4", "за 2019год 1 полугодие"},
        {"no period",
         [](Profile& f) {
             // A period of -1 gives the same wording as 0, the first half-year.
             f.year = "2019";
             f.period = -1;
         },
         "A4", "за 2019год 1 полугодие"},
        {"name",
         [](Profile& f) {
             f.opf = "ООО";
             f.name = "Ромашка";
         },
         "A2", "ООО Ромашка"},
        {"assessment no", [](Profile& f) { f.ocenka = 0; }, "D20", "нет"},
        {"assessment yes",
         [](Profile& f) {
             f.ocenka = 1;
             f.dPrikaza = "12.03.2019";
         },
         "D20", "да"},
        {"assessment date",
         [](Profile& f) {
             f.ocenka = 1;
             f.dPrikaza = "12.03.2019";
         },
         "D21", "12.03.2019"},
        {"review date",
         [](Profile& f) {
             f.expertiza = 1;
             f.dZaklExp = "05.06.2019";
         },
         "D23", "05.06.2019"},
        {"class 2 in period", [](Profile& f) { f.count(1, ColInPeriod, 0) = "7"; }, "D50", "7"},
        {"class 1 total", [](Profile& f) { f.count(0, ColTotal, 4) = "0"; }, "D39", "0"},
        {"class 4 period", [](Profile& f) { f.count(6, ColInPeriod, 4) = "3"; }, "D74", "3"},
        {"trained", [](Profile& f) { f.educ = "38"; }, "D75", "38"},
        {"money as typed", [](Profile& f) { f.sredstv = "1250,5"; }, "D12", "1250,5"},
        {"empty executor",
         [](Profile& f) {
             // The fixed words stay when both fields are empty, which leaves two spaces in a row
             // before the phone label.
             f.ispFio.clear();
             f.ispTlf.clear();
         },
         "A84", "Исполнитель:  тлф. "},
        {"executor",
         [](Profile& f) {
             f.ispFio = "Иванова А. С.";
             f.ispTlf = "12-34";
         },
         "A84", "Исполнитель: Иванова А. С. тлф. 12-34"},
        {"date", [](Profile&) {}, "A86", "Дата заполнения: 20.12.2019"},
    };
    for (const Case& c : cases) {
        // A fresh sample for each case keeps one change from leaking into the next.
        Profile f = SampleForm();
        c.change(f);
        auto wb = Filled(f);
        ExpectText(At(*wb, c.ref), c.text, c.what);
    }
}

TEST_F(ReportTest, ConditionalCellsKeepTheTemplate)
{
    Profile f = SampleForm();
    // With these values D21, D23 and D14 must not be written, so their kind and style are compared
    // with an untouched template.
    f.ocenka = 0;
    f.expertiza = 0;
    f.dog = -1;
    auto wb = Filled(f);
    const auto tpl = Template();
    for (const char* ref : {"D21", "D23", "D14"}) {
        const Cell* c = At(*wb, ref);
        const Cell* t = At(*tpl, ref);
        ASSERT_TRUE(c && t) << ref;
        EXPECT_EQ(c->value.kind, t->value.kind) << ref;
        EXPECT_EQ(c->style, t->style) << ref;
    }
}

TEST_F(ReportTest, ClassThreeIsTheSumAsNumber)
{
    Profile f = SampleForm();
    // The total adds 2 + 3 + 0 + 5 and the period takes the same parts in reverse, so both come to
    // 10. Total index 0 is D55; period index 1 is D61.
    const char* parts[] = {"2", "3", "0", "5"};
    for (int i = 0; i < 4; ++i) {
        f.count(2 + i, ColTotal, 0) = QString::fromLatin1(parts[i]);
        f.count(2 + i, ColInPeriod, 1) = QString::fromLatin1(parts[3 - i]);
    }
    // 2147483647 + 1 is one more than a 32-bit int can hold, and D59 must show 2147483648.
    f.count(2, ColTotal, 4) = "2147483647";  // the sum does not wrap round
    f.count(3, ColTotal, 4) = "1";
    auto wb = Filled(f);
    const struct {
        const char* ref;
        double sum;
    } sums[] = {{"D55", 10}, {"D61", 10}, {"D59", 2147483648.0}};
    for (const auto& s : sums) {
        const Cell* c = At(*wb, s.ref);
        ASSERT_TRUE(c) << s.ref;
        EXPECT_EQ(c->value.kind, CellValue::Number) << s.ref;
        EXPECT_EQ(c->value.number, s.sum) << s.ref;
    }
    // Every other count cell is text.
    for (int row = 35; row <= 74; ++row) {
        // These ten rows hold the class 3 sums, five totals and five for the period, which are
        // numbers.
        if (row >= 55 && row <= 64)
            continue;
        const Cell* c = wb->sheets()[0].cell(row, 4);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->value.kind, CellValue::Text) << row;
    }
    // The cells keep the template's formats.
    const auto tpl = Template();
    for (const char* ref : {"D8", "D55", "D75", "A84"})
        EXPECT_EQ(At(*wb, ref)->style, At(*tpl, ref)->style) << ref;
}

TEST_F(ReportTest, CellsAreWrittenInTheMapsOrder)
{
    // Comparing the whole list of references catches a missing, extra or repeated cell as well as
    // a wrong order.
    auto cells = ReportCells(SampleForm(), kToday);
    ASSERT_TRUE(cells.ok());
    QStringList refs;
    for (const ReportCell& c : *cells)
        refs << CellRef(c.row, c.col);
    QStringList expected = {"A2",  "A4",  "D8",  "D9",  "D10", "D11", "D12", "D14",
                            "D15", "D16", "D17", "D18", "D19", "D20", "D21", "D22"};
    for (int r = 35; r <= 75; ++r)
        expected << QStringLiteral("D%1").arg(r);
    expected << "A84"
             << "A86";
    EXPECT_EQ(refs, expected);  // the sample has the assessment but no expert review

    Profile bad = SampleForm();
    // Form row 3 is part of a class 3 sum, so text that is no number must fail the whole list.
    bad.count(3, ColInPeriod, 2) = "x";
    EXPECT_FALSE(ReportCells(bad, kToday).ok());
}

TEST_F(ReportTest, MissingTemplateIsToldOnce)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // An absent template is a success holding null, after one message to the user; an unreadable
    // one is an error without a dialog.
    auto r = OpenReportTemplate(dialogs, dir.path());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Message);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("! Не найден файл < Template_rep.xltx >\n\rВ папке программы. "
                                                    "Сохранение в документ для распечатки невозможно! "));
}

TEST_F(ReportTest, TemplateBesideTheProgramOpens)
{
    ScriptedDialogs dialogs;
    auto r = OpenReportTemplate(dialogs, BinaryDir());
    ASSERT_TRUE(r.ok()) << qPrintable(r.error().message);
    ASSERT_NE(r.value(), nullptr);
    EXPECT_EQ(r.value()->sheets()[r.value()->activeSheet()].name, QStringLiteral("ОРГЛИСТ"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ReportTest, UnreadableTemplateIsAnError)
{
    QTemporaryDir dir;
    // QFile creates the file but not its folder, so the folder has to exist before the open.
    QDir(dir.path()).mkdir(QStringLiteral("Template_rep"));
    QFile f(ReportTemplatePath(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closing flushes the bytes to disk before the template is read.
    f.close();
    ScriptedDialogs dialogs;
    auto r = OpenReportTemplate(dialogs, dir.path());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.contains(QStringLiteral("Template_rep.xltx")));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ReportTest, PrintReportGivesThePdf)
{
    auto bytes = PrintReport(Template(), SampleForm(), kToday);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message.toStdString();
    EXPECT_TRUE(bytes->startsWith("%PDF-"));
    // Null is what OpenReportTemplate hands over for a missing template, and here it yields empty
    // bytes, not an error.
    auto none = PrintReport(nullptr, SampleForm(), kToday);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->isEmpty()) << "no template, no report";
    // A count that is no number stops the report.
    Profile bad = SampleForm();
    bad.count(2, ColTotal, 0) = "много";
    EXPECT_FALSE(PrintReport(Template(), bad, kToday).ok());
    auto words = PdfWords(*bytes);
    // The word checks come last, so a machine without pdftotext still runs all the checks above.
    if (!words)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = PageText(*words);
    EXPECT_TRUE(text.contains(QStringLiteral("ООО Ромашка")));
    EXPECT_TRUE(text.contains(QStringLiteral("за 2019год годовой")));
    EXPECT_TRUE(text.contains(QStringLiteral("Дата заполнения: 20.12.2019")));
}
