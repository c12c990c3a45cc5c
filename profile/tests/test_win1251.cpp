#include "ProfileRec.h"
#include "Win1251.h"

#include <gtest/gtest.h>

TEST(Win1251, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(ToWin1251(FromWin1251(all)), all);
}

TEST(Win1251, KnownCharacters)
{
    struct Case {
        const char* utf8;
        QByteArray cp1251;
    } cases[] = {
        {"№", "\xB9"},
        {"ОРГЛИСТ", "\xCE\xD0\xC3\xCB\xC8\xD1\xD2"},
        {"Ёё", "\xA8\xB8"},
        {"«»—€", "\xAB\xBB\x97\x88"},
        {"é", "e"},          // base letter of the decomposition
        {"Ǻ", "A"},          // two levels of decomposition
        {"Ａ", "A"},         // full-width form
        {"й", "\xE9"},       // in the code page: not decomposed
        {"中", "?"},
        {"😀", "?"},         // one character outside the BMP, one "?"
        {"ә", "?"},          // no look-alike
        {"½", "?"},          // a fraction is not its first digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToWin1251(QString::fromUtf8(c.utf8)), c.cp1251) << c.utf8;
}

TEST(Win1251, FieldIsCutAfterConversion)
{
    ShortString<10> money{};
    SetText(money, QStringLiteral("12345678,91"));
    EXPECT_EQ(money.len, 10);
    EXPECT_EQ(GetText(money), QStringLiteral("12345678,9"));

    // Ten characters that each take one byte, with one outside the BMP (two UTF-16 units).
    ShortString<3> three{};
    SetText(three, QString::fromUtf8("a😀bc"));
    EXPECT_EQ(GetText(three), QStringLiteral("a?b"));

    ShortString<20> sig{};
    SetText(sig, QStringLiteral("ОРГЛИСТ"));
    EXPECT_TRUE(HasSignature(sig));
    SetText(sig, QStringLiteral("ОРГЛИСТ "));
    EXPECT_FALSE(HasSignature(sig));
}

TEST(Win1251, LengthByteAboveWidthReadsAsWidth)
{
    ShortString<4> f{};
    std::memcpy(f.text, "abcd", 4);
    f.len = 200;
    EXPECT_EQ(GetText(f), QStringLiteral("abcd"));
}
