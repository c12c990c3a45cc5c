#include "Summary.h"

std::optional<QString> WriteSummaryXlsx(const SummaryTable&, const QString& path)
{
    return QStringLiteral("%1: запись XLSX ещё не готова").arg(path);
}
