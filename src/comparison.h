// Whether the means of two data sets differ, tested as ministat tests it:
// Student's t over the pooled standard deviation, at 95% confidence.
#ifndef COMPARISON_H
#define COMPARISON_H

#include "summary.h"

#include <string>

// The quantile of Student's t distribution with degrees of freedom that
// has the given share of the distribution below it (0.975 for a two-sided
// 95% interval).
long double studentQuantile(long double share, long double degreesOfFreedom);

// One line that compares other's mean with first's: the difference with its
// 95% confidence interval, or that none is proven; named as the sets are.
std::string meansCompared(const Summary::Figures &first, const Summary::Figures &other, const std::string &firstName,
                          const std::string &otherName);

#endif
