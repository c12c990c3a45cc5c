#include "okv_kds/OkvData.h"
#include "okv_kds/OkvWordSearch.h"

#include <gtest/gtest.h>

namespace {

QStringList FoundCodes(const OkvWordSearch& s)
{
    QStringList codes;
    const auto rows = OkvCodeRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (s.matches(int(i)))
            codes << rows[i].code.toString();
    return codes;
}

}  // namespace

TEST(OkvWordSearch, FoldsCaseAndYo)
{
    EXPECT_EQ(OkvFoldText(u"Ёлки ПШЕНИЦА Шёлк"), QStringLiteral("елки пшеница шелк"));
}

TEST(OkvWordSearch, QueriesAndTheirRows)
{
    const struct {
        const char16_t* query;
        QStringList codes;  // every matching row, in stored order
    } cases[] = {
        {u"пшениц", {"01.11.11"}},
        {u"ПШЕНИЦЫ", {"01.11.11"}},
        {u"  Пшеница  ", {"01.11.11"}},  // other ending
        {u"ячмень", {"01.11.12"}},
        {u"шёлкопряд", {"01.49.3", "01.49.31", "01.49.32"}},  // "ё" typed, "е" stored
        {u"выращивание пшеницы", {"01.11.11"}},
        {u"пшеницы выращивание", {"01.11.11"}},  // any order
        {u"пшеницы лесоводство", {}},            // every word must be there
        {u"", {}},
        {u"   ", {}},
        {u"zzz", {}},
    };
    OkvWordSearch s(OkvCodeRows());
    for (const auto& c : cases) {
        s.setQuery(c.query);
        EXPECT_EQ(FoundCodes(s), c.codes) << QString::fromUtf16(c.query).toStdString();
        EXPECT_EQ(s.count(), c.codes.size());
    }
}

TEST(OkvWordSearch, FindGoesRoundBothWays)
{
    OkvWordSearch s(OkvCodeRows());
    s.setQuery(u"шелкопряд");
    OkvCodeTable t;
    ASSERT_TRUE(t.locate(u"01.49.3"));
    const int a = t.currentRow();
    EXPECT_EQ(s.find(0, +1), a);
    EXPECT_EQ(s.find(a + 1, +1), a + 1);
    EXPECT_EQ(s.find(a + 3, +1), a);      // past the last match: round to the first
    EXPECT_EQ(s.find(a - 1, -1), a + 2);  // before the first going back: round to the last
    EXPECT_EQ(s.find(-1, -1), a + 2);
    s.setQuery(u"zzz");
    EXPECT_EQ(s.find(0, +1), -1);
    s.setQuery(u"");
    EXPECT_EQ(s.find(0, +1), -1);
    EXPECT_FALSE(s.matches(a));
}
