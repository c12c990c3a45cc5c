// Any text as a formula: parsed, moved, and computed against the cells, names and
// sheets of the formula table; and looked up as a name.
#include "report/xlsx/Formula.h"
#include "report/xlsx/Workbook.h"

#include <QByteArray>
#include <QFile>

namespace {

const QByteArray& Base()
{
    static const QByteArray bytes = [] {
        QFile f(QStringLiteral(ORGLIST_SOURCE_DIR "/report/tests/data/formulas.xlsx"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto wb = xlsx::Workbook::fromBytes(Base());
    if (!wb.ok())
        return 0;
    const QString formula = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDate today(2024, 1, 1);
    (void)xlsx::EvaluateFormula(*wb.value(), 2, 5, 3, formula, today);
    (void)xlsx::NamedCell(*wb.value(), formula);
    (void)xlsx::MoveFormula(formula, 3, -2);
    return 0;
}
