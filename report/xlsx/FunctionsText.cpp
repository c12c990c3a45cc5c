// Text: parts of texts, search and replace, case, codes, and numbers as text.
#include "report/xlsx/FormulaEngine.h"

#include "profile/Win1251.h"
#include "report/pdf/PdfRender.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace xlsx::calc {

namespace {

constexpr qsizetype kMaxText = 32767;  // a cell holds no longer text

// For results that can outgrow their input: one that is too long becomes an error and is not cut.
// Exactly kMaxText characters still pass.
Value Text(QString s) { return s.size() > kMaxText ? Err(kValueErr) : Str(std::move(s)); }

Operand FnValue(Engine& en, const Frame& fr, const Args& args)
{
    // A boolean is refused here, before AsNumber gets to see it.
    const Value v = en.scalar(fr, args[0]);
    if (v.kind == Value::Bool)
        return V(Err(kValueErr));
    return V(AsNumber(v));
}

// A format code as TEXT reads it: in the workbook's own signs ("#,##0.00"), or in
// the Russian ones a Russian Excel takes there ("# ##0,00", "0,0%") when the code has
// no point and groups by spaces or has a decimal comma (one not followed by three places).
QString TextFormatCode(const QString& code)
{
    // Only a locale with a decimal comma can have codes in the Russian signs; elsewhere the code
    // is passed on untouched.
    if (QLocale().decimalPoint() != QLatin1String(","))
        return code;
    // The code with its quoted and escaped parts blanked out.
    QString bare = code;
    // Blanking replaces characters one for one, so an index in `bare` is the same place in `code`.
    // That lets the loop at the end decide by `bare` and write to the copy. A quote without its
    // closing partner blanks everything to the end.
    for (qsizetype i = 0; i < bare.size(); ++i) {
        if (bare[i] == u'"') {
            const qsizetype end = bare.indexOf(u'"', i + 1);
            for (qsizetype k = i; k <= (end < 0 ? bare.size() - 1 : end); ++k)
                bare[k] = u'x';
            i = end < 0 ? bare.size() : end;
        } else if ((bare[i] == u'\\' || bare[i] == u'_' || bare[i] == u'*') && i + 1 < bare.size()) {
            // The sign and the character after it go together; skipping both keeps an escaped
            // quote from opening a quoted part.
            bare[i] = bare[i + 1] = u'x';
            ++i;
        }
    }
    // A digit place, a space and exactly three places, as in "# ##0". The slash in the lookahead
    // keeps a fraction such as "# ###/###" from passing for grouping.
    static const QRegularExpression space(QStringLiteral("[0#?][ \\x{00A0}][0#]{3}(?![0#?/])"));
    // One, two, or four and more places after the comma make it a decimal sign. Exactly three, as
    // in "#,##0", match neither branch and leave the comma a group sign.
    static const QRegularExpression comma(QStringLiteral("[0#?],(?:[0#?]{1,2}|[0#?]{4,})(?![0#?])"));
    if (bare.contains(u'.') || !(bare.contains(space) || bare.contains(comma)))
        return code;
    QString out = code;
    // "# ##0,00" becomes "#,##0.00". Spaces that do not stand between digit places, such as one
    // before a unit, are kept.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (bare[i] == u',')
            out[i] = u'.';
        else if ((bare[i] == u' ' || bare[i] == QChar(0x00A0)) && i > 0 && i + 1 < out.size() &&
                 QStringLiteral("0#?").contains(bare[i - 1]) && QStringLiteral("0#").contains(bare[i + 1]))
            out[i] = u',';
    }
    return out;
}

Operand FnText(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    const Value format = AsText(en.scalar(fr, args[1]));
    // Both arguments are already evaluated; the value's error is reported ahead of the format's.
    if (v.kind == Value::Error)
        return V(v);
    if (format.kind == Value::Error)
        return V(format);
    const QString code = TextFormatCode(format.s);
    // Converted here for values that are not text; the text branch below returns before `n` is
    // read.
    const Value n = v.kind == Value::Text ? Value{} : AsNumber(v);
    if (v.kind == Value::Text) {
        // A text that reads as a number is formatted as one.
        if (auto x = ParseNumberText(v.s))
            return V(Text(pdf::FormatNumber(*x, code)));
        return V(Text(pdf::FormatText(v.s, code)));
    }
    // Booleans are written out as plain text and ignore the format code.
    if (n.kind == Value::Error || v.kind == Value::Bool)
        return V(AsText(v));
    return V(Text(pdf::FormatNumber(n.n, code)));
}

// CONCAT reads every cell of a range; CONCATENATE one value per argument.
template <bool Ranges>
Operand FnConcat(Engine& en, const Frame& fr, const Args& args)
{
    QString out;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        std::optional<Value> err;
        // With Ranges false the && stops before forEachValue, so `many` is false and the argument
        // goes through en.scalar below. An error does not stop the walk, but the text gathered
        // after it is thrown away.
        const bool many = Ranges && en.forEachValue(o, [&](const Value& v) {
            if (v.kind == Value::Error && !err)
                err = v;
            out += AsText(v).s;
        });
        if (!many) {
            // Takes the operand already evaluated, so the argument is not evaluated a second time.
            const Value t = AsText(en.scalar(o, fr));
            if (t.kind == Value::Error)
                err = t;
            out += t.s;
        }
        if (err)
            return V(*err);
    }
    return V(Str(out));
}

// LEFT, RIGHT, MID: 0, 1, 2.
template <int Which>
Operand FnPart(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = AsText(en.scalar(fr, args[0]));
    if (t.kind == Value::Error)
        return V(t);
    // LEFT and RIGHT without a count take one character. The array has room for two numbers, which
    // is what MID needs after its text.
    double a[2] = {1, 1};
    Value err;
    if (!Numbers(en, fr, Args(args.begin() + 1, args.end()), a, err))
        return V(err);
    if (Which == 2) {
        // MID("report", 3, 2) reads mid(2, 2) and gives "po". A start past the end gives an empty
        // text, tested before the conversion to an integer; the cap of 1e9 keeps a huge count
        // convertible.
        const double start = std::trunc(a[0]), count = std::trunc(a[1]);
        if (start < 1 || count < 0)
            return V(Err(kValueErr));
        return V(Str(start > t.s.size() ? QString() : t.s.mid(qsizetype(start) - 1, qsizetype(std::min(count, 1e9)))));
    }
    const double count = std::trunc(a[0]);
    if (count < 0)
        return V(Err(kValueErr));
    const qsizetype n = qsizetype(std::min(count, 1e9));
    return V(Str(Which == 0 ? t.s.left(n) : t.s.right(n)));
}

// LEN, TRIM, UPPER, LOWER: 0 … 3.
template <int Which>
Operand FnTextOne(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = AsText(en.scalar(fr, args[0]));
    if (t.kind == Value::Error)
        return V(t);
    switch (Which) {
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    case 0: return V(Num(double(t.s.size())));
    // Splitting without empty parts drops spaces at both ends and shrinks each inner run to one.
    // Non-breaking spaces and tabs are not touched.
    case 1: return V(Str(t.s.split(u' ', Qt::SkipEmptyParts).join(u' ')));
    case 2: return V(Str(t.s.toUpper()));
    default: return V(Str(t.s.toLower()));
    }
}

Operand FnSubstitute(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]), from = TextArg(en, fr, args[1]), to = TextArg(en, fr, args[2]);
    for (const Value* v : {&t, &from, &to})
        if (v->kind == Value::Error)
            return V(*v);
    double which = 0;
    Value err;
    if (!OptNumber(en, fr, args, 3, 0, which, err))
        return V(err);
    which = std::trunc(which);
    // A fourth argument below 1 is an error, which leaves 0 free to mean "replace every place"
    // when there is none.
    if (args.size() > 3 && which < 1)
        return V(Err(kValueErr));
    which = std::min(which, double(t.s.size()) + 1);  // no more places than the text has
    // Has to come before the loop: an empty text is found at `at` itself, `at` would not move on
    // and the search would not end.
    if (from.s.isEmpty())
        return V(t);
    QString out;
    qsizetype at = 0, count = 0;
    for (qsizetype hit; (hit = t.s.indexOf(from.s, at)) >= 0;) {
        // Checked on each turn so that a long replacement cannot build a huge text first; Text at
        // the end catches what the last turn and the tail add.
        if (out.size() > kMaxText)
            return V(Err(kValueErr));
        ++count;
        out += t.s.mid(at, hit - at);
        // Places before the wanted one are copied back unchanged. With "a-b-c", "-", "+" and 2,
        // the first hit adds "a-", the second "b+", the loop ends and the tail gives "a-b+c".
        out += which == 0 || count == qsizetype(which) ? to.s : from.s;
        // The search goes on after the match in the source text, so matches do not overlap and
        // inserted text is not searched again: "aaa" with "aa" to "b" gives "ba".
        at = hit + from.s.size();
        if (which != 0 && count == qsizetype(which))
            break;
    }
    return V(Text(out + t.s.mid(at)));
}

Operand FnReplace(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]), with = TextArg(en, fr, args[3]);
    if (t.kind == Value::Error)
        return V(t);
    double start = 0, count = 0;
    Value err;
    if (!OptNumber(en, fr, args, 1, 0, start, err) || !OptNumber(en, fr, args, 2, 0, count, err))
        return V(err);
    // The replacement's error is looked at last, so errors come out in argument order although
    // `with` was evaluated early.
    if (with.kind == Value::Error)
        return V(with);
    start = std::trunc(start), count = std::trunc(count);
    if (start < 1 || count < 0)
        return V(Err(kValueErr));
    // A start past the end is pulled back to the text's length, where the replacement is appended.
    // REPLACE("abcdef", 3, 2, "X") has from = 2 and n = 2 and gives "abXef".
    const qsizetype from = qsizetype(std::min(start - 1, double(t.s.size())));
    const qsizetype n = qsizetype(std::min(count, double(t.s.size())));
    QString out = t.s;
    out.replace(from, n, with.s);
    return V(Text(out));
}

// The first place of `what` in `text` from `from`, under wildcards: −1 for none.
// The pattern's pieces between stars are found one after another, leftmost each:
// where the pieces after the first fail from one start they fail from every later
// one, so the search ends in one pass per piece.
qsizetype WildcardFind(const QString& what, const QString& text, qsizetype from)
{
    const QString t = text.toCaseFolded();
    struct Piece {
        QString chars;
        std::vector<bool> any;  // "?" at this place
    };
    // One piece exists from the outset, so back() is valid for any pattern. Each star opens
    // another: "a*b?" gives "a" and "b?", while a leading star leaves the first piece empty.
    std::vector<Piece> pieces(1);
    const QString w = what.toCaseFolded();
    for (qsizetype i = 0; i < w.size(); ++i) {
        if (w[i] == u'*') {
            pieces.emplace_back();
            continue;
        }
        // A tilde makes the next character literal, so "~*" and "~?" seek the signs themselves; a
        // tilde at the very end stands for itself.
        const bool escaped = w[i] == u'~' && i + 1 < w.size();
        const QChar c = escaped ? w[++i] : w[i];
        pieces.back().chars += c;
        pieces.back().any.push_back(!escaped && c == u'?');
    }
    auto at = [&](const Piece& p, qsizetype pos) {
        if (pos + p.chars.size() > t.size())
            return false;
        for (qsizetype k = 0; k < p.chars.size(); ++k)
            if (!p.any[size_t(k)] && p.chars[k] != t[pos + k])
                return false;
        return true;
    };
    // Leftmost place at or after `pos` where the piece fits. An empty piece fits at once, so
    // doubled or trailing stars cost nothing.
    auto next = [&](const Piece& p, qsizetype pos) -> qsizetype {
        for (; pos + p.chars.size() <= t.size(); ++pos)
            if (at(p, pos))
                return pos;
        return -1;
    };
    // Finds the pieces after the first in order, each starting where the one before ended, so they
    // cannot overlap.
    auto rest = [&](qsizetype pos) {
        for (size_t k = 1; k < pieces.size(); ++k) {
            const qsizetype found = next(pieces[k], pos);
            if (found < 0)
                return false;
            pos = found + pieces[k].chars.size();
        }
        return true;
    };
    // A leading star can swallow any text, so the match begins at `from` itself as long as the
    // remaining pieces follow.
    if (pieces.size() > 1 && pieces[0].chars.isEmpty())
        return rest(from) ? from : -1;
    // For "b*d" in "abcd" the first piece is found at 1, `rest` starts at 2 and finds "d" at 3,
    // and the result is 1, which SEARCH reports as 2.
    const qsizetype start = next(pieces[0], from);
    if (start < 0 || !rest(start + pieces[0].chars.size()))
        return -1;
    return start;
}

// FIND (with case, no wildcards) and SEARCH (without case, with them).
template <bool Search>
Operand FnFind(Engine& en, const Frame& fr, const Args& args)
{
    const Value what = TextArg(en, fr, args[0]), text = TextArg(en, fr, args[1]);
    if (what.kind == Value::Error)
        return V(what);
    if (what.s.size() > 255)  // a spreadsheet's limit for what is sought
        return V(Err(kValueErr));
    if (text.kind == Value::Error)
        return V(text);
    double start = 1;
    Value err;
    if (!OptNumber(en, fr, args, 2, 1, start, err))
        return V(err);
    start = std::trunc(start);
    // A start one past the last character is allowed; there an empty sought text is still found.
    if (start < 1 || start > double(text.s.size()) + 1)
        return V(Err(kValueErr));
    const qsizetype from = qsizetype(start) - 1;
    if (what.s.isEmpty())
        return V(Num(start));
    // Both searches return a place counted from the beginning of the text, not from `start`, hence
    // the plain + 1.
    const qsizetype at = Search ? WildcardFind(what.s, text.s, from) : text.s.indexOf(what.s, from);
    return V(at < 0 ? Err(kValueErr) : Num(double(at + 1)));
}

Operand FnRept(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]);
    if (t.kind == Value::Error)
        return V(t);
    double n = 0;
    Value err;
    if (!OptNumber(en, fr, args, 1, 0, n, err))
        return V(err);
    n = std::trunc(n);
    // Checked before anything is built, and in doubles, so a large count cannot wrap round and
    // slip under the limit.
    if (n < 0 || double(t.s.size()) * n > double(kMaxText))
        return V(Err(kValueErr));
    return V(Str(t.s.repeated(qsizetype(n))));
}

// PROPER, CLEAN: 0, 1.
template <int Which>
Operand FnTextMap(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]);
    if (t.kind == Value::Error)
        return V(t);
    QString out;
    out.reserve(t.s.size());
    bool afterLetter = false;
    for (QChar ch : t.s) {
        if (Which == 1) {
            // Drops the control characters below 32, tabs and line breaks among them.
            if (ch.unicode() >= 32)
                out += ch;
            continue;
        }
        // Any character that is not a letter starts a new word, digits and apostrophes included:
        // "it's 2nd" becomes "It'S 2Nd".
        out += afterLetter ? ch.toLower() : ch.toUpper();
        afterLetter = ch.isLetter();
    }
    return V(Str(out));
}

Operand FnExact(Engine& en, const Frame& fr, const Args& args)
{
    const Value a = TextArg(en, fr, args[0]), b = TextArg(en, fr, args[1]);
    if (a.kind == Value::Error)
        return V(a);
    if (b.kind == Value::Error)
        return V(b);
    return V(Boolean(a.s == b.s));
}

// CHAR and CODE in the code page of Russian Windows; UNICHAR and UNICODE in Unicode.
template <bool Unicode>
Operand FnChar(Engine& en, const Frame& fr, const Args& args)
{
    double n = 0;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, n, err))
        return V(err);
    n = std::trunc(n);
    if (!Unicode) {
        if (n < 1 || n > 255)
            return V(Err(kValueErr));
        const char byte = char(int(n));
        return V(Str(FromWin1251(QByteArrayView(&byte, 1))));
    }
    // Halves of surrogate pairs are not characters by themselves, and Unicode ends at 0x10FFFF.
    // Codes above 0xFFFF give a text of two UTF-16 units.
    if (n < 1 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
        return V(Err(kValueErr));
    const char32_t c = char32_t(n);
    return V(Str(QString::fromUcs4(&c, 1)));
}

template <bool Unicode>
Operand FnCode(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]);
    if (t.kind == Value::Error)
        return V(t);
    // Without this check front() would read from an empty text in both forms.
    if (t.s.isEmpty())
        return V(Err(kValueErr));
    if (Unicode)
        return V(Num(double(t.s.toUcs4().front())));
    // A surrogate pair is handed over whole, so the conversion sees one character and not half of
    // one.
    const QByteArray b = ToWin1251(QStringView(t.s).left(t.s.front().isHighSurrogate() ? 2 : 1));
    // The cast to uchar keeps codes above 127 from coming out negative where char is signed.
    return V(Num(b.isEmpty() ? 63 : double(uchar(b[0]))));
}

// A number rounded to `decimals` and written with the locale's signs, grouped or not.
QString Fixed(double v, int decimals, bool group)
{
    const QLocale loc;
    // Rounding comes before printing because `decimals` may be negative: −2 rounds to hundreds,
    // and the text then has no fraction.
    v = RoundDecimal(v, decimals, 0);
    // Taken without its sign so that grouping counts digits alone. QString::number writes a point
    // whatever the locale, which is why the split is by a point.
    QString digits = QString::number(std::fabs(v), 'f', std::max(0, decimals));
    QString whole = digits.section(u'.', 0, 0), frac = digits.section(u'.', 1);
    if (group && whole.size() > 3) {
        QString g;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            // A separator goes in wherever a multiple of three digits remains: in 1234567 before
            // the digits at 1 and 4.
            if (i > 0 && (whole.size() - i) % 3 == 0)
                g += loc.groupSeparator();
            g += whole[i];
        }
        whole = g;
    }
    // Judged on the rounded value, so −0.001 at two places is written without a minus.
    const bool negative = v < 0;
    return (negative ? QStringLiteral("-") : QString()) + whole +
           (frac.isEmpty() ? QString() : loc.decimalPoint() + frac);
}

bool RussianLocale() { return QLocale().language() == QLocale::Russian; }

Operand FnFixed(Engine& en, const Frame& fr, const Args& args)
{
    double v = 0, decimals = 2;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, v, err) || !OptNumber(en, fr, args, 1, 2, decimals, err))
        return V(err);
    bool noGroups = false;
    if (args.size() > 2 && !en.isMissing(fr, args[2])) {
        const Value b = AsBool(en.scalar(fr, args[2]));
        if (b.kind == Value::Error)
            return V(b);
        noGroups = b.n != 0;
    }
    decimals = std::trunc(decimals);
    // Together with the floor of −300 below, this keeps the conversion of `decimals` to int in
    // range.
    if (decimals > 127 || std::fabs(v) >= 1e300)
        return V(Err(kValueErr));
    return V(Str(Fixed(v, int(std::max(decimals, -300.0)), !noGroups)));
}

// DOLLAR: the money format of the locale, roubles under Russian settings.
Operand FnDollar(Engine& en, const Frame& fr, const Args& args)
{
    double v = 0, decimals = 2;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, v, err) || !OptNumber(en, fr, args, 1, 2, decimals, err))
        return V(err);
    decimals = std::trunc(decimals);
    if (decimals > 127 || std::fabs(v) >= 1e300)
        return V(Err(kValueErr));
    const QString body = Fixed(std::fabs(v), int(std::max(decimals, -300.0)), true);
    // The body is built from the absolute value, so the sign is worked out apart, again after
    // rounding: an amount that rounds to zero gets neither minus nor brackets.
    const bool negative = RoundDecimal(v, int(std::max(decimals, -300.0)), 0) < 0;
    if (RussianLocale())
        return V(Str((negative ? QStringLiteral("-") : QString()) + body + QStringLiteral(" ₽")));
    return V(Str(negative ? QStringLiteral("($%1)").arg(body) : u'$' + body));
}

// NUMBERVALUE(text[, decimal sign][, group sign]): the locale's signs unless given.
Operand FnNumberValue(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]);
    if (t.kind == Value::Error)
        return V(t);
    const QLocale loc;
    QString dec = loc.decimalPoint(), grp = loc.groupSeparator();
    // The first turn sets the decimal sign and the second the group sign. A blank argument keeps
    // the locale's, an empty text is an error, and of a longer text the first character counts.
    for (size_t i = 1; i < args.size() && i < 3; ++i) {
        if (en.isMissing(fr, args[i]))
            continue;
        const Value sep = TextArg(en, fr, args[i]);
        if (sep.kind == Value::Error)
            return V(sep);
        if (sep.s.isEmpty())
            return V(Err(kValueErr));
        (i == 1 ? dec : grp) = sep.s.left(1);
    }
    if (dec == grp)
        return V(Err(kValueErr));
    QString s = t.s;
    s.remove(u' ').remove(QChar(0x00A0)).remove(u'\t').remove(u'\n').remove(u'\r');
    int percents = 0;
    // Each trailing percent sign is counted and divides the result by 100 at the end, so "50%%"
    // gives 0.005.
    while (s.endsWith(u'%')) {
        s.chop(1);
        ++percents;
    }
    if (s.isEmpty())
        return V(Num(0));
    const qsizetype decAt = s.indexOf(dec);
    // A group sign is accepted before the decimal sign but not after it.
    if (decAt >= 0 && s.indexOf(grp, decAt) >= 0)
        return V(Err(kValueErr));
    // Group signs have to go before the decimal sign turns into a point, or a group sign of "."
    // would remove that point too. With "," and "." as signs, "1.234,5%" becomes "1234,5", then
    // "1234.5", and finally 12.345.
    s.remove(grp);
    if (decAt >= 0)
        s.replace(dec, QStringLiteral("."));
    bool ok = false;
    double v = FromChars(s.toStdString(), ok);
    if (!ok || s.contains(u','))
        return V(Err(kValueErr));
    for (int i = 0; i < percents; ++i)
        v /= 100;
    return V(Finite(v));
}

// TEXTJOIN(delimiter, skip empty, texts or ranges, …).
Operand FnTextJoin(Engine& en, const Frame& fr, const Args& args)
{
    const Value delim = TextArg(en, fr, args[0]);
    if (delim.kind == Value::Error)
        return V(delim);
    const Value skip = AsBool(en.scalar(fr, args[1]));
    if (skip.kind == Value::Error)
        return V(skip);
    QStringList parts;
    std::optional<Value> err;
    // Shared by cells, array items and single values. With skipping off, empty texts stay in the
    // list and show as neighbouring delimiters: "a", "" and "b" joined by "-" give "a--b".
    auto take = [&](const Value& v) {
        if (v.kind == Value::Error && !err)
            err = v;
        const QString t = AsText(v).s;
        if (!(skip.n != 0 && t.isEmpty()))
            parts << t;
    };
    for (size_t i = 2; i < args.size(); ++i) {
        const Operand o = en.eval(fr, args[i]);
        if (o.area) {
            // Empty cells are texts of no length here.
            const Area& a = *o.area;
            // Cuts the range at the sheet's last row and column, so a whole-column reference does
            // not add an empty text for each row below the data. The inner max keeps at least one
            // row when the range starts beyond that end.
            const int lastRow = std::min(a.r2, std::max(a.r1, en.lastRow(a.sheet)));
            const int lastCol = std::min(a.c2, std::max(a.c1, en.lastCol(a.sheet)));
            // Multiplied as doubles, since the product of two large int spans could overflow.
            if (double(lastRow - a.r1 + 1) * (lastCol - a.c1 + 1) > double(kMaxArrayCells))
                return V(Err(kValueErr));
            // After an error the current row is still finished and then the walk ends; `take` has
            // kept the first error.
            for (int r = a.r1; r <= lastRow && !err; ++r)
                for (int c = a.c1; c <= lastCol; ++c)
                    take(en.cell(a.sheet, r, c));
        } else if (o.array) {
            for (const Value& v : o.array->cells)
                take(v);
        } else {
            take(en.isMissing(fr, args[i]) ? Value{} : o.v);
        }
        if (err)
            return V(*err);
    }
    return V(Text(parts.join(delim.s)));
}

// The functions index `args` without checking its size, so the minimum in a row has to cover what
// its function reads: FnReplace needs args[3], hence 4. The template numbers must match the order
// given above each function.
const FunctionInfo kTable[] = {
    {"VALUE", 1, 1, FnValue},
    {"TEXT", 2, 2, FnText},
    {"CONCATENATE", 1, 255, FnConcat<false>},
    {"CONCAT", 1, 255, FnConcat<true>},
    {"LEFT", 1, 2, FnPart<0>},
    {"RIGHT", 1, 2, FnPart<1>},
    {"MID", 3, 3, FnPart<2>},
    {"LEN", 1, 1, FnTextOne<0>},
    {"TRIM", 1, 1, FnTextOne<1>},
    {"UPPER", 1, 1, FnTextOne<2>},
    {"LOWER", 1, 1, FnTextOne<3>},
    {"SUBSTITUTE", 3, 4, FnSubstitute},
    {"REPLACE", 4, 4, FnReplace},
    {"FIND", 2, 3, FnFind<false>},
    {"SEARCH", 2, 3, FnFind<true>},
    {"REPT", 2, 2, FnRept},
    {"PROPER", 1, 1, FnTextMap<0>},
    {"CLEAN", 1, 1, FnTextMap<1>},
    {"EXACT", 2, 2, FnExact},
    {"CHAR", 1, 1, FnChar<false>},
    {"UNICHAR", 1, 1, FnChar<true>},
    {"CODE", 1, 1, FnCode<false>},
    {"UNICODE", 1, 1, FnCode<true>},
    {"FIXED", 1, 3, FnFixed},
    {"DOLLAR", 1, 2, FnDollar},
    {"NUMBERVALUE", 1, 3, FnNumberValue},
    {"TEXTJOIN", 3, 255, FnTextJoin},
};

}  // namespace

const std::span<const FunctionInfo> kTextFunctions(kTable);

}  // namespace xlsx::calc
