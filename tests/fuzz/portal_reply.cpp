// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the desktop's settings portal answers, as the game reads it: the
// fuzzer's bytes become a message from a peer on a D-Bus connection of the
// game's own, which goes through libdbus's checks and QtDBus's reading to the
// game's look. The peer speaks the protocol itself, so that any signature
// and body may come: the first byte says whether they answer the game's
// ReadAll, its Read of the text size, or come as a SettingChanged signal; its
// next bit their byte order; a signature follows, ended by a NUL, then the body.
#include "desktop_look.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

namespace {

// A message's bytes, written as the D-Bus protocol lays them out.
class Marshaller
{
public:
    explicit Marshaller(bool bigEndian) : bigEndian(bigEndian) { }

    void align(int to)
    {
        while (bytes.size() % to)
            bytes += '\0';
    }
    void byte(char value) { bytes += value; }
    void number(quint32 value)
    {
        align(4);
        char raw[4];
        bigEndian ? qToBigEndian(value, raw) : qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    }
    void string(const QByteArray &value)
    {
        number(quint32(value.size()));
        bytes += value + '\0';
    }
    void signature(const QByteArray &value)
    {
        byte(char(value.size()));
        bytes += value + '\0';
    }
    // A header field: its code, then a variant of the signature given.
    void field(char code, char type, const QByteArray &value)
    {
        align(8);
        byte(code);
        signature(QByteArray(1, type));
        type == 'u' ? number(value.toUInt()) : type == 'g' ? signature(value) : string(value);
    }

    const bool bigEndian;
    QByteArray bytes;
};

enum class Kind : char { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

QByteArray message(bool bigEndian, Kind kind, quint32 serial,
                   const QList<std::tuple<char, char, QByteArray>> &fields, const QByteArray &body)
{
    Marshaller header(bigEndian);
    header.byte(bigEndian ? 'B' : 'l');
    header.byte(char(kind));
    header.byte(kind == Kind::MethodCall ? 0 : 1);
    header.byte(1);
    header.number(quint32(body.size()));
    header.number(serial);
    Marshaller array(bigEndian);
    for (const auto &[code, type, value] : fields)
        array.field(code, type, value);
    header.number(quint32(array.bytes.size()));
    // The fields start 8-aligned, as the array's place in the header is.
    header.bytes += array.bytes;
    header.align(8);
    return header.bytes + body;
}

// The peer: it accepts the game's connection, and reads and writes raw bytes.
class Peer
{
public:
    Peer()
    {
        static int connections = 0;
        name = "tavrenel-fuzz-" + QByteArray::number(getpid()) + "-"
                + QByteArray::number(++connections);
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        if (bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || listen(listener, 1) != 0)
            std::abort();
        std::thread authentication([this, listener] {
            fd = accept(listener, nullptr, nullptr);
            authenticate();
        });
        game.emplace(QDBusConnection::connectToPeer("unix:abstract=" + QString(name), name));
        authentication.join();
        close(listener);
        if (!game->isConnected())
            std::abort();
    }

    ~Peer()
    {
        QDBusConnection::disconnectFromPeer(name);
        close(fd);
    }

    // The next message the game sends, or none once it has closed the connection.
    std::optional<Kind> receive(quint32 *serial)
    {
        if (!fill(16))
            return std::nullopt;
        const bool bigEndian = received[0] == 'B';
        const auto at = [&](int offset) {
            return bigEndian ? qFromBigEndian<quint32>(received.constData() + offset)
                             : qFromLittleEndian<quint32>(received.constData() + offset);
        };
        const quint64 length = 16 + ((quint64(at(12)) + 7) & ~quint64(7)) + at(4);
        if (!fill(qsizetype(length)))
            return std::nullopt;
        *serial = at(8);
        const auto kind = Kind(received[1]);
        received.remove(0, qsizetype(length));
        return kind;
    }

    bool send(const QByteArray &bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    std::optional<QDBusConnection> game;

private:
    bool fill(qsizetype size)
    {
        while (received.size() < size) {
            char buffer[4096];
            const ssize_t count = read(fd, buffer, sizeof buffer);
            if (count <= 0)
                return false;
            received.append(buffer, count);
        }
        return true;
    }

    QByteArray line()
    {
        qsizetype end;
        while ((end = received.indexOf("\r\n")) < 0) {
            if (!fill(received.size() + 1))
                return {};
        }
        QByteArray taken = received.first(end);
        received.remove(0, end + 2);
        return taken;
    }

    void authenticate()
    {
        fill(1);
        received.remove(0, 1);
        for (QByteArray said = line(); !said.isEmpty() && said != "BEGIN"; said = line()) {
            send(said.startsWith("AUTH")                ? "OK 0123456789abcdef0123456789abcdef\r\n"
                         : said.startsWith("NEGOTIATE") ? "AGREE_UNIX_FD\r\n"
                                                        : "ERROR\r\n");
        }
    }

    QByteArray name;
    int fd = -1;
    QByteArray received;
};

const char *const portalPath = "/org/freedesktop/portal/desktop";
const char *const settings = "org.freedesktop.portal.Settings";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_portal_reply";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static std::optional<Peer> peer;

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\0', 1);
    if (input.isEmpty() || end < 0 || end > 256)
        return -1;
    const int kind = (input[0] & 0x7f) % 3;
    const bool bigEndian = input[0] & 0x80;
    const QByteArray signature = input.sliced(1, end - 1);
    const QByteArray body = input.sliced(end + 1);

    if (!peer)
        peer.emplace();
    DesktopLook look(*peer->game, kind == 1);
    QObject::connect(&look, &DesktopLook::changed, [](const Look &changed) {
        if (!(changed.textScale >= 0.5 && changed.textScale <= 3))
            std::abort();
    });
    // The game asks for every setting, and on Wayland for the text size too.
    quint32 readAll = 0, read = 0;
    if (peer->receive(&readAll) != Kind::MethodCall
        || (kind == 1 && peer->receive(&read) != Kind::MethodCall))
        std::abort();
    QList<std::tuple<char, char, QByteArray>> fields{ { '\10', 'g', signature } };
    if (kind == 2) {
        fields << std::tuple('\1', 'o', QByteArray(portalPath))
               << std::tuple('\2', 's', QByteArray(settings))
               << std::tuple('\3', 's', QByteArray("SettingChanged"));
    } else {
        fields << std::tuple('\5', 'u', QByteArray::number(kind == 1 ? read : readAll));
    }
    peer->send(
            message(bigEndian, kind == 2 ? Kind::Signal : Kind::MethodReturn, 1000, fields, body));
    // The calls left unanswered fail, as where no portal serves them.
    for (const quint32 call : { readAll, read }) {
        if (call && (kind == 2 || call != (kind == 1 ? read : readAll)))
            peer->send(message(false, Kind::Error, 1002,
                               { { '\4', 's', "org.freedesktop.DBus.Error.UnknownMethod" },
                                 { '\5', 'u', QByteArray::number(call) } },
                               {}));
    }
    // A ping after it: its answer comes once the game has taken in the message.
    peer->send(message(false, Kind::MethodCall, 1001,
                       { { '\1', 'o', "/" },
                         { '\2', 's', "org.freedesktop.DBus.Peer" },
                         { '\3', 's', "Ping" } },
                       {}));
    quint32 serial = 0;
    std::optional<Kind> answer;
    do
        answer = peer->receive(&serial);
    while (answer && *answer == Kind::MethodCall);
    // libdbus closes a connection whose peer breaks the protocol.
    if (!answer)
        peer.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return 0;
}
