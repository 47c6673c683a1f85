// UTF-8 as names and texts from outside hold it.
#ifndef MESSAGES_UTF8_H
#define MESSAGES_UTF8_H

#include <string>

// The bytes of the character that a lead byte starts: 1 for ASCII, 2 to 4
// for a UTF-8 lead byte, 0 for a byte that starts no character (a
// continuation byte, C0, C1, F5 to FF).
int utf8SequenceLength(unsigned char lead);

// The bytes of the whole, valid character at the start of a NUL-terminated
// text; 0 when the bytes there are not one (a longer form than the
// character needs, a UTF-16 surrogate and a code past U+10FFFF are none).
int utf8CharacterLength(const char *text);

// The bytes of the first count characters of a NUL-terminated text (all of
// it when it holds fewer), a malformed byte counting as one character.
int utf8Prefix(const char *text, int count);

// The length of the longest start of a NUL-terminated text, at most limit
// bytes, that ends between two characters (a malformed byte counts as a
// character of its own).
int wholeCharacters(const char *text, int limit);

// Decodes the character at text and moves text past it; a malformed byte
// gives U+FFFD and is passed on its own.
unsigned long utf8Decode(const char *&text);

// Appends a character, U+0000 to U+10FFFF, as UTF-8.
void appendUtf8(std::string &text, unsigned long code);

// The text in Latin-1, for what is Latin-1 by its type (a window's
// WM_NAME): each character up to U+00FF as its byte, any other, or a
// malformed byte, as "?".
std::string latin1Of(const char *text);

// The environment's character type locale: UTF-8; the C or POSIX one (as
// on servers, in containers and over ssh without LANG); or another (an
// unknown one too).
enum class LocaleKind { utf8, plain, other };
LocaleKind environmentLocale();

#endif
