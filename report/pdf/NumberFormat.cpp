// Number formats as a printed sheet shows them: General, fixed decimals,
// grouping, percent and dates; the decimal sign is the locale's.
#include "PdfRender.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace pdf {

namespace {

// One section of a format code split into literal text and the number pattern.
struct Section {
    QString prefix, pattern, suffix;
    bool isDate = false, percent = false, text = false;
};

QStringList SplitSections(const QString& code)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == u'"')
            quoted = !quoted;
        if (ch == u'\\' && i + 1 < code.size()) {
            cur += ch;
            cur += code[++i];
            continue;
        }
        if (ch == u';' && !quoted) {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out << cur;
    return out;
}

// Removes colour and condition brackets, keeps literal text apart from the pattern.
Section Parse(const QString& code)
{
    Section s;
    bool seenPattern = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        QString literal;
        if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = end < 0 ? QString() : code.mid(i + 1, end - i - 1);
            if (inner.startsWith(u'h') || inner.startsWith(u'm') || inner.startsWith(u's')) {
                s.pattern += inner;
                s.isDate = true;
                seenPattern = true;
            }
            i = end < 0 ? code.size() : end;
            continue;
        }
        if (ch == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            literal = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
            i = end < 0 ? code.size() : end;
        } else if (ch == u'\\' && i + 1 < code.size()) {
            literal = code[++i];
        } else if (ch == u'_' && i + 1 < code.size()) {
            ++i;
            literal = QStringLiteral(" ");
        } else if (ch == u'*' && i + 1 < code.size()) {
            ++i;
            continue;
        } else if (ch == u'@') {
            s.text = true;
            seenPattern = true;
            s.pattern += ch;
            continue;
        } else if (QStringLiteral("0#?.,%Ee+-").contains(ch) && !(ch == u'-' && !seenPattern) &&
                   !(ch == u'+' && !seenPattern)) {
            if (ch == u'%')
                s.percent = true;
            if ((ch == u'E' || ch == u'e') && !seenPattern) {
                literal = ch;
            } else {
                s.pattern += ch;
                seenPattern = true;
                continue;
            }
        } else if (QStringLiteral("dmyhsDMYHS").contains(ch) ||
                   code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            s.isDate = true;
            seenPattern = true;
            if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
                s.pattern += QStringLiteral("AM/PM");
                i += 4;
            } else {
                s.pattern += ch.toLower();
            }
            continue;
        } else {
            literal = ch;
        }
        if (s.isDate && seenPattern)
            s.pattern += QLatin1Char('\'') + literal + QLatin1Char('\'');
        else
            (seenPattern ? s.suffix : s.prefix) += literal;
    }
    return s;
}

QString FormatGeneral(double v, const QLocale& loc)
{
    if (v == std::floor(v) && std::fabs(v) < 1e11)
        return loc.toString(qint64(v)).remove(loc.groupSeparator());
    QString s = loc.toString(v, 'g', 10);
    return s.remove(loc.groupSeparator());
}

QString FormatDate(double v, const QString& pattern)
{
    if (v < 0 || v > 2958465)
        return QStringLiteral("#####");
    const qint64 days = qint64(std::floor(v));
    const QDate date = QDate(1899, 12, 30).addDays(days);
    qint64 secs = qint64(std::llround((v - days) * 86400));
    const QTime time = QTime(0, 0).addSecs(int(secs % 86400));
    const bool ampm = pattern.contains(QLatin1String("AM/PM"));
    static const QLocale ru(QLocale::Russian);
    QString out;
    // "m" after "h" or before "s" means minutes.
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar ch = pattern[i];
        if (ch == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        if (pattern.mid(i, 5) == QLatin1String("AM/PM")) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern[i + n] == ch)
            ++n;
        auto pad = [](int x, qsizetype w) { return QString::number(x).rightJustified(w, u'0'); };
        if (ch == u'y') {
            out += n <= 2 ? pad(date.year() % 100, 2) : QString::number(date.year());
        } else if (ch == u'd') {
            out += n <= 2 ? pad(date.day(), n) : n == 3 ? ru.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                                                        : ru.dayName(date.dayOfWeek());
        } else if (ch == u'm') {
            const QString before = pattern.left(i);
            const QString after = pattern.mid(i + n);
            const bool minutes = n <= 2 && (before.contains(u'h') || after.trimmed().startsWith(u's') ||
                                            after.contains(QLatin1String(":s")) ||
                                            after.contains(QLatin1String("':'s")));
            if (minutes)
                out += pad(time.minute(), n);
            else
                out += n <= 2 ? pad(date.month(), n)
                       : n == 3 ? ru.monthName(date.month(), QLocale::ShortFormat)
                                : ru.standaloneMonthName(date.month());
        } else if (ch == u'h') {
            int h = time.hour();
            if (ampm)
                h = h % 12 == 0 ? 12 : h % 12;
            out += pad(h, n);
        } else if (ch == u's') {
            out += pad(time.second(), n);
        } else {
            out += QString(n, ch);
        }
        i += n;
    }
    return out;
}

QString FormatPattern(double v, const Section& s, const QLocale& loc)
{
    QString pattern = s.pattern;
    if (s.percent) {
        v *= 100;
        pattern.remove(u'%');
    }
    if (pattern.contains(u'E') || pattern.contains(u'e')) {
        const qsizetype dot = pattern.indexOf(u'.');
        const qsizetype e = pattern.indexOf(QRegularExpression(QStringLiteral("[Ee]")));
        const int decimals = dot < 0 ? 0 : int(e - dot - 1);
        QString t = QString::number(v, 'E', decimals);
        return t.replace(u'.', loc.decimalPoint());
    }
    // Trailing commas divide by thousands.
    while (pattern.endsWith(u',')) {
        v /= 1000;
        pattern.chop(1);
    }
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int decimals = int(fracPart.count(u'0') + fracPart.count(u'#') + fracPart.count(u'?'));
    const int minDecimals = int(fracPart.count(u'0'));
    const bool group = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    QString t = QString::number(std::fabs(v), 'f', decimals);
    QString ip = t.section(u'.', 0, 0), fp = t.section(u'.', 1);
    while (fp.size() > minDecimals && fp.endsWith(u'0'))
        fp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    if (group)
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, loc.groupSeparator());
    QString out = ip;
    if (!fp.isEmpty() || dot >= 0)
        out += (fp.isEmpty() ? QString() : loc.decimalPoint() + fp);
    if (dot >= 0 && fp.isEmpty() && minDecimals == 0 && !fracPart.isEmpty())
        ;  // "0.##" with a whole number shows no decimal sign
    if (s.percent)
        out += u'%';
    return out;
}

}  // namespace

QString FormatNumber(double value, const QString& formatCode)
{
    const QLocale loc;
    const QString code = formatCode.trimmed();
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return FormatGeneral(value, loc);
    const QStringList sections = SplitSections(code);
    QString sectionCode = sections[0];
    bool negativeSection = false;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        sectionCode = sections[1];
        negativeSection = true;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        sectionCode = sections[2];
    }
    const Section s = Parse(sectionCode);
    if (sectionCode.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return FormatGeneral(value, loc);
    if (s.isDate)
        return s.prefix + FormatDate(value, s.pattern) + s.suffix;
    if (s.text || s.pattern.isEmpty())
        return s.prefix + (s.text ? FormatGeneral(value, loc) : QString()) + s.suffix;
    const double v = negativeSection ? std::fabs(value) : value;
    QString body = FormatPattern(v, s, loc);
    const bool minus = !negativeSection && v < 0 && body.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (minus ? QStringLiteral("-") : QString()) + s.prefix + body + s.suffix;
}

}  // namespace pdf
