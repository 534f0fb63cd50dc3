// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixed_frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace {

// From the Motif window manager's hints, which X11 window managers still read.
enum : std::uint32_t {
    hintsFunctions = 1,
    hintsDecorations = 2,
    functionMove = 4,
    functionMinimize = 8,
    functionClose = 32,
    decorationBorder = 2,
    decorationTitle = 8,
    decorationMenu = 16,
    decorationMinimize = 32,
};

} // namespace

void offerFixedFrame(QWidget &window)
{
    // Qt's offscreen platform may answer as X11 too, with no connection.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const std::uint32_t hints[] = {
        hintsFunctions | hintsDecorations,
        functionMove | functionMinimize | functionClose,
        decorationBorder | decorationTitle | decorationMenu | decorationMinimize,
        0, // input mode
        0, // status
    };
    // Before the window is mapped, where the window manager reads it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom->atom,
                        atom->atom, 32, std::size(hints), hints);
    std::free(atom);
}
