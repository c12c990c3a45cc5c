// The printed document as its reader sees it: pages, places of the words,
// outline, page mode and fonts.
#include "report/Report.h"
#include "report/pdf/PdfFinish.h"
#include "report/pdf/PdfRender.h"
#include "report/pdf/ReportFonts.h"
#include "report/tests/BookBuilder.h"
#include "report/tests/PdfProbe.h"
#include "tests/SampleForm.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace xlsx;

namespace {

constexpr double kMm = 72.0 / 25.4;

class PdfTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    static std::unique_ptr<Workbook> FilledTemplate()
    {
        auto r = Workbook::open(SourceFile("Template_rep/Template_rep.xltx"));
        EXPECT_TRUE(r.ok());
        EXPECT_FALSE(FillReport(**r, SampleForm(), QDate(2019, 12, 20)));
        return std::move(r.value());
    }

    static QByteArray Render(const Workbook& wb)
    {
        auto r = pdf::RenderPdf(wb);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : qPrintable(r.error().message));
        return r.ok() ? *r : QByteArray();
    }

    static QList<PdfWord> Words(const QByteArray& pdf)
    {
        auto w = PdfWords(pdf);
        return w ? *w : QList<PdfWord>();
    }
};

#define REQUIRE_PDFTOTEXT(bytes) \
    if (!PdfWords(bytes))        \
    GTEST_SKIP() << "pdftotext is not installed"

}  // namespace

TEST_F(PdfTest, TheFilledFormIsAnA4DocumentWithOutline)
{
    const QByteArray bytes = Render(*FilledTemplate());
    const PdfInfo info = ProbePdf(bytes);
    ASSERT_EQ(info.pages, 2);
    for (const QSizeF& s : info.sizes) {
        EXPECT_NEAR(s.width(), 210 * kMm, 0.5);
        EXPECT_NEAR(s.height(), 297 * kMm, 0.5);
    }
    EXPECT_EQ(info.pageMode, QStringLiteral("/UseOutlines"));
    ASSERT_EQ(info.outline.size(), 1);
    EXPECT_EQ(info.outline[0].title, QStringLiteral("ОРГЛИСТ"));
    EXPECT_EQ(info.outline[0].page, 1);
    ASSERT_EQ(info.outline[0].kids.size(), 1);  // the hidden sheet is not printed
    EXPECT_EQ(info.outline[0].kids[0].title, QStringLiteral("ОРГЛИСТ"));
    EXPECT_EQ(info.outline[0].kids[0].page, 1);
    EXPECT_TRUE(info.allFontsEmbedded);
    ASSERT_FALSE(info.fonts.isEmpty());
    for (const QString& f : info.fonts)
        EXPECT_TRUE(f.contains(QLatin1Char('+')) && f.contains(QLatin1String("Liberation"))) << qPrintable(f);

    REQUIRE_PDFTOTEXT(bytes);
    const auto words = Words(bytes);
    EXPECT_TRUE(PageText(words, 1).contains(QStringLiteral("Страница 1 из 2")));
    EXPECT_TRUE(PageText(words, 2).contains(QStringLiteral("Страница 2 из 2")));
    EXPECT_FALSE(PageText(words).contains(QStringLiteral("Служебный")));
    // The class table starts page 2, after the manual break.
    EXPECT_TRUE(FindWord(words, QStringLiteral("Класс"), 2));
    EXPECT_FALSE(FindWord(words, QStringLiteral("ВСЕГО"), 1));
}

TEST_F(PdfTest, ValuesStandBesideTheirLabels)
{
    const QByteArray bytes = Render(*FilledTemplate());
    REQUIRE_PDFTOTEXT(bytes);
    const auto words = Words(bytes);
    // A row of the table: number, label and value on one line, in that order.
    auto label = FindWord(words, QStringLiteral("Среднесписочная"), 1);
    auto value = FindWord(words, QStringLiteral("245"), 1);
    ASSERT_TRUE(label && value);
    EXPECT_NEAR(label->y1, value->y1, 0.5);
    EXPECT_GT(value->x0, label->x1 + 50);
    // Values are centred in column D, at the right of the table; the page is 210 mm wide.
    EXPECT_GT(value->x0, 150 * kMm);
    EXPECT_LT(value->x1, 200 * kMm);
    // The form is centred between the margins (20 mm left, 10 mm right).
    auto title = FindWord(words, QStringLiteral("ОРГЛИСТ"), 1);
    ASSERT_TRUE(title);
    EXPECT_NEAR((title->x0 + title->x1) / 2, (20 + 200) / 2.0 * kMm, 3 * kMm);
    // A84 runs on over the empty cells to its right.
    auto tel = FindWord(words, QStringLiteral("тлф."), 2);
    auto who = FindWord(words, QStringLiteral("Исполнитель:"), 2);
    ASSERT_TRUE(tel && who);
    EXPECT_NEAR(tel->y1, who->y1, 0.5);
    EXPECT_GT(tel->x0, who->x0 + 100);
    // The merged, centred name row.
    auto name = FindWord(words, QStringLiteral("Ромашка"), 1);
    ASSERT_TRUE(name);
    EXPECT_NEAR(name->x0, (20 + 200) / 2.0 * kMm, 30 * kMm);
}

TEST_F(PdfTest, VisibleSecondSheetFollowsWithPagesRunningOn)
{
    auto wb = FilledTemplate();
    wb->setSheetState(1, SheetState::Visible);
    const QByteArray bytes = Render(*wb);
    const PdfInfo info = ProbePdf(bytes);
    ASSERT_EQ(info.pages, 3);
    ASSERT_EQ(info.outline.size(), 1);
    EXPECT_EQ(info.outline[0].title, QStringLiteral("ОРГЛИСТ"));
    ASSERT_EQ(info.outline[0].kids.size(), 2);
    EXPECT_EQ(info.outline[0].kids[0].title, QStringLiteral("ОРГЛИСТ"));
    EXPECT_EQ(info.outline[0].kids[0].page, 1);
    EXPECT_EQ(info.outline[0].kids[1].title, QStringLiteral("Поля"));
    EXPECT_EQ(info.outline[0].kids[1].page, 3);
    REQUIRE_PDFTOTEXT(bytes);
    const auto words = Words(bytes);
    EXPECT_TRUE(PageText(words, 1).contains(QStringLiteral("Страница 1 из 3")));
    EXPECT_TRUE(PageText(words, 3).contains(QStringLiteral("Страница 3 из 3")));
    EXPECT_TRUE(PageText(words, 3).contains(QStringLiteral("Служебный")));
}

TEST_F(PdfTest, PageSetupDecidesPagesAndPlaces)
{
    // Ten rows of 40 pt and three columns of about 100 pt; A6 holds two columns and eight rows.
    QByteArray rows;
    for (int r = 1; r <= 10; ++r)
        rows += "<row r=\"" + QByteArray::number(r) +
                "\" ht=\"40\" customHeight=\"1\">"
                "<c r=\"A" +
                QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>a" + QByteArray::number(r) +
                "</t></is></c><c r=\"C" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    const QByteArray cols = "<cols><col min=\"1\" max=\"3\" width=\"19.7109375\" customWidth=\"1\"/></cols>";
    const QByteArray margins =
        "<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.5\" bottom=\"0.5\" header=\"0.2\" footer=\"0.2\"/>";
    struct Case {
        const char* what;
        QByteArray tail;
        QByteArray pr;
        int pages;
    } cases[] = {
        {"fits A4", margins + "<pageSetup paperSize=\"9\"/>", "", 1},
        {"manual breaks",
         margins +
             "<pageSetup paperSize=\"9\"/><rowBreaks><brk id=\"3\" man=\"1\"/><brk id=\"7\" man=\"1\"/></rowBreaks>"
             "<colBreaks><brk id=\"1\" man=\"1\"/></colBreaks>",
         "", 6},
        {"A6 splits", margins + "<pageSetup paperSize=\"70\"/>", "", 4},
        {"A6 scaled to one page", margins + "<pageSetup paperSize=\"70\" fitToWidth=\"1\" fitToHeight=\"1\"/>",
         "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>", 1},
        {"A6 at 40 percent", margins + "<pageSetup paperSize=\"70\" scale=\"40\"/>", "", 1},
        {"A6 landscape", margins + "<pageSetup paperSize=\"70\" orientation=\"landscape\"/>", "", 2},
        {"over then down", margins + "<pageSetup paperSize=\"70\" pageOrder=\"overThenDown\"/>", "", 4},
    };
    for (const Case& c : cases) {
        auto wb = OpenParts(
            BookParts({{QStringLiteral("Л"), c.pr + cols + "<sheetData>" + rows + "</sheetData>" + c.tail}}));
        ASSERT_TRUE(wb) << c.what;
        const auto plan = pdf::PlanPages(*wb);
        EXPECT_EQ(int(plan.size()), c.pages) << c.what;
        EXPECT_EQ(ProbePdf(Render(*wb)).pages, c.pages) << c.what;
    }
    // Down then over: page 2 holds rows below page 1; over then down: columns beside.
    auto order = [&](const char* setup) {
        auto wb = OpenParts(
            BookParts({{QStringLiteral("Л"), cols + "<sheetData>" + rows + "</sheetData>" + margins + setup}}));
        return pdf::PlanPages(*wb);
    };
    const auto down = order("<pageSetup paperSize=\"70\"/>");
    const auto over = order("<pageSetup paperSize=\"70\" pageOrder=\"overThenDown\"/>");
    ASSERT_EQ(down.size(), 4u);
    ASSERT_EQ(over.size(), 4u);
    EXPECT_EQ(down[1].c1, down[0].c1);
    EXPECT_GT(down[1].r1, down[0].r1);
    EXPECT_EQ(over[1].r1, over[0].r1);
    EXPECT_GT(over[1].c1, over[0].c1);
    const auto landscape = order("<pageSetup paperSize=\"70\" orientation=\"landscape\"/>");
    EXPECT_GT(landscape[0].widthPt, landscape[0].heightPt);
}

TEST_F(PdfTest, HiddenThingsAndPrintAreaAreLeftOut)
{
    const QByteArray sheet =
        "<cols><col min=\"2\" max=\"2\" width=\"10\" hidden=\"1\"/></cols><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>видно</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>столбецскрыт</t></is></c></row>"
        "<row r=\"2\" hidden=\"1\"><c r=\"A2\" t=\"inlineStr\"><is><t>строкаскрыта</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>тоже</t></is></c>"
        "<c r=\"H3\" t=\"inlineStr\"><is><t>внеобласти</t></is></c></row></sheetData>";
    auto wb = OpenParts(BookParts(
        {{QStringLiteral("Видимый"), sheet},
         {QStringLiteral("Скрытый"), "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>", "hidden"},
         {QStringLiteral("Совсем"), "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>",
          "veryHidden"}},
        0, "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'Видимый'!$A$1:$C$3</definedName>"));
    ASSERT_TRUE(wb);
    const QByteArray bytes = Render(*wb);
    const PdfInfo info = ProbePdf(bytes);
    EXPECT_EQ(info.pages, 1);
    ASSERT_EQ(info.outline.size(), 1);
    EXPECT_EQ(info.outline[0].kids.size(), 1);
    REQUIRE_PDFTOTEXT(bytes);
    const QString text = PageText(Words(bytes));
    EXPECT_TRUE(text.contains(QStringLiteral("видно")));
    EXPECT_TRUE(text.contains(QStringLiteral("тоже")));
    for (const char* gone : {"столбецскрыт", "строкаскрыта", "внеобласти"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(gone))) << gone;
}

TEST_F(PdfTest, TextRunsOnOnlyIntoEmptyNeighbours)
{
    const QByteArray sheet =
        "<cols><col min=\"1\" max=\"3\" width=\"12.7109375\" customWidth=\"1\"/></cols><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>длинноедлинноеслово свободно</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>длинноедлинноеслово занято</t></is></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t>сосед</t></is></c></row>"
        "<row r=\"3\"><c r=\"C3\" s=\"3\" t=\"inlineStr\"><is><t>вправо выровнено длинно</t></is></c></row>"
        "</sheetData>";
    auto wb = OpenParts(BookParts({{QStringLiteral("Л"), sheet}}));
    const QByteArray bytes = Render(*wb);
    REQUIRE_PDFTOTEXT(bytes);
    const auto words = Words(bytes);
    EXPECT_TRUE(FindWord(words, QStringLiteral("свободно")));  // shown in B and C
    // B2 is taken: A2 is cut at its edge, and what is cut is not in the text.
    const QString text = PageText(words);
    EXPECT_FALSE(text.contains(QStringLiteral("занято")));
    EXPECT_TRUE(text.contains(QStringLiteral("сосед")));
    auto right = FindWord(words, QStringLiteral("вправо"));  // runs on to the left
    auto free = FindWord(words, QStringLiteral("свободно"));
    ASSERT_TRUE(right && free);
    EXPECT_LT(right->x0, free->x0);
}

TEST_F(PdfTest, HeaderAndFooterCodes)
{
    const QByteArray sheet =
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
        "<rowBreaks><brk id=\"1\" man=\"1\"/></rowBreaks>"
        "<headerFooter><oddHeader>&amp;L&amp;\"Times New Roman,Bold\"&amp;A&amp;R&amp;F</oddHeader>"
        "<oddFooter>&amp;Cс. &amp;P+1 &amp;&amp; &amp;N</oddFooter></headerFooter>";
    const QByteArray second =
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row><row r=\"60\"><c r=\"A60\"><v>3</v></c></row></sheetData>"
        "<rowBreaks><brk id=\"30\" man=\"1\"/></rowBreaks>"
        "<headerFooter><oddFooter>&amp;P/&amp;N</oddFooter></headerFooter>";
    auto wb = OpenParts(BookParts({{QStringLiteral("Шапка"), sheet}, {QStringLiteral("Второй"), second}}));
    const QByteArray bytes = Render(*wb);
    EXPECT_EQ(ProbePdf(bytes).pages, 3);
    REQUIRE_PDFTOTEXT(bytes);
    const auto words = Words(bytes);
    auto sheetName = FindWord(words, QStringLiteral("Шапка"), 1);
    auto file = FindWord(words, QStringLiteral("test.xlsx"), 1);
    ASSERT_TRUE(sheetName && file);
    EXPECT_LT(sheetName->x0, 30 * kMm);
    EXPECT_GT(file->x1, 150 * kMm);
    EXPECT_LT(sheetName->y0, 15 * kMm);
    EXPECT_TRUE(PageText(words, 1).contains(QStringLiteral("с. 2 & 3")));
    EXPECT_TRUE(PageText(words, 2).contains(QStringLiteral("2/3")));
    EXPECT_TRUE(PageText(words, 3).contains(QStringLiteral("3/3")));
    auto footer = FindWord(words, QStringLiteral("3/3"), 3);
    ASSERT_TRUE(footer);
    EXPECT_GT(footer->y0, 280 * kMm);
}

TEST_F(PdfTest, NothingOrTooMuchToPrintIsAnError)
{
    for (const QByteArray& body :
         {QByteArray("<sheetData/>"),
          QByteArray("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                     "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row></sheetData>")}) {
        auto wb = OpenParts(BookParts({{QStringLiteral("Л"), body}}));
        ASSERT_TRUE(wb);
        auto r = pdf::RenderPdf(*wb);
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.error().message.isEmpty());
    }
}

TEST_F(PdfTest, TheOutlineModeAndDateAreAnIncrementalUpdate)
{
    const QByteArray bytes = Render(*FilledTemplate());
    // The update is appended: what cairo wrote stays as it was, up to its own end.
    const qsizetype firstEnd = bytes.indexOf("%%EOF\n") + 6;
    ASSERT_GT(firstEnd, 6);
    EXPECT_LT(firstEnd, bytes.size());
    EXPECT_TRUE(bytes.mid(firstEnd).contains("/PageMode /UseOutlines"));
    EXPECT_TRUE(bytes.mid(firstEnd).contains("/Prev "));
    const qsizetype date = bytes.lastIndexOf("/CreationDate (");
    EXPECT_EQ(bytes.mid(date + 15, 2), "D:");
    EXPECT_EQ(ProbePdf(bytes).pageMode, QStringLiteral("/UseOutlines"));

    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("r.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    QProcess check;
    check.start(qpdf, {QStringLiteral("--check"), f.fileName()});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().constData()
                                   << check.readAllStandardError().constData();
}

TEST_F(PdfTest, FinishingWhatIsNoPdfIsAnError)
{
    const QByteArray good = Render(*FilledTemplate());
    const qsizetype xref = good.lastIndexOf("startxref");
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("%PDF-1.5\n"),
        good.left(good.size() / 2),                         // cut short
        good.left(xref) + "startxref\n999999999\n%%EOF\n",  // the table is elsewhere
        good.left(xref) + "startxref\n12\n%%EOF\n",         // not at a table
        QByteArray("trailer << /Root 1 0 R /Size 2 >>\nstartxref\n0\n%%EOF"),
        QByteArray("xref\n0 2\n0000000000 65535 f \ntrailer << /Root 1 0 R (((>>\nstartxref\n0\n%%EOF"),
    };
    for (const QByteArray& c : cases) {
        const auto r = pdf::Finish(c);
        ASSERT_FALSE(r.ok()) << c.left(80).constData();
        EXPECT_TRUE(r.error().message.startsWith(QStringLiteral("Не удалось завершить PDF")));
    }
}

TEST_F(PdfTest, FixedFontsPrintTheSameBytesAsTheSystemsOnes)
{
    // Times New Roman → Liberation Serif is among the fixed fonts; Verdana is not, so
    // that book is laid out with the system's fonts either way.
    const QByteArray body =
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Итого «№ 5»</t></is></c>"
        "<c r=\"B1\"><v>12.5</v></c></row></sheetData>";
    std::vector<std::unique_ptr<Workbook>> books;
    books.push_back(FilledTemplate());
    for (const char* font : {"Times New Roman", "Verdana"}) {
        auto parts = BookParts({{QStringLiteral("Л"), body}});
        for (xlsx::Part& p : parts)
            if (p.name == QLatin1String("xl/styles.xml"))
                p.data.replace("Times New Roman", font);
        books.push_back(OpenParts(parts));
        ASSERT_TRUE(books.back());
    }
    pdf::RenderOptions options;
    options.now = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    std::vector<QByteArray> before;
    for (const auto& wb : books)
        before.push_back(*pdf::RenderPdf(*wb, options));
    pdf::PreferReportFonts();
    for (size_t i = 0; i < books.size(); ++i)
        EXPECT_EQ(*pdf::RenderPdf(*books[i], options), before[i]) << "book " << i;
    // Also with the layouts kept from book to book, twice over: a book whose family
    // the fixed fonts lack still goes to the system's.
    const pdf::ThreadLayouts kept;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < books.size(); ++i)
            EXPECT_EQ(*pdf::RenderPdf(*books[i], options), before[i]) << "kept, round " << round << ", book " << i;
}

TEST_F(PdfTest, FontsAreMatchedInTheThreadThatPrints)
{
#ifdef _WIN32
    GTEST_SKIP() << "pango's calls are caught on ELF systems only";
#else
    // A size no other test prints, so that pango must match its font now.
    const QByteArray body = "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Итого</t></is></c>"
                            "</row></sheetData>";
    auto parts = BookParts({{QStringLiteral("Л"), body}});
    for (xlsx::Part& p : parts)
        if (p.name == QLatin1String("xl/styles.xml"))
            p.data.replace("<sz val=\"14\"/>", "<sz val=\"13.75\"/>");
    const auto wb = OpenParts(parts);
    ASSERT_TRUE(wb);
    const int before = pdf::FontsMatchedInPlace();
    ASSERT_TRUE(pdf::RenderPdf(*wb, {}));
    EXPECT_GE(pdf::FontsMatchedInPlace(), before + 2) << "the match and the fallback list, each in place";
#endif
}
