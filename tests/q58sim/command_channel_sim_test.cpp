#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "config/command_channel.h"
#include "config/pid_table_channel.h"
#include "formats/address_text.h"
#include "formats/command_messages.h"
#include "q58sim/receiver_thread.h"
#include "q58sim/simulated_receiver.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// Both the receiver's status destination and the port ReceiverStatus listens on, so the confirming
// status in the first test arrives where the console reads.
constexpr std::uint16_t kSimStatusPort = 47120;

// Its status goes to the test's status port on loopback.
sim::ReceiverState ReportingToThisHost() {
    sim::ReceiverState state;
    state.network.statusDestIp = {127, 0, 0, 1};
    state.network.statusDestPort = kSimStatusPort;
    return state;
}

class CommandChannelSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(receiver.started()); }

    // Built as a member before SetUp runs, so SetUp only has to check that it started.
    sim::ReceiverThread receiver{ReportingToThisHost()};
};

TEST_F(CommandChannelSim, AnEchoedRfCommandIsConfirmedByTheNextStatus) {
    ReceiverStatus status;
    status.SetStatusPort(kSimStatusPort);
    status.SetReceiverIpText(receiver.host());
    status.OpenStatusSocket();
    ASSERT_TRUE(status.socket().isOpen());

    const RfSettings rf{.symbolRate = 30000, .frequency = 11006, .flags = 0x05};
    const RfSettingsCommand command = BuildRfSettingsCommand(rf);
    const CommandChannel channel(receiver.host(), kRfSettingsPort);

    std::vector<int> progress;
    // With no faults the first send is echoed, so the progress callback runs once, for attempt 1,
    // and records 20.
    ASSERT_TRUE(RetryExchange(
        kExchangeAttempts, [&] { return channel.send(command); },
        [&](int attempt) { progress.push_back(20 * attempt); }));
    EXPECT_EQ(progress, std::vector<int>{20});

    // After confirmByStatus, the status packet must carry the sent symbol rate, frequency and LNB
    // flags.
    ASSERT_TRUE(confirmByStatus(status));
    EXPECT_EQ(status.packet().symbolRate(), rf.symbolRate);
    EXPECT_EQ(status.packet().frequency(), rf.frequency);
    EXPECT_EQ(status.packet().lnbFlags(), rf.flags);
}

TEST_F(CommandChannelSim, TheRetryLoopOutlastsLostEchoesAndStopsAtTheFirstGoodOne) {
    // The first two echoes are dropped, so the third attempt succeeds. Progress 7, 14, 21 shows
    // the callback ran for attempts 1 to 3 and no further.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 2; });
    const ResetCommand command = BuildResetCommand();
    const CommandChannel channel(receiver.host(), kResetPort);

    std::vector<int> progress;
    EXPECT_TRUE(RetryExchange(
        kExchangeAttempts, [&] { return channel.send(command); },
        [&](int attempt) { progress.push_back(7 * attempt); }));
    EXPECT_EQ(progress, (std::vector<int>{7, 14, 21}));
}

TEST_F(CommandChannelSim, FaultyEchoesFail) {
    const RfSettingsCommand command = BuildRfSettingsCommand({27500, 12345, 0x01});
    const CommandChannel channel(receiver.host(), kRfSettingsPort);

    // Each fault is set on its own and must make one send fail: a byte changed at offset 3, a
    // short echo, a long echo, an echo 1300 ms late, or an echo from another port.
    const std::vector<std::function<void(sim::ReceiverFaults&)>> faults = {
        [](sim::ReceiverFaults& f) {
            f.corruptReplies = 1;
            f.corruptOffset = 3;
        },
        [](sim::ReceiverFaults& f) { f.shortReplies = 1; },
        [](sim::ReceiverFaults& f) { f.longReplies = 1; },
        [](sim::ReceiverFaults& f) { f.replyDelayMs = 1300; },
        [](sim::ReceiverFaults& f) { f.replyFromOtherPort = true; },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        receiver.SetFaults(faults[i]);
        EXPECT_FALSE(channel.send(command)) << "fault " << i;
    }
    // SetFaults with no argument resets the faults, after which the same command goes through.
    receiver.SetFaults();
    EXPECT_TRUE(channel.send(command));
}

TEST_F(CommandChannelSim, DownloadUploadAndDownloadAgainRoundTripsTheTable) {
    PidTableChannel channel;
    channel.host = receiver.host();
    ASSERT_TRUE(channel.download());
    // A first download must reproduce the table the receiver holds.
    EXPECT_EQ(channel.table.entries, receiver.state().pidTable.entries);

    PidTable table;
    table.entries[0].pidWord = kPidWordMpeFlag | 0x0100;
    table.entries[9].pidWord = kPidWordMpeFlag | 8190;
    channel.table = table;
    ASSERT_TRUE(channel.upload());
    // After upload the channel's table header is expected to read 0x00 0x02.
    EXPECT_EQ(channel.table.header, (std::array<std::uint8_t, 2>{0x00, 0x02}));

    // The local table is cleared first, so only the second download can make the entries match
    // what was uploaded.
    channel.table = PidTable{};
    ASSERT_TRUE(channel.download());
    EXPECT_EQ(channel.table.entries, table.entries);
}

TEST_F(CommandChannelSim, AFaultyTransferFailsAndKeepsTheTable) {
    PidTableChannel channel;
    channel.host = receiver.host();
    PidTable kept;
    kept.entries[4].pidWord = 0x0044;
    channel.table = kept;

    // A short reply makes the download fail and leaves the local table exactly as it was, header
    // included.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.shortReplies = 1; });
    EXPECT_FALSE(channel.download());
    EXPECT_EQ(channel.table, kept);

    // The echo's header is checked like every other byte.
    receiver.SetFaults([](sim::ReceiverFaults& f) {
        f.corruptReplies = 1;
        f.corruptOffset = 1;
    });
    // One byte changed at offset 1, inside the echoed header, fails the upload, and the entries
    // stay as they were kept.
    EXPECT_FALSE(channel.upload());
    EXPECT_EQ(channel.table.entries, kept.entries);
}

}  // namespace
}  // namespace q58
