/*
 * Takes a written number apart into decimal digits, a power of ten and a sign, and writes scaled
 * whole numbers back out as text, with no floating point on the way. DecimalNumber::add runs a
 * state machine over the bytes and hands mantissa digits to addDigit; complete, places and scaled
 * answer from what has been gathered so far. The two halves meet in one form: a value times ten to
 * the power places is what scaled returns and what decimalText and fixedText take.
 */
#include "decimal.h"

#include <algorithm>

std::string decimalText(long long value, int places)
{
    return fixedText(value, places, 0);
}

std::string fixedText(__int128 value, int places, int keptPlaces)
{
    const bool negative = value < 0;
    // The magnitude without overflow, even of the most negative value.
    unsigned __int128 magnitude = negative ? 0 - (unsigned __int128)value : (unsigned __int128)value;
    std::string digits;
    // The test comes last so that zero still gives one digit.
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    if (places > 0) {
        // Leaves a digit before the point: 5 at 2 places becomes "005", then "0.05".
        if (digits.size() <= std::size_t(places))
            digits.insert(0, std::size_t(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - std::size_t(places), 1, '.');
        const std::size_t lastKept = digits.size() - 1 - std::size_t(places - std::max(keptPlaces, 0));
        // The search stops at the point at the latest, so zeros of the whole part stay: "100.00"
        // with none kept is cut to "100.", then "100".
        const std::size_t lastNonZero = digits.find_last_not_of('0');
        digits.erase(std::max(lastKept, lastNonZero) + 1);
        if (digits.back() == '.')
            digits.pop_back();
    }
    return negative && digits.find_first_not_of("0.") != std::string::npos ? "-" + digits : digits;
}

__int128 roundedQuotient(__int128 dividend, __int128 divisor)
{
    const bool negative = dividend < 0;
    const unsigned __int128 magnitude = negative ? 0 - (unsigned __int128)dividend : (unsigned __int128)dividend;
    // Adds half the divisor, all doubled to stay whole: 5 by 2 gives (10 + 2) / 4 = 3, and -5
    // gives -3. The doubled sum must fit 128 bits.
    const __int128 rounded = __int128((magnitude * 2 + (unsigned __int128)divisor) / ((unsigned __int128)divisor * 2));
    return negative ? -rounded : rounded;
}

void DecimalNumber::addDigit(int digit, bool afterMark)
{
    // Set before a zero is skipped, so that "0" and ".0" are numbers.
    mantissaDigits = true;
    if (digitCount == 0 && digit == 0) {
        // A leading zero stands for nothing; after the mark it moves the
        // first digit down a place.
        pointAt -= afterMark;
        return;
    }
    if (digitCount < keptDigits)
        digits[digitCount++] = static_cast<unsigned char>(digit);
    else
        droppedNonZero = droppedNonZero || digit != 0;
    // Digits too many to keep still count here, which preserves the size. "12.5" ends with pointAt
    // 2, "0.05" with -1.
    pointAt += !afterMark;
}

void DecimalNumber::add(int byte)
{
    const bool digit = byte >= '0' && byte <= '9';
    const bool signByte = byte == '+' || byte == '-';
    switch (stage) {
    case start:
        if (signByte) {
            negative = byte == '-';
            stage = sign;
            return;
        }
        [[fallthrough]];
    case sign:
    case integer:
        if (digit) {
            addDigit(byte - '0', false);
            stage = integer;
        } else if (byte == mark) {
            markSeen = true;
            stage = fraction;
        } else if ((byte == 'e' || byte == 'E') && stage == integer) {
            exponentSeen = true;
            stage = exponentMark;
        } else {
            stage = other;
        }
        return;
    case fraction:
        if (digit) {
            addDigit(byte - '0', true);
        } else if ((byte == 'e' || byte == 'E') && mantissaDigits) {
            exponentSeen = true;
            stage = exponentMark;
        } else {
            stage = other;
        }
        return;
    case exponentMark:
        if (signByte) {
            exponentNegative = byte == '-';
            stage = exponentSign;
            return;
        }
        [[fallthrough]];
    case exponentSign:
    case exponent:
        if (digit) {
            // Capped at each digit, so that no length of exponent overflows.
            exponentValue = std::min(exponentValue * 10 + (byte - '0'), 1000000000LL);
            stage = exponent;
        } else {
            stage = other;
        }
        return;
    case other:
        return;
    }
}

bool DecimalNumber::complete() const
{
    // "5." passes; "1e" and "1e+" still lack an exponent digit.
    return mantissaDigits && (stage == integer || stage == fraction || stage == exponent);
}

long long DecimalNumber::powerOfFirstDigit() const
{
    return pointAt + (exponentNegative ? -exponentValue : exponentValue);
}

int DecimalNumber::places() const
{
    int significant = digitCount;
    while (significant > 0 && digits[significant - 1] == 0)
        --significant;
    if (droppedNonZero)
        return mostDecimals + 1;
    if (significant == 0)
        return 0;  // zero, however many zeros follow its point
    // "2.50" needs 2 - 1 = 1 place; "1200" gives 2 - 4, clamped to 0.
    const long long needed = significant - powerOfFirstDigit();
    return int(std::clamp(needed, 0LL, (long long)mostDecimals + 1));
}

long long DecimalNumber::scaled(int places, long long limit, bool &beyond) const
{
    beyond = false;
    if (digitCount == 0)
        return 0;
    // The digits that stand at or above the last place.
    const long long integerDigits = powerOfFirstDigit() + places;
    unsigned long long magnitude = 0;
    const unsigned long long farOut = (unsigned long long)limit + 1;
    // The first digit is not 0, so 20 digits exceed any 64-bit limit, while 19 fit the unsigned
    // magnitude.
    if (integerDigits > 19) {
        magnitude = farOut;
    } else {
        for (long long i = 0; i < integerDigits; ++i) {
            // Places past the digits held are zeros: "1e3" at 0 places gives 1000.
            magnitude = magnitude * 10 + (i < digitCount ? digits[i] : 0);
            if (magnitude > farOut) {
                magnitude = farOut;
                break;
            }
        }
        for (long long i = std::max(0LL, integerDigits); i < digitCount && !beyond; ++i)
            beyond = digits[i] != 0;
        // Dropped digits come after the 40 kept, so they lie below the last place.
        beyond = beyond || droppedNonZero;
    }
    magnitude = std::min(magnitude, farOut);
    if (!negative)
        return (long long)magnitude;
    // Rounded down: a negative value with digits below the place is one further out.
    if (beyond && magnitude < farOut)
        ++magnitude;
    // "-2.57" at 1 place gathers 25 with beyond set, and returns -26.
    return -(long long)magnitude;
}
