#include "display/x11_keys.h"

namespace {

const unsigned shiftMask = 1, lockMask = 2, controlMask = 4, numLockMask = 16;

bool isModifier(std::uint32_t symbol)
{
    return (symbol >= 0xffe1 && symbol <= 0xffee)      // Shift_L to Hyper_R
           || (symbol >= 0xfe01 && symbol <= 0xfe13)   // the ISO locks and level shifts
           || symbol == 0xff7e || symbol == 0xff7f;    // Mode_switch, Num_Lock
}

bool isKeypad(std::uint32_t symbol)
{
    return symbol >= 0xff80 && symbol <= 0xffbd;  // KP_Space to KP_Equal
}

// Latin-1's letters have an upper and a lower case symbol, their codes.
bool isLowerLetter(std::uint32_t symbol)
{
    return (symbol >= 'a' && symbol <= 'z') || (symbol >= 0xe0 && symbol <= 0xfe && symbol != 0xf7);
}

bool isUpperLetter(std::uint32_t symbol)
{
    return (symbol >= 'A' && symbol <= 'Z') || (symbol >= 0xc0 && symbol <= 0xde && symbol != 0xd7);
}

std::uint32_t upper(std::uint32_t symbol)
{
    return isLowerLetter(symbol) ? symbol - 0x20 : symbol;
}

std::uint32_t lower(std::uint32_t symbol)
{
    return isUpperLetter(symbol) ? symbol + 0x20 : symbol;
}

// The symbol the state selects from the first group's two.
std::uint32_t selected(std::uint32_t first, std::uint32_t second, unsigned state)
{
    // A key that lists one symbol, a letter, has both its cases.
    if (second == 0) {
        second = upper(first);
        first = lower(first);
    }
    bool shift = state & shiftMask, capsLock = state & lockMask;
    if ((state & numLockMask) && isKeypad(second))
        return shift ? first : second;
    std::uint32_t symbol = shift ? second : first;
    return capsLock ? upper(symbol) : symbol;
}

// The byte a symbol types, or -1: Latin-1's characters and the control
// keys that have one, changed as Ctrl changes them.
int characterOf(std::uint32_t symbol, bool control)
{
    int character;
    if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
        character = int(symbol);
    else if ((symbol >= 0xff08 && symbol <= 0xff0b) || symbol == 0xff0d || symbol == 0xff1b || symbol == 0xffff ||
             symbol == 0xff89 || symbol == 0xff8d || (symbol >= 0xffaa && symbol <= 0xffb9) || symbol == 0xffbd)
        character = int(symbol & 0x7f);  // BackSpace to Clear, Return, Escape, Delete, and the keypad's
    else if (symbol == 0xff80)
        character = ' ';  // KP_Space
    else
        return -1;
    if (!control)
        return character;
    if ((character >= '@' && character < 0x7f) || character == ' ')
        return character & 0x1f;
    if (character == '2')
        return 0;
    if (character >= '3' && character <= '7')
        return character - '3' + 0x1b;
    if (character == '8')
        return 0x7f;
    if (character == '/')
        return 0x1f;
    return character;
}

}  // namespace

bool keyOf(const KeyboardMap &map, int code, unsigned state, PressedKey &key)
{
    int index = code - map.firstCode;
    if (index < 0 || map.symbolsPerCode <= 0 ||
        std::size_t(index + 1) * std::size_t(map.symbolsPerCode) > map.symbolCount)
        return false;
    const std::uint32_t *symbols = map.symbols + std::size_t(index) * std::size_t(map.symbolsPerCode);
    std::uint32_t first = symbols[0], second = map.symbolsPerCode > 1 ? symbols[1] : 0;
    std::uint32_t symbol = selected(first, second, state);
    if (symbol == 0 || isModifier(symbol))
        return false;
    bool control = state & controlMask;
    key = PressedKey{characterOf(symbol, control), symbol, control};
    return true;
}
