// The data file's grammar: a count and then that many values, or the values
// alone; and which reader a file is read with.
#include "datafile.h"

#include "data_reader.h"
#include "notice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dataReading {

namespace {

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

// A piece that reads as a number whose decimal mark is a comma ("0,5").
bool decimalWithComma(const Piece &piece)
{
    DecimalNumber number(',');
    for (int i = 0; i < piece.length; ++i)
        number.add(static_cast<unsigned char>(piece.text[i]));
    return piece.length < Piece::shownBytes && number.complete() && !number.plainWhole() &&
           std::isdigit(static_cast<unsigned char>(piece.text[piece.length - 1]));
}

// A count that is no whole number; one with decimals is most likely the
// first of a file of values alone.
DataRead notWholeCount(DataFile &data, const char *subject, const Piece &count)
{
    const bool decimal = count.isDecimal() || decimalWithComma(count);
    return refused(formatted("%s: the count of values on line %lld, \"%s\", is not a whole number!%s",
                subject, count.line, count.shown().c_str(),
                decimal ? " A file of values alone is read with -n, over a range when they are not 1 to 9: -n "
                          "--range auto, or -n -r LO:HI."
                        : commaAdvice(data, count)));
}

// What a value is that is refused as none: a number over a range given,
// else a whole number.
const char *whatItIsNot(const DataFile &data)
{
    return data.tally.range().readsDecimals() ? "is not a number" : "is not a whole number";
}

// What the refusal of a piece that is no number adds.
const char *hintFor(DataFile &data, const Piece &piece)
{
    if (piece.isDecimal())
        return data.tally.range().readsDecimals() ? "" : decimalHint();
    return commaAdvice(data, piece);
}

// The value of a piece that starts with a number, as the tally takes it;
// false when it has a fractional part and the range reads none.
bool valueOfPiece(DataFile &data, const Piece &piece, long long &value)
{
    if (piece.isDecimal() && !data.tally.range().readsDecimals())
        return false;
    value = data.tally.valueOf(piece.isDecimal() ? piece.number : piece.start);
    return true;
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
            otherText = !piece.isNumber() && !piece.isDecimal();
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

// A count and then that many values; what follows them is ignored.
DataRead readCountedValues(DataFile &data, const char *subject, int mostValues)
{
    Piece countPiece;
    switch (readPiece(data, mostValues, countPiece)) {
    case PieceRead::found: break;
    case PieceRead::end: return refused(formatted("%s holds no count of values!", subject));
    case PieceRead::unreadable: return refused(formatted("%s cannot be read!", subject));
    }
    if (!countPiece.whole || countPiece.isDecimal() || decimalWithComma(countPiece))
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
        long long value = 0;
        if ((!piece.whole && !piece.isDecimal()) || (piece.textAfter && !piece.isDecimal() && i < read.count - 1) ||
            !valueOfPiece(data, piece, value))
            return refused(formatted("%s: value %d of %d on line %lld, \"%s\", %s!%s",
                        subject, i + 1, read.count, piece.line, piece.shown().c_str(), whatItIsNot(data),
                        hintFor(data, piece)));
        if (!data.tally.reads(value))
            return refused(formatted("%s: value %d of %d on line %lld, \"%s\", %s", subject, i + 1, read.count,
                        piece.line, piece.shown().c_str(), outsideRange(data.tally, false).c_str()));
        if (!data.tally.add(value))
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
        long long value = 0;
        if ((!piece.isNumber() && !piece.isDecimal()) || !valueOfPiece(data, piece, value))
            return refused(formatted("%s: value %lld on line %lld, \"%s\", %s!%s", subject,
                        read + 1, piece.line, piece.shown().c_str(), whatItIsNot(data),
                        hintFor(data, piece)));
        if (!data.tally.reads(value))
            return refused(formatted("%s: value %lld on line %lld, \"%s\", %s", subject, read + 1, piece.line,
                        piece.shown().c_str(), outsideRange(data.tally, true).c_str()));
        if (read == mostValues)
            return refused(formatted("%s holds more than %d values: value %lld is on line %lld!", subject,
                        mostValues, read + 1, piece.line));
        if (!data.tally.add(value))
            return refused(formatted("%s: value %lld on line %lld, \"%s\", %s", subject, read + 1, piece.line,
                        piece.shown().c_str(), tooManyDifferent().c_str()));
    }
}

}  // namespace

}  // namespace dataReading

using namespace dataReading;

DataRead readData(std::FILE *file, const char *subject, const ReadRules &rules, Tally &tally)
{
    DataFile data{file, tally, std::vector<char>(std::max<std::size_t>(rules.blockBytes, 1) + DataFile::stopBytes, DataFile::stopByte), rules.firstLine};
    data.decimalMark = rules.decimalMark;
    data.live = rules.live;
    if (skipByteOrderMark(data) == Encoding::utf16)
        return refused(formatted("%s is UTF-16 text; save it as plain text!", subject));
    if (rules.column)
        return readColumn(data, subject, rules);
    return rules.countLine == CountLine::first ? readCountedValues(data, subject, rules.mostValues)
                                               : readAllValues(data, subject, rules.mostValues);
}
