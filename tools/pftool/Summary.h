#pragma once
// The table of `pftool summary`: one row per profile, totals per district and overall.

#include "base/Error.h"
#include "profile/ProfileRec.h"
#include "tools/pftool/Indicators.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTemporaryFile;

// One row's cells packed in one buffer, so that a table of a million profiles costs
// about what its CSV does: per cell a kind byte ('n' a whole number, 's' a text), the
// UTF-8 length as a base-128 number, then the text.
// A length as the packed rows store it: a base-128 number, low bits first.
inline void AppendLength(QByteArray& out, size_t len)
{
    for (;; len >>= 7) {
        out += char((len & 0x7F) | (len > 0x7F ? 0x80 : 0));
        if (len <= 0x7F)
            break;
    }
}
inline size_t ReadLength(const unsigned char*& p)
{
    size_t len = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        len |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return len;
    }
}

struct SummaryCell {
    bool number = false;
    std::string_view text;  // UTF-8; a number in decimal
};
class SummaryRow {
public:
    SummaryRow() = default;
    explicit SummaryRow(QByteArray packed) : bytes_(std::move(packed)) {}
    void add(const QVariant& v);  // qint64 or QString
    // Calls f(cell) for each cell in order.
    template <class F>
    void forEach(F f) const;
    const QByteArray& packed() const { return bytes_; }
    int district = 0;  // its group: the district's place in the list, unknown ones last
private:
    QByteArray bytes_;
};

struct SummaryColumns {
    QStringList headers;
    QList<int> widths;    // column widths in characters, for spreadsheets
    QList<bool> numeric;  // summed in the total rows
};
const SummaryColumns& SummaryColumnList();

// A profile's row, made in the thread that read the file.
SummaryRow MakeSummaryRow(const QString& file, const TProfileRec& rec);
// The same with what it adds to the totals (as SummaryAmounts would read them back),
// taken from the values as they are made rather than parsed again from the cells.
SummaryRow MakeSummaryRow(const QString& file, const TProfileRec& rec, std::vector<double>& amounts);

// What a row adds to its totals: one value per column, 0 where nothing is summed.
std::vector<double> SummaryAmounts(const SummaryRow& row);

// The counts a row's indicators are computed from, out of its amounts; for a total
// row, of its sums, so that a total's indicators come from the summed counts.
IndicatorCounts SummaryIndicatorCounts(const std::vector<double>& amounts);

// The indicator as a spreadsheet formula over its row's own cells ('#' for the row).
QString SummaryIndicatorFormula(Indicator i);

// An amount as the profile stores it, "15,6" → 15.6; nothing for a text that is no
// finite amount.
std::optional<double> ReadAmount(const QString& text);

// Bytes kept in the order they come: the first quarter megabyte in memory, the rest in a
// temporary file in `folder`, so that a million rows never sit in memory.
class Spill {
public:
    explicit Spill(QString folder);
    ~Spill();
    std::optional<Error> append(const QByteArray& bytes);
    qint64 size() const { return fileSize_ + tail_.size(); }
    // Bytes [at, at + length), once the appending is over; not from two threads at once.
    std::optional<Error> read(qint64 at, qint64 length, QByteArray& out);
    // All of them handed to `write` a megabyte or so at a time, once the appending is
    // over; false when a write fails or they cannot be read back (`readError` says why).
    bool writeTo(const std::function<bool(const QByteArray&)>& write, std::optional<Error>& readError);

private:
    QString folder_;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 fileSize_ = 0;
    QByteArray tail_;
};

// The table as the rows come in input order: rows grouped by district (in input order
// within a district), each group followed by its total row, then the overall total.
// Of each row only what the output holds of it is kept (a CSV line or a packed row),
// spilled to a temporary file, and what the totals need.
struct SummaryGroup {
    explicit SummaryGroup(const QString& folder) : rows(folder) {}
    int count = 0;
    std::vector<double> sums;
    Spill rows;
    std::vector<qint64> chunkStarts;  // where every kChunkRows-th row starts in `rows`
};
class SummaryTable {
public:
    static constexpr int kChunkRows = 128;  // rows written as one piece of a workbook
    explicit SummaryTable(QString spillFolder) : folder_(std::move(spillFolder)) {}
    std::optional<Error> add(int district, const QByteArray& bytes, const std::vector<double>& amounts);
    int profiles() const { return profiles_; }
    // Groups by district key, in the order they are written.
    std::map<int, SummaryGroup>& groups() { return groups_; }
    SummaryRow groupTotal(int district) const;
    SummaryRow overallTotal() const;

private:
    QString folder_;
    std::map<int, SummaryGroup> groups_;
    int profiles_ = 0;
};

// A text as a cell of the CSVs pftool writes: quoted where it must be, a leading sign
// a spreadsheet would take for a formula made harmless, a NUL shown as U+FFFD.
QByteArray CsvCell(const QString& text);

// A row as a CSV line for Russian Excel: UTF-8, ";" between cells, CRLF at the end.
QByteArray SummaryCsvLine(const SummaryRow& row);
// The same with the row's amounts already known.
QByteArray SummaryCsvLine(const SummaryRow& row, const std::vector<double>& amounts);

// The CSV: a BOM, the header, the groups. Handed to `write` a megabyte or so at a time,
// so that it is never held whole; false when a write fails or the spilled rows cannot
// be read back (`readError` says why).
bool WriteSummaryCsv(SummaryTable& t, const std::function<bool(const QByteArray&)>& write,
                     std::optional<Error>& readError);

// XLSX through the report engine's workbook writer, on `jobs` threads; the table's
// rows as packed rows (SummaryXlsxRow). The error text on failure.
QByteArray SummaryXlsxRow(const SummaryRow& row);
// A row's XML, appended to `x`, as sheet row `r` of that workbook, bold for a total;
// exactly what the workbook writer's AppendSimpleRow makes of the row's values.
void AppendSummaryXlsxRow(std::string& x, const SummaryRow& row, int r, bool bold);
std::optional<Error> WriteSummaryXlsx(SummaryTable& t, const QString& path, int jobs);

template <class F>
void SummaryRow::forEach(F f) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData());
    const auto* end = p + bytes_.size();
    while (p < end) {
        const bool number = *p++ == 'n';
        const size_t len = ReadLength(p);
        f(SummaryCell{number, std::string_view(reinterpret_cast<const char*>(p), len)});
        p += len;
    }
}
