// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup_messages.h"

#include "command_line.h"
#include "lost_display.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

namespace {

// The toolkit's messages held, under their lock: its threads say things too.
struct Held
{
    std::mutex lock;
    QStringList lines;
};

Held &held()
{
    static Held messages;
    return messages;
}

bool holding = false;
QtMessageHandler toolkitHandler;
struct sigaction crashHandlers[2];
constexpr int crashSignals[2] = { SIGSEGV, SIGBUS };

// The line that says the displays cannot be opened, written ahead: a crash
// may have to say it, where nothing may be allocated.
char cannotOpenLine[1024];
size_t cannotOpenLength;

// Where the displays listen, for the crash to ask whether any still does.
sockaddr_un listening[4];
int listeningCount;

// Unix sockets of the X display `name`, where it is one of this machine's
// (":1", "unix:1.0"), and of the Wayland display, each as a path and,
// for X, its abstract twin.
void listenAt(const NamedDisplays &displays)
{
    const auto add = [](const QByteArray &name) {
        if (listeningCount == 4 || name.size() >= qsizetype(sizeof listening[0].sun_path))
            return;
        sockaddr_un &address = listening[listeningCount];
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ++listeningCount;
    };
    QByteArray x11 = displays.x11;
    if (x11.startsWith("unix:"))
        x11 = x11.sliced(4);
    if (x11.startsWith(':')) {
        const QByteArray number = x11.sliced(1).split('.').constFirst();
        add("/tmp/.X11-unix/X" + number);
        add(QByteArray(1, '\0') + "/tmp/.X11-unix/X" + number);
    }
    if (!displays.wayland.isEmpty())
        add(displays.wayland.startsWith('/') ? displays.wayland
                                             : qgetenv("XDG_RUNTIME_DIR") + '/' + displays.wayland);
}

// Debian's qt6-wayland, which the package recommends: without it, a Wayland
// desktop's game runs on its X server, where it has one.
bool hasWaylandPlatform()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({ QStringLiteral("*wayland*") }, QDir::Files).isEmpty();
}

bool anyDisplayListens()
{
    for (int i = 0; i < listeningCount; ++i) {
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un &address = listening[i];
        const size_t length = address.sun_path[0]
                ? sizeof address
                : offsetof(sockaddr_un, sun_path) + 1 + std::strlen(address.sun_path + 1);
        const bool listens =
                connect(probe, reinterpret_cast<const sockaddr *>(&address), socklen_t(length))
                == 0;
        close(probe);
        if (listens)
            return true;
    }
    return false;
}

void restoreCrashHandlers()
{
    for (int i = 0; i < 2; ++i)
        sigaction(crashSignals[i], &crashHandlers[i], nullptr);
}

// A server killed closes its connections and its listening sockets one
// after the other: a game that crashes on the first may find the second still
// there. It is given a tenth of a second to go.
bool aDisplayStillListens()
{
    const timespec step = { 0, 10'000'000 };
    for (int tries = 0; tries < 10; ++tries) {
        if (!anyDisplayListens())
            return false;
        nanosleep(&step, nullptr);
    }
    return true;
}

// A crash while the toolkit opens a display that has gone away meanwhile:
// Qt 6.4's X11 plugin reads replies that never came. Any other crash takes
// its course once this handler has stepped aside, and the fault comes again.
void crashed(int)
{
    if (listeningCount == 0 || aDisplayStillListens()) {
        restoreCrashHandlers();
        return;
    }
    (void)!write(STDERR_FILENO, cannotOpenLine, cannotOpenLength);
    _exit(EXIT_FAILURE);
}

void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The toolkit ends the program itself there, at once.
    if (saysTheDisplayIsLost(text)) {
        toolkitHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg)
        StartupMessages::cannotOpen();
    Held &messages = held();
    const std::lock_guard lock(messages.lock);
    // A toolkit that says the same at every pass says it often enough in these.
    if (messages.lines.size() < 100)
        messages.lines << qFormatLogMessage(type, context, text);
}

} // namespace

StartupMessages::StartupMessages(const NamedDisplays &displays)
{
    const QByteArray line = "tavrenel: cannot open " + displays.described()
            + (!displays.wayland.isEmpty() && !hasWaylandPlatform()
                       ? ": Qt's Wayland platform is not installed (package qt6-wayland).\n"
                       : "; the game needs a graphical display.\n");
    cannotOpenLength = std::min(size_t(line.size()), sizeof cannotOpenLine);
    std::memcpy(cannotOpenLine, line.constData(), cannotOpenLength);
    listenAt(displays);
    struct sigaction onCrash = {};
    onCrash.sa_handler = crashed;
    for (int i = 0; i < 2; ++i)
        sigaction(crashSignals[i], &onCrash, &crashHandlers[i]);
    holding = true;
    toolkitHandler = qInstallMessageHandler(hold);
}

StartupMessages::~StartupMessages()
{
    // Where the program did not start, its one line has been said.
    stopHolding(false);
}

void StartupMessages::cannotOpen()
{
    std::fwrite(cannotOpenLine, 1, cannotOpenLength, stderr);
    std::_Exit(EXIT_FAILURE);
}

void StartupMessages::release()
{
    // Where the X connection has broken meanwhile, the toolkit is about to say
    // so and end the program: what it said before would only precede that line.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    stopHolding(!x11 || !xcb_connection_has_error(x11->connection()));
}

void StartupMessages::stopHolding(bool print)
{
    if (!std::exchange(holding, false))
        return;
    qInstallMessageHandler(toolkitHandler);
    restoreCrashHandlers();
    Held &messages = held();
    const std::lock_guard lock(messages.lock);
    if (print) {
        for (const QString &line : std::as_const(messages.lines))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    messages.lines.clear();
}
