# SPDX-FileCopyrightText: 2027 The Tavrenel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game on a real desktop, for the tests, the benchmark and the tools,
in parts that each do one thing and nothing as they are imported:

  session        a runtime folder and session bus of the run's own, under a
                 first process (first_process) that reaps what the bus starts
  displays       Xvfb, Weston, GNOME's mutter and KDE's KWin, one interface
  portals        the desktop's settings portal: plain, GNOME's and KDE's
  accessibility  the accessibility bus, and locators of a window's controls
  input          xdotool, GNOME's keyboard, the buttons' actions
  capture        screenshots and their pixels, a program's first frame
  game, play     one run of the game; ways to play it on any machine
  screen_reader  Orca, and what a screen reader hears
  startup        X11 start-up notification, as a launcher sees it
  processes      what a process has done, and the allowances that grow with it
"""
