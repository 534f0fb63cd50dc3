// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lost_display.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <mutex>

namespace {

QtMessageHandler toolkitHandler;

void endAtLostDisplayMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!saysTheDisplayIsLost(text)) {
        toolkitHandler(type, context, text);
        return;
    }
    // Qt's Wayland plugin reads on a thread of its own too, and either may
    // see it first: the other waits here until the program has ended.
    static std::once_flag said;
    std::call_once(said, [&] {
        toolkitHandler(type, context, text);
        std::_Exit(EXIT_FAILURE);
    });
}

} // namespace

bool saysTheDisplayIsLost(const QString &text)
{
    // How Qt's platform plugins have said it since Qt 5, on X11 and on
    // Wayland, where the compositor has gone or sent what cannot be read.
    return text.startsWith(QLatin1String("The X11 connection broke"))
            || text.startsWith(QLatin1String("The Wayland connection broke"))
            || text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void endAtLostDisplay()
{
    toolkitHandler = qInstallMessageHandler(endAtLostDisplayMessage);
    // A write to a display that has just gone would end the program by
    // SIGPIPE, without a word: the write fails instead, and the toolkit finds
    // the connection broken and says so.
    std::signal(SIGPIPE, SIG_IGN);
}
