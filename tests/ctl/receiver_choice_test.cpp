/*
 * Checks ChooseReceiver on a list of three receivers, two of which share an address. No text, or
 * the word selected, gives the saved selection; an index, a MAC with dashes or colons in either
 * case, or a unique IPv4 address names one entry; any other text gives no index and an error that
 * says why.
 */
#include "ctl/receiver_choice.h"

#include <gtest/gtest.h>

namespace q58::ctl {
namespace {

// Indices run from 0 to 2; entry 1's MAC ends in AB, so the cases can test upper and lower case.
DeviceListFile ThreeReceivers(std::uint32_t selected) {
    DeviceListFile list;
    list.selectedIndex = selected;
    list.devices.Append({127, 0, 0, 61}, {0x02, 0x51, 0x58, 0, 0, 1}, 6516);
    list.devices.Append({127, 0, 0, 62}, {0x02, 0x51, 0x58, 0, 0, 0xAB}, 6516);
    // Detection may list one address twice; the console then warns.
    list.devices.Append({127, 0, 0, 62}, {0x02, 0x51, 0x58, 0, 0, 3}, 8309);
    return list;
}

TEST(ReceiverChoice, NamesAReceiverByIndexMacOrAddressAndDefaultsToTheSelectedOne) {
    const DeviceListFile list = ThreeReceivers(1);
    struct Case {
        std::optional<std::string> text;
        std::size_t index;
    };
    const Case cases[] = {
        {std::nullopt, 1},        {"selected", 1},          {"0", 0},          {"2", 2},
        {"02-51-58-00-00-AB", 1}, {"02:51:58:00:00:ab", 1}, {"127.0.0.61", 0},
    };
    for (const Case& c : cases) {
        const ReceiverChoice choice = ChooseReceiver(list, c.text);
        ASSERT_TRUE(choice.index) << c.text.value_or("(none)") << ": " << choice.error;
        EXPECT_EQ(*choice.index, c.index) << c.text.value_or("(none)");
    }
    // selectedIndex 7 is past the three entries, so the default falls back to index 0.
    EXPECT_EQ(ChooseReceiver(ThreeReceivers(7), std::nullopt).index, 0u)
        << "a saved index beyond the list selects the first, as the console does";
}

TEST(ReceiverChoice, SaysWhyNoReceiverIsChosen) {
    const DeviceListFile list = ThreeReceivers(0);
    struct Case {
        std::optional<std::string> text;
        const char* error;
    };
    const Case cases[] = {
        {"3", "No receiver at index 3: the device list holds 3"},
        {"02-51-58-00-00-09", "No receiver 02-51-58-00-00-09 in the device list"},
        {"127.0.0.99", "No receiver at 127.0.0.99 in the device list"},
        {"127.0.0.62", "127.0.0.62 is listed for more than one receiver"},
        {"02-51-58-00-00", "RECEIVER must be a MAC address, an IPv4 address"},
        {"02-51-58:00:00:01", "RECEIVER must be"},
        {"-1", "RECEIVER must be"},
        {"", "RECEIVER must be"},
    };
    for (const Case& c : cases) {
        const ReceiverChoice choice = ChooseReceiver(list, c.text);
        EXPECT_FALSE(choice.index) << *c.text;
        EXPECT_NE(choice.error.find(c.error), std::string::npos) << choice.error;
    }
    // An empty list refuses even the default choice and points to detect --save.
    const ReceiverChoice empty = ChooseReceiver(DeviceListFile{}, std::nullopt);
    EXPECT_FALSE(empty.index);
    EXPECT_NE(empty.error.find("q58ctl detect --save"), std::string::npos);
}

}  // namespace
}  // namespace q58::ctl
