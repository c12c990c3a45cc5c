#include "profile/DateText.h"

#include "profile/Win1251.h"

namespace {

// A record's date fields hold 10 characters.
constexpr int kRecordWidth = 10;

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A character the record stores and gives back unchanged.
bool RoundTrips(QChar c)
{
    const QString s(c);
    return FromWin1251(ToWin1251(s)) == s;
}

// Quoted text from the quote at i onto literal ('' is a quote): the index after its
// closing quote, or -1 when none closes it.
qsizetype ReadQuoted(const QString& f, qsizetype i, QString& literal)
{
    for (qsizetype j = i + 1; j < f.size(); ++j) {
        if (f[j] != u'\'')
            literal += f[j];
        else if (j + 1 < f.size() && f[j + 1] == u'\'')
            literal += f[++j];
        else
            return j + 1;
    }
    return -1;
}

// Text between the fields: no letters or digits, and it survives the record's code page.
bool PlainLiteral(const QString& l)
{
    for (QChar c : l)
        if (c.isLetterOrNumber() || !RoundTrips(c))
            return false;
    return true;
}

}  // namespace

const QString& DateText::FallbackFormat()
{
    static const QString f = QStringLiteral("dd.MM.yyyy");
    return f;
}

DateText::DateText(const QLocale& locale)
{
    if (!parse(locale.dateFormat(QLocale::ShortFormat)))
        parse(FallbackFormat());
}

bool DateText::parse(const QString& f)
{
    std::array<QString, 4> literals;
    std::array<Field, 3> fields{};
    bool seen[3] = {};
    int count = 0;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == u'\'') {
            i = ReadQuoted(f, i, literals[count]);
            if (i < 0)
                return false;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            literals[count] += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < f.size() && f[j] == c)
            ++j;
        const int n = int(j - i);
        Part part;
        if (c == u'd' && n <= 2)
            part = Part::Day;
        else if (c == u'M' && n <= 2)
            part = Part::Month;
        else if (c == u'y' && (n == 2 || n == 4))
            part = Part::Year;
        else
            return false;  // names of days or months, eras, times …
        const int p = int(part);
        if (count == 3 || seen[p])
            return false;
        seen[p] = true;
        fields[count++] = {part, n};
        i = j;
    }
    if (count != 3 || literals[1].isEmpty() || literals[2].isEmpty())
        return false;
    int width = 0;
    for (const QString& l : literals) {
        width += int(l.size());
        if (!PlainLiteral(l))
            return false;
    }
    for (const Field& field : fields)
        width += field.part == Part::Year ? field.digits : 2;
    if (width > kRecordWidth)
        return false;

    format_ = f;
    fields_ = fields;
    literals_ = literals;
    separators_ = literals[1] + literals[2];
    separatorRun_ = {int(literals[1].size()), int(literals[2].size())};
    return true;
}

QString DateText::toText(QDate date) const
{
    if (!date.isValid())
        return {};
    QString out = literals_[0];
    for (int k = 0; k < 3; ++k) {
        const Field& f = fields_[k];
        int v = f.part == Part::Day ? date.day() : f.part == Part::Month ? date.month() : date.year();
        if (f.part == Part::Year && f.digits == 2)
            v = ((v % 100) + 100) % 100;
        out += QString::number(v).rightJustified(f.digits, u'0');
        out += literals_[k + 1];
    }
    return out;
}

QDate DateText::read(QStringView text, QDate today) const
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    if (t.startsWith(literals_[0]))
        i = literals_[0].size();
    int value[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            const qsizetype start = i;
            while (i < t.size() && i - start < separatorRun_[k - 1] && separators_.contains(t[i]))
                ++i;
            if (i == start)
                return {};
        }
        const qsizetype start = i;
        while (i < t.size() && i - start < 5 && IsAsciiDigit(t[i]))
            value[k] = value[k] * 10 + (t[i++].unicode() - u'0');
        const qsizetype digits = i - start;
        const bool year = fields_[k].part == Part::Year;
        if (year ? digits != 2 && digits != 4 : digits < 1 || digits > 2)
            return {};
        if (year && digits == 2) {
            const int base = (today.isValid() ? today : QDate::currentDate()).year() - 50;
            value[k] = base + ((value[k] - base) % 100 + 100) % 100;
        }
    }
    if (t.sliced(i) == literals_[3] || i == t.size()) {
        int d = 0, m = 0, y = 0;
        for (int k = 0; k < 3; ++k)
            (fields_[k].part == Part::Day ? d : fields_[k].part == Part::Month ? m : y) = value[k];
        return QDate(y, m, d);
    }
    return {};
}
