#ifndef PROCESS_FIGURES_H
#define PROCESS_FIGURES_H

#include <string>
#include <vector>

// Figures taken from outside: programs started as processes on the display
// that the environment names, X11 or Wayland, watched there and through /proc.
namespace ProcessFigures {

struct Idle {
    double cpuSeconds;
    double residentMiB;
};

// Milliseconds from starting the command to its first frame being shown.
double startupMs(const std::vector<std::string> &command);
// Processor time over `seconds` with the window open and nothing to do.
Idle idle(const std::string &program, double seconds);

} // namespace ProcessFigures

#endif
