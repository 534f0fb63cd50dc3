#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// The options that QGuiApplication and QApplication take for themselves:
// named here only so that they are not mistaken for mistakes.
const char *const qtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
    "style", "stylesheet",
};
const char *const qtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Keep clicking \"Go\" for as long as you can: every click buys a fresh grace period.\n"
        "Qt's own options, such as -platform and -style, are taken as well.");
    // Qt's options start with one dash and are whole words: -platform, not -p -l ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all lists Qt's options, which need an application to list.
    const QCommandLineOption help({"h", "help"}, "Displays this help.");
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // An empty value name makes a flag.
    const auto addQtOption = [&parser](const char *name, const QString &valueName) {
        QCommandLineOption option(name, QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char *name : qtOptionsWithValue)
        addQtOption(name, "value");
    for (const char *name : qtFlags)
        addQtOption(name, QString());

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "tavrenel: %s\n", qPrintable(parser.errorText()));
        return EXIT_FAILURE;
    }
    if (parser.isSet(help)) {
        // The help names the program as the application that runs it is called.
        int count = 1;
        const QCoreApplication named(count, argv);
        std::fputs(qPrintable(parser.helpText()), stdout);
        return EXIT_SUCCESS;
    }
    if (parser.isSet(version)) {
        std::printf("tavrenel %s\n", TAVRENEL_VERSION);
        return EXIT_SUCCESS;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "tavrenel: unexpected argument '%s'; the game takes none.\n",
                     qPrintable(parser.positionalArguments().first()));
        return EXIT_FAILURE;
    }
    return std::nullopt;
}
