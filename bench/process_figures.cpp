/*
 * Starts a program, notes when its first frame appears, and reads its processor time and memory
 * from /proc. The environment decides the watch: with WAYLAND_DISPLAY set, the program's protocol
 * log is followed; otherwise the X server is asked to report windows and drawing. Either watch
 * must be ready before the program is spawned, or its first frame could be missed. Both public
 * functions start and watch the program in the same way, then kill it before returning.
 */
#include "process_figures.h"

#include "readings.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
// How long to wait for a frame before giving up. The X watch applies it to each silence between
// events, the Wayland watch to the entire wait.
const auto patience = std::chrono::seconds(10);

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

// Starts the command with standard error going to `errors`, and with `more`
// added to the environment.
pid_t spawn(const std::vector<std::string> &command, const char *errors, const char *more = nullptr)
{
    // The arrays built here only borrow the strings' characters, so the command and `more` must
    // outlive the call. Both arrays end in a null pointer, as posix_spawn() requires.
    std::vector<char *> argv;
    for (const auto &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (char **variable = environ; *variable; ++variable)
        envp.push_back(*variable);
    if (more)
        envp.push_back(const_cast<char *>(more));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    // Opened for writing without O_CREAT, so the file must already exist: either /dev/null or the
    // log made by WaylandFirstFrame.
    posix_spawn_file_actions_addopen(&output, STDERR_FILENO, errors, O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &output, nullptr, argv.data(), envp.data()) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&output);
    return pid;
}

// On X11, a program's first frame is the first damage done to a window of
// its process. Every new top-level window is watched from its creation,
// before anything can be drawn into it.
class XFirstFrame
{
public:
    XFirstFrame()
        : connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection))
            fail("cannot connect to the X display");
        // The Damage extension expects a client to announce its version before any other request.
        // The reply itself isn't needed and is freed at once.
        std::free(xcb_damage_query_version_reply(
            connection, xcb_damage_query_version(connection, 1, 1), nullptr));
        // The server assigns extension event numbers at run time, so the number to compare with is
        // worked out from the extension's base.
        damageNotify = xcb_get_extension_data(connection, &xcb_damage_id)->first_event
            + XCB_DAMAGE_NOTIFY;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // On the root window this mask brings a create event for each new top-level window,
        // whichever client makes it.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        // The server handles one client's requests in order, so once this reply is in, the event
        // mask above is in force too. The length leaves out the terminating zero.
        auto *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        pidAtom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        xcb_flush(connection);
    }
    ~XFirstFrame() { xcb_disconnect(connection); }

    Clock::time_point wait(pid_t pid)
    {
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        for (;;) {
            // Empties xcb's own queue before polling. Waiting for a reply in windowPid() can move
            // events from the socket into that queue, where poll() wouldn't notice them.
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                // Taken before the owner is looked up, so that the round trip to the server isn't
                // counted.
                const auto seen = Clock::now();
                // The top bit only marks events sent by another client; the type is in the lower
                // seven.
                const uint8_t type = event->response_type & 0x7f;
                xcb_window_t window = XCB_NONE;
                if (type == XCB_CREATE_NOTIFY) {
                    // At this level the server reports when the damage goes from empty to
                    // non-empty. Nothing here clears it, so each window is reported once.
                    xcb_damage_create(connection, xcb_generate_id(connection),
                                      reinterpret_cast<xcb_create_notify_event_t *>(event)->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection);
                } else if (type == damageNotify) {
                    window = reinterpret_cast<xcb_damage_notify_event_t *>(event)->drawable;
                }
                std::free(event);
                // The owner is asked for only now, not at creation, because a client can set the
                // property only after the window exists.
                if (window != XCB_NONE && windowPid(window) == pid)
                    return seen;
            }
            if (poll(&fd, 1, std::chrono::milliseconds(patience).count()) <= 0)
                fail("no window was drawn");
        }
    }

private:
    pid_t windowPid(xcb_window_t window)
    {
        auto *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        // One 32-bit value is expected. Without it the result stays 0, which matches no spawned
        // process, and the window is passed over.
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return pid;
    }

    xcb_connection_t *connection;
    uint8_t damageNotify;
    xcb_atom_t pidAtom;
};

// On Wayland, a program's first frame is its first commit of a surface with
// a buffer attached, as its own protocol log tells, read as it is written.
class WaylandFirstFrame
{
public:
    WaylandFirstFrame()
    {
        char name[] = "/tmp/tavrenel-bench-XXXXXX";
        const int created = mkstemp(name);
        if (created < 0)
            fail("cannot make a file for the protocol log");
        close(created);
        path = name;
        // A separate read-only descriptor with its own position, so reading doesn't disturb the
        // program's writing. mkstemp() has already put the real name in place of the Xs.
        log = open(name, O_RDONLY);
    }
    ~WaylandFirstFrame()
    {
        close(log);
        unlink(path.c_str());
    }

    const char *file() const { return path.c_str(); }

    Clock::time_point wait()
    {
        const auto deadline = Clock::now() + patience;
        std::string unread;
        std::set<std::string> attached;
        char buffer[4096];
        while (Clock::now() < deadline) {
            const ssize_t got = read(log, buffer, sizeof buffer);
            // At the end of the file read() gives 0 until the program writes more. The 1 ms pause
            // keeps the loop from spinning, and a frame can be noticed about that much late.
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const auto seen = Clock::now();
            unread.append(buffer, std::size_t(got));
            // Only complete lines are taken; a line cut off by the end of the buffer stays in
            // `unread` until the rest arrives.
            for (std::size_t end; (end = unread.find('\n')) != std::string::npos;
                 unread.erase(0, end + 1)) {
                const std::string line = unread.substr(0, end);
                const std::size_t at = line.find("wl_surface");
                const std::size_t dot = line.find('.', at);
                if (at == std::string::npos || dot == std::string::npos)
                    continue;
                const std::string surface = line.substr(at, dot - at);
                if (line.compare(dot + 1, 16, "attach(wl_buffer") == 0)
                    attached.insert(surface);
                else if (line.compare(dot + 1, 8, "commit()") == 0 && attached.count(surface))
                    return seen;
            }
        }
        fail("no window was drawn");
    }

private:
    std::string path;
    int log;
};

struct Started {
    pid_t pid;
    Clock::time_point started;
    Clock::time_point shown;
};

// The watch is set up before the clock starts.
Started startAndWatch(const std::vector<std::string> &command)
{
    // The clock starts before spawn(), so creating the process counts as start-up. The program is
    // still running on return, and the caller must stop it.
    if (std::getenv("WAYLAND_DISPLAY")) {
        WaylandFirstFrame watch;
        const auto started = Clock::now();
        const pid_t pid = spawn(command, watch.file(), "WAYLAND_DEBUG=client");
        return {pid, started, watch.wait()};
    }
    XFirstFrame watch;
    const auto started = Clock::now();
    const pid_t pid = spawn(command, "/dev/null");
    return {pid, started, watch.wait(pid)};
}

void stop(pid_t pid)
{
    kill(pid, SIGKILL);
    // Collects the killed process, so that it is gone before the next one is measured.
    waitpid(pid, nullptr, 0);
    // The display server and the kernel tidy up after the process for a while
    // yet; the next start-up measured should not pay for that.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

double cpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), {});
    // The second field, the program's name in parentheses, may itself hold spaces or parentheses.
    // Reading therefore starts after the last closing one, at field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        // Fields 14 and 15 are user and system time in clock ticks. At 100 ticks a second, 5 and 2
        // ticks make 0.07 s.
        if (index == 14 || index == 15)
            ticks += std::stol(field);
    }
    return double(ticks) / sysconf(_SC_CLK_TCK);
}

} // namespace

double ProcessFigures::startupMs(const std::vector<std::string> &command)
{
    const Started program = startAndWatch(command);
    stop(program.pid);
    // Both times were taken before stop(), so its pause isn't included.
    return std::chrono::duration<double, std::milli>(program.shown - program.started).count();
}

ProcessFigures::Idle ProcessFigures::idle(const std::string &program, double seconds)
{
    const pid_t pid = startAndWatch({program}).pid;
    // Lets the work that follows the first frame die down before the first reading.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // A difference of two readings, so start-up's processor time drops out. Memory must be read
    // before stop(), while the process still has its /proc entry.
    const Idle idle{cpuSeconds(pid) - before, Readings::residentMiB(std::to_string(pid))};
    stop(pid);
    return idle;
}
