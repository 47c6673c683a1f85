// The data file reader on its own: bytes in, a count and values or one
// message out.
#include "datafile.h"
#include "histogram.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// How a row of the first table is judged: good means no refusal and nothing left over, ignored
// means no refusal but a leftover that leftOut words exactly as the row's message, refused means
// that the refusal is the row's message.
enum class Outcome { good, ignored, refused };

// Rows fill these members by position, so a new member belongs at the end with a default, or the
// rows below shift. A row may stop after message: an empty message then means good and a filled
// one refused. An ignored row therefore has to name its outcome, since its message alone would
// make it count as refused.
struct Case {
    const char *what;
    std::string bytes;
    // A 0 may stand here too. It is not among the counts of 1 to 9 but is compared with the
    // tally's separate number of zeros.
    std::vector<int> values;  // when the file is good: those counted
    // The count as the read returns it, which need not be the number of values: "-5 x" gives -5
    // with no value read, and a count far below the int range comes back as -151. Refused rows put
    // 0 here, and it is not compared for them.
    int count;
    std::string message;      // why it is refused, or what of it is ignored
    Outcome outcome = Outcome::good;
    CountLine countLine = CountLine::first;
    // Goes into ReadRules as the limit on values. The row with 151 values spells out 150 because
    // its expected message names that number.
    int mostValues = usualValueLimit;
};

// How often each of the usual values 1 to 9 occurs among values.
std::vector<int> usualCounts(const std::vector<int> &values)
{
    // Value v is counted at index v - 1, so 1 goes to the first place and 9 to the ninth. Nine
    // places are needed even when no value occurs, because the result is compared as a whole
    // vector with the tally's counts.
    std::vector<int> counts(9, 0);
    // Values outside 1 to 9 are passed over before the index is formed; a 0 would otherwise index
    // at -1. For {1, 7, 0} the result has a 1 at indexes 0 and 6, and the 0 is left to the check
    // on zeros.
    for (int value : values)
        if (value >= 1 && value <= 9)
            ++counts[std::size_t(value - 1)];
    return counts;
}

// Reads bytes as a data file into tally, in blocks of the rules' size.
DataRead readBytesOnce(std::string bytes, const ReadRules &rules, Tally &tally)
{
    // fmemopen takes no empty buffer; /dev/null is an empty file.
    std::FILE *file = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(&bytes[0], bytes.size(), "r");
    // An EXPECT and a plain return stand here because GoogleTest's ASSERT macros return without a
    // value and so cannot be used in a function that returns one. The caller then gets a default
    // DataRead.
    EXPECT_NE(file, nullptr);
    if (!file)
        return DataRead();
    // The second argument is how messages name the file, which is why the refusals expected in the
    // tables begin with File "d.txt".
    DataRead read = readData(file, "File \"d.txt\"", rules, tally);
    // The stream reads straight from this function's own copy of bytes, so it has to be closed
    // before that copy goes away at the return.
    std::fclose(file);
    return read;
}

// Reads bytes as a data file into tally; read again in blocks of a few
// bytes, so that values, signs, line ends and a byte-order mark fall across
// the blocks' edges, it must give the very same answer and counts.
DataRead readBytes(const std::string &bytes, const ReadRules &rules, Tally &tally)
{
    // Copied before the first read, which adds to tally. Each repeated read starts from this copy;
    // starting from tally itself would count the values twice.
    const Tally unread = tally;
    DataRead read = readBytesOnce(bytes, rules, tally);
    // With blocks of 1 byte each edge between two bytes is also a block edge. Blocks of 2 cut the
    // three-byte mark after its second byte, while blocks of 3 end exactly behind it. The larger
    // sizes put the edges at other places in longer pieces and lines.
    for (std::size_t block : {1, 2, 3, 5, 8, 19}) {
        SCOPED_TRACE("read in blocks of " + std::to_string(block) + " bytes");
        Tally again = unread;
        // A copy of the caller's rules in which the block size alone changes, so that a difference
        // in the answer can come from nothing but where the blocks end.
        ReadRules small = rules;
        small.blockBytes = block;
        DataRead piecewise = readBytesOnce(bytes, small, again);
        // These are EXPECTs so that one mismatch still lets the other fields and the remaining
        // block sizes be compared, which shows which part of the answer depends on the blocks.
        EXPECT_EQ(piecewise.refusal, read.refusal);
        EXPECT_EQ(piecewise.count, read.count);
        EXPECT_EQ(piecewise.countLine, read.countLine);
        EXPECT_EQ(piecewise.countText, read.countText);
        EXPECT_EQ(piecewise.leftover.kind, read.leftover.kind);
        EXPECT_EQ(piecewise.leftover.values, read.leftover.values);
        EXPECT_EQ(piecewise.leftover.line, read.leftover.line);
        EXPECT_EQ(piecewise.emptyFields, read.emptyFields);
        // Compared after a refusal as well: even a read that fails has to leave the same counts
        // behind whatever the block size, so values may not be counted earlier or later depending
        // on where a block ends.
        EXPECT_EQ(again.counts(), tally.counts());
        EXPECT_EQ(again.zeros(), tally.zeros());
    }
    // The answer of the first read, in blocks of the caller's size. It matches what tally now
    // holds, because the repeated reads counted into copies of their own.
    return read;
}

std::string repeated(const std::string &text, int times)
{
    // Starts empty, so zero or negative times gives an empty string.
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// What a read left out, in a few words.
std::string leftOut(const DataRead &read)
{
    const Leftover &leftover = read.leftover;
    // The wording is fixed and keeps "values" even for one, so a row has to expect "1 more
    // values". The count is quoted as countText gives it, so "+01" stays "+01" although the number
    // read is 1.
    if (leftover.kind == Leftover::moreValues)
        return (leftover.atLeast ? "at least " : "") + std::to_string(leftover.values) + " more values after the count \"" + read.countText + "\" on line " +
               std::to_string(read.countLine);
    if (leftover.kind == Leftover::otherText)
        return "text after line " + std::to_string(leftover.line);
    // With neither kind of leftover the text is empty, which is what a good row is compared with.
    return "";
}

// n values 0, 1, ..., 9, 0, 1, ... separated by blanks, and those values.
std::string valueList(int n, std::vector<int> &values)
{
    // The text ends in a blank, so more can be appended without sticking to the last value. With n
    // = 150 each digit from 0 to 9 occurs 15 times, so the tally should show 15 in each of its
    // nine counts and 15 zeros.
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += std::to_string(i % 10) + " ";
        // Appends to the caller's vector without clearing it, so two calls with the same vector
        // leave both lists in it, one after the other.
        values.push_back(i % 10);
    }
    return text;
}

// Begins with a blank because it is appended straight after the exclamation mark of a message.
// Rows add it where the reader should take the commas for separators, and leave it off for a stray
// or decimal comma.
const std::string commaAdvice = " In this file values are separated by commas; use blanks or line ends.";

// With a count line, text stuck to the last counted value is ignored, as in "2\n4 4,", but the
// same tail on an earlier value or on a positive count refuses the file. A last value with a
// fraction, such as 2.5, is refused too, while 2.5x is read as 2 with a tail. Without a count line
// there is no last value to stop at, so text after the values refuses the file.
TEST(DataFile, ReadsGoodFilesAndNamesWhatIsWrongInBadOnes)
{
    // tooMany only gives valueList somewhere to put its values; the row using that text expects a
    // refusal, for which values are not compared.
    std::vector<int> fullStore, tooMany;
    // The literal 150 has to agree with usualValueLimit: a smaller count would leave values over,
    // and a larger one would be over the limit.
    std::string fullFile = "150 " + valueList(usualValueLimit, fullStore);
    std::string fullList = valueList(usualValueLimit, fullStore);
    // Both calls above appended to fullStore, so it holds the list twice. Cutting it to the first
    // usualValueLimit values makes it fit either file, since both hold the same list.
    fullStore.resize(usualValueLimit);
    std::string tooLongList = valueList(usualValueLimit, tooMany) + "\n\n7";
    // String literals are split after hex escapes because such an escape takes in each hex digit
    // that follows: "\xBF2" would be one escape, not a byte and a 2. Rows with NUL bytes give a
    // length, as a string built from a bare literal ends at the first NUL. The huge numbers are
    // chosen to look valid if they wrapped: 18446744073709551621 is 2^64 + 5 and would become 5,
    // and 4294967297 is 2^32 + 1 and would become 1.
    const Case cases[] = {
        {"the worked example", "10\n1 2 2 3 3 3 9 9 9 9\n", {1, 2, 2, 3, 3, 3, 9, 9, 9, 9}, 10, ""},
        {"any white space, CRLF and no last line end", "3\r\n\t+1\n\n007 -0", {1, 7, 0}, 3, ""},
        {"what follows the N-th value is ignored", "2 4 4 junk", {4, 4}, 2,
         "text after line 1", Outcome::ignored},
        {"even stuck to it", "2\n4 4,", {4, 4}, 2, "text after line 2",
         Outcome::ignored},
        {"values and then text that follow: the values before the text", "1 5 6 7 x", {5}, 1,
         "2 more values after the count \"1\" on line 1", Outcome::ignored},
        {"a file without its count line: how many values follow, and the way out", "1 2 2 3 3 3 9 9 9 9", {2}, 1,
         "8 more values after the count \"1\" on line 1",
         Outcome::ignored},
        {"a count one too small", "\n3\n1\n2\n3\n4\n", {1, 2, 3}, 3,
         "1 more values after the count \"3\" on line 2",
         Outcome::ignored},
        {"the count as it stands, values with signs", "+01 5 7 -0", {5}, 1,
         "2 more values after the count \"+01\" on line 1", Outcome::ignored},
        {"numbers outside 0 to 9 that follow are values too", "2 4 4\n3 2024", {4, 4}, 2,
         "2 more values after the count \"2\" on line 1", Outcome::ignored},
        {"a long list that follows: at least so many", "1 5 " + repeated("1 ", 300), {5}, 1,
         "at least 256 more values after the count \"1\" on line 1", Outcome::ignored},
        {"long values that follow: as many as the first bytes hold", "1 5 " + repeated("0000000000000000001 ", 300),
         {5}, 1, "at least 204 more values after the count \"1\" on line 1", Outcome::ignored},
        {"one piece longer than the look-ahead", "1 5 " + std::string(5000, '0'), {5}, 1, "text after line 1",
         Outcome::ignored},
        {"values of any size that follow are values", "+01 5 10 -99999999999999999999999", {5}, 1,
         "2 more values after the count \"+01\" on line 1", Outcome::ignored},
        {"white space after the last value is nothing", "1 5 \n\t\n", {5}, 1, ""},
        {"a negative count reads nothing", "-5 x", {}, -5,
         "text after line 1", Outcome::ignored},
        {"a count of 0 with values after it", "0 1 2", {}, 0,
         "2 more values after the count \"0\" on line 1",
         Outcome::ignored},
        {"a count of 0 with text stuck to it", "0abc", {}, 0,
         "text after line 1", Outcome::ignored},
        {"a UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF" "2 1 9", {1, 9}, 2, ""},
        {"a count far below the int range", "-99999999999999999999", {}, -151, ""},
        {"150 values fill the store", fullFile, fullStore, 150, ""},
        {"empty", "", {}, 0, "File \"d.txt\" holds no count of values!"},
        {"white space only", " \n\t", {}, 0, "File \"d.txt\" holds no count of values!"},
        {"a count with a tail", "\n3x 1 2 3", {}, 0,
         "File \"d.txt\": the count of values on line 2, \"3x\", is not a whole number!"},
        {"a header line", "score\n7\n8\n", {}, 0,
         "File \"d.txt\": the count of values on line 1, \"score\", is not a whole number!"},
        {"a count over 150", "151", {}, 0,
         "File \"d.txt\": the count of values on line 1, \"151\", is more than 150! To read more values, use --range."},
        {"a count far over 150, shown whole", "\n 00099999999999", {}, 0,
         "File \"d.txt\": the count of values on line 2, \"00099999999999\", is more than 150! To read more values, "
         "use --range."},
        {"an early end", "3\n1\n2", {}, 0, "File \"d.txt\" ends after line 3, before value 3 of 3!"},
        {"an early end after a line end", "3\n1 2\n", {}, 0, "File \"d.txt\" ends after line 2, before value 3 of 3!"},
        {"a fraction before the last value", "3\n1\n\n2.5 4", {}, 0,
         "File \"d.txt\": value 2 of 3 on line 4, \"2.5\", is not a whole number! Values with a fractional part are read over a range given: -r LO:HI or --range auto."},
        {"a fraction as the last value is no whole number with a tail", "2\n1\n\n2.5", {}, 0,
         "File \"d.txt\": value 2 of 2 on line 4, \"2.5\", is not a whole number! Values with a fractional part are read over a range given: -r LO:HI or --range auto."},
        {"text stuck to the last value is its tail", "2\n1\n\n2.5x", {1, 2}, 2, "text after line 4",
         Outcome::ignored},
        {"a comma in a file of blanks", "3 3, 4 x", {}, 0,
         "File \"d.txt\": value 1 of 3 on line 1, \"3,\", is not a whole number!", Outcome::refused},
        {"a file of values separated by commas", "10\n1,2,3,\n4,5,6,\n7,8,9,9", {}, 0,
         "File \"d.txt\": value 1 of 10 on line 2, \"1,2,3,\", is not a whole number!" + commaAdvice},
        {"decimal commas are no list", "3\n2,5 3,7 1,5", {}, 0,
         "File \"d.txt\": value 1 of 3 on line 2, \"2,5\", is not a whole number!"},
        {"one stray comma in a file of blanks is no list", "4 3, 4 5 6", {}, 0,
         "File \"d.txt\": value 1 of 4 on line 1, \"3,\", is not a whole number!"},
        {"commas that text follows are no list", "3\n1,2,\nabc", {}, 0,
         "File \"d.txt\": value 1 of 3 on line 2, \"1,2,\", is not a whole number!"},
        {"one stray comma at a line's end is no list", "2 3,\n4", {}, 0,
         "File \"d.txt\": value 1 of 2 on line 1, \"3,\", is not a whole number!"},
        {"a list that goes on and on", "10\n" + repeated("1,2,3\n", 5000), {}, 0,
         "File \"d.txt\": value 1 of 10 on line 2, \"1,2,3\", is not a whole number!" + commaAdvice},
        {"a list with commas and blanks, and its count too", "10, 1, 2", {}, 0,
         "File \"d.txt\": the count of values on line 1, \"10,\", is not a whole number!" + commaAdvice},
        {"a long piece is shortened after whole characters", "2\n1 " + std::string(10, 'a') + "\xC3\xA9\x1b" +
         std::string(500, 'b'), {}, 0,
         "File \"d.txt\": value 2 of 2 on line 2, \"aaaaaaaaaa\xC3\xA9\\033bbbbbbbb...\", is not a whole number!"},
        {"a NUL in a piece is shown", std::string("2 4\0 1", 7), {}, 0,
         "File \"d.txt\": value 1 of 2 on line 1, \"4\\000\", is not a whole number!"},
        {"UTF-16, little-endian", std::string("\xFF\xFE" "2\0 \0" "1\0", 8), {}, 0,
         "File \"d.txt\" is UTF-16 text; save it as plain text!", Outcome::refused},
        {"UTF-16, big-endian", std::string("\xFE\xFF\0" "2", 4), {}, 0,
         "File \"d.txt\" is UTF-16 text; save it as plain text!", Outcome::refused},
        {"half a byte-order mark is text", "\xEF\xBB" "2 1", {}, 0,
         "File \"d.txt\": the count of values on line 1, \"\xEF\xBB" "2\", is not a whole number!", Outcome::refused},
        {"a lone sign", "2 1 -", {}, 0, "File \"d.txt\": value 2 of 2 on line 1, \"-\", is not a whole number!"},
        {"a value past 2^64 that would wrap round to 5, its line ended", "2\n18446744073709551621\n3\n", {}, 0,
         "File \"d.txt\": value 1 of 2 on line 2, \"18446744073709551621\", is not between 0 and 9!"},
        {"a count beyond 64 bits, shortened", "99999999999999999999999 1", {}, 0,
         "File \"d.txt\": the count of values on line 1, \"99999999999999999999...\", is more than 150! To read more "
         "values, use --range."},
        {"a value beyond 32 bits", "1 4294967297", {}, 0,
         "File \"d.txt\": value 1 of 1 on line 1, \"4294967297\", is not between 0 and 9!"},
        {"a value of 10", "12\n1 2\n10 4", {}, 0, "File \"d.txt\": value 3 of 12 on line 3, \"10\", is not between 0 and 9!"},
        {"a huge negative value", "1 -99999999999999999999", {}, 0,
         "File \"d.txt\": value 1 of 1 on line 1, \"-9999999999999999999...\", is not between 0 and 9!"},

        // Without a count line
        {"no count line: every value", "1 2 2 3 3 3 9 9 9 9", {1, 2, 2, 3, 3, 3, 9, 9, 9, 9}, 10, "", Outcome::good,
         CountLine::none},
        {"no count line: no value at all", " \n", {}, 0, "", Outcome::good, CountLine::none},
        {"no count line: 150 values", fullList, fullStore, 150, "", Outcome::good, CountLine::none},
        {"no count line: 151 values", tooLongList, {}, 0,
         "File \"d.txt\" holds more than 150 values: value 151 is on line 3!", Outcome::refused, CountLine::none, 150},
        {"no count line: text after the last value", "4 5\n6 end", {}, 0,
         "File \"d.txt\": value 4 on line 2, \"end\", is not a whole number!", Outcome::refused, CountLine::none},
        {"no count line: text stuck to the last value", "4 5\n6.", {}, 0,
         "File \"d.txt\": value 3 on line 2, \"6.\", is not a whole number! Values with a fractional part are read over a range given: -r LO:HI or --range auto.", Outcome::refused,
         CountLine::none},
        {"no count line: a 10, and the way to read it", "4 10", {}, 0,
         "File \"d.txt\": value 2 on line 1, \"10\", is not between 0 and 9! For other values, use --range.",
         Outcome::refused, CountLine::none},
        {"no count line: commas", "4,5\r\n6,7\r\n", {}, 0,
         "File \"d.txt\": value 1 on line 1, \"4,5\", is not a whole number!" + commaAdvice, Outcome::refused,
         CountLine::none},
        {"no count line: a byte-order mark", "\xEF\xBB\xBF" "3", {3}, 1, "", Outcome::good, CountLine::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new tally for each row, since the counts add up over reads. The default range stands
        // for the usual values: nine counts for 1 to 9, with zeros kept apart.
        Tally tally{ValueRange()};
        DataRead read = readBytes(c.bytes, ReadRules{c.countLine, c.mostValues}, tally);

        // A case that does not name its outcome is good without a message,
        // refused with one.
        Outcome expected = c.outcome != Outcome::good ? c.outcome
                           : c.message.empty()        ? Outcome::good
                                                      : Outcome::refused;
        // Good and ignored rows go through the same checks, because a leftover must change neither
        // the count nor the values taken before it.
        if (expected != Outcome::refused) {
            EXPECT_EQ(read.refusal, "");
            EXPECT_EQ(read.count, c.count);
            EXPECT_EQ(tally.counts(), usualCounts(c.values));
            // Zeros are valid input but have no place among the nine counts, so a lost or doubled
            // 0 would show only here. The row "3\r\n\t+1\n\n007 -0" expects one, from the -0.
            int zeros = 0;
            for (int value : c.values)
                zeros += value == 0;
            EXPECT_EQ(tally.zeros(), zeros);
            // A good row must have no leftover at all, so a message appearing where white space
            // alone follows the values fails here.
            EXPECT_EQ(leftOut(read), expected == Outcome::ignored ? c.message : "");
        } else {
            // For a refused file the message is the whole expectation. The count and the values
            // counted before the bad piece are not held against the row, though readBytes still
            // checks that they agree between block sizes.
            EXPECT_EQ(read.refusal, c.message);
        }
    }
}

// Runs of another range: its values, any number of them, counted in its bins.
TEST(DataFile, ReadsAnyRangeAndAnyNumberOfValues)
{
    // One more different value than the data's own range keeps count of.
    std::string allDifferent;
    // Writes the values 1 to 1048577, one to a line, so value n stands on line n. The last is one
    // past the 1048576 the message names as the limit, which is why the refusal shows 1048577 as
    // value, position and line.
    for (std::size_t value = 1; value <= Tally::mostDistinct + 1; ++value)
        allDifferent += std::to_string(value) + "\n";
    std::string manyDice = "6000\n";
    // i % 6 + 1 runs through 1 to 6 and starts again, and 6000 is 1000 full rounds, so each of the
    // six bins expects exactly 1000.
    for (int i = 0; i < 6000; ++i)
        manyDice += std::to_string(i % 6 + 1) + "\n";
    struct RangeCase {
        // A null range keeps the default one, and a null width asks for none, leaving the choice
        // of bins to the code under test. The two are independent: one row gives a width of 3 with
        // the usual values and expects the bins 1-3, 4-6 and 7-9.
        const char *what, *range, *width;
        CountLine countLine;
        std::string bytes;
        std::vector<int> counts;  // of each bin, when the file is good
        // Checked beside the counts because equal counts do not prove equal edges. Bins of a range
        // that starts below zero are written with two dots, as in -20..-16, where a dash would run
        // into the minus sign.
        std::string labels;       // of the bins, joined by blanks
        std::string refusal;
    } cases[] = {
        {"marks out of 10: zeros and tens are values", "0:10", nullptr, CountLine::none, "0 10 10 5 0 0", {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2},
         "0 1 2 3 4 5 6 7 8 9 10", ""},
        {"negative values", "-5:5", nullptr, CountLine::first, "4 -5 -5 +5 -0", {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         "-5 -4 -3 -2 -1 0 1 2 3 4 5", ""},
        {"a value outside the range", "0:10", nullptr, CountLine::first, "3\n0\n11 1", {}, "",
         "File \"d.txt\": value 2 of 3 on line 3, \"11\", is not between 0 and 10! To leave such values out or count them apart, use --outside drop or --outside show."},
        {"below it", "1:5", nullptr, CountLine::none, "1 0", {}, "",
         "File \"d.txt\": value 2 on line 1, \"0\", is not between 1 and 5! To leave such values out or count them apart, use --outside drop or --outside show."},
        {"a count of 6000", "1:6", nullptr, CountLine::first, manyDice, {1000, 1000, 1000, 1000, 1000, 1000},
         "1 2 3 4 5 6", ""},
        {"the range of the data", "auto", nullptr, CountLine::none, "7 -3 7\n4", {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2},
         "-3 -2 -1 0 1 2 3 4 5 6 7", ""},
        {"the range of the data, wide: round bins whose labels fit", "auto", nullptr, CountLine::none, "1 100 50 51",
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "0-4 5-9 10-14 15-19 20-24 25-29 30-34 35-39 40-44 45-49 50-54 55-59 60-64 65-69 70-74 75-79 80-84 85-89 "
         "90-94 95-99 100-104", ""},
        {"reaction times: bins of 200 from 0", "auto", nullptr, CountLine::none, "175 2500 199 200 611",
         {2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "0-199 200-399 400-599 600-799 800-999 1000-1199 1200-1399 1400-1599 1600-1799 1800-1999 2000-2199 "
         "2200-2399 2400-2599", ""},
        {"temperatures: negative bins apart from their dashes", "auto", nullptr, CountLine::none, "-20 38 -16 -15 0",
         {2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
         "-20..-16 -15..-11 -10..-6 -5..-1 0..4 5..9 10..14 15..19 20..24 25..29 30..34 35..39", ""},
        {"the widest range", "auto", nullptr, CountLine::none, "-2147483648 2147483647 0", {1, 0, 0, 1, 0, 1},
         "-3000000000..-2000000001 -2000000000..-1000000001 -1000000000..-1 0..999999999 1000000000..1999999999 "
         "2000000000..2999999999", ""},
        {"past 32 bits", "auto", nullptr, CountLine::none, "2147483648", {}, "",
         "File \"d.txt\": value 1 on line 1, \"2147483648\", is not between -2147483648 and 2147483647!"},
        {"0 to 100: round bins of 5, the last cut at the range's end", "0:100", nullptr, CountLine::none,
         "0 4 5 99 100", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
         "0-4 5-9 10-14 15-19 20-24 25-29 30-34 35-39 40-44 45-49 50-54 55-59 60-64 65-69 70-74 75-79 80-84 85-89 "
         "90-94 95-99 100", ""},
        {"1 to 95: round bins of 5, both ends cut at the range's", "1:95", nullptr, CountLine::none, "1 4 5 94 95",
         {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
         "1-4 5-9 10-14 15-19 20-24 25-29 30-34 35-39 40-44 45-49 50-54 55-59 60-64 65-69 70-74 75-79 80-84 85-89 "
         "90-94 95", ""},
        {"0 to 100 in bins of 5 asked for: from 0, the last of one value", "0:100", "5", CountLine::none,
         "0 4 5 99 100", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
         "0-4 5-9 10-14 15-19 20-24 25-29 30-34 35-39 40-44 45-49 50-54 55-59 60-64 65-69 70-74 75-79 80-84 85-89 "
         "90-94 95-99 100", ""},
        {"a low end off the width's multiples: every value in the bin its digits say", "3:1000", nullptr,
         CountLine::none, "3 49 50 98 99 100 1000", {2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "3-49 50-99 100-149 150-199 200-249 250-299 300-349 350-399 400-449 450-499 500-549 550-599 600-649 "
         "650-699 700-749 750-799 800-849 850-899 900-949 950-999 1000", ""},
        {"a width asked for", "0:100", "25", CountLine::none, "0 24 25 100", {2, 1, 0, 0, 1}, "0-24 25-49 50-74 75-99 100",
         ""},
        {"a width with the usual values", nullptr, "3", CountLine::none, "1 3 4 9 0", {2, 1, 1}, "1-3 4-6 7-9", ""},
        {"a width with the data's range: edges at its multiples", "auto", "10", CountLine::none, "5 14 15", {1, 2},
         "0-9 10-19", ""},
        {"more different values than the data's range keeps", "auto", nullptr, CountLine::none, allDifferent, {}, "",
         "File \"d.txt\": value 1048577 on line 1048577, \"1048577\", is one more different value than --range auto "
         "keeps count of (1048576); give the range as --range LO:HI!"},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ValueRange range;
        // Both parsers return a message that is empty on success. They are asserted because a
        // half-set range would make the later checks meaningless; a failure leaves the test, so
        // the rows after it do not run.
        ASSERT_EQ(c.range ? parseRange(c.range, range) : "", "");
        ASSERT_EQ(c.width ? parseBinWidth(c.width, range) : "", "");
        // A given range can have its bins fitted before reading. An automatic one has no ends
        // until the data is known, so its bins wait for settle after the read.
        if (!range.automatic) {
            ASSERT_EQ(fitBins(range, chartRoom), "");
        }
        Tally tally(range);
        // INT_MAX takes the limit on the number of values out of play; with the usual one, the
        // 6000 dice and the list of different values would be refused for their number instead of
        // reaching what their rows test.
        DataRead read = readBytes(c.bytes, ReadRules{c.countLine, INT_MAX}, tally);
        EXPECT_EQ(read.refusal, c.refusal);
        // A refused row lists no counts or labels, so it ends here, before settle.
        if (!c.refusal.empty())
            continue;
        // Has to come before the counts and labels are read, since with an automatic range the
        // bins follow from the data. For 1, 100, 50 and 51 they come out five wide from 0-4 to
        // 100-104, with 50 and 51 together in 50-54.
        ASSERT_EQ(tally.settle(chartRoom), "");
        EXPECT_EQ(tally.counts(), c.counts);
        std::string labels;
        // Bins and labels are asked of the tally's range, not of the local one, because it is the
        // tally that was settled. The blank goes before each label but the first, to match the
        // rows' joined text.
        for (int bin = 0; bin < tally.range().bins(); ++bin)
            labels += (bin ? " " : "") + tally.range().binLabel(bin);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(DataFile, WhatFollowsTheValuesIsLookedAtOnlyAFewKilobytesAhead)
{
    // As from a pipe that never ends: the answer comes from the first bytes.
    for (const std::string &tail : {repeated("1 ", 1000000), repeated("1,2\n", 1000000)}) {
        // The second byte tells the two tails apart. The blank-separated one follows a complete
        // file of one value, so the reader meets it while looking at what is left over. The comma
        // one follows a bad first value, where the reader has to look ahead to decide whether the
        // file is a list with commas.
        std::string bytes = (tail[1] == ',' ? "2 1,2\n" : "1 5 ") + tail;
        // Opened here and not through readBytesOnce, which closes the file before its position
        // could be asked.
        std::FILE *file = fmemopen(&bytes[0], bytes.size(), "r");
        ASSERT_NE(file, nullptr);
        Tally tally{ValueRange()};
        readData(file, "File \"d.txt\"", ReadRules(), tally);
        // The tails are 2,000,000 and 4,000,000 bytes long, so a reader that went through them
        // would end far past this bound. The bound is loose on purpose of the block size: it
        // checks that reading stops early, not at which byte.
        EXPECT_LT(std::ftell(file), 200000) << "the reader went on through what follows";
        std::fclose(file);
    }
}

TEST(DataFile, AValueKnownToBeOutOfRangeIsRefusedWithoutReadingOn)
{
    // A value of a million digits: refused once it is past 9 and enough of
    // it is read to be shown.
    std::string bytes = "1 " + std::string(1000000, '7');
    std::FILE *file = fmemopen(&bytes[0], bytes.size(), "r");
    ASSERT_NE(file, nullptr);
    Tally tally{ValueRange()};
    // The default rules are used, with a count line, so the message says "value 1 of 1" and quotes
    // just the first digits, followed by dots.
    EXPECT_EQ(readData(file, "File \"d.txt\"", ReadRules(), tally).refusal, "File \"d.txt\": value 1 of 1 on line 1, \"77777777777777777777...\", is not between 0 and 9!");
    // The file has 1,000,002 bytes, so staying below this means that at least four fifths of the
    // digits were left unread.
    EXPECT_LT(std::ftell(file), 200000) << "the reader went on through the digits";
    std::fclose(file);
}

}  // namespace

namespace {

// A column given by name needs a header. One given by number treats the first line as a header
// only if its field there is not a number, so "7\t2" is already data and the name stays empty.
// Quoting in a message is cut short but reading is not: 100 zeros and a 7 count as 7, and 100
// blanks and a 5 count as 5.
TEST(DataFile, ReadsOneColumnOfASpreadsheetsTable)
{
    // Hides the Case of the first table inside this test; the members and their order differ, so
    // rows cannot be moved between the two.
    struct Case {
        const char *what, *column;
        std::string bytes;
        std::vector<int> counts;  // of the values 1 to 9, when the file is good
        std::string name;         // the column's name in the header
        // Counts blank fields and rows too short to have the column alike: of "1,2,", "1,2", "1,2,
        // " and "1,2,9" the first three give 3. Wholly blank lines are not rows and add nothing.
        long long emptyFields;
        std::string refusal;
    } cases[] = {
        {"a header, commas, a quoted name with a comma", "Mark", "Name,Mark\n\"Smith, Ann\",3\nBob,4\n",
         {0, 0, 1, 1, 0, 0, 0, 0, 0}, "Mark", 0, ""},
        {"the column by its number", "2", "Name,Mark\nAnn,3\n", {0, 0, 1, 0, 0, 0, 0, 0, 0}, "Mark", 0, ""},
        {"no header: the first line's field is a number", "1", "7\t2\n7\t5\n", {0, 0, 0, 0, 0, 0, 2, 0, 0}, "", 0, ""},
        {"semicolons, blanks around a field, a quoted number", "2", "a;b\nx; 5 \ny;\"6\"\n", {0, 0, 0, 0, 1, 1, 0, 0, 0},
         "b", 0, ""},
        {"blank answers and short rows are skipped and counted", "3", "a,b,c\n1,2,\n1,2\n1,2,  \n1,2,9\n",
         {0, 0, 0, 0, 0, 0, 0, 0, 1}, "c", 3, ""},
        {"blank lines, CRLF, a BOM", "1", "\xEF\xBB\xBFv\r\n\r\n2\r\n\r\n2\r\n", {0, 2, 0, 0, 0, 0, 0, 0, 0}, "v", 0, ""},
        {"a quoted field over two lines: the next row's line is right", "2", "n,v\n\"two\nlines\",1\nb,x\n", {}, "", 0,
         "File \"d.txt\": value 2 on line 4, \"x\", is not a whole number!"},
        {"quotes doubled inside quotes", "2", "n,v\n\"a \"\"b\"\", c\",4\n", {0, 0, 0, 1, 0, 0, 0, 0, 0}, "v", 0, ""},
        {"a value outside the range", "1", "v\n3\n12\n", {}, "", 0,
         "File \"d.txt\": value 2 on line 3, \"12\", is not between 0 and 9! For other values, use --range."},
        {"a name the header lacks", "Mark", "Name,Score\nAnn,3\n", {}, "", 0,
         "File \"d.txt\": its first line (line 1) names no column \"Mark\"!"},
        {"column 0", "0", "1\n", {}, "", 0, "File \"d.txt\": there is no column 0; columns are counted from 1"},
        {"an empty file", "1", "", {0, 0, 0, 0, 0, 0, 0, 0, 0}, "", 0, ""},
        {"a header's names with blanks around them", "Mark", "Name, Mark \nAnn,3\n", {0, 0, 1, 0, 0, 0, 0, 0, 0}, "Mark",
         0, ""},
        {"as many semicolons as commas: split at the semicolons", "2", "3,5;4\n6,5;7\n", {0, 0, 0, 1, 0, 0, 1, 0, 0},
         "", 0, ""},
        {"a quote inside a header's field is a byte of it", "Mark", "Size 5\",Mark\n1,5\n2,6\n3,7\n",
         {0, 0, 0, 0, 1, 1, 1, 0, 0}, "Mark", 0, ""},
        {"... and by its number", "2", "Size 5\",Mark\n1,5\n", {0, 0, 0, 0, 1, 0, 0, 0, 0}, "Mark", 0, ""},
        {"a field longer than a message quotes, read whole", "1",
         "v\n" + std::string(100, '0') + "7\n" + std::string(100, ' ') + "5\n+5\n", {0, 0, 0, 0, 2, 0, 7 - 6, 0, 0},
         "v", 0, ""},
        {"... its end no number", "1", "v,w\n5" + std::string(100, ' ') + "x,1\n", {}, "", 0,
         "File \"d.txt\": value 1 on line 2, \"5                   ...\", is not a whole number!"},
        {"... its sign far before its digit", "1", "v\n-" + std::string(100, '0') + "5\n", {}, "", 0,
         "File \"d.txt\": value 1 on line 2, \"-0000000000000000000...\", is not between 0 and 9! For other values, "
         "use --range."},
        {"a NUL byte in a one-column table", "1", std::string("v\n5\0" "9\n", 6), {}, "", 0,
         "File \"d.txt\": value 1 on line 2, \"5\\0009\", is not a whole number!"},
        {"a column past the first line's fields", "4", "Name,Class,Mark\nAnn,7B,5\n", {}, "", 0,
         "File \"d.txt\": line 1 has 3 fields; there is no column 4!"},
        {"lone CRs end lines", "Mark", "Mark\r5\r6\r\r7", {0, 0, 0, 0, 1, 1, 1, 0, 0}, "Mark", 0, ""},
        {"... but inside quotes are bytes of the field", "1", "v\n\"5\r\"\n\"\r6\"\r\n", {0, 0, 0, 0, 1, 1, 0, 0, 0}, "v", 0,
         ""},
        {"... also in the first line, which is read again as it is", "2", "a;\"\r5\"\rb;6\r", {0, 0, 0, 0, 1, 1, 0, 0, 0},
         "", 0, ""},
        {"... which still count as lines", "2", "n,v\n\"a\rb\",1\nc,x\n", {}, "", 0,
         "File \"d.txt\": value 2 on line 4, \"x\", is not a whole number!"},
        {"... and are counted as lines", "1", "v\r3\r\nx\r", {}, "", 0,
         "File \"d.txt\": value 2 on line 3, \"x\", is not a whole number!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tally tally{ValueRange()};
        // A table has no count line, so its values are named without "of N" in refusals. The third
        // member is the column as a user would write it, a name or a number.
        ReadRules rules{CountLine::none, INT_MAX, c.column};
        // The small blocks matter most here: they split doubled quotes, CRLF pairs and the first
        // line, which is needed both to find the column and, without a header, as data.
        DataRead read = readBytes(c.bytes, rules, tally);
        EXPECT_EQ(read.refusal, c.refusal);
        if (!c.refusal.empty())
            continue;
        EXPECT_EQ(tally.counts(), c.counts);
        // The name is expected without the blanks around it, so " Mark " in the header is found by
        // and reported as "Mark".
        EXPECT_EQ(read.columnName, c.name);
        EXPECT_EQ(read.emptyFields, c.emptyFields);
    }
}

}  // namespace

namespace {

TEST(DataFile, LineNumbersPastTwoBillionAreNamedRight)
{
    // As if the data began on line 2^31 + 5: a refusal there names that line.
    const long long start = (1LL << 31) + 5;
    struct Case {
        const char *what;
        std::string bytes;
        CountLine countLine;
        const char *column;
        std::string refusal;
    } cases[] = {
        {"after a count", "2\n1 x", CountLine::first, nullptr,
         "File \"d.txt\": value 2 of 2 on line 2147483654, \"x\", is not a whole number!"},
        {"values alone", "1\n\n12", CountLine::none, nullptr,
         "File \"d.txt\": value 2 on line 2147483655, \"12\", is not between 0 and 9! For other values, use "
         "--range."},
        {"a spreadsheet's column", "v\n3\nx\n", CountLine::none, "1",
         "File \"d.txt\": value 2 on line 2147483655, \"x\", is not a whole number!"},
        {"a file that ends early", "3\n1\n", CountLine::first, nullptr,
         "File \"d.txt\" ends after line 2147483654, before value 2 of 3!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tally tally{ValueRange()};
        // The fourth member is the number given to the first line. A null column reads the bytes
        // as plain values, and the rows go through the counted, uncounted and column ways of
        // reading, each of which has to carry the line number in full.
        ReadRules rules{c.countLine, INT_MAX, c.column, start};
        // Each row here expects a refusal, so the message, with its line number, is the one thing
        // to compare.
        EXPECT_EQ(readBytes(c.bytes, rules, tally).refusal, c.refusal);
    }
}

}  // namespace
