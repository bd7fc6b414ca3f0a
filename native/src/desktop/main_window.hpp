#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "app/dispatch.hpp"
#include "app/setup.hpp"
#include "desktop/window_state.hpp"
#include "frontend/embedded_files.hpp"
#include "permissions/shell_operations.hpp"
#include "webview_watch/renderer_watch.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCValue JSCValue;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventConfigure GdkEventConfigure;
typedef struct _GdkEventWindowState GdkEventWindowState;
typedef union _GdkEvent GdkEvent;

// The desktop window: a frameless GTK window whose WebKitGTK web view shows the page. The page's
// files come from the program itself under the fixed origin tessary://localhost, so its local
// storage belongs to the same origin at every start. The page reaches the back end through the bridge
// script: calls go to the same dispatcher as in the browser mode, shell operations through the page
// permissions, and every event of the event bus is handed to the page in emission order.
namespace tessary::desktop {

inline constexpr std::string_view PAGE_SCHEME = "tessary";
inline constexpr std::string_view PAGE_ORIGIN = "tessary://localhost";
// The page the window opens. Written out whole rather than joined when a window's settings are made: g++ 12
// takes the move of the joined text, whose length it knows, for a copy out of the short-string buffer.
inline constexpr std::string_view PAGE_INDEX_URL = "tessary://localhost/index.html";
static_assert(PAGE_INDEX_URL.starts_with(PAGE_ORIGIN));
inline constexpr std::string_view DEV_SERVER_URL = "http://localhost:5173/";

struct WindowSettings {
    std::string label = "main";
    std::string title = "FM Tessary";
    int width = 1280;
    int height = 800;
    int min_width = 1024;
    int min_height = 680;
    bool decorations = false;
    bool zoom_hotkeys = true;
    // The page the window opens.
    std::string url{PAGE_INDEX_URL};
};

// The page a call came from: its answer reaches the page only while the view still shows that page.
class PageTicket {
public:
    PageTicket() = default;
    PageTicket(std::shared_ptr<const std::atomic<std::uint64_t>> shown, std::uint64_t page)
        : shown_(std::move(shown)), page_(page) {}
    // Main thread only.
    bool still_shown() const;

private:
    std::shared_ptr<const std::atomic<std::uint64_t>> shown_;
    std::uint64_t page_ = 0;
};

// The web view's zoom steps for the zoom keys, from 25 % to 500 %.
double next_zoom_step(double current, int direction);

class MainWindow final : public permissions::WindowControl,
                         public webview_watch::FailedWebView,
                         public app::MainWindowSetup {
public:
    // `on_close` runs on the main thread when the window is asked to close (by the user, the page or
    // a signal); it decides what happens next.
    MainWindow(WindowSettings settings, const app::AppHandle& app, const app::Dispatcher& dispatcher,
               const frontend::FrontendFiles& files, permissions::ShellServices shell,
               std::function<void()> on_close);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show();
    GtkWindow* gtk_window() const noexcept;
    const std::string& label() const noexcept { return settings_.label; }

    // Writes this window's geometry into the window-state file.
    VoidResult save_geometry();
    // Stops handing events to the page and destroys the window.
    void destroy();

    // WindowControl: the page's window operations (main thread).
    void minimize() override;
    void toggle_maximize() override;
    bool is_maximized() override;
    void close() override;
    void start_dragging() override;
    void set_zoom(double factor) override;

    // FailedWebView: reload after a render-process failure.
    void reload() override;

    // MainWindowSetup: the start-up steps of the main window.
    VoidResult restore_geometry() override;
    void pin_webview_scale() override;
    VoidResult watch_renderer() override;

private:
    void build();
    std::optional<std::filesystem::path> window_state_file() const;
    void serve_page_file(WebKitURISchemeRequest* request);
    // A file of the asset scope, for the program's own page.
    void serve_asset_file(WebKitURISchemeRequest* request);
    void on_script_message(JSCValue* value, WebKitScriptMessageReply* reply);
    void queue_event(const app::Event& event);
    void deliver_events();
    bool local_content() const;

    static void on_uri_scheme(WebKitURISchemeRequest* request, void* self);
    static void on_asset_scheme(WebKitURISchemeRequest* request, void* self);
    static int on_script_message_signal(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, void* self);
    static int on_delete(GtkWidget*, GdkEvent*, void* self);
    static int on_button_press(GtkWidget*, GdkEventButton* event, void* self);
    static int on_motion(GtkWidget*, GdkEventMotion* event, void* self);
    static int on_key_press(GtkWidget*, GdkEventKey* event, void* self);
    static int on_configure(GtkWidget*, GdkEventConfigure* event, void* self);
    static int on_window_state(GtkWidget*, GdkEventWindowState* event, void* self);
    static void on_web_process_terminated(WebKitWebView*, int reason, void* self);
    static void on_load_changed(WebKitWebView*, int event, void* self);
    static void on_page_lost(WebKitWebView*, int reason, void* self);
    PageTicket shown_page() const;
    // The shown page is replaced (a load committed, the render process ended).
    void next_page();
    static void on_responsive_changed(WebKitWebView*, void* spec, void* self);

    WindowSettings settings_;
    const app::AppHandle* app_;
    const app::Dispatcher* dispatcher_;
    const frontend::FrontendFiles* files_;
    permissions::ShellOperations shell_;
    std::function<void()> on_close_;

    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;

    // The window's normal geometry, kept up to date while it is neither maximised nor full screen.
    WindowGeometry normal_;
    bool maximized_ = false;
    bool fullscreen_ = false;
    bool watching_ = false;

    // The press under way, for a drag the page starts from its title bar.
    struct Press {
        unsigned button = 0;
        double x_root = 0, y_root = 0;
        unsigned time = 0;
    };
    std::optional<Press> last_press_;

    // Events from any thread wait here until the main loop hands them to the page.
    std::uint64_t subscription_ = 0;
    std::mutex events_mutex_;
    std::deque<app::Event> pending_events_;
    bool delivery_scheduled_ = false;
    std::shared_ptr<bool> alive_;
    // The number of the page the view shows, counting from 1; 0 once the window is destroyed.
    std::shared_ptr<std::atomic<std::uint64_t>> shown_page_;
};

} // namespace tessary::desktop
