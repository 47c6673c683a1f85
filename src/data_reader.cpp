// The data file read in blocks, with its fast path for plain numbers; the
// pieces between white space; and the words of a value's refusal.
#include "data_reader.h"

#include "notice.h"

#include <cctype>
#include <climits>

namespace dataReading {

// Moves the bytes not yet taken to the block's start and reads more
// after them; false when none came (the end of the file, or an error,
// which ferror tells).
bool DataFile::refill()
{
    std::copy(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(end), block.begin());
    end -= at;
    at = 0;
    const std::size_t room = block.size() - stopBytes - end;
    const std::size_t got = live ? live->readSome(fileno(file), block.data() + end, room)
                                 : std::fread(block.data() + end, 1, room, file);
    end += got;
    block[end] = stopByte;
    return got > 0;
}

// Takes the pieces that come next while they are plain numbers (digits,
// a sign before them, white space after them) that the tally reads, at
// most most of them, in one loop over the block, and counts them; stops,
// having taken only the white space before it, at anything else, which
// the piece reader then reads. Returns how many it took.
long long DataFile::takePlainValues(long long most)
{
    if (putBackCount || readLimit >= 0)
        return 0;
    // Whole numbers over a range of whole numbers, the most of any large
    // file, in a loop of their own.
    const ValueRange &range = tally.range();
    // Over a range of whole numbers, once values with decimals were seen.
    const bool withDecimals = range.automatic || range.decimals > 0 || (range.readsDecimals() && range.fractional);
    if (tally.summary())
        return withDecimals ? takeValues<true, true>(most) : takeValues<false, true>(most);
    return withDecimals ? takeValues<true, false>(most) : takeValues<false, false>(most);
}

template <bool withDecimals, bool summarised>
long long DataFile::takeValues(long long most)
{
    // Decimals, with a point and digits after it, are taken here too when
    // the range reads them: their digits up to the places counted, and
    // whether any after those is not 0. The data's own range counts at the
    // places its values need: one with more digits than it counts at yet
    // is left to the piece reader, which counts at more; once it counts at
    // other places (fewer, when it keeps many values) the loop ends, and
    // the next call takes them. The summary takes each value's own digits,
    // up to the places it keeps: one with more is left to the piece reader.
    const ValueRange &range = tally.range();
    [[maybe_unused]] Summary *const summary = tally.summary();
    const bool automatic = withDecimals && range.automatic;
    const bool decimalsRead = withDecimals && range.readsDecimals() && decimalMark == '.';
    const int places = withDecimals ? range.decimals : 0;
    const long long scale = withDecimals ? range.unit() : 1;
    const bool placesMayGrow = automatic && places < tally.mostPlaces();
    const long long lowest = range.readableLowest(), highest = range.readableHighest();
    // Whether a value is one of those: one comparison, without overflow.
    const unsigned long long span = (unsigned long long)highest - (unsigned long long)lowest;
    auto readable = [&](long long value) { return (unsigned long long)value - (unsigned long long)lowest <= span; };
    // A sign and 17 digits, the places counted included: far from overflowing.
    const std::ptrdiff_t longest = 18 - places;
    const Tally::Direct direct = tally.direct();
    const unsigned long long shownSpan = (unsigned long long)direct.highest - (unsigned long long)direct.lowest;
    // False, counting nothing, when the data's own range keeps no more
    // values: the piece reader then says so.
    auto count = [&](long long value) {
        const unsigned long long offset = (unsigned long long)value - (unsigned long long)direct.binsFrom;
        if (direct.counts && (unsigned long long)value - (unsigned long long)direct.lowest <= shownSpan)
            ++direct.counts[direct.binOfValue ? direct.binOfValue[offset] : offset];
        else if (withDecimals)
            return tally.add(value);
        else
            tally.add(value);
        return true;
    };
    // Whether the loop goes on after a value was counted: not once the
    // data's own range counts at other places.
    auto samePlaces = [&] { return !withDecimals || !automatic || range.decimals == places; };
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
    // A piece at whose point p stands: its fraction read, and the piece
    // counted when white space or the file's end follows it. Whether the
    // loop goes on: with the next piece, or with this one read again from
    // its start, as it may go on in the next bytes.
    auto decimalPiece = [&]() __attribute__((always_inline)) {
        const char *point = p;
        int fractionDigits = 0;
        bool beyond = false, notZero = false;
        // The digits past the places counted, up to those the summary
        // keeps, for the summary.
        [[maybe_unused]] unsigned long long finer = 0;
        [[maybe_unused]] int finerPlaces = 0;
        bool tooFine = false;
        for (++p; unsigned(static_cast<unsigned char>(*p) - '0') < 10; ++p) {
            const unsigned digit = unsigned(*p - '0');
            notZero = notZero || digit != 0;
            if (fractionDigits < places) {
                magnitude = magnitude * 10 + digit;
                ++fractionDigits;
            } else {
                beyond = beyond || digit != 0;
                if constexpr (summarised) {
                    if (places + finerPlaces < mostDecimals) {
                        finer = finer * 10 + digit;
                        ++finerPlaces;
                    } else {
                        tooFine = tooFine || digit != 0;
                    }
                }
            }
        }
        const char c = *p;
        if (p == stop && !ended) {
            const bool got = refillFromStart();
            ended = atEnd();
            p = digitsFrom;
            magnitude = 0;
            return got || ended;  // longer than the block: the piece reader takes it
        }
        if ((p != stop && !isBlank(c)) || p - digitsFrom < 2 || point - digitsFrom >= longest ||
            p - start >= longest + places + 2 || (beyond && placesMayGrow) || tooFine)
            return false;
        const long long atPlaces = (long long)(magnitude * (unsigned long long)powerOfTen(places - fractionDigits));
        const long long value = range.placed(negative ? -atPlaces - beyond : atPlaces, beyond);
        if (!readable(value) || !count(value))
            return false;
        if constexpr (summarised) {
            if (!beyond) {
                summary->add(negative ? -atPlaces : atPlaces, places);
            } else {
                const long long exact = (long long)(magnitude * (unsigned long long)powerOfTen(finerPlaces) + finer);
                summary->add(negative ? -exact : exact, places + finerPlaces);
            }
        }
        tally.sawDigitsOf(notZero, beyond);
        ++taken;
        if (c == '\n') {
            ++lines;
            text = false;
            ++p;
        } else {
            text = true;
        }
        start = digitsFrom = p;
        negative = false;
        magnitude = 0;
        return samePlaces();
    };
    while (taken < most) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (unsigned(c - '0') < 10) {
            magnitude = magnitude * 10 + (c - '0');
            ++p;
            continue;
        }
        if constexpr (withDecimals) {
            if (c == '.' && decimalsRead) {
                if (!decimalPiece())
                    break;
                continue;
            }
        }
        if (p != start) {
            // A piece ends here, a plain number when white space or the
            // file's end follows its digits; most often its line's end.
            // Used only when short, so that wrapping (of a longer one) does not matter.
            unsigned long long units = magnitude;
            if (withDecimals)
                units *= (unsigned long long)scale;
            const long long value = negative ? (long long)(0 - units) : (long long)units;
            // The value's own digits, whole, for the summary.
            auto summarise = [&] {
                if constexpr (summarised)
                    summary->add(negative ? (long long)(0 - magnitude) : (long long)magnitude, 0);
            };
            if (c == '\n' && p != digitsFrom && p - start < longest) {
                if (!readable(value) || !count(value))
                    break;
                summarise();
                ++taken;
                ++lines;
                text = false;
                start = digitsFrom = ++p;
                negative = false;
                magnitude = 0;
                if (!samePlaces())
                    break;
                continue;
            }
            if (p == stop && !ended) {
                // It may go on in the next bytes: read again from its start.
                const bool got = refillFromStart();
                ended = atEnd();
                if (!got && !ended)
                    break;  // longer than the block: the piece reader takes it
                p = digitsFrom;
                magnitude = 0;
                continue;
            }
            if (p == digitsFrom || (p != stop && !isBlank(char(c))) || p - start >= longest || !readable(value) ||
                !count(value))
                break;
            summarise();
            ++taken;
            text = true;
            start = digitsFrom = p;
            negative = false;
            magnitude = 0;
            if (!samePlaces())
                break;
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

// Reads the next piece. A number past limit is out of range; once a piece is
// known to be no usable number and enough of it is kept to be shown, the
// rest of it is left unread.
PieceRead readPiece(DataFile &data, long long limit, Piece &piece)
{
    piece = Piece();
    piece.number = DecimalNumber(data.decimalMark);
    int c;
    do
        c = data.next();
    while (c != EOF && std::isspace(c));
    piece.line = data.line;
    if (c == EOF)
        return data.failed() ? PieceRead::unreadable : PieceRead::end;

    // Past the limit the size of a number does not matter, and its
    // magnitude is kept no further, far from overflowing.
    const long long largestKept = std::min(limit, LLONG_MAX / 10 - 9);
    bool negative = false;
    bool digits = false;
    long long magnitude = 0;
    for (bool first = true; c != EOF && !std::isspace(c); first = false) {
        if (piece.length < Piece::shownBytes)
            piece.text[piece.length++] = char(c);
        piece.number.add(c);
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
        if (!piece.textAfter)
            piece.start.add(c);
        bool noNumber = !digits && !(first && sign) && !piece.number.possible();
        bool outOfRange = magnitude > limit;
        if ((noNumber || outOfRange) && piece.length == Piece::shownBytes)
            break;
        c = data.next();
    }
    if (c == EOF && data.failed())
        return PieceRead::unreadable;
    piece.whole = digits;
    magnitude = std::min(magnitude, largestKept + 1);
    piece.value = negative ? -magnitude : magnitude;
    return PieceRead::found;
}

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
    return formatted("is not between %s and %s!%s", range.valueText(range.readableLowest()).c_str(),
                     range.valueText(range.readableHighest()).c_str(), hint);
}

// Why a value the data's own range cannot keep count of is refused.
std::string tooManyDifferent()
{
    return formatted("is one more different value than --range auto keeps count of (%zu); give the range as "
                     "--range LO:HI!", Tally::mostDistinct);
}

const char *decimalHint()
{
    return " Values with a fractional part are read over a range given: -r LO:HI or --range auto.";
}

}  // namespace dataReading
