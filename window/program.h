// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PROGRAM_H
#define PROGRAM_H

// Opens the game's window and runs it until the player leaves.
int runProgram(int argc, char *argv[]);

#endif
