#include "report.h"

#include <cinttypes>
#include <cstdio>

#include "../engine/state.h"

void printReport(std::int64_t elapsedMs)
{
    const std::int64_t seconds = elapsedMs / 1000;
    const std::int64_t hundredths = elapsedMs % 1000 / 10;
    // Both values begin in the 33rd column.
    std::printf("Time used:                      %" PRId64 ",%02" PRId64 " sec\n", seconds, hundredths);
    std::printf("Number of processed characters: %" PRId64 "\n", charCount);
}
