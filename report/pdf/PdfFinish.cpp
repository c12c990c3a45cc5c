// What cairo leaves out of a finished PDF, added the way the format provides for
// changing a finished file: an incremental update. The catalog, the outline's root
// and the document information, where they need mending, are written again after the
// end, with a cross-reference section of their own and a trailer pointing back to
// cairo's; not a byte of cairo's output moves.
#include "report/pdf/PdfFinish.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace pdf {

namespace {

using View = std::string_view;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipSpace(View s, size_t i)
{
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return i;
}

// A whole number at i (after blanks); i is moved past it.
std::optional<long long> number(View s, size_t& i)
{
    i = skipSpace(s, i);
    if (i >= s.size() || !isDigit(s[i]))
        return std::nullopt;
    long long v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        if (v > (1LL << 40))
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The end (one past ">>") of the dictionary that opens at i, strings inside skipped.
std::optional<size_t> dictEnd(View s, size_t i)
{
    int depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '(') {
            int nest = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '\\')
                    ++i;
                else if (s[i] == '(')
                    ++nest;
                else if (s[i] == ')' && --nest == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
            ++depth;
            i += 2;
        } else if (c == '>' && i + 1 < s.size() && s[i + 1] == '>') {
            i += 2;
            if (--depth == 0)
                return i;
        } else if (c == '<') {
            const size_t close = s.find('>', i);
            if (close == View::npos)
                return std::nullopt;
            i = close + 1;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// "/Key N G R" in a dictionary's text: the object number and generation.
std::optional<std::pair<long long, long long>> reference(View dict, View key)
{
    for (size_t at = dict.find(key); at != View::npos; at = dict.find(key, at + 1)) {
        size_t i = at + key.size();
        if (i < dict.size() && !isSpace(dict[i]))
            continue;  // a longer name
        const auto num = number(dict, i);
        const auto gen = number(dict, i);
        i = skipSpace(dict, i);
        if (num && gen && i < dict.size() && dict[i] == 'R')
            return std::pair{*num, *gen};
    }
    return std::nullopt;
}

struct Object {
    long long num = 0, gen = 0;
    QByteArray dict;  // "<< … >>"
};

// Looks the object up in the cross-reference section at xref and reads its dictionary.
std::optional<Object> readObject(View s, size_t xref, long long num, long long gen)
{
    if (s.compare(xref, 4, "xref") != 0)
        return std::nullopt;
    size_t i = xref + 4;
    for (;;) {
        const auto first = number(s, i);
        const auto count = number(s, i);
        if (!first || !count)
            return std::nullopt;
        i = skipSpace(s, i);
        if (num >= *first && num < *first + *count) {
            size_t e = i + size_t(num - *first) * 20;  // entries are 20 bytes each
            const auto offset = number(s, e);
            if (!offset || size_t(*offset) >= s.size())
                return std::nullopt;
            size_t o = size_t(*offset);
            const auto n = number(s, o);
            const auto g = number(s, o);
            o = skipSpace(s, o);
            if (n != num || g != gen || s.compare(o, 3, "obj") != 0)
                return std::nullopt;
            o = s.find("<<", o);
            const auto end = o == View::npos ? std::nullopt : dictEnd(s, o);
            if (!end)
                return std::nullopt;
            return Object{num, gen, QByteArray(s.data() + o, qsizetype(*end - o))};
        }
        i += size_t(*count) * 20;
        if (i >= s.size() || !isDigit(s[skipSpace(s, i)]))
            return std::nullopt;  // the trailer: no such object
    }
}

bool hasKey(const QByteArray& dict, const char* key)
{
    const qsizetype at = dict.indexOf(key);
    const qsizetype after = at + qsizetype(qstrlen(key));
    return at >= 0 && after < dict.size() && !std::isalnum(static_cast<unsigned char>(dict[after]));
}

// The whole number after /Count, if there is one.
std::optional<long long> countOf(const QByteArray& dict)
{
    const qsizetype at = dict.indexOf("/Count");
    if (at < 0)
        return std::nullopt;
    const View v(dict.constData(), size_t(dict.size()));
    size_t i = skipSpace(v, size_t(at) + 6);
    const bool negative = i < v.size() && v[i] == '-';
    const auto n = number(v, i += negative ? 1 : 0);
    return n ? std::optional(negative ? -*n : *n) : std::nullopt;
}

// Puts " entry" before the dictionary's closing ">>".
void addEntry(QByteArray& dict, const QByteArray& entry) { dict.insert(dict.size() - 2, " " + entry + " "); }

// The entries shown when the outline opens below `node`: each entry, and the entries
// below an open one (a positive /Count).
int visibleEntries(View s, size_t xref, const QByteArray& node, int depth = 0)
{
    int n = 0;
    const View nodeView(node.constData(), size_t(node.size()));
    auto kid = reference(nodeView, "/First");
    for (int guard = 0; kid && guard < 100000 && depth < 100; ++guard) {
        const std::optional<Object> item = readObject(s, xref, kid->first, kid->second);
        if (!item)
            break;
        ++n;
        if (countOf(item->dict).value_or(0) > 0)
            n += visibleEntries(s, xref, item->dict, depth + 1);
        kid = reference(View(item->dict.constData(), size_t(item->dict.size())), "/Next");
    }
    return n;
}

Error failure(const char* why) { return Error{QStringLiteral("Не удалось завершить PDF: %1").arg(QLatin1String(why))}; }

// cairo 1.16 writes the creation date without the "D:" that marks a PDF date: the
// document's information with it, when it lacks it.
std::optional<Object> InfoDated(View s, size_t prev, View trailer)
{
    const auto infoRef = reference(trailer, "/Info");
    if (!infoRef)
        return std::nullopt;
    std::optional<Object> info = readObject(s, prev, infoRef->first, infoRef->second);
    if (!info)
        return std::nullopt;
    const qsizetype date = info->dict.indexOf("/CreationDate (");
    if (date < 0 || info->dict.mid(date + 15, 2).startsWith("D:"))
        return std::nullopt;
    info->dict.insert(date + 15, "D:");
    return info;
}

// The file with the changed objects appended in an incremental update.
QByteArray Appended(const QByteArray& raw, std::vector<Object> changed, QByteArray trailer, size_t prev)
{
    std::sort(changed.begin(), changed.end(), [](const Object& a, const Object& b) { return a.num < b.num; });
    QByteArray out = raw;
    if (!out.endsWith('\n'))
        out += '\n';
    std::vector<qsizetype> offsets;
    for (const Object& o : changed) {
        offsets.push_back(out.size());
        out += QByteArray::number(o.num) + ' ' + QByteArray::number(o.gen) + " obj\n" + o.dict + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n";
    for (size_t k = 0; k < changed.size(); ++k)
        out += QByteArray::number(changed[k].num) + " 1\n" + QByteArray::number(offsets[k]).rightJustified(10, '0') +
               ' ' + QByteArray::number(changed[k].gen).rightJustified(5, '0') + " n \n";
    addEntry(trailer, "/Prev " + QByteArray::number(prev));
    // Readers tell files apart by an ID; cairo's output hashed is one that follows the content.
    if (!hasKey(trailer, "/ID")) {
        const QByteArray id = QCryptographicHash::hash(raw, QCryptographicHash::Md5).toHex();
        addEntry(trailer, "/ID [<" + id + "> <" + id + ">]");
    }
    out += "trailer\n" + trailer + "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace

Result<QByteArray> Finish(const QByteArray& raw)
{
    const View s(raw.constData(), size_t(raw.size()));
    const size_t startxref = s.rfind("startxref");
    const size_t trailerAt = s.rfind("trailer", startxref);
    if (startxref == View::npos || trailerAt == View::npos)
        return failure("нет таблицы объектов");
    size_t i = startxref + 9;
    const auto prev = number(s, i);
    const size_t trailerDict = s.find("<<", trailerAt);
    // No end is npos, past any startxref.
    const size_t trailerEnd = trailerDict == View::npos ? View::npos : dictEnd(s, trailerDict).value_or(View::npos);
    if (!prev || trailerEnd > startxref)
        return failure("нет таблицы объектов");
    QByteArray trailer(s.data() + trailerDict, qsizetype(trailerEnd - trailerDict));
    const View trailerView(trailer.constData(), size_t(trailer.size()));
    if (hasKey(trailer, "/Prev"))
        return failure("файл уже дополнялся");

    std::vector<Object> changed;
    const auto root = reference(trailerView, "/Root");
    std::optional<Object> catalog = root ? readObject(s, size_t(*prev), root->first, root->second) : std::nullopt;
    if (!catalog)
        return failure("не найден каталог");
    if (!hasKey(catalog->dict, "/PageMode")) {
        addEntry(catalog->dict, "/PageMode /UseOutlines");
        changed.push_back(*catalog);
    }
    // The outline's own /Count counts the entries shown and may not be negative.
    if (const auto outlinesRef = reference(View(catalog->dict.constData(), size_t(catalog->dict.size())), "/Outlines"))
        if (std::optional<Object> outlines = readObject(s, size_t(*prev), outlinesRef->first, outlinesRef->second)) {
            const int shown = visibleEntries(s, size_t(*prev), outlines->dict);
            if (countOf(outlines->dict) != shown) {
                const qsizetype at = outlines->dict.indexOf("/Count");
                if (at >= 0) {
                    qsizetype end = at + 6;
                    while (end < outlines->dict.size() &&
                           (outlines->dict[end] == ' ' || outlines->dict[end] == '-' ||
                            std::isdigit(static_cast<unsigned char>(outlines->dict[end]))))
                        ++end;
                    outlines->dict.replace(at, end - at, "/Count " + QByteArray::number(shown) + ' ');
                } else {
                    addEntry(outlines->dict, "/Count " + QByteArray::number(shown));
                }
                changed.push_back(*outlines);
            }
        }
    if (auto info = InfoDated(s, size_t(*prev), trailerView))
        changed.push_back(*info);
    if (changed.empty())
        return raw;
    return Appended(raw, std::move(changed), std::move(trailer), size_t(*prev));
}

}  // namespace pdf
