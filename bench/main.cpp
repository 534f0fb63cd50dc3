// Where the game stands against the bare toolkit it runs on.
// Usage: tavrenel_bench path/to/tavrenel   (on an X display)
#include "process_figures.h"
#include "readings.h"
#include "window_figures.h"

#include <cmath>
#include <cstdio>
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

struct Run {
    Figures figures;
    int exitCode;
};

std::string self()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return std::string(path, length > 0 ? length : 0);
}

// Runs this benchmark in one of its in-window modes and collects what it reports.
Run runMode(const char *mode)
{
    const std::string command = "'" + self() + "' " + mode + " 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    Run run{{}, -1};
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        const char *colon = std::strchr(line, ':');
        if (colon)
            run.figures[std::string(line, colon - line)] = std::atof(colon + 1);
    }
    const int status = pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A missing figure shows as nan: its measurement did not get that far.
double figure(const Figures &figures, const std::string &name)
{
    const auto found = figures.find(name);
    return found != figures.end() ? found->second : std::nan("");
}

std::string machine()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    utsname system{};
    uname(&system);
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux "
        + system.release;
}

void row(const char *what, const std::string &program, const std::string &bare = "",
         const std::string &ratio = "", const char *target = "")
{
    char line[256];
    std::snprintf(line, sizeof line, "%-36s %14s %14s %7s  %s", what, program.c_str(),
                  bare.c_str(), ratio.c_str(), target);
    std::string text = line;
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

std::string number(double value, int decimals, const char *unit = "")
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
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
    const std::string bareWindow = self().substr(0, self().rfind('/')) + "/bare_window";

    std::fprintf(stderr, "passes...\n");
    const Figures passes = runMode("--passes").figures;
    std::fprintf(stderr, "depth...\n");
    const Run depth = runMode("--depth");
    std::fprintf(stderr, "start-up...\n");
    std::vector<double> programStartup;
    std::vector<double> bareStartup;
    for (int run = 0; run < 15; ++run) {
        programStartup.push_back(ProcessFigures::startupMs({program}));
        bareStartup.push_back(ProcessFigures::startupMs({bareWindow}));
    }
    std::fprintf(stderr, "idle...\n");
    const ProcessFigures::Idle idle = ProcessFigures::idle(program, 5);
    std::fprintf(stderr, "one game of 60 s...\n");
    const Figures ticks = runMode("--ticks").figures;

    const double passRatio = figure(passes, "wait_ms") / figure(passes, "bare_wait_ms");
    const double startupRatio =
        Readings::median(programStartup) / Readings::median(bareStartup);
    // Should the nesting crash, the deepest level it reported stands.
    const double maxDepth = depth.figures.count("max_depth") ? figure(depth.figures, "max_depth")
                                                             : figure(depth.figures, "reached");
    const double stackPerLevel = figure(depth.figures, "stack_per_level_bytes");

    std::printf("Machine: %s; X display: Xvfb\n\n", machine().c_str());
    row("", "Tavrenel", "bare Qt", "ratio", "target");
    row("one pass of event processing", number(figure(passes, "wait_ms") / 99.999, 3, " us"),
        number(figure(passes, "bare_wait_ms") / 99.999, 3, " us"), number(passRatio, 3),
        "ratio at most 1.05");
    row("one wait of 99,999 passes", number(figure(passes, "wait_ms"), 1, " ms"),
        number(figure(passes, "bare_wait_ms"), 1, " ms"));
    row("start until the window is shown", number(Readings::median(programStartup), 1, " ms"),
        number(Readings::median(bareStartup), 1, " ms"), number(startupRatio, 3),
        "ratio at most 1.1 (medians of 15)");
    row("stack per nested wait", number(stackPerLevel, 0, " B"));
    row("deepest nesting without a crash", number(maxDepth, 0, " waits"), "", "",
        "at least 100,000");
    for (const int level : {1000, 10000, 100000}) {
        const std::string name = "rss_mib_at_" + std::to_string(level);
        const std::string what = "resident memory at " + std::to_string(level) + " waits";
        row(what.c_str(), number(figure(depth.figures, name), 1, " MiB"));
    }
    row("Exit at the deepest nesting", "exit code " + std::to_string(depth.exitCode), "", "", "0");
    row("ticks in 60 s of one game", number(figure(ticks, "ticks_60s"), 0), "", "",
        "600, within 1");
    row("  clicks on Go in those 60 s", number(figure(ticks, "clicks_60s"), 0), "", "",
        figure(ticks, "game_ended_early") ? "the game ended early!" : "the game never ended");
    row("idle: processor time in 5 s", number(idle.cpuSeconds, 2, " s"), "", "", "0.00");
    row("idle: resident memory", number(idle.residentMiB, 1, " MiB"));

    std::printf("\npass_ratio: %.3f\n", passRatio);
    std::printf("stack_per_level_bytes: %.0f\n", stackPerLevel);
    std::printf("max_depth: %.0f\n", maxDepth);
    std::printf("ticks_60s: %.0f\n", figure(ticks, "ticks_60s"));
    std::printf("startup_ratio: %.3f\n", startupRatio);
    std::printf("idle_cpu_s: %.2f\n", idle.cpuSeconds);
    std::printf("idle_rss_mib: %.1f\n", idle.residentMiB);
    return 0;
}
