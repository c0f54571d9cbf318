/*
 * Tests the satellite configuration path from typed fields to the receiver and back. The reader
 * turns text fields into SatelliteValues, RfSettingsFromValues converts them to wire units, and
 * BuildRfSettingsCommand encodes them into six bytes. A status packet then confirms the change
 * only inside the tuner's tolerances. SatelliteValuesOnOpening picks what the dialog first shows,
 * from the applied record before any stored status. The fixture tests run a SatelliteConfiguration
 * procedure against a simulated receiver on a thread of its own, recording every prompt and
 * progress step so each run can be compared exactly.
 */
#include "session/satellite_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/command_channel.h"
#include "formats/number_text.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "support/recording_progress.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

using sim::ReceiverThread;
using test::RecordingProgress;
using test::ScriptedPrompts;

// The one port both sides use: the console binds it and the receiver's status destination names
// it, so status datagrams reach the console's state.
constexpr std::uint16_t kStatusPort = 47303;
constexpr Ipv4Address kReceiverAddress = {127, 0, 0, 51};
constexpr MacAddress kReceiverMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x01};

// Builds the shape every warning from the field reader takes: the given text, a "Warning" title,
// the warning icon and an OK button only.
Prompt Warning(const std::string& text) {
    return {text, "Warning", PromptIcon::Warning, PromptButtons::Ok};
}

sim::ReceiverState ReceiverTunedTo(RfSettings rf) {
    sim::ReceiverState state;
    state.mac = kReceiverMac;
    state.address() = kReceiverAddress;
    state.network.statusDestIp = {127, 0, 0, 1};
    state.network.statusDestPort = kStatusPort;
    state.rf = rf;
    return state;
}

// Builds a status packet from the datagram the simulator would send for a receiver tuned to rf.
// This lets confirmation be checked with no socket at all.
StatusPacket StatusReporting(RfSettings rf) {
    return StatusPacket::FromDatagram(sim::BuildStatusDatagram(ReceiverTunedTo(rf)));
}

// 27.5 Msps, 1234.5 MHz, LNB on, vertical, low.
constexpr SatelliteValues kExampleValues{27.5F, 1234.5F, true, false, false};

TEST(SatelliteEncoding, SendsTheFieldsInWireUnits) {
    struct Case {
        SatelliteValues values;
        RfSettingsCommand bytes;
    };
    const Case cases[] = {
        {kExampleValues, {0x6B, 0x6C, 0x30, 0x39, 0x01, 0x08}},
        // Polarity and band go out as the buttons stand, also with LNB power off.
        {{1.0F, 950.0F, false, true, true}, {0x03, 0xE8, 0x25, 0x1C, 0x06, 0x08}},
        {{1.0F, 950.0F, false, false, true}, {0x03, 0xE8, 0x25, 0x1C, 0x04, 0x08}},
        {{45.0F, 2150.0F, true, true, true}, {0xAF, 0xC8, 0x53, 0xFC, 0x07, 0x08}},
        // 1100.7 held in single precision is just below, 2.4 Msps just above its decimal.
        {{2.4F, 1100.7F, true, true, false}, {0x09, 0x60, 0x2A, 0xFE, 0x03, 0x08}},
        {{1.2345F, 1234.56F, false, false, false}, {0x04, 0xD2, 0x30, 0x39, 0x00, 0x08}},
    };
    // The streamed values name the failing row, because the bytes alone don't show which inputs
    // produced them.
    for (const Case& c : cases) {
        EXPECT_EQ(BuildRfSettingsCommand(RfSettingsFromValues(c.values)), c.bytes)
            << c.values.symbolRateMsps << " Msps " << c.values.frequencyMhz << " MHz";
    }
}

// The sent settings stay fixed while each row changes a copy of what the receiver reports. Symbol
// rate passes within ±10 of 27500 (27510 passes, 27511 fails). Frequency passes within ±100 of
// 12345, which the case names read as ±10 MHz. Flag bits other than LNB power, polarity and band
// are ignored.
TEST(SatelliteConfirmation, AcceptsTheTunersWindowsBoundsIncluded) {
    const RfSettings sent = RfSettingsFromValues(kExampleValues);
    struct Case {
        const char* what;
        std::function<void(RfSettings&)> report;
        bool confirms;
    };
    const Case cases[] = {
        {"exact", [](RfSettings&) {}, true},
        {"symbol rate +9", [](RfSettings& rf) { rf.symbolRate = 27509; }, true},
        {"symbol rate +10", [](RfSettings& rf) { rf.symbolRate = 27510; }, true},
        {"symbol rate +11", [](RfSettings& rf) { rf.symbolRate = 27511; }, false},
        {"symbol rate -10", [](RfSettings& rf) { rf.symbolRate = 27490; }, true},
        {"symbol rate -11", [](RfSettings& rf) { rf.symbolRate = 27489; }, false},
        {"frequency +10 MHz", [](RfSettings& rf) { rf.frequency = 12445; }, true},
        {"frequency +10.1 MHz", [](RfSettings& rf) { rf.frequency = 12446; }, false},
        {"frequency -10 MHz", [](RfSettings& rf) { rf.frequency = 12245; }, true},
        {"frequency -10.1 MHz", [](RfSettings& rf) { rf.frequency = 12244; }, false},
        {"LNB power off", [](RfSettings& rf) { rf.flags &= ~kLnbPowerOn; }, false},
        {"horizontal", [](RfSettings& rf) { rf.flags |= kLnbHorizontal; }, false},
        {"high band", [](RfSettings& rf) { rf.flags |= kLnbHighBand; }, false},
        {"other flag bits", [](RfSettings& rf) { rf.flags |= 0xF0; }, true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so one row's change never carries into the next.
        RfSettings reported = sent;
        c.report(reported);
        EXPECT_EQ(StatusConfirmsRf(StatusReporting(reported), kExampleValues), c.confirms)
            << c.what;
    }
}

// Each row sets an applied record, a stored status, both or neither, then checks the values the
// dialog opens with. A record's frequency is kept even outside the band (800 MHz stays 800). A
// status frequency is clamped to 950..2150 MHz.
TEST(SatelliteValuesOnOpening, RecordBeforeStatusAndOnlyTheStatusFrequencyIsBroughtIntoBand) {
    struct Case {
        const char* what;
        std::optional<RfSettings> record;
        std::optional<RfSettings> status;
        SatelliteValues expected;
    };
    const RfSettings example{27500, 12345, kLnbPowerOn};
    const Case cases[] = {
        {"the record wins over a fresh status",
         RfSettings{3000, 9600, kLnbPowerOn | kLnbHighBand},
         example,
         {3.0F, 960.0F, true, false, true}},
        {"a record frequency of 800 MHz stays",
         RfSettings{3000, 8000, 0},
         example,
         {3.0F, 800.0F, false, true, true}},
        {"the status without a record",
         std::nullopt,
         RfSettings{27509, 12345, kLnbPowerOn | kLnbHorizontal},
         {27.509F, 1234.5F, true, true, false}},
        {"a status frequency of 800 MHz is raised",
         std::nullopt,
         RfSettings{1000, 8000, 0},
         {1.0F, 950.0F, false, true, true}},
        {"a status frequency of 2200 MHz is lowered",
         std::nullopt,
         RfSettings{1000, 22000, kLnbPowerOn},
         {1.0F, 2150.0F, true, false, false}},
        // Without LNB power the radio buttons open on horizontal and high, whatever the bits.
        {"LNB off ignores the other bits",
         std::nullopt,
         RfSettings{1000, 9500, 0},
         {1.0F, 950.0F, false, true, true}},
        {"nothing known", std::nullopt, std::nullopt, {1.0F, 950.0F, false, true, true}},
    };
    for (const Case& c : cases) {
        ConsoleState state;
        // A record counts only when rfApplied flags it. Without the flag, the row falls through to
        // the status or the defaults.
        if (c.record) {
            state.appliedSettings().record.rf = *c.record;
            state.appliedSettings().rfApplied = true;
        }
        if (c.status) {
            // The raw datagram goes into the store just as it would arrive. ASSERT stops the row
            // if the store refuses it, since the row would otherwise test the no-status path by
            // mistake.
            ASSERT_TRUE(state.receiverStatus().StoreStatus(
                sim::BuildStatusDatagram(ReceiverTunedTo(*c.status))));
        }
        EXPECT_EQ(SatelliteValuesOnOpening(state), c.expected) << c.what;
    }
    // A record loaded from Default.Q58 is used even with rfApplied false: its 9600 opens as 960.0
    // MHz.
    ConsoleState loaded;
    loaded.appliedSettings().record.rf = {3000, 9600, 0};
    loaded.appliedSettings().defaultLoaded = true;
    EXPECT_EQ(SatelliteValuesOnOpening(loaded).frequencyMhz, 960.0F) << "Default.Q58 counts too";
}

// Fields show numbers as a user would type them: 950.0 shows as 950, while 27.509 and 1100.7 keep
// their decimals although they are held in single precision.
TEST(SatelliteFields, ShowAndReadNumbersAsTyped) {
    EXPECT_EQ(FormatNumberField(27.5F), "27.5");
    EXPECT_EQ(FormatNumberField(1234.5F), "1234.5");
    EXPECT_EQ(FormatNumberField(950.0F), "950");
    EXPECT_EQ(FormatNumberField(27.509F), "27.509");
    EXPECT_EQ(FormatNumberField(1100.7F), "1100.7");

    const std::string symbolRange = "Please enter a number between 1 and 45.";
    const std::string frequencyRange = "Please enter a number between 950 and 2150.";
    // Each row expects either values and no box, or no values and exactly one warning. Surrounding
    // white space, a plus sign and exponent notation are accepted. A comma, trailing letters, an
    // empty field, nan and inf are not numbers. Out-of-range values get the range text.
    struct Case {
        std::string symbolRate;
        std::string frequency;
        std::optional<Prompt> box;  // none: read
    };
    const Case cases[] = {
        {"27.5", "1234.5", std::nullopt},
        {" 27.5\t", " 1234.5 ", std::nullopt},
        {"+1", "2150", std::nullopt},
        {"45", "950.0", std::nullopt},
        {"4.5e1", "9.5e2", std::nullopt},
        {"", "1234.5", Warning(kNotANumberText)},
        {"abc", "1234.5", Warning(kNotANumberText)},
        {"27,5", "1234.5", Warning(kNotANumberText)},
        {"27.5x", "1234.5", Warning(kNotANumberText)},
        {"nan", "1234.5", Warning(kNotANumberText)},
        {"inf", "1234.5", Warning(kNotANumberText)},
        {"27.5", "", Warning(kNotANumberText)},
        {"0.999", "1234.5", Warning(symbolRange)},
        {"45.01", "1234.5", Warning(symbolRange)},
        {"-27.5", "1234.5", Warning(symbolRange)},
        {"1e300", "1234.5", Warning(symbolRange)},
        {"27.5", "949.9", Warning(frequencyRange)},
        {"27.5", "800", Warning(frequencyRange)},
        {"27.5", "2150.1", Warning(frequencyRange)},
        // The symbol rate is read first; a bad frequency is not mentioned then.
        {"0", "abc", Warning(symbolRange)},
    };
    for (const Case& c : cases) {
        // Built per row, so the boxes compared below are only the ones this row showed.
        ScriptedPrompts prompts;
        // The LNB, polarity and band values pass through unchanged; only the two texts are checked
        // here.
        const auto values = ReadSatelliteFields({c.symbolRate, c.frequency, true, false, true});
        EXPECT_EQ(values.has_value(), !c.box) << c.symbolRate << " / " << c.frequency;
        EXPECT_EQ(prompts.shown(), c.box ? std::vector<Prompt>{*c.box} : std::vector<Prompt>{})
            << c.symbolRate << " / " << c.frequency;
    }
    // A whole-value check: two valid texts with LNB on, vertical and low read back as exactly
    // kExampleValues.
    ScriptedPrompts prompts;
    EXPECT_EQ(ReadSatelliteFields({"27.5", "1234.5", true, false, false}), kExampleValues);
}

// Members are built in declaration order: state before the console that takes it, then the
// receiver thread, which SetUp expects to have started. The receiver is destroyed before the
// console and state.
class SatelliteConfigurationTest : public ::testing::Test {
protected:
    // Before any test sends, the single listed device is made the console's selection and its
    // status port is bound, so statuses can reach state.
    SatelliteConfigurationTest() : console(state) {
        state.AddDevice(kReceiverAddress, kReceiverMac, kStatusPort);
        console.ApplySelection();
        console.BindStatusPort(kStatusPort);
    }

    void SetUp() override {
        // Without a started receiver, every exchange would fail for the wrong reason, so the test
        // stops here.
        ASSERT_TRUE(receiver.started());
        receiver.With([](sim::SimulatedReceiver& r) { r.SetStatusPeriod(50); });
    }

    ScriptedPrompts prompts;
    ConsoleState state;
    HeadlessConsole console;
    // It starts at 1 Msps, 950 MHz with LNB off, far from kExampleValues, so a confirmed Send must
    // have changed the tuning.
    ReceiverThread receiver{ReceiverTunedTo({1000, 9500, 0})};
    RecordingProgress progress;
};

TEST_F(SatelliteConfigurationTest, ConfirmedChangeIsKeptInTheAppliedSettings) {
    const SettingsRecord before = state.appliedSettings().record;
    SatelliteConfiguration procedure(state);
    // The procedure's host is the selected device's address as dotted text.
    EXPECT_EQ(procedure.host(), "127.0.0.51");

    EXPECT_TRUE(procedure.Send(kExampleValues, progress));

    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{{kConfigurationAppliedText, "Success",
                                                     PromptIcon::Information, PromptButtons::Ok}}));
    // A confirmed send gets through its progress in two steps, 20 and 40, and still closes.
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"open", "20", "40", "close"}));
    // The receiver holds the sent values with the RF command code attached. The applied record
    // keeps that same value, while its network and PID blocks are left untouched.
    const RfSettings sent{27500, 12345, kLnbPowerOn, kRfCommandCode};
    EXPECT_EQ(receiver.state().rf, sent);
    // By the time Send returns, the console's stored status already reports the new symbol rate.
    EXPECT_EQ(state.receiverStatus().packet().symbolRate(), 27500);
    EXPECT_TRUE(state.appliedSettings().rfApplied);
    EXPECT_EQ(state.appliedSettings().record.rf, sent);
    EXPECT_EQ(state.appliedSettings().record.network, before.network);
    EXPECT_EQ(state.appliedSettings().record.pidTable, before.pidTable);
}

// Each row returns the receiver to its starting tuning and clears prompts, progress and rfApplied
// before a fresh procedure, so rows don't affect each other. An offset of 10 symbol-rate units or
// 100 frequency units still confirms; one more fails, the same windows as above.
TEST_F(SatelliteConfigurationTest, ReceiverThatReportsOtherwiseFails) {
    struct Case {
        const char* what;
        std::function<void(sim::ReceiverFaults&)> fault;
        bool confirmed;
    };
    const Case cases[] = {
        {"symbol rate 10 off", [](sim::ReceiverFaults& f) { f.symbolRateOffset = 10; }, true},
        {"symbol rate 11 off", [](sim::ReceiverFaults& f) { f.symbolRateOffset = 11; }, false},
        {"frequency 10 MHz off", [](sim::ReceiverFaults& f) { f.frequencyOffset = -100; }, true},
        {"frequency 10.1 MHz off", [](sim::ReceiverFaults& f) { f.frequencyOffset = -101; }, false},
        {"echoed, not applied", [](sim::ReceiverFaults& f) { f.ignoreRfSettings = true; }, false},
        {"echo corrupted every time",
         [](sim::ReceiverFaults& f) {
             // Every attempt's echo is corrupted at offset 4, so no exchange succeeds within
             // kExchangeAttempts.
             f.corruptReplies = kExchangeAttempts;
             f.corruptOffset = 4;
         },
         false},
    };
    for (const Case& c : cases) {
        receiver.With([](sim::SimulatedReceiver& r) {
            r.SetState(ReceiverTunedTo({1000, 9500, 0}));
        });
        receiver.SetFaults(c.fault);
        prompts.Clear();
        progress.steps.clear();
        state.appliedSettings().rfApplied = false;
        SatelliteConfiguration procedure(state);
        EXPECT_EQ(procedure.Send(kExampleValues, progress), c.confirmed) << c.what;
        // Exactly one box per row: success with the information icon, or the RF failure text with
        // the stop icon.
        const Prompt box =
            c.confirmed ? Prompt{kConfigurationAppliedText, "Success", PromptIcon::Information,
                                 PromptButtons::Ok}
                        : Prompt{kRfApplyFailedText, "Error", PromptIcon::Stop, PromptButtons::Ok};
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{box}) << c.what;
        EXPECT_EQ(state.appliedSettings().rfApplied, c.confirmed) << c.what;
        // Progress is closed whether the send confirmed or not.
        EXPECT_EQ(progress.steps.back(), "close") << c.what;
    }
}

// With an empty device list there is no address to send to: every attempt fails at once and
// the one error box says so.
TEST(SatelliteConfigurationWithoutReceiver, FailsWithTheErrorBox) {
    // No AddDevice here, so the state lists no receiver and host() is empty.
    ScriptedPrompts prompts;
    ConsoleState state;
    RecordingProgress progress;
    SatelliteConfiguration procedure(state);
    EXPECT_EQ(procedure.host(), "");
    EXPECT_FALSE(procedure.Send(kExampleValues, progress));
    EXPECT_EQ(
        prompts.shown(),
        (std::vector<Prompt>{{kRfApplyFailedText, "Error", PromptIcon::Stop, PromptButtons::Ok}}));
    // Every attempt fails, so progress runs 20, 40, 60 and 80 before closing, two steps past a
    // confirmed send.
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"open", "20", "40", "60", "80", "close"}));
    EXPECT_FALSE(state.appliedSettings().rfApplied);
}

}  // namespace
}  // namespace q58
