// What the readers of a data file share: the file read in blocks, with
// its fast path for plain numbers; the pieces between white space; and the
// words of a value's refusal. The grammar of counted values and of values
// alone is datafile.cpp's, a spreadsheet's column table_column.cpp's.
#ifndef DATA_READER_H
#define DATA_READER_H

#include "datafile.h"
#include "decimal.h"
#include "escape.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace dataReading {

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
    char decimalMark = '.';       // of the values read as pieces
    LiveReading *live = nullptr;  // a stream read as it comes, or none

    // Whether the file has no more bytes, and whether a read failed.
    bool atEnd() const { return live ? live->ended : std::feof(file) || std::ferror(file); }
    bool failed() const { return live ? live->error != 0 : std::ferror(file) != 0; }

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
    bool refill();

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
        // Whether a value is one of those: one comparison, without overflow.
        // One pass over the bytes, as a tuned reader makes it, its place and
        // the line count kept in locals: the byte after the block's end
        // stops it there, being neither a digit nor white space.
        // Takes what is before start, and reads more after it; whether any came.
                // A piece ends here, a plain number when white space or the
                // file's end follows its digits; most often its line's end.
                    // It may go on in the next bytes: read again from its start.
            // Between pieces.
    long long takePlainValues(long long most);
    // That loop, over decimals too or not, keeping each value in the
    // tally's summary or not.
    template <bool withDecimals, bool summarised>
    long long takeValues(long long most);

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
    DecimalNumber number;     // the whole piece, read as a number with decimals
    DecimalNumber start;      // the whole number it starts with

    bool isNumber() const { return whole && !textAfter; }
    // A number with decimals or an exponent, which only a range given reads.
    bool isDecimal() const { return number.complete() && !number.plainWhole(); }
    bool looksCommaSeparated() const { return commasOnly && commas > 0; }
    std::string shown() const { return escaped(text, std::size_t(length), pieceCharacters); }
};

enum class PieceRead { found, end, unreadable };

// Reads the next piece. A number past limit is out of range; once a piece is
// known to be no usable number and enough of it is kept to be shown, the
// rest of it is left unread.
PieceRead readPiece(DataFile &data, long long limit, Piece &piece);

enum class Encoding { plain, utf16 };

// Skips a UTF-8 byte-order mark, which some editors write, and recognises
// UTF-16 text by its own.
Encoding skipByteOrderMark(DataFile &data);

// A read refused, for the reason given.
DataRead refused(std::string reason);

// Why a value cannot be counted: what the range reads, and what takes more.
std::string outsideRange(const Tally &tally, bool noCountLine);

// Why a value the data's own range cannot keep count of is refused.
std::string tooManyDifferent();

// What a refusal of a value with a fractional part adds: what reads it.
const char *decimalHint();

// Every row's field of one column of a spreadsheet's table.
DataRead readColumn(DataFile &data, const char *subject, const ReadRules &rules);

}  // namespace dataReading

#endif
