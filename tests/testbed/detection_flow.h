#pragma once

// A detection run on the multi-host test bed as the console makes it: the detector on the test's
// thread inside the console host, the receivers in their own event loop, the dialogs typed into
// and the boxes answered through the prompts seam.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "devices/device_detector.h"
#include "platform/prompts.h"
#include "q58bed/bed_receivers.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "testbed/bed_test.h"
#include "testbed/typing_dialogs.h"

namespace q58 {

// Boxes in failure messages as their titles and texts, not as bytes.
inline void PrintTo(const Prompt& prompt, std::ostream* out) {
    *out << "[" << prompt.title << "] \"" << prompt.text << "\"";
}

}  // namespace q58

namespace q58::test {

// How long a wait for datagrams may last before the test gives up; never a measured duration.
inline constexpr std::chrono::seconds kDatagramLimit{10};

class DetectionFlowTest : public BedTest {
protected:
    void SetUp() override {
        BedTest::SetUp();
        detector.SetPortHistoryPath(dir / "ports.cfg");
        detector.SetDialogs(&dialogs);
    }

    // Receiver i reporting to the console host on `port`.
    sim::ReceiverState StateFor(std::size_t index, std::uint16_t port) const {
        sim::ReceiverState state = bed.StateFor(index);
        state.network.statusDestPort = port;
        return state;
    }
    // A receiver that says nothing until it is announced.
    bool StartSilent(std::size_t index, const sim::ReceiverState& state,
                     const BedReceivers::Setup& setup = {}) {
        return receivers.Start(index, state, [&](sim::SimulatedReceiver& receiver) {
            receiver.StopStatus();
            if (setup) {
                setup(receiver);
            }
        });
    }
    // Lets receiver i report from now on and waits until the detector has listed it, so that the
    // order of the first datagrams is the test's.
    bool Announce(std::size_t index) {
        const std::uint32_t before = detector.devices().count;
        receivers.With(index, [](sim::SimulatedReceiver& receiver) {
            receiver.ResumeStatus();
            receiver.SendStatusNow();
        });
        return PumpEventsUntil([&] { return detector.devices().count > before; }, kDatagramLimit);
    }
    bool ListenUntilListed(std::uint32_t count) {
        return PumpEventsUntil([&] { return detector.devices().count >= count; }, kDatagramLimit);
    }

    // The detector's list as lines "type address MAC port".
    std::vector<std::string> Listed() const {
        std::vector<std::string> lines;
        const DetectionResults results = detector.GetResults();
        for (const DeviceEntry& entry : results.devices.valid()) {
            lines.push_back(EntryText(entry));
        }
        return lines;
    }
    static std::string EntryText(const DeviceEntry& entry) {
        return std::to_string(entry.deviceType) + " " + FormatIpv4(entry.ipAddress) + " " +
               FormatMac(entry.macAddress) + " " + std::to_string(entry.statusPort);
    }
    std::string Entry(std::size_t host, const Ipv4Address& address, std::uint16_t port) const {
        return EntryText({kDetectedDeviceType, address, bed.host(host).mac, 0, port});
    }
    std::string Entry(std::size_t host, std::uint16_t port) const {
        return Entry(host, bed.host(host).address, port);
    }

    BedReceivers receivers{bed};
    TempDir dir;
    ScriptedPrompts prompts;
    TypingDialogs dialogs;
    DeviceDetector detector;
};

// A receiver's network settings in one line, for comparisons that read well when they fail.
inline std::string SettingsText(const NetworkSettings& settings) {
    return "address " + FormatIpv4(settings.receiverIp) + ", status to " +
           FormatIpv4(settings.statusDestIp) + ":" + std::to_string(settings.statusDestPort) +
           ", mask " + FormatIpv4(settings.subnetMask) + ", gateway " +
           FormatIpv4(settings.defaultGateway) + ", destination port " +
           std::to_string(settings.destUdpPort) + ", code " + std::to_string(settings.code) +
           ", options " + std::to_string(settings.options);
}

// The boxes of the detection flows, texts as the user reads them.
inline Prompt WarningBox(std::string text) {
    return {std::move(text), "Warning", PromptIcon::Warning, PromptButtons::Ok};
}
inline Prompt ErrorBox(std::string text) {
    return {std::move(text), "Error", PromptIcon::Stop, PromptButtons::Ok};
}
inline Prompt QuestionBox(std::string text) {
    return {std::move(text), "Question", PromptIcon::Question, PromptButtons::YesNo};
}
inline Prompt OffNetworkBox(const MacAddress& mac, const Ipv4Address& address) {
    return WarningBox("The IP address you wish to use for device \n" + FormatMac(mac) + " (" +
                      FormatIpv4(address) +
                      ") does not belong to your network.\n\nPlease select a new IP address");
}
inline Prompt InUseBox(const MacAddress& mac, const Ipv4Address& address) {
    return WarningBox("The IP address you wish to use for device \n" + FormatMac(mac) + " (" +
                      FormatIpv4(address) +
                      ") is already in use on the network.\n\nPlease select a new IP address");
}
inline Prompt UnableToCommunicateBox(const MacAddress& mac, const Ipv4Address& address) {
    return ErrorBox("ERROR: Unable to communicate with device " + FormatMac(mac) + " (" +
                    FormatIpv4(address) + ")");
}

}  // namespace q58::test
