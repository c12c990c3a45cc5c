// How a user's own workbook looks on paper beside LibreOffice's print of it: column
// widths, border lines, pattern and gradient fills, page set-up. The figures in the
// tables were read off LibreOffice's PDFs of the same workbooks.
#include "BookBuilder.h"
#include "PdfProbe.h"
#include "pdf/PdfRender.h"

#include <gtest/gtest.h>

#include <cmath>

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

#define REQUIRE_WORDS(words)                 \
    if (!(words))                            \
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
        auto wb = Book(StylesWith(font),
                       "<sheetFormatPr baseColWidth=\"8\" defaultRowHeight=\"15\"/>" + cols + "</cols><sheetData>" +
                           row + "</row></sheetData>");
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
