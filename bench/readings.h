#ifndef READINGS_H
#define READINGS_H

#include <string>
#include <vector>

// Small readings shared by the benchmark's measurements.
namespace Readings {

double median(std::vector<double> values);
// Resident memory of a process, "self" or a process id, from /proc.
double residentMiB(const std::string &process = "self");

} // namespace Readings

#endif
