// A notice's round trip through a trap window: connect, block, handler, answer.
// The trap runs on a thread with its own event loop, as a host's UI thread; the
// benchmark thread is the sending program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>

#include "windows/frmMessageTrap.h"
#include "windows/trap/TrapSocket.h"

namespace {

std::atomic<long> gReceived{0};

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

void BM_SendAndWaitForTheHandlers(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'u');
    const std::string block = text + '\0';
    for (auto _ : state) {
        auto r = qor::windows::trap::sendBlock("QORMessageTrap", 0, block, 5000);
        if (r.status != qor::windows::trap::SendStatus::Delivered) {
            state.SkipWithError(r.message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendAndWaitForTheHandlers)->Arg(7)->Arg(254)->Arg(64 * 1024);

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
    return 0;
}
