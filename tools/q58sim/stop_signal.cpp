/*
 * Turns SIGINT and SIGTERM into calls on the Qt event loop through a self-pipe. The handler only
 * writes the signal number as one byte to the pipe's write end. A QSocketNotifier on the read end
 * then runs the callback outside signal context. A process-wide atomic holds the write descriptor,
 * and only one instance can hold it at a time.
 */
#include "q58sim/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace q58::sim {
namespace {

// A signal handler can reach nothing but process-wide state; this descriptor is all it needs.
std::atomic<int> signalWriteFd{-1};

extern "C" void OnSignal(int signalNumber) {
    // The write below can change errno, so it is saved and put back for the code the signal
    // interrupted.
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

StopSignal::~StopSignal() {
    Uninstall();
}

bool StopSignal::Install(std::function<void(int)> onStop) {
    Uninstall();
    int fds[2];
    // Non-blocking, so the handler never blocks on a full pipe and the drain loop ends once the
    // pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    int expected = -1;
    // Fails when another instance already holds the descriptor, which keeps it to one instance per
    // process.
    if (!signalWriteFd.compare_exchange_strong(expected, writeFd_)) {
        Uninstall();
        return false;
    }
    onStop_ = std::move(onStop);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &previousInt_) != 0) {
        Uninstall();
        return false;
    }
    if (::sigaction(SIGTERM, &action, &previousTerm_) != 0) {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        Uninstall();
        return false;
    }
    installed_ = true;
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        // Drains every pending byte, so several signals arriving together give one callback each.
        while (::read(readFd_, &byte, 1) == 1) {
            if (onStop_) {
                onStop_(byte);
            }
        }
    });
    return true;
}

void StopSignal::Uninstall() {
    if (installed_) {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        installed_ = false;
    }
    notifier_.reset();
    int mine = writeFd_;
    // Clears the global only if it still holds this instance's descriptor, so a failed second
    // Install leaves the first one working.
    signalWriteFd.compare_exchange_strong(mine, -1);
    if (readFd_ >= 0) {
        ::close(readFd_);
        readFd_ = -1;
    }
    if (writeFd_ >= 0) {
        ::close(writeFd_);
        writeFd_ = -1;
    }
}

}  // namespace q58::sim
