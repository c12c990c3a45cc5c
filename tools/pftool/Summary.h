#pragma once
// The table of `pftool summary`: one row per profile, totals per district and overall.

#include "Error.h"
#include "ProfileRec.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// One row's cells packed in one buffer, so that a table of a million profiles costs
// about what its CSV does: per cell a kind byte ('n' a whole number, 's' a text), the
// UTF-8 length as a base-128 number, then the text.
struct SummaryCell {
    bool number = false;
    std::string_view text;  // UTF-8; a number in decimal
};
class SummaryRow {
public:
    void add(const QVariant& v);  // qint64 or QString
    // Calls f(cell) for each cell in order.
    template <class F> void forEach(F f) const;
    int district = 0;  // its group: the district's place in the list, unknown ones last
private:
    QByteArray bytes_;
};

struct SummaryTable {
    QStringList headers;
    QList<int> widths;             // column widths in characters, for spreadsheets
    QList<bool> numeric;           // summed in the total rows
    std::vector<SummaryRow> rows;  // total rows included
    QList<int> totalRows;          // indexes of the total rows
};

// A profile's row, made in the thread that read the file.
SummaryRow MakeSummaryRow(const QString& file, const TProfileRec& rec);

// An amount as the profile stores it, "15,6" → 15.6; nothing for a text that is no
// finite amount.
std::optional<double> ReadAmount(const QString& text);

// Rows grouped by district (in input order within a district), each group followed
// by its total row, then the overall total.
SummaryTable BuildSummary(std::vector<SummaryRow> rows);

// CSV for Russian Excel: UTF-8 with a BOM, ";" between cells, CRLF line ends. Handed
// to `write` a megabyte or so at a time, so that it is never held whole; false when a
// write fails.
bool WriteSummaryCsv(const SummaryTable& t, const std::function<bool(const QByteArray&)>& write);

// XLSX through the report engine's workbook writer; the error text on failure.
std::optional<Error> WriteSummaryXlsx(const SummaryTable& t, const QString& path);

template <class F> void SummaryRow::forEach(F f) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData());
    const auto* end = p + bytes_.size();
    while (p < end) {
        const bool number = *p++ == 'n';
        size_t len = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = *p++;
            len |= size_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        f(SummaryCell{number, std::string_view(reinterpret_cast<const char*>(p), len)});
        p += len;
    }
}
