// ConnectionFormat's address text: RFC 5952's canonical form of IPv6 addresses, zones, IPv4-mapped and IPv4 ones.
#include <gtest/gtest.h>
#include "AddressPairs.h"
#include "app/ConnectionFormat.h"

namespace {
// An address given in any form the system reads (upper case, leading zeros, uncompressed), a zone after %, and the
// one text it is to read as.
struct TextCase {
    // SCOPED_TRACE prints this name with a failure, since each case runs inside the same loop.
    const char* name;
    const char* given;
    const char* canonical;
};

// The expected texts are compared character by character, so each must already be in canonical
// form. A new row may spell the given side in whatever way ReadAddress can parse.
const TextCase kTextCases[] = {
    {"leading zeros dropped, the zero run shortened", "2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
    {"the unspecified address", "0:0:0:0:0:0:0:0", "::"},
    {"the loopback", "0:0:0:0:0:0:0:1", "::1"},
    {"of two equal zero runs the first", "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
    {"the longest zero run, not the first", "2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
    {"one zero group stays", "2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
    {"upper case turns lower", "2001:DB8:AAAA:BBBB:CCCC:DDDD:EEEE:FFFF", "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff"},
    {"an IPv4-mapped address ends in its dotted quad", "0:0:0:0:0:FFFF:C000:0201", "::ffff:192.0.2.1"},
    {"a link-local address with its zone", "fe80:0:0:0:0:0:0:1%12", "fe80::1%12"},
    {"the zone in full", "FE80::ABCD%4294967295", "fe80::abcd%4294967295"},
    {"a zero run at the end", "1:0:0:0:0:0:0:0", "1::"},
    {"a zero run of two at the end", "1:2:3:4:5:6:0:0", "1:2:3:4:5:6::"},
    {"a zero run within the groups", "2001:db8:0:0:0:0:2:1", "2001:db8::2:1"},
    {"no zero group", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    {"groups keep inner zeros", "2001:db8:100:1000:10:1:a0:b00", "2001:db8:100:1000:10:1:a0:b00"},
    {"an IPv4-compatible address reads as hexadecimal", "::192.0.2.1", "::c000:201"},
    {"a translated address reads as hexadecimal", "::ffff:0:192.0.2.1", "::ffff:0:c000:201"},
    {"an IPv4 address as a dotted quad", "192.0.2.1", "192.0.2.1"},
    {"the highest IPv4 address", "255.255.255.255", "255.255.255.255"},
};

// Sends an address through both directions, text to binary by ReadAddress and binary to text by
// FormatAddress, so the result depends only on the address and not on how it was spelled.
std::string Text(const char* given)
{
    const TextAddress read = ReadAddress(given);
    char text[ConnectionFormat::kAddressTextSize];
    // The buffer starts full of x's and without a NUL, so the text ends properly only if
    // FormatAddress writes the terminator itself. With zeroed memory a forgotten one would go
    // unnoticed.
    std::memset(text, 'x', sizeof(text));
    // The return type makes a std::string of the result here, before the local buffer goes out of
    // scope.
    return ConnectionFormat::FormatAddress(read.family, read.address, read.zone, text);
}
}

TEST(ConnectionFormat, EveryAddressReadsInItsOneCanonicalText)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.canonical, Text(c.given));
    }
}

TEST(ConnectionFormat, TheLongestTextFitsTheAddressBuffer)
{
    // Eight groups of four digits and seven colons make 39 characters, the % one more and the ten
    // digits of the highest 32-bit zone bring it to 50.
    const std::string longest = Text("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295");
    EXPECT_EQ(50u, longest.size());
    // Strictly less, because the terminating NUL needs a place as well: 50 characters take 51
    // bytes.
    EXPECT_LT(longest.size(), static_cast<size_t>(ConnectionFormat::kAddressTextSize));
}

// Two addresses as their texts read compare as the pairs say: ascending, and the other way round descending.
TEST(ConnectionFormat, AddressesCompareIpv4FirstThenAsNumbersThenByZone)
{
    for (const AddressPair& pair : kAddressPairs) {
        SCOPED_TRACE(pair.name);
        const TextAddress lower = ReadAddress(pair.lower);
        const TextAddress higher = ReadAddress(pair.higher);
        // Equal texts mark a pair that must tie. Then 0 is expected in both directions instead of
        // -1 and 1.
        const int tie = std::string(pair.lower) == pair.higher;
        EXPECT_EQ(tie ? 0 : -1, ConnectionFormat::CompareAddresses(lower.family, lower.address, lower.zone,
                                                                   higher.family, higher.address, higher.zone));
        // The swapped call must give the exact opposite. A comparison that answers -1 both ways
        // would break the sort that relies on it.
        EXPECT_EQ(tie ? 0 : 1, ConnectionFormat::CompareAddresses(higher.family, higher.address, higher.zone,
                                                                  lower.family, lower.address, lower.zone));
    }
}
