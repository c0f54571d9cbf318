/*
 * Installs one handler for the given signals that writes each signal number as a byte to a
 * non-blocking pipe. A QSocketNotifier on the read end drains the pipe and calls the stored
 * callback on the event loop. The atomic global holding the write end is also the
 * one-instance-per-process lock.
 */
#include "platform/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace q58 {
namespace {

// A signal handler reaches nothing but process-wide state; this descriptor is all it needs.
std::atomic<int> signalWriteFd{-1};

// Only async-signal-safe work happens here: errno is preserved, and on a full pipe the
// non-blocking write fails, dropping that signal rather than blocking.
extern "C" void WriteSignalToPipe(int signalNumber) {
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

SignalPipe::~SignalPipe() {
    Uninstall();
}

bool SignalPipe::Install(std::initializer_list<int> signalNumbers,
                         std::function<void(int)> onSignal) {
    Uninstall();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    int expected = -1;
    // Fails when another SignalPipe already holds the global. Uninstall then closes only this
    // pipe's descriptors.
    if (!signalWriteFd.compare_exchange_strong(expected, writeFd_)) {
        Uninstall();
        return false;
    }
    onSignal_ = std::move(onSignal);
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers) {
        Previous previous{signalNumber, {}};
        // A failure partway through restores, through Uninstall, the handlers already replaced.
        if (::sigaction(signalNumber, &action, &previous.action) != 0) {
            Uninstall();
            return false;
        }
        previous_.push_back(previous);
    }
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        // Reads until the pipe is empty, so signals that arrived together are each delivered. The
        // readFd_ check ends the loop if the callback uninstalled the pipe.
        while (readFd_ >= 0 && ::read(readFd_, &byte, 1) == 1) {
            // The call may end the application; copy, since it may also uninstall this pipe.
            const std::function<void(int)> onSignal = onSignal_;
            if (onSignal) {
                onSignal(byte);
            }
        }
    });
    return true;
}

// Handlers are restored newest first, and the global is cleared only if it still holds this write
// end, before any descriptor is closed.
void SignalPipe::Uninstall() {
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
        ::sigaction(it->signalNumber, &it->action, nullptr);
    }
    previous_.clear();
    notifier_.reset();
    int mine = writeFd_;
    if (mine >= 0) {
        signalWriteFd.compare_exchange_strong(mine, -1);
    }
    if (readFd_ >= 0) {
        ::close(readFd_);
        readFd_ = -1;
    }
    if (writeFd_ >= 0) {
        ::close(writeFd_);
        writeFd_ = -1;
    }
}

}  // namespace q58
