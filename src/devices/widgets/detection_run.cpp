#include "devices/widgets/detection_run.h"

#include "controls/progress_dialog.h"
#include "devices/device_detector.h"

namespace q58 {

DetectionRun::DetectionRun(DeviceDetector& detector, ProgressDialog& progress, QObject* parent)
    : QObject(parent), detector_(detector), progress_(progress) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &DetectionRun::OnTick);
}

void DetectionRun::Begin(std::function<void()> onFinished) {
    onFinished_ = std::move(onFinished);
    ticks_ = 0;
    // A start that opened no port still listens its four seconds; finishing then reports every
    // port as busy.
    detector_.Start();
    progress_.Open(QStringLiteral("Auto-Detecting Tavik Units..."));
    progress_.SetProgress(0);
    timer_.start();
}

void DetectionRun::OnTick() {
    ++ticks_;
    progress_.SetProgress(ticks_ * kProgressStep);
    if (ticks_ < kTicks) {
        return;
    }
    timer_.stop();
    detector_.Finish(false);
    progress_.Close();
    if (onFinished_) {
        onFinished_();
    }
}

}  // namespace q58
