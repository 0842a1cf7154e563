#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// What the benchmarks print about a series of measurements.

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line: the median, the least and the most of the values.
inline void summarise(const char* what, const char* unit, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-10s median %8.2f %s   min %8.2f %s   max %8.2f %s\n", what, median(values), unit, values.front(),
                unit, values.back(), unit);
}
