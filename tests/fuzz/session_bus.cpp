// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the game reads of a session bus before the toolkit meets it: the
// address the environment gives, and the bus's first reply. The first byte
// says which is read.
#include "session_bus.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView input(data + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        for (const QByteArray &socket : SessionBus::socketsOf(input, "/run/user/1000")) {
            if (socket.isEmpty() || socket == QByteArrayView("\0", 1))
                std::abort();
        }
        return 0;
    }
    // An answer, once given, stays what it was however much more comes.
    const std::optional<SessionBus::Answer> answer = SessionBus::answerIn(input);
    if (answer && SessionBus::answerIn(input.toByteArray() + "more\r\n") != answer)
        std::abort();
    return 0;
}
