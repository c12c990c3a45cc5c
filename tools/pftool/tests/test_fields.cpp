// Every row of the field list: the value survives record → window entries → record,
// lands in its report cell and in its summary column.
#include "profile/Fields.h"
#include "report/Report.h"
#include "tools/pftool/Summary.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Sample {
    QString text;      // as the edit holds it
    QVariant summary;  // as the summary shows it
    QString report;    // as the report cell shows it
};

// A summary row's cells as numbers and texts.
QVariantList Cells(const SummaryRow& row)
{
    QVariantList out;
    row.forEach([&](const SummaryCell& c) {
        const QString text = QString::fromUtf8(c.text.data(), qsizetype(c.text.size()));
        out << (c.number ? QVariant(text.toLongLong()) : QVariant(text));
    });
    return out;
}

// A value of its own for each row, within the narrowest width.
Sample SetSample(TProfileRec& rec, const FieldDef& d, int index)
{
    switch (d.kind) {
    case FieldKind::Text: {
        const QString t = QStringLiteral("Я%1").arg(index);
        SetFieldText(rec, d, t);
        return {t, t, t};
    }
    case FieldKind::Number:
        SetFieldNumber(rec, d, 1000 + index);
        return {QString::number(1000 + index), qint64(1000 + index), QString::number(1000 + index)};
    case FieldKind::Choice: SetFieldNumber(rec, d, 1); return {QString(), QStringLiteral("да"), QStringLiteral("да")};
    default: return {};
    }
}

TEST(FieldList, EveryFieldReachesTheWindowTheFileTheReportAndTheSummary)
{
    const QDate today(2026, 7, 1);
    int index = 0;
    for (const FieldDef& d : kFields) {
        ++index;
        if (d.kind != FieldKind::Text && d.kind != FieldKind::Number && d.kind != FieldKind::Choice)
            continue;
        if (!d.control)
            continue;
        SCOPED_TRACE(d.member);
        TProfileRec rec{};
        const Sample s = SetSample(rec, d, index);

        Profile form;
        RecordToForm(rec, form);
        if (d.kind == FieldKind::Choice)
            EXPECT_EQ(form.*d.item, 1);
        else
            EXPECT_EQ(form.*d.text, s.text);

        TProfileRec back{};
        ASSERT_FALSE(FormToRecord(form, back).has_value());
        if (d.kind == FieldKind::Text)
            EXPECT_EQ(FieldText(back, d), s.text);
        else
            EXPECT_EQ(FieldNumber(back, d), FieldNumber(rec, d));

        if (d.reportCell) {
            int row = 0, col = 0;
            ASSERT_TRUE(xlsx::ParseCellRef(QString::fromLatin1(d.reportCell), row, col));
            auto cells = ReportCells(form, today);
            ASSERT_TRUE(cells.ok());
            const auto at = std::find_if(cells->begin(), cells->end(),
                                         [&](const ReportCell& c) { return c.row == row && c.col == col; });
            ASSERT_NE(at, cells->end());
            EXPECT_EQ(std::get<QString>(at->value), s.report);
        }

        if (d.summaryHeader && d.offset != offsetof(TProfileRec, Period)) {
            const SummaryColumns& t = SummaryColumnList();
            const auto column = t.headers.indexOf(QString::fromUtf8(d.summaryHeader));
            ASSERT_GE(column, 0);
            EXPECT_EQ(t.widths[column], d.summaryWidth);
            EXPECT_EQ(Cells(MakeSummaryRow(QStringLiteral("a.pf"), rec)).value(column), s.summary);
            // What the row adds to the totals, made with it, is what its cells read back as.
            std::vector<double> amounts;
            const SummaryRow row = MakeSummaryRow(QStringLiteral("a.pf"), rec, amounts);
            EXPECT_EQ(amounts, SummaryAmounts(row));
        }
    }
}

TEST(FieldList, NamesEachControlAndMemberOnce)
{
    QSet<QString> controls, members;
    for (const FieldDef& d : kFields) {
        EXPECT_FALSE(members.contains(QLatin1String(d.member))) << d.member;
        members << QLatin1String(d.member);
        if (d.control) {
            EXPECT_FALSE(controls.contains(QLatin1String(d.control))) << d.control;
            controls << QLatin1String(d.control);
        }
    }
}

}  // namespace
