// Where the game stands against the bare toolkit it runs on.
// Usage: tavrenel_bench path/to/tavrenel   (with an X display and a Wayland display)
#include "process_figures.h"
#include "readings.h"
#include "window_figures.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Figures = std::map<std::string, double>;

// What one child process reported, by figure name, and how it ended. The two are kept together
// because a run that crashes may still have printed useful figures first.
struct Run {
    Figures figures;
    int exitCode;
};

std::string self()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink() writes no terminating zero, so the string is built from the returned length. On
    // failure, -1, it is empty.
    return std::string(path, length > 0 ? length : 0);
}

// Runs this benchmark in one of its in-window modes and collects what it reports.
Run runMode(const char *mode)
{
    // popen() hands this to a shell, so the quotes keep a path with spaces in one word. Standard
    // error is dropped and only the figures on standard output come back.
    const std::string command = "'" + self() + "' " + mode + " 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    Run run{{}, -1};
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        // A report line reads "name: value", and atof() skips the space after the colon: "wait_ms:
        // 41.3" is stored as 41.3 under wait_ms. A name printed again replaces its earlier value,
        // so of the repeated "reached" lines the last one stays.
        const char *colon = std::strchr(line, ':');
        if (colon)
            run.figures[std::string(line, colon - line)] = std::atof(colon + 1);
    }
    const int status = pclose(out);
    // Shells report a command killed by a signal as 128 plus its number. Doing the same here gives
    // one code whether the shell reports the crash or is itself replaced by the process that
    // crashes: signal 11 comes out as 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A missing figure shows as nan: its measurement did not get that far.
double figure(const Figures &figures, const std::string &name)
{
    // Looked up with find() because operator[] would need a map it can change, and would turn a
    // missing figure into a believable 0.
    const auto found = figures.find(name);
    return found != figures.end() ? found->second : std::nan("");
}

std::string machine()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            // The line has the form "model name : text", so the text starts two characters after
            // the colon. The first processor's entry speaks for the machine.
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    utsname system{};
    uname(&system);
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux "
        + system.release;
}

std::string number(double value, int decimals, const char *unit = "")
{
    char text[64];
    // The precision is passed as an argument through the asterisk: 3.14159 with 2 decimals and "
    // s" gives "3.14 s". A missing figure comes out as nan with its unit.
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

// The two displays the game runs on, each named by its own variable. A
// platform's figures are taken with only its own display in the environment.
struct Platform {
    const char *heading;
    // Appended to the figure names in the closing list, so that the two platforms' results keep
    // distinct names.
    const char *suffix;
    const char *variable;
    // A copy, not the pointer from getenv(), since select() changes the environment that pointer
    // leads into.
    std::string display;

    void select(const Platform &other) const
    {
        // Sets its own variable again as well as removing the other's, because the previous
        // platform's select() has removed this one. The child processes inherit the result, and
        // the start-up watch picks its protocol by whether WAYLAND_DISPLAY is set.
        setenv(variable, display.c_str(), 1);
        unsetenv(other.variable);
    }
};

// Everything measured on one platform. The ratios divide the game's figure by the bare window's,
// so 1 means equal and 1.05 means five per cent more. A nan in either part carries through to the
// ratio.
struct Measured {
    Figures passes;
    Run depth;
    double startupMs;
    double bareStartupMs;
    ProcessFigures::Idle idle;
    ProcessFigures::Idle bareIdle;
    Figures ticks;

    double passRatio() const { return figure(passes, "wait_ms") / figure(passes, "bare_wait_ms"); }
    double startupRatio() const { return startupMs / bareStartupMs; }
    double idleMemoryRatio() const { return idle.residentMiB / bareIdle.residentMiB; }
    // Should the nesting crash, the deepest level it reported stands.
    double maxDepth() const
    {
        // The depth mode prints max_depth only once the nesting has stopped growing, but prints
        // and flushes "reached" at every 10,000th level. A crash at level 57,000 therefore yields
        // 50000 here.
        return depth.figures.count("max_depth") ? figure(depth.figures, "max_depth")
                                                : figure(depth.figures, "reached");
    }
};

// Takes all figures for the platform currently selected in the environment, one after another so
// that the measurements don't compete for the processor. Progress goes to standard error, which
// leaves the table on standard output undisturbed.
Measured measure(const std::string &program, const std::string &bareWindow)
{
    Measured measured;
    std::fprintf(stderr, "  passes...\n");
    measured.passes = runMode("--passes").figures;
    std::fprintf(stderr, "  depth...\n");
    // Keeps the whole Run, unlike the other modes, because the exit code is itself a row of the
    // table.
    measured.depth = runMode("--depth");
    std::fprintf(stderr, "  start-up...\n");
    std::vector<double> programStartup;
    std::vector<double> bareStartup;
    // The two programs take turns, so a slow drift in the machine's load falls on both alike. An
    // odd number of runs gives the median a true middle value, the eighth of 15.
    for (int run = 0; run < 15; ++run) {
        programStartup.push_back(ProcessFigures::startupMs({program}));
        bareStartup.push_back(ProcessFigures::startupMs({bareWindow}));
    }
    measured.startupMs = Readings::median(programStartup);
    measured.bareStartupMs = Readings::median(bareStartup);
    std::fprintf(stderr, "  idle...\n");
    measured.idle = ProcessFigures::idle(program, 5);
    measured.bareIdle = ProcessFigures::idle(bareWindow, 5);
    std::fprintf(stderr, "  one game of 60 s...\n");
    measured.ticks = runMode("--ticks").figures;
    return measured;
}

// One line of the table: for each platform the game's figure, the bare
// toolkit's and their ratio, where there are such, then the target.
using Cells = std::array<std::string, 3>;

void row(const char *what, const Cells &x11, const Cells &wayland, const char *target = "")
{
    char line[320];
    std::snprintf(line, sizeof line, "%-34s %13s %11s %6s   %13s %11s %6s  %s", what,
                  x11[0].c_str(), x11[1].c_str(), x11[2].c_str(), wayland[0].c_str(),
                  wayland[1].c_str(), wayland[2].c_str(), target);
    std::string text = line;
    // Removes the padding left by empty cells at the end. For a line of nothing but spaces the
    // search gives npos, which plus one wraps to 0, and the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

} // namespace

int main(int argc, char *argv[])
{
    // runMode() starts this same executable again with one of these modes, so they are checked
    // before the argument count; otherwise "--passes" would be taken for the path of a program to
    // measure.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--passes")
        return WindowFigures::passes(argc, argv);
    if (mode == "--depth")
        return WindowFigures::depth(argc, argv);
    if (mode == "--ticks")
        return WindowFigures::ticks(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/tavrenel\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    // The bare window's program is expected beside this one: /build/bench/tavrenel_bench looks for
    // /build/bench/bare_window.
    const std::string bareWindow = self().substr(0, self().rfind('/')) + "/bare_window";
    const char *x11Display = std::getenv("DISPLAY");
    const char *waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    // Both are required before anything is measured. The check must also come before the Platform
    // objects, which build a std::string from each pointer and may not be given null.
    if (!x11Display || !waylandDisplay) {
        std::fputs("bench: needs an X display and a Wayland display, in DISPLAY and "
                   "WAYLAND_DISPLAY\n", stderr);
        return 2;
    }
    const Platform x11{"X11 (Xvfb)", "", "DISPLAY", x11Display};
    const Platform wayland{"Wayland (weston)", "_wayland", "WAYLAND_DISPLAY", waylandDisplay};

    std::fprintf(stderr, "X11...\n");
    // Both variables have been copied by now, so removing one for the first platform doesn't lose
    // it for the second.
    x11.select(wayland);
    const Measured onX11 = measure(program, bareWindow);
    std::fprintf(stderr, "Wayland...\n");
    wayland.select(x11);
    const Measured onWayland = measure(program, bareWindow);

    // The same cells on each platform, from its own figures.
    const auto line = [&onX11, &onWayland](const char *what, auto cellsOf,
                                           const char *target = "") {
        row(what, cellsOf(onX11), cellsOf(onWayland), target);
    };

    std::printf("Machine: %s\n\n", machine().c_str());
    // Each platform's heading over its three columns.
    const auto over = [](const char *heading) {
        const std::string text = heading;
        // Matches the widths in row(): columns of 13, 11 and 6, two single spaces between them and
        // one before. A 10-character heading gets 11 spaces before it and 12 after. Headings must
        // not be longer than 33, as the subtraction is unsigned.
        const std::size_t width = 33;
        return std::string((width - text.size()) / 2, ' ') + text
            + std::string(width - text.size() - (width - text.size()) / 2, ' ');
    };
    std::printf("%-34s%s  %s\n", "", over(x11.heading).c_str(), over(wayland.heading).c_str());
    row("", {"Tavrenel", "bare Qt", "ratio"}, {"Tavrenel", "bare Qt", "ratio"}, "target");
    line("one pass of event processing", [](const Measured &m) {
        // wait_ms covers 99,999 passes, so dividing by 99.999 gives microseconds for one pass: 50
        // ms becomes 0.500 us.
        return Cells{number(figure(m.passes, "wait_ms") / 99.999, 3, " us"),
                     number(figure(m.passes, "bare_wait_ms") / 99.999, 3, " us"),
                     number(m.passRatio(), 3)};
    }, "ratio at most 1.05");
    line("one wait of 99,999 passes", [](const Measured &m) {
        return Cells{number(figure(m.passes, "wait_ms"), 1, " ms"),
                     number(figure(m.passes, "bare_wait_ms"), 1, " ms"), ""};
    });
    line("start until the first frame", [](const Measured &m) {
        return Cells{number(m.startupMs, 1, " ms"), number(m.bareStartupMs, 1, " ms"),
                     number(m.startupRatio(), 3)};
    }, "ratio at most 1.1, on Wayland 0.7 (medians of 15)");
    line("stack per nested wait", [](const Measured &m) {
        return Cells{number(figure(m.depth.figures, "stack_per_level_bytes"), 0, " B"), "", ""};
    });
    line("deepest nesting without a crash", [](const Measured &m) {
        return Cells{number(m.maxDepth(), 0, " waits"), "", ""};
    }, "at least 100,000");
    for (const char *level : {"1000", "10000", "100000"}) {
        // Must spell the name exactly as the depth mode prints it, such as rss_mib_at_1000. A
        // level the nesting didn't get to shows as nan.
        const std::string name = std::string("rss_mib_at_") + level;
        const std::string what = std::string("resident memory at ") + level + " waits";
        line(what.c_str(), [&name](const Measured &m) {
            return Cells{number(figure(m.depth.figures, name), 1, " MiB"), "", ""};
        });
    }
    line("Exit at the deepest nesting", [](const Measured &m) {
        return Cells{"exit code " + std::to_string(m.depth.exitCode), "", ""};
    }, "0");
    line("ticks in 60 s of one game", [](const Measured &m) {
        return Cells{number(figure(m.ticks, "ticks_60s"), 0), "", ""};
    }, "600, within 1");
    line("  clicks on Go in those 60 s", [](const Measured &m) {
        return Cells{number(figure(m.ticks, "clicks_60s"), 0), "",
                     figure(m.ticks, "game_ended_early") ? "ended!" : ""};
    }, "the game never ends early");
    line("idle: processor time in 5 s", [](const Measured &m) {
        return Cells{number(m.idle.cpuSeconds, 2, " s"), "", ""};
    }, "0.00");
    line("idle: resident memory", [](const Measured &m) {
        return Cells{number(m.idle.residentMiB, 1, " MiB"), number(m.bareIdle.residentMiB, 1, " MiB"),
                     number(m.idleMemoryRatio(), 3)};
    });
    // Compares the game with itself across the two platforms, so it belongs to neither Measured
    // and gets its own row and its own line at the end.
    const double waylandToX11 = onWayland.idle.residentMiB / onX11.idle.residentMiB;
    row("idle: memory, Wayland to X11", {"", "", ""}, {number(waylandToX11, 3), "", ""},
        "at most 1.1");

    // Each figure, then its twin on Wayland.
    struct Named {
        const char *name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        double (*value)(const Measured &);
        int decimals;
    };
    const Named named[] = {
        {"pass_ratio", [](const Measured &m) { return m.passRatio(); }, 3},
        {"stack_per_level_bytes",
         [](const Measured &m) { return figure(m.depth.figures, "stack_per_level_bytes"); }, 0},
        {"max_depth", [](const Measured &m) { return m.maxDepth(); }, 0},
        {"ticks_60s", [](const Measured &m) { return figure(m.ticks, "ticks_60s"); }, 0},
        {"startup_ratio", [](const Measured &m) { return m.startupRatio(); }, 3},
        {"idle_cpu_s", [](const Measured &m) { return m.idle.cpuSeconds; }, 2},
        {"idle_rss_mib", [](const Measured &m) { return m.idle.residentMiB; }, 1},
        {"idle_rss_ratio", [](const Measured &m) { return m.idleMemoryRatio(); }, 3},
    };
    std::printf("\n");
    // Prints "name: value" lines, the form runMode() reads, giving pairs such as pass_ratio and
    // pass_ratio_wayland. Within the loop, "figure" is the table entry and hides the function of
    // that name.
    for (const Named &figure : named) {
        std::printf("%s%s: %.*f\n", figure.name, x11.suffix, figure.decimals, figure.value(onX11));
        std::printf("%s%s: %.*f\n", figure.name, wayland.suffix, figure.decimals,
                    figure.value(onWayland));
    }
    std::printf("idle_rss_wayland_to_x11: %.3f\n", waylandToX11);
    return 0;
}
