#include "Vb.h"

#include <benchmark/benchmark.h>

// Replace runs over whole generated scripts; it must stay linear in the text size.
static void BM_ReplaceLargeText(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("select tdsls400.* from tdsls400 ~^~");
    for (auto _ : state)
        benchmark::DoNotOptimize(qorx::vb::Replace(text, QStringLiteral("~^~"), QStringLiteral("\r\n")));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceLargeText)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
