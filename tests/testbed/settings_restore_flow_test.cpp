/*
 * Restores a settings file onto a single bed receiver from inside the console namespace. The file
 * names a new address, status port and gateway. The test then checks the receiver's address and
 * state, the console's selection and status port, and the neighbour table.
 */
#include <gtest/gtest.h>

#include "devices/host_network_utils.h"
#include "platform/progress_reporter.h"
#include "q58bed/bed_receivers.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/settings_files.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "testbed/bed_test.h"

namespace q58::test {
namespace {

constexpr std::uint16_t kStatusPort = 6516;
constexpr std::uint16_t kNewStatusPort = 8309;
constexpr Ipv4Address kNewAddress{10, 58, 1, 77};

using SettingsRestoreFlow = BedTest;

// A file that names another address on the bridge moves the receiver there: the commands reach
// it at its old address, the console follows it to the new one, and the neighbour entry that
// pointed the old address at its MAC is gone.
TEST_F(SettingsRestoreFlow, MovesTheReceiverOnTheBridgeAndLeavesNoNeighbourEntry) {
    ASSERT_TRUE(bed.Up(1)) << bed.error();
    BedReceivers receivers(bed);
    sim::ReceiverState initial = bed.StateFor(0);
    initial.network.statusDestPort = kStatusPort;
    ASSERT_TRUE(receivers.Start(0, initial));
    const Ipv4Address oldAddress = bed.host(0).address;
    const MacAddress mac = bed.host(0).mac;

    TempDir dir;
    ScriptedPrompts prompts;
    const ScopedNetns inConsole = bed.EnterConsole();
    ASSERT_TRUE(inConsole.entered());
    // The console state gets the temporary directory as its path.
    ConsoleState state(dir.path());
    HeadlessConsole console(state);
    state.AddDevice(oldAddress, mac, kStatusPort);
    state.SetSelectedIndex(0);
    console.ApplySelection();
    console.BindStatusPort(kStatusPort);
    // The console must be receiving current status from the old address before the restore starts.
    ASSERT_TRUE(PumpEventsUntil([&] { return state.receiverStatus().IsCurrent(); }));
    // Restoring must remove this entry; the check for it comes at the end.
    ASSERT_TRUE(AddStaticArpEntry(oldAddress, mac));
    ASSERT_FALSE(bed.PermanentNeighbours().empty());

    SettingsRecord record;
    record.network = initial.network;
    record.network.receiverIp = kNewAddress;
    record.network.statusDestPort = kNewStatusPort;
    record.network.defaultGateway = {10, 58, 1, 254};
    // The RF and PID values only need to be valid and written out; the test checks none of them.
    record.network.options = 0;
    record.rf = {.symbolRate = 30000, .frequency = 11006, .flags = kLnbPowerOn};
    record.pidTable.entries[2].pidWord = kPidWordMpeFlag | 0x0200;
    const auto path = dir / "moved.Q58";
    ASSERT_TRUE(WriteSettingsFile(record, path));

    SilentProgress progress;
    EXPECT_TRUE(RestoreSettingsFrom(console, path, progress));
    EXPECT_EQ(prompts.shown(), (std::vector<Prompt>{{"Settings restored successfully", "Success",
                                                     PromptIcon::Information, PromptButtons::Ok}}));
    EXPECT_EQ(bed.AddressesOf(0), std::vector<Ipv4Address>{kNewAddress});
    // The gateway reaching the receiver's own state shows the network command was applied, not
    // just acknowledged.
    EXPECT_EQ(receivers.StateOf(0).network.defaultGateway, record.network.defaultGateway);
    EXPECT_EQ(state.selectedEntry()->ipAddress, kNewAddress);
    // The console re-binds to the port named in the file, which shows it followed the receiver.
    EXPECT_EQ(state.receiverStatus().statusPort(), kNewStatusPort);
    EXPECT_TRUE(bed.PermanentNeighbours().empty());
}

}  // namespace
}  // namespace q58::test
