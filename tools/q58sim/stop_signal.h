#pragma once

// Turns SIGINT and SIGTERM into a call on the Qt event loop. The handler only writes a byte to
// a pipe; the read end's notifier does the rest outside signal context.

#include <signal.h>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace q58::sim {

class StopSignal {
public:
    StopSignal() = default;
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // One instance at a time per process; false when the pipe or a handler cannot be set up.
    bool Install(std::function<void(int signalNumber)> onStop);

private:
    void Uninstall();

    int readFd_ = -1;
    int writeFd_ = -1;
    bool installed_ = false;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    std::function<void(int)> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace q58::sim
