#pragma once

// Turns termination signals into a call on the Qt event loop. The handler only writes the
// signal number to a pipe; a notifier on the read end makes the call outside signal context.

#include <signal.h>

#include <QSocketNotifier>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace q58 {

class SignalPipe {
public:
    SignalPipe() = default;
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // One installed instance per process; false when the pipe or a handler cannot be set up,
    // in which case the signals keep their previous handling.
    bool Install(std::initializer_list<int> signalNumbers,
                 std::function<void(int signalNumber)> onSignal);
    bool installed() const { return !previous_.empty(); }

private:
    void Uninstall();

    struct Previous {
        int signalNumber;
        struct sigaction action;
    };

    int readFd_ = -1;
    int writeFd_ = -1;
    std::vector<Previous> previous_;
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace q58
