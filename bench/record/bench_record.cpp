// The texts of a record: dates read and written by the profile's rules against Qt's
// own locale parser, and Windows-1251 both ways. pftool check reads every stored date
// of every profile on many threads.

#include "profile/DateText.h"
#include "profile/Win1251.h"

#include <QCoreApplication>
#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

const QDate kToday(2026, 12, 20);
const QString kDate = QStringLiteral("12.03.2019");

void ReadDateFixedRules(benchmark::State& state)
{
    const DateText dates;
    for (auto _ : state)
        benchmark::DoNotOptimize(dates.read(kDate, kToday));
}
BENCHMARK(ReadDateFixedRules);

// Rules built for every date, as a caller without a DateText of its own would.
void ReadDateRulesEachTime(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DateText().read(kDate, kToday));
}
BENCHMARK(ReadDateRulesEachTime);

// What dates were read with before: the system locale's parser, strict.
void ReadDateQLocale(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QLocale().toDate(kDate, QLocale::ShortFormat));
}
BENCHMARK(ReadDateQLocale);

void ReadDateMultiThreaded(benchmark::State& state)
{
    static const DateText dates;  // shared, read-only
    for (auto _ : state)
        benchmark::DoNotOptimize(dates.read(kDate, kToday));
}
BENCHMARK(ReadDateMultiThreaded)->Threads(1)->Threads(4)->Threads(8);

void WriteDate(benchmark::State& state)
{
    const DateText dates;
    for (auto _ : state)
        benchmark::DoNotOptimize(dates.toText(kToday));
}
BENCHMARK(WriteDate);

const QString kName = QStringLiteral("Общество с ограниченной ответственностью «Ромашка» № 1");

void EncodeName(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ToWin1251(kName));
    state.SetBytesProcessed(state.iterations() * kName.size());
}
BENCHMARK(EncodeName);

void DecodeName(benchmark::State& state)
{
    const QByteArray bytes = ToWin1251(kName);
    for (auto _ : state)
        benchmark::DoNotOptimize(FromWin1251(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(DecodeName);

}  // namespace

int main(int argc, char** argv)
{
    // Its options first: they are read with the C library, before the application
    // object sets the users' locale, in which "0.2" is no number.
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);  // as users run it (the bench scripts set their locale)
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
