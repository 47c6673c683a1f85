/*
 * Makes text fit to show or pass on, walking it one UTF-8 character at a time. Each walk measures
 * its step with utf8CharacterLength, where 0 marks a malformed byte, and writes what must not pass
 * through appendEscapedByte; the rest is copied unchanged.
 */
#include "escape.h"

#include "utf8.h"

#include <cstdio>
#include <cstring>

namespace {

void appendEscapedByte(std::string &shown, unsigned char byte)
{
    if (byte == '\t') {
        shown += "\\t";
    } else if (byte == '\r') {
        shown += "\\r";
    } else if (byte == '\n') {
        shown += "\\n";
    } else {
        // Room for the backslash, three digits and the NUL: 0x1B becomes \033.
        char octal[5];
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        shown += octal;
    }
}

}  // namespace

std::string escaped(const char *text, int maxCharacters)
{
    return escaped(text, std::strlen(text), maxCharacters);
}

std::string escaped(const char *text, std::size_t length, int maxCharacters)
{
    std::string shown;
    int characters = 0;
    const char *end = text + length;
    for (const char *at = text; at < end; ++characters) {
        // Tested only while text remains, so a text of exactly maxCharacters characters gets no
        // dots.
        if (characters == maxCharacters)
            return shown + "...";
        unsigned char byte = static_cast<unsigned char>(*at);
        int size = utf8CharacterLength(at);
        // U+0085 is C2 85 and comes out as \302\205, but the 85 in E2 80 85 belongs to a
        // three-byte character and is copied.
        bool control = byte < 0x20 || byte == 0x7f || (size == 0 && byte >= 0x80 && byte <= 0x9f) ||
                       (size == 2 && byte == 0xC2 && static_cast<unsigned char>(at[1]) <= 0x9f);
        if (size == 0)
            size = 1;  // a malformed byte is shown on its own
        for (int i = 0; i < size; ++i, ++at) {
            if (control)
                appendEscapedByte(shown, static_cast<unsigned char>(*at));
            else
                shown += *at;
        }
    }
    return shown;
}

std::string validUtf8(const char *text)
{
    std::string valid;
    while (*text) {
        int size = utf8CharacterLength(text);
        if (size == 0) {
            appendEscapedByte(valid, static_cast<unsigned char>(*text++));
            continue;
        }
        valid.append(text, std::size_t(size));
        text += size;
    }
    return valid;
}
