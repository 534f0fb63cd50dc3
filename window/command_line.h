#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <optional>

// What the program answers on its command line before it needs a display:
// --help and --version, and a mistake. Qt's own options (-platform, -style,
// ...) pass through to the application, which takes them out itself.
// Gives the exit code where the program should end there.
std::optional<int> answerCommandLine(int argc, char *argv[]);

#endif
