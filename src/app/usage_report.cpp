/*
 * Keeps start-up marks and prints them, measured from the launch time, at the first paint of a
 * watched window; Finish later prints CPU time over a window and peak memory. Launch and marks use
 * CLOCK_REALTIME so a script's launch stamp fits the same scale, while CPU time uses the process
 * CPU clock.
 */
#include "app/usage_report.h"

#include <sys/resource.h>
#include <time.h>

#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace q58 {

UsageReport::UsageReport() : launchedAtNs_(RealtimeNs()) {
    // A value that is not a positive number (strtoll gives 0 when there are no digits) leaves the
    // construction time in place.
    if (const char* launched = std::getenv("Q58_LAUNCHED_AT_NS")) {
        const long long value = std::strtoll(launched, nullptr, 10);
        if (value > 0) {
            launchedAtNs_ = value;
        }
    }
    // Starting the window here gives Finish a base even if StartCpuWindow is never called.
    windowStartNs_ = RealtimeNs();
    windowStartCpuNs_ = CpuNs();
}

void UsageReport::Mark(const char* step, std::int64_t atNs) {
    steps_.push_back({step, atNs});
}

void UsageReport::Watch(QWidget* window) {
    window->installEventFilter(this);
}

void UsageReport::StartCpuWindow() {
    windowStartNs_ = RealtimeNs();
    windowStartCpuNs_ = CpuNs();
}

void UsageReport::Finish() const {
    // For example, 250 ms of CPU over a 10000 ms window prints cpu-percent 2.500; a zero-length
    // window prints 0 instead of dividing.
    const double windowMs = static_cast<double>(RealtimeNs() - windowStartNs_) / 1e6;
    const double cpuMs = static_cast<double>(CpuNs() - windowStartCpuNs_) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "q58-console: cpu-ms %.1f cpu-window-ms %.0f cpu-percent %.3f\n", cpuMs,
                 windowMs, windowMs > 0 ? 100.0 * cpuMs / windowMs : 0.0);
    // On Linux getrusage reports ru_maxrss in kilobytes.
    std::fprintf(stderr, "q58-console: peak-rss-kb %ld\n", usage.ru_maxrss);
}

bool UsageReport::eventFilter(QObject* watched, QEvent* event) {
    // Only the first paint reports; the filter then removes itself, and returning false lets every
    // paint reach the widget.
    if (!shown_ && event->type() == QEvent::Paint) {
        shown_ = true;
        const std::int64_t paintedNs = RealtimeNs();
        std::fprintf(stderr, "q58-console: first-shown-ms %.1f\n",
                     static_cast<double>(paintedNs - launchedAtNs_) / 1e6);
        std::fprintf(stderr, "q58-console: startup-trace-ms");
        for (const Step& step : steps_) {
            std::fprintf(stderr, " %s %.1f", step.name,
                         static_cast<double>(step.atNs - launchedAtNs_) / 1e6);
        }
        std::fprintf(stderr, " painted %.1f\n",
                     static_cast<double>(paintedNs - launchedAtNs_) / 1e6);
        watched->removeEventFilter(this);
    }
    return false;
}

std::int64_t UsageReport::RealtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The seconds are widened to 64 bits before scaling, so the product cannot overflow a narrower
    // time_t.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t UsageReport::CpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace q58
