// What the program prints, for tests that compare its console text.
#ifndef TESTS_PROGRAM_TEXT_H
#define TESTS_PROGRAM_TEXT_H

#include <string>

const std::string namePrompt = "Input the file name: ";
const std::string pausePrompt = "Press any key to continue . . . ";
const std::string pauseLine = pausePrompt + "\n";
// What the refusal of a name that is too long to type ends with.
const std::string longNameHint = " A longer one can be named on the command line: histogram FILE";
const std::string tableHeader = "Data  Frequency       Histogram\n"
                                "                                1    1    2    2\n"
                                "                           5    0    5    0    5\n"
                                "\n";

// The table and mode lines of the worked example, examples/example.txt.
const std::string exampleReport = tableHeader +
                                  "   1         1         *\n"
                                  "   2         2         **\n"
                                  "   3         3         ***\n"
                                  "   4         0         \n"
                                  "   5         0         \n"
                                  "   6         0         \n"
                                  "   7         0         \n"
                                  "   8         0         \n"
                                  "   9         4         ****\n"
                                  "The mode is the most frequent value.\n"
                                  "For this run the mode is 9 which occurred 4 times.\n";


inline std::string repeat(const std::string &text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

#endif
