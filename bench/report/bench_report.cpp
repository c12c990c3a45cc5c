// In-process cost of the report: the filled workbook read and printed to PDF, and
// the whole export from the template.
#include "report/Report.h"
#include "report/pdf/PdfRender.h"
#include "report/tests/BookBuilder.h"
#include "report/xlsx/Formula.h"
#include "tests/SampleForm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <sys/resource.h>

namespace {

QString g_template, g_filled;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_PrintFilledWorkbook(benchmark::State& state)
{
    const QByteArray bytes = ReadAll(g_filled);
    for (auto _ : state) {
        auto wb = xlsx::Workbook::fromBytes(bytes);
        auto pdf = pdf::RenderPdf(**wb);
        benchmark::DoNotOptimize(pdf.value().size());
    }
}
BENCHMARK(BM_PrintFilledWorkbook)->Unit(benchmark::kMillisecond);

void BM_FillTemplateAndPrint(benchmark::State& state)
{
    const QByteArray bytes = ReadAll(g_template);
    const Profile form = SampleForm();
    for (auto _ : state) {
        auto wb = xlsx::Workbook::fromBytes(bytes);
        FillReport(**wb, form, QDate(2019, 12, 20));
        auto pdf = pdf::RenderPdf(**wb);
        benchmark::DoNotOptimize(pdf.value().size());
    }
}
BENCHMARK(BM_FillTemplateAndPrint)->Unit(benchmark::kMillisecond);

void BM_SaveFilledWorkbook(benchmark::State& state)
{
    auto wb = xlsx::Workbook::fromBytes(ReadAll(g_template));
    FillReport(**wb, SampleForm(), QDate(2019, 12, 20));
    for (auto _ : state)
        benchmark::DoNotOptimize((*wb)->saveBytes().value().size());
}
BENCHMARK(BM_SaveFilledWorkbook)->Unit(benchmark::kMillisecond);

// One cell at the sheet's far corner, rows of the greatest height, no print area:
// refused while the pages are planned. Peak memory of the whole process is shown.
void BM_FarCornerRefused(benchmark::State& state)
{
    auto wb = OpenParts(
        BookParts({{QStringLiteral("Лист1"), "<sheetFormatPr defaultRowHeight=\"409\"/><sheetData><row r=\"1048576\">"
                                             "<c r=\"XFD1048576\"><v>1</v></c></row></sheetData>"}}));
    for (auto _ : state)
        benchmark::DoNotOptimize(pdf::RenderPdf(*wb).ok());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_FarCornerRefused)->Unit(benchmark::kMillisecond);

// 10,000 formulas of the kinds accountants write, over 1,000 rows of data: arithmetic,
// sums of windows, conditions, lookups, conditional counts, rounding and text.
void BM_Recalculate10kFormulas(benchmark::State& state)
{
    QByteArray rows;
    const char* const formulas[] = {"A{r}*2+B{r}",
                                    "SUM(A{r}:B{r})",
                                    "IF(A{r}&gt;500,\"да\",\"нет\")",
                                    "VLOOKUP(C{r},$C$1:$D$1000,2,FALSE)",
                                    "COUNTIF($A$1:$A$1000,\"&gt;\"&amp;A{r})",
                                    "ROUND(A{r}/3,2)",
                                    "TEXT(A{r},\"# ##0,00\")",
                                    "INDEX($B$1:$B$1000,MATCH(A{r},$A$1:$A$1000,0))",
                                    "SUMIFS($B$1:$B$1000,$D$1:$D$1000,D{r})",
                                    "E{r}+J{r}*F{r}"};
    for (int r = 1; r <= 1000; ++r) {
        QByteArray row = "<row r=\"" + QByteArray::number(r) + "\">";
        const QByteArray n = QByteArray::number(r);
        row += "<c r=\"A" + n + "\"><v>" + QByteArray::number((r * 7919) % 1000) + "</v></c>";
        row += "<c r=\"B" + n + "\"><v>" + QByteArray::number(r % 37) + "</v></c>";
        row += "<c r=\"C" + n + "\" t=\"inlineStr\"><is><t>к" + n + "</t></is></c>";
        row += "<c r=\"D" + n + "\" t=\"inlineStr\"><is><t>г" + QByteArray::number(r % 12) + "</t></is></c>";
        for (int k = 0; k < 10; ++k) {
            QByteArray f = formulas[k];
            f.replace("{r}", n);
            row += "<c r=\"" + xlsx::CellRef(r, 5 + k).toLatin1() + "\"><f>" + f + "</f></c>";
        }
        rows += row + "</row>";
    }
    const auto parts = BookParts({{QStringLiteral("Лист1"), "<sheetData>" + rows + "</sheetData>"}});
    for (auto _ : state) {
        state.PauseTiming();
        auto wb = OpenParts(parts);
        state.ResumeTiming();
        benchmark::DoNotOptimize(xlsx::Recalculate(*wb, QDate(2024, 3, 5)).size());
    }
}
BENCHMARK(BM_Recalculate10kFormulas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Its options first: they are read with the C library, before the application
    // object sets the users' locale, in which "0.5" is no number.
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("bench_report TEMPLATE.xltx FILLED.xlsx [benchmark options]\n", stderr);
        return 2;
    }
    g_template = QString::fromLocal8Bit(argv[1]);
    g_filled = QString::fromLocal8Bit(argv[2]);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
