// Prints any workbook as it is, for comparing with another program's print:
//   corpus_render BOOK.xlsx OUT.pdf
// Exit 0 printed (its warnings, as of drawings not drawn, on stderr), 1 refused (the
// reason on stderr), 2 usage.
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Workbook.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "corpus_render BOOK.xlsx OUT.pdf\n");
        return 2;
    }
    auto wb = xlsx::Workbook::open(args[1]);
    if (!wb.ok()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(wb.error().message));
        return 1;
    }
    QStringList warnings;
    if (auto e = pdf::WritePdf(**wb, args[2], {}, &warnings)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e->message));
        return 1;
    }
    for (const QString& w : warnings)
        std::fprintf(stderr, "%s\n", qUtf8Printable(w));
    return 0;
}
