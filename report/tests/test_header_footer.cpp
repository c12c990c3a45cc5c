#include "report/pdf/HeaderFooter.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <ostream>

using pdf::HfRun;
using pdf::HfSection;

namespace xlsx {
void PrintTo(const Font& f, std::ostream* os)
{
    *os << f.name.toStdString() << ' ' << f.size << (f.bold ? " bold" : "") << (f.italic ? " italic" : "")
        << (f.strike ? " strike" : "") << " u" << f.underline << std::hex << " #" << f.color.argb;
}
}  // namespace xlsx

namespace pdf {
void PrintTo(const HfRun& r, std::ostream* os)
{
    *os << '"' << r.text.toStdString() << "\" ";
    PrintTo(r.font, os);
}
}  // namespace pdf

namespace {

xlsx::Font Base()
{
    xlsx::Font f;
    f.name = QStringLiteral("Arial");
    f.size = 10;
    return f;
}

// The base font with changes.
template <class F>
xlsx::Font With(F change)
{
    xlsx::Font f = Base();
    change(f);
    return f;
}

HfRun Plain(const char* text) { return {QString::fromUtf8(text), Base()}; }

}  // namespace

TEST(HeaderFooter, CodesBecomeSectionsOfRunsInTheirFonts)
{
    const xlsx::Font bold = With([](xlsx::Font& f) { f.bold = true; });
    const xlsx::Font timesBold = With([](xlsx::Font& f) {
        f.name = QStringLiteral("Times New Roman");
        f.bold = true;
    });
    const xlsx::Font big = With([](xlsx::Font& f) { f.size = 14; });
    const xlsx::Font red = With([](xlsx::Font& f) { f.color = xlsx::Color{true, 0xFFFF0000u}; });
    const xlsx::Font underlined2 = With([](xlsx::Font& f) { f.underline = 2; });
    const xlsx::Font struck = With([](xlsx::Font& f) { f.strike = true; });
    const pdf::HfContext ctx{3, 12, QStringLiteral("Лист1"), QStringLiteral("Отчет.xlsx"),
                             QDateTime(QDate(2019, 12, 20), QTime(9, 5))};
    const QString date = QLocale().toString(QDate(2019, 12, 20), QLocale::ShortFormat);
    struct Case {
        const char* code;
        std::array<HfSection, 3> sections;
    };
    const Case cases[] = {
        {"", {}},
        {"Отчет", {HfSection{}, {Plain("Отчет")}, {}}},
        {"&LЛево&CЦентр&RПраво", {HfSection{Plain("Лево")}, {Plain("Центр")}, {Plain("Право")}}},
        {"&lмалые&rбуквы", {HfSection{Plain("малые")}, {}, {Plain("буквы")}}},
        {"Стр. &P из &N", {HfSection{}, {Plain("Стр. 3 из 12")}, {}}},
        {"&P+1 &P-2 &N+10 &P+", {HfSection{}, {Plain("4 1 22 3+")}, {}}},
        {"&A &F", {HfSection{}, {Plain("Лист1 Отчет.xlsx")}, {}}},
        {"&&P конец&", {HfSection{}, {Plain("&P конец&")}, {}}},
        {"&Bжир&Bно", {HfSection{}, {{QStringLiteral("жир"), bold}, Plain("но")}, {}}},
        {"&L&\"Times New Roman,Bold\"&A", {HfSection{{QStringLiteral("Лист1"), timesBold}}, {}, {}}},
        {"&\"-,полужирный\"А", {HfSection{}, {{QStringLiteral("А"), bold}}, {}}},
        {"&14Крупно", {HfSection{}, {{QStringLiteral("Крупно"), big}}, {}}},
        {"&KFF0000Красный", {HfSection{}, {{QStringLiteral("Красный"), red}}, {}}},
        {"&KZZZЦвет", {HfSection{}, {Plain("ZZZЦвет")}, {}}},  // no colour: the text stays
        {"&EДвойное&SЗачёркнуто",
         {HfSection{},
          {{QStringLiteral("Двойное"), underlined2}, {QStringLiteral("Зачёркнуто"), With([](xlsx::Font& f) {
                                                          f.underline = 2;
                                                          f.strike = true;
                                                      })}},
          {}}},
        {"&G&Z&X&Yкартинка", {HfSection{}, {Plain("картинка")}, {}}},
        {"&Sa&S", {HfSection{}, {{QStringLiteral("a"), struck}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(pdf::ParseHeaderFooter(QString::fromUtf8(c.code), Base(), ctx), c.sections);
    }

    // &D and &T in the user's own short formats.
    const auto dated = pdf::ParseHeaderFooter(QStringLiteral("&D"), Base(), ctx);
    ASSERT_EQ(dated[1].size(), 1u);
    EXPECT_EQ(dated[1][0].text, date);
    EXPECT_EQ(pdf::ParseHeaderFooter(QStringLiteral("&T"), Base(), ctx)[1][0].text,
              QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
}
