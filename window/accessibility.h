// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ACCESSIBILITY_H
#define ACCESSIBILITY_H

#include <QString>

class QLabel;

// How the window reads to a screen reader: a frame titled with the window's
// title, and the status label as a notification whose name is its text.
namespace Accessibility {

// Qt consults a factory only if it is installed after the QApplication
// exists: install before the window is made. Installing twice is once.
void install();

// Has a screen reader present what `status` shows now, at once, followed by
// `description`.
void announce(QLabel *status, const QString &description);

} // namespace Accessibility

#endif
