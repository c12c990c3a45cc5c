#pragma once
// The table of `pftool summary`: one row per profile, totals per district and overall.

#include "ProfileRec.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

struct SummaryTable {
    QStringList headers;
    QList<int> widths;            // column widths in characters, for spreadsheets
    QList<bool> numeric;          // summed in the total rows
    QList<QList<QVariant>> rows;  // QString or qint64/double per cell; total rows included
    QList<int> totalRows;         // indexes of the total rows
};

struct SummaryInput {
    QString file;
    TProfileRec rec;
};

// An amount as the profile stores it, "15,6" → 15.6; nothing for a text that is no
// finite amount.
std::optional<double> ReadAmount(const QString& text);

// Rows grouped by district (in input order within a district), each group followed
// by its total row, then the overall total.
SummaryTable BuildSummary(const std::vector<SummaryInput>& profiles);

// CSV for Russian Excel: UTF-8 with a BOM, ";" between cells, CRLF line ends.
QByteArray SummaryCsv(const SummaryTable& t);

// XLSX through the report engine's workbook writer; the error text on failure.
std::optional<QString> WriteSummaryXlsx(const SummaryTable& t, const QString& path);
