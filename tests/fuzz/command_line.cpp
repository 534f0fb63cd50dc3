// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line as the game and Qt read it: arguments separated by NUL
// bytes, the program's name before them.
#include "command_line.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayList arguments =
            QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QByteArrayList commandLine = QByteArrayList{ "tavrenel" } + arguments;
    for (const char *platform : { "xcb", "wayland;xcb", "offscreen" }) {
        const X11Options options = x11Options(commandLine, platform);
        // What the plugin takes is always one of the arguments, as given.
        for (const QByteArray &value : { options.display, options.visual, options.platform }) {
            if (!value.isNull() && !arguments.contains(value))
                std::abort();
        }
    }
    QStringList left;
    for (const QByteArray &argument : commandLine)
        left << QString::fromLocal8Bit(argument);
    if (const std::optional<QString> mistake = mistakeIn(left); mistake && mistake->isEmpty())
        std::abort();
    return 0;
}
