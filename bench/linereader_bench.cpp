// qor-host's input cut into lines: the time grows with the bytes, a long line
// costing what many short ones of the same total do; a line over the limit is
// dropped as it comes.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "LineReader.h"

namespace {

// The line's own length is passed as the limit, so the cost measured is that of keeping a line
// which just fits, whatever the default limit is.
void BM_OneLongLine(benchmark::State& state) {
    const std::string chunk(65536, 'x');
    // Each size registered below is a whole multiple of 65536, so the division loses nothing: 1
    // MiB gives 16 chunks.
    const std::int64_t chunks = state.range(0) / 65536;
    std::size_t lines = 0;
    for (auto _ : state) {
        qor::host::LineSplitter splitter(static_cast<std::size_t>(state.range(0)));
        std::deque<qor::host::LineSplitter::Line> out;
        for (std::int64_t i = 0; i < chunks; ++i) splitter.feed(chunk, out);
        // The chunks hold no newline, so the line stays open across every feed and is completed
        // only here.
        splitter.feed("\n", out);
        lines = out.size();
    }
    if (lines != 1) state.SkipWithError("expected one line");
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_OneLongLine)->RangeMultiplier(4)->Range(1 << 20, 64 << 20)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ManyShortLines(benchmark::State& state) {
    // Fills to exactly 65536 bytes, 1024 lines of 64 with their newline, so no line is ever split
    // between two feeds.
    std::string chunk;
    while (chunk.size() + 64 <= 65536) chunk += std::string(63, 'y') + '\n';
    const std::int64_t chunks = state.range(0) / 65536;
    std::size_t lines = 0;
    for (auto _ : state) {
        qor::host::LineSplitter splitter;
        std::deque<qor::host::LineSplitter::Line> out;
        // Reset for each iteration, because the check after the loop expects one iteration's
        // count: 16 chunks of 1024 lines make 16384 at 1 MiB.
        lines = 0;
        // Taken as they come, as the host runs them.
        for (std::int64_t i = 0; i < chunks; ++i) {
            splitter.feed(chunk, out);
            lines += out.size();
            out.clear();
        }
    }
    if (lines != static_cast<std::size_t>(chunks) * (chunk.size() / 64)) state.SkipWithError("lines lost");
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_ManyShortLines)->RangeMultiplier(4)->Range(1 << 20, 64 << 20)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LineOverTheLimit(benchmark::State& state) {
    const std::string chunk(65536, 'z');
    for (auto _ : state) {
        // The default limit applies here, and the line must exceed it: the newline then has to
        // yield a single entry marked overlong.
        qor::host::LineSplitter splitter;
        std::deque<qor::host::LineSplitter::Line> out;
        for (int i = 0; i < 1600; ++i) splitter.feed(chunk, out);  // 100 MiB
        splitter.feed("\n", out);
        if (out.size() != 1 || !out[0].overlong) state.SkipWithError("expected one overlong line");
    }
    state.SetBytesProcessed(1600LL * 65536 * state.iterations());
}
BENCHMARK(BM_LineOverTheLimit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
