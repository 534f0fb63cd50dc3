/*
 * Finds the median of samples and reads resident memory from /proc.
 */
#include "readings.h"

#include <algorithm>
#include <fstream>

double Readings::median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Readings::residentMiB(const std::string &process)
{
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        // The value is in kB: 51200 becomes 50 MiB.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}
