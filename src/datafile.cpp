#include "datafile.h"

#include "escape.h"
#include "notice.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The file read in blocks: the bytes come from a buffer that one call to
// the C library fills, so that a byte costs no call of its own, and plain
// numbers are taken from it in one tight loop.
struct DataFile {
    std::FILE *file;
    Tally &tally;           // what a value may be, and where it is counted
    std::vector<char> block;  // filled a block at a time, with room for a stop after the bytes
    long long line = 1;     // the line being read
    bool lineHasText = false;  // the current line holds more than its start
    int putBack[3] = {};    // bytes of a byte-order mark read ahead, given back first
    int putBackCount = 0;
    long long bytesRead = 0;
    long long readLimit = -1;  // when not -1, the file seems to end there
    std::size_t at = 0, end = 0;  // the bytes of block not yet taken

    // The next byte of the file, taken from the block, or EOF.
    int raw()
    {
        if (at == end && !refill())
            return EOF;
        return static_cast<unsigned char>(block[at++]);
    }

    // Moves the bytes not yet taken to the block's start and reads more
    // after them; false when none came (the end of the file, or an error,
    // which ferror tells).
    bool refill()
    {
        std::copy(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(end), block.begin());
        end -= at;
        at = 0;
        const std::size_t got = std::fread(block.data() + end, 1, block.size() - stopBytes - end, file);
        end += got;
        block[end] = stopByte;
        return got > 0;
    }

    int next()
    {
        if (atReadLimit())
            return EOF;
        int c = putBackCount ? putBack[--putBackCount] : raw();
        if (c != EOF)
            ++bytesRead;
        if (c == '\n') {
            ++line;
            lineHasText = false;
        } else if (c != EOF) {
            lineHasText = true;
        }
        return c;
    }

    // Takes the pieces that come next while they are plain numbers (digits,
    // a sign before them, white space after them) that the tally reads, at
    // most most of them, in one loop over the block, and counts them; stops,
    // having taken only the white space before it, at anything else, which
    // the piece reader then reads. Returns how many it took.
    long long takePlainValues(long long most)
    {
        if (putBackCount || readLimit >= 0 || tally.range().automatic)
            return 0;
        const long long lowest = tally.range().readableLowest(), highest = tally.range().readableHighest();
        // Whether a value is one of those: one comparison, without overflow.
        const unsigned long long span = (unsigned long long)highest - (unsigned long long)lowest;
        auto readable = [&](long long value) { return (unsigned long long)value - (unsigned long long)lowest <= span; };
        const std::ptrdiff_t longest = 18;  // a sign and 17 digits: far from overflowing
        const Tally::Direct direct = tally.direct();
        const unsigned long long shownSpan = (unsigned long long)direct.highest - (unsigned long long)direct.lowest;
        auto count = [&](long long value) {
            const unsigned long long offset = (unsigned long long)value - (unsigned long long)direct.binsFrom;
            if (direct.counts && (unsigned long long)value - (unsigned long long)direct.lowest <= shownSpan)
                ++direct.counts[direct.binOfValue ? direct.binOfValue[offset] : offset];
            else
                tally.add(value);
        };
        long long taken = 0;
        bool ended = false;  // the file has no more bytes than the block holds
        // One pass over the bytes, as a tuned reader makes it, its place and
        // the line count kept in locals: the byte after the block's end
        // stops it there, being neither a digit nor white space.
        const char *p = block.data() + at, *stop = block.data() + end;
        const char *start = p;        // where the piece being read starts: all before it is taken
        const char *digitsFrom = p;   // after its sign
        bool negative = false;
        unsigned long long magnitude = 0;
        long long lines = line;
        bool text = lineHasText;
        // Takes what is before start, and reads more after it; whether any came.
        auto refillFromStart = [&] {
            bytesRead += (long long)(start - (block.data() + at));
            at = std::size_t(start - block.data());
            const bool got = refill();
            const std::ptrdiff_t sign = digitsFrom - start;
            p = start = block.data() + at;
            digitsFrom = start + sign;
            stop = block.data() + end;
            return got;
        };
        while (taken < most) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (unsigned(c - '0') < 10) {
                magnitude = magnitude * 10 + (c - '0');
                ++p;
                continue;
            }
            if (p != start) {
                // A piece ends here, a plain number when white space or the
                // file's end follows its digits; most often its line's end.
                const long long value = negative ? -(long long)magnitude : (long long)magnitude;
                if (c == '\n' && p != digitsFrom && p - start < longest) {
                    if (!readable(value))
                        break;
                    count(value);
                    ++taken;
                    ++lines;
                    text = false;
                    start = digitsFrom = ++p;
                    negative = false;
                    magnitude = 0;
                    continue;
                }
                if (p == stop && !ended) {
                    // It may go on in the next bytes: read again from its start.
                    const bool got = refillFromStart();
                    ended = std::feof(file) || std::ferror(file);
                    if (!got && !ended)
                        break;  // longer than the block: the piece reader takes it
                    p = digitsFrom;
                    magnitude = 0;
                    continue;
                }
                if (p == digitsFrom || (p != stop && !isBlank(char(c))) || p - start >= longest ||
                    !readable(value))
                    break;
                count(value);
                ++taken;
                text = true;
                start = digitsFrom = p;
                negative = false;
                magnitude = 0;
                continue;
            }
            // Between pieces.
            if (p == stop) {
                if (ended || !refillFromStart())
                    break;
                continue;
            }
            if (c == '-' || c == '+') {
                negative = c == '-';
                digitsFrom = ++p;
                continue;
            }
            if (!isBlank(char(c)))
                break;
            if (c == '\n') {
                ++lines;
                text = false;
            }
            start = digitsFrom = ++p;
        }
        bytesRead += (long long)(start - (block.data() + at));
        at = std::size_t(start - block.data());
        line = lines;
        lineHasText = text;
        return taken;
    }

    // Ends every scan of the block, kept just after its bytes: neither
    // white space nor part of a number.
    static constexpr char stopByte = 0;
    static constexpr std::size_t stopBytes = 1;

    // White space as isspace has it in the C locale: blank, \t, \n, \v, \f, \r.
    static bool isBlank(char c)
    {
        const unsigned byte = static_cast<unsigned char>(c);
        return byte <= ' ' && ((1ull << byte) & (1ull << ' ' | 0x3Eull << 8)) != 0;
    }

    // Lines in the file so far: a last line without its line end counts too.
    long long linesRead() const { return lineHasText ? line : line - 1; }

    bool atReadLimit() const { return readLimit >= 0 && bytesRead >= readLimit; }

    // How far a value's magnitude is worth knowing: past it, no value is read.
    long long valueLimit() const
    {
        return std::max(-tally.range().readableLowest(), tally.range().readableHighest());
    }
};

// One piece of the file: the bytes from one stretch of white space to the
// next, read as "%d" reads a number at its start.
struct Piece {
    static const int shownBytes = (pieceCharacters + 1) * 4;  // enough to show it cut after whole characters

    long long line = 0;       // where it starts
    bool whole = false;       // it starts with a whole number: an optional sign, then digits
    bool textAfter = false;   // more than that number
    bool commasOnly = true;   // nothing but numbers and commas
    long long commas = 0;
    bool endsWithComma = false;
    long long value = 0;      // the number, as far as it is known: past the limit, limit + 1 with its sign
    char text[shownBytes + 1] = {};
    int length = 0;           // of text, which is the piece's start when the piece is longer

    bool isNumber() const { return whole && !textAfter; }
    bool looksCommaSeparated() const { return commasOnly && commas > 0; }
    std::string shown() const { return escaped(text, std::size_t(length), pieceCharacters); }
};

enum class PieceRead { found, end, unreadable };

// Reads the next piece. A number past limit is out of range; once a piece is
// known to be no usable number and enough of it is kept to be shown, the
// rest of it is left unread.
PieceRead readPiece(DataFile &data, long long limit, Piece &piece)
{
    piece = Piece();
    int c;
    do
        c = data.next();
    while (c != EOF && std::isspace(c));
    piece.line = data.line;
    if (c == EOF)
        return std::ferror(data.file) ? PieceRead::unreadable : PieceRead::end;

    // Past the limit the size of a number does not matter, and its
    // magnitude is kept no further, far from overflowing.
    const long long largestKept = limit;
    bool negative = false;
    bool digits = false;
    long long magnitude = 0;
    for (bool first = true; c != EOF && !std::isspace(c); first = false) {
        if (piece.length < Piece::shownBytes)
            piece.text[piece.length++] = char(c);
        bool sign = c == '+' || c == '-';
        bool digit = std::isdigit(c);
        piece.commas += c == ',';
        piece.endsWithComma = c == ',';
        piece.commasOnly = piece.commasOnly && (sign || digit || c == ',');
        if (first && sign) {
            negative = c == '-';
        } else if (digit && !piece.textAfter) {
            digits = true;
            if (magnitude <= largestKept)
                magnitude = magnitude * 10 + (c - '0');
        } else {
            piece.textAfter = true;
        }
        bool noNumber = !digits && !(first && sign);
        bool outOfRange = magnitude > limit;
        if ((noNumber || outOfRange) && piece.length == Piece::shownBytes)
            break;
        c = data.next();
    }
    if (c == EOF && std::ferror(data.file))
        return PieceRead::unreadable;
    piece.whole = digits;
    magnitude = std::min(magnitude, largestKept + 1);
    piece.value = negative ? -magnitude : magnitude;
    return PieceRead::found;
}

enum class Encoding { plain, utf16 };

// Skips a UTF-8 byte-order mark, which some editors write, and recognises
// UTF-16 text by its own.
Encoding skipByteOrderMark(DataFile &data)
{
    int first = data.raw();
    if (first == 0xFF || first == 0xFE) {
        int second = data.raw();
        if (second == (first == 0xFF ? 0xFE : 0xFF))
            return Encoding::utf16;
        if (second != EOF)
            data.putBack[data.putBackCount++] = second;
    } else if (first == 0xEF) {
        int second = data.raw();
        int third = second == 0xBB ? data.raw() : EOF;
        if (second == 0xBB && third == 0xBF)
            return Encoding::plain;
        if (third != EOF)
            data.putBack[data.putBackCount++] = third;
        if (second != EOF)
            data.putBack[data.putBackCount++] = second;
    }
    if (first != EOF)
        data.putBack[data.putBackCount++] = first;
    return Encoding::plain;
}

// A read refused, for the reason given.
DataRead refused(std::string reason)
{
    DataRead read;
    read.refusal = std::move(reason);
    return read;
}

// How far past the last piece needed a notice or an advice looks: a file
// that goes on for ever (a pipe) gives the same answer as a long one.
const int lookAheadBytes = 4096;
const int lookAheadPieces = 256;

// Reads the pieces that follow, at most lookAheadPieces of them and
// lookAheadBytes, each given to take until it returns false. Returns
// whether the look-ahead stopped at its bound with more to read.
template <class Take>
bool lookAhead(DataFile &data, Take take)
{
    data.readLimit = data.bytesRead + lookAheadBytes;
    Piece piece;
    for (int pieces = 0; readPiece(data, data.valueLimit(), piece) == PieceRead::found; ++pieces) {
        if (data.atReadLimit() || pieces == lookAheadPieces)
            return true;  // the bound cut this piece, or it is one too many
        if (!take(piece))
            return false;
    }
    return false;
}

// What the refusal of a piece that is not a whole number adds: when it and
// what follows it read as numbers joined by commas, the file is a list
// separated by commas, which is said once. Not for decimal commas ("2,5
// 3,7": a piece that a blank follows on its line ends with its comma in a
// list) or one stray comma ("3, 4": a list has more than one).
const char *commaAdvice(DataFile &data, const Piece &culprit)
{
    if (!culprit.looksCommaSeparated())
        return "";
    bool list = true;
    long long commas = culprit.commas;
    Piece before = culprit;
    auto fitsAList = [&](const Piece &piece) {
        list = piece.commasOnly && (piece.line != before.line || before.endsWithComma);
        commas += piece.commas;
        before = piece;
        return list;
    };
    lookAhead(data, fitsAList);
    return list && commas > 1 ? " In this file values are separated by commas; use blanks or line ends." : "";
}

DataRead notWholeCount(DataFile &data, const char *subject, const Piece &count)
{
    return refused(formatted("%s: the count of values on line %lld, \"%s\", is not a whole number!%s",
                subject, count.line, count.shown().c_str(), commaAdvice(data, count)));
}

// What follows the last number needed, when more than white space does:
// how many values come next, whatever they are (a file without its count
// line, whose first value was taken for the count), or else where the
// other text starts.
Leftover whatIsIgnored(DataFile &data, const Piece &last)
{
    Leftover leftover;
    bool otherText = last.textAfter;
    if (!otherText) {
        leftover.atLeast = lookAhead(data, [&](const Piece &piece) {
            otherText = !piece.isNumber();
            leftover.values += !otherText;
            return !otherText;
        });
        // A bound reached inside the first piece has seen no value.
        otherText = leftover.values == 0 && (otherText || leftover.atLeast);
    }
    if (otherText) {
        leftover.kind = Leftover::otherText;
        leftover.line = last.line;
    } else if (leftover.values > 0) {
        leftover.kind = Leftover::moreValues;
    }
    return leftover;
}

// Why a value cannot be counted: what the range reads, and what takes more.
std::string outsideRange(const Tally &tally, bool noCountLine)
{
    const ValueRange &range = tally.range();
    // A file of values alone is where other values are most often met; a
    // range given may leave out, or show apart, what lies outside it.
    const char *hint = range.zeroLeftOut && noCountLine ? " For other values, use --range."
                       : !range.zeroLeftOut && !range.automatic
                           ? " To leave such values out or count them apart, use --outside drop or --outside show."
                           : "";
    return formatted("is not between %lld and %lld!%s", range.readableLowest(), range.readableHighest(), hint);
}

// Why a value the data's own range cannot keep count of is refused.
std::string tooManyDifferent()
{
    return formatted("is one more different value than --range auto keeps count of (%zu); give the range as "
                     "--range LO:HI!", Tally::mostDistinct);
}

// A count and then that many values; what follows them is ignored.
DataRead readCountedValues(DataFile &data, const char *subject, int mostValues)
{
    Piece countPiece;
    switch (readPiece(data, mostValues, countPiece)) {
    case PieceRead::found: break;
    case PieceRead::end: return refused(formatted("%s holds no count of values!", subject));
    case PieceRead::unreadable: return refused(formatted("%s cannot be read!", subject));
    }
    if (!countPiece.whole)
        return notWholeCount(data, subject, countPiece);
    if (countPiece.value > mostValues)
        return refused(formatted("%s: the count of values on line %lld, \"%s\", is more than %d!%s", subject,
                    countPiece.line, countPiece.shown().c_str(), mostValues,
                    mostValues == usualValueLimit ? " To read more values, use --range." : ""));
    // Text stuck to a count of values to be read makes it no count; stuck
    // to a count that reads none, it is what follows the last number needed.
    if (countPiece.value > 0 && countPiece.textAfter)
        return notWholeCount(data, subject, countPiece);
    DataRead read;
    read.count = int(countPiece.value);
    read.countLine = countPiece.line;
    read.countText = countPiece.shown();

    Piece piece = countPiece;
    const long long valueLimit = data.valueLimit();
    for (int i = 0; i < read.count; ++i) {
        // The last value is read as a piece: what follows it is looked at.
        i += int(data.takePlainValues(read.count - 1 - i));
        switch (readPiece(data, valueLimit, piece)) {
        case PieceRead::found: break;
        case PieceRead::end:
            return refused(formatted("%s ends after line %lld, before value %d of %d!", subject,
                        data.linesRead(), i + 1, read.count));
        case PieceRead::unreadable: return refused(formatted("%s cannot be read!", subject));
        }
        // Text stuck to the last value is ignored with all that follows it.
        if (!piece.whole || (piece.textAfter && i < read.count - 1))
            return refused(formatted("%s: value %d of %d on line %lld, \"%s\", is not a whole number!%s",
                        subject, i + 1, read.count, piece.line, piece.shown().c_str(), commaAdvice(data, piece)));
        if (!data.tally.reads(piece.value))
            return refused(formatted("%s: value %d of %d on line %lld, \"%s\", %s", subject, i + 1, read.count,
                        piece.line, piece.shown().c_str(), outsideRange(data.tally, false).c_str()));
        if (!data.tally.add(piece.value))
            return refused(formatted("%s: value %d of %d on line %lld, \"%s\", %s", subject, i + 1, read.count,
                        piece.line, piece.shown().c_str(), tooManyDifferent().c_str()));
    }
    read.leftover = whatIsIgnored(data, piece);
    return read;
}

// Every value in the file, up to mostValues of them.
DataRead readAllValues(DataFile &data, const char *subject, int mostValues)
{
    Piece piece;
    const long long valueLimit = data.valueLimit();
    for (long long read = 0;; ++read) {
        // Plain numbers, the most of any large file, in the block's own loop.
        read += data.takePlainValues(mostValues - read);
        switch (readPiece(data, valueLimit, piece)) {
        case PieceRead::found: break;
        case PieceRead::end: {
            DataRead all;
            all.count = int(read);
            return all;
        }
        case PieceRead::unreadable: return refused(formatted("%s cannot be read!", subject));
        }
        if (!piece.isNumber())
            return refused(formatted("%s: value %lld on line %lld, \"%s\", is not a whole number!%s", subject,
                        read + 1, piece.line, piece.shown().c_str(), commaAdvice(data, piece)));
        if (!data.tally.reads(piece.value))
            return refused(formatted("%s: value %lld on line %lld, \"%s\", %s", subject, read + 1, piece.line,
                        piece.shown().c_str(), outsideRange(data.tally, true).c_str()));
        if (read == mostValues)
            return refused(formatted("%s holds more than %d values: value %lld is on line %lld!", subject,
                        mostValues, read + 1, piece.line));
        if (!data.tally.add(piece.value))
            return refused(formatted("%s: value %lld on line %lld, \"%s\", %s", subject, read + 1, piece.line,
                        piece.shown().c_str(), tooManyDifferent().c_str()));
    }
}

// A field read as a whole number a byte at a time, as "%d" writes one, with
// blanks around it: the whole field, however long, its magnitude kept no
// further than limit + 1.
class FieldNumber {
public:
    explicit FieldNumber(long long limit) : limit(limit) {}

    void add(int byte)
    {
        const bool blank = byte == ' ' || byte == '\t' || byte == '\r';
        const bool digit = byte >= '0' && byte <= '9';
        if (blank) {
            state = state == leading ? leading : state == digits || state == trailing ? trailing : other;
        } else if ((byte == '+' || byte == '-') && state == leading) {
            negative = byte == '-';
            state = sign;
        } else if (digit && (state == leading || state == sign || state == digits)) {
            magnitude = std::min(limit + 1, magnitude * 10 + (byte - '0'));
            state = digits;
        } else {
            state = other;
        }
    }

    // Nothing but blanks.
    bool empty() const { return state == leading; }

    bool number(long long &value) const
    {
        if (state != digits && state != trailing)
            return false;
        value = negative ? -magnitude : magnitude;
        return true;
    }

private:
    enum State { leading, sign, digits, trailing, other } state = leading;
    bool negative = false;
    long long magnitude = 0;
    long long limit;
};

// A text as a whole number, blanks around it allowed; false when it is none.
bool numberOf(const std::string &text, long long limit, long long &value)
{
    FieldNumber number(limit);
    for (char c : text)
        number.add(static_cast<unsigned char>(c));
    return number.number(value);
}

// The bytes of a spreadsheet's table, with its lines counted: "\n", "\r\n"
// and a lone "\r" (as old Macintosh exports end lines) each end one.
struct TableBytes {
    static const int none = EOF - 1;
    DataFile &data;
    long long line;          // the line being read
    std::string ahead = "";  // bytes given back, read again first
    std::size_t aheadAt = 0;
    int peeked = none;       // the file's next byte, read ahead

    int raw()
    {
        if (aheadAt < ahead.size())
            return static_cast<unsigned char>(ahead[aheadAt++]);
        const int c = peeked != none ? peeked : data.next();
        peeked = none;
        return c;
    }

    int peek()
    {
        if (aheadAt < ahead.size())
            return static_cast<unsigned char>(ahead[aheadAt]);
        if (peeked == none)
            peeked = data.next();
        return peeked;
    }

    int next()
    {
        const int c = raw();
        line += c == '\n' || (c == '\r' && peek() != '\n');
        return c;
    }

    // Whether c, just read, ends a line; a "\r\n" is taken whole.
    bool lineEnd(int c)
    {
        if (c == '\r' && peek() == '\n')
            next();
        return c == '\n' || c == '\r';
    }

    // Gives back the bytes of the lines read since line began, to be read again.
    void readAgain(const std::string &bytes, long long from)
    {
        ahead = bytes;
        aheadAt = 0;
        line = from;
    }
};

// One field of a spreadsheet's line: its number, and its start as far as
// a message quotes it.
struct Field {
    std::string text;        // its bytes from its first that is no blank, quotes taken off, up to a bound
    FieldNumber number;
    bool blankLine = false;  // the line holds nothing at all: no row
    bool cut = false;        // text is only the field's start
    bool tooLong = false;    // a line kept whole is longer than a table's line

    explicit Field(long long limit) : number(limit) {}

    void add(int byte);
};

// Bytes of a field kept at the most: enough to show it.
const std::size_t fieldBytes = Piece::shownBytes;

// The longest line of a spreadsheet's table that is kept whole: its header.
const std::size_t longestFirstLine = 1 << 20;

void Field::add(int byte)
{
    number.add(byte);
    if (number.empty())
        return;
    if (text.size() < fieldBytes)
        text += char(byte);
    else
        cut = true;
}

// Reads one line of a spreadsheet's table: fields separated by separator
// (0: none, the line is one field); a field that starts with a quote is
// quoted ("...", "" for a quote) and may hold separators and line ends; a
// quote elsewhere is a byte like any other. Reads field wanted (from 0)
// into field, or, with all, keeps every field whole. False at the end of
// the file, with nothing read.
bool readRecord(TableBytes &bytesIn, char separator, int wanted, Field &field, std::vector<std::string> *all = nullptr)
{
    int c = bytesIn.next();
    if (c == EOF)
        return false;
    int index = 0;
    std::size_t bytes = 0;  // of the line, but for its end
    std::string current;
    bool inQuotes = false, fieldStart = true;
    auto keep = [&](int byte) {
        if (index == wanted)
            field.add(byte);
        else if (all)
            current += char(byte);
    };
    auto endField = [&] {
        if (all)
            all->push_back(current);
        current.clear();
        ++index;
        fieldStart = true;
    };
    for (; c != EOF; c = bytesIn.next()) {
        if (!inQuotes && bytesIn.lineEnd(c))
            break;
        if (++bytes > longestFirstLine && all) {
            field.tooLong = true;
            return true;
        }
        if (inQuotes && c == '"') {
            c = bytesIn.next();
            if (c != '"') {
                inQuotes = false;
                if (c == EOF || bytesIn.lineEnd(c))
                    break;
            }
        }
        if (inQuotes) {
            keep(c);
        } else if (separator && c == separator) {
            endField();
        } else if (c == '"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
        } else {
            fieldStart = false;
            keep(c);
        }
    }
    endField();
    field.blankLine = bytes == 0;
    return true;
}

// A field's text without the blanks around it.
std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// How many separators a line holds outside quoted fields, read as a record
// with that separator is read.
long long separatorsIn(const std::string &line, char separator)
{
    long long found = 0;
    bool inQuotes = false, fieldStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                ++i;
            else if (c == '"')
                inQuotes = false;
        } else if (c == separator) {
            ++found;
            fieldStart = true;
        } else {
            inQuotes = c == '"' && fieldStart;
            fieldStart = false;
        }
    }
    return found;
}

// The separator of a spreadsheet's line: of commas, semicolons and tabs
// outside quoted fields, the one it holds most of; 0 when it holds none.
char separatorOf(const std::string &line)
{
    const long long commas = separatorsIn(line, ','), semicolons = separatorsIn(line, ';'),
                    tabs = separatorsIn(line, '\t');
    if (tabs > 0 && tabs >= commas && tabs >= semicolons)
        return '\t';
    if (semicolons > 0 && semicolons >= commas)
        return ';';
    return commas > 0 ? ',' : 0;
}

// Every row's field of one column of a spreadsheet's table.
DataRead readColumn(DataFile &data, const char *subject, const ReadRules &rules)
{
    TableBytes table{data, data.line};
    // The first line that is not blank says how fields are separated, and
    // whether it is a header; it is then read again as every line is.
    std::string first;
    long long firstLine = table.line;
    int c;
    for (c = table.next(); c != EOF; c = table.next()) {
        const bool ended = table.lineEnd(c);
        if (first.empty() && ended) {
            firstLine = table.line;
            continue;
        }
        if (ended)
            break;
        if (first.size() == longestFirstLine)
            return refused(formatted("%s: line %lld is longer than %zu bytes, more than a table's line!", subject,
                                     firstLine, longestFirstLine));
        first += char(c);
    }
    if (std::ferror(data.file))
        return refused(formatted("%s cannot be read!", subject));
    const char separator = separatorOf(first);
    table.readAgain(c != EOF ? first + '\n' : first, firstLine);
    const long long valueLimit = data.valueLimit();
    std::vector<std::string> names;
    Field field(valueLimit);
    readRecord(table, separator, -1, field, &names);
    if (field.tooLong)
        return refused(formatted("%s: line %lld is longer than %zu bytes, more than a table's line!", subject,
                                 firstLine, longestFirstLine));

    // The column by its number, or by its name in the header.
    DataRead read;
    long long number = 0;
    int wanted = -1;
    const std::string asked = rules.column;
    if (!asked.empty() && std::isdigit(static_cast<unsigned char>(asked[0])) && numberOf(asked, 1 << 20, number) &&
        trimmed(asked) == asked) {
        if (number < 1)
            return refused(formatted("%s: there is no column 0; columns are counted from 1", subject));
        if (!first.empty() && std::size_t(number) > names.size())
            return refused(formatted("%s: line %lld has %zu field%s; there is no column %lld!", subject, firstLine,
                                     names.size(), names.size() == 1 ? "" : "s", number));
        wanted = int(number - 1);
    } else {
        for (std::size_t i = 0; i < names.size() && wanted < 0; ++i)
            if (trimmed(names[i]) == asked)
                wanted = int(i);
        if (wanted < 0)
            return refused(formatted("%s: its first line (line %lld) names no column \"%s\"!", subject, firstLine,
                                     escaped(asked.c_str()).c_str()));
    }
    long long value = 0;
    const std::string head = std::size_t(wanted) < names.size() ? trimmed(names[std::size_t(wanted)]) : "";
    const bool header = !head.empty() && !numberOf(head, valueLimit, value);
    if (header)
        read.columnName = head;

    // A row's field: skipped when empty, else a value to count.
    long long counted = 0;
    auto take = [&](const Field &row, long long line) -> std::string {
        if (row.number.empty()) {
            ++read.emptyFields;
            return "";
        }
        // Blanks that a cut leaves at the end stand for more of the field.
        const std::string text = row.cut ? row.text : trimmed(row.text);
        const std::string shown = escaped(text.c_str(), text.size(), pieceCharacters);
        if (!row.number.number(value))
            return formatted("%s: value %lld on line %lld, \"%s\", is not a whole number!", subject, counted + 1, line,
                             shown.c_str());
        if (!data.tally.reads(value))
            return formatted("%s: value %lld on line %lld, \"%s\", %s", subject, counted + 1, line, shown.c_str(),
                             outsideRange(data.tally, true).c_str());
        if (counted == rules.mostValues)
            return formatted("%s holds more than %d values: value %lld is on line %lld!", subject, rules.mostValues,
                             counted + 1, line);
        if (!data.tally.add(value))
            return formatted("%s: value %lld on line %lld, \"%s\", %s", subject, counted + 1, line, shown.c_str(),
                             tooManyDifferent().c_str());
        ++counted;
        return "";
    };
    if (!first.empty() && !header) {
        Field row(valueLimit);
        for (char byte : names[std::size_t(wanted)])
            row.add(static_cast<unsigned char>(byte));
        std::string refusal = take(row, firstLine);
        if (!refusal.empty())
            return refused(refusal);
    }
    for (;;) {
        const long long line = table.line;
        Field row(valueLimit);
        if (!readRecord(table, separator, wanted, row))
            break;
        if (row.blankLine)
            continue;
        std::string refusal = take(row, line);
        if (!refusal.empty())
            return refused(refusal);
    }
    if (std::ferror(data.file))
        return refused(formatted("%s cannot be read!", subject));
    read.count = int(counted);
    return read;
}

}  // namespace

DataRead readData(std::FILE *file, const char *subject, const ReadRules &rules, Tally &tally)
{
    DataFile data{file, tally, std::vector<char>(std::max<std::size_t>(rules.blockBytes, 1) + DataFile::stopBytes, DataFile::stopByte), rules.firstLine};
    if (skipByteOrderMark(data) == Encoding::utf16)
        return refused(formatted("%s is UTF-16 text; save it as plain text!", subject));
    if (rules.column)
        return readColumn(data, subject, rules);
    return rules.countLine == CountLine::first ? readCountedValues(data, subject, rules.mostValues)
                                               : readAllValues(data, subject, rules.mostValues);
}
