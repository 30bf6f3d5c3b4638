/*
 * Checks parse_uuid and format_uuid against one fixed sixteen-byte value. Six spellings must parse
 * to that value and fifteen others must be refused. Formatting must give the hyphenated lower-case
 * form and read back to the same bytes.
 */
#include <shared/protocol/uuid.hpp>

#include <gtest/gtest.h>

namespace shared::protocol {
namespace {

// Each byte differs from the others, so a parse that put bytes in the wrong order would not equal
// this value.
constexpr Uuid sample{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc,
                       0xdd, 0xee, 0xff}};

// The accepted forms are 32 bare hex digits in either case, 8-4-4-4-12 with hyphens and case mixed
// freely, the hyphenated form in braces, and the hyphenated form after a lower-case urn:uuid:
// prefix.
TEST(ParseUuid, ReadsTheFourForms) {
    const std::string_view texts[] = {
        "00112233445566778899aabbccddeeff",       "00112233445566778899AABBCCDDEEFF",
        "00112233-4455-6677-8899-aabbccddeeff",   "00112233-4455-6677-8899-AaBbCcDdEeFf",
        "{00112233-4455-6677-8899-aabbccddeeff}", "urn:uuid:00112233-4455-6677-8899-aabbccddeeff",
    };
    for (const auto text : texts) {
        SCOPED_TRACE(text);
        const auto uuid = parse_uuid(text);
        ASSERT_TRUE(uuid.has_value());
        EXPECT_EQ(*uuid, sample);
    }
}

// Braces and the prefix go only around the hyphenated form. The prefix must be lower case, and no
// leading space is skipped.
TEST(ParseUuid, RefusesEverythingElse) {
    const std::string_view texts[] = {
        "",
        "00112233445566778899aabbccddeef",         // 31 digits
        "00112233445566778899aabbccddeeff0",       // 33 digits
        "0011223-34455-6677-8899-aabbccddeeff",    // a hyphen moved by one place
        "00112233-4455-6677-8899aabbccddeeff-",    // the last hyphen at the end
        "00112233+4455-6677-8899-aabbccddeeff",    // another separator
        "00112233-4455-6677-8899-aabbccddeefg",    // not hex
        "0011223344556677-8899-aabb-ccddeeff0000", // hyphens in the wrong places
        "{00112233-4455-6677-8899-aabbccddeeff",   // an open brace only
        "(00112233-4455-6677-8899-aabbccddeeff)",  // other brackets
        "{00112233445566778899aabbccddeeff}",      // braces around the plain form
        "URN:UUID:00112233-4455-6677-8899-aabbccddeeff",
        "urn:uuid:00112233445566778899aabbccddeeff", // the prefix before the plain form
        "urn:uuid:{00112233-4455-6677-8899-aabbccddeeff}",
        " 00112233-4455-6677-8899-aabbccddeeff",
    };
    for (const auto text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_uuid(text).has_value());
    }
}

TEST(FormatUuid, WritesHyphenatedLowerCaseThatReadsBack) {
    EXPECT_EQ(format_uuid(sample), "00112233-4455-6677-8899-aabbccddeeff");
    // The all-zero value still writes all 32 digits with hyphens.
    EXPECT_EQ(format_uuid(Uuid{}), "00000000-0000-0000-0000-000000000000");
    // Every byte here has two different hex digits, so swapping a byte's digits would break the
    // round trip.
    const Uuid high{{0xff, 0xfe, 0xfd, 0xfc, 0xfb, 0xfa, 0xf9, 0xf8, 0xf7, 0xf6, 0xf5, 0xf4, 0xf3,
                     0xf2, 0xf1, 0xf0}};
    // An optional holding the value compares equal to the plain Uuid, so this fails both on a
    // refused parse and on wrong bytes.
    EXPECT_EQ(parse_uuid(format_uuid(high)), high);
}

} // namespace
} // namespace shared::protocol
