#include "command_line.h"

#include <QByteArrayList>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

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

// The value of Qt's option "-name value" (or "--name value") on the command
// line, else of the environment variable that stands for it, if any.
QByteArray qtSetting(int argc, char *argv[], const QByteArray &option, const char *variable)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == '-' + option || argument == "--" + option)
            return argv[i + 1];
    }
    return variable ? qgetenv(variable) : QByteArray();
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
        std::fputs(qPrintable(own.parser.helpText()), stdout);
        return EXIT_SUCCESS;
    }
    if (own.parser.isSet(own.version)) {
        std::printf("tavrenel %s\n", TAVRENEL_VERSION);
        return EXIT_SUCCESS;
    }
    return std::nullopt;
}

QByteArray namedDisplays(int argc, char *argv[])
{
    QByteArrayList names;
    if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY"); !wayland.isEmpty())
        names << "the Wayland display \"" + wayland + '"';
    if (const QByteArray x11 = qtSetting(argc, argv, "display", "DISPLAY"); !x11.isEmpty())
        names << "the X display \"" + x11 + '"';
    if (const QByteArray platform = qtSetting(argc, argv, "platform", "QT_QPA_PLATFORM");
        !platform.isEmpty())
        names << "the platform \"" + platform + '"';
    return names.join(" or ");
}

std::optional<int> refuseLeftOvers(const QStringList &arguments)
{
    OwnOptions own;
    if (!own.parser.parse(arguments)) {
        std::fprintf(stderr, "tavrenel: %s\n", qPrintable(own.parser.errorText()));
        return EXIT_FAILURE;
    }
    if (!own.parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "tavrenel: unexpected argument '%s'; the game takes none.\n",
                     qPrintable(own.parser.positionalArguments().first()));
        return EXIT_FAILURE;
    }
    return std::nullopt;
}

std::optional<int> refuseMissingVisual(int argc, char *argv[])
{
    const QByteArray visual = qtSetting(argc, argv, "visual", nullptr);
    if (visual.isNull())
        return std::nullopt;
    // Read as Qt reads it: 0x for hexadecimal, a leading 0 for octal.
    bool number = false;
    const uint id = visual.toUInt(&number, 0);
    if (!number) {
        std::fprintf(stderr,
                     "tavrenel: -visual takes the number of an X visual, such as 0x21, "
                     "not '%s'.\n",
                     visual.constData());
        return EXIT_FAILURE;
    }
    const QByteArray display = qtSetting(argc, argv, "display", "DISPLAY");
    xcb_connection_t *connection =
            xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    // A display that cannot be opened is left to Qt, which says so, or opens Wayland's.
    const bool lacking = !xcb_connection_has_error(connection) && !everyScreenHas(connection, id);
    xcb_disconnect(connection);
    if (!lacking)
        return std::nullopt;
    std::fprintf(stderr,
                 "tavrenel: the X display \"%s\" has no visual %s; -visual takes one of "
                 "the display's, as xdpyinfo lists them.\n",
                 display.constData(), visual.constData());
    return EXIT_FAILURE;
}
