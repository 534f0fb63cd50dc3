// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <optional>

// The program's own options are --help and --version; every other option is
// Qt's to take (-platform, -style, the X11 plugin's -display, -name, ...),
// and the application takes them out of the command line itself. The
// command line here is the whole of argv, the program's name first.

// Answers --help and --version, before any display is needed. Gives the exit
// code where the program should end there: 1 where the answer cannot be written.
std::optional<int> answerHelpOrVersion(int argc, char *argv[]);

// What Qt's X11 plugin takes from the command line, read as Qt reads it: the
// application first takes the options of any platform (-platform, -qwindowtitle
// and the like) with their values, then the plugin its own from what is left,
// the last of each winning. `platform` is the platform Qt would choose before
// it reads the command line; a -platform given there changes it.
struct X11Options
{
    // The X display named, else null; an empty name is DISPLAY's.
    QByteArray display;
    // The visual named, as written, else null; one that is no number Qt
    // takes for none.
    QByteArray visual;
    // The platform named, else null.
    QByteArray platform;
};
X11Options x11Options(const QByteArrayList &commandLine, const QByteArray &platform);

// The platform Qt chooses from the environment alone.
QByteArray platformFromEnvironment();

// The displays the player named, on the command line or in the environment.
struct NamedDisplays
{
    QByteArray wayland;
    QByteArray x11;
    QByteArray platform;

    bool isEmpty() const { return wayland.isEmpty() && x11.isEmpty() && platform.isEmpty(); }
    // As the player would name them, such as: the X display ":1" or the platform "vnc".
    QByteArray described() const;
};
NamedDisplays namedDisplays(const QByteArrayList &commandLine);

// What is wrong with the X11 plugin's -visual, said in one line, once the
// application has opened the X display: Qt 6.4 ends in a segmentation fault
// when it makes a window with a visual the display lacks. None where the
// platform is another, or the display has the visual.
std::optional<QString> missingVisual(const QByteArrayList &commandLine);

// What is wrong with whatever is left once the application has taken Qt's
// options, said in one line; none where nothing is left.
std::optional<QString> mistakeIn(const QStringList &arguments);

#endif
