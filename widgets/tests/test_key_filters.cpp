#include "widgets/InputFilter.h"
#include "widgets/KeyFilters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct KeyCase {
    const char* filter;
    QString text;  // the field's text when the key arrives
    char16_t key;
    char16_t expected;  // 0: discarded
};

QChar Apply(const std::string& filter, const QString& text, QChar key)
{
    if (filter == "digit")
        return DigitKey(text, key);
    if (filter == "inn")
        return InnKey(text, key);
    if (filter == "money")
        return MoneyKey(text, key);
    if (filter == "name")
        return NameKey(text, key);
    if (filter == "open")
        return GovernedKey(true, key);
    if (filter == "closed")
        return GovernedKey(false, key);
    if (filter == "list")
        return ListOnlyKey(key);
    ADD_FAILURE() << filter;
    return {};
}

TEST(KeyFilters, DecideEachCharacter)
{
    const KeyCase cases[] = {
        {"digit", "", u'0', u'0'},
        {"digit", "12", u'9', u'9'},
        {"digit", "12", kBackspace, kBackspace},
        {"digit", "", u'a', 0},
        {"digit", "", u'-', 0},
        {"digit", "", u' ', 0},
        {"digit", "", u'٣', 0},  // a digit of another script
        {"digit", "", kEnter, 0},
        {"inn", "", u'7', u'7'},
        {"inn", "77", kBackspace, 0},
        {"inn", "", u'x', 0},
        {"money", "", u'1', u'1'},
        {"money", "1", u',', u','},
        {"money", "1", u'.', u','},
        {"money", "1,5", u',', 0},
        {"money", "1,5", u'.', 0},
        {"money", "1,5", kBackspace, kBackspace},
        {"money", "1", u'-', 0},
        {"money", "1", u'e', 0},
        {"name", "", u'А', u'А'},
        {"name", "", kBackspace, kBackspace},
        {"name", "", u'.', u'.'},
        {"name", "", u'"', 0},
        {"name", "", u'*', 0},
        {"name", "", u'/', 0},
        {"name", "", u':', 0},
        {"name", "", u'<', 0},
        {"name", "", u'>', 0},
        {"name", "", u'?', 0},
        {"name", "", u'\\', 0},
        {"name", "", u'|', 0},
        {"open", "", u'5', u'5'},
        {"open", "5", kBackspace, kBackspace},
        {"closed", "", u'5', 0},
        {"closed", "5", kBackspace, 0},
        {"list", "", kEnter, kEnter},
        {"list", "", kTab, kTab},
        {"list", "", u'Г', 0},
        {"list", "", kBackspace, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(Apply(c.filter, c.text, QChar(c.key)), QChar(c.expected))
            << c.filter << " text '" << c.text.toStdString() << "' key " << int(c.key);
}

// Pasted text goes through the same filter one character at a time, each seeing the
// text as it grows.
TEST(KeyFilters, PastedTextIsFilteredCharacterByCharacter)
{
    struct PasteCase {
        InputFilter::Filter filter;
        QString text;
        int cursor;
        QString pasted;
        QString accepted;
    };
    const PasteCase cases[] = {
        {DigitKey, "", 0, "12a3", "123"},
        {DigitKey, "", 0, "1\b2\r\n", "12"},
        {MoneyKey, "", 0, "1.5,7", "1,57"},
        {MoneyKey, "2,0", 1, "1.5", "15"},
        {InnKey, "", 0, "77 07-08", "770708"},
        {NameKey, "", 0, "ООО \"Ромашка\"/1", "ООО Ромашка1"},
        {[](const QString&, QChar k) { return GovernedKey(false, k); }, "", 0, "12", ""},
    };
    for (const PasteCase& c : cases)
        EXPECT_EQ(InputFilter::Accepted(c.text, c.cursor, c.pasted, c.filter), c.accepted) << c.pasted.toStdString();
}

}  // namespace
