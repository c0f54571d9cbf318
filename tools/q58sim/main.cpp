// q58-sim: simulated Q58 receivers for the console, on loopback by default.

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/signal_pipe.h"
#include "q58sim/sim_options.h"
#include "q58sim/simulated_receiver.h"

namespace {

void PrintLine(const std::string& who, const std::string& line) {
    // Each line carries a millisecond timestamp and is flushed at once, so output piped to a file
    // or another process appears line by line.
    const QByteArray time = QDateTime::currentDateTime().toString("HH:mm:ss.zzz").toUtf8();
    std::printf("%s %s %s\n", time.constData(), who.c_str(), line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("q58-sim");

    const q58::sim::ParsedCommandLine parsed = q58::sim::ParseSimCommandLine(app.arguments());
    if (parsed.showHelp) {
        std::fputs(q58::sim::SimHelpText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "q58-sim: %s\nTry 'q58-sim --help'.\n", parsed.error.c_str());
        return 2;
    }
    const q58::sim::SimOptions& options = *parsed.options;
    // Addresses and the namespace are checked before any socket opens; usage and safety problems
    // exit with 2, while runtime failures exit with 1.
    if (const std::string problem = q58::sim::SafetyProblem(options); !problem.empty()) {
        std::fprintf(stderr, "q58-sim: %s\n", problem.c_str());
        return 2;
    }

    q58::SignalPipe stopSignal;
    // SIGINT and SIGTERM only end the event loop, so shutdown still runs through the normal path
    // after exec returns.
    if (!stopSignal.Install({SIGINT, SIGTERM}, [](int signalNumber) {
            PrintLine("q58-sim",
                      signalNumber == SIGINT ? "interrupted, stopping" : "terminated, stopping");
            QCoreApplication::quit();
        })) {
        std::fprintf(stderr, "q58-sim: cannot install the signal handlers\n");
        return 1;
    }

    q58::sim::ReceiverHost host;
    host.allowNonLoopback = options.allowNonLoopback;
    std::vector<std::unique_ptr<q58::sim::SimulatedReceiver>> receivers;
    for (const q58::sim::ReceiverState& state : options.receivers) {
        auto receiver = std::make_unique<q58::sim::SimulatedReceiver>(state, host);
        const std::string who = q58::FormatMac(state.mac);
        receiver->SetLogSink([who](const std::string& line) { PrintLine(who, line); });
        receiver->faults() = options.faults;
        receiver->SetStatusPeriod(options.statusPeriodMs);
        receiver->SetResetPause(options.resetPauseMs);
        receiver->SetMotion(options.moving);
        // Consecutive seeds keep the receivers from drifting in step: seed 58 with three receivers
        // gives 58, 59 and 60, and the sum wraps modulo 2^32.
        receiver->SetSeed(options.seed + static_cast<std::uint32_t>(receivers.size()));
        // On failure, the receivers already started are destroyed with the vector when main
        // returns.
        if (!receiver->Start()) {
            std::fprintf(stderr, "q58-sim: receiver %s did not start\n", who.c_str());
            return 1;
        }
        receivers.push_back(std::move(receiver));
    }
    // A duration of zero means the simulator runs until a signal arrives.
    if (options.durationSeconds > 0) {
        QTimer::singleShot(std::chrono::seconds(options.durationSeconds), [] {
            PrintLine("q58-sim", "time is up, stopping");
            QCoreApplication::quit();
        });
    }
    const int result = QCoreApplication::exec();
    // The receivers are destroyed here, while the application, the signal pipe and the host still
    // exist.
    receivers.clear();
    return result;
}
