#include "tools/pftool/Summary.h"

#include "report/xlsx/Numbers.h"
#include "report/xlsx/Package.h"
#include "report/xlsx/Workbook.h"

#include "base/SystemError.h"
#include "base/WholeFile.h"
#include "tools/pftool/Batch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <charconv>
#include <mutex>
#include <string>

namespace {

// The sheet's rows written straight from the packed rows, byte for byte as the
// workbook writer's AppendSimpleRow would write them from cell values: a million rows
// of a hundred cells each, no QString or list per cell.

// The whole text, as a double, has "the shortest text that reads back as it" for its
// text (WriteNumber's, checked against it on millions of numbers): a plain decimal
// with no redundant zeros, not so large or small that Qt would take an exponent.
bool IsShortestNumber(std::string_view t)
{
    size_t i = 0;
    if (i < t.size() && t[i] == '-')
        ++i;
    const size_t intStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    const size_t intLen = i - intStart;
    if (intLen == 0 || intLen > 10 || (intLen > 1 && t[intStart] == '0'))
        return false;
    const bool zero = t[intStart] == '0';
    if (i == t.size()) {
        if (zero)
            return intStart == 0;  // a zero with a sign left to WriteNumber
        size_t trailing = 0;
        while (trailing < intLen && t[i - 1 - trailing] == '0')
            ++trailing;
        return trailing <= 4;
    }
    if (t[i] != '.')
        return false;
    const size_t fracStart = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    const size_t fracLen = i - fracStart;
    if (i != t.size() || fracLen == 0 || t[i - 1] == '0' || intLen + fracLen > 15)
        return false;
    if (zero) {
        size_t lead = 0;
        while (t[fracStart + lead] == '0')
            ++lead;
        return lead <= 2;
    }
    return true;
}

// The rows are made in a std::string: its appends are a copy, where QByteArray's
// went through its general insert.
using Xml = std::string;

void Append(Xml& x, const QByteArray& s) { x.append(s.constData(), size_t(s.size())); }

// The number `text` reads as, written as WriteNumber would write it.
void AppendNumber(Xml& x, std::string_view text, double value)
{
    if (IsShortestNumber(text))
        x += text;
    else
        Append(x, xlsx::WriteNumber(value));
}

// A number cell's value as the sheet holds it: the text when it is ReadNumber's and
// WriteNumber's, otherwise as they make it.
void AppendWholeNumber(Xml& x, std::string_view text)
{
    if (IsShortestNumber(text))
        x += text;
    else
        Append(x, xlsx::WriteNumber(xlsx::ReadNumber(text).value_or(0.0)));
}

// An amount ("15,6") as ReadAmount reads it, into `point` with a point for the comma;
// nothing for a text that is none. A text with other than ASCII is never a number.
std::optional<double> ReadAmountBytes(std::string_view text, std::string& point)
{
    point.assign(text);
    for (char& ch : point) {
        if (static_cast<unsigned char>(ch) >= 0x80)
            return std::nullopt;
        if (ch == ',')
            ch = '.';
    }
    return xlsx::ReadNumber(point);
}

// How many bytes the UTF-8 character starting with `lead` takes, 0 where the text
// needs the workbook writer's own escaping: what XML cannot hold, "_xHHHH_", the
// non-characters and anything that is not plain UTF-8.
int PlainLength(unsigned char lead)
{
    if (lead >= 0x20 && lead < 0x7F)
        return lead == '_' ? 0 : 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEC)
        return 3;  // not U+D000 on (surrogates, U+FFFE and U+FFFF): rare enough for the slow way
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The first and last character of plain UTF-8, for xml:space.
char32_t Decode(const unsigned char* p, int len)
{
    if (len == 1)
        return p[0];
    char32_t c = p[0] & (0x7F >> len);
    for (int k = 1; k < len; ++k)
        c = (c << 6) | (p[k] & 0x3F);
    return c;
}

// Whether `text` is plain UTF-8 that needs only & < > " escaped, and if so whether
// it starts or ends with a blank, as the workbook writer tells them.
bool IsPlainText(std::string_view text, bool& preserve)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const unsigned char* last = p;
    for (const unsigned char* q = p; q < end;) {
        const int len = PlainLength(*q);
        if (len == 0 || end - q < len)
            return false;
        for (int k = 1; k < len; ++k)
            if ((q[k] & 0xC0) != 0x80)
                return false;
        if ((len == 3 && *q == 0xE0 && q[1] < 0xA0) || (len == 4 && *q == 0xF0 && q[1] < 0x90) ||
            (len == 4 && *q == 0xF4 && q[1] >= 0x90))
            return false;  // overlong, or past U+10FFFF
        last = q;
        q += len;
    }
    preserve = !text.empty() &&
               (QChar::isSpace(Decode(p, PlainLength(*p))) || QChar::isSpace(Decode(last, PlainLength(*last))));
    return true;
}

void AppendPlainEscaped(Xml& x, std::string_view text)
{
    const char* run = text.data();
    for (const char& ch : text) {
        const char* entity = ch == '&'   ? "&amp;"
                             : ch == '<' ? "&lt;"
                             : ch == '>' ? "&gt;"
                             : ch == '"' ? "&quot;"
                                         : nullptr;
        if (!entity)
            continue;
        x.append(run, size_t(&ch - run));
        x += entity;
        run = &ch + 1;
    }
    x.append(run, size_t(text.data() + text.size() - run));
}

// What every row shares: the columns' letters, which are summed, the indicators'
// formulas escaped and cut where the row's number goes.
struct SheetColumns {
    std::vector<std::string> letters;  // of the row's cells, then of the indicators
    QList<bool> numeric;
    std::vector<std::vector<std::string>> formulas;  // pieces between the row numbers
};

const SheetColumns& Sheet()
{
    static const SheetColumns columns = [] {
        SheetColumns s;
        s.numeric = SummaryColumnList().numeric;
        for (int c = 1; c <= int(SummaryColumnList().headers.size()) + IndicatorCount; ++c)
            s.letters.push_back(xlsx::ColumnName(c).toStdString());
        for (int i = 0; i < IndicatorCount; ++i) {
            std::vector<std::string> pieces;
            for (const QString& piece : SummaryIndicatorFormula(Indicator(i)).split(u'#'))
                pieces.push_back(xlsx::EscapedForXml(piece).toStdString());
            s.formulas.push_back(pieces);
        }
        return s;
    }();
    return columns;
}

void AppendCellStart(Xml& x, const std::string& letters, std::string_view number)
{
    x += "<c r=\"";
    x += letters;
    x += number;
    x += '"';
}

void AppendTextCell(Xml& x, std::string_view text, const std::string& letters, std::string_view number, bool bold)
{
    AppendCellStart(x, letters, number);
    x += bold ? " s=\"2\" t=\"inlineStr\"><is><t" : " t=\"inlineStr\"><is><t";
    bool preserve = false;
    if (IsPlainText(text, preserve)) {
        x += preserve ? " xml:space=\"preserve\">" : ">";
        AppendPlainEscaped(x, text);
    } else {
        const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
        x += t.front().isSpace() || t.back().isSpace() ? " xml:space=\"preserve\">" : ">";
        Append(x, xlsx::EscapedForXml(t));
    }
    x += "</t></is></c>";
}

// Calls f(row) for each row of bytes made by SummaryXlsxRow.
template <class F>
void ForEachRow(const QByteArray& bytes, F f)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const auto len = qsizetype(ReadLength(p));
        f(SummaryRow(QByteArray::fromRawData(reinterpret_cast<const char*>(p), len)));
        p += len;
    }
}

// The pieces' XML buffers, handed on from piece to piece: written into memory touched
// before rather than fresh pages each time.
class Buffers {
public:
    std::string take()
    {
        const std::lock_guard lock(m_);
        if (free_.empty())
            return {};
        std::string x = std::move(free_.back());
        free_.pop_back();
        return x;
    }
    void give(std::string x)
    {
        x.clear();
        const std::lock_guard lock(m_);
        free_.push_back(std::move(x));
    }

private:
    std::mutex m_;
    std::vector<std::string> free_;
};

// A piece of the sheet: up to kChunkRows rows of a group, with the group's total row
// after its last piece; or, without a group, the overall total.
struct SheetPiece {
    int district = 0;
    SummaryGroup* group = nullptr;
    int chunk = 0;
    int firstRow = 0;  // in the sheet, from 1
    bool last = false;
};

}  // namespace

QByteArray SummaryXlsxRow(const SummaryRow& row)
{
    QByteArray out;
    AppendLength(out, size_t(row.packed().size()));
    return out + row.packed();
}

void AppendSummaryXlsxRow(std::string& x, const SummaryRow& row, int r, bool bold)
{
    const SheetColumns& columns = Sheet();
    char digits[16];
    const std::string_view number(digits, size_t(std::to_chars(digits, digits + sizeof digits, r).ptr - digits));
    const char* const sAttr = bold ? " s=\"2\"><v>" : "><v>";
    x += "<row r=\"";
    x += number;
    x += "\">";
    size_t c = 0;
    std::string point;
    row.forEach([&](const SummaryCell& cell) {
        const std::string& letters = columns.letters[c];
        const bool numeric = c < size_t(columns.numeric.size()) && columns.numeric[qsizetype(c)];
        ++c;
        if (cell.number) {
            AppendCellStart(x, letters, number);
            x += sAttr;
            AppendWholeNumber(x, cell.text);
            x += "</v></c>";
            return;
        }
        if (numeric)
            if (const auto amount = ReadAmountBytes(cell.text, point)) {
                AppendCellStart(x, letters, number);
                x += sAttr;
                AppendNumber(x, point, *amount);
                x += "</v></c>";
                return;
            }
        if (!cell.text.empty())
            AppendTextCell(x, cell.text, letters, number, bold);
    });
    // The indicators as formulas over the row's cells, their values computed, so that
    // an analyst can check them.
    const IndicatorCounts counts = SummaryIndicatorCounts(SummaryAmounts(row));
    for (int i = 0; i < IndicatorCount; ++i, ++c) {
        const std::optional<double> value = IndicatorValue(Indicator(i), counts);
        AppendCellStart(x, columns.letters[c], number);
        x += bold ? " s=\"4\"" : " s=\"3\"";
        x += value ? "><f>" : " t=\"str\"><f>";
        const std::vector<std::string>& pieces = columns.formulas[size_t(i)];
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (k)
                x += number;
            x += pieces[k];
        }
        x += "</f><v>";
        if (value)
            Append(x, xlsx::WriteNumber(*value));
        x += "</v></c>";
    }
    x += "</row>";
}

std::optional<Error> WriteSummaryXlsx(SummaryTable& t, const QString& path, int jobs)
{
    std::vector<SheetPiece> pieces;
    int sheetRow = 2;  // under the header
    for (auto& [key, g] : t.groups()) {
        const int chunks = int(g.chunkStarts.size());
        for (int k = 0; k < chunks; ++k) {
            pieces.push_back({key, &g, k, sheetRow, k == chunks - 1});
            sheetRow += std::min(SummaryTable::kChunkRows, g.count - k * SummaryTable::kChunkRows);
        }
        ++sheetRow;  // the total row
    }
    pieces.push_back({0, nullptr, 0, sheetRow, true});

    const SummaryColumns& columns = SummaryColumnList();
    xlsx::SimpleSheet sheet;
    sheet.name = QStringLiteral("Сводка");
    sheet.header = columns.headers;
    for (int w : columns.widths)
        sheet.columnWidths << double(w);
    sheet.rowCount = sheetRow - 1;
    // The fastest level: measured on 10,000 profiles, the file is 35 % larger than at
    // level 6 (5.5 MB against 4.1 MB, about the CSV's size) and the summary a third
    // less work, which brings the workbook within twice the CSV's time.
    sheet.deflateLevel = 1;
    Buffers buffers;
    std::mutex reading;  // the spilled rows are read back one piece at a time
    std::optional<Error> readError;
    // Each piece's XML is made and deflated on the threads, then packed in order.
    sheet.deflatedRows = [&](const std::function<bool(const xlsx::DeflatedPiece&)>& put) {
        bool written = true;
        ParallelInOrder<xlsx::DeflatedPiece>(
            int(pieces.size()), jobs, 1, 2,
            [&](int i) {
                const SheetPiece& p = pieces[size_t(i)];
                Xml xml = buffers.take();
                xml.reserve(size_t(SummaryTable::kChunkRows) * 6144);  // a row is some 5 KB of XML
                const auto deflate = [&] {
                    xlsx::DeflatedPiece out = xlsx::DeflatePiece(
                        QByteArray::fromRawData(xml.data(), qsizetype(xml.size())), false, sheet.deflateLevel);
                    buffers.give(std::move(xml));
                    return out;
                };
                int r = p.firstRow;
                if (!p.group) {
                    AppendSummaryXlsxRow(xml, t.overallTotal(), r, true);
                    return deflate();
                }
                const std::vector<qint64>& starts = p.group->chunkStarts;
                const qint64 end = size_t(p.chunk) + 1 < starts.size() ? starts[size_t(p.chunk) + 1]
                                                                       : p.group->rows.size();
                QByteArray rows;
                {
                    std::lock_guard lock(reading);
                    if (auto err = p.group->rows.read(starts[size_t(p.chunk)], end - starts[size_t(p.chunk)], rows))
                        readError = err;
                }
                ForEachRow(rows, [&](const SummaryRow& row) { AppendSummaryXlsxRow(xml, row, r++, false); });
                if (p.last)
                    AppendSummaryXlsxRow(xml, t.groupTotal(p.district), r, true);
                return deflate();
            },
            [&](int, const xlsx::DeflatedPiece& piece) { written = written && put(piece); });
        return written && !readError;
    };

    // The package is made in a temporary file, as it has to seek back over what it
    // wrote, and then written whole.
    QTemporaryFile package(QFileInfo(path).absolutePath() + QStringLiteral("/.pftool-XXXXXX"));
    if (!package.open())
        return Error{kMsgCannotWrite.arg(QDir::toNativeSeparators(path), LastSystemErrorText() + u'.')};
    if (auto err = xlsx::WriteSimpleWorkbook(package, {sheet}))
        return readError ? *readError : Error{QStringLiteral("%1: %2").arg(path, err->message)};
    if (!package.seek(0))
        return Error{kMsgCannotWrite.arg(QDir::toNativeSeparators(path), LastSystemErrorText() + u'.')};
    return WriteWholeFile(path, [&package](const std::function<bool(const QByteArray&)>& write) {
        for (QByteArray piece; !(piece = package.read(1 << 20)).isEmpty();)
            if (!write(piece))
                return false;
        return package.atEnd();
    });
}
