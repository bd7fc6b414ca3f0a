#include "server/browser_mode.hpp"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "app/managed_states.hpp"
#include "core/panic.hpp"
#include "frontend/content_encoding.hpp"
#include "permissions/asset_scope.hpp"
#include "json/parse.hpp"

namespace tessary::server {

namespace {

constexpr auto KEEP_ALIVE_EVERY = std::chrono::seconds(15);
constexpr auto STOP_CHECK_EVERY = std::chrono::milliseconds(250);

constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self' https://api.rizedarer.quorvel.es; frame-ancestors 'none'";

constexpr std::string_view ASSET_CONTENT_SECURITY_POLICY = "default-src 'none'; sandbox";

bool equal_secret(std::string_view given, std::string_view expected) {
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// Sends a JSON body as it is. The HTTP library compresses a body set as a whole for a client that takes gzip
// or Brotli, at Brotli's slowest quality; for the page on the same machine that costs seconds on a large
// answer and saves nothing. A body handed over through a content provider of known length is never
// compressed.
void answer_json(httplib::Response& res, int status, std::string body) {
    res.status = status;
    if (body.empty()) return res.set_content(std::string(), "application/json");
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), "application/json",
                             [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset, length);
                             });
}

void answer_json_text(httplib::Response& res, int status, std::string_view text) {
    answer_json(res, status, app::to_json_text(std::string(text)));
}

// The events waiting to go out on one /events stream.
class EventQueue {
public:
    void push(const app::Event& event) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(event);
        }
        wake_.notify_one();
    }
    std::deque<app::Event> take(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, wait, [this] { return !queue_.empty(); });
        return std::exchange(queue_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<app::Event> queue_;
};

} // namespace

Result<ServeAddress> parse_serve_address(std::string_view text) {
    ServeAddress address;
    std::string_view port = text;
    if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
        address.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    if (address.host != "127.0.0.1" && address.host != "localhost")
        return fail(fmt::format("the browser mode serves only on the loopback address (127.0.0.1), not {}",
                                address.host));
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || address.port < 0 ||
        address.port > 65535)
        return fail(fmt::format("invalid port: {}", port));
    address.host = "127.0.0.1";
    return address;
}

std::string_view page_content_security_policy() {
    return CONTENT_SECURITY_POLICY;
}

std::string make_token() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) PANIC("the secure random source failed");
    std::string token;
    for (unsigned char byte : bytes)
        token += fmt::format("{:02x}", byte);
    return token;
}

BrowserModeServer::BrowserModeServer(const app::Dispatcher& dispatcher, app::EventBus& events,
                                     const frontend::FrontendFiles& files, std::string token,
                                     const permissions::ShellOperations* shell, GuardSettings guard)
    : dispatcher_(&dispatcher), events_(&events), files_(&files), shell_(shell), token_(std::move(token)),
      http_(std::make_unique<GuardedServer>(guard)) {
    http_->set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"},
                                {"Cache-Control", "no-store"}});
    // The screen refuses a longer body from its Content-Length; this holds for any body all the same.
    http_->set_payload_max_length(MAX_BODY_BYTES);
    route();
}

BrowserModeServer::~BrowserModeServer() {
    stop();
}

Result<int> BrowserModeServer::bind(const ServeAddress& address) {
    int port = address.port == 0 ? http_->bind_to_any_port(address.host)
                                 : (http_->bind_to_port(address.host, address.port) ? address.port : -1);
    if (port < 0) return fail(fmt::format("cannot listen on {}:{}", address.host, address.port));
    port_ = port;
    return port;
}

std::string BrowserModeServer::page_url() const {
    return fmt::format("http://127.0.0.1:{}/#token={}", port_, token_);
}

void BrowserModeServer::serve() {
    serving_ = true;
    if (!stopping_) http_->serve_after_bind();
    serving_ = false;
}

void BrowserModeServer::stop() {
    stopping_ = true;
    // A stop that comes while serve() is only starting must wait until the server listens to end it.
    while (serving_) {
        http_->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool BrowserModeServer::allowed_host(std::string_view host) const {
    return host == fmt::format("127.0.0.1:{}", port_) || host == fmt::format("localhost:{}", port_);
}

bool BrowserModeServer::allowed_origin(std::string_view origin) const {
    return origin == fmt::format("http://127.0.0.1:{}", port_) ||
           origin == fmt::format("http://localhost:{}", port_);
}

bool BrowserModeServer::authorised_header(std::string_view authorization) const {
    constexpr std::string_view scheme = "Bearer ";
    return authorization.starts_with(scheme) && equal_secret(authorization.substr(scheme.size()), token_);
}

bool BrowserModeServer::authorised_token(std::string_view token) const {
    return equal_secret(token, token_);
}

std::optional<std::pair<int, std::string_view>> BrowserModeServer::screen(const httplib::Request& req) const {
    using Refusal = std::pair<int, std::string_view>;
    // Two Host headers could name this server to one reader and another to the next.
    if (req.get_header_value_count("Host") > 1) return Refusal{400, "bad request: more than one Host header"};
    if (!allowed_host(req.get_header_value("Host"))) return Refusal{403, "forbidden: unknown host"};
    if (req.has_header("Origin") && !allowed_origin(req.get_header_value("Origin")))
        return Refusal{403, "forbidden: foreign origin"};

    bool call = req.method == "POST" && req.path.starts_with("/ipc/") && req.path.size() > 5;
    if (call && !authorised_header(req.get_header_value("Authorization")))
        return Refusal{401, "unauthorised: missing or wrong token"};
    bool token_in_query = req.path == "/events" || req.path.starts_with("/asset/");
    if (req.method == "GET" && token_in_query && !authorised_token(req.get_param_value("token")))
        return Refusal{401, "unauthorised: missing or wrong token"};

    // Only a command call takes a body, and only one whose length is known and within the limit.
    bool has_length = req.has_header("Content-Length");
    if (req.has_header("Transfer-Encoding")) return Refusal{411, "length required: a body of unknown length"};
    if (!has_length) return std::nullopt;
    if (req.get_header_value_count("Content-Length") > 1)
        return Refusal{400, "bad request: more than one Content-Length header"};
    auto text = req.get_header_value("Content-Length");
    std::size_t length = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec == std::errc::result_out_of_range) return Refusal{413, "payload too large"};
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return Refusal{400, "bad request: invalid Content-Length"};
    if (length > 0 && !call) return Refusal{400, "bad request: this request takes no body"};
    if (length > MAX_BODY_BYTES) return Refusal{413, "payload too large"};
    return std::nullopt;
}

void BrowserModeServer::route() {
    using httplib::Request, httplib::Response;

    // A refusal answers at once and closes the connection: the body it leaves unread is not a request.
    auto refuse = [](Response& res, int status, std::string_view text) {
        GuardedServer::close_after_answer();
        res.set_header("Connection", "close");
        answer_json_text(res, status, text);
    };
    http_->set_pre_routing_handler([this, refuse](const Request& req, Response& res) {
        if (auto refusal = screen(req)) {
            refuse(res, refusal->first, refusal->second);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for leave to send its body hears the refusal instead.
    http_->set_expect_100_continue_handler([this, refuse](const Request& req, Response& res) {
        auto refusal = screen(req);
        if (!refusal) return 100;
        refuse(res, refusal->first, refusal->second);
        return refusal->first;
    });

    http_->Post(R"(/ipc/(.+))", [this](const Request& req, Response& res) {
        std::string name = req.matches[1];
        auto payload = [&]() -> Result<app::Payload> {
            if (req.get_header_value("Content-Type").starts_with("application/octet-stream"))
                return app::Payload::bytes(req.body);
            if (req.body.empty()) return app::Payload::json(json::Value::object());
            auto arguments = json::parse(req.body);
            if (!arguments) return fail(fmt::format("invalid JSON body: {}", arguments.error()));
            return app::Payload::json(std::move(*arguments));
        }();
        if (!payload) return answer_json_text(res, 400, payload.error());

        if (shell_ && permissions::is_shell_operation(name)) {
            // The page served here is the program's own, in the one window the browser stands for.
            permissions::Caller caller{permissions::MAIN_WINDOW, true};
            if (payload->is_bytes())
                return answer_json_text(res, 400,
                                        fmt::format("{} takes an argument object, not raw bytes", name));
            // Waits here, on the server's worker, as a command call does; the work itself may run elsewhere.
            auto answer = shell_->call(name, payload->arguments(), caller);
            if (!answer) return answer_json_text(res, 400, answer.error());
            return answer_json(res, 200, app::to_json_text(*answer));
        }

        auto reply = std::make_shared<std::promise<app::Reply>>();
        auto answered = reply->get_future();
        bool found = dispatcher_->invoke_handler(name, std::move(*payload), app::Window("main", *events_),
                                                 [reply](app::Reply r) { reply->set_value(std::move(r)); });
        if (!found) return answer_json_text(res, 404, app::not_found_text(name));
        auto answer = answered.get();
        answer_json(res, answer.ok ? 200 : 400, std::move(answer.json));
    });

    http_->Get("/events", [this](const Request&, Response& res) {
        auto queue = std::make_shared<EventQueue>();
        auto subscription = events_->subscribe([queue](const app::Event& event) { queue->push(event); });
        auto idle = std::make_shared<std::chrono::steady_clock::duration>(KEEP_ALIVE_EVERY);
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, queue, idle](size_t, httplib::DataSink& sink) {
                if (stopping_) {
                    sink.done();
                    return true;
                }
                std::string out;
                auto events =
                    queue->take(std::chrono::duration_cast<std::chrono::milliseconds>(STOP_CHECK_EVERY));
                for (const auto& event : events)
                    out += fmt::format("event: {}\ndata: {}\n\n", event.name, event.payload);
                if (out.empty()) {
                    // A comment now and then finds out whether the page is still there.
                    *idle += STOP_CHECK_EVERY;
                    if (*idle < KEEP_ALIVE_EVERY) return true;
                    out = ": keep-alive\n\n";
                }
                *idle = {};
                return sink.write(out.data(), out.size());
            },
            [this, subscription](bool) { events_->unsubscribe(subscription); });
    });

    // A local file of a granted folder, named by its absolute path as one percent-encoded segment (the
    // server hands the path over decoded).
    http_->Get(R"(/asset/(.*))", [this](const Request& req, Response& res) {
        auto* scope = dispatcher_->app().states().try_get<app::AssetProtocolScope>();
        // The grants as they stand, so that no file is read while the scope is locked.
        std::optional<permissions::AssetScope> granted;
        if (scope)
            if (auto guard = scope->lock()) granted = **guard;
        auto answer =
            permissions::answer_asset(granted.value_or(permissions::AssetScope{}),
                                      std::string_view(req.path).substr(std::string_view("/asset/").size()));
        // A file of a pack is shown, never run: no script of its own, whatever its type.
        res.set_header("Content-Security-Policy", std::string(ASSET_CONTENT_SECURITY_POLICY));
        if (answer.status != 200) return answer_json_text(res, answer.status, answer.body);
        res.status = 200;
        auto body = std::make_shared<std::string>(std::move(answer.body));
        if (body->empty()) return res.set_content(std::string(), answer.content_type);
        res.set_content_provider(body->size(), answer.content_type,
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return sink.write(body->data() + offset, length);
                                 });
    });

    http_->Get(R"(/.*)", [this](const Request& req, Response& res) {
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Content-Security-Policy", std::string(CONTENT_SECURITY_POLICY));
        std::string key = req.path == "/" ? "/index.html" : req.path;
        const auto* file = files_->find(key);
        if (!file) return answer_json_text(res, 404, "not found");
        std::string type(frontend::content_type_for(key));
        res.set_header("Vary", "Accept-Encoding");
        // The files are stored Brotli-compressed: a client that takes Brotli gets those bytes as they are,
        // any other the decoded file. Either goes out through a content provider of known length, which
        // the HTTP library never compresses on its own.
        if (file->size > 0 && frontend::accepts_brotli(req.get_header_value("Accept-Encoding"))) {
            res.set_header("Content-Encoding", "br");
            return res.set_content_provider(
                file->size, type, [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(reinterpret_cast<const char*>(file->data) + offset, length);
                });
        }
        auto content = frontend::brotli_decode({file->data, file->size});
        if (!content) return answer_json_text(res, 500, content.error());
        if (content->empty()) return res.set_content(std::string(), type);
        auto decoded = std::make_shared<std::string>(std::move(*content));
        res.set_content_provider(decoded->size(), type,
                                 [decoded](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return sink.write(decoded->data() + offset, length);
                                 });
    });
}

} // namespace tessary::server
