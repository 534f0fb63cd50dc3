#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <QByteArray>
#include <QStringList>

#include <optional>

// The program's own options are --help and --version; every other option is
// Qt's to take (-platform, -style, the X11 plugin's -display, -name, ...),
// and the application takes them out of the command line itself.

// Answers --help and --version, before any display is needed. Gives the exit
// code where the program should end there.
std::optional<int> answerHelpOrVersion(int argc, char *argv[]);

// The displays the player named, on the command line or in the environment,
// as the player would name them; empty where none is named.
QByteArray namedDisplays(int argc, char *argv[]);

// Refuses the X11 plugin's -visual where its value is no number, or names a
// visual that the X display lacks: Qt 6.4 would end in a segmentation fault.
// Gives the exit code where the program should end there.
std::optional<int> refuseMissingVisual(int argc, char *argv[]);

// Refuses whatever is left once the application has taken Qt's options.
// Gives the exit code where the program should end there.
std::optional<int> refuseLeftOvers(const QStringList &arguments);

#endif
