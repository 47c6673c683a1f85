// Decoding UTF-8 as text from outside holds it, malformed bytes included.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes the first character of each string in a table and checks both the code returned and how
// far the pointer moved. A malformed start must give U+FFFD and pass one byte only, so the bytes
// after it can still be decoded.
TEST(Utf8, EachCharacterIsDecodedAndAMalformedByteStandsAlone)
{
    // The literal "\xff" "A" is split because A would otherwise be read as another hex digit. E0
    // 81 81 carries the bits 1 << 6 | 1 = 0x41, which fit in one byte, so the longer form is
    // refused.
    const struct {
        const char *what;
        std::string text;
        unsigned long code;
        int length;  // bytes passed
    } cases[] = {
        {"ASCII", "A", 0x41, 1},
        {"two bytes", "\xc3\xa9", 0xE9, 2},
        {"three bytes", "\xe2\x82\xac", 0x20AC, 3},
        {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4},
        {"the largest code point", "\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
        {"a byte that starts nothing", "\xff" "A", 0xFFFD, 1},
        {"a lead byte without its continuation", "\xc3(", 0xFFFD, 1},
        {"a continuation byte alone", "\x80", 0xFFFD, 1},
        {"a character cut by the end", "\xe2\x82", 0xFFFD, 1},
        {"a longer form of A", "\xe0\x81\x81", 0xFFFD, 1},
        {"a longer form of U+0800's neighbour", "\xf0\x80\xa0\x80", 0xFFFD, 1},
        {"a UTF-16 surrogate", "\xed\xa0\x80", 0xFFFD, 1},
        {"the last code point before the surrogates", "\xed\x9f\xbf", 0xD7FF, 3},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 0xFFFD, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The terminating zero that c_str() guarantees follows a cut character, and it is no
        // continuation byte.
        const char *next = c.text.c_str();
        // This call moves next, so it must come before the distance is measured.
        EXPECT_EQ(utf8Decode(next), c.code);
        EXPECT_EQ(next - c.text.c_str(), c.length);
    }
}

}  // namespace
