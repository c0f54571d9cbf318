/*
 * Maps each receiver procedure's Outcome to the text and message kind the user reads, through one
 * ordered table of rows. DescribeOutcome walks the rows and stops at the first whose procedure,
 * kind and reason match. A row with no message kind ends silently, and a row's text is either
 * fixed or built by a function from the outcome's MAC, address and bounds. ShowOutcome passes that
 * result to the prompts seam. The text builders defined here are used by the table rows and are
 * also declared for other callers.
 */
#include "config/outcome_messages.h"

#include <array>
#include <cstdio>

#include "config/dvb_mac_configuration.h"
#include "formats/device_messages.h"
#include "formats/number_text.h"
#include "platform/neighbour_entry.h"
#include "platform/prompts.h"

namespace q58 {
namespace {

constexpr const char* kResetText = "Q58 successfully reset";
constexpr const char* kResetUnreachableText = "Unable to reset Q58\nPlease check network settings";
constexpr const char* kResetSilentText = "Unable to reset Q58";
constexpr const char* kNoCurrentSettingsText =
    "Unable to retrieve current settings from Q58\n\nSettings not saved";
constexpr const char* kSaveFailedText = "Error Saving Data to File";
constexpr const char* kCannotOpenText = "Unable to open settings file";
constexpr const char* kCorruptText = "Settings File Corrupt";
constexpr const char* kRestoreFailedText = "Unable to restore settings";
constexpr const char* kRestoredText = "Settings restored successfully";
constexpr const char* kInitializedText = "Q58 successfully initialized";
constexpr const char* kUnableToInitializeText = "Unable to initialize Q58";

// Appends the path that NeighbourHelperPath gives to the fixed helper text.
std::string NeighbourHelperText(const Outcome&) {
    return kNeighbourHelperText + NeighbourHelperPath().string();
}

std::string AddressWarningText(const Outcome& outcome, const char* problem) {
    return "The IP address you wish to use for device " + FormatMac(outcome.mac) + " (" +
           FormatIpv4(outcome.address) + ")\n" + problem + "\n\nPlease select a new IP address";
}

using TextOf = std::string (*)(const Outcome&);

// One row: for this procedure, this kind (any when none) and this reason (any when none), the
// user reads this, or nothing when the message kind is none. The first row that matches counts.
struct Row {
    Procedure procedure;
    std::optional<OutcomeKind> kind;
    std::optional<Reason> reason;
    std::optional<MessageKind> message;
    // When textOf is set it wins over text; each row with a message kind sets one of the two.
    const char* text;  // a fixed text, or
    TextOf textOf;     // one made from the outcome's values
};

using enum OutcomeKind;
using enum Reason;
// kAny and kSilent are the same empty optional under two names: kAny in the kind and reason
// columns, kSilent in the message column.
constexpr std::nullopt_t kAny = std::nullopt;
constexpr std::nullopt_t kSilent = std::nullopt;
constexpr MessageKind kSuccess = MessageKind::Success;
constexpr MessageKind kWarning = MessageKind::Warning;
constexpr MessageKind kError = MessageKind::Error;

// Rows are tried in order, so within each procedure its specific rows come first, and its last
// row, with kAny for kind and reason, catches the rest. Moved up, that row would hide the ones
// after it. Every procedure ends in such a row. For example, a Reset with NoEcho meets its own
// row, while one with NoFreshStatus reads "Unable to reset Q58". A NetworkChange refused for
// NoStatusPort shows nothing. A SettingsRestore FileError with CannotWriteFile reads "Unable to
// restore settings", and an AddressChange refused with AddressUnavailable gets the
// unable-to-communicate error.
constexpr auto kRows = std::to_array<Row>({
    // "Network"
    {Procedure::NetworkChange, Applied, kAny, kSuccess, kConfigurationAppliedText, nullptr},
    {Procedure::NetworkChange, Refused, PortOutOfRange, kWarning, nullptr,
     [](const Outcome& o) {
         // The bounds are held as doubles in the outcome and truncated here, so 1024.0 and 65535.0
         // read "1024" and "65535".
         return IntegerRangeText(static_cast<int>(o.low), static_cast<int>(o.high));
     }},
    {Procedure::NetworkChange, Refused, AddressUnavailable, kWarning, nullptr,
     [](const Outcome& o) { return AddressUnavailableText(o.mac, o.address); }},
    {Procedure::NetworkChange, Refused, NoStatusPort, kSilent, nullptr, nullptr},
    {Procedure::NetworkChange, Refused, StatusPortClash, kError, kStatusPortClashText, nullptr},
    {Procedure::NetworkChange, Refused, GatewayOffSubnet, kError, kGatewaySubnetText, nullptr},
    {Procedure::NetworkChange, kAny, kAny, kError, kNetworkApplyFailedText, nullptr},

    // "Satellite"
    {Procedure::TuningChange, Applied, kAny, kSuccess, kConfigurationAppliedText, nullptr},
    {Procedure::TuningChange, Refused, NotANumber, kWarning, kNotANumberText, nullptr},
    {Procedure::TuningChange, Refused, NumberOutOfRange, kWarning, nullptr,
     [](const Outcome& o) {
         // The float bounds go through FormatNumberField, so they read as the number fields show
         // them rather than as raw floats.
         return NumberRangeText(static_cast<float>(o.low), static_cast<float>(o.high));
     }},
    {Procedure::TuningChange, kAny, kAny, kError, kRfApplyFailedText, nullptr},

    // "Content" > "Send"
    {Procedure::PidTableUpload, Applied, kAny, kSuccess, kConfigurationAppliedText, nullptr},
    {Procedure::PidTableUpload, kAny, kAny, kError, kPidUploadErrorText, nullptr},

    // "Reset"
    {Procedure::Reset, Applied, kAny, kSuccess, kResetText, nullptr},
    {Procedure::Reset, NoEcho, kAny, kError, kResetUnreachableText, nullptr},
    {Procedure::Reset, kAny, kAny, kError, kResetSilentText, nullptr},

    // "File" > "Save"
    {Procedure::SettingsSave, Applied, kAny, kSilent, nullptr, nullptr},
    {Procedure::SettingsSave, Cancelled, kAny, kSilent, nullptr, nullptr},
    {Procedure::SettingsSave, FileError, kAny, kError, kSaveFailedText, nullptr},
    {Procedure::SettingsSave, kAny, kAny, kError, kNoCurrentSettingsText, nullptr},

    // "File" > "Load"
    {Procedure::SettingsRestore, Applied, kAny, kSuccess, kRestoredText, nullptr},
    {Procedure::SettingsRestore, Cancelled, kAny, kSilent, nullptr, nullptr},
    {Procedure::SettingsRestore, FileError, CannotOpenFile, kError, kCannotOpenText, nullptr},
    {Procedure::SettingsRestore, FileError, FileCorrupt, kError, kCorruptText, nullptr},
    {Procedure::SettingsRestore, Refused, AddressTaken, kError, nullptr,
     [](const Outcome& o) { return AddressTakenText(o.address); }},
    {Procedure::SettingsRestore, kAny, kAny, kError, kRestoreFailedText, nullptr},

    // The device list's "Change IP"
    {Procedure::ReceiverInitialisation, Applied, kAny, kSuccess, kInitializedText, nullptr},
    {Procedure::ReceiverInitialisation, Cancelled, kAny, kSilent, nullptr, nullptr},
    {Procedure::ReceiverInitialisation, Refused, AddressInUse, kWarning, nullptr,
     [](const Outcome& o) { return AddressWarningText(o, "is already in use."); }},
    {Procedure::ReceiverInitialisation, Refused, AddressOffNetwork, kWarning, nullptr,
     [](const Outcome& o) { return AddressWarningText(o, "does not belong to this network."); }},
    {Procedure::ReceiverInitialisation, Refused, InvalidMac, kError, kInvalidMacText, nullptr},
    {Procedure::ReceiverInitialisation, Refused, NoNeighbourHelper, kError, nullptr,
     NeighbourHelperText},
    {Procedure::ReceiverInitialisation, NoFreshStatus, kAny, kError, kNetworkApplyFailedText,
     nullptr},
    {Procedure::ReceiverInitialisation, kAny, kAny, kError, kUnableToInitializeText, nullptr},

    // Receivers given an address by MAC: entered by hand, or moved during a detection
    {Procedure::ManualDevice, Applied, kAny, kSilent, nullptr, nullptr},
    {Procedure::AddressChange, Applied, kAny, kSilent, nullptr, nullptr},
    {Procedure::ManualDevice, Refused, NoNeighbourHelper, kError, nullptr, NeighbourHelperText},
    {Procedure::AddressChange, Refused, NoNeighbourHelper, kError, nullptr, NeighbourHelperText},
    {Procedure::ManualDevice, Refused, AddressUnavailable, kWarning, nullptr,
     [](const Outcome& o) { return AddressUnavailableText(o.mac, o.address); }},
    {Procedure::ManualDevice, Refused, DeviceListFull, kError, kDeviceListFullText, nullptr},
    {Procedure::ManualDevice, kAny, kAny, kError, nullptr,
     [](const Outcome& o) { return UnableToCommunicateText(o.mac, o.address); }},
    {Procedure::AddressChange, kAny, kAny, kError, nullptr,
     [](const Outcome& o) { return UnableToCommunicateText(o.mac, o.address); }},
});

// An unset kind or reason matches any value, but the procedure must always be equal.
bool Matches(const Row& row, const Outcome& outcome) {
    return row.procedure == outcome.procedure && (!row.kind || *row.kind == outcome.kind) &&
           (!row.reason || *row.reason == outcome.reason);
}

}  // namespace

// std::to_string gives plain integers: 1024 and 65535 give "Please enter an integer between 1024
// and 65535."
std::string IntegerRangeText(int low, int high) {
    return "Please enter an integer between " + std::to_string(low) + " and " +
           std::to_string(high) + ".";
}

std::string NumberRangeText(float low, float high) {
    return "Please enter a number between " + FormatNumberField(low) + " and " +
           FormatNumberField(high) + ".";
}

std::string AddressUnavailableText(const MacAddress& mac, const Ipv4Address& address) {
    Outcome named;
    // A bare Outcome carries the MAC and address, so AddressWarningText, which reads only those
    // two fields, can be reused.
    named.About(mac, address);
    return AddressWarningText(named, "is not on this network or is already in use.");
}

std::string AddressTakenText(const Ipv4Address& address) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Unable to restore settings to Q58\nThe IP address you wish to restore "
                  "(%d.%d.%d.%d) is already in use on the network",
                  address[0], address[1], address[2], address[3]);
    return text;
}

std::optional<OutcomeMessage> DescribeOutcome(const Outcome& outcome) {
    for (const Row& row : kRows) {
        if (!Matches(row, outcome)) {
            continue;
        }
        // A silent row stops the search, so later rows that would match the same outcome are never
        // reached.
        if (!row.message) {
            return std::nullopt;
        }
        // For example, a NetworkChange refused with PortOutOfRange, low 1 and high 65535, gives a
        // warning reading "Please enter an integer between 1 and 65535."
        return OutcomeMessage{*row.message, row.textOf ? row.textOf(outcome) : row.text};
    }
    // Every procedure in the table ends with a catch-all row, so this is reached only for a
    // Procedure value outside the nine listed.
    return std::nullopt;
}

void ShowOutcome(const Outcome& outcome, QObject* owner) {
    const std::optional<OutcomeMessage> message = DescribeOutcome(outcome);
    // For a silent outcome no PromptsOver is made and no box opens.
    if (!message) {
        return;
    }
    const PromptsOver prompts(owner);
    // The message kind alone picks which of the three prompt calls shows the text.
    switch (message->kind) {
        case MessageKind::Success:
            prompts.ShowSuccess(message->text);
            break;
        case MessageKind::Warning:
            prompts.ShowWarning(message->text);
            break;
        case MessageKind::Error:
            prompts.ShowError(message->text);
            break;
    }
}

}  // namespace q58
