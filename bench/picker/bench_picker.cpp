// Opening the activity-code picker and the work done per key in its search boxes.

#include "bench/picker/SilentDialogs.h"
#include "okv_kds/OkvData.h"
#include "okv_kds/OkvWordSearch.h"
#include "okv_kds/TFrm_okv.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// Create (tables loaded, model ready), show on the offscreen screen, close.
void OpenPicker(benchmark::State& state, const QString& okved, bool paint)
{
    SilentDialogs dialogs;
    for (auto _ : state) {
        TFrm_okv picker(dialogs, okved);
        picker.show();
        QApplication::processEvents();
        if (paint)
            benchmark::DoNotOptimize(picker.grab());
        picker.close();
    }
}
BENCHMARK_CAPTURE(OpenPicker, empty_field, QString(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenPicker, on_01_11_1, QStringLiteral("01.11.1"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenPicker, on_99_00_painted, QStringLiteral("99.00"), true)->Unit(benchmark::kMillisecond);

// One key in the code box: filter, change rule (up to three lookups), grid follows.
void KeyInCodeBox(benchmark::State& state)
{
    SilentDialogs dialogs;
    TFrm_okv picker(dialogs, QString());
    picker.show();
    QApplication::processEvents();
    auto* box = picker.findChild<QLineEdit*>(QStringLiteral("edt_eh_locate"));
    const QString keys = QStringLiteral("99000");
    for (auto _ : state) {
        for (QChar c : keys)
            QTest::keyClick(box, c.toLatin1());
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QApplication::processEvents();  // the grid repaints
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(KeyInCodeBox)->Unit(benchmark::kMicrosecond);

// The table alone: a code near the end and a text that is no code (a full scan).
void Locate(benchmark::State& state, const QString& code)
{
    OkvCodeTable table;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.locate(code));
}
BENCHMARK_CAPTURE(Locate, found_99_00, QStringLiteral("99.00"));
BENCHMARK_CAPTURE(Locate, missing_01_10, QStringLiteral("01.10"));

// One query of the word search over every name (the first also folds the names).
void WordQuery(benchmark::State& state)
{
    OkvWordSearch search(OkvCodeRows());
    search.setQuery(u"а");
    const QString queries[] = {QStringLiteral("п"), QStringLiteral("пш"), QStringLiteral("пшен"),
                               QStringLiteral("производство пищевых")};
    for (auto _ : state)
        for (const QString& q : queries)
            search.setQuery(q);
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(WordQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its options first: they are read with the C library, before the application
    // object sets the users' locale, in which "0.5" is no number.
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
