#pragma once

// Tuning the selected receiver: the values a dialog opens with, the reading of its number
// fields, the encodings, and the change as a headless procedure that returns its outcome and
// confirms it from the receiver's next status datagram within the tolerances a tuner reports.
// The console's run of it shows the outcome's box.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "config/outcome.h"
#include "config/outcome_messages.h"
#include "config/receiver_link.h"
#include "formats/command_messages.h"

namespace q58 {

class ConsoleState;
class ProgressReporter;
class StatusPacket;

inline constexpr float kMinSymbolRateMsps = 1.0F;
inline constexpr float kMaxSymbolRateMsps = 45.0F;
inline constexpr float kMinFrequencyMhz = 950.0F;
inline constexpr float kMaxFrequencyMhz = 2150.0F;
// A tuner reports what it locked to, not what it was asked for.
inline constexpr double kSymbolRateToleranceKsps = 10.0;
inline constexpr double kFrequencyTolerance100Khz = 100.0;

// The dialog's values, held in single precision as the fields hold them. The polarity and band
// choices keep their states while LNB power is off, and are sent as they are.
struct SatelliteValues {
    float symbolRateMsps = kMinSymbolRateMsps;
    float frequencyMhz = kMinFrequencyMhz;
    bool lnbPower = false;
    bool horizontal = true;
    bool highBand = true;

    friend bool operator==(const SatelliteValues&, const SatelliteValues&) = default;
};

// The applied settings' RF block first, as they were (a frequency outside the band stays and is
// refused when sent), then a fresh status with the frequency brought into the band, then the
// defaults. Without LNB power the radio choices open as horizontal and high.
SatelliteValues SatelliteValuesOnOpening(const ConsoleState& state);

struct SatelliteFieldTexts {
    std::string symbolRate;
    std::string frequency;
    bool lnbPower = false;
    bool horizontal = true;
    bool highBand = true;
};

// Reads the fields in their order: the values, or the refusal (NotANumber, NumberOutOfRange with
// the field's bounds) of the first that is not a number or out of its range.
std::variant<SatelliteValues, Outcome> CheckSatelliteFields(const SatelliteFieldTexts& texts);
// The same, showing the refusal's box; no values then.
std::optional<SatelliteValues> ReadSatelliteFields(const SatelliteFieldTexts& texts);

RfSettings RfSettingsFromValues(const SatelliteValues& values);
// The tuning a status reports is the wanted one: symbol rate (ksym/s) within ±10 ksym/s and
// frequency (100 kHz units) within ±10 MHz, bounds included, and the LNB flags under flagMask.
bool StatusShowsTuning(const StatusPacket& status, double symbolRate, double frequency,
                       std::uint8_t flags, std::uint8_t flagMask);
// StatusShowsTuning for the dialog's values, comparing power, polarity and band.
bool StatusConfirmsRf(const StatusPacket& status, const SatelliteValues& values);

// Sends with up to four attempts at 20, 40, 60, 80, confirms from the next status and, applied,
// keeps the sent block in link.applied.
Outcome ChangeTuning(ReceiverLink& link, const SatelliteValues& values, ProgressReporter& progress);

// The console's "Satellite" procedure: the change on the selected receiver, with its box.
class SatelliteConfiguration {
public:
    // Targets the selected receiver's address as the procedure starts.
    explicit SatelliteConfiguration(ConsoleState& state);

    // True only when the status confirmed the change; shows exactly one box.
    bool Send(const SatelliteValues& values, ProgressReporter& progress);

    const std::string& host() const { return link_.host; }

private:
    ReceiverLink link_;
};

}  // namespace q58
