#include "process_figures.h"

#include "readings.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Watches the X server for top-level windows being mapped.
class MapWatch
{
public:
    MapWatch()
        : connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection)) {
            std::fputs("bench: cannot connect to the X display\n", stderr);
            std::exit(1);
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        pidAtom = atom("_NET_WM_PID");
        xcb_flush(connection);
    }
    ~MapWatch() { xcb_disconnect(connection); }

    // Waits until a window of the process is mapped; returns when it was seen.
    Clock::time_point waitForWindow(pid_t pid)
    {
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                const auto seen = Clock::now();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                std::free(event);
                if (mapped && windowPid(window) == pid)
                    return seen;
            }
            if (poll(&fd, 1, 10000) <= 0) {
                std::fputs("bench: no window appeared\n", stderr);
                std::exit(1);
            }
        }
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return result;
    }

    pid_t windowPid(xcb_window_t window)
    {
        auto *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return pid;
    }

    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_atom_t pidAtom;
};

pid_t spawn(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const auto &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // The X server and the kernel tidy up after the process for a while yet;
    // the next start-up measured should not pay for that.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

double cpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15)
            ticks += std::stol(field);
    }
    return double(ticks) / sysconf(_SC_CLK_TCK);
}

} // namespace

double ProcessFigures::startupMs(const std::vector<std::string> &command)
{
    MapWatch watch;
    const auto started = Clock::now();
    const pid_t pid = spawn(command);
    const auto shown = watch.waitForWindow(pid);
    stop(pid);
    return std::chrono::duration<double, std::milli>(shown - started).count();
}

ProcessFigures::Idle ProcessFigures::idle(const std::string &program, double seconds)
{
    MapWatch watch;
    const pid_t pid = spawn({program});
    watch.waitForWindow(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Idle idle{cpuSeconds(pid) - before, Readings::residentMiB(std::to_string(pid))};
    stop(pid);
    return idle;
}
