// The console's address changes without windows, for the tests that run them as an
// unprivileged user inside a network namespace: the detector's change of a receiver's address,
// or "Change IP" of the device list, against a receiver of the test bed. Every box is printed on
// standard output, one line each, then "listed ADDRESS" (what the list holds afterwards).
//
//   neighbour_probe change|initialise MAC ADDRESS NEW-ADDRESS STATUS-PORT

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "config/outcome_messages.h"
#include "devices/device_detector.h"
#include "devices/device_list_editor.h"
#include "devices/host_network_utils.h"
#include "devices/receiver_initializer.h"
#include "formats/address_text.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"

namespace {

using namespace q58;

class PrintedPrompts : public PromptResponder {
public:
    PromptAnswer Answer(const Prompt& prompt) override {
        std::string text = prompt.text;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n')) {
            text.replace(at, 1, "\\n");
        }
        std::printf("[%s] %s\n", prompt.title.c_str(), text.c_str());
        std::fflush(stdout);
        return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    }
};

// "Change Device IP Address" with the new address typed in and OK pressed once.
class TypedAddress : public DetectorDialogs {
public:
    explicit TypedAddress(const Ipv4Address& address) : address_(address) {}
    bool AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                       const Ipv4Address&) override {
        return detector.AcceptAddress(address_, mac);
    }
    bool AskManualDevice(DeviceDetector&) override { return false; }
    void Report(const Outcome& outcome) override { ShowOutcome(outcome); }

private:
    Ipv4Address address_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto mac = argc == 6 && IsValidMacText(argv[2])
                         ? std::optional<MacAddress>(ParseMacText(argv[2]))
                         : std::nullopt;
    const auto address = argc == 6 ? ParseIpv4Text(argv[3]) : std::nullopt;
    const auto newAddress = argc == 6 ? ParseIpv4Text(argv[4]) : std::nullopt;
    const int port = argc == 6 ? std::atoi(argv[5]) : 0;
    const std::string mode = argc == 6 ? argv[1] : "";
    if (!mac || !address || !newAddress || port <= 0 || port > 0xFFFF ||
        (mode != "change" && mode != "initialise")) {
        std::fputs("usage: neighbour_probe change|initialise MAC ADDRESS NEW-ADDRESS PORT\n",
                   stderr);
        return 2;
    }
    PrintedPrompts prompts;
    const ScopedPromptResponder answering(prompts);
    HostAddressList hosts;
    ReadHostAddresses(hosts);
    const auto statusPort = static_cast<std::uint16_t>(port);

    Ipv4Address listed{};
    if (mode == "change") {
        DeviceDetector detector;
        TypedAddress dialog(*newAddress);
        detector.SetDialogs(&dialog);
        detector.SetHostAddresses(hosts);
        detector.devices().Append(*address, *mac, statusPort);
        detector.ChangeDeviceAddress(*mac, *address, 0);
        listed = detector.devices().entries[0].ipAddress;
    } else {
        DeviceListEditor editor;
        DeviceListCopy copy;
        copy.devices.Append(*address, *mac, statusPort);
        copy.hosts = hosts;
        copy.statusPorts = {statusPort};
        editor.Load(copy);
        editor.Select(0);
        ReceiverInitializer initializer;
        SilentProgress progress;
        ShowOutcome(initializer.ChangeIp(editor, *newAddress, FormatMac(*mac), progress));
        listed = editor.devices().entries[0].ipAddress;
    }
    std::printf("listed %s\n", FormatIpv4(listed).c_str());
    return 0;
}
