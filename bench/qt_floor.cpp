// What any Qt Widgets program costs on this machine, for the console's own figures to be read
// against: the time from launch to its first painted window, the CPU time of an event loop
// woken by each status datagram that it only reads, and the peak resident memory, with a
// window shown or none. Run by tools/measure-console.sh beside the console, in the same way.
// Usage: qt_floor [--hidden] [--port PORT] [--seconds SECONDS]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::int64_t Ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t LaunchedAtNs() {
    const char* launched = std::getenv("Q58_LAUNCHED_AT_NS");
    return launched != nullptr ? std::strtoll(launched, nullptr, 10) : Ns(CLOCK_REALTIME);
}

double MsSince(std::int64_t startNs, clockid_t clock = CLOCK_REALTIME) {
    return static_cast<double>(Ns(clock) - startNs) / 1e6;
}

// Reports the first paint of the window it watches, then starts the CPU window.
class FirstPaint : public QObject {
public:
    FirstPaint(std::int64_t launchedNs, double mainMs, double applicationMs)
        : launchedNs_(launchedNs), mainMs_(mainMs), applicationMs_(applicationMs) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const double painted = MsSince(launchedNs_);
            std::printf("qt-floor: first-shown-ms %.1f\n", painted);
            std::printf("qt-floor: startup-trace-ms main %.1f application %.1f painted %.1f\n",
                        mainMs_, applicationMs_, painted);
            std::fflush(stdout);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::int64_t launchedNs_;
    double mainMs_;
    double applicationMs_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t launchedNs = LaunchedAtNs();
    const double mainMs = MsSince(launchedNs);
    bool hidden = false;
    int port = 6516;
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hidden") == 0) {
            hidden = true;
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: qt_floor [--hidden] [--port PORT] [--seconds SECONDS]\n");
            return 2;
        }
    }

    QApplication application(argc, argv);
    const double applicationMs = MsSince(launchedNs);
    FirstPaint firstPaint(launchedNs, mainMs, applicationMs);
    QLabel window(QStringLiteral("Q58"));
    if (!hidden) {
        window.installEventFilter(&firstPaint);
        window.resize(420, 300);
        window.show();
    }
    if (seconds <= 0) {
        QTimer::singleShot(100, &application, &QApplication::quit);
        return application.exec();
    }

    // Bound as the console binds its status port; every datagram is read and dropped.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (socket < 0 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("qt_floor: bind");
        return 1;
    }
    long datagrams = 0;
    QSocketNotifier readable(socket, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        char buffer[512];
        while (::recv(socket, buffer, sizeof buffer, 0) >= 0) {
            ++datagrams;
        }
    });
    const std::int64_t windowNs = Ns(CLOCK_REALTIME);
    const std::int64_t cpuNs = Ns(CLOCK_PROCESS_CPUTIME_ID);
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    application.exec();
    const double windowMs = MsSince(windowNs);
    const double cpuMs = MsSince(cpuNs, CLOCK_PROCESS_CPUTIME_ID);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("qt-floor: datagrams %ld cpu-ms %.1f cpu-window-ms %.0f cpu-percent %.3f\n",
                datagrams, cpuMs, windowMs, 100.0 * cpuMs / windowMs);
    std::printf("qt-floor: peak-rss-kb %ld\n", usage.ru_maxrss);
    ::close(socket);
    return 0;
}
