// A notice's round trip through a trap window: finding the newest trap of the
// caption, connect, block, handler, answer. The trap runs on a thread with its
// own event loop, as a host's UI thread; the benchmark threads are the sending
// programs. Every notice sent must have been raised once at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>

#include "windows/frmMessageTrap.h"
#include "windows/trap/TrapSender.h"

namespace {

std::atomic<long> gReceived{0};
std::atomic<long> gAnswered{0};

class TrapThread : public QThread {
protected:
    void run() override {
        qor::windows::frmMessageTrap trap;
        trap.messageReceived.connect([](std::string&) { ++gReceived; });
        trap.setCaption("QORMessageTrap");
        ready = trap.listenError().empty();
        started = true;
        exec();
    }

public:
    std::atomic<bool> started{false};
    std::atomic<bool> ready{false};
};

// Sends the block once for every iteration, each waiting for its answer.
void sendEachIteration(benchmark::State& state, const std::string& block, int timeoutMs) {
    for (auto _ : state) {
        auto r = qor::windows::trap::sendBlock("QORMessageTrap", 0, block, timeoutMs);
        if (r.status != qor::windows::trap::SendStatus::Answered) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        ++gAnswered;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SendAndWaitForTheHandlers(benchmark::State& state) {
    sendEachIteration(state, std::string(static_cast<std::size_t>(state.range(0)), 'u') + '\0', 5000);
}
BENCHMARK(BM_SendAndWaitForTheHandlers)->Arg(7)->Arg(254)->Arg(64 * 1024);

// Many programs notifying at once, beyond 64 more of them than the trap serves
// at a time: each waits its turn. Items are notices answered, over all threads.
void BM_ManySendersAtOnce(benchmark::State& state) { sendEachIteration(state, std::string("UPDATED") + '\0', 60000); }
BENCHMARK(BM_ManySendersAtOnce)->Threads(8)->Threads(64)->Threads(128)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime(QDir::tempPath() + "/qor-bench-XXXXXX");
    qputenv("QOR_RUNTIME_DIR", (runtime.path() + "/run").toUtf8());
    TrapThread trapThread;
    trapThread.start();
    while (!trapThread.started) QThread::msleep(1);
    if (!trapThread.ready) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    trapThread.quit();
    trapThread.wait();
    if (gReceived != gAnswered) {
        std::fprintf(stderr, "%ld notices answered but %ld raised\n", gAnswered.load(), gReceived.load());
        return 1;
    }
    return 0;
}
