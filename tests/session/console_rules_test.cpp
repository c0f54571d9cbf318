/*
 * Tests console rules that need no sockets: how a receiver's list entry is shown and its MAC read
 * back, and which entry stays selected after the list changes. It also covers the tray state
 * chosen from status freshness and lock bits and how often it is resent, where the console window
 * is placed on the screen, the firmware version lines, and which commands run during detection.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "session/console_commands.h"
#include "session/console_placement.h"
#include "session/device_selector_text.h"
#include "session/firmware_versions.h"
#include "session/tray_state.h"

namespace q58 {
namespace {

DeviceList DevicesWithMacs(std::initializer_list<std::uint8_t> lastBytes) {
    DeviceList devices;
    std::uint8_t host = 1;
    for (const std::uint8_t last : lastBytes) {
        devices.Append({10, 0, 0, host++}, {0x02, 0x51, 0x58, 0x00, 0x00, last}, 6516);
    }
    return devices;
}

TEST(DeviceSelectorText, ShowsMacThenAddressInParentheses) {
    DeviceEntry entry;
    entry.macAddress = {0x02, 0x51, 0x58, 0x0A, 0xBC, 0x0F};
    entry.ipAddress = {192, 168, 1, 7};
    // The MAC is shown as upper-case hex pairs joined by hyphens, then two spaces, then the dotted
    // address in parentheses.
    EXPECT_EQ(DeviceSelectorText(entry), "02-51-58-0A-BC-0F  (192.168.1.7)");
}

TEST(DeviceSelectorText, MacIsReadBackFromTheHexPairs) {
    EXPECT_EQ(MacOfSelectorText("02-51-58-0A-BC-0F  (192.168.1.7)"),
              (MacAddress{0x02, 0x51, 0x58, 0x0A, 0xBC, 0x0F}));
    // Lower-case hex, and a text without the address part, read back the same.
    EXPECT_EQ(MacOfSelectorText("02-51-58-0a-bc-0f"),
              (MacAddress{0x02, 0x51, 0x58, 0x0A, 0xBC, 0x0F}));
    // Text that is not an item of the list never crashes and reads as zeros where it is short
    // or not hexadecimal.
    EXPECT_EQ(MacOfSelectorText(""), MacAddress{});
    EXPECT_EQ(MacOfSelectorText("02-5"), (MacAddress{0x02, 0, 0, 0, 0, 0}));
    EXPECT_EQ(MacOfSelectorText("zz-51-58-00-00-01"), (MacAddress{0, 0x51, 0x58, 0, 0, 0x01}));
}

TEST(SelectedIndexForMac, KeepsTheReceiverByMacWhereverItMoved) {
    struct Case {
        const char* what;
        DeviceList devices;
        std::uint8_t wanted;
        std::uint32_t index;
    };
    // Index 0 is returned for an empty table too, although it names no entry.
    const std::vector<Case> cases = {
        {"same MAC at a later position", DevicesWithMacs({9, 8, 7}), 7, 2},
        {"two entries with the MAC: the later wins", DevicesWithMacs({7, 8, 7, 9}), 7, 2},
        {"MAC gone: the first entry", DevicesWithMacs({1, 2, 3}), 7, 0},
        {"empty table", DevicesWithMacs({}), 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectedIndexForMac(c.devices, {0x02, 0x51, 0x58, 0x00, 0x00, c.wanted}), c.index)
            << c.what;
    }
}

TEST(SelectedIndexForMac, LooksOnlyAtValidEntries) {
    DeviceList devices = DevicesWithMacs({1, 2, 3});
    devices.count = 2;  // slot 2 still holds MAC ...03
    // Slot 2 lies past count, so its MAC is not found and the fallback 0 is returned.
    EXPECT_EQ(SelectedIndexForMac(devices, {0x02, 0x51, 0x58, 0x00, 0x00, 3}), 0u);
}

TEST(TrayState, DecidedFromFreshnessAndTheSignalAndLockBits) {
    struct Case {
        bool fresh;
        std::uint8_t lockFlags;
        std::optional<int> state;
    };
    // As the cases show, bit 0x01 is taken as signal and 0x02 as lock, and a stale status gives
    // kTrayNoStatus whatever the bits say.
    const Case cases[] = {
        {false, 0x03, kTrayNoStatus},
        {false, 0x02, kTrayNoStatus},
        {true, 0x00, kTrayNoSignal},
        {true, 0x01, kTraySignalOnly},
        {true, 0x03, kTrayLocked},
        {true, 0x02, std::nullopt},  // lock without signal decides nothing
        {true, 0x07, kTrayLocked},   // the LNB fault bit plays no part
        {true, 0x04, kTrayNoSignal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideTrayState(c.fresh, c.lockFlags), c.state)
            << "fresh " << c.fresh << " lockFlags " << int(c.lockFlags);
    }
}

TEST(TrayStateTracker, SendsOnChangeAndAgainEveryTwentyTicks) {
    TrayStateTracker tracker;
    std::vector<std::uint32_t> sentAt;
    // Every one of the 62 ticks gets the same fresh, locked input, so only the first tick is a
    // change.
    for (std::uint32_t tick = 0; tick < 62; ++tick) {
        if (tracker.Tick(true, 0x03)) {
            sentAt.push_back(tick);
        }
    }
    // The change at the first tick, then ticks 1, 21, 41 and 61 resend the same image.
    EXPECT_EQ(sentAt, (std::vector<std::uint32_t>{0, 1, 21, 41, 61}));
    EXPECT_EQ(tracker.trayState(), kTrayLocked);
    // statusTicks counts every Tick call, whether or not it sent anything.
    EXPECT_EQ(tracker.statusTicks(), 62u);
}

TEST(TrayStateTracker, StartsGreyAndSendsNothingWhileNothingIsHeard) {
    TrayStateTracker tracker;
    EXPECT_EQ(tracker.trayState(), kTrayNoStatus);
    // Tick 0 is no change from the starting state, so nothing is sent.
    EXPECT_EQ(tracker.Tick(false, 0), std::nullopt);
    EXPECT_EQ(tracker.Tick(false, 0), kTrayNoStatus);  // tick 1 resends
    EXPECT_EQ(tracker.Tick(false, 0), std::nullopt);
}

TEST(TrayStateTracker, LockWithoutSignalAtAResendTickWaitsForTheNextChange) {
    TrayStateTracker tracker;
    EXPECT_EQ(tracker.Tick(true, 0x01), kTraySignalOnly);  // tick 0
    EXPECT_EQ(tracker.Tick(true, 0x02), std::nullopt);     // tick 1: resend pending, undecided
    EXPECT_EQ(tracker.trayState(), kTrayResend);
    EXPECT_EQ(tracker.Tick(true, 0x01), kTraySignalOnly);  // sent at the next decision
    // After the pending resend has gone out, the same input sends nothing again.
    EXPECT_EQ(tracker.Tick(true, 0x01), std::nullopt);
}

TEST(TrayStateTracker, FollowsEveryColourChange) {
    TrayStateTracker tracker;
    tracker.Tick(true, 0x03);
    tracker.Tick(true, 0x03);  // tick 1 resend
    EXPECT_EQ(tracker.Tick(true, 0x01), kTraySignalOnly);
    EXPECT_EQ(tracker.Tick(true, 0x00), kTrayNoSignal);
    // Lock without signal decides nothing, so the previous state stays and nothing is sent.
    EXPECT_EQ(tracker.Tick(true, 0x02), std::nullopt);
    EXPECT_EQ(tracker.trayState(), kTrayNoSignal);
    // A stale status wins over any lock bits.
    EXPECT_EQ(tracker.Tick(false, 0x03), kTrayNoStatus);
}

TEST(PlaceConsole, CentresAcrossAndLeavesRoomForThePanelBelow) {
    struct Case {
        int width, height, screenWidth, screenHeight;
        ConsolePlacement placement;
    };
    // The expected x values equal (screenWidth - width) / 2 with the remainder dropped: 1420 / 2 =
    // 710 and 1419 / 2 = 709. A console wider than the screen is placed at 5.
    const Case cases[] = {
        {500, 150, 1920, 1080, {710, 265}},
        {501, 151, 1920, 1080, {709, 265}},
        {2000, 150, 1920, 1080, {5, 265}},
        {500, 1200, 1920, 1080, {710, 5}},
        // Too short for console and panel: the division truncates toward zero above the top.
        {500, 150, 800, 500, {150, -24}},
        {500, 150, 800, 548, {150, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceConsole(c.width, c.height, c.screenWidth, c.screenHeight), c.placement)
            << c.width << "x" << c.height << " on " << c.screenWidth << "x" << c.screenHeight;
    }
}

TEST(FirmwareLines, FourUpperCaseDigitsOrQuestionMarksForBoth) {
    struct Case {
        FirmwareVersions versions;
        const char* dsp;
        const char* uc;
    };
    // The mixed cases show that a 0 in either version turns both lines to question marks.
    const Case cases[] = {
        {{0x0103, 0x0207},
         "Receiver DSP firmware version 0x0103",
         "Receiver uC firmware version 0x0207"},
        {{0xABCD, 0x000F},
         "Receiver DSP firmware version 0xABCD",
         "Receiver uC firmware version 0x000F"},
        {{0x0103, 0}, "Receiver DSP firmware version ????", "Receiver uC firmware version ????"},
        {{0, 0x0207}, "Receiver DSP firmware version ????", "Receiver uC firmware version ????"},
        {{0, 0}, "Receiver DSP firmware version ????", "Receiver uC firmware version ????"},
    };
    for (const Case& c : cases) {
        const auto lines = FirmwareLines(c.versions);
        EXPECT_EQ(lines[0], c.dsp);
        EXPECT_EQ(lines[1], c.uc);
    }
}

TEST(ConsoleCommands, OnlyExitAndTheRestoreRunWhileDetecting) {
    // Walks every value from 0 to kConsoleCommandCount - 1, so any command added later is expected
    // to be refused unless it is one of these two.
    for (int i = 0; i < kConsoleCommandCount; ++i) {
        const auto command = static_cast<ConsoleCommand>(i);
        const bool runs = command == ConsoleCommand::Exit || command == ConsoleCommand::OpenConsole;
        EXPECT_EQ(IsRefusedWhileDetecting(command), !runs) << i;
    }
}

}  // namespace
}  // namespace q58
