#pragma once

// Tuning the selected receiver: the values a dialog opens with, the reading of its number
// fields, the encodings, and the send procedure that confirms the change from the receiver's next
// status datagram within the tolerances a tuner reports.

#include <optional>
#include <string>

#include "config/command_channel.h"
#include "formats/command_messages.h"
#include "session/configuration_messages.h"

namespace q58 {

class ConsoleState;
class ProgressReporter;
class StatusPacket;

inline constexpr const char* kRfApplyFailedText = "Unable to apply new RF settings to Q58";
inline constexpr const char* kNotANumberText = "Please enter a number.";
inline constexpr float kMinSymbolRateMsps = 1.0F;
inline constexpr float kMaxSymbolRateMsps = 45.0F;
inline constexpr float kMinFrequencyMhz = 950.0F;
inline constexpr float kMaxFrequencyMhz = 2150.0F;
// A tuner reports what it locked to, not what it was asked for.
inline constexpr double kSymbolRateToleranceKsps = 10.0;
inline constexpr double kFrequencyTolerance100Khz = 100.0;

// "Please enter a number between %1 and %2."
std::string NumberRangeText(float low, float high);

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

// Reads the fields in their order; the first that is not a number or out of its range shows its
// box and gives no values.
std::optional<SatelliteValues> ReadSatelliteFields(const SatelliteFieldTexts& texts);

RfSettings RfSettingsFromValues(const SatelliteValues& values);
// Symbol rate within ±10 ksym/s and frequency within ±10 MHz, bounds included, and the three
// flag bits exactly.
bool StatusConfirmsRf(const StatusPacket& status, const SatelliteValues& values);

class SatelliteConfiguration {
public:
    // The channel targets the selected receiver's address as the procedure starts.
    explicit SatelliteConfiguration(ConsoleState& state);

    // Sends with up to four attempts, confirms from the next status and keeps the sent block in
    // the applied settings. Shows exactly one box; true only when the status confirmed it.
    bool Send(const SatelliteValues& values, ProgressReporter& progress);

    const CommandChannel& channel() const { return channel_; }

private:
    bool Apply(const RfSettings& settings, const SatelliteValues& values,
               ProgressReporter& progress);

    ConsoleState& state_;
    CommandChannel channel_;
};

}  // namespace q58
