// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "session_bus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// More than the first line of any bus's answer.
constexpr qsizetype longestLine = 4096;

// A value of a D-Bus address, its %xx escapes undone; none where one is not an escape.
std::optional<QByteArray> unescaped(QByteArrayView value)
{
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            plain += value[i];
            continue;
        }
        bool isNumber = false;
        // Fewer than two characters after the % leave isNumber false, and sliced() is not asked
        // for more than there is. "%2Ftmp" gives "/tmp", while "%2" and "%zz" give none.
        const int byte = value.size() - i < 3 ? 0 : value.sliced(i + 1, 2).toInt(&isNumber, 16);
        if (!isNumber)
            return std::nullopt;
        plain += char(byte);
        i += 2;
    }
    return plain;
}

// Waits until the socket is ready for `events`, or the deadline has passed.
bool ready(int socket, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Reckoned anew at each pass, so that signals interrupting the wait do not lengthen it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        pollfd watched{ socket, events, 0 };
        // A negative timeout would make poll() wait for ever, so a deadline already passed becomes
        // 0, a look without a wait.
        const int result = poll(&watched, 1, int(std::max<qint64>(0, left.count())));
        if (result >= 0 || errno != EINTR)
            return result > 0;
    }
}

// Connects to a Unix socket and authenticates as libdbus does first;
// gives none where the socket refuses the connection.
std::optional<SessionBus::Answer> askAt(const QByteArray &name,
                                        std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() > qsizetype(sizeof address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Non-blocking, so that connect() and recv() return at once and only ready() waits, up to the
    // deadline.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    const auto closed = [socket](std::optional<SessionBus::Answer> answer) {
        close(socket);
        return answer;
    };
    // The length covers exactly the bytes of the name: in an abstract name zeros count, so the
    // rest of sun_path would make it another socket's.
    if (connect(socket, reinterpret_cast<const sockaddr *>(&address),
                socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size())))
        != 0) {
        // A listener whose queue is full has not accepted, and may never.
        return closed(errno == EAGAIN ? std::optional(SessionBus::Answer::Silent) : std::nullopt);
    }
    // A NUL byte comes first in the protocol, then the user's id as the hex of its decimal digits:
    // 1000 is sent as 31303030.
    const QByteArray authenticate =
            QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(getuid()).toHex() + "\r\n";
    if (send(socket, authenticate.constData(), size_t(authenticate.size()), MSG_NOSIGNAL)
        != authenticate.size())
        return closed(SessionBus::Answer::Responds);
    QByteArray received;
    while (ready(socket, POLLIN, deadline)) {
        char buffer[512];
        const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Closed on the client: libdbus gives up at once too.
        if (count <= 0)
            return closed(SessionBus::Answer::Responds);
        // The line may come in pieces, so answerIn() is asked about everything received so far. It
        // gives an answer once that passes the longest line, which bounds the buffer too.
        received.append(buffer, count);
        if (const auto answer = SessionBus::answerIn(received))
            return closed(answer);
    }
    return closed(SessionBus::Answer::Silent);
}

} // namespace

QByteArrayList SessionBus::socketsOf(QByteArrayView address, QByteArrayView runtimeFolder)
{
    QByteArrayList sockets;
    for (const QByteArrayView entry : address.toByteArray().split(';')) {
        if (entry.isEmpty())
            continue;
        if (!entry.startsWith("unix:"))
            return {};
        QByteArray socket;
        for (const QByteArrayView pair : entry.sliced(5).toByteArray().split(',')) {
            const qsizetype equals = pair.indexOf('=');
            const auto value = unescaped(pair.sliced(equals + 1));
            if (equals < 1 || !value)
                return {};
            const QByteArrayView key = pair.first(equals);
            // A runtime key other than "yes", or one without a runtime folder, falls through to
            // the last test and is refused. A guid tells which bus it is, not where, and is passed
            // over.
            if (key == "path")
                socket = *value;
            else if (key == "abstract")
                socket = '\0' + *value;
            else if (key == "runtime" && *value == "yes" && !runtimeFolder.isEmpty())
                socket = runtimeFolder.toByteArray() + "/bus";
            else if (key != "guid")
                return {};
        }
        if (socket.isEmpty() || socket == QByteArrayView("\0", 1))
            return {};
        sockets << socket;
    }
    return sockets;
}

std::optional<SessionBus::Answer> SessionBus::answerIn(QByteArrayView received)
{
    const qsizetype end = received.indexOf("\r\n");
    // Past the longest line, with or without an end, the reply is garbled; a shorter one without
    // its end, such as "OK 12", has to wait for more.
    if (end < 0 || end > longestLine)
        return received.size() > longestLine ? std::optional(Answer::Garbled) : std::nullopt;
    const QByteArrayView line = received.first(end);
    // The command has to be a whole word: "OK" and "OK 12" count, "OKAY" does not. A refusal
    // counts too, since it is an answer.
    for (const QByteArrayView command : { "OK", "REJECTED", "ERROR", "DATA", "AGREE_UNIX_FD" }) {
        if (line == command || line.startsWith(command.toByteArray() + ' '))
            return Answer::Responds;
    }
    return Answer::Garbled;
}

SessionBus::Answer SessionBus::ask(std::chrono::milliseconds patience)
{
    const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Where none is named, libdbus takes the runtime folder's, if there is one.
    if (address.isEmpty() && !runtimeFolder.isEmpty()
        && QFileInfo::exists(QString::fromLocal8Bit(runtimeFolder + "/bus")))
        address = "unix:runtime=yes";
    const QByteArrayList sockets = socketsOf(address, runtimeFolder);
    if (sockets.isEmpty())
        return Answer::NotAsked;
    // One deadline for all the sockets, so that several entries do not multiply the wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (const QByteArray &socket : sockets) {
        // Only a socket that gives none leads on to the next; a silent one ends the search, as
        // libdbus would be held up there.
        if (const auto answer = askAt(socket, deadline))
            return *answer;
    }
    // Every one refuses: so will the toolkit's connection, at once.
    return Answer::Responds;
}

void SessionBus::hide()
{
    // Set and not removed: without the variable, libdbus would fall back on the runtime folder's
    // bus. It knows no transport named "disabled", so connecting fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
