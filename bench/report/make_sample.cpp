// Writes the sample profile as a .pf file and the filled template as .xlsx, the
// inputs of the report bench.
#include "profile/ProfileFile.h"
#include "report/Report.h"
#include "tests/SampleForm.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("make_sample TEMPLATE.xltx OUT.pf OUT.xlsx\n", stderr);
        return 2;
    }
    TProfileRec rec{};
    if (auto e = FormToRecord(SampleForm(), rec)) {
        std::fprintf(stderr, "%s\n", qPrintable(e->message));
        return 1;
    }
    if (auto e = WriteProfileFile(QString::fromLocal8Bit(argv[2]), rec)) {
        std::fprintf(stderr, "%s\n", qPrintable(e->message));
        return 1;
    }
    auto wb = xlsx::Workbook::open(QString::fromLocal8Bit(argv[1]));
    if (!wb.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(wb.error().message));
        return 1;
    }
    if (auto e = FillReport(**wb, SampleForm(), QDate::currentDate());
        e || (e = (*wb)->save(QString::fromLocal8Bit(argv[3])))) {
        std::fprintf(stderr, "%s\n", qPrintable(e->message));
        return 1;
    }
    return 0;
}
