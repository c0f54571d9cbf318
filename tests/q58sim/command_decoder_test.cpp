/*
 * Checks the simulator's decoders against the console's own message builders. Each settings
 * message and PID-table image built by the console must decode to the values sent. Fixed messages
 * are recognised only in their exact form, and input of any other length is refused. The decoders
 * return an optional that is empty when they refuse the input.
 */
#include "q58sim/command_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace q58::sim {
namespace {

TEST(CommandDecoderTest, NetworkSettingsRoundTripThroughTheConsoleBuilder) {
    const NetworkSettings sent{.statusDestIp = {192, 168, 1, 20},
                               .subnetMask = {255, 255, 0, 0},
                               .defaultGateway = {192, 168, 1, 1},
                               .destUdpPort = 0xBEEF,
                               .receiverIp = {192, 168, 7, 9},
                               .statusDestPort = 8309,
                               .code = 5,
                               .options = 0x05};
    // Every field has a non-default value, so a field decoded from the wrong place fails the
    // comparison.
    EXPECT_EQ(DecodeNetworkSettings(BuildNetworkSettingsCommand(sent)), sent);
}

TEST(CommandDecoderTest, RfSettingsRoundTripThroughTheConsoleBuilder) {
    const RfSettings sent{.symbolRate = 27500, .frequency = 21500, .flags = 0x07, .code = 8};
    EXPECT_EQ(DecodeRfSettings(BuildRfSettingsCommand(sent)), sent);
}

TEST(CommandDecoderTest, PidTableUploadKeepsEveryBitAsSent) {
    PidTable sent;
    sent.header = {0x00, 0x02};
    sent.entries[0] = {.opaque = {1, 2, 3, 4}, .word = 0xA55A, .pidWord = 0x2000 | 100};
    // Entry 5 sets both top bits of the pid word alongside PID 8190.
    sent.entries[5] = {.opaque = {}, .word = 0, .pidWord = 0xC000 | 8190};
    // An empty entry with its top bits set stays as sent; normalising is the console's rule.
    sent.entries[7].pidWord = 0xFFFF;
    const auto decoded = DecodePidTableUpload(BuildPidTableImage(sent));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, sent);
}

TEST(CommandDecoderTest, RecognisesTheFixedMessages) {
    EXPECT_TRUE(IsPidTableRequest(BuildPidTableRequest()));
    EXPECT_TRUE(IsResetCommand(BuildResetCommand()));
    // Near misses must fail: a four-byte message that is not the reset command, the request
    // followed by one more byte, and a different two-byte request.
    const std::vector<std::uint8_t> almostReset{0x34, 0x13, 0x81, 0x49};
    const std::vector<std::uint8_t> requestAndMore{0x00, 0x01, 0x00};
    const std::vector<std::uint8_t> otherRequest{0x00, 0x02};
    EXPECT_FALSE(IsResetCommand(almostReset));
    EXPECT_FALSE(IsPidTableRequest(requestAndMore));
    EXPECT_FALSE(IsPidTableRequest(otherRequest));
}

TEST(CommandDecoderTest, EveryOtherLengthIsRefused) {
    // No decoder may accept any of these lengths, whatever the content; here every byte is 0x11.
    for (const std::size_t length : {0u, 1u, 5u, 7u, 21u, 23u, 129u, 131u}) {
        const std::vector<std::uint8_t> bytes(length, 0x11);
        SCOPED_TRACE(length);
        EXPECT_FALSE(DecodeNetworkSettings(bytes).has_value());
        EXPECT_FALSE(DecodeRfSettings(bytes).has_value());
        EXPECT_FALSE(DecodePidTableUpload(bytes).has_value());
        EXPECT_FALSE(IsResetCommand(bytes));
    }
}

}  // namespace
}  // namespace q58::sim
