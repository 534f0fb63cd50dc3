// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program.h"

int main(int argc, char *argv[])
{
    return runProgram(argc, argv);
}
