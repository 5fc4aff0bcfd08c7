// The .reg store with hostile shapes: many values in one key, one key very
// deep. Reading and writing grow linearly with the text; a lookup through the
// file store costs a stat while its file is unchanged, and a full read when it
// changed (a fresh store stands for that side; both find the same value).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/registry/FileRegistry.h"
#include "platform/registry/RegHive.h"

namespace {

using qor::platform::Registry;
namespace reg = qor::platform::reg;
namespace regstore = qor::platform::regstore;

// Builds one key with the given number of values plus "Testing", which comes last, so a reader
// going from the top passes all the others before it reaches the one looked up.
std::string wideText(std::int64_t values) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velmora Rovezu]\n";
    for (std::int64_t i = 0; i < values; ++i) text += "\"v" + std::to_string(i) + "\"=\"value\"\n";
    text += "\"Testing\"=\"Yes\"\n";
    return text;
}

// Builds one section whose path has the given number of nested keys, with a value only in the
// deepest: a depth of 2 gives [HKEY_CURRENT_USER\k\k].
std::string deepText(std::int64_t depth) {
    std::string text = "[HKEY_CURRENT_USER";
    for (std::int64_t i = 0; i < depth; ++i) text += "\\k";
    return text + "]\n\"leaf\"=\"bottom\"\n";
}

void BM_ReadManyValues(benchmark::State& state) {
    const std::string text = wideText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(regstore::parseRegText(text, "HKEY_CURRENT_USER"));
    // Complexity is fitted to the number of values, while the throughput below counts the bytes of
    // the text.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadManyValues)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadDeepKey(benchmark::State& state) {
    const std::string text = deepText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(regstore::parseRegText(text, "HKEY_CURRENT_USER"));
    state.SetComplexityN(state.range(0));
}
// The range keeps its two ends and adds the powers of 4 between them: 25000, 65536, 262144 and
// 400000.
BENCHMARK(BM_ReadDeepKey)->RangeMultiplier(4)->Range(25000, 400000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WriteDeepKey(benchmark::State& state) {
    // Parsed before the loop, so that only the writing is timed.
    const regstore::Hive hive = regstore::parseRegText(deepText(state.range(0)), "HKEY_CURRENT_USER");
    std::size_t bytes = 0;
    for (auto _ : state) bytes = regstore::writeRegText(hive, "HKEY_CURRENT_USER").size();
    // Shows the size of the output beside the time. Were each ancestor written as a section with
    // its full path, the text would grow with the square of the depth.
    state.counters["text_bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteDeepKey)->RangeMultiplier(4)->Range(25000, 400000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WriteManyValues(benchmark::State& state) {
    const regstore::Hive hive = regstore::parseRegText(wideText(state.range(0)), "HKEY_CURRENT_USER");
    for (auto _ : state) benchmark::DoNotOptimize(regstore::writeRegText(hive, "HKEY_CURRENT_USER"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteManyValues)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// "Testing" under the user's key, as main.start reads it, from a hive of 100,000 values.
class StoreLookup {
public:
    StoreLookup() {
        file_ = dir_.path().toStdString() + "/HKEY_CURRENT_USER.reg";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the pause that lets it age.
        std::ofstream(file_) << wideText(100000);
        ::setenv("QOR_REGISTRY_HKCU", file_.c_str(), 1);
        // Changed long enough ago for the store to keep what it reads.
        ::usleep(200000);
    }
    // Opens, queries and closes the key on every call, so a timed lookup includes all three. A
    // failure of either the open or the query gives an empty string, which the callers tell apart
    // by comparing with "Yes".
    static std::string testing(Registry& r) {
        Registry::Key key = 0;
        if (r.openKey(reg::HKEY_CURRENT_USER, "Software\\Velmora Rovezu", 0x3F, key) != reg::ERROR_SUCCESS) return {};
        std::uint8_t buf[16] = {};
        // Goes in as the buffer's capacity and comes back as the length of the data.
        std::uint32_t type = 0, size = sizeof buf;
        const bool ok = r.queryValue(key, "Testing", &type, buf, &size) == reg::ERROR_SUCCESS;
        r.closeKey(key);
        // The length counts the terminating null, which is cut off: 4 bytes for "Yes" become 3
        // characters. The test for 0 keeps the unsigned subtraction from wrapping.
        return ok ? std::string(reinterpret_cast<char*>(buf), size > 0 ? size - 1 : 0) : std::string();
    }

private:
    // The folder is removed with this object, so the object must outlive every lookup in its file.
    QTemporaryDir dir_;
    std::string file_;
};

void BM_LookupInAnUnchangedHive(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the number
    // of iterations; the large file is then written only once.
    static StoreLookup world;
    regstore::FileRegistry store;
    // This first lookup also loads the file, which keeps the full read out of the timed loop.
    if (StoreLookup::testing(store) != "Yes") throw std::runtime_error("the value was not found");
    for (auto _ : state) benchmark::DoNotOptimize(StoreLookup::testing(store));
    state.counters["file_reads"] = store.fileReads();
}
BENCHMARK(BM_LookupInAnUnchangedHive)->Unit(benchmark::kMicrosecond);

void BM_LookupReadingTheHiveAgain(benchmark::State& state) {
    static StoreLookup world;
    for (auto _ : state) {
        // Built inside the loop so that nothing read in one iteration carries over to the next.
        regstore::FileRegistry fresh;
        if (StoreLookup::testing(fresh) != "Yes") throw std::runtime_error("the value was not found");
    }
}
BENCHMARK(BM_LookupReadingTheHiveAgain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
