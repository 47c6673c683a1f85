// What a window says to and takes from an X11 display, decided without a
// display: what a key press types, and a bitmap laid out as a display
// takes it.
#include "display/x11_connection.h"
#include "display/x11_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Key symbols, by their codes in the X11 protocol.
const std::uint32_t shiftL = 0xffe1, numLock = 0xff7f, keypadEnd = 0xff9c, keypad1 = 0xffb1, returnKey = 0xff0d,
                    left = 0xff51, backSpace = 0xff08, keypadEnter = 0xff8d;
// Modifier state bits.
const unsigned shift = 1, capsLock = 2, ctrl = 4, numLockOn = 16;

TEST(X11Keys, AKeyTypesWhatItsSymbolsAndTheModifiersSay)
{
    // Two symbols a key from code 8 on; a key that lists one letter has both
    // its cases.
    const std::vector<std::uint32_t> symbols = {
        'a', 'A',              // 8
        '2', '@',              // 9
        keypadEnd, keypad1,    // 10
        shiftL, 0,             // 11
        0xe9, 0,               // 12: é alone
        returnKey, 0,          // 13
        left, 0,               // 14
        0, 0,                  // 15: no symbol
        numLock, 0,            // 16
        backSpace, 0,          // 17
        keypadEnter, 0,        // 18
        '/', '?',              // 19
        '3', '#',              // 20
        '7', '&',              // 21
        0xff, 0,               // 22: ÿ, whose capital Latin-1 lacks
    };
    const KeyboardMap map{8, 2, symbols.data(), symbols.size()};
    struct Case {
        int code;
        unsigned state;
        bool isKey;
        int character;
        std::uint32_t symbol;
    };
    const Case cases[] = {
        {8, 0, true, 'a', 'a'},
        {8, shift, true, 'A', 'A'},
        {8, capsLock, true, 'A', 'A'},
        {8, shift | capsLock, true, 'A', 'A'},
        {8, ctrl, true, 1, 'a'},
        {8, ctrl | shift, true, 1, 'A'},
        {9, 0, true, '2', '2'},
        {9, shift, true, '@', '@'},
        {9, capsLock, true, '2', '2'},
        {9, ctrl, true, 0, '2'},
        {9, ctrl | shift, true, 0, '@'},
        {10, 0, true, -1, keypadEnd},
        {10, numLockOn, true, '1', keypad1},
        {10, numLockOn | shift, true, -1, keypadEnd},
        {11, 0, false, 0, 0},
        {11, shift, false, 0, 0},
        {12, 0, true, 0xe9, 0xe9},
        {12, shift, true, 0xc9, 0xc9},
        {12, capsLock, true, 0xc9, 0xc9},
        {13, 0, true, '\r', returnKey},
        {13, ctrl, true, '\r', returnKey},
        {14, 0, true, -1, left},
        {15, 0, false, 0, 0},
        {16, 0, false, 0, 0},
        {17, 0, true, '\b', backSpace},
        {18, numLockOn, true, '\r', keypadEnter},
        {19, ctrl, true, 0x1f, '/'},
        {20, ctrl, true, 0x1b, '3'},  // Ctrl+3 is Escape
        {21, ctrl, true, 0x1f, '7'},
        {22, 0, true, 0xff, 0xff},
        {22, shift, true, 0xff, 0xff},
        {7, 0, false, 0, 0},   // below the first code
        {23, 0, false, 0, 0},  // past the last
    };
    for (const Case &key : cases) {
        SCOPED_TRACE("code " + std::to_string(key.code) + ", state " + std::to_string(key.state));
        PressedKey pressed{-2, 0, false};
        ASSERT_EQ(keyOf(map, key.code, key.state, pressed), key.isKey);
        if (!key.isKey)
            continue;
        EXPECT_EQ(pressed.character, key.character);
        EXPECT_EQ(pressed.symbol, key.symbol);
        EXPECT_EQ(pressed.control, (key.state & ctrl) != 0);
    }
}

TEST(X11Keys, AMappingWithOneSymbolAKeyStillTypesLetters)
{
    const std::vector<std::uint32_t> symbols = {'q', 'Z'};
    const KeyboardMap map{10, 1, symbols.data(), symbols.size()};
    PressedKey pressed{};
    ASSERT_TRUE(keyOf(map, 10, shift, pressed));
    EXPECT_EQ(pressed.character, 'Q');
    ASSERT_TRUE(keyOf(map, 11, 0, pressed));
    EXPECT_EQ(pressed.character, 'z');
}

// Ten pixels wide, two rows: pixels 0, 2, 3 and 9 set in the first, 7 and
// 8 in the second; leftmost pixel in a byte's top bit.
const std::vector<std::uint8_t> tenByTwo = {0xB0, 0x40, 0x01, 0x80};

TEST(X11Bitmap, RowsAreLaidOutInTheDisplaysBitAndByteOrderAndPadding)
{
    struct Case {
        const char *what;
        BitmapFormat format;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"top bit first, bytes", {false, false, 8, 8}, {0xB0, 0x40, 0x01, 0x80}},
        {"top bit first, rows padded to 32 bits", {false, false, 32, 32},
         {0xB0, 0x40, 0, 0, 0x01, 0x80, 0, 0}},
        {"low bit first, low byte first (a PC's server)", {true, true, 32, 32},
         {0x0D, 0x02, 0, 0, 0x80, 0x01, 0, 0}},
        {"top bit first in 32-bit units stored low byte first", {false, true, 32, 32},
         {0, 0, 0x40, 0xB0, 0, 0, 0x80, 0x01}},
        {"low bit first in 16-bit units stored high byte first", {true, false, 16, 32},
         {0x02, 0x0D, 0, 0, 0x01, 0x80, 0, 0}},
    };
    for (const Case &layout : cases) {
        SCOPED_TRACE(layout.what);
        EXPECT_EQ(bitmapForDisplay(tenByTwo, 10, 2, layout.format), layout.expected);
    }
}

}  // namespace
