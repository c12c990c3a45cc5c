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
#include <mutex>

namespace {

// Amounts are stored as "15,6"; in a summed column they become numbers, so that a
// spreadsheet can add them up again. A text that is no amount stays as it is.
xlsx::SimpleSheet::Value SheetValue(const SummaryCell& cell, bool numeric)
{
    if (cell.number)
        return xlsx::ReadNumber(cell.text).value_or(0.0);
    const QString text = QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
    if (numeric)
        if (const auto amount = ReadAmount(text))
            return *amount;
    return text;
}

QList<xlsx::SimpleSheet::Value> SheetRow(const SummaryRow& row)
{
    const QList<bool>& numeric = SummaryColumnList().numeric;
    QList<xlsx::SimpleSheet::Value> out;
    out.reserve(numeric.size());
    row.forEach([&](const SummaryCell& cell) {
        const int c = int(out.size());
        out << SheetValue(cell, c < numeric.size() && numeric[c]);
    });
    // The indicators as formulas over the row's cells, their values computed, so that
    // an analyst can check them.
    const IndicatorCounts counts = SummaryIndicatorCounts(SummaryAmounts(row));
    for (int i = 0; i < IndicatorCount; ++i)
        out << xlsx::SimpleFormula{SummaryIndicatorFormula(Indicator(i)), IndicatorValue(Indicator(i), counts)};
    return out;
}

// Calls f(row) for each row of bytes made by SummaryXlsxRow.
template <class F>
void ForEachRow(const QByteArray& bytes, F f)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const auto len = qsizetype(ReadLength(p));
        f(SummaryRow(QByteArray(reinterpret_cast<const char*>(p), len)));
        p += len;
    }
}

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
    std::mutex reading;  // the spilled rows are read back one piece at a time
    std::optional<Error> readError;
    // Each piece's XML is made and deflated on the threads, then packed in order.
    sheet.deflatedRows = [&](const std::function<bool(const xlsx::DeflatedPiece&)>& put) {
        bool written = true;
        ParallelInOrder<xlsx::DeflatedPiece>(
            int(pieces.size()), jobs, 1, 2,
            [&](int i) {
                const SheetPiece& p = pieces[size_t(i)];
                QByteArray xml;
                xml.reserve(qsizetype(SummaryTable::kChunkRows) * 4096);  // a row is some 3.5 KB of XML
                int r = p.firstRow;
                if (!p.group) {
                    xlsx::AppendSimpleRow(xml, SheetRow(t.overallTotal()), r, true);
                    return xlsx::DeflatePiece(xml, false, sheet.deflateLevel);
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
                ForEachRow(rows, [&](const SummaryRow& row) { xlsx::AppendSimpleRow(xml, SheetRow(row), r++, false); });
                if (p.last)
                    xlsx::AppendSimpleRow(xml, SheetRow(t.groupTotal(p.district)), r, true);
                return xlsx::DeflatePiece(xml, false, sheet.deflateLevel);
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
