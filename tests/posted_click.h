// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef POSTED_CLICK_H
#define POSTED_CLICK_H

class QAbstractButton;

// Queues a left click on the middle of a button. Unlike QTest::mouseClick it
// arrives only when events are next processed, for instance during a wait.
void postClick(QAbstractButton *button);

#endif
