#include "startup_messages.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex heldLock;
QStringList held;

// The displays the toolkit was told about, as the player would name them.
QByteArray named;

void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // While the application starts, only a display that cannot be opened is fatal.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tavrenel: cannot open %s; the game needs a graphical display.\n",
                     named.constData());
        std::_Exit(EXIT_FAILURE);
    }
    const std::lock_guard lock(heldLock);
    held << qFormatLogMessage(type, context, text);
}

} // namespace

StartupMessages::StartupMessages(const QByteArray &displays)
    : toolkitHandler(qInstallMessageHandler(hold))
{
    named = displays;
}

StartupMessages::~StartupMessages()
{
    qInstallMessageHandler(toolkitHandler);
    const std::lock_guard lock(heldLock);
    for (const QString &line : std::as_const(held))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    held.clear();
}
