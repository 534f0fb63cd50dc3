// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FIXED_FRAME_H
#define FIXED_FRAME_H

class QWidget;

// Tells an X11 window manager that the window, whose size is fixed, may be
// moved, minimised and closed, but neither resized nor maximised. Qt's own
// Motif hints offer resizing wherever a window has a border. On Wayland the
// compositor learns as much from the window's equal least and greatest sizes,
// and there this does nothing.
void offerFixedFrame(QWidget &window);

#endif
