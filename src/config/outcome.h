#pragma once

// What a receiver procedure ended in. Procedures show no boxes: they return an Outcome, and ask
// their mid-way questions (Abort/Retry/Ignore, "another device?", a file name) through the
// prompts seam. A front end turns the outcome into what its user reads:
//
//   - DescribeOutcome (config/outcome_messages.h, core) gives the exact text and whether it is
//     a success, a warning or an error, or nothing for an outcome that ends silently. A command
//     line prints that text and picks its exit code from `kind`.
//   - ShowOutcome (same header) shows that text in the console's box: "Success" with the
//     information icon, "Warning" with the warning icon, "Error" with the stop icon.
//
// The same kind reads differently in each procedure ("Unable to reset Q58" after a silent reset,
// "Unable to restore settings" after a silent restore), so an outcome names its procedure.

#include <cstdint>

#include "formats/address_text.h"

namespace q58 {

enum class Procedure {
    NetworkChange,           // "Network": IP settings and status destination
    TuningChange,            // "Satellite": RF settings
    PidTableUpload,          // "Content" > "Send"
    Reset,                   // "Reset"
    SettingsSave,            // "File" > "Save"
    SettingsRestore,         // "File" > "Load"
    ReceiverInitialisation,  // the device list's "Change IP": defaults at a new address by MAC
    ManualDevice,            // a receiver entered by hand, given its address by MAC
    AddressChange,           // a detected receiver moved to a new address by MAC
};

enum class OutcomeKind {
    Applied,        // done; wherever the receiver can prove it, proven by its own report
    Cancelled,      // nothing done and nothing to say: a file dialog cancelled, no receiver
    Refused,        // stopped before anything was sent (or, for DeviceListFull, listed); see reason
    NoEcho,         // no attempt was echoed: the receiver did not take the command
    NoFreshStatus,  // echoed, but no status came to prove it (for a save: none to read from)
    NotConfirmed,   // echoed, and the receiver reports something else than was sent
    FileError,      // a settings file could not be read or written; see reason
};

// Why a procedure refused, or which file step failed. The values a reason's text names are
// noted beside it.
enum class Reason {
    None,
    PortOutOfRange,      // low, high: the destination UDP port
    AddressUnavailable,  // mac, address: in use, or on none of the host's networks
    AddressInUse,        // mac, address
    AddressOffNetwork,   // mac, address
    AddressTaken,        // address: another listed receiver's
    NoStatusPort,        // the console has no usable status port to give the receiver
    StatusPortClash,     // the status port equals the destination UDP port
    GatewayOffSubnet,    // the gateway is not on the receiver's subnet under its mask
    NotANumber,
    NumberOutOfRange,  // low, high
    InvalidMac,
    NoNeighbourEntry,   // the temporary neighbour entry for the new address could not be added
    NoNeighbourHelper,  // this process can have no neighbour entry: the helper is missing
    DeviceListFull,     // mac, address: confirmed, but the list has no room for it
    CannotOpenFile,
    FileCorrupt,
    CannotWriteFile,
};

struct Outcome {
    Procedure procedure = Procedure::NetworkChange;
    OutcomeKind kind = OutcomeKind::Applied;
    Reason reason = Reason::None;
    MacAddress mac{};
    Ipv4Address address{};
    double low = 0;
    double high = 0;

    bool applied() const { return kind == OutcomeKind::Applied; }
    explicit operator bool() const { return applied(); }

    // The values the text names.
    Outcome& About(const MacAddress& receiver, const Ipv4Address& at) {
        mac = receiver;
        address = at;
        return *this;
    }
    Outcome& At(const Ipv4Address& at) {
        address = at;
        return *this;
    }
    Outcome& Between(double from, double to) {
        low = from;
        high = to;
        return *this;
    }

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome MakeOutcome(Procedure procedure, OutcomeKind kind, Reason reason = Reason::None) {
    return Outcome{procedure, kind, reason};
}
inline Outcome Refusal(Procedure procedure, Reason reason) {
    return MakeOutcome(procedure, OutcomeKind::Refused, reason);
}

}  // namespace q58
