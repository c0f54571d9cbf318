#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace q58 {

class DeviceDetector;
class ProgressDialog;

// The listening period of a detection run: four seconds of 200 ms ticks behind the progress
// window captioned "Auto-Detecting Tavik Units...", which advances by 5 at each tick. Datagrams
// are reported between the ticks, while the event loop runs. At the 20th tick the detector
// finishes its run (checks, questions and all) and the caller is told.
class DetectionRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;
    static constexpr int kTicks = 20;
    static constexpr int kProgressStep = 5;

    DetectionRun(DeviceDetector& detector, ProgressDialog& progress, QObject* parent = nullptr);

    // Starts the run; onFinished runs once the detector has finished.
    void Begin(std::function<void()> onFinished);
    bool running() const { return timer_.isActive(); }
    int ticks() const { return ticks_; }

private:
    void OnTick();

    DeviceDetector& detector_;
    ProgressDialog& progress_;
    QTimer timer_;
    int ticks_ = 0;
    std::function<void()> onFinished_;
};

}  // namespace q58
