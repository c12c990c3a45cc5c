#include "profile/Inn.h"

#include <gtest/gtest.h>

TEST(CheckInn, Cases)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", false},
        {"123456789", false},      // 9 digits
        {"12345678901", false},    // 11 digits
        {"1234567890123", false},  // 13 digits
        {"1234567894", true},
        {"1234567895", false},
        {"3333333330", true},  // remainder 10 gives check digit 0
        {"123456789047", true},
        {"123456789048", false},  // 12th digit wrong
        {"123456789037", false},  // 11th digit wrong
        {"7707083893", true},     // a real organisation
        {"500100732259", true},   // a real individual
        {" 123456789", false},
        {"12345 7894", false},
        {"123456789 ", false},
        {"123456789a", false},
        {"12345678９4", false},  // full-width digit
        {"0000000000", true},
        {"1234567894 ", false},  // untrimmed: 11 characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckInn(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(StripSpaces, RemovesOnlyCode32)
{
    EXPECT_EQ(StripSpaces(QStringLiteral("  a b  ")), QStringLiteral("ab"));
    EXPECT_EQ(StripSpaces(QStringLiteral("   ")), QString());
    EXPECT_EQ(StripSpaces(QStringLiteral("\t\u00A0")), QStringLiteral("\t\u00A0"));
}
