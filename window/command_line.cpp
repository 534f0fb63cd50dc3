#include "command_line.h"

#include <QByteArrayList>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

struct OwnOptions
{
    OwnOptions()
    {
        parser.setApplicationDescription(
            "Keep clicking \"Go\" for as long as you can: every click buys a fresh grace period.\n"
            "Qt's own options, such as -platform and -style, are taken as well.");
        // Qt's options start with one dash and are whole words: -platform, not -p -l ...
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Not addHelpOption(): its --help-all lists Qt's options, which need an application to list.
        parser.addOption(help);
        parser.addOption(version);
    }

    QCommandLineParser parser;
    const QCommandLineOption help{{"h", "help"}, "Displays this help."};
    const QCommandLineOption version{{"v", "version"}, "Displays version information."};
};

// The value of Qt's option "-name value" (or "--name value") on the command
// line, else of the environment variable that stands for it.
QByteArray qtSetting(int argc, char *argv[], const QByteArray &option, const char *variable)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == '-' + option || argument == "--" + option)
            return argv[i + 1];
    }
    return qgetenv(variable);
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
