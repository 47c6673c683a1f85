// What a key pressed on an X11 display types, by the core protocol's
// keyboard rules: the keyboard's groups beyond the first and its extension
// are not used, the Lock modifier is Caps Lock and Mod2 is Num Lock, as on
// nearly every keyboard. Nothing here speaks to a display.
#ifndef GRAPHICS_X11_KEYS_H
#define GRAPHICS_X11_KEYS_H

#include "display/window_link.h"

#include <cstdint>
#include <cstddef>

// The keyboard mapping, as the display's reply holds it: for each key code
// from the first on, the same number of key symbols (0 where there is none).
struct KeyboardMap {
    int firstCode = 0;
    int symbolsPerCode = 0;
    const std::uint32_t *symbols = nullptr;
    std::size_t symbolCount = 0;
};

// The key pressed with the given code and modifier state (an X11 event's
// state bits); false for a code with no symbol and for a modifier key
// pressed alone.
bool keyOf(const KeyboardMap &map, int code, unsigned state, PressedKey &key);

#endif
