// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SESSION_BUS_H
#define SESSION_BUS_H

#include <QByteArrayList>
#include <QByteArrayView>

#include <chrono>
#include <optional>

// The session bus, as the toolkit would find it, asked for its first answer
// before the toolkit starts: Qt's accessibility, its platform themes and the
// game's own look each wait for that answer on the program's one thread, for
// ever where a bus accepts the connection and then says nothing.
namespace SessionBus {

enum class Answer {
    // No bus is named, or it is reached in a way not asked here (such as
    // TCP, or launched on demand): the toolkit finds it as it may.
    NotAsked,
    // It answers as a bus does, or refuses the connection at once.
    Responds,
    // It says nothing within the patience given.
    Silent,
    // It says what no bus says.
    Garbled,
};

// The Unix sockets a D-Bus address reaches, entry by entry, each a path or
// an abstract name that begins with a NUL byte; none where any entry reaches
// a bus another way, or the address is not one.
QByteArrayList socketsOf(QByteArrayView address, QByteArrayView runtimeFolder);

// What a bus's first reply to a client's authentication tells of it; none
// yet while the reply is short of its line's end.
std::optional<Answer> answerIn(QByteArrayView received);

// Asks the bus that DBUS_SESSION_BUS_ADDRESS names, or the runtime folder
// holds where none is named, for its first answer.
Answer ask(std::chrono::milliseconds patience);

// From now on, every part of the program finds no session bus, at once.
void hide();

} // namespace SessionBus

#endif
