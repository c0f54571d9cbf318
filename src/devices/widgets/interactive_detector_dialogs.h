#pragma once

#include "devices/device_detector.h"

class QWidget;

namespace q58 {

// The detector's questions asked in real dialogs, run modally.
class InteractiveDetectorDialogs : public DetectorDialogs {
public:
    explicit InteractiveDetectorDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                       const Ipv4Address& oldAddress) override;
    bool AskManualDevice(DeviceDetector& detector) override;
    // The outcome's box, as the console shows it.
    void Report(const Outcome& outcome) override;
    QObject* promptOwner() const override;

private:
    QWidget* parent_;
};

}  // namespace q58
