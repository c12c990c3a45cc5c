#include "Summary.h"

#include "xlsx/Numbers.h"
#include "xlsx/Workbook.h"

#include "Batch.h"
#include "WholeFile.h"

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

}  // namespace

std::optional<Error> WriteSummaryXlsx(const SummaryTable& t, const QString& path)
{
    xlsx::SimpleSheet sheet;
    sheet.name = QStringLiteral("Сводка");
    sheet.header = t.headers;
    for (int w : t.widths)
        sheet.columnWidths << double(w);
    sheet.boldRows = t.totalRows;
    sheet.rowCount = int(t.rows.size());
    sheet.rowAt = [&t](int i) {
        QList<xlsx::SimpleSheet::Value> out;
        out.reserve(t.headers.size());
        t.rows[size_t(i)].forEach([&](const SummaryCell& cell) {
            const int c = int(out.size());
            out << SheetValue(cell, c < t.numeric.size() && t.numeric[c]);
        });
        return out;
    };
    auto bytes = xlsx::WriteSimpleWorkbookBytes({sheet});
    if (!bytes.ok())
        return Error{QStringLiteral("%1: %2").arg(path, bytes.error().message)};

    return WriteWholeFile(path, *bytes);
}
