#pragma once

// The one table that says what the user reads when a receiver procedure ends: for each
// procedure and outcome (config/outcome.h) its exact text and whether it is a success, a warning
// or an error, or nothing at all. The console shows it as a box; a command line prints the text.
//
//     const Outcome outcome = ResetReceiver(link, progress);       // headless, no box
//     if (const auto message = DescribeOutcome(outcome)) {
//         std::cerr << message->text << '\n';                      // a command line
//     }
//     ShowOutcome(outcome);                                         // the console's box
//
// Texts by procedure (values in the outcome fill the %-marked parts):
//   NetworkChange   Applied "New configuration successfully applied"; Refused: PortOutOfRange
//                   "Please enter an integer between %low and %high." (warning),
//                   AddressUnavailable (warning, AddressUnavailableText), NoStatusPort (nothing),
//                   StatusPortClash, GatewayOffSubnet (errors); every failure after sending
//                   "Unable to apply new network settings to Q58".
//   TuningChange    Applied as above; Refused: NotANumber "Please enter a number.",
//                   NumberOutOfRange "Please enter a number between %low and %high." (warnings);
//                   every failure "Unable to apply new RF settings to Q58".
//   PidTableUpload  Applied as above; every failure "Unable to upload new PID table to Q58".
//   Reset           Applied "Q58 successfully reset"; NoEcho "Unable to reset Q58\nPlease check
//                   network settings"; NoFreshStatus "Unable to reset Q58".
//   SettingsSave    Applied and Cancelled: nothing; NoFreshStatus "Unable to retrieve current
//                   settings from Q58\n\nSettings not saved"; FileError "Error Saving Data to
//                   File".
//   SettingsRestore Applied "Settings restored successfully"; Cancelled: nothing; FileError
//                   "Unable to open settings file" or "Settings File Corrupt"; Refused
//                   AddressTaken (AddressTakenText); every other failure "Unable to restore
//                   settings".
//   ReceiverInitialisation  Applied "Q58 successfully initialized"; Refused AddressInUse and
//                   AddressOffNetwork (warnings naming the receiver), InvalidMac "Invalid MAC
//                   address"; NoFreshStatus "Unable to apply new network settings to Q58"; every
//                   other failure "Unable to initialize Q58"; Cancelled: nothing.
//   ManualDevice    Applied: nothing; Refused AddressUnavailable (warning), DeviceListFull
//                   "Unable to add device to device list -- Device list full"; every other
//                   failure "ERROR: Unable to communicate with device %mac (%address)".
//   AddressChange   Applied: nothing; every failure as for ManualDevice.
// All errors are titled "Error" with the stop icon, warnings "Warning" with the warning icon,
// successes "Success" with the information icon.

#include <optional>
#include <string>

#include "config/outcome.h"
#include "platform/progress_reporter.h"

class QObject;

namespace q58 {

inline constexpr const char* kConfigurationAppliedText = "New configuration successfully applied";
inline constexpr const char* kNetworkApplyFailedText =
    "Unable to apply new network settings to Q58";
inline constexpr const char* kStatusPortClashText =
    "Status Destination port must not be the same as the Destination UDP Port";
inline constexpr const char* kGatewaySubnetText =
    "Receiver and Default Gateway must be on same subnet";
inline constexpr const char* kRfApplyFailedText = "Unable to apply new RF settings to Q58";
inline constexpr const char* kNotANumberText = "Please enter a number.";
inline constexpr const char* kPidUploadErrorText = "Unable to upload new PID table to Q58";

// "Please enter an integer between %1 and %2."
std::string IntegerRangeText(int low, int high);
// "Please enter a number between %1 and %2.", the bounds as the number fields show them.
std::string NumberRangeText(float low, float high);
// The warning for an address a receiver may not take, naming the receiver by its MAC and an
// address.
std::string AddressUnavailableText(const MacAddress& mac, const Ipv4Address& address);
// A restore to an address another listed receiver holds.
std::string AddressTakenText(const Ipv4Address& address);

enum class MessageKind { Success, Warning, Error };

struct OutcomeMessage {
    MessageKind kind = MessageKind::Error;
    std::string text;

    friend bool operator==(const OutcomeMessage&, const OutcomeMessage&) = default;
};

// What the user reads, or nothing for an outcome that ends silently.
std::optional<OutcomeMessage> DescribeOutcome(const Outcome& outcome);

// The box of DescribeOutcome through the prompts seam, over owner when one is given.
void ShowOutcome(const Outcome& outcome, QObject* owner = nullptr);

// Keeps a procedure's progress window up until the box of its outcome has been answered, as the
// console has always shown them: the procedure closes its progress as it returns, the window
// goes once Release runs (at the latest when this ends).
class ProgressUntilAnswered final : public ProgressReporter {
public:
    explicit ProgressUntilAnswered(ProgressReporter& shown) : shown_(shown) {}
    ~ProgressUntilAnswered() override { Release(); }
    ProgressUntilAnswered(const ProgressUntilAnswered&) = delete;
    ProgressUntilAnswered& operator=(const ProgressUntilAnswered&) = delete;

    void Open() override {
        Release();
        shown_.Open();
    }
    void SetProgress(int percent) override { shown_.SetProgress(percent); }
    void Close() override { closing_ = true; }
    void Release() {
        if (closing_) {
            closing_ = false;
            shown_.Close();
        }
    }

private:
    ProgressReporter& shown_;
    bool closing_ = false;
};

// Runs a procedure that takes a progress reporter, shows its outcome's box while its progress
// window is still up, and returns the outcome.
template <typename Run>
Outcome RunAndShow(ProgressReporter& progress, Run&& procedure, QObject* owner = nullptr) {
    ProgressUntilAnswered held(progress);
    const Outcome outcome = procedure(static_cast<ProgressReporter&>(held));
    ShowOutcome(outcome, owner);
    return outcome;
}

}  // namespace q58
