// The inspection reads whatever lpstat and lpoptions print, up to the runner's 1 MiB cap, on every
// printer refresh: a listing at that cap must cost a single pass.
#include "printcore/cups_parsers.h"

#include <benchmark/benchmark.h>

namespace vaskel {
namespace {

// One option listing `count` distinct choices.
QString optionListing(int count)
{
    QString text = "Many/Many choices:";
    for (int index = 0; index < count; ++index) {
        text += u' ' + QString::number(index, 36);
    }
    return text;
}

QString printerListing(int count)
{
    QString text;
    for (int index = 0; index < count; ++index) {
        text += "printer " + QString::number(index, 36) + " idle\n";
    }
    return text;
}

void readOptionChoices(benchmark::State& state)
{
    const QString text = optionListing(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CUPSParsers::driverOptions(text));
    }
}
BENCHMARK(readOptionChoices)->Arg(20)->Arg(186'000)->Unit(benchmark::kMillisecond);

void readPrinterStatuses(benchmark::State& state)
{
    const QString text = printerListing(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CUPSParsers::printerStatuses(text));
    }
}
BENCHMARK(readPrinterStatuses)->Arg(6)->Arg(55'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vaskel
