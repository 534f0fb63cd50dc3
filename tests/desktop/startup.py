# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""X11 start-up notification, as a launcher takes part in it."""
import os
import select
import time

from Xlib import X, display, protocol


class StartupNotification:
    """A launcher's side of X11 start-up notification: it announces the start
    of a program, shows a busy cursor, and ends it when the program says it
    has shown its window."""

    def __init__(self):
        self.connection = display.Display()
        self.root = self.connection.screen().root
        # Start-up messages go to whoever listens on the root window.
        self.root.change_attributes(event_mask=X.PropertyChangeMask)
        self.sender = self.root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent,
                                              override_redirect=True)
        self.id = f"tavrenel-test-{os.getpid()}-{time.monotonic_ns()}_TIME0"
        self.send(f'new: ID={self.id} NAME="Tavrenel" SCREEN=0')

    def send(self, text):
        """One message, in pieces of 20 bytes: the first of one type, the rest of another."""
        data = text.encode() + b"\0"
        for start in range(0, len(data), 20):
            kind = "_NET_STARTUP_INFO_BEGIN" if start == 0 else "_NET_STARTUP_INFO"
            self.root.send_event(protocol.event.ClientMessage(
                window=self.sender, client_type=self.connection.intern_atom(kind),
                data=(8, data[start:start + 20].ljust(20, b"\0"))), event_mask=X.PropertyChangeMask)
        self.connection.sync()

    def ended(self, timeout):
        """Whether a message ends the start-up within `timeout` seconds."""
        begin = self.connection.intern_atom("_NET_STARTUP_INFO_BEGIN")
        pieces = {}
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.connection.pending_events():
                select.select([self.connection.fileno()], [], [], 0.05)
                continue
            event = self.connection.next_event()
            if event.type != X.ClientMessage:
                continue
            sender = event.window.id
            so_far = b"" if event.client_type == begin else pieces.get(sender, b"")
            pieces[sender] = so_far + bytes(event.data[1])
            if b"\0" in pieces[sender]:
                text = pieces.pop(sender).split(b"\0")[0].decode()
                if text.startswith("remove:") and f"ID={self.id}" in text.split():
                    return True
        return False

    def close(self):
        self.connection.close()
