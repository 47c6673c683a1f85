// Student's t test of two sets' means, from their exact figures.
#include "comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The continued fraction of the regularised incomplete beta function, by
// the modified Lentz method.
long double betaFraction(long double a, long double b, long double x)
{
    const long double tiny = 1e-300L, epsilon = 1e-18L;
    // The fraction's first odd numerator, what the loop's odd formula gives at m = 0, is folded in
    // here, so the loop can start at m = 1.
    long double c = 1, d = 1 - (a + b) * x / (a + 1);
    // A denominator of zero is replaced by tiny, so that the division stays finite and the next
    // term corrects it.
    d = 1 / (std::fabs(d) < tiny ? tiny : d);
    long double result = d;
    for (int m = 1; m <= 1000; ++m) {
        for (int half = 0; half < 2; ++half) {
            // Even and odd terms alternate. When m equals b the even numerator is 0 and the
            // fraction ends there: c and d both become 1 and result stands still.
            const long double numerator = half == 0 ? m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m))
                                                    : -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
            d = 1 + numerator * d;
            d = 1 / (std::fabs(d) < tiny ? tiny : d);
            c = 1 + numerator / c;
            if (std::fabs(c) < tiny)
                c = tiny;
            result *= c * d;
            if (half == 1 && std::fabs(c * d - 1) < epsilon)
                return result;
        }
    }
    return result;
}

// I_x(a, b).
long double incompleteBeta(long double a, long double b, long double x)
{
    if (x <= 0)
        return 0;
    // Met at t = 0, where studentShareBelow passes x = 1: the tail is then 1/2 and the share 0.5.
    if (x >= 1)
        return 1;
    // Summed as logarithms, since the gamma values themselves overflow at large degrees of
    // freedom; log1p keeps the digits of 1 - x when x is tiny.
    const long double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly only below this point, 0.8 for a = 5, b = 0.5. Above it the
    // symmetry I_x(a, b) = 1 - I_(1-x)(b, a) is used, for which front is the same.
    if (x < (a + 1) / (a + b + 2))
        return front * betaFraction(a, b, x) / a;
    return 1 - front * betaFraction(b, a, 1 - x) / b;
}

// The share of Student's t distribution below t.
long double studentShareBelow(long double t, long double degreesOfFreedom)
{
    // The beta function gives the share of both tails beyond |t|, hence the half; t enters
    // squared, so its sign is settled afterwards.
    const long double tail = incompleteBeta(degreesOfFreedom / 2, 0.5L, degreesOfFreedom / (degreesOfFreedom + t * t)) / 2;
    return t >= 0 ? 1 - tail : tail;
}

// The difference of the means, other's less first's, at places decimal
// places: from the exact sums, rounded half away from zero, where the
// whole-number arithmetic holds them; else as near as a long double comes.
std::string differenceText(const Summary::Figures &first, const Summary::Figures &other, int places)
{
    const int sumPlaces = std::max(first.sumPlaces, other.sumPlaces);
    __int128 scaledFirst = first.sum, scaledOther = other.sum, numerator = 0, a = 0, b = 0;
    bool overflow = false;
    for (int place = first.sumPlaces; place < places; ++place)
        overflow = overflow || __builtin_mul_overflow(scaledFirst, 10, &scaledFirst);
    for (int place = other.sumPlaces; place < places; ++place)
        overflow = overflow || __builtin_mul_overflow(scaledOther, 10, &scaledOther);
    // Sums of 10 over 4 values and 9 over 3, at 2 places, scale to 1000 and 900: 900 * 4 - 1000 *
    // 3 = 600, and 600 / 12 = 50 hundredths, or 0.50. A sum finer than places cannot be scaled up
    // to it, so it takes the long double way.
    overflow = overflow || sumPlaces > places || __builtin_mul_overflow(scaledOther, (__int128)first.values, &a) ||
               __builtin_mul_overflow(scaledFirst, (__int128)other.values, &b) ||
               __builtin_sub_overflow(a, b, &numerator);
    char text[64];
    if (overflow || first.cells != Summary::Cells::none || other.cells != Summary::Cells::none) {
        std::snprintf(text, sizeof text, "%.*Lf", places, other.meanValue - first.meanValue);
        return text;
    }
    // numerator / (n1 n2) in units of ten to the minus places.
    return fixedText(roundedQuotient(numerator, (__int128)first.values * other.values), places, places);
}

}  // namespace

long double studentQuantile(long double share, long double degreesOfFreedom)
{
    // Bisection, which relies on the share rising with t. A quantile outside these bounds would
    // come out as the nearer bound.
    long double low = -1e6L, high = 1e6L;
    for (int step = 0; step < 200; ++step) {
        const long double middle = (low + high) / 2;
        (studentShareBelow(middle, degreesOfFreedom) < share ? low : high) = middle;
    }
    return (low + high) / 2;
}

std::string meansCompared(const Summary::Figures &first, const Summary::Figures &other, const std::string &firstName,
                          const std::string &otherName)
{
    char line[512];
    const std::string against = otherName + " against " + firstName + ": ";
    // Keeps degrees at 2 or more, so the division by it below is sound.
    if (first.values < 2 || other.values < 2) {
        std::snprintf(line, sizeof line, "%snot compared: each needs two values or more", against.c_str());
        return line;
    }
    const long double n1 = (long double)first.values, n2 = (long double)other.values;
    const long double degrees = n1 + n2 - 2;
    // Each variance weighs by its values less one: 4 over 3 values and 1 over 5 give (2 * 4 + 4 *
    // 1) / 6 = 2.
    const long double pooled = std::sqrt(((n1 - 1) * first.variance + (n2 - 1) * other.variance) / degrees);
    const long double difference = other.meanValue - first.meanValue;
    const long double halfWidth = studentQuantile(0.975L, degrees) * pooled * std::sqrt(1 / n1 + 1 / n2);
    const int places = std::max(first.meanPlaces, other.meanPlaces);
    // Without any spread halfWidth is 0, and any difference but zero counts as proven.
    if (std::fabs(difference) > halfWidth)
        std::snprintf(line, sizeof line,
                      "%sthe means differ by %s +/- %.*Lf at 95%% confidence (Student's t, pooled sd %.*Lf)",
                      against.c_str(), differenceText(first, other, places).c_str(), places, halfWidth, places,
                      pooled);
    else
        std::snprintf(line, sizeof line, "%sno difference proven at 95%% confidence (Student's t, pooled sd %.*Lf)",
                      against.c_str(), places, pooled);
    return line;
}
