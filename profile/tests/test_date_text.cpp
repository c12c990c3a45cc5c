#include "profile/DateText.h"

#include <gtest/gtest.h>

namespace {

const QDate k2019(2019, 3, 15);

}  // namespace

TEST(DateText, FormatOfTheRegionalSettings)
{
    const struct {
        const char* locale;
        const char* format;
        const char* text;  // 12 March 2019
    } cases[] = {
        {"ru_RU", "dd.MM.yyyy", "12.03.2019"},
        {"en_US", "M/d/yy", "3/12/19"},
        {"de_DE", "dd.MM.yy", "12.03.19"},
        {"uk_UA", "dd.MM.yy", "12.03.19"},
        {"sv_SE", "yyyy-MM-dd", "2019-03-12"},
        {"sr_RS", "d.M.yy.", "12.3.19."},
        // Names of months, more than 10 characters, quoted words, marks outside the code page.
        {"C", "dd.MM.yyyy", "12.03.2019"},
        {"hu_HU", "dd.MM.yyyy", "12.03.2019"},
        {"ko_KR", "dd.MM.yyyy", "12.03.2019"},
        {"bg_BG", "dd.MM.yyyy", "12.03.2019"},
        {"ar_EG", "dd.MM.yyyy", "12.03.2019"},
    };
    for (const auto& c : cases) {
        const DateText dates{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(dates.format(), QString::fromLatin1(c.format)) << c.locale;
        EXPECT_EQ(dates.toText(QDate(2019, 3, 12)), QString::fromLatin1(c.text)) << c.locale;
        EXPECT_EQ(dates.read(QString::fromLatin1(c.text), k2019), QDate(2019, 3, 12)) << c.locale;
    }
    EXPECT_EQ(DateText(QLocale::c()).toText(QDate()), QString());
}

TEST(DateText, ReadsWhatWindowsReads)
{
    const struct {
        const char* locale;
        const char* text;
        QDate expected;  // invalid: no date
    } cases[] = {
        {"ru_RU", "1.2.2019", {2019, 2, 1}},
        {"ru_RU", "01.02.19", {2019, 2, 1}},
        {"ru_RU", " 01.02.2019 ", {2019, 2, 1}},
        {"ru_RU", "1.02.19", {2019, 2, 1}},
        {"ru_RU", "12.03.69", {1969, 3, 12}},  // 50 years back: this century's window
        {"ru_RU", "12.03.68", {2068, 3, 12}},  // 49 years ahead
        {"de_DE", "20.11.18", {2018, 11, 20}},
        {"de_DE", "20.11.2018", {2018, 11, 20}},
        {"en_US", "11/27/2018", {2018, 11, 27}},
        {"en_US", "03/05/19", {2019, 3, 5}},
        {"sr_RS", "12.3.19", {2019, 3, 12}},
        {"ru_RU", "29.02.2020", {2020, 2, 29}},
        // Not dates.
        {"ru_RU", "", {}},
        {"ru_RU", "2019-03-12", {}},
        {"ru_RU", "12/03/2019", {}},
        {"ru_RU", "12..03.2019", {}},
        {"ru_RU", "12.03.201", {}},
        {"ru_RU", "20 Nov 201", {}},
        {"ru_RU", "12.03.02019", {}},
        {"ru_RU", "123.03.2019", {}},
        {"ru_RU", "12.03.2019x", {}},
        {"ru_RU", "12.03", {}},
        {"ru_RU", "31.02.2019", {}},
        {"ru_RU", "29.02.2019", {}},
        {"ru_RU", "00.01.2019", {}},
        {"ru_RU", "12.13.2019", {}},
        {"ru_RU", "12.03.0000", {}},
        {"ru_RU", "１２.03.2019", {}},  // full-width digits
        {"en_US", "12.03.2019", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateText(QLocale(QString::fromLatin1(c.locale))).read(QString::fromUtf8(c.text), k2019), c.expected)
            << c.locale << " «" << c.text << "»";
}

TEST(DateText, TwoDigitYearsFollowTheCurrentYear)
{
    const DateText de{QLocale(QStringLiteral("de_DE"))};
    const struct {
        QDate today;
        const char* text;
        int year;
    } cases[] = {
        {{2026, 12, 20}, "01.01.76", 1976},  // 2076 would be 50 years ahead
        {{2026, 12, 20}, "01.01.75", 2075}, {{2026, 12, 20}, "31.12.00", 2000}, {{2050, 1, 1}, "01.01.99", 2099},
        {{2050, 1, 1}, "01.01.00", 2000},   {{2000, 6, 30}, "01.01.50", 1950},  {{2000, 6, 30}, "01.01.49", 2049},
    };
    for (const auto& c : cases)
        EXPECT_EQ(de.read(QString::fromLatin1(c.text), c.today).year(), c.year) << c.text << " " << c.today.year();
}

TEST(DateText, WrittenDatesReadBack)
{
    // Within the hundred years around today, whatever the format.
    for (const char* name : {"ru_RU", "en_US", "de_DE", "sv_SE", "sr_RS", "C"}) {
        const DateText dates{QLocale(QString::fromLatin1(name))};
        for (QDate d(1969, 1, 1); d.year() < 2069; d = d.addDays(97)) {
            const QString text = dates.toText(d);
            EXPECT_LE(text.size(), 10) << name;
            EXPECT_EQ(dates.read(text, k2019), d) << name << " " << qPrintable(text);
        }
    }
}
