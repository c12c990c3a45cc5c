// pftool summary's dashboard: the workbook with charts, its PDF, and what
// LibreOffice makes of the same workbook.
#include "report/tests/PdfProbe.h"
#include "report/xlsx/Workbook.h"
#include "tools/pftool/Dashboard.h"
#include "tools/pftool/tests/BatchFixture.h"

#include <QStandardPaths>
#include <algorithm>
#include <cmath>

using namespace pftool_test;

namespace {

// A profile of these counts; every class block has 5 assessed workplaces, so that
// each harmful class holds 5 of 35.
QByteArray profile(int rn, const QString& name, int headcount, int injured, int fatal, int manDays)
{
    RawProfile p = goodProfile(rn, name, headcount);
    p.i32(Cur::Den1, injured);
    p.i32(Cur::Den1Dead, fatal);
    p.i32(Cur::Dney, manDays);
    return p.bytes;
}

class Dashboard : public Batch {
protected:
    // Салехард: 500 workers, 6 injured (Кч 12), 1 fatal (Кс 2), 90 man-days (Кт 15).
    // Ноябрьск: no headcount given, 2 injured: Кч and Кс divide by zero, Кт 10.
    // The region: 500 workers, 8 injured (Кч 16), Кс 2, Кт 110 / 8 = 13.75.
    void SetUp() override
    {
        put(QStringLiteral("now/a.pf"), profile(1, QStringLiteral("Альфа"), 200, 2, 1, 30));
        put(QStringLiteral("now/b.pf"), profile(1, QStringLiteral("Бета"), 300, 4, 0, 60));
        put(QStringLiteral("now/c.pf"), profile(4, QStringLiteral("Гамма"), 0, 2, 0, 20));
        // Last period: Салехард only, Кч 5.
        put(QStringLiteral("old/a.pf"), profile(1, QStringLiteral("Альфа"), 400, 2, 0, 10));
    }
    QString path(const QString& name) { return dir.filePath(name); }
};

const xlsx::Sheet* sheetNamed(const xlsx::Workbook& wb, const QString& name)
{
    for (const xlsx::Sheet& s : wb.sheets())
        if (s.name == name)
            return &s;
    return nullptr;
}

}  // namespace

TEST_F(Dashboard, WorkbookChartsTheIndicatorsOfEachDistrictAndTheRegion)
{
    const Ran r = pftool({QStringLiteral("summary"), path(QStringLiteral("now")), QStringLiteral("--dashboard"),
                          QStringLiteral("-o"), path(QStringLiteral("d.xlsx"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    auto wb = xlsx::Workbook::open(path(QStringLiteral("d.xlsx")));
    ASSERT_TRUE(wb.ok()) << wb.error().message.toStdString();
    const xlsx::Sheet* charts = sheetNamed(**wb, QStringLiteral("Диаграммы"));
    ASSERT_TRUE(charts);
    ASSERT_EQ(charts->charts.size(), 4u);
    EXPECT_EQ(charts->unprintedDrawings, 0);

    const double nan = std::nan("");
    struct Case {
        const char* indicator;
        std::vector<double> values;  // Салехард, Ноябрьск, the region
    } cases[] = {{"Кч", {12, nan, 16}}, {"Кс", {2, nan, 2}}, {"Кт", {15, 10, 13.75}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].indicator);
        const xlsx::Chart& c = charts->charts[i];
        EXPECT_TRUE(c.title.startsWith(QString::fromUtf8(cases[i].indicator))) << c.title.toStdString();
        ASSERT_EQ(c.plots.size(), 1u);
        EXPECT_EQ(c.plots[0].kind, xlsx::ChartPlot::Bar);
        ASSERT_EQ(c.plots[0].series.size(), 1u);
        const xlsx::ChartSeries& s = c.plots[0].series[0];
        EXPECT_EQ(s.categories, (QStringList{QStringLiteral("Г. САЛЕХАРД"), QStringLiteral("Г. НОЯБРЬСК"),
                                             QStringLiteral("ПО РЕГИОНУ")}));
        ASSERT_EQ(s.values.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            if (std::isnan(cases[i].values[k]))
                EXPECT_TRUE(std::isnan(s.values[k])) << k;
            else
                EXPECT_NEAR(s.values[k], cases[i].values[k], 1e-9) << k;
        EXPECT_EQ(s.pointColors.count(2), 1u);  // the region's bar stands out
    }
    // The harmful workplaces, stacked by class: each class 5 of 35 assessed.
    const xlsx::ChartPlot& harmful = charts->charts[3].plots.at(0);
    EXPECT_EQ(harmful.grouping, xlsx::ChartPlot::Stacked);
    ASSERT_EQ(harmful.series.size(), 5u);
    EXPECT_EQ(harmful.series[0].name, QStringLiteral("Класс 3.1"));
    EXPECT_EQ(harmful.series[4].name, QStringLiteral("Класс 4"));
    for (const xlsx::ChartSeries& s : harmful.series)
        for (double v : s.values)
            EXPECT_NEAR(v, 500.0 / 35, 1e-9);

    // The highest Кч first; Гамма, without a headcount, has none.
    const xlsx::Sheet* top = sheetNamed(**wb, QStringLiteral("Кч — 20 наибольших"));
    ASSERT_TRUE(top);
    ASSERT_TRUE(top->cell(4, 2) && top->cell(5, 2));
    EXPECT_EQ(top->cell(4, 2)->value.text, QStringLiteral("ООО Бета"));
    EXPECT_NEAR(top->cell(4, 7)->value.number, 4000.0 / 300, 1e-9);
    EXPECT_EQ(top->cell(5, 2)->value.text, QStringLiteral("ООО Альфа"));
    EXPECT_FALSE(top->cell(6, 2));

    // The table of districts: the indicators as formulas over the counts, the region's
    // counts summed from the districts'.
    const xlsx::Sheet* table = sheetNamed(**wb, QStringLiteral("Районы"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cell(6, 1)->value.text, QStringLiteral("ПО РЕГИОНУ"));
    EXPECT_EQ(table->formulas.at({6, 3}).text, QStringLiteral("SUM(C4:C5)"));
    EXPECT_EQ(table->formulas.at({4, 10}).text, QStringLiteral("IF(C4=0,\"\",D4*1000/C4)"));
    EXPECT_NEAR(table->cell(6, 10)->value.number, 16, 1e-9);
    EXPECT_EQ(table->cell(5, 10)->value.kind, xlsx::CellValue::Text);  // Ноябрьск: no Кч
}

TEST_F(Dashboard, PreviousPeriodStandsBesideThisOne)
{
    const Ran r = pftool({QStringLiteral("summary"), path(QStringLiteral("now")), QStringLiteral("--previous"),
                          path(QStringLiteral("old")), QStringLiteral("--dashboard"), QStringLiteral("-o"),
                          path(QStringLiteral("d.xlsx"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("прежнего периода: 1"))) << r.err.toStdString();
    auto wb = xlsx::Workbook::open(path(QStringLiteral("d.xlsx")));
    ASSERT_TRUE(wb.ok());
    const xlsx::Chart& kch = wb.value()->sheets()[0].charts.at(0);
    ASSERT_EQ(kch.plots.at(0).series.size(), 2u);
    const xlsx::ChartSeries& before = kch.plots[0].series[0];
    const xlsx::ChartSeries& now = kch.plots[0].series[1];
    EXPECT_EQ(before.name, QStringLiteral("Прежний период"));
    EXPECT_NEAR(before.values.at(0), 5, 1e-9);     // Салехард then
    EXPECT_TRUE(std::isnan(before.values.at(1)));  // Ноябрьск had not handed in
    EXPECT_NEAR(before.values.at(2), 5, 1e-9);     // the region then
    EXPECT_NEAR(now.values.at(0), 12, 1e-9);
    // The harmful workplaces: last period's bar under this one's, district by district.
    const xlsx::ChartSeries& classes = wb.value()->sheets()[0].charts.at(3).plots.at(0).series.at(0);
    EXPECT_EQ(classes.categories.mid(0, 2),
              (QStringList{QStringLiteral("Г. САЛЕХАРД (прежний)"), QStringLiteral("Г. САЛЕХАРД")}));
}

// The printed bars end where the value axis puts their values: found by the axis's
// numbers and the category's name that pdftotext sees, and the colours pdftoppm draws.
TEST_F(Dashboard, PdfBarsStandWhereTheirValuesPutThem)
{
    struct Bar {
        const char* category;
        double value;
        uint32_t colour;
        double dy;  // from the middle of the category's name: two bars share its height
    };
    const struct {
        QStringList options;
        std::vector<Bar> bars;
    } cases[] = {
        // Кч: Салехард 12, the region 16 in its own colour; the axis runs 0, 2 … 18.
        {{}, {{"САЛЕХАРД", 12, 0x4472C4, 0}, {"РЕГИОНУ", 16, 0xC00000, 0}}},
        // Last period's bars under this period's, in lighter colours: Кч 5 then.
        {{QStringLiteral("--previous"), path(QStringLiteral("old"))},
         {{"САЛЕХАРД", 12, 0x4472C4, -3},
          {"САЛЕХАРД", 5, 0xB4C7E7, 3},
          {"РЕГИОНУ", 16, 0xC00000, -3},
          {"РЕГИОНУ", 5, 0xF4B183, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const Ran r = pftool(QStringList{QStringLiteral("summary"), path(QStringLiteral("now")), QStringLiteral("-o"),
                                         path(QStringLiteral("d.pdf"))} +
                             c.options);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile f(path(QStringLiteral("d.pdf")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        EXPECT_GE(ProbePdf(pdf).pages, 3);
        const auto words = PdfWords(pdf);
        const auto raster = RasterPage(pdf, 1, 144);
        if (!words || !raster)
            GTEST_SKIP() << "poppler's tools are missing";
        // The Кч chart is the first on the page: the rightmost words above the second
        // chart's title.
        const auto second = FindWord(*words, QStringLiteral("Кс,"), 1);
        ASSERT_TRUE(second);
        auto rightmost = [&](const QString& text) {
            std::optional<PdfWord> best;
            for (const PdfWord& w : *words)
                if (w.page == 1 && w.text == text && w.y1 < second->y0 && (!best || w.x0 > best->x0))
                    best = w;
            return best;
        };
        const auto zero = rightmost(QStringLiteral("0,00")), ten = rightmost(QStringLiteral("10,00"));
        ASSERT_TRUE(zero && ten) << PageText(*words, 1).toStdString();
        const double x0 = (zero->x0 + zero->x1) / 2, x10 = (ten->x0 + ten->x1) / 2;
        auto xOf = [&](double v) { return x0 + v / 10 * (x10 - x0); };
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40)
                    return false;
            return true;
        };
        for (const Bar& b : c.bars) {
            SCOPED_TRACE(b.category);
            SCOPED_TRACE(b.value);
            const auto name = rightmost(QString::fromUtf8(b.category));
            ASSERT_TRUE(name);
            const double y = (name->y0 + name->y1) / 2 + b.dy;
            EXPECT_TRUE(near(raster->at(xOf(b.value) - 2, y), b.colour)) << std::hex << raster->at(xOf(b.value) - 2, y);
            EXPECT_TRUE(near(raster->at(xOf(b.value * 0.5), y), b.colour));
            EXPECT_FALSE(near(raster->at(xOf(b.value) + 2, y), b.colour))
                << std::hex << raster->at(xOf(b.value) + 2, y);
        }
        if (c.options.isEmpty()) {
            // Each bar's value is written at its end.
            const auto label = rightmost(QStringLiteral("12,00"));
            ASSERT_TRUE(label);
            EXPECT_NEAR(label->x0, xOf(12), 8);
        }
        // The later pages: the list of the highest Кч and the table of districts.
        EXPECT_TRUE(PageText(*words).contains(QStringLiteral("ООО Бета")));
        EXPECT_TRUE(PageText(*words).contains(QStringLiteral("Показатели по районам")));
    }
}

// LibreOffice opens the workbook and computes the same values from its formulas.
TEST_F(Dashboard, LibreOfficeReadsTheSameValues)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_EQ(pftool({QStringLiteral("summary"), path(QStringLiteral("now")), QStringLiteral("--dashboard"),
                      QStringLiteral("-o"), path(QStringLiteral("d.xlsx"))})
                  .status,
              0);
    QProcess lo;
    // Every sheet to a CSV of its own, ";" between cells, UTF-8; the formulas recalculated.
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + path(QStringLiteral("lo-profile")),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false,-1"),
                       QStringLiteral("--outdir"), path(QStringLiteral("lo")), path(QStringLiteral("d.xlsx"))});
    ASSERT_TRUE(lo.waitForFinished(120000));
    QFile csv(path(QStringLiteral("lo/d-Районы.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << lo.readAllStandardError().toStdString();
    QMap<QString, QStringList> rows;
    for (const QByteArray& line : csv.readAll().split('\n')) {
        const QStringList cells = QString::fromUtf8(line).trimmed().split(u';');
        rows[cells.value(0)] = cells;
    }
    // Values as LibreOffice computed them, whatever its decimal sign; NaN for an empty cell.
    auto number = [](const QString& cell) {
        bool ok = false;
        const double v = QString(cell).replace(u',', u'.').toDouble(&ok);
        return ok ? v : std::nan("");
    };
    const struct {
        const char* district;
        double headcount, kch, kt;
    } expected[] = {{"Г. САЛЕХАРД", 500, 12, 15}, {"Г. НОЯБРЬСК", 0, std::nan(""), 10}, {"ПО РЕГИОНУ", 500, 16, 13.75}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.district);
        const QStringList row = rows.value(QString::fromUtf8(e.district));
        ASSERT_GE(row.size(), 12) << rows.keys().join(u'|').toStdString();
        EXPECT_EQ(number(row[2]), e.headcount);
        if (std::isnan(e.kch))
            EXPECT_EQ(row[9], QString());
        else
            EXPECT_NEAR(number(row[9]), e.kch, 1e-9);
        EXPECT_NEAR(number(row[11]), e.kt, 1e-9);
    }
}

TEST_F(Dashboard, BadInputIsNamedAndSkipped)
{
    put(QStringLiteral("now/broken.pf"), "not a profile");
    put(QStringLiteral("empty/readme.txt"), "no profiles here");
    struct Case {
        QStringList args;
        int status;
        const char* err;  // a part of stderr
        bool written;
    } cases[] = {
        {{QStringLiteral("now"), QStringLiteral("-o"), QStringLiteral("d.pdf")}, 1, "broken.pf", true},
        {{QStringLiteral("now"), QStringLiteral("--previous"), QStringLiteral("missing"), QStringLiteral("-o"),
          QStringLiteral("d.pdf")},
         1,
         "missing",
         true},
        {{QStringLiteral("empty"), QStringLiteral("-o"), QStringLiteral("d.pdf")}, 0, "профилей: 0", true},
        {{QStringLiteral("now"), QStringLiteral("--previous"), QStringLiteral("old"), QStringLiteral("-o"),
          QStringLiteral("d.csv")},
         2,
         "нужен файл .pdf или .xlsx",
         false},
        {{QStringLiteral("now"), QStringLiteral("--dashboard")}, 2, "нужен файл .pdf или .xlsx", false},
        {{QStringLiteral("now"), QStringLiteral("-o"), QStringLiteral("d.pdf"), QStringLiteral("--previous")},
         2,
         "после --previous",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QFile::remove(path(QStringLiteral("d.pdf")));
        const Ran r = pftool(QStringList{QStringLiteral("summary")} + c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        EXPECT_EQ(QFile::exists(path(QStringLiteral("d.pdf"))), c.written);
        if (c.written) {
            QFile f(path(QStringLiteral("d.pdf")));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.read(5), "%PDF-");
        }
    }
    // The dashboard never takes the place of one of its inputs.
    const QByteArray before = "not a profile";
    put(QStringLiteral("now/input.pdf"), before);
    const Ran r = pftool({QStringLiteral("summary"), QStringLiteral("now"), QStringLiteral("now/input.pdf"),
                          QStringLiteral("-o"), QStringLiteral("now/input.pdf")},
                         dir.path());
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    QFile f(path(QStringLiteral("now/input.pdf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The list of the highest Кч keeps its twenty as the profiles come: the highest first,
// equal ones in input order, none of Кч zero or without a headcount.
TEST(DashboardTop, KeepsTheTwentyHighestInOrder)
{
    DashboardSet set;
    std::vector<double> kch;  // as added
    for (int i = 0; i < 60; ++i) {
        DashboardEntry e;
        e.name = QString::number(i);
        e.counts.profiles = 1;
        e.counts.counts.headcount = i % 7 == 0 ? 0 : 1000;
        e.counts.counts.injured = (i * 37) % 23;  // repeats: ties
        set.add(e);
        kch.push_back(e.counts.counts.headcount > 0 ? e.counts.counts.injured : 0);
    }
    std::vector<int> order(kch.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return kch[size_t(a)] > kch[size_t(b)]; });
    const std::vector<TopEntry> top = set.top();
    ASSERT_EQ(top.size(), size_t(kTopCount));
    for (int k = 0; k < kTopCount; ++k) {
        EXPECT_EQ(top[size_t(k)].name, QString::number(order[size_t(k)])) << k;
        EXPECT_EQ(top[size_t(k)].kch, kch[size_t(order[size_t(k)])]) << k;
        EXPECT_GT(top[size_t(k)].kch, 0);
    }
    EXPECT_EQ(set.region().profiles, 60);
}
