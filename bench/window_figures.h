#ifndef WINDOW_FIGURES_H
#define WINDOW_FIGURES_H

// Figures taken inside a Qt process on the game's real window. Each prints
// `name: value` lines on standard output for the benchmark driver.
namespace WindowFigures {

// Passes of event processing through the toolkit adapter and bare, on a shown window.
int passes(int argc, char *argv[]);
// Real clicks on "Go", each sent as the last is handled, until no wait nests any more.
int depth(int argc, char *argv[]);
// Ticks in 60 s of one game, kept alive by a steady stream of clicks on "Go".
int ticks(int argc, char *argv[]);

} // namespace WindowFigures

#endif
