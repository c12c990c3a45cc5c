#include "profile/ProfileRec.h"
#include "profile/Win1251.h"
#include "tests/TestPaths.h"

#include <array>

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Windows' own table, read here on its own: MBTABLE byte → character, WCTABLE
// character → byte; a character WCTABLE does not list becomes "?".
struct WindowsTable {
    std::array<char16_t, 256> decode{};
    std::array<int, 0x10000> encode{};
    bool ok = false;
};

WindowsTable ReadWindowsTable()
{
    WindowsTable t;
    t.encode.fill('?');
    QFile f(SourcePath(QStringLiteral("profile/data/bestfit1251.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return t;
    enum { None, Mb, Wc } section = None;
    int mbEntries = 0;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const qsizetype comment = raw.indexOf(';');
        const QByteArray line = (comment < 0 ? raw : raw.left(comment)).trimmed();
        if (line.startsWith("MBTABLE")) {
            section = Mb;
            continue;
        }
        if (line.startsWith("WCTABLE")) {
            section = Wc;
            continue;
        }
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (section == None || cols.size() != 2 || !cols[0].startsWith("0x"))
            continue;
        bool ok1 = false, ok2 = false;
        const int from = cols[0].toInt(&ok1, 16), to = cols[1].toInt(&ok2, 16);
        if (!ok1 || !ok2)
            continue;
        if (section == Mb) {
            t.decode.at(from) = char16_t(to);
            ++mbEntries;
        } else {
            t.encode.at(from) = to;
        }
    }
    t.ok = mbEntries == 256;
    return t;
}

}  // namespace

TEST(Win1251, EveryBmpCharacterAsWindowsWritesIt)
{
    const WindowsTable t = ReadWindowsTable();
    ASSERT_TRUE(t.ok);
    for (int cp = 0; cp < 0x10000; ++cp) {
        const QByteArray got = ToWin1251(QString(QChar(char16_t(cp))));
        ASSERT_EQ(got.size(), 1) << std::hex << cp;
        EXPECT_EQ(uint8_t(got[0]), t.encode[cp]) << "U+" << std::hex << cp;
    }
}

TEST(Win1251, EveryByteDecodesAsWindowsReadsIt)
{
    const WindowsTable t = ReadWindowsTable();
    ASSERT_TRUE(t.ok);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(FromWin1251(QByteArray(1, char(b))), QString(QChar(t.decode[b]))) << b;
}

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
        {"é", "e"},     // best fit
        {"Ａ", "A"},    // full-width form
        {"Ǻ", "?"},     // no best fit for it in Windows' table
        {"й", "\xE9"},  // in the code page: not decomposed
        {"中", "?"},
        {"😀", "?"},  // one character outside the BMP, one "?"
        {"ә", "?"},  // no look-alike
        {"½", "?"},  // a fraction is not its first digit
        // Combining marks: composed first where a composed character exists.
        {"И\u0306", "\xC9"},               // Й
        {"и\u0306 е\u0308", "\xE9 \xB8"},  // й ё
        {"e\u0301", "e"},                  // é, then its best fit
        {"x\u0301", "x?"},                 // nothing to compose with
        {"\u0306", "?"},                   // a mark alone
        {"И\u0306\u0301", "\xC9?"},        // Й and the mark left over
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
