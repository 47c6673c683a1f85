#include "line_editor.h"

#include "escape.h"
#include "notice.h"
#include "shared_library.h"
#include "ending.h"
#include "input.h"
#include "utf8.h"

#include <editline/readline.h>
#include <termcap.h>

#include <mutex>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The editor, libedit, loaded when a name is first typed at a terminal: a
// run given its file, or reading from a pipe, never loads it. Its variables
// are reached through their addresses.
#define LINE_EDITOR_SYMBOLS(SYMBOL)                                                                      \
    SYMBOL(readline) SYMBOL(rl_attempted_completion_function) SYMBOL(rl_attempted_completion_over)      \
    SYMBOL(rl_basic_word_break_characters) SYMBOL(rl_completer_quote_characters)                        \
    SYMBOL(rl_completion_append_character) SYMBOL(rl_forced_update_display) SYMBOL(rl_getc_function)    \
    SYMBOL(rl_insert_text) SYMBOL(rl_line_buffer) SYMBOL(rl_outstream) SYMBOL(rl_point) SYMBOL(tgetent)

struct EditorCalls {
    LINE_EDITOR_SYMBOLS(RUNTIME_SYMBOL_POINTER)
    bool findAll(SharedLibrary &library) { return true LINE_EDITOR_SYMBOLS(RUNTIME_SYMBOL_FOUND); }
};

// The editor's symbols, loaded once; null, after one notice, when the
// editor cannot be loaded and the terminal's own line editing serves.
const EditorCalls *editor()
{
    std::string failure;
    const EditorCalls *calls = loadedOnce<EditorCalls>("libedit.so.2", failure);
    static std::once_flag told;
    if (!calls)
        std::call_once(told, [&failure] {
            notice("the line editor cannot be loaded (%s); the name is typed without it",
                   escaped(failure.c_str()).c_str());
        });
    return calls;
}

// A byte that is no part of a UTF-8 character cannot stand in the editor's
// line of characters as itself: it stands there as a private-use character
// that nobody types, this plus the byte, and is turned back on the way out.
// Should one of those be typed all the same, its own bytes stand in for it.
const unsigned long escapedByte = 0x10FF00;

bool isStandIn(unsigned long code)
{
    return code >= escapedByte + 0x80 && code <= escapedByte + 0xFF;
}

// Bytes as the editor holds them: UTF-8 characters as they are, every
// other byte escaped.
std::string toEditor(const std::string &bytes)
{
    std::string text;
    for (const char *next = bytes.c_str(); *next;) {
        int length = utf8CharacterLength(next);
        const char *character = next;
        if (length > 0 && !isStandIn(utf8Decode(character))) {
            text.append(next, std::size_t(length));
            next += length;
        } else {
            appendUtf8(text, escapedByte + static_cast<unsigned char>(*next++));
        }
    }
    return text;
}

// The editor's text as the bytes typed.
std::string fromEditor(const char *text, std::size_t length)
{
    std::string bytes;
    const char *end = text + length;
    for (const char *next = text; next < end && *next;) {
        const char *start = next;
        unsigned long code = utf8Decode(next);
        if (isStandIn(code))
            bytes += char(code - escapedByte);
        else
            bytes.append(start, std::size_t(next - start));
    }
    return bytes;
}

// Bytes read ahead of the character that the editor asked for, given first.
struct ReadAhead {
    unsigned char bytes[4];
    int count = 0;
};

ReadAhead &readAhead()
{
    static ReadAhead ahead;
    return ahead;
}

int nextTypedByte()
{
    ReadAhead &ahead = readAhead();
    if (ahead.count > 0) {
        int byte = ahead.bytes[0];
        std::memmove(ahead.bytes, ahead.bytes + 1, std::size_t(--ahead.count));
        return byte;
    }
    unsigned char byte;
    return readInputByte(byte) == InputRead::byte ? byte : EOF;
}

// The editor's way to read a key: the next character typed, decoded from
// UTF-8 here, so that a byte that starts no character, or is cut short, is
// kept (escaped) rather than dropped.
int typedCharacter(FILE *)
{
    // The editor's handlers of a resize and of a continue after Ctrl+Z, set
    // as it starts reading a line: its echo, waiting while the terminal
    // holds its output (Ctrl+S), would otherwise fail, and standard output
    // with it.
    restartWhatHandlersInterrupt({SIGWINCH, SIGCONT});
    int lead = nextTypedByte();
    if (lead == EOF)
        return EOF;
    int length = utf8SequenceLength(static_cast<unsigned char>(lead));
    if (length == 1)
        return lead;
    char character[5] = {char(lead)};
    int got = 1;
    while (got < length) {
        int next = nextTypedByte();
        if (next == EOF)
            break;
        character[got++] = char(next);
        if ((next & 0xC0) != 0x80)
            break;
    }
    if (length > 1 && got == length && utf8CharacterLength(character) == length) {
        const char *start = character;
        unsigned long code = utf8Decode(start);
        if (!isStandIn(code))
            return int(code);
    }
    // Not a character: the lead byte stands alone, the rest is read again.
    ReadAhead &ahead = readAhead();
    for (int i = got - 1; i >= 1; --i) {
        std::memmove(ahead.bytes + 1, ahead.bytes, std::size_t(ahead.count++));
        ahead.bytes[0] = static_cast<unsigned char>(character[i]);
    }
    return int(escapedByte + static_cast<unsigned long>(lead));
}

// The names in the folder of a partly typed name that start as its last
// part does, each as the whole line would read with it: a folder's with a
// "/" after it, so that the next Tab goes on into it.
std::vector<std::string> namesStartingAs(const std::string &typed)
{
    std::string::size_type slash = typed.rfind('/');
    std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string start = typed.substr(folder.size());
    std::vector<std::string> names;
    DIR *entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return names;
    while (dirent *entry = readdir(entries)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name.compare(0, start.size(), start) != 0)
            continue;
        if (name[0] == '.' && (start.empty() || start[0] != '.'))
            continue;  // hidden unless asked for
        struct stat status;
        std::string path = folder + name;
        bool isFolder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        names.push_back(isFolder ? path + "/" : path);
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

// Completes the whole line, blanks and all, as a file's name, and inserts
// the name as it is, never quoted: a name is taken exactly as typed. In the
// editor's form: what replaces the line (the names' common start, ending
// between two characters), then the names, in memory the editor frees.
char **completeName(const char *, int, int)
{
    const EditorCalls &edit = *editor();
    *edit.rl_attempted_completion_over = 1;  // no completion of the editor's own
    const std::string typed(*edit.rl_line_buffer, std::size_t(*edit.rl_point));
    std::vector<std::string> names = namesStartingAs(fromEditor(typed.data(), typed.size()));
    for (std::string &name : names)
        name = toEditor(name);
    FILE *out = *edit.rl_outstream ? *edit.rl_outstream : stdout;
    // The editor rings the bell for a completion of its own even when one
    // name fits, and not when none does, where a person expects it: one
    // name is inserted here, without a bell, and none rings it.
    if (names.size() == 1 && names[0].compare(0, typed.size(), typed) == 0) {
        edit.rl_insert_text(names[0].c_str() + typed.size());
        // Shown again from the line's start: the completed line is longer.
        std::fputs("\r", out);
        edit.rl_forced_update_display();
        return nullptr;
    }
    if (names.empty()) {
        std::fputs("\a", out);
        std::fflush(out);
        return nullptr;
    }
    std::size_t common = names[0].size();
    for (const std::string &name : names) {
        std::size_t same = 0;
        while (same < common && same < name.size() && name[same] == names[0][same])
            ++same;
        common = same;
    }
    while (common > 0 && common < names[0].size() && (static_cast<unsigned char>(names[0][common]) & 0xC0) == 0x80)
        --common;
    char **matches = static_cast<char **>(std::calloc(names.size() + 2, sizeof(char *)));
    if (!matches)
        return nullptr;
    matches[0] = strndup(names[0].c_str(), common);
    for (std::size_t i = 0; i < names.size() && names.size() > 1; ++i)
        matches[i + 1] = strdup(names[i].c_str());
    return matches;
}

}  // namespace

const char *lineEditorLocale(LocaleKind locale)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || locale == LocaleKind::other)
        return nullptr;
    const EditorCalls *edit = editor();
    if (!edit)
        return nullptr;
    const char *type = std::getenv("TERM");
    if (type && *type && edit->tgetent(nullptr, type) != 1)
        return nullptr;
    if (locale == LocaleKind::utf8)
        return "";
    locale_t cUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (!cUtf8)
        return nullptr;
    freelocale(cUtf8);
    return "C.UTF-8";
}

bool editLine(const char *prompt, const char *locale, std::string &line)
{
    // A completed name gets no blank after it: blanks are part of a name,
    // and the whole line is the name that Tab completes.
    const EditorCalls &edit = *editor();
    *edit.rl_completion_append_character = '\0';
    *edit.rl_basic_word_break_characters = "";
    *edit.rl_completer_quote_characters = "";
    *edit.rl_attempted_completion_function = completeName;
    *edit.rl_getc_function = typedCharacter;
    // The editor draws on the terminal's own descriptor: standard output's
    // stream is not one (it waits through the run's end request).
    static FILE *const terminal = fdopen(STDOUT_FILENO, "w");
    if (!*edit.rl_outstream && terminal)
        *edit.rl_outstream = terminal;
    // The editor reads a terminal left non-blocking as if it had ended:
    // it is made to wait, and left as it was found afterwards.
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    bool nonBlocking = flags >= 0 && (flags & O_NONBLOCK);
    if (nonBlocking)
        fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
    setlocale(LC_CTYPE, locale);
    char *typed;
    {
        TerminalKept modesKept(nullptr, true);
        typed = edit.readline(prompt);
    }
    setlocale(LC_CTYPE, "C");
    if (nonBlocking)
        fcntl(STDIN_FILENO, F_SETFL, flags);
    if (!typed)
        return false;
    line = fromEditor(typed, std::strlen(typed));
    std::free(typed);
    return true;
}
