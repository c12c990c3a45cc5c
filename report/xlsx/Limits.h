#pragma once
// How much of each thing a workbook may hold. A real template holds a few hundred
// cells; these stay far above any printable workbook and follow the spreadsheets'
// own limits where they have one, so that a small hostile file cannot make the
// reader take gigabytes. Beyond a limit the workbook is refused, naming it.

#include <QString>
#include <iterator>

namespace xlsx {

enum class Limit {
    PartBytes,     // one part after inflating
    PackageBytes,  // all parts after inflating
    Parts,
    Markup,  // elements and attributes of one XML part
    Sheets,
    Cells,          // in the whole workbook
    Formulas,       // in the whole workbook: each is computed for every report
    FormulaLength,  // characters of one formula, as in spreadsheets
    Texts,          // shared strings
    TextLength,     // characters of one cell's text, as in spreadsheets
    Styles,         // each list of styles.xml: fonts, fills, borders, cell formats…
    ColumnSpans,
    Merges,
    CondRules,
    CondRanges,  // ranges of all conditional rules together
    Breaks,      // manual page breaks of one kind on a sheet, as in spreadsheets
    Names,
    Pictures,      // on one sheet
    PictureBytes,  // the pictures of the workbook as drawing takes them, decoded
};

struct LimitDef {
    Limit limit;
    long long max;
    const char16_t* what;    // after "больше N": the genitive plural
    bool megabytes = false;  // `max` is in bytes, told in megabytes
};

inline constexpr LimitDef kLimits[] = {
    {Limit::PartBytes, 64ll << 20, u"МБ в одной части после распаковки", true},
    {Limit::PackageBytes, 256ll << 20, u"МБ всех частей после распаковки", true},
    {Limit::Parts, 10000, u"частей в архиве"},
    {Limit::Markup, 5000000, u"элементов и атрибутов XML в одной части"},
    {Limit::Sheets, 1000, u"листов"},
    {Limit::Cells, 500000, u"ячеек"},
    {Limit::Formulas, 50000, u"формул"},
    {Limit::FormulaLength, 8192, u"знаков в одной формуле"},
    {Limit::Texts, 500000, u"строк в таблице строк"},
    {Limit::TextLength, 32767, u"знаков в тексте ячейки"},
    {Limit::Styles, 64000, u"записей в списке стилей"},
    {Limit::ColumnSpans, 16384, u"описаний столбцов на листе"},
    {Limit::Merges, 100000, u"объединённых областей на листе"},
    {Limit::CondRules, 10000, u"правил условного форматирования на листе"},
    {Limit::CondRanges, 100000, u"областей условного форматирования на листе"},
    {Limit::Breaks, 1026, u"разрывов страниц одного направления на листе"},
    {Limit::Names, 10000, u"имён"},
    {Limit::Pictures, 1000, u"рисунков на листе"},
    {Limit::PictureBytes, 64ll << 20, u"МБ рисунков в книге, развёрнутых для печати", true},
};

inline constexpr const LimitDef& LimitOf(Limit l) { return kLimits[int(l)]; }
static_assert([] {
    for (int i = 0; i < int(std::size(kLimits)); ++i)
        if (int(kLimits[i].limit) != i)
            return false;
    return true;
}());

inline constexpr long long MaxOf(Limit l) { return LimitOf(l).max; }

// "больше 1 000 000 ячеек"; sizes in bytes are told in megabytes.
inline QString OverLimit(Limit l)
{
    const LimitDef& d = LimitOf(l);
    QString n = QString::number(d.megabytes ? d.max >> 20 : d.max);
    for (qsizetype at = n.size() - 3; at > 0; at -= 3)
        n.insert(at, u' ');
    return QStringLiteral("больше %1 %2").arg(n, QString::fromUtf16(d.what));
}

// The message for a workbook refused by a limit.
inline const QString kMsgTooLarge = QStringLiteral("Книга слишком велика для печати: ");
inline QString LimitMessage(Limit l) { return kMsgTooLarge + OverLimit(l); }

}  // namespace xlsx
