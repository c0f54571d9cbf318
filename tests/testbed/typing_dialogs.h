#pragma once

// The detector's dialogs answered as a user answers them, without exec(): each dialog is built
// for real, its fields are typed into and its OK procedure runs, attempt after attempt, until it
// accepts. A dialog whose attempts run out is closed without OK.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "config/outcome_messages.h"
#include "devices/device_detector.h"

namespace q58::test {

class TypingDialogs : public DetectorDialogs {
public:
    struct ManualAttempt {
        std::string macText;
        Ipv4Address address{};
        std::uint16_t port = 0;
    };
    // What a dialog showed when it opened.
    struct Opened {
        QString title;
        QString macText;
        QString oldAddressText;  // "Change Device IP Address" only
        std::optional<Ipv4Address> preset;
        QStringList networkInfo;
        QStringList portChoices;  // "Enter Device Manually" only
    };

    // One list of typed addresses per "Change Device IP Address", in order of opening.
    std::deque<std::vector<Ipv4Address>> newAddresses;
    // One list of attempts per "Enter Device Manually", in order of opening.
    std::deque<std::vector<ManualAttempt>> manualEntries;
    std::vector<Opened> opened;

    bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                       const Ipv4Address& oldAddress) override;
    bool AskManualDevice(DeviceDetector& detector) override;
    void Report(const Outcome& outcome) override { ShowOutcome(outcome); }
};

}  // namespace q58::test
