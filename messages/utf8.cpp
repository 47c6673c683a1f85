/*
 * Measures, cuts, decodes and encodes UTF-8 text, and finds out whether the environment uses it.
 * utf8CharacterLength is the base: it checks a whole character, and its 0 lets the functions that
 * walk a text pass a malformed byte on its own instead of stalling on it. wholeCharacters alone
 * stops early, at a character that the end of the text has cut.
 */
#include "utf8.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

int utf8SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
}

int utf8CharacterLength(const char *text)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    int length = utf8SequenceLength(lead);
    for (int i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0;  // also where the text ends early
    // The second byte's range where the lead allows less: no longer form of
    // a shorter character, no UTF-16 surrogate, nothing past U+10FFFF.
    const unsigned char second = static_cast<unsigned char>(text[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

int utf8Prefix(const char *text, int count)
{
    int length = 0;
    for (int characters = 0; characters < count && text[length]; ++characters) {
        int size = utf8CharacterLength(text + length);
        length += size ? size : 1;
    }
    return length;
}

namespace {

// Whether a character's lead byte is followed by nothing but some of its
// continuation bytes before the text ends: a character the end has cut.
bool cutByTheEnd(const char *lead)
{
    int size = utf8SequenceLength(static_cast<unsigned char>(lead[0]));
    for (int i = 1; i < size; ++i) {
        if (lead[i] == '\0')
            return true;
        if ((static_cast<unsigned char>(lead[i]) & 0xC0) != 0x80)
            return false;
    }
    return false;
}

}  // namespace

// With limit 3, the bytes 61 E2 82 AC give 1: the second character would end at byte 4.
int wholeCharacters(const char *text, int limit)
{
    int length = 0;
    while (length < limit && text[length]) {
        int size = utf8CharacterLength(text + length);
        // A text that ends in E2 82 stops before the E2, as the missing byte may still be to come;
        // other malformed bytes count as one each.
        if (size == 0 && cutByTheEnd(text + length))
            break;
        if (size == 0)
            size = 1;
        if (length + size > limit)
            break;
        length += size;
    }
    return length;
}

unsigned long utf8Decode(const char *&text)
{
    int length = utf8CharacterLength(text);
    unsigned char lead = static_cast<unsigned char>(*text++);
    // The lead is already passed, so after a malformed byte the next call starts on the byte
    // behind it.
    if (length <= 1)
        return length == 1 ? lead : 0xFFFD;
    // The mask drops the lead's length bits: for C3 A9 it is 0x1F, which leaves 3, and 3 << 6 |
    // 0x29 gives U+00E9.
    unsigned long code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(*text++) & 0x3F);
    return code;
}

std::string latin1Of(const char *text)
{
    std::string latin1;
    while (*text) {
        // Measured first, because utf8Decode moves text on.
        bool malformed = utf8CharacterLength(text) == 0;
        unsigned long code = utf8Decode(text);
        latin1 += !malformed && code <= 0xFF ? char(code) : '?';
    }
    return latin1;
}

void appendUtf8(std::string &text, unsigned long code)
{
    // Each continuation byte carries six bits and the lead the rest: U+20AC becomes E2 82 AC.
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | code >> 6);
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | code >> 12);
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | code >> 18);
        text += char(0x80 | (code >> 12 & 0x3F));
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

LocaleKind environmentLocale()
{
    const char *name = nullptr;
    // The first variable that is set and not empty decides, so LC_ALL overrides the others.
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = std::getenv(variable);
        if (name && *name)
            break;
    }
    if (!name || !*name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return LocaleKind::plain;
    // A separate locale object, so the process's own locale stays as it is; null when the named
    // locale cannot be had.
    locale_t environment = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (!environment)
        return LocaleKind::other;
    bool utf8 = std::strcmp(nl_langinfo_l(CODESET, environment), "UTF-8") == 0;
    freelocale(environment);
    return utf8 ? LocaleKind::utf8 : LocaleKind::other;
}
