/*
 * Test doubles for a credential store, a resolver, a browser opener, an HTTP provider and a TLS
 * server. The first three answer from memory, with one mutex per object guarding both the scripted
 * answers and the record of calls. The HTTP provider records each request on a worker thread,
 * copies the path's script under the lock and plays it without the lock, so a test can add
 * scripts, read the record or end a silence meanwhile. The TLS server handles its connections one
 * by one on its own thread. Both servers join their thread before the state it uses goes away.
 */
#include "assistant_fakes.hpp"

#include <atomic>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/panic.hpp"
#include "core/utf8.hpp"

namespace tessary::testkit {

std::optional<std::string> InMemoryCredentialStore::read(const std::string& target) {
    std::lock_guard lock(mutex_);
    if (!available_) return std::nullopt;
    auto found = items_.find(target);
    if (found == items_.end() || !is_valid_utf8(found->second)) return std::nullopt;
    return found->second;
}

VoidResult InMemoryCredentialStore::write(const std::string& target, std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (!available_) return fail(platform::credential_write_error(0));
    // Counts accepted writes only: a write refused above leaves the count alone, while two writes
    // to one target leave one item and a count of 2.
    ++writes_;
    items_[target] = std::string(secret);
    return {};
}

void InMemoryCredentialStore::remove(const std::string& target) {
    std::lock_guard lock(mutex_);
    if (available_) items_.erase(target);
}

// Skips both the availability check and the write count, so a test can plant bytes that read()
// will not return, such as invalid UTF-8, without disturbing writes().
void InMemoryCredentialStore::put_raw(const std::string& target, std::string bytes) {
    std::lock_guard lock(mutex_);
    items_[target] = std::move(bytes);
}

// Looks past availability and the UTF-8 check, so a test sees the raw bytes even where read()
// gives none.
std::optional<std::string> InMemoryCredentialStore::stored(const std::string& target) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find(target);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

void InMemoryCredentialStore::set_available(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

std::size_t InMemoryCredentialStore::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

Result<std::vector<platform::SocketAddress>> ScriptedResolver::resolve(const std::string& host,
                                                                       std::uint16_t port) {
    std::lock_guard lock(mutex_);
    // Recorded before the table is searched, so failed lookups are remembered too.
    lookups_.push_back(host);
    auto found = table_.find(host);
    if (found == table_.end()) return fail("Name or service not known");
    std::vector<platform::SocketAddress> addresses;
    for (const auto& text : found->second)
        addresses.push_back(text.find(':') != std::string::npos ? platform::socket_address_v6(text, port)
                                                                : platform::socket_address_v4(text, port));
    return addresses;
}

void ScriptedResolver::answer(const std::string& host, std::vector<std::string> addresses) {
    std::lock_guard lock(mutex_);
    table_[host] = std::move(addresses);
}

std::vector<std::string> ScriptedResolver::lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

ScriptedBrowser::~ScriptedBrowser() {
    join();
}

VoidResult ScriptedBrowser::open(const std::string& target) {
    std::lock_guard lock(mutex_);
    // A refused open returns before it is recorded, so opened() lists only those that succeeded.
    if (refuse_) return fail("no browser");
    opened_.push_back(target);
    // The thread gets its own copies of the script and the target, so a later on_open() changes
    // only later opens. Without a script the open is just recorded.
    if (script_) threads_.emplace_back([script = script_, target] { script(target); });
    return {};
}

void ScriptedBrowser::on_open(std::function<void(const std::string&)> script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

void ScriptedBrowser::set_refuse(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
}

std::vector<std::string> ScriptedBrowser::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void ScriptedBrowser::join() {
    std::vector<std::thread> started;
    {
        // The threads are taken out under the lock but joined after it is dropped: a running
        // script may call back into this object, and would wait forever for a mutex held across
        // the join.
        std::lock_guard lock(mutex_);
        started.swap(threads_);
    }
    for (auto& thread : started)
        thread.join();
}

FakeProvider::FakeProvider() {
    // A scripted silence blocks its worker until release(), so the pool is large enough for other
    // requests to be answered in the meantime.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    // Binding happens before the thread starts, so port() and base() are valid as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits up to 500 × 5 ms = 2.5 s for the listening loop to run.
    for (int i = 0; i < 500 && !server_.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FakeProvider::~FakeProvider() {
    // Must come first: handlers in a scripted silence wait on wake_, and the server thread could
    // not finish while they do.
    release();
    server_.stop();
    thread_.join();
}

void FakeProvider::script(const std::string& path, ProviderScript script) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(script);
}

std::vector<ReceivedRequest> FakeProvider::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// The flag is never cleared, so silences that begin after this call end at once as well.
void FakeProvider::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    wake_.notify_all();
}

bool FakeProvider::wait_released() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return released_; });
    return true;
}

void FakeProvider::handle(const httplib::Request& request, httplib::Response& response) {
    // The record keeps the target with its query, while the script is looked up by the path alone:
    // "/models?limit=5" is recorded whole and answered by the script for "/models".
    ReceivedRequest received{request.method, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) {
        std::string lowered = name;
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        received.headers.emplace(lowered, value);
    }
    ProviderScript script;
    {
        std::lock_guard lock(mutex_);
        received_.push_back(received);
        auto found = scripts_.find(request.path);
        if (found == scripts_.end()) {
            response.status = 404;
            return;
        }
        // Copied so that the lock can be dropped before the script is played; wait_released()
        // takes the same mutex.
        script = found->second;
    }
    if (script.silent_before_head) wait_released();
    response.status = script.status;
    for (const auto& [name, value] : script.headers)
        response.set_header(name, value);
    if (script.echo) {
        nlohmann::ordered_json echo = nlohmann::ordered_json::object();
        echo["method"] = received.method;
        echo["path"] = received.path;
        nlohmann::ordered_json headers = nlohmann::ordered_json::object();
        // A JSON object holds one value per name, so of a repeated header only the last one
        // visited is echoed, though received() keeps them all.
        for (const auto& [name, value] : received.headers)
            headers[name] = value;
        echo["headers"] = headers;
        // Invalid UTF-8 is replaced first, because dump() throws on it.
        echo["body"] = utf8_lossy(received.body);
        response.set_content(echo.dump(), "application/json");
        return;
    }
    if (script.pieces.empty() && !script.silent_after_pieces) {
        if (!script.content_type.empty()) response.set_header("Content-Type", script.content_type);
        return;
    }
    // The content provider runs after handle() has returned, so the pieces and the cursor live on
    // the heap, shared by any copies of the callback.
    auto pieces = std::make_shared<std::vector<ProviderPiece>>(script.pieces);
    auto next = std::make_shared<std::size_t>(0);
    bool hold = script.silent_after_pieces;
    response.set_chunked_content_provider(script.content_type,
                                          [this, pieces, next, hold](size_t, httplib::DataSink& sink) {
                                              // Each call sends one piece: with two pieces, the
                                              // first two calls write and the third waits if asked
                                              // to, then ends the body.
                                              if (*next < pieces->size()) {
                                                  const auto& piece = (*pieces)[(*next)++];
                                                  std::this_thread::sleep_for(piece.pause_before);
                                                  return sink.write(piece.bytes.data(), piece.bytes.size());
                                              }
                                              if (hold) wait_released();
                                              sink.done();
                                              return true;
                                          });
}

namespace {

// The port stays 0 from the zeroed address, so the system picks a free one, and getsockname reads
// it back. A failed socket() panics too, since bind rejects the descriptor -1.
int listen_on_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0)
        PANIC("the test server could not listen");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int refused_port() {
    int port = 0;
    int fd = listen_on_loopback(port);
    ::close(fd);
    return port;
}

SelfSignedTlsServer::SelfSignedTlsServer() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equals subject, and the certificate's own key signs it, which makes it self-signed.
    // Signing comes last because it covers the fields set before it.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    // The context holds its own references to the certificate and key, so these can be dropped
    // here.
    X509_free(certificate);
    EVP_PKEY_free(key);
    context_ = context;
    listen_fd_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
    stopping_ = true;
    // serve() uses the listening socket and the context until it returns, so both are released
    // only after the join.
    thread_.join();
    ::close(listen_fd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::size_t SelfSignedTlsServer::handshakes_started() const {
    return handshakes_.load();
}

void SelfSignedTlsServer::serve() {
    while (!stopping_) {
        pollfd waiting{listen_fd_, POLLIN, 0};
        // The 50 ms timeout lets the loop notice stopping_ even when no client connects.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        int connection = ::accept(listen_fd_, nullptr, nullptr);
        if (connection < 0) continue;
        // Counted before SSL_accept, so a client that rejects the certificate still counts.
        ++handshakes_;
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
        SSL_set_fd(ssl, connection);
        if (SSL_accept(ssl) == 1) SSL_write(ssl, "HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n", 38);
        SSL_free(ssl);
        ::close(connection);
    }
}

} // namespace tessary::testkit
