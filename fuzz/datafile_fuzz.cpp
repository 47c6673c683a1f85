// Arbitrary bytes as a data file: the reader must never write past the
// value store, and must either accept values from 0 to 9 or say why not.
#include "datafile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = size ? fmemopen(const_cast<std::uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!file)
        return 0;
    int values[valueCapacity];  // exactly the program's store: a write past it is caught
    for (int &value : values)
        value = -1;
    // Odd sizes are read as files without a count line.
    CountLine countLine = size % 2 ? CountLine::none : CountLine::first;
    DataRead read = readData(file, "File \"fuzz.txt\"", countLine, values);
    bool good = read.refusal.empty();
    int count = read.count;
    std::fclose(file);

    if (good) {
        if (count > valueCapacity)
            std::abort();
        for (int i = 0; i < count; ++i)
            if (values[i] < 0 || values[i] > largestValue)
                std::abort();
        for (int i = count < 0 ? 0 : count; i < valueCapacity; ++i)
            if (values[i] != -1)
                std::abort();  // a slot past the count was written
        if (read.leftover.kind == Leftover::moreValues && read.leftover.values <= 0)
            std::abort();
    } else if (read.refusal.compare(0, 15, "File \"fuzz.txt\"") != 0) {
        std::abort();
    }
    return 0;
}
