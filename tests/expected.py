# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the window must be when it opens, as the tests state it, apart from
the window's code and from the harness, which finds the controls but says
nothing of where they must be."""

SIZE = (322, 213)
# Each control's text, place (x, y, width, height) and whether it is enabled.
AT_START = {
    "Label1": ("Score:", (40, 8, 33, 17), True),
    "time": ("", (80, 8, 57, 17), True),
    "lblStatus": (" ", (120, 88, 81, 33), True),
    "cmdGo": ("Go", (16, 152, 81, 33), True),
    "cmdClear": ("Clear Score", (120, 152, 81, 33), True),
    "cmdExit": ("Exit", (224, 152, 81, 33), True),
}
