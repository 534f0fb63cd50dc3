# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game on a real desktop, for the tests, the benchmark and the tools, in
parts that each do one thing and nothing as they are imported. CONTRIBUTING.md
lists them, and says how a test uses them."""
