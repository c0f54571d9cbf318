#pragma once

// Figures for tools/measure-console.sh, written to standard error: the time from launch to the
// console's first painted frame with the steps on the way, and at the end the CPU time and peak
// resident memory.

#include <QObject>
#include <cstdint>
#include <vector>

class QWidget;

namespace q58 {

class UsageReport : public QObject {
    Q_OBJECT
public:
    // Launch time: Q58_LAUNCHED_AT_NS (CLOCK_REALTIME nanoseconds, as `date +%s%N` gives them)
    // when set, else the moment of this construction.
    UsageReport();

    // A step of the start-up, reported with the time since launch at the first paint.
    void Mark(const char* step, std::int64_t atNs = RealtimeNs());
    // Reports "first-shown-ms" and the steps at the window's first paint.
    void Watch(QWidget* window);
    // From here on CPU time is counted for "cpu-ms".
    void StartCpuWindow();
    // "cpu-ms", "cpu-window-ms", "cpu-percent" and "peak-rss-kb".
    void Finish() const;

    // CLOCK_REALTIME, as the launch time is given.
    static std::int64_t RealtimeNs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::int64_t CpuNs();

    struct Step {
        const char* name;
        std::int64_t atNs;
    };

    std::int64_t launchedAtNs_;
    std::int64_t windowStartNs_ = 0;
    std::int64_t windowStartCpuNs_ = 0;
    bool shown_ = false;
    std::vector<Step> steps_;
};

}  // namespace q58
