/*
 * Builds the program's one GTK window around a WebKit view and connects the page in it to the back
 * end. The constructor runs build(), which sets up the URI schemes, the bridge script, the signal
 * handlers and the event subscription before the page loads. Page calls enter through
 * on_script_message, go to the shell services or the dispatcher, and return through
 * answer_on_main_thread from whichever thread finishes them. Bus events take the other way, queued
 * under a mutex and run as scripts by the main loop. A shared page counter and a shared alive flag
 * let answers and callbacks that outlast a page or the window find that out.
 */
#include "desktop/main_window.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "app/identity.hpp"
#include "app/managed_states.hpp"
#include "desktop/bridge_script.hpp"
#include "desktop/window_icon.hpp"
#include "frontend/content_encoding.hpp"
#include "logging/log.hpp"
#include "permissions/asset_scope.hpp"
#include "json/parse.hpp"
#include <openssl/evp.h>

namespace tessary::desktop {

namespace {

// How close to the window's edge a press starts a resize instead of reaching the page.
constexpr double RESIZE_BORDER = 6.0;

// Must stay in ascending order: next_zoom_step takes the first larger entry from the front and the
// first smaller one from the back.
constexpr std::array ZOOM_STEPS = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                   1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// One answer on its way from any thread to the page's pending call, with the page it is meant for.
struct PendingReply {
    // Both pointers own a reference, taken in answer_on_main_thread and given back in send_reply.
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string text;
    PageTicket page;
};

// Runs on the main thread as a GLib source function. The references and the struct are released
// whether or not the page still exists, and G_SOURCE_REMOVE keeps GLib from calling again with the
// freed pointer.
gboolean send_reply(gpointer data) {
    auto* pending = static_cast<PendingReply*>(data);
    if (pending->page.still_shown()) {
        JSCValue* value = jsc_value_new_string(pending->context, pending->text.c_str());
        webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(value);
    } else {
        // The page reloaded, its render process ended or the window closed: the call died with it.
        log::debug(app::LOG_TARGET, "an answer for a page that is gone was dropped");
    }
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->context);
    delete pending;
    return G_SOURCE_REMOVE;
}

// Answers the page's call on the main thread, whichever thread the answer comes from.
void answer_on_main_thread(WebKitScriptMessageReply* reply, JSCContext* context, PageTicket page, bool ok,
                           std::string json) {
    // The first character carries the outcome and the rest is JSON: a successful answer of true
    // travels as "otrue", an error text "no" as e"no" with its quotes. The page has to split off
    // that character before it parses.
    auto* pending =
        new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)),
                         (ok ? "o" : "e") + json, std::move(page)};
    // On the thread that owns the main context this calls send_reply at once, from others it
    // queues it. Either way pending belongs to send_reply from here on and may already be deleted
    // when the call returns.
    g_main_context_invoke(nullptr, send_reply, pending);
}

// Corners are tested before sides, because a point in a corner satisfies both. In an 800 by 600
// area, (3, 597) is left and bottom (597 > 594), so it gives the south-west corner. The
// comparisons are strict: x = 6 and x = 794 already belong to the page.
std::optional<GdkWindowEdge> edge_at(double x, double y, int width, int height) {
    bool left = x<RESIZE_BORDER, right = x> width - RESIZE_BORDER;
    bool top = y<RESIZE_BORDER, bottom = y> height - RESIZE_BORDER;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
}

// The names are the CSS cursor names that gdk_cursor_new_from_name understands. The default branch
// serves the east edge, the one edge without a case of its own.
const char* cursor_for(GdkWindowEdge edge) {
    switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
        return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
        return "ne-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
        return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
        return "se-resize";
    case GDK_WINDOW_EDGE_NORTH:
        return "n-resize";
    case GDK_WINDOW_EDGE_SOUTH:
        return "s-resize";
    case GDK_WINDOW_EDGE_WEST:
        return "w-resize";
    default:
        return "e-resize";
    }
}

// Four characters decode to three bytes, and the extra group leaves room for sizes that are not a
// multiple of four. "QQ==" gets a 6-byte buffer, decodes to 3 bytes, loses 2 for the padding and
// ends as the single byte "A".
std::string base64_decode(std::string_view text) {
    std::string out((text.size() / 4 + 1) * 3, '\0');
    int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // A negative length means malformed text. It has to be caught before the cast below, which
    // would turn it into a huge size.
    if (length < 0) return {};
    // EVP_DecodeBlock counts the padding as bytes.
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

} // namespace

// A ticket without a counter never counts as shown. Otherwise it compares the page number it was
// issued with against the current one, so a single reload is enough to make it stale.
bool PageTicket::still_shown() const {
    return shown_ && shown_->load() == page_;
}

// Direction 0 resets to 100 %. From 1.0 a step up gives 1.1, from 1.05 a step down gives 1.0, and
// at either end of the table the zoom stays at the last step.
double next_zoom_step(double current, int direction) {
    if (direction == 0) return 1.0;
    if (direction > 0) {
        // The small tolerance absorbs rounding in the level read back from the view. Without it, a
        // level a hair below 1.1 would pick 1.1 again and the key press would seem to do nothing.
        for (double step : ZOOM_STEPS)
            if (step > current + 1e-6) return step;
        return ZOOM_STEPS.back();
    }
    for (auto it = ZOOM_STEPS.rbegin(); it != ZOOM_STEPS.rend(); ++it)
        if (*it < current - 1e-6) return *it;
    return ZOOM_STEPS.front();
}

// The app handle, dispatcher and files are kept as plain pointers, so they must outlive the
// window. The page counter starts at 1 because 0 is reserved for a window that is gone.
MainWindow::MainWindow(WindowSettings settings, const app::AppHandle& app, const app::Dispatcher& dispatcher,
                       const frontend::FrontendFiles& files, permissions::ShellServices shell,
                       std::function<void()> on_close)
    : settings_(std::move(settings)), app_(&app), dispatcher_(&dispatcher), files_(&files), shell_([&] {
          // The services learn which window they act on before they are moved into shell_. The
          // object is still under construction here, so only its address may be passed on.
          shell.window = this;
          return std::move(shell);
      }()),
      on_close_(std::move(on_close)), alive_(std::make_shared<bool>(true)),
      shown_page_(std::make_shared<std::atomic<std::uint64_t>>(1)) {
    // Gives normal_ a usable size from the start, so a window that is maximized before its first
    // configure event still saves a sensible normal size.
    normal_.width = settings_.width;
    normal_.height = settings_.height;
    build();
}

// destroy() may have run before; its guards make the second call harmless.
MainWindow::~MainWindow() {
    destroy();
}

// Null once destroy() has run, as the cast lets a null pointer through.
GtkWindow* MainWindow::gtk_window() const noexcept {
    return GTK_WINDOW(window_);
}

// The order matters: the web context and content manager are fixed when the view is created, so
// schemes, script and message handler are prepared first. Signals are connected before the page
// loads, so that none of its early events is missed.
void MainWindow::build() {
    WebKitWebsiteDataManager* data_manager = nullptr;
    auto data_dir = app_->app_data_dir();
    auto cache_dir = app_->app_cache_dir();
    // Both folders are needed for a data manager of its own. If either is unknown, the context
    // falls back to WebKit's default locations.
    if (data_dir && cache_dir) {
        // The page's local storage lives under the application-data folder, so it outlives each run.
        data_manager = webkit_website_data_manager_new("base-data-directory", (*data_dir / "webview").c_str(),
                                                       "base-cache-directory",
                                                       (*cache_dir / "webview").c_str(), nullptr);
    }
    WebKitWebContext* context = data_manager ? webkit_web_context_new_with_website_data_manager(data_manager)
                                             : webkit_web_context_new();
    // The context holds its own reference to the manager, so the local one can go.
    if (data_manager) g_object_unref(data_manager);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Module scripts of the build carry `crossorigin`: the page's origin must allow CORS requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME.data());
    webkit_web_context_register_uri_scheme(context, PAGE_SCHEME.data(), &MainWindow::on_uri_scheme, this,
                                           nullptr);
    // The user's graphics folders, file by file as the asset scope grants them.
    webkit_security_manager_register_uri_scheme_as_secure(security, permissions::ASSET_SCHEME.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, permissions::ASSET_SCHEME.data());
    webkit_web_context_register_uri_scheme(context, permissions::ASSET_SCHEME.data(),
                                           &MainWindow::on_asset_scheme, this, nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Injected at document start, so the bridge exists before the page's own scripts run, and only
    // into the top frame, so embedded frames do not receive it.
    WebKitUserScript* bridge =
        webkit_user_script_new(BRIDGE_SCRIPT.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    // The part after the double colon is the handler name and has to equal MESSAGE_HANDLER. If the
    // two differ, calls from the page never reach this window.
    g_signal_connect(content, "script-message-with-reply-received::tessary",
                     G_CALLBACK(&MainWindow::on_script_message_signal), this);
    // Registered after the signal is connected, so no message can arrive while nothing listens.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, MESSAGE_HANDLER.data(),
                                                                           nullptr);

    // The view takes its own references to the context and the content manager, which is why the
    // local ones are dropped right after.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(context);
    g_object_unref(content);
    WebKitSettings* web_settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, settings_.title.c_str());
    gtk_window_set_default_size(window, settings_.width, settings_.height);
    // Only the minimum size is set, as the mask says; the other fields of the struct are ignored.
    GdkGeometry limits{};
    limits.min_width = settings_.min_width;
    limits.min_height = settings_.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(window, settings_.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // The pixbuf reads these pixels in place instead of copying them, so they are static and
    // outlast every use of the icon. Each pixel takes four bytes (RGBA), hence a row length of
    // ICON_SIZE * 4.
    static const IconPixels icon = default_window_icon();
    GdkPixbuf* icon_image = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, ICON_SIZE,
                                                     ICON_SIZE, ICON_SIZE * 4, nullptr, nullptr);
    gtk_window_set_icon(window, icon_image);
    g_object_unref(icon_image);
    // The container takes over the view's floating reference. The view is therefore destroyed
    // together with the window, and destroy() clears both pointers.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::on_delete), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&MainWindow::on_window_state), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&MainWindow::on_key_press), this);
    // Presses and motion are watched on the view because it fills the window. These handlers run
    // before WebKit's own, so returning TRUE keeps an event from the page.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&MainWindow::on_button_press), this);
    g_signal_connect(view_, "motion-notify-event", G_CALLBACK(&MainWindow::on_motion), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&MainWindow::on_page_lost), this);

    // The callback may run on the thread that emits the event, so it only queues; GTK and WebKit
    // are touched later, on the main loop.
    subscription_ = app_->events().subscribe([this](const app::Event& event) { queue_event(event); });
    // The saved geometry is applied before the window first shows; the start-up hook applies it again.
    (void)restore_geometry();
    // Comes last, when the schemes that answer the request and the handlers that follow the load
    // are in place.
    webkit_web_view_load_uri(view_, settings_.url.c_str());
}

void MainWindow::show() {
    gtk_widget_show_all(window_);
}

// Can be called repeatedly. The subscription ends first, so no further event is queued; clearing
// the alive flag then makes a delivery that is already scheduled skip this object. That flag is a
// plain bool which the main loop reads, so this belongs on the main thread.
void MainWindow::destroy() {
    if (subscription_) {
        app_->events().unsubscribe(subscription_);
        subscription_ = 0;
    }
    *alive_ = false;
    shown_page_->store(0); // no page is shown any more: answers on their way are dropped
    if (window_) {
        // The members are cleared before the widget is destroyed, so a handler that runs during
        // destruction finds null instead of a half-destroyed window.
        GtkWidget* window = std::exchange(window_, nullptr);
        view_ = nullptr;
        gtk_widget_destroy(window);
    }
}

std::optional<std::filesystem::path> MainWindow::window_state_file() const {
    auto data_dir = app_->app_data_dir();
    if (!data_dir) return std::nullopt;
    return *data_dir / WINDOW_STATE_FILE;
}

// Applies the geometry saved under this window's label. Safe to repeat: without a window or a
// saved entry it succeeds and changes nothing, while an unknown folder or a failed read is
// returned as an error.
VoidResult MainWindow::restore_geometry() {
    if (!window_) return {};
    auto file = window_state_file();
    if (!file) return fail("unknown path");
    auto states = TRY(read_window_states(*file));
    auto saved = states.find(settings_.label);
    if (saved == states.end()) return {}; // first start: the configured size, centred
    const WindowGeometry& geometry = saved->second;
    GtkWindow* window = GTK_WINDOW(window_);
    // A saved size below the configured minimum is raised to it: a saved width of 300 with a
    // minimum of 800 gives 800.
    gtk_window_resize(window, std::max(geometry.width, settings_.min_width),
                      std::max(geometry.height, settings_.min_height));
    gtk_window_move(window, geometry.x, geometry.y);
    // Keeps the saved normal rectangle even if the window is maximized next. A later save in that
    // state then writes this rectangle back, not the size of the screen.
    normal_ = geometry;
    if (geometry.maximized)
        gtk_window_maximize(window);
    else
        gtk_window_unmaximize(window);
    if (geometry.fullscreen) gtk_window_fullscreen(window);
    return {};
}

// Reads the whole file, replaces the entry of this label and writes everything back, so the
// entries of other labels survive.
VoidResult MainWindow::save_geometry() {
    if (!window_) return {};
    auto file = window_state_file();
    if (!file) return fail("unknown path");
    // A file that cannot be read is replaced rather than kept: this window's geometry matters more.
    auto states = read_window_states(*file).value_or(WindowStates{});
    // The live size counts only in the normal state. A window of 1000 by 700 maximized to 1920 by
    // 1080 is saved as 1000 by 700 with maximized set, so that unmaximizing after a restart
    // returns to the old size.
    WindowGeometry geometry = normal_;
    if (!maximized_ && !fullscreen_) {
        gtk_window_get_size(GTK_WINDOW(window_), &geometry.width, &geometry.height);
        gtk_window_get_position(GTK_WINDOW(window_), &geometry.x, &geometry.y);
    }
    geometry.maximized = maximized_;
    geometry.fullscreen = fullscreen_;
    // Visibility and decoration are recorded too, though restore_geometry does not apply them.
    geometry.visible = gtk_widget_get_visible(window_);
    geometry.decorated = gtk_window_get_decorated(GTK_WINDOW(window_));
    states[settings_.label] = geometry;
    return write_window_states(*file, states);
}

void MainWindow::pin_webview_scale() {
    // WebKitGTK draws at the window's scale factor and follows its size by itself; there is no
    // separate rasterization scale to hold.
}

// Connects the failure reports at most once. Without the flag a second call would add the handlers
// again and report each failure twice.
VoidResult MainWindow::watch_renderer() {
    if (!view_) return fail("no web view");
    if (watching_) return {};
    // This joins on_page_lost on the same signal: that one invalidates pending answers, this one
    // reports the failure.
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&MainWindow::on_web_process_terminated),
                     this);
    g_signal_connect(view_, "notify::is-web-process-responsive",
                     G_CALLBACK(&MainWindow::on_responsive_changed), this);
    watching_ = true;
    return {};
}

void MainWindow::minimize() {
    if (window_) gtk_window_iconify(GTK_WINDOW(window_));
}

void MainWindow::toggle_maximize() {
    if (!window_) return;
    if (is_maximized())
        gtk_window_unmaximize(GTK_WINDOW(window_));
    else
        gtk_window_maximize(GTK_WINDOW(window_));
}

bool MainWindow::is_maximized() {
    return window_ && gtk_window_is_maximized(GTK_WINDOW(window_));
}

// Only asks the owner to close; the window stays until destroy() runs. Both the close button and
// the title bar's delete event end up here.
void MainWindow::close() {
    if (on_close_) on_close_();
}

// The window manager needs the button, root position and time of the press that began the drag,
// and the page's request carries none of them, so the last recorded press is used. It is cleared
// afterwards, so one press starts at most one drag.
void MainWindow::start_dragging() {
    if (!window_ || !last_press_) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(last_press_->button),
                               static_cast<gint>(last_press_->x_root), static_cast<gint>(last_press_->y_root),
                               last_press_->time);
    last_press_.reset();
}

void MainWindow::set_zoom(double factor) {
    if (view_) webkit_web_view_set_zoom_level(view_, factor);
}

void MainWindow::reload() {
    if (view_) webkit_web_view_reload(view_);
}

bool MainWindow::local_content() const {
    if (!view_) return false;
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri) return false;
    std::string_view page(uri);
    std::string_view url = settings_.url;
    std::string_view own = url.substr(0, url.find('/', url.find("://") + 3));
    return page.starts_with(own) && (page.size() == own.size() || page[own.size()] == '/');
}

void MainWindow::serve_page_file(WebKitURISchemeRequest* request) {
    std::string key = webkit_uri_scheme_request_get_path(request);
    // The bare origin stands for the start page.
    if (key.empty() || key == "/") key = "/index.html";
    const auto* file = files_->find(key);
    if (!file) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", key.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The files are stored Brotli-compressed: a request that takes Brotli gets those bytes as they are,
    // any other the decoded file.
    SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
    // Joins repeated headers into one list and gives null when the header is absent, which is then
    // treated as an empty list.
    const char* accept_encoding = asked ? soup_message_headers_get_list(asked, "Accept-Encoding") : nullptr;
    // An empty entry is not offered as Brotli, since zero bytes do not form a valid Brotli stream;
    // it goes through the decoder instead.
    bool brotli = file->size > 0 && frontend::accepts_brotli(accept_encoding ? accept_encoding : "");
    GBytes* bytes = nullptr;
    if (brotli) {
        // The bytes are not copied, so the stored file data must stay valid until WebKit has read
        // the response.
        bytes = g_bytes_new_static(file->data, file->size);
    } else {
        auto content = frontend::brotli_decode({file->data, file->size});
        if (!content) {
            GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", content.error().c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        // The decoded text moves to the heap because WebKit may read it after this method returns.
        // The free function deletes it with the last reference to the bytes, and until then it
        // must not be changed.
        auto* decoded = new std::string(std::move(*content));
        bytes = g_bytes_new_with_free_func(
            decoded->data(), decoded->size(), [](gpointer owner) { delete static_cast<std::string*>(owner); },
            decoded);
    }
    // The length of what is actually sent: the compressed size for a Brotli answer, the decoded
    // size otherwise.
    auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response,
                                                std::string(frontend::content_type_for(key)).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Tells a cache that the body depends on the encodings asked for. The encoding header below
    // goes only with untouched compressed bytes; without it the page would read them as plain
    // content.
    soup_message_headers_append(headers, "Vary", "Accept-Encoding");
    if (brotli) soup_message_headers_append(headers, "Content-Encoding", "br");
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void MainWindow::serve_asset_file(WebKitURISchemeRequest* request) {
    // The answer starts as a refusal and is replaced only when the address yields a path, the
    // program's own page is shown and a scope could be read. Each failure on the way therefore
    // ends in the same 403.
    permissions::AssetAnswer answer{403, "text/plain", "forbidden: not a granted file"};
    auto path = permissions::asset_path_from_url(webkit_uri_scheme_request_get_uri(request));
    // Only the program's own page loads the user's files.
    if (path && local_content()) {
        std::optional<permissions::AssetScope> granted;
        // The scope is copied while locked and used after the lock is released, so reading a large
        // file does not hold up others who need the scope.
        if (auto* scope = app_->states().try_get<app::AssetProtocolScope>())
            if (auto guard = scope->lock()) granted = **guard;
        if (granted) answer = permissions::answer_asset(*granted, *path);
    }
    auto* body = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owner) { delete static_cast<std::string*>(owner); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // If the file is opened as a document of its own, it may load nothing and runs sandboxed, so a
    // script inside an SVG picture does not execute. The next header keeps WebKit from guessing a
    // type other than the declared one.
    soup_message_headers_append(headers, "Content-Security-Policy", "default-src 'none'; sandbox");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The page may read what it loads (a picture drawn on a canvas, a fetch of its own).
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(PAGE_ORIGIN).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The ticket shares the counter itself, so it can still be checked after the window object is
// gone.
PageTicket MainWindow::shown_page() const {
    return PageTicket(shown_page_, shown_page_->load());
}

// Zero is final: a load event that arrives after destroy() must not bring the counter back to
// life. Load and store are two separate steps, which relies on page changes and destroy() sharing
// the main thread.
void MainWindow::next_page() {
    std::uint64_t shown = shown_page_->load();
    if (shown != 0) shown_page_->store(shown + 1);
}

// Checks a call from the page, routes it by name and makes sure that refused calls are answered
// too, since the page's pending call would otherwise stay open.
void MainWindow::on_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    JSCContext* context = jsc_value_get_context(value);
    // Taken before any work starts. If the call comes from page 2 and a reload raises the counter
    // to 3 meanwhile, the ticket no longer matches and the late answer is dropped.
    PageTicket page = shown_page();
    // The error text is encoded as a JSON string, so the page can parse refusals and results
    // alike.
    auto refuse = [&](std::string text) {
        answer_on_main_thread(reply, context, page, false, app::to_json_text(text));
    };
    if (!jsc_value_is_string(value)) return refuse("the bridge sends its calls as text");
    gchar* raw = jsc_value_to_string(value);
    // Parsing without exceptions marks bad text as discarded instead of throwing through WebKit's
    // C code, and leaves g_free to run in every case.
    auto message = nlohmann::json::parse(raw, nullptr, false);
    g_free(raw);
    if (message.is_discarded() || !message.is_object() || !message.contains("command") ||
        !message["command"].is_string())
        return refuse("the bridge sent a malformed call");
    std::string name = message["command"];
    std::string body = message.contains("body") && message["body"].is_string()
                           ? message["body"].get<std::string>()
                           : std::string();
    bool binary = message.value("binary", false);

    permissions::Caller caller{settings_.label, local_content()};
    // Only the program's own page talks to the back end: a remote page that found its way into the
    // window gets no command at all, not even those the page permissions do not list.
    if (!caller.local_content) return refuse(permissions::refusal_text(name));
    // Shell operations take JSON arguments only and go to their own service; an empty body counts
    // as an empty object.
    if (permissions::is_shell_operation(name)) {
        auto arguments = body.empty() ? Result<json::Value>(json::Value::object()) : json::parse(body);
        if (!arguments) return refuse(fmt::format("invalid JSON body: {}", arguments.error()));
        // The answer may come long after this handler returns, so the reply and its context are
        // kept by extra references, which the callback releases. The ticket is captured by value
        // for the same reason.
        WebKitScriptMessageReply* held = webkit_script_message_reply_ref(reply);
        JSCContext* held_context = JSC_CONTEXT(g_object_ref(context));
        shell_.call_async(name, *arguments, caller, [held, held_context, page](Result<json::Value> answer) {
            answer_on_main_thread(held, held_context, page, answer.has_value(),
                                  app::to_json_text(answer ? *answer : json::Value(answer.error())));
            webkit_script_message_reply_unref(held);
            g_object_unref(held_context);
        });
        return;
    }

    // A binary body travels as Base64 inside the text message. Otherwise an empty body becomes an
    // empty object, and a parse error leaves the lambda through TRY and is refused below.
    auto payload = [&]() -> Result<app::Payload> {
        if (binary) return app::Payload::bytes(base64_decode(body));
        if (body.empty()) return app::Payload::json(json::Value::object());
        return app::Payload::json(TRY(json::parse(body)));
    }();
    if (!payload) return refuse(fmt::format("invalid JSON body: {}", payload.error()));

    WebKitScriptMessageReply* held = webkit_script_message_reply_ref(reply);
    JSCContext* held_context = JSC_CONTEXT(g_object_ref(context));
    bool found = dispatcher_->invoke_handler(
        name, std::move(*payload), app::Window(settings_.label, app_->events()),
        [held, held_context, page](app::Reply answer) {
            answer_on_main_thread(held, held_context, page, answer.ok, std::move(answer.json));
            webkit_script_message_reply_unref(held);
            g_object_unref(held_context);
        });
    // Without a handler the callback does not take over the two references, so they are released
    // here before the call is refused.
    if (!found) {
        webkit_script_message_reply_unref(held);
        g_object_unref(held_context);
        refuse(app::not_found_text(name));
    }
}

// Collects events and schedules one delivery for the whole batch: three events arriving before the
// loop's next turn cause one callback and three script calls. Callable from any thread, as the
// queue and the flag share the mutex.
void MainWindow::queue_event(const app::Event& event) {
    using Target = std::pair<std::shared_ptr<bool>, MainWindow*>;
    std::lock_guard lock(events_mutex_);
    pending_events_.push_back(event);
    if (delivery_scheduled_) return;
    delivery_scheduled_ = true;
    // Always through the loop, also on the main thread: the bus's lock is held here.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* target = static_cast<Target*>(data);
            // The flag is owned jointly with the window, so it can be read after the window is
            // gone; only when it still holds may the raw pointer beside it be used.
            if (*target->first) target->second->deliver_events();
            return G_SOURCE_REMOVE;
        },
        new Target(alive_, this), [](gpointer data) { delete static_cast<Target*>(data); });
}

void MainWindow::deliver_events() {
    std::deque<app::Event> events;
    {
        std::lock_guard lock(events_mutex_);
        // Swapping empties the queue quickly, so no script is started under the lock. Resetting
        // the flag under the same lock ensures that an event arriving from now on schedules a new
        // delivery.
        events.swap(pending_events_);
        delivery_scheduled_ = false;
    }
    // Events that were still queued when the view went away are dropped.
    if (!view_) return;
    // Events reach the page in the order they were queued. The name is encoded as a JSON string,
    // so quotes in it cannot break the script: "saved" with payload {"id":3} becomes
    // deliver("saved",{"id":3}). A page without the bridge object skips the call.
    for (const auto& event : events) {
        // The payload is JSON text, which is also a valid script expression.
        std::string script = fmt::format("window.{0}&&window.{0}.deliver({1},{2});", BRIDGE_GLOBAL,
                                         app::to_json_text(event.name), event.payload);
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

void MainWindow::on_uri_scheme(WebKitURISchemeRequest* request, void* self) {
    static_cast<MainWindow*>(self)->serve_page_file(request);
}

void MainWindow::on_asset_scheme(WebKitURISchemeRequest* request, void* self) {
    static_cast<MainWindow*>(self)->serve_asset_file(request);
}

int MainWindow::on_script_message_signal(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, void* self) {
    static_cast<MainWindow*>(self)->on_script_message(value, reply);
    // Tells WebKit that the message is handled here; the reply itself may follow later.
    return TRUE;
}

void MainWindow::on_load_changed(WebKitWebView*, int event, void* self) {
    // From the commit on, the page that made the earlier calls is gone.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(self)->next_page();
}

// With the render process gone nobody waits for the earlier calls, so their tickets are made stale
// just as after a reload.
void MainWindow::on_page_lost(WebKitWebView*, int, void* self) {
    static_cast<MainWindow*>(self)->next_page();
}

int MainWindow::on_delete(GtkWidget*, GdkEvent*, void* self) {
    static_cast<MainWindow*>(self)->close();
    return TRUE; // the close path destroys the window itself
}

int MainWindow::on_button_press(GtkWidget* widget, GdkEventButton* event, void* self) {
    auto* window = static_cast<MainWindow*>(self);
    // Recorded before any filtering, because start_dragging needs the press wherever in the view
    // it happened.
    window->last_press_ = Press{event->button, event->x_root, event->y_root, event->time};
    // Double and triple clicks arrive with other event types and are left to the page, as are
    // other buttons. A maximized or fullscreen window has no edges to drag.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || window->maximized_ || window->fullscreen_)
        return FALSE;
    auto edge = edge_at(event->x, event->y, gtk_widget_get_allocated_width(widget),
                        gtk_widget_get_allocated_height(widget));
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(GTK_WINDOW(window->window_), *edge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                 event->time);
    // The press now belongs to the resize, so the page does not see it.
    return TRUE;
}

int MainWindow::on_motion(GtkWidget* widget, GdkEventMotion* event, void* self) {
    auto* window = static_cast<MainWindow*>(self);
    // While the left button is held, the page may be dragging or selecting, so its own cursor
    // stays.
    if (window->maximized_ || window->fullscreen_ || (event->state & GDK_BUTTON1_MASK)) return FALSE;
    auto edge = edge_at(event->x, event->y, gtk_widget_get_allocated_width(widget),
                        gtk_widget_get_allocated_height(widget));
    // Away from the edge WebKit handles the motion and sets the page's cursor again.
    if (!edge) return FALSE;
    // Along the edge the resize cursor shows instead of the page's own.
    GdkWindow* surface = gtk_widget_get_window(widget);
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor_for(*edge));
    gdk_window_set_cursor(surface, cursor);
    // The cursor is null if the theme lacks the name; the surface then falls back to its inherited
    // cursor. Otherwise the surface keeps its own reference.
    if (cursor) g_object_unref(cursor);
    return TRUE;
}

// Handles Ctrl with plus, minus or zero when the setting allows it; other keys return FALSE and
// reach the page.
int MainWindow::on_key_press(GtkWidget*, GdkEventKey* event, void* self) {
    auto* window = static_cast<MainWindow*>(self);
    if (!window->settings_.zoom_hotkeys || !window->view_ || !(event->state & GDK_CONTROL_MASK)) return FALSE;
    int direction = 0;
    switch (event->keyval) {
    case GDK_KEY_plus:
    // The equals key counts as plus, so that on layouts where plus needs Shift the shortcut works
    // without it.
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        direction = 1;
        break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
        direction = -1;
        break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
        direction = 0;
        break;
    default:
        return FALSE;
    }
    double zoom = webkit_web_view_get_zoom_level(window->view_);
    webkit_web_view_set_zoom_level(window->view_, next_zoom_step(zoom, direction));
    return TRUE;
}

// Follows the normal rectangle as the window moves or resizes, using the same GTK calls as
// save_geometry so that both record values of the same kind. Maximized and fullscreen sizes are
// skipped to keep the last normal one.
int MainWindow::on_configure(GtkWidget* widget, GdkEventConfigure*, void* self) {
    auto* window = static_cast<MainWindow*>(self);
    if (!window->maximized_ && !window->fullscreen_) {
        gtk_window_get_size(GTK_WINDOW(widget), &window->normal_.width, &window->normal_.height);
        gtk_window_get_position(GTK_WINDOW(widget), &window->normal_.x, &window->normal_.y);
    }
    return FALSE;
}

// Keeps the two flags that decide whether sizes are recorded and edges can be dragged. They follow
// the window manager's reports, so changes made outside the program count too.
int MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, void* self) {
    auto* window = static_cast<MainWindow*>(self);
    window->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    window->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    return FALSE;
}

void MainWindow::on_web_process_terminated(WebKitWebView*, int reason, void* self) {
    auto* window = static_cast<MainWindow*>(self);
    auto failure = webview_watch::failure_from_webkit_termination(reason);
    const app::AppHandle* app = window->app_;
    // The callback captures the app handle and not the window, since emitting the event needs only
    // the former.
    webview_watch::on_process_failed(webview_watch::renderer_watch(), window, &failure,
                                     [app]() -> VoidResult {
                                         app->emit(webview_watch::LARGE_SAVE_EVENT, nullptr);
                                         return {};
                                     });
}

void MainWindow::on_responsive_changed(WebKitWebView* view, void*, void* self) {
    // The property notifies in both directions; a renderer that responds again is nothing to
    // report.
    if (webkit_web_view_get_is_web_process_responsive(view)) return;
    auto failure = webview_watch::failure_from_unresponsive_renderer();
    // Goes through the same watch as a crash, but with a callback that does nothing, so no event
    // is emitted from here.
    webview_watch::on_process_failed(webview_watch::renderer_watch(), static_cast<MainWindow*>(self),
                                     &failure, [] -> VoidResult { return {}; });
}

} // namespace tessary::desktop
