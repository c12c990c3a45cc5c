// In-process cost of the report: the filled workbook read and printed to PDF, and
// the whole export from the template.
#include "BookBuilder.h"
#include "Report.h"
#include "SampleForm.h"
#include "pdf/PdfRender.h"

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
    auto wb = OpenParts(BookParts({{QStringLiteral("Лист1"),
                                    "<sheetFormatPr defaultRowHeight=\"409\"/><sheetData><row r=\"1048576\">"
                                    "<c r=\"XFD1048576\"><v>1</v></c></row></sheetData>"}}));
    for (auto _ : state)
        benchmark::DoNotOptimize(pdf::RenderPdf(*wb).ok());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_FarCornerRefused)->Unit(benchmark::kMillisecond);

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
