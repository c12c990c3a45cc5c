#pragma once
#include "report/xlsx/Workbook.h"

#include <QByteArray>

namespace pdf {
// Sets /PageMode /UseOutlines, which cairo does not write.
Result<QByteArray> Finish(const QByteArray& raw);
}  // namespace pdf
