/*
 * Reads the satellite dialog, encodes its values into an RF block and runs the tuning change.
 * SatelliteValuesOnOpening picks the opening values. CheckSatelliteFields and ReadSatelliteFields
 * parse the text fields, and RfSettingsFromValues encodes them. ChangeTuning sends the block and
 * checks the next status with StatusConfirmsRf before recording it. The settings restore also uses
 * StatusShowsTuning, but compares every LNB flag bit rather than these three.
 */
#include "session/satellite_configuration.h"

#include <algorithm>

#include "config/command_channel.h"
#include "formats/number_text.h"
#include "platform/progress_reporter.h"
#include "session/console_state.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

constexpr Procedure kTuning = Procedure::TuningChange;
// Only power, polarity and band are compared, so other status flag bits may differ from the sent
// byte.
constexpr std::uint8_t kComparedLnbFlags = kLnbPowerOn | kLnbHorizontal | kLnbHighBand;

// The field's value, or the refusal of a field out of order.
std::variant<float, Outcome> ReadNumber(const std::string& text, float low, float high) {
    // A text that does not parse is refused as not a number before any range is considered.
    const std::optional<double> number = ParseNumberField(text);
    if (!number) {
        return Refusal(kTuning, Reason::NotANumber);
    }
    // A value beyond single precision becomes infinite here and fails the range below.
    const auto value = static_cast<float>(*number);
    // Written negated so that a NaN, which fails every comparison, is refused as out of range as
    // well.
    if (!(value >= low && value <= high)) {
        return Refusal(kTuning, Reason::NumberOutOfRange).Between(low, high);
    }
    return value;
}

}  // namespace

SatelliteValues SatelliteValuesOnOpening(const ConsoleState& state) {
    SatelliteValues values;
    std::optional<std::uint8_t> flags;
    const AppliedSettings& applied = state.appliedSettings();
    if (applied.defaultLoaded || applied.rfApplied) {
        const RfSettings& rf = applied.record.rf;
        // Stored units are ksym/s and 100 kHz. For example, symbol rate 27500 opens as 27.5 Msps
        // and frequency 12000 opens as 1200 MHz.
        values.symbolRateMsps = static_cast<float>(rf.symbolRate * 0.001);
        values.frequencyMhz = static_cast<float>(rf.frequency * 0.1);
        flags = rf.flags;
    } else if (state.receiverStatus().IsCurrent()) {
        const StatusPacket& status = state.receiverStatus().packet();
        values.symbolRateMsps = static_cast<float>(status.symbolRate() * 0.001);
        // Only the status value is clamped: a reported 9000 (900 MHz) opens as 950 MHz. The
        // record's value above is shown as stored.
        values.frequencyMhz = std::clamp(static_cast<float>(status.frequency() * 0.1),
                                         kMinFrequencyMhz, kMaxFrequencyMhz);
        flags = status.lnbFlags();
    }
    // With no source, flags stays empty and power reads off. The two lines below then
    // short-circuit on !lnbPower to horizontal and high without touching flags.
    values.lnbPower = flags && (*flags & kLnbPowerOn) != 0;
    values.horizontal = !values.lnbPower || (*flags & kLnbHorizontal) != 0;
    values.highBand = !values.lnbPower || (*flags & kLnbHighBand) != 0;
    return values;
}

// Symbol rate is checked first, so when both fields are bad the refusal names the symbol rate's
// bounds.
std::variant<SatelliteValues, Outcome> CheckSatelliteFields(const SatelliteFieldTexts& texts) {
    const auto symbolRate = ReadNumber(texts.symbolRate, kMinSymbolRateMsps, kMaxSymbolRateMsps);
    if (const auto* refused = std::get_if<Outcome>(&symbolRate)) {
        return *refused;
    }
    const auto frequency = ReadNumber(texts.frequency, kMinFrequencyMhz, kMaxFrequencyMhz);
    if (const auto* refused = std::get_if<Outcome>(&frequency)) {
        return *refused;
    }
    return SatelliteValues{std::get<float>(symbolRate), std::get<float>(frequency), texts.lnbPower,
                           texts.horizontal, texts.highBand};
}

std::optional<SatelliteValues> ReadSatelliteFields(const SatelliteFieldTexts& texts) {
    const auto checked = CheckSatelliteFields(texts);
    if (const auto* refused = std::get_if<Outcome>(&checked)) {
        // The refusal's box is shown here, and the caller gets no values.
        ShowOutcome(*refused);
        return std::nullopt;
    }
    return std::get<SatelliteValues>(checked);
}

RfSettings RfSettingsFromValues(const SatelliteValues& values) {
    RfSettings settings;
    settings.symbolRate = EncodeSymbolRate(values.symbolRateMsps);
    settings.frequency = EncodeFrequency(values.frequencyMhz);
    // Each choice sets its own bit, and the polarity and band bits are sent even while power is
    // off.
    settings.flags = static_cast<std::uint8_t>((values.lnbPower ? kLnbPowerOn : 0) |
                                               (values.horizontal ? kLnbHorizontal : 0) |
                                               (values.highBand ? kLnbHighBand : 0));
    settings.code = kRfCommandCode;
    return settings;
}

bool StatusShowsTuning(const StatusPacket& status, double symbolRate, double frequency,
                       std::uint8_t flags, std::uint8_t flagMask) {
    // Both bounds are inclusive: wanted 27500 with tolerance 10 accepts 27490 through 27510.
    const auto within = [](double reported, double wanted, double tolerance) {
        return reported >= wanted - tolerance && reported <= wanted + tolerance;
    };
    return within(status.symbolRate(), symbolRate, kSymbolRateToleranceKsps) &&
           within(status.frequency(), frequency, kFrequencyTolerance100Khz) &&
           (status.lnbFlags() & flagMask) == (flags & flagMask);
}

bool StatusConfirmsRf(const StatusPacket& status, const SatelliteValues& values) {
    // The dialog's Msps and MHz are scaled back to ksym/s and 100 kHz units in double precision:
    // 27.5 becomes 27500, and 1200 becomes 12000.
    return StatusShowsTuning(status, static_cast<double>(values.symbolRateMsps) * 1000.0,
                             static_cast<double>(values.frequencyMhz) * 10.0,
                             RfSettingsFromValues(values).flags, kComparedLnbFlags);
}

Outcome ChangeTuning(ReceiverLink& link, const SatelliteValues& values,
                     ProgressReporter& progress) {
    // The block is encoded once; that same block is sent and, on confirmation, stored.
    const RfSettings settings = RfSettingsFromValues(values);
    ProgressScope shown(progress);
    const RfSettingsCommand command = BuildRfSettingsCommand(settings);
    if (!CommandChannel(link.host, link.ports.rf, link.wait)
             .send(command, shown, kCommandProgressStep)) {
        return MakeOutcome(kTuning, OutcomeKind::NoEcho);
    }
    if (!confirmByStatus(link.status, link.wait)) {
        return MakeOutcome(kTuning, OutcomeKind::NoFreshStatus);
    }
    shown.Advance(kConfirmedProgressStep);
    // The confirmation compares against the dialog's values within tolerances, not the encoded
    // block's numbers.
    if (!StatusConfirmsRf(link.status.packet(), values)) {
        return MakeOutcome(kTuning, OutcomeKind::NotConfirmed);
    }
    link.applied.ApplyRf(settings);
    return MakeOutcome(kTuning, OutcomeKind::Applied);
}

// The link is taken from the selection at construction and is not retargeted afterwards.
SatelliteConfiguration::SatelliteConfiguration(ConsoleState& state) : link_(state.SelectedLink()) {}

bool SatelliteConfiguration::Send(const SatelliteValues& values, ProgressReporter& progress) {
    return RunAndShow(progress,
                      [&](ProgressReporter& shown) { return ChangeTuning(link_, values, shown); })
        .applied();
}

}  // namespace q58
