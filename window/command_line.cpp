// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct OwnOptions
{
    OwnOptions()
    {
        parser.setApplicationDescription(
                "Keep clicking \"Go\" for as long as you can: every click buys a fresh "
                "grace period.\nQt's own options, such as -platform and -style, are taken as "
                "well.");
        // Qt's options start with one dash and are whole words: -platform, not -p -l ...
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Not addHelpOption(): its --help-all lists Qt's options, which only an
        // application can list.
        parser.addOption(help);
        parser.addOption(version);
    }

    QCommandLineParser parser;
    const QCommandLineOption help{ { "h", "help" }, "Displays this help." };
    const QCommandLineOption version{ { "v", "version" }, "Displays version information." };
};

// Writes an answer to standard output; gives the exit code.
int answer(const char *what, const QByteArray &text)
{
    if (std::fputs(text.constData(), stdout) >= 0 && std::fflush(stdout) == 0)
        return EXIT_SUCCESS;
    std::fprintf(stderr, "tavrenel: cannot write the %s: %s.\n", what, std::strerror(errno));
    return EXIT_FAILURE;
}

// An option as Qt compares it: "--name" as "-name".
QByteArray spelt(const QByteArray &argument)
{
    return argument.startsWith("--") ? argument.sliced(1) : argument;
}

// Whether every screen of the X display offers the visual: Qt's X11 plugin
// gives it to each, and has none to fall back on.
bool everyScreenHas(xcb_connection_t *connection, xcb_visualid_t visual)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        bool found = false;
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem;
                 xcb_visualtype_next(&type))
                found = found || type.data->visual_id == visual;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

std::optional<int> answerHelpOrVersion(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    OwnOptions own;
    // Qt's options are not known here, and so are taken for mistakes: only
    // the program's own are looked for now.
    own.parser.parse(arguments);
    if (own.parser.isSet(own.help)) {
        // The help names the program as the application that runs it is called.
        int count = 1;
        const QCoreApplication named(count, argv);
        return answer("help", own.parser.helpText().toLocal8Bit());
    }
    if (own.parser.isSet(own.version))
        return answer("version", "tavrenel " TAVRENEL_VERSION "\n");
    return std::nullopt;
}

X11Options x11Options(const QByteArrayList &commandLine, const QByteArray &platform)
{
    X11Options taken;
    QByteArray chosen = platform;
    // The application's pass: each option that takes a value takes the next
    // argument, where there is one; -geometry, -title and -icon only where
    // the platform chosen so far begins with the X11 plugin's.
    QByteArrayList left;
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        const QByteArray option = spelt(commandLine[i]);
        const bool x11First = chosen.startsWith("xcb");
        if (option == "-platform") {
            if (++i < commandLine.size())
                chosen = taken.platform = commandLine[i];
        } else if (option == "-platformpluginpath" || option == "-platformtheme"
                   || option == "-qwindowgeometry" || option == "-qwindowtitle"
                   || option == "-qwindowicon"
                   || (x11First
                       && (option == "-geometry" || option == "-title" || option == "-icon"))) {
            ++i;
        } else {
            left << commandLine[i];
        }
    }
    // The plugin's pass.
    for (qsizetype i = 0; i < left.size(); ++i) {
        const QByteArray option = spelt(left[i]);
        const bool valued = i + 1 < left.size();
        if (option == "-display" && valued) {
            taken.display = left[++i];
        } else if (option == "-name" && valued) {
            ++i;
        } else if (option == "-visual" && valued) {
            taken.visual = left[++i];
        }
    }
    return taken;
}

QByteArray platformFromEnvironment()
{
    if (QByteArray named = qgetenv("QT_QPA_PLATFORM"); !named.isEmpty())
        return named;
    // Qt's own order: the X display's, then Wayland's in front of it on a
    // Wayland session.
    QByteArrayList order;
    if (qEnvironmentVariableIsSet("DISPLAY"))
        order << "xcb";
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        order.prepend("wayland");
    return order.isEmpty() ? QByteArray("xcb") : order.join(';');
}

NamedDisplays namedDisplays(const QByteArrayList &commandLine)
{
    const X11Options options = x11Options(commandLine, platformFromEnvironment());
    return { qgetenv("WAYLAND_DISPLAY"),
             options.display.isEmpty() ? qgetenv("DISPLAY") : options.display,
             options.platform.isNull() ? qgetenv("QT_QPA_PLATFORM") : options.platform };
}

QByteArray NamedDisplays::described() const
{
    QByteArrayList names;
    if (!wayland.isEmpty())
        names << "the Wayland display \"" + wayland + '"';
    if (!x11.isEmpty())
        names << "the X display \"" + x11 + '"';
    if (!platform.isEmpty())
        names << "the platform \"" + platform + '"';
    return names.join(" or ");
}

std::optional<QString> missingVisual(const QByteArrayList &commandLine)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const X11Options options = x11Options(commandLine, platformFromEnvironment());
    // Read as Qt reads it: 0x for hexadecimal, a leading 0 for octal.
    bool isNumber = false;
    const uint visual = options.visual.toUInt(&isNumber, 0);
    if (!x11 || !isNumber || visual == UINT_MAX || everyScreenHas(x11->connection(), visual))
        return std::nullopt;
    return QString("the X display \"%1\" has no visual %2; -visual takes one of the display's, "
                   "as xdpyinfo lists them.")
            .arg(QString::fromLocal8Bit(options.display.isEmpty() ? qgetenv("DISPLAY")
                                                                  : options.display),
                 QString::fromLocal8Bit(options.visual));
}

std::optional<QString> mistakeIn(const QStringList &arguments)
{
    OwnOptions own;
    if (!own.parser.parse(arguments))
        return own.parser.errorText();
    if (!own.parser.positionalArguments().isEmpty())
        return QString("unexpected argument '%1'; the game takes none.")
                .arg(own.parser.positionalArguments().constFirst());
    return std::nullopt;
}
