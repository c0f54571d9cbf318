/*
 * Tests ConsoleState's address-availability rules and the files the console writes on exit: the
 * default settings record and the saved device list. ConsoleFiles works in a temporary directory.
 * StoreStatus feeds a status built by the simulated receiver into the state, SelectReceiverAt sets
 * up a selected entry and its status port, and SaveConsoleFiles then decides which of the two
 * files to write. The FillSettingsFromStatus tests check the serialized record byte by byte, and
 * files cut short must read as absent.
 */
#include "session/console_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "formats/atomic_file.h"
#include "formats/byte_order.h"
#include "platform/tick.h"
#include "q58sim/receiver_state.h"
#include "session/exit_saver.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using test::ScriptedPrompts;
using test::TempDir;

// Two host interfaces in different subnets, so the subnet rule is tested against each mask
// separately.
constexpr Ipv4Address kHostA = {192, 168, 10, 5};
constexpr Ipv4Address kMaskA = {255, 255, 255, 0};
constexpr Ipv4Address kHostB = {10, 1, 0, 1};
constexpr Ipv4Address kMaskB = {255, 255, 0, 0};

// Writes the bytes exactly as given, which lets a test leave a file cut short on purpose.
void WriteRaw(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class AddressAvailability : public ::testing::Test {
protected:
    // Two receivers in kHostA's subnet, with the second one selected, plus both host address and
    // mask pairs.
    AddressAvailability() {
        state.AddDevice({192, 168, 10, 20}, {0x02, 0x51, 0x58, 0, 0, 1}, 6516);
        state.AddDevice({192, 168, 10, 21}, {0x02, 0x51, 0x58, 0, 0, 2}, 6516);
        state.SetSelectedIndex(1);
        HostAddressList hosts;
        hosts.addresses = {kHostA, kHostB};
        hosts.masks = {kMaskA, kMaskB};
        hosts.count = 2;
        state.SetHostAddresses(hosts);
    }

    ConsoleState state;
};

TEST_F(AddressAvailability, FollowsTheFourRules) {
    struct Case {
        const char* what;
        Ipv4Address address;
        bool available;
    };
    const Case cases[] = {
        {"another receiver's address", {192, 168, 10, 20}, false},
        {"the selected receiver's own address, in a host subnet", {192, 168, 10, 21}, true},
        {"a host's own address", kHostA, false},
        {"the second host's own address", kHostB, false},
        {"free, in the first host's subnet", {192, 168, 10, 99}, true},
        {"free, in the second host's subnet", {10, 1, 200, 3}, true},
        {"outside every host subnet", {192, 168, 11, 99}, false},
        {"outside, though close to the second", {10, 2, 0, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state.IsAddressAvailable(c.address), c.available) << c.what;
    }
}

TEST_F(AddressAvailability, IsNeverTrueWithoutHostAddresses) {
    HostAddressList none = state.hostAddresses();
    none.count = 0;
    state.SetHostAddresses(none);
    // With no hosts no subnet can match, so even the selected receiver's own address is refused.
    EXPECT_FALSE(state.IsAddressAvailable({192, 168, 10, 99}));
    EXPECT_FALSE(state.IsAddressAvailable({192, 168, 10, 21}));
}

TEST_F(AddressAvailability, IgnoresSlotsBeyondTheValidEntriesAndHosts) {
    DeviceList devices = state.devices();
    devices.count = 1;  // slot 1 keeps 192.168.10.21
    state.SetDevices(devices);
    state.SetSelectedIndex(0);
    // The slot past count no longer counts as another receiver's address.
    EXPECT_TRUE(state.IsAddressAvailable({192, 168, 10, 21}));
    HostAddressList hosts = state.hostAddresses();
    hosts.count = 1;  // the second pair no longer counts
    state.SetHostAddresses(hosts);
    EXPECT_FALSE(state.IsAddressAvailable({10, 1, 200, 3}));
}

class ConsoleFiles : public ::testing::Test {
protected:
    // The state is given the temporary directory, so both file names resolve inside it.
    ConsoleFiles() : state(dir.path()) {}

    std::filesystem::path DefaultPath() const { return dir / kDefaultSettingsFileName; }
    std::filesystem::path ListPath() const { return dir / kDeviceListFileName; }

    // A status from a simulated receiver's own datagram layout, accepted now.
    void StoreStatus(const sim::ReceiverState& receiver) {
        const StatusDatagram datagram = sim::BuildStatusDatagram(receiver);
        // The status must be accepted, because the tests after this rely on a fresh status being
        // present.
        ASSERT_TRUE(state.receiverStatus().StoreStatus(datagram));
    }

    void SelectReceiverAt(const Ipv4Address& address, std::uint16_t port) {
        // Entry 0 is a filler so that the selected receiver sits at index 1, which the device-list
        // file must record.
        state.AddDevice({10, 0, 0, 1}, {0x02, 0x51, 0x58, 0, 0, 9}, 6516);
        state.AddDevice(address, {0x02, 0x51, 0x58, 0, 0, 1}, port);
        state.SetSelectedIndex(1);
        // This port reappears as statusDestPort in the written default record.
        state.receiverStatus().SetStatusPort(port);
    }

    TempDir dir;
    // Records any prompt shown, so a test can check that none was.
    ScriptedPrompts prompts;
    ConsoleState state;
};

TEST_F(ConsoleFiles, OnlyAWholeDefaultFileCountsAsLoaded) {
    SettingsRecord record;
    record.rf.symbolRate = 27500;
    record.network.statusDestPort = 8309;
    const auto bytes = SerializeSettingsRecord(record);

    state.LoadDefaultSettings();
    EXPECT_FALSE(state.appliedSettings().defaultLoaded) << "missing";

    // A cut file leaves the record default-valued and defaultLoaded false, rather than a mix of
    // file contents and defaults.
    WriteRaw(DefaultPath(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 157));
    state.LoadDefaultSettings();
    EXPECT_FALSE(state.appliedSettings().defaultLoaded) << "one byte short";
    EXPECT_EQ(state.appliedSettings().record, SettingsRecord{}) << "nothing partial is used";

    WriteRaw(DefaultPath(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    state.LoadDefaultSettings();
    EXPECT_TRUE(state.appliedSettings().defaultLoaded);
    EXPECT_EQ(state.appliedSettings().record, record);
}

TEST_F(ConsoleFiles, FillTableTakesEachBlockFromTheStatus) {
    sim::ReceiverState receiver;
    receiver.network.statusDestIp = {192, 168, 10, 1};
    receiver.network.subnetMask = {255, 255, 255, 0};
    receiver.network.defaultGateway = {192, 168, 10, 254};
    receiver.network.destUdpPort = 0x2329;
    receiver.network.receiverIp = {192, 168, 10, 77};  // not used: the entry's address is
    receiver.network.code = 0x15;
    receiver.network.options = 0x07;
    // Multi-byte values have distinct bytes, so the little-endian order is visible in the expected
    // bytes below.
    receiver.rf = {.symbolRate = 0x6B6C, .frequency = 0x3039, .flags = 0x05, .code = 0x33};
    receiver.pidTable.entries[0].pidWord = 0x2100;
    receiver.pidTable.entries[15].pidWord = 0x0123;
    ASSERT_NO_FATAL_FAILURE(StoreStatus(receiver));
    AppliedSettings applied;
    // A preset header and entry 3 show which parts of the PID block the fill keeps and which it
    // overwrites.
    applied.record.pidTable.header = {0xAA, 0xBB};
    applied.record.pidTable.entries[3].opaque = {1, 2, 3, 4};
    applied.record.pidTable.entries[3].word = 0x5555;

    // The address and port passed here, not the status, supply the receiver IP and the status
    // port.
    FillSettingsFromStatus(applied, state.receiverStatus().packet(), {192, 168, 10, 21}, 8309);
    const auto bytes = SerializeSettingsRecord(applied.record);

    // The 22-byte network block holds the status destination, mask and gateway, then port 0x2329
    // stored low byte first and the entry's address. After those come port 8309 = 0x2075 as 0x75
    // 0x20, the code 0x15, and options stored as 0x04 although the status had 0x07.
    const std::vector<std::uint8_t> network(bytes.begin(), bytes.begin() + 22);
    EXPECT_EQ(network, (std::vector<std::uint8_t>{192, 168, 10,   1,    255,  255,  255, 0,
                                                  192, 168, 10,   254,  0x29, 0x23, 192, 168,
                                                  10,  21,  0x75, 0x20, 0x15, 0x04}));
    // The 6-byte RF block holds the rate and frequency low byte first, the flags as reported, and
    // a code written as 0x08 rather than the 0x33 the receiver held.
    const std::vector<std::uint8_t> rf(bytes.begin() + 22, bytes.begin() + 28);
    EXPECT_EQ(rf, (std::vector<std::uint8_t>{0x6C, 0x6B, 0x39, 0x30, 0x05, 0x08}));
    EXPECT_EQ(bytes[28], 0xAA) << "PID header left as it was";
    EXPECT_EQ(bytes[29], 0xBB);
    // Each 8-byte entry from offset 30 gets its first six bytes zeroed, which wipes entry 3's
    // preset, and its last two set little-endian from the status slot. Entry 15's word therefore
    // sits at 30 + 120 + 6 = 156.
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const std::size_t at = 30 + 8 * i;
        for (std::size_t b = 0; b < 6; ++b) {
            EXPECT_EQ(bytes[at + b], 0) << "entry " << i << " byte " << b;
        }
        EXPECT_EQ(GetLe16(bytes, at + 6), state.receiverStatus().packet().pidSlot(i)) << i;
    }
    EXPECT_EQ(GetLe16(bytes, 30 + 6), 0x2100);
    EXPECT_EQ(GetLe16(bytes, 30 + 8 * 15 + 6), 0x0123);
}

TEST_F(ConsoleFiles, FillTableLeavesAppliedBlocksAlone) {
    ASSERT_NO_FATAL_FAILURE(StoreStatus(sim::ReceiverState{}));
    AppliedSettings applied;
    NetworkSettings sent;
    sent.receiverIp = {10, 9, 8, 7};
    applied.ApplyNetwork(sent);
    RfSettings rf{.symbolRate = 1, .frequency = 2, .flags = 3};
    applied.ApplyRf(rf);
    const SettingsRecord before = applied.record;

    // Applied blocks keep what was sent, and only the PID block, which was never applied, is taken
    // from the status.
    FillSettingsFromStatus(applied, state.receiverStatus().packet(), {1, 2, 3, 4}, 6516);
    EXPECT_EQ(applied.record.network, before.network);
    EXPECT_EQ(applied.record.rf, before.rf);
    EXPECT_NE(applied.record.pidTable, before.pidTable) << "the PID block was not applied";
}

TEST_F(ConsoleFiles, FreshStatusWithoutDefaultWritesBothFiles) {
    SelectReceiverAt({127, 0, 0, 81}, 8309);
    ASSERT_NO_FATAL_FAILURE(StoreStatus(sim::ReceiverState{}));

    // A fresh status makes the settings known even without a loaded default.
    const ExitOutcome outcome = SaveConsoleFiles(state);
    EXPECT_TRUE(outcome.settingsKnown);
    EXPECT_TRUE(outcome.defaultWritten);
    EXPECT_TRUE(outcome.deviceListWritten);

    const auto written = ReadSettingsFile(DefaultPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->network.receiverIp, (Ipv4Address{127, 0, 0, 81}));
    EXPECT_EQ(written->network.statusDestPort, 8309);
    // The RF code is written as 8 here too, and the PID header as zeros.
    EXPECT_EQ(written->rf.code, 8);
    EXPECT_EQ(written->pidTable.header, (std::array<std::uint8_t, 2>{0, 0}));
    const auto list = ReadDeviceListFile(ListPath());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex, 1u);
    EXPECT_EQ(list->devices, state.devices());
}

TEST_F(ConsoleFiles, SilentReceiverWithoutDefaultStillKeepsTheDeviceList) {
    SelectReceiverAt({127, 0, 0, 81}, 8309);

    const ExitOutcome outcome = SaveConsoleFiles(state);
    EXPECT_FALSE(outcome.settingsKnown);
    EXPECT_FALSE(outcome.defaultWritten);
    EXPECT_FALSE(std::filesystem::exists(DefaultPath())) << "nothing is known to write";
    EXPECT_TRUE(outcome.deviceListWritten);
    const auto list = ReadDeviceListFile(ListPath());
    ASSERT_TRUE(list) << "a list found or edited since start-up is not lost";
    EXPECT_EQ(list->devices, state.devices());
    EXPECT_EQ(list->selectedIndex, 1u);
}

TEST_F(ConsoleFiles, SilentReceiverWithAConfirmedSendWritesBoth) {
    SelectReceiverAt({127, 0, 0, 81}, 8309);
    // A confirmed send of one block is enough to write the default without any status.
    state.appliedSettings().ApplyRf({.symbolRate = 30000, .frequency = 11006, .flags = 5});

    const ExitOutcome outcome = SaveConsoleFiles(state);
    EXPECT_TRUE(outcome.defaultWritten);
    EXPECT_TRUE(outcome.deviceListWritten);
    const auto written = ReadSettingsFile(DefaultPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->rf.symbolRate, 30000);
}

TEST_F(ConsoleFiles, StaleStatusCountsAsSilent) {
    // Time is faked from 1000 so that the status age can be set exactly.
    ScopedFakeClock clock(1000);
    SelectReceiverAt({127, 0, 0, 81}, 8309);
    ASSERT_NO_FATAL_FAILURE(StoreStatus(sim::ReceiverState{}));
    // A status exactly kStatusFreshMs old already counts as stale.
    clock.Advance(kStatusFreshMs);

    const ExitOutcome outcome = SaveConsoleFiles(state);
    EXPECT_FALSE(outcome.defaultWritten);
    EXPECT_TRUE(outcome.deviceListWritten);
}

TEST_F(ConsoleFiles, LoadedDefaultIsWrittenBackUnchangedApartFromAppliedBlocks) {
    SettingsRecord loaded;
    loaded.network.receiverIp = {192, 168, 1, 50};
    loaded.network.statusDestPort = 9077;
    loaded.rf = {.symbolRate = 22000, .frequency = 10832, .flags = 1, .code = 8};
    loaded.pidTable.header = {0x00, 0x02};
    loaded.pidTable.entries[0].pidWord = 0x2064;
    ASSERT_TRUE(WriteSettingsFile(loaded, DefaultPath()));
    state.LoadDefaultSettings();
    ASSERT_TRUE(state.appliedSettings().defaultLoaded);
    // A fresh status of other values must not leak into the record.
    SelectReceiverAt({127, 0, 0, 81}, 8309);
    ASSERT_NO_FATAL_FAILURE(StoreStatus(sim::ReceiverState{}));

    ASSERT_TRUE(SaveConsoleFiles(state).defaultWritten);
    EXPECT_EQ(ReadSettingsFile(DefaultPath()), loaded) << "unchanged without a confirmed send";

    const RfSettings sent{.symbolRate = 30000, .frequency = 11006, .flags = 5, .code = 8};
    // Applying one block after the first save changes only that block in the next write.
    state.appliedSettings().ApplyRf(sent);
    ASSERT_TRUE(SaveConsoleFiles(state).defaultWritten);
    SettingsRecord expected = loaded;
    expected.rf = sent;
    EXPECT_EQ(ReadSettingsFile(DefaultPath()), expected) << "only the applied block changed";
}

TEST_F(ConsoleFiles, WithoutAListOfItsOwnTheNextStartDetectsAgain) {
    state.appliedSettings().ApplyRf({.symbolRate = 30000, .frequency = 11006, .flags = 5});
    struct Case {
        const char* what;
        bool detecting;
        bool listLoaded;
        std::uint32_t devices;
        bool written;
    };
    // The list is written only when the console has a list of its own, either read at start-up or
    // found by a finished detection with at least one receiver. The applied RF block makes the
    // default written in every case.
    const Case cases[] = {
        {"exit during the start-up detection", true, false, 0, false},
        {"the detection found nothing", false, false, 0, false},
        {"the detection found a receiver", false, false, 1, true},
        {"a saved list emptied since", false, true, 0, true},
    };
    for (const Case& c : cases) {
        // Removing the file first means exists() below reflects only this save.
        std::filesystem::remove(ListPath());
        state.SetDetecting(c.detecting);
        // Once read at start-up a list stays loaded, so those cases come last.
        if (c.listLoaded) {
            // Taking an empty list as read already marks a list as loaded.
            state.TakeSavedDeviceList({});
        }
        state.SetDevices({});
        for (std::uint32_t i = 0; i < c.devices; ++i) {
            state.AddDevice({127, 0, 0, 81}, {0x02, 0x51, 0x58, 0, 0, 1}, 6516);
        }
        const ExitOutcome outcome = SaveConsoleFiles(state);
        EXPECT_TRUE(outcome.defaultWritten) << c.what;
        EXPECT_EQ(outcome.deviceListWritten, c.written) << c.what;
        EXPECT_EQ(std::filesystem::exists(ListPath()), c.written) << c.what;
    }
}

TEST_F(ConsoleFiles, UnwritableFilesAreSkippedWithoutAMessage) {
    // Two directory levels that do not exist, so neither file can be created.
    ConsoleState nowhere(dir / "missing" / "deeper");
    nowhere.AddDevice({127, 0, 0, 81}, {0x02, 0x51, 0x58, 0, 0, 1}, 6516);
    nowhere.appliedSettings().ApplyRf({.symbolRate = 30000, .frequency = 11006, .flags = 5});
    const ExitOutcome outcome = SaveConsoleFiles(nowhere);
    EXPECT_TRUE(outcome.settingsKnown);
    EXPECT_FALSE(outcome.defaultWritten);
    EXPECT_FALSE(outcome.deviceListWritten);
    // A failed write shows no prompt.
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(ConsoleFiles, ShortDeviceListReadsAsAbsent) {
    DeviceListFile file;
    file.devices.Append({127, 0, 0, 81}, {0x02, 0x51, 0x58, 0, 0, 1}, 6516);
    const auto bytes = SerializeDeviceListFile(file);
    // A list file one byte short reads as absent, while the whole file reads back equal to what
    // was serialized.
    WriteRaw(ListPath(), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_FALSE(state.ReadSavedDeviceList());
    WriteRaw(ListPath(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(state.ReadSavedDeviceList(), file);
}

}  // namespace
}  // namespace q58
