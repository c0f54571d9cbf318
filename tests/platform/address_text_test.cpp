/*
 * Tests the text forms of receiver MAC addresses and IPv4 addresses: the vendor prefix check, the
 * strict rule for valid MAC text, parsing each hex group into a byte, upper-case MAC formatting,
 * and strict dotted-decimal IPv4 parsing. The round-trip tests tie each formatter to its parser,
 * so a change to one side that the other does not match fails there.
 */
#include "formats/address_text.h"

#include <gtest/gtest.h>

#include <string>

namespace q58 {
namespace {

// HasVendorPrefix looks at the first three bytes, so changing only the first byte is enough to
// fail it.
TEST(MacText, VendorPrefixTextLeadsEveryReceiverMac) {
    EXPECT_EQ(VendorPrefixText(), "02-51-58");
    EXPECT_TRUE(HasVendorPrefix({0x02, 0x51, 0x58, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(HasVendorPrefix({0x03, 0x51, 0x58, 0x00, 0x00, 0x00}));
}

TEST(MacText, ValidityRules) {
    const std::string prefix = VendorPrefixText();
    struct Case {
        std::string text;
        bool valid;
    };
    // Valid text is exactly 17 characters: the prefix, then three hex pairs, each after a hyphen,
    // in either case. Colons, a wrong length, a non-hex digit, a space, a doubled or misplaced
    // separator, and seventeen hyphens are all rejected.
    const Case cases[] = {
        {prefix + "-12-AB-cd", true},
        {prefix + "-00-00-00", true},
        {prefix + "-FF-ff-Ff", true},
        {"02:51:58:12:AB:cd", false},    // wrong separators
        {prefix + "-12-AB-c", false},    // 16 characters
        {prefix + "-12-AB-cd0", false},  // 18 characters
        {"03-51-58-12-AB-cd", false},    // another first octet
        {prefix + "-12-AG-cd", false},   // not a hex digit
        {prefix + "-12-AB -d", false},
        {prefix + "-12-AB--d", false},
        {prefix + "+12-AB-cd", false},  // separator after the prefix
        {"", false},
        {std::string(17, '-'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidMacText(c.text), c.valid) << '"' << c.text << '"';
    }
}

TEST(MacText, ParseReadsEachGroupAsHex) {
    // The lower-case "cd" reads as 0xCD, so parsing accepts either case, as the validity check
    // does.
    const MacAddress mac = ParseMacText(VendorPrefixText() + "-12-AB-cd");
    EXPECT_EQ(mac, (MacAddress{0x02, 0x51, 0x58, 0x12, 0xAB, 0xCD}));
}

TEST(MacText, FormatIsUpperCaseAndRoundTrips) {
    const MacAddress mac{0x02, 0x51, 0x58, 0x0a, 0xbc, 0xff};
    // The formatter's output must pass IsValidMacText, or the parse below would not be a
    // meaningful round trip.
    const std::string text = FormatMac(mac);
    EXPECT_EQ(text, "02-51-58-0A-BC-FF");
    ASSERT_TRUE(IsValidMacText(text));
    EXPECT_EQ(ParseMacText(text), mac);
}

TEST(Ipv4Text, FormatIsDottedDecimal) {
    EXPECT_EQ(FormatIpv4({192, 168, 1, 20}), "192.168.1.20");
    EXPECT_EQ(FormatIpv4({0, 0, 0, 0}), "0.0.0.0");
    EXPECT_EQ(FormatIpv4({255, 255, 255, 255}), "255.255.255.255");
}

TEST(Ipv4Text, ParseIsStrict) {
    struct Case {
        std::string text;
        std::optional<Ipv4Address> address;
    };
    // Leading zeros are accepted and read as decimal ("010" is 10, "009" is 9). Each part must be
    // 0 to 255, with exactly four non-empty parts, no surrounding spaces and no sign.
    const Case cases[] = {
        {"192.168.1.20", Ipv4Address{192, 168, 1, 20}},
        {"0.0.0.0", Ipv4Address{0, 0, 0, 0}},
        {"255.255.255.255", Ipv4Address{255, 255, 255, 255}},
        {"010.001.000.009", Ipv4Address{10, 1, 0, 9}},
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1234.1.1.1", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIpv4Text(c.text), c.address) << '"' << c.text << '"';
    }
}

TEST(Ipv4Text, FormatThenParseRoundTrips) {
    for (const Ipv4Address address :
         {Ipv4Address{1, 2, 3, 4}, Ipv4Address{10, 0, 0, 255}, Ipv4Address{127, 0, 0, 1}}) {
        EXPECT_EQ(ParseIpv4Text(FormatIpv4(address)), address);
    }
}

}  // namespace
}  // namespace q58
