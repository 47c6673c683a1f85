// The console dialogue that obtains the data: the prompt, the file's name,
// the file itself, and the line that says why they cannot be used.
#include "ask_file.h"

#include "datafile.h"

#include "escape.h"
#include "input.h"
#include "line_editor.h"
#include "notice.h"
#include "streams.h"
#include "utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// A name has at most 29 characters, each of up to four bytes in UTF-8.
const int nameCharacters = 29;
const int nameCapacity = nameCharacters * 4 + 1;
const char namePrompt[] = "Input the file name: ";

// The bytes of a name's first count characters.
int firstCharacters(const char *name, int count, bool utf8)
{
    return utf8 ? utf8Prefix(name, count) : int(strnlen(name, std::size_t(count)));
}

// Whether a name has more characters than a name may have.
bool tooManyCharacters(const char *name, bool utf8)
{
    return name[firstCharacters(name, nameCharacters, utf8)] != '\0';
}

// Whether a name is read as UTF-8 characters, as it is in a UTF-8 locale.
// Only a name with a byte past ASCII asks for the locale, whose loading is
// a good part of a short run.
bool readAsUtf8(const char *name)
{
    for (const char *byte = name; *byte; ++byte)
        if (static_cast<unsigned char>(*byte) >= 0x80)
            return environmentLocale() == LocaleKind::utf8;
    return false;
}

enum class NameRead { complete, tooLong, hasNul };

// Reads one line of standard input into name. A line end of "\n" or "\r\n"
// is not part of the name; the end of input ends it too. A longer line is
// consumed to its end and refused, never cut: a cut name would open another
// file.
NameRead readName(char *name)
{
    int heldBack = EOF;  // the byte after a "\r" that did not end the line
    auto nextByte = [&heldBack]() -> int {
        int held = heldBack;
        heldBack = EOF;
        unsigned char byte;
        return held != EOF ? held : readInputByte(byte) == InputRead::byte ? byte : EOF;
    };
    int length = 0;
    bool tooLong = false, hasNul = false;
    for (;;) {
        int c = nextByte();
        if (c == EOF || c == '\n')
            break;
        if (c == '\r') {
            int after = nextByte();
            if (after == '\n')
                break;
            heldBack = after;
        }
        if (c == '\0')
            hasNul = true;
        if (length < nameCapacity - 1)
            name[length++] = char(c);
        else
            tooLong = true;
    }
    name[length] = '\0';
    tooLong = tooLong || tooManyCharacters(name, readAsUtf8(name));
    return tooLong ? NameRead::tooLong : hasNul ? NameRead::hasNul : NameRead::complete;
}

// Reads the name with a line editor (arrow keys, the usual editing keys,
// Tab completing file names) when a person types it at a terminal; the line
// as typed otherwise.
NameRead promptForName(char *name)
{
    // The editor serves a terminal alone; elsewhere the locale is not needed.
    const bool atTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    const LocaleKind locale = atTerminal ? environmentLocale() : LocaleKind::plain;
    const char *editorLocale = atTerminal ? lineEditorLocale(locale) : nullptr;
    if (!editorLocale) {
        std::fputs(namePrompt, stdout);
        flushStandardOutput();
        return readName(name);
    }
    flushStandardOutput();
    std::string line;
    if (!editLine(namePrompt, editorLocale, line)) {  // the end of input; the prompt's line is ended
        std::fputs("\n", stdout);
        name[0] = '\0';
        return NameRead::complete;
    }
    bool hasNul = line.find('\0') != std::string::npos;
    bool tooLong = line.size() > std::size_t(nameCapacity - 1) ||
                   tooManyCharacters(line.c_str(), locale == LocaleKind::utf8);
    std::size_t length = std::min(line.size(), std::size_t(nameCapacity - 1));
    std::memcpy(name, line.data(), length);
    name[length] = '\0';
    return tooLong ? NameRead::tooLong : hasNul ? NameRead::hasNul : NameRead::complete;
}

// Says what of the file was left out after the last value needed.
void tellWhatIsIgnored(const std::string &about, const DataRead &read)
{
    const Leftover &leftover = read.leftover;
    const char *data = about.c_str();
    bool one = leftover.values == 1 && !leftover.atLeast;
    if (leftover.kind == Leftover::moreValues)
        notice("%s: its count (line %lld) is %s, but %s%d more %s; %s ignored. "
               "If the file has no count line, use --no-count.",
               data, read.countLine, read.countText.c_str(), leftover.atLeast ? "at least " : "", leftover.values,
               one ? "value follows" : "values follow", one ? "it is" : "they are");
    else if (leftover.kind == Leftover::otherText && read.count > 0)
        notice("%s: what follows value %d of %d on line %lld is ignored", data, read.count, read.count, leftover.line);
    else if (leftover.kind == Leftover::otherText)
        notice("%s: what follows the count of values on line %lld is ignored", data, leftover.line);
}

// Opens the named file for its data; null, with the system's reason (an
// errno value), when it cannot be opened or is a folder.
std::FILE *openDataFile(const char *name, struct stat &status, int &reason)
{
    std::FILE *file = std::fopen(name, "r");
    reason = errno;
    if (file && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        file = nullptr;
        reason = EISDIR;
    }
    return file;
}

// Counts the values of an open file into frequency.
FileRead &readValues(std::FILE *file, const char *subject, const ReadRules &rules, Tally &frequency,
                     FileRead &result)
{
    DataRead read = readData(file, subject, rules, frequency);
    result.refusal = read.refusal;
    result.count = read.count;
    result.caption = read.columnName;
    if (!result.refusal.empty())
        return result;
    tellWhatIsIgnored(result.about, read);
    // Rows whose field holds no value, as spreadsheets leave them.
    const std::string column = read.columnName.empty() ? formatted("column %s", rules.column)
                                                       : "column \"" + escaped(read.columnName.c_str()) + "\"";
    auto tellSkipped = [&](long long rows, const char *why) {
        if (rows > 0)
            notice("%s: %lld row%s %s in %s %s skipped", result.about.c_str(), rows, rows == 1 ? "" : "s", why,
                   column.c_str(), rows == 1 ? "is" : "are");
    };
    tellSkipped(read.missingFields, "marked missing (NA, N/A, NaN, null)");
    tellSkipped(read.emptyFields, "with an empty field");
    return result;
}

}  // namespace

FileRead readFile(Tally &frequency, const char *givenName, const ReadRules &rules)
{
    FileRead result;
    char typed[nameCapacity];
    const char *name = givenName;
    if (!name) {
        // A name's characters are UTF-8 characters in a UTF-8 locale;
        // otherwise each byte is one, as in the C locale.
        NameRead nameRead = promptForName(typed);
        name = typed;
        if (nameRead == NameRead::tooLong) {
            typed[wholeCharacters(typed, firstCharacters(typed, nameCharacters, readAsUtf8(typed)))] = '\0';
            result.refusal = formatted("File name \"%s...\" is longer than %d characters! "
                                       "A longer one can be named on the command line: %s FILE",
                                       escaped(typed).c_str(), nameCharacters, programName());
            return result;
        }
        if (nameRead == NameRead::hasNul) {
            result.refusal = formatted("File name \"%s\" is cut short by a NUL character!", escaped(typed).c_str());
            return result;
        }
    }
    // "-" on the command line is standard input.
    if (givenName && std::strcmp(givenName, "-") == 0) {
        result.about = "standard input";
        result.opened = fstat(STDIN_FILENO, &result.file) == 0;
        std::clearerr(stdin);  // an end met before is not this input's end
        return readValues(stdin, "Standard input", rules, frequency, result);
    }
    const std::string shownName = escaped(name);
    result.about = "file \"" + shownName + "\"";
    int reason = 0;
    std::FILE *file = openDataFile(name, result.file, reason);
    if (!file) {
        notice("\"%s\": %s", shownName.c_str(), std::strerror(reason));
        result.refusal = formatted("File \"%s\" cannot be found or opened!", shownName.c_str());
        return result;
    }
    result.opened = true;
    readValues(file, ("File \"" + shownName + "\"").c_str(), rules, frequency, result);
    std::fclose(file);
    return result;
}
