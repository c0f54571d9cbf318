#include "session/satellite_configuration.h"

#include <algorithm>

#include "formats/number_text.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "session/console_state.h"

namespace q58 {
namespace {

constexpr int kProgressStep = 20;

// The first field out of order shows its box; no value then.
std::optional<float> ReadNumber(const std::string& text, float low, float high) {
    const std::optional<double> number = ParseNumberField(text);
    if (!number) {
        ShowWarning(kNotANumberText);
        return std::nullopt;
    }
    // A value beyond single precision becomes infinite here and fails the range below.
    const auto value = static_cast<float>(*number);
    if (!(value >= low && value <= high)) {
        ShowWarning(NumberRangeText(low, high));
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string NumberRangeText(float low, float high) {
    return "Please enter a number between " + FormatNumberField(low) + " and " +
           FormatNumberField(high) + ".";
}

SatelliteValues SatelliteValuesOnOpening(const ConsoleState& state) {
    SatelliteValues values;
    std::optional<std::uint8_t> flags;
    const AppliedSettings& applied = state.appliedSettings;
    if (applied.defaultLoaded || applied.rfApplied) {
        const RfSettings& rf = applied.record.rf;
        values.symbolRateMsps = static_cast<float>(rf.symbolRate * 0.001);
        values.frequencyMhz = static_cast<float>(rf.frequency * 0.1);
        flags = rf.flags;
    } else if (state.receiverStatus.IsCurrent()) {
        const StatusPacket& status = state.receiverStatus.packet();
        values.symbolRateMsps = static_cast<float>(status.symbolRate() * 0.001);
        values.frequencyMhz = std::clamp(static_cast<float>(status.frequency() * 0.1),
                                         kMinFrequencyMhz, kMaxFrequencyMhz);
        flags = status.lnbFlags();
    }
    values.lnbPower = flags && (*flags & kLnbPowerOn) != 0;
    values.horizontal = !values.lnbPower || (*flags & kLnbHorizontal) != 0;
    values.highBand = !values.lnbPower || (*flags & kLnbHighBand) != 0;
    return values;
}

std::optional<SatelliteValues> ReadSatelliteFields(const SatelliteFieldTexts& texts) {
    const auto symbolRate = ReadNumber(texts.symbolRate, kMinSymbolRateMsps, kMaxSymbolRateMsps);
    if (!symbolRate) {
        return std::nullopt;
    }
    const auto frequency = ReadNumber(texts.frequency, kMinFrequencyMhz, kMaxFrequencyMhz);
    if (!frequency) {
        return std::nullopt;
    }
    return SatelliteValues{*symbolRate, *frequency, texts.lnbPower, texts.horizontal,
                           texts.highBand};
}

RfSettings RfSettingsFromValues(const SatelliteValues& values) {
    RfSettings settings;
    settings.symbolRate = EncodeSymbolRate(values.symbolRateMsps);
    settings.frequency = EncodeFrequency(values.frequencyMhz);
    settings.flags = static_cast<std::uint8_t>((values.lnbPower ? kLnbPowerOn : 0) |
                                               (values.horizontal ? kLnbHorizontal : 0) |
                                               (values.highBand ? kLnbHighBand : 0));
    settings.code = kRfCommandCode;
    return settings;
}

bool StatusConfirmsRf(const StatusPacket& status, const SatelliteValues& values) {
    const double symbolRate = static_cast<double>(values.symbolRateMsps) * 1000.0;
    const double frequency = static_cast<double>(values.frequencyMhz) * 10.0;
    const auto within = [](double reported, double wanted, double tolerance) {
        return reported >= wanted - tolerance && reported <= wanted + tolerance;
    };
    constexpr std::uint8_t kCompared = kLnbPowerOn | kLnbHorizontal | kLnbHighBand;
    return within(status.symbolRate(), symbolRate, kSymbolRateToleranceKsps) &&
           within(status.frequency(), frequency, kFrequencyTolerance100Khz) &&
           (status.lnbFlags() & kCompared) == (RfSettingsFromValues(values).flags & kCompared);
}

SatelliteConfiguration::SatelliteConfiguration(ConsoleState& state) : state_(state) {
    channel_.host = state.selectedAddressText();
    channel_.port = kRfSettingsPort;
}

bool SatelliteConfiguration::Send(const SatelliteValues& values, ProgressReporter& progress) {
    const RfSettings settings = RfSettingsFromValues(values);
    progress.Open();
    const bool applied = Apply(settings, values, progress);
    if (applied) {
        ShowSuccess(kConfigurationAppliedText);
        state_.appliedSettings.ApplyRf(settings);
    } else {
        ShowError(kRfApplyFailedText);
    }
    progress.Close();
    return applied;
}

bool SatelliteConfiguration::Apply(const RfSettings& settings, const SatelliteValues& values,
                                   ProgressReporter& progress) {
    const RfSettingsCommand command = BuildRfSettingsCommand(settings);
    channel_.port = kRfSettingsPort;
    channel_.data = command;
    int percent = 0;
    const bool echoed = RetryExchange(
        kExchangeAttempts, [this] { return channel_.send(); },
        [&](int attempt) {
            percent = kProgressStep * attempt;
            progress.SetProgress(percent);
        });
    channel_.data = {};
    if (!echoed || !confirmByStatus(state_.receiverStatus)) {
        return false;
    }
    progress.SetProgress(percent + kProgressStep);
    return StatusConfirmsRf(state_.receiverStatus.packet(), values);
}

}  // namespace q58
