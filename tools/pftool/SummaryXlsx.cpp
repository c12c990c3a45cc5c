#include "Summary.h"

#include "xlsx/Workbook.h"

#include "Batch.h"

namespace {

// Amounts are stored as "15,6"; in a summed column they become numbers, so that a
// spreadsheet can add them up again. A text that is no amount stays as it is.
xlsx::SimpleSheet::Value cellValue(const QVariant& v, bool numeric)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toDouble();
    default:
        break;
    }
    const QString text = v.toString();
    if (numeric)
        if (const auto amount = ReadAmount(text))
            return *amount;
    return text;
}

}  // namespace

std::optional<QString> WriteSummaryXlsx(const SummaryTable& t, const QString& path)
{
    xlsx::SimpleSheet sheet;
    sheet.name = QStringLiteral("Сводка");
    sheet.header = t.headers;
    for (int w : t.widths)
        sheet.columnWidths << double(w);
    sheet.boldRows = t.totalRows;
    sheet.rows.reserve(t.rows.size());
    for (const auto& row : t.rows) {
        QList<xlsx::SimpleSheet::Value> out;
        out.reserve(row.size());
        for (int c = 0; c < row.size(); ++c)
            out << cellValue(row[c], c < t.numeric.size() && t.numeric[c]);
        sheet.rows << out;
    }
    auto bytes = xlsx::WriteSimpleWorkbookBytes({sheet});
    if (!bytes.ok())
        return QStringLiteral("%1: %2").arg(path, bytes.error().message);

    return WriteWholeFile(path, *bytes);
}
