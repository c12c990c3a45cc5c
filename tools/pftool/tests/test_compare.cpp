// The indicators on hand-computed cases and `pftool compare` on two small sets.
#include "tools/pftool/Compare.h"
#include "tools/pftool/tests/BatchFixture.h"

using namespace pftool_test;

namespace {

// Builds raw profiles with chosen counts and checks the results against numbers worked out by
// hand, at two levels. The indicator tests turn a profile's bytes into a record, take its counts
// and call the arithmetic directly. The batch tests put the same kind of profiles under the
// fixture's directory, run a pftool command over them and check exit status, stderr and the
// output. Across the commands, status 0 goes with a run without problems, 1 with problems in the
// input and 2 with wrong arguments.
TProfileRec Record(const RawProfile& p)
{
    TProfileRec rec;
    // Copies the bytes rather than casting the pointer, so alignment does not matter; the array
    // must hold at least sizeof rec bytes.
    std::memcpy(&rec, p.bytes.constData(), sizeof rec);
    return rec;
}

// A profile with the counts an indicator is computed from.
RawProfile Counted(int rn, const QString& name, const char* inn, int headcount, int injured, int fatal, int days,
                   int harmfulPlaces = 0)
{
    RawProfile p = goodProfile(rn, name, headcount);
    // Replaces the INN that goodProfile set, so a test decides which profiles count as the same
    // enterprise whatever their names.
    p.text(Cur::Inn, inn);
    p.i32(Cur::Den1, injured);
    p.i32(Cur::Den1Dead, fatal);
    p.i32(Cur::Dney, days);
    // Blocks 0 and 1 are classes 1 and 2 and get 10 places each; the other five are the harmful
    // ones. The harmful share is thus 5n of 20 + 5n: n = 1 gives 5 of 25, or 20 %.
    for (int b = 0; b < 7; ++b)
        p.i32(Cur::total(b, 0), b >= 2 ? harmfulPlaces : 10);
    return p;
}

}  // namespace

TEST(Indicators, HandComputed)
{
    // 250 workers, 2 injured of whom 1 fatal, 30 man-days, 15,6 thousand roubles;
    // 10 + 10 places in classes 1 and 2, 5 in each of 3.1–3.4 and 4 (25 harmful of 45).
    const IndicatorCounts c = CountsOf(Record(Counted(4, QStringLiteral("Ромашка"), "1234567894", 250, 2, 1, 30, 5)));
    // Кч is 2 * 1000 / 250 = 8, Кс is 1 * 1000 / 250 = 4 and Кт is 30 / 2 = 15 days per injured
    // worker; only the harmful share is a percentage.
    const struct {
        Indicator i;
        std::optional<double> value;
    } cases[] = {
        {Kch, 8.0}, {Ks, 4.0}, {Kt, 15.0}, {HarmfulPlaces, 2500.0 / 45}, {MoneyPerWorker, 15.6 / 250},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(kIndicators[k.i].header);
        // Must stop the test here: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(IndicatorValue(k.i, c));
        EXPECT_NEAR(*IndicatorValue(k.i, c), *k.value, 1e-9);
    }
    // Nothing to divide by: no value, never inf or nan.
    const IndicatorCounts none = CountsOf(Record(Counted(4, QStringLiteral("Пусто"), "1234567894", 0, 0, 0, 0)));
    // Runs over the whole enum, so an indicator added later has to meet the same rule.
    for (int i = 0; i < IndicatorCount; ++i) {
        // Zero harmful of 20 assessed is a real 0 %, unlike the others, whose divisor is zero.
        if (i == HarmfulPlaces)  // 20 places assessed, none harmful
            EXPECT_EQ(IndicatorValue(Indicator(i), none), 0.0);
        else
            EXPECT_FALSE(IndicatorValue(Indicator(i), none)) << kIndicators[i].header;
    }
    // A total is computed from the summed counts, not averaged from the rows.
    IndicatorCounts sum = CountsOf(Record(Counted(4, QStringLiteral("А"), "1234567894", 100, 1, 0, 10)));
    // One injured among 100 + 900 workers: 1 * 1000 / 1000 = 1.
    sum.add(CountsOf(Record(Counted(4, QStringLiteral("Б"), "1234567894", 900, 0, 0, 0))));
    EXPECT_DOUBLE_EQ(*IndicatorValue(Kch, sum), 1.0);  // the rows' 10 and 0 would average 5
}

TEST(Compare, ThresholdRule)
{
    // The change is relative to the first value and counts in both directions: 8 to 5.9 is -26.25
    // %. From zero no ratio exists, so any rise counts as a change, while a value absent on either
    // side never does.
    const struct {
        std::optional<double> a, b;
        bool changed;
    } cases[] = {
        {8, 10, false},  // +25 %: not more than the threshold
        {8, 10.01, true}, {8, 5.9, true},           {0, 0, false},
        {0, 1, true},     {std::nullopt, 3, false}, {3, std::nullopt, false},
    };
    // The threshold is a fraction here, whereas the command line takes percent. In the failure
    // message -1 stands for no value.
    for (const auto& c : cases)
        EXPECT_EQ(ChangedBeyond(c.a, c.b, 0.25), c.changed) << (c.a ? *c.a : -1) << " → " << (c.b ? *c.b : -1);
}

TEST_F(Batch, CompareFindsMissingNewChangedAndDuplicates)
{
    // Last year: three enterprises of Ноябрьск (4) and one of Салехард (1).
    put(QStringLiteral("old/a.pf"), Counted(4, QStringLiteral("Ромашка"), "7707083893", 250, 2, 0, 20).bytes);
    put(QStringLiteral("old/b.pf"), Counted(4, QStringLiteral("Север"), "500100732259", 100, 1, 0, 10).bytes);
    put(QStringLiteral("old/c.pf"), Counted(1, QStringLiteral("Тундра"), "1234567894", 100, 0, 0, 0).bytes);
    // One place in each harmful class: 5 of 25, 20 %.
    put(QStringLiteral("old/d.pf"), Counted(4, QStringLiteral("Полюс"), "7830002293", 100, 1, 0, 10, 1).bytes);
    // This year: Ромашка's Кч doubled, Север unchanged, Тундра did not hand in,
    // Полюс's share of harmful places went from 1 to 3 of each class, a new one, a duplicate.
    put(QStringLiteral("new/a.pf"), Counted(4, QStringLiteral("Ромашка"), "7707083893", 250, 4, 0, 40).bytes);
    put(QStringLiteral("new/b.pf"), Counted(4, QStringLiteral("Север"), "500100732259", 100, 1, 0, 10).bytes);
    // Three in each: 15 of 35, about 42.9 %, which is +114 % on last year. Кч and Кт stay at 10,
    // so the harmful share alone can report this enterprise.
    put(QStringLiteral("new/d.pf"), Counted(4, QStringLiteral("Полюс"), "7830002293", 100, 1, 0, 10, 3).bytes);
    put(QStringLiteral("new/e.pf"), Counted(1, QStringLiteral("Новая"), "7736050003", 50, 0, 0, 0).bytes);
    // Its Кч would be 900 against last year's 10. Were it compared in place of b.pf, Север would
    // turn up as changed and the row count below would be off.
    put(QStringLiteral("new/f.pf"), Counted(4, QStringLiteral("Север-2"), "500100732259", 10, 9, 0, 90).bytes);
    put(QStringLiteral("new/bad.pf"), "not a profile");

    const QString csv = dir.filePath(QStringLiteral("diff.csv"));
    const Ran r = pftool({QStringLiteral("compare"), dir.filePath(QStringLiteral("old")),
                          dir.filePath(QStringLiteral("new")), QStringLiteral("-o"), csv});
    // Problems raise the status but do not stop the comparison: the CSV is still written and read
    // below.
    EXPECT_EQ(r.status, 1) << "the duplicate and the file that is no profile are problems";
    EXPECT_TRUE(r.err.contains(QStringLiteral("f.pf: тот же ИНН 500100732259 и период «Годовой», что и в")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("bad.pf:"))) << r.err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Drops three leading bytes, the length of a UTF-8 byte order mark, before decoding; the empty
    // piece after the last line end is skipped.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header and four rows. Север has no row, being unchanged.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    auto cells = [&](int i) { return lines[i].split(u';'); };
    // Салехард first (the list's order): Тундра missing, Новая new; then Ноябрьск's two changes.
    EXPECT_EQ(cells(1).mid(0, 4), (QStringList{"Г. САЛЕХАРД", "не сдан", "1234567894", "ООО Тундра"}));
    EXPECT_EQ(cells(2).mid(0, 4), (QStringList{"Г. САЛЕХАРД", "новый", "7736050003", "ООО Новая"}));
    // After the period come Кч before and after, then Кт before and after (20 / 2 and 40 / 4, both
    // 10), then the harmful share with one decimal.
    EXPECT_EQ(cells(3).mid(1, 9), (QStringList{"изменились показатели", "7707083893", "ООО Ромашка", "Годовой", "8,00",
                                               "16,00", "10,00", "10,00", "0,0"}));
    // The last column checked names just the indicators that passed the threshold; Кт did not
    // move.
    EXPECT_EQ(cells(3)[11], QStringLiteral("Кч"));
    EXPECT_EQ(cells(4)[3], QStringLiteral("ООО Полюс"));
    EXPECT_EQ(cells(4)[11], QStringLiteral("Вредные РМ, %"));

    // The readable form on stdout, and a higher threshold shows neither change.
    const Ran text = pftool({QStringLiteral("compare"), QStringLiteral("--threshold"), QStringLiteral("150"),
                             dir.filePath(QStringLiteral("old")), dir.filePath(QStringLiteral("new"))});
    // Without -o the report goes to stdout. Missing enterprises are listed whatever the threshold.
    const QString out = QString::fromUtf8(text.out);
    EXPECT_TRUE(
        out.contains(QStringLiteral("Г. САЛЕХАРД\n  не сдали (1):\n    ООО Тундра, ИНН 1234567894, Годовой — ")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Ромашка"))) << "+100 % is within 150 %";
    EXPECT_FALSE(out.contains(QStringLiteral("Полюс"))) << "+114 % is within 150 %";
}

TEST_F(Batch, CompareUsage)
{
    put(QStringLiteral("a.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    // One path instead of two, a threshold that is not a number, and an output type compare does
    // not write.
    for (const QStringList& args : {QStringList{QStringLiteral("compare"), dir.filePath(QStringLiteral("a.pf"))},
                                    QStringList{QStringLiteral("compare"), QStringLiteral("--threshold"),
                                                QStringLiteral("много"), dir.path(), dir.path()},
                                    QStringList{QStringLiteral("compare"), QStringLiteral("-o"),
                                                QStringLiteral("x.pdf"), dir.path(), dir.path()}}) {
        const Ran r = pftool(args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pftool: compare: "))) << r.err.toStdString();
    }
    // A directory against itself: each profile finds its equal, and finding no differences is
    // still reported in words.
    const Ran same = pftool({QStringLiteral("compare"), dir.path(), dir.path()});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(QString::fromUtf8(same.out), QStringLiteral("Различий нет.\n"));
}

TEST_F(Batch, CheckNamesTheSecondProfileOfOneEnterpriseAndPeriod)
{
    put(QStringLiteral("a.pf"), goodProfile(4, QStringLiteral("Ромашка"), 10).bytes);
    // The INN follows from the name, so this matches a.pf although the headcount differs.
    put(QStringLiteral("b.pf"), goodProfile(4, QStringLiteral("Ромашка"), 12).bytes);  // sent twice
    RawProfile other = goodProfile(4, QStringLiteral("Ромашка"), 10);
    // The year is part of the key along with INN and period.
    other.i32(Cur::Year, 2018);  // last year's: no duplicate
    put(QStringLiteral("c.pf"), other.bytes);
    const Ran r = pftool({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(r.status, 1);
    const QString out = QString::fromUtf8(r.out);
    // Exactly one complaint: the later file is named and points back to the first, which gets none
    // itself.
    EXPECT_EQ(out.count(QStringLiteral("тот же ИНН")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("b.pf"))) +
                             QStringLiteral(": ИНН: тот же ИНН %1, год 2019 и период «Годовой», что и в ")
                                 .arg(QString::fromLatin1(InnFor(QStringLiteral("Ромашка")))) +
                             QDir::toNativeSeparators(dir.filePath(QStringLiteral("a.pf")))))
        << out.toStdString();
    const Ran json = pftool({QStringLiteral("check"), QStringLiteral("--json"), dir.path()});
    EXPECT_TRUE(QString::fromUtf8(json.out).contains(QStringLiteral("тот же ИНН"))) << json.out.toStdString();
    // A single job must give the same bytes as the default run, so which file counts as the second
    // cannot depend on the number of jobs.
    EXPECT_EQ(pftool({QStringLiteral("check"), QStringLiteral("--jobs"), QStringLiteral("1"), dir.path()}).out, r.out);
}

// A stored text a spreadsheet would run as a formula stays a text in compare's CSV.
TEST_F(Batch, CompareCsvKeepsFormulasAsText)
{
    put(QStringLiteral("old/a.pf"), Counted(4, QStringLiteral("Ромашка"), "=1+1", 10, 0, 0, 0).bytes);
    // An empty directory for this year makes the enterprise a missing one, which puts its INN into
    // a row.
    QDir().mkpath(dir.filePath(QStringLiteral("new")));
    const QString csv = dir.filePath(QStringLiteral("diff.csv"));
    pftool({QStringLiteral("compare"), dir.filePath(QStringLiteral("old")), dir.filePath(QStringLiteral("new")),
            QStringLiteral("-o"), csv});
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The leading apostrophe keeps the cell from starting with "="; the separators on both sides
    // show that nothing else was added.
    EXPECT_TRUE(f.readAll().contains(";'=1+1;")) << "the INN cell";
}
