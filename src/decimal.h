// A number as people and programs write it, read a byte at a time and kept
// exactly, as its decimal digits say: an optional sign, digits with an
// optional decimal mark (".5" and "5." too), an optional exponent ("1e-3",
// "2.5E+3"). Which bin a value falls in is decided from these digits alone,
// never from a binary approximation of it.
#ifndef DECIMAL_H
#define DECIMAL_H

#include <string>

// Decimal places a value is counted at, at the most: a value of the file
// times ten to this power still fits 64 bits.
const int mostDecimals = 9;

class DecimalNumber {
public:
    // mark: the decimal mark, '.' or ','.
    explicit DecimalNumber(char mark = '.') : mark(mark) {}

    // Takes the number's next byte.
    void add(int byte);

    // Whether the bytes so far make a number, and whether it is one as "%d"
    // writes it: a sign and digits alone.
    bool complete() const;
    bool plainWhole() const { return complete() && !markSeen && !exponentSeen; }
    // The bytes so far may still start a number.
    bool possible() const { return stage != other; }
    // Its value has no fractional part.
    bool whole() const { return places() == 0; }
    // The decimal places it needs to be written exactly; mostDecimals + 1
    // for any more.
    int places() const;

    // The value times ten to the power places, rounded down, kept no further
    // than limit + 1 from zero either way; beyond tells whether the value lay
    // strictly above that (digits below the last place that are not zero).
    long long scaled(int places, long long limit, bool &beyond) const;

private:
    enum Stage { start, sign, integer, fraction, exponentMark, exponentSign, exponent, other };
    static const int keptDigits = 40;  // more than any value that is counted has

    char mark;
    Stage stage = start;
    bool negative = false;
    bool mantissaDigits = false;  // a digit before the exponent
    bool markSeen = false, exponentSeen = false;
    unsigned char digits[keptDigits];  // the significant digits, the first not 0: digitCount of them
    int digitCount = 0;
    bool droppedNonZero = false;   // a digit past those kept was not 0
    long long pointAt = 0;         // the value is 0.digits times ten to this power
    bool exponentNegative = false;
    long long exponentValue = 0;   // kept far from overflowing

    void addDigit(int digit, bool afterMark);
    long long powerOfFirstDigit() const;  // where the first digit stands, exponent taken in
};

// Ten to a power from 0 to 18, from a table: the readers take one a value.
inline long long powerOfTen(int power)
{
    static constexpr long long powers[19] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000};
    return powers[power];
}

// A value counted at a number of decimal places written with the fewest
// digits that show it: "12", "0.05", "-0.1".
std::string decimalText(long long value, int places);

// The same of a wider whole number, with every place down to keptPlaces
// written ("1.50" for 150 at 2 kept), further ones only where not 0.
std::string fixedText(__int128 value, int places, int keptPlaces);

// A value divided and rounded down, negative ones too.
inline long long floorDivided(long long value, long long by)
{
    return value / by - (value % by != 0 && value < 0);
}

// A quotient rounded to the nearest, halves away from zero; divisor > 0.
__int128 roundedQuotient(__int128 dividend, __int128 divisor);

#endif
