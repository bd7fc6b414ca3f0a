// The program's desktop window on a virtual X display (Xvfb): the window opens with its title and
// size, shows the page, carries the page's calls to the back end, keeps its geometry between runs and
// ends cleanly on SIGTERM and when the window is closed.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/data_folder_lock.hpp"
#include "app_harness.hpp"
#include "desktop/window_state.hpp"
#include "program_process.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessary::desktop {
namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 60s;

// Polls until `ready` holds or the patience runs out.
template <class Ready> bool eventually(Ready ready, std::chrono::seconds patience = PATIENCE) {
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return ready();
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A virtual display of its own, on the first free display number.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int numbers[2];
        if (pipe(numbers) != 0) return;
        std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(numbers[1]),
                                      "-screen",   "0",          "1600x1000x24",
                                      "-nolisten", "tcp"};
        auto argv = c_strings(args);
        pid_ = fork();
        if (pid_ == 0) {
            close(numbers[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(numbers[1]);
        std::string number;
        char c;
        while (read(numbers[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(numbers[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The built program on the virtual display, with its data under a temporary home.
class DesktopProgram : public testkit::ProgramProcess {
public:
    DesktopProgram(const std::filesystem::path& home, const std::string& display)
        : ProgramProcess(home, {.args = {}, .display = display}) {}
};

struct TopWindow {
    Window id;
    int x, y, width, height;
};

class Screen {
public:
    explicit Screen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        // The program creates and destroys short-lived windows while it starts; one may vanish between
        // listing the windows and asking for its name. Xlib's default handler would end the test process
        // there (and leave the program behind), so a failed request just answers "nothing" instead.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Screen() {
        if (display_) XCloseDisplay(display_);
    }
    bool open() const { return display_ != nullptr; }

    // The top-level window with this title, as the X server knows it now.
    std::optional<TopWindow> find(const std::string& title) {
        Window root = DefaultRootWindow(display_), parent, *children = nullptr;
        unsigned count = 0;
        std::optional<TopWindow> found;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display_, children[i], &name) && name && title == name &&
                XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found =
                    TopWindow{children[i], attributes.x, attributes.y, attributes.width, attributes.height};
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    // How many different colours the window shows (a blank page shows one).
    std::size_t colours_in(const TopWindow& window) {
        XImage* image = XGetImage(display_, window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
        if (!image) return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < window.height && colours.size() < 16; y += 3)
            for (int x = 0; x < window.width && colours.size() < 16; x += 3)
                colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
        return colours.size();
    }

    // What the window manager's close button does: the window is asked to close itself.
    void ask_to_close(const TopWindow& window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window.id;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window.id, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    Display* display_;
};

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        screen = std::make_unique<Screen>(display->name());
        ASSERT_TRUE(screen->open());
    }
    std::filesystem::path data_dir() const { return home.path() / "data" / "es.quorvel.rizedarer"; }

    testkit::TempDir home;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<Screen> screen;
};

TEST_F(DesktopWindow, OpensShowsThePageAndKeepsItsGeometryAcrossSigtermAndClose) {
    std::optional<TopWindow> window;
    {
        DesktopProgram program(home.path(), display->name());
        ASSERT_TRUE(eventually([&] { return (window = screen->find("FM Tessary")).has_value(); }))
            << program.output();
        EXPECT_EQ(std::tie(window->width, window->height), std::tuple(1280, 800));
        // First start: centred on the 1600 by 1000 screen.
        EXPECT_EQ(std::tie(window->x, window->y), std::tuple(160, 100));

        // The page's start breadcrumb comes through the window's bridge and the dispatcher into the log.
        EXPECT_TRUE(eventually([&] { return program.printed("[breadcrumb] app.session start"); }))
            << program.output();
        EXPECT_TRUE(eventually([&] { return screen->colours_in(*window) > 1; })) << "the window stays blank";

        program.signal_to(SIGTERM);
        EXPECT_EQ(program.wait_for_exit(), std::optional<int>(0));
        EXPECT_TRUE(program.printed("][INFO][app_lib] FM Tessary v1.16.0 started"));
    }
    auto saved = read_window_states(data_dir() / WINDOW_STATE_FILE);
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(saved->contains("main"));
    EXPECT_EQ(std::tie(saved->at("main").width, saved->at("main").height), std::tuple(1280, 800));

    // The next start opens where the last one ended.
    WindowStates moved{{"main", WindowGeometry{1100, 700, 30, 40, false, true, false, false}}};
    ASSERT_TRUE(write_window_states(data_dir() / WINDOW_STATE_FILE, moved));
    {
        DesktopProgram program(home.path(), display->name());
        ASSERT_TRUE(eventually([&] {
            window = screen->find("FM Tessary");
            return window && window->width == 1100;
        })) << program.output();
        EXPECT_EQ(std::tie(window->x, window->y, window->width, window->height),
                  std::tuple(30, 40, 1100, 700));
        screen->ask_to_close(*window);
        EXPECT_EQ(program.wait_for_exit(), std::optional<int>(0));
        EXPECT_FALSE(program.printed("window-state restore failed"));
    }
    saved = read_window_states(data_dir() / WINDOW_STATE_FILE);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(std::tie(saved->at("main").x, saved->at("main").y, saved->at("main").width),
              std::tuple(30, 40, 1100));
}

TEST_F(DesktopWindow, AnUnreadableWindowStateIsAWarningAndTheWindowOpensAnyway) {
    std::filesystem::create_directories(data_dir());
    std::ofstream(data_dir() / WINDOW_STATE_FILE) << "not json";
    DesktopProgram program(home.path(), display->name());
    std::optional<TopWindow> window;
    ASSERT_TRUE(eventually([&] { return (window = screen->find("FM Tessary")).has_value(); }))
        << program.output();
    EXPECT_TRUE(eventually([&] { return program.printed("][WARN][app_lib] window-state restore failed: "); }))
        << program.output();
    program.signal_to(SIGTERM);
    EXPECT_EQ(program.wait_for_exit(), std::optional<int>(0));
}

TEST_F(DesktopWindow, AFolderHeldByAnotherProgramGetsOneMessageAndNoWindow) {
    auto held = app::DataFolderLock::acquire(data_dir());
    ASSERT_TRUE(held) << held.error();
    testkit::ProgramProcess program(home.path(),
                                    {.args = {}, .display = display->name(), .with_errors = true});
    std::optional<TopWindow> dialog;
    ASSERT_TRUE(eventually([&] { return (dialog = screen->find("FM Tessary")).has_value(); }))
        << program.output();
    EXPECT_LT(dialog->width, 1024) << "the main window opened";
    EXPECT_TRUE(program.printed(std::string(app::ALREADY_RUNNING_TEXT)));
    screen->ask_to_close(*dialog);
    EXPECT_EQ(program.wait_for_exit(), std::optional<int>(1));
    EXPECT_FALSE(program.printed("FM Tessary v1.16.0 started")) << program.output();
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "global.sqlite"));
}

} // namespace
} // namespace tessary::desktop
