// The run report printed after a complete conversion.
#pragma once

#include <cstdint>

// The time the scan took, as seconds and hundredths with a decimal comma, and
// the number of characters read (charCount).
void printReport(std::int64_t elapsedMs);
