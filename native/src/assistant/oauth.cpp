/*
 * Signs the user in to OpenRouter through the browser and stores the key that comes back, using
 * the PKCE flow. oauth_openrouter makes a secret verifier and a state, binds a loopback port, and
 * opens the browser with the verifier's hash and a callback address on that port.
 * oauth_loopback_listener then serves that port until a callback, a cancel or the deadline ends
 * the wait. The code it returns is exchanged, together with the verifier, for the key. The
 * listener must be bound before the browser opens, because its port is part of the callback
 * address.
 */
#include "assistant/oauth.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include "assistant/catalogue.hpp"
#include "assistant/keys.hpp"
#include "assistant/url.hpp"
#include "core/panic.hpp"
#include "core/utf8.hpp"
#include "json/parse.hpp"

namespace tessary::assistant {

namespace {

// The pause between two looks for a connection, and so roughly the longest an idle wait takes to
// notice a cancel.
constexpr std::chrono::milliseconds ACCEPT_POLL{150};
constexpr std::chrono::seconds SIGN_IN_WAIT{300};
constexpr std::size_t MAX_REQUEST_LINE_BYTES = 64 * 1024;
constexpr std::size_t MAX_EXCHANGE_ANSWER_BYTES = 1 << 20;
constexpr long EXCHANGE_SECONDS = 30;

std::string system_error_text(int code) {
    return std::strerror(code);
}

// The paragraph goes into the HTML unescaped, so it must be fixed text and never come from the
// request. The style has no braces of its own; fmt would need them doubled.
std::string page(std::string_view paragraph) {
    return fmt::format("<!doctype html><html><head><meta charset=\"utf-8\"><title>FM Tessary</title></head>"
                       "<body style=\"font-family:system-ui;background:#0A0D11;color:#e8ecef;display:grid;"
                       "place-items:center;height:100vh;margin:0\"><p>{}</p></body></html>",
                       paragraph);
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; without it the SIGPIPE could end
        // the whole process.
        ssize_t written = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        // A failed send is dropped silently: the page only informs the user, and the sign-in's
        // result does not depend on it.
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// No content length is sent, so the browser takes the closing of the connection as the end of the
// page.
void answer_page(int fd, std::string_view status, std::string_view paragraph, bool no_store) {
    std::string text =
        fmt::format("HTTP/1.1 {}\r\ncontent-type: text/html; charset=utf-8\r\n{}connection: close\r\n\r\n{}",
                    status, no_store ? "cache-control: no-store\r\n" : "", page(paragraph));
    write_all(fd, text);
}

// Closes the descriptor on every way out of a scope, which the accept loop relies on for its many
// continue and return paths.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool is_loopback_peer(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr) >> 24) == 127;
    if (peer.ss_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr);
    return false;
}

// The first line up to and including its line feed, or to the end of the stream; nothing on a read
// failure or text that is not UTF-8.
std::optional<std::string> read_first_line(int fd) {
    std::string line;
    std::array<char, 8192> buffer{};
    for (;;) {
        // Peeking first lets the second recv take just the bytes up to the line feed and leave the
        // headers unread. With "GET / HTTP/1.1\r\nHost" waiting, the feed is at index 15 and 16
        // bytes are taken.
        ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_PEEK);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // The peer closed without a line feed; what has arrived counts as the line, and an empty
        // one is later answered as not a callback.
        if (got == 0) break;
        std::string_view seen(buffer.data(), static_cast<std::size_t>(got));
        auto feed = seen.find('\n');
        std::size_t take = feed == std::string_view::npos ? seen.size() : feed + 1;
        ssize_t consumed = ::recv(fd, buffer.data(), take, 0);
        if (consumed <= 0) return std::nullopt;
        line.append(buffer.data(), static_cast<std::size_t>(consumed));
        if (feed != std::string_view::npos) break;
        // Checked only after a piece without a line feed, so a line that ends within the next
        // piece can exceed the limit by up to one buffer.
        if (line.size() > MAX_REQUEST_LINE_BYTES) return std::nullopt;
    }
    if (!is_valid_utf8(line)) return std::nullopt;
    return line;
}

int from_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string form_decode(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // Both digits must be present and valid, or the percent sign is kept as it stands:
            // "a%20b+c" gives "a b c", while "%zz" and a final "%2" stay unchanged.
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && from_hex(text[i + 1]) >= 0 &&
                   from_hex(text[i + 2]) >= 0) {
            bytes += static_cast<char>(from_hex(text[i + 1]) * 16 + from_hex(text[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    // The repair waits until all bytes are joined, because one character can span several escapes,
    // as "%C3%A9" does for "é".
    return utf8_lossy(bytes);
}

bool same_state(std::string_view got, std::string_view expected) {
    // CRYPTO_memcmp takes the same time wherever the first difference lies. It reads equal lengths
    // from both sides, so the sizes must be compared first.
    return got.size() == expected.size() && CRYPTO_memcmp(got.data(), expected.data(), got.size()) == 0;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto& body = *static_cast<std::string*>(user);
    size_t bytes = size * count;
    // Returning fewer bytes than curl handed over makes it stop with CURLE_WRITE_ERROR, which
    // exchange_code tells apart from a connection failure.
    if (body.size() + bytes > MAX_EXCHANGE_ANSWER_BYTES) return 0;
    body.append(data, bytes);
    return bytes;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

Result<std::string> exchange_code(const std::string& keys_url, const std::string& code,
                                  const std::string& verifier) {
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["code"] = code;
    request["code_verifier"] = verifier;
    request["code_challenge_method"] = "S256";
    std::string body = request.dump();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) return fail("assistant: unreachable");
    CURL* c = handle.get();
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, "content-type: application/json"));
    // A header name with nothing after the colon removes curl's own header, so a larger body is
    // not held back for a 100-continue answer. Appending to a non-empty list leaves its head
    // unchanged, so the returned pointer is not needed.
    curl_slist_append(headers.get(), "Expect:");
    std::string answer;
    curl_easy_setopt(c, CURLOPT_URL, keys_url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so the code and verifier go to this address only; a 3xx answer
    // fails the status check below.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, EXCHANGE_SECONDS);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // curl keeps the pointer and does not copy the body, so the body must stay alive and unchanged
    // until the transfer ends. That is why it is wiped only after curl_easy_perform.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    CURLcode sent = curl_easy_perform(c);
    OPENSSL_cleanse(body.data(), body.size());
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (sent != CURLE_OK) {
        // An answer cut off by the size limit was received: it is unreadable, not unsent.
        if (sent == CURLE_WRITE_ERROR && status != 0) return fail("assistant: exchange failed");
        return fail("assistant: unreachable");
    }
    if (status < 200 || status > 299)
        return fail(fmt::format("assistant: exchange failed (HTTP {})", status));
    // The answer holds the key in plain text; it is wiped as soon as it has been parsed.
    auto parsed = json::parse(answer);
    OPENSSL_cleanse(answer.data(), answer.size());
    if (!parsed || !parsed->is_object()) return fail("assistant: exchange failed");
    auto key = parsed->find("key");
    if (key == parsed->end() || !key->is_string()) return fail("assistant: exchange failed");
    return key->get<std::string>();
}

} // namespace

// Turns each three bytes into four characters and leaves out padding, so 32 bytes become 43
// characters and 48 bytes become 64.
std::string base64url(std::string_view bytes) {
    static constexpr std::string_view ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::size_t i = 0;
    // The step through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise spread ones over the whole group.
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        for (int shift : {18, 12, 6, 0})
            text += ALPHABET[(group >> shift) & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One byte left gives two characters, with zeros filling the low bits: 0xFF gives the indexes
    // 63 and 48, hence "_w".
    if (rest == 1) {
        unsigned group = byte(i) << 16;
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
    } else if (rest == 2) {
        unsigned group = (byte(i) << 16) | (byte(i + 1) << 8);
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
        text += ALPHABET[(group >> 6) & 63];
    }
    return text;
}

// Gives 16 random bytes for each block, as base64url text: one block makes 22 characters, three
// make 64.
std::string random_token(std::size_t blocks) {
    std::string bytes(blocks * 16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        PANIC("the system's random source failed");
    for (std::size_t block = 0; block < blocks; ++block) {
        // Bytes 6 and 8 carry the version and variant bits of a version 4 UUID, so six bits of
        // each block are fixed and 122 stay random.
        auto& version = bytes[block * 16 + 6];
        auto& variant = bytes[block * 16 + 8];
        version = static_cast<char>((static_cast<unsigned char>(version) & 0x0F) | 0x40);
        variant = static_cast<char>((static_cast<unsigned char>(variant) & 0x3F) | 0x80);
    }
    std::string token = base64url(bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return token;
}

// The hash is taken over the verifier's text, not the bytes behind it, because that text is what
// exchange_code sends for comparison.
std::string code_challenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string form_encode(std::string_view text) {
    std::string encoded;
    for (char c : text) {
        // Escapes work byte by byte, so a multi-byte character becomes several of them; "a b/é"
        // gives "a+b%2F%C3%A9".
        auto byte = static_cast<unsigned char>(c);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                     c == '-' || c == '.' || c == '_';
        if (plain)
            encoded += c;
        else if (c == ' ')
            encoded += '+';
        else
            encoded += fmt::format("%{:02X}", byte);
    }
    return encoded;
}

// Reads method and target from the request line; the words after them are ignored. Anything but a
// GET of /callback is no callback, which the listener answers with 404 before it goes on waiting.
std::variant<NotACallback, OauthCallback> parse_oauth_callback(std::string_view request_line) {
    auto is_blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < request_line.size()) {
        while (at < request_line.size() && is_blank(request_line[at]))
            ++at;
        std::size_t start = at;
        while (at < request_line.size() && !is_blank(request_line[at]))
            ++at;
        if (at > start) words.push_back(request_line.substr(start, at - start));
    }
    if (words.size() < 2 || words[0] != "GET") return NotACallback{};
    std::string target(words[1]);
    auto url = parse_absolute_url(target.starts_with('/') ? "http://localhost" + target : target);
    if (!url || url->path != "/callback") return NotACallback{};
    OauthCallback callback;
    std::string_view query = url->query;
    while (!query.empty()) {
        auto end = query.find('&');
        auto pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (pair.empty()) continue;
        auto equals = pair.find('=');
        std::string name = form_decode(pair.substr(0, equals));
        // "code" without an equals sign gives an empty value, which is present yet later refused,
        // unlike a missing one.
        std::string value =
            equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
        std::optional<std::string>* slot = name == "state"   ? &callback.state
                                           : name == "code"  ? &callback.code
                                           : name == "error" ? &callback.error
                                                             : nullptr;
        // The first of repeated parameters wins: "code=a&code=b" gives "a". Unknown names are
        // skipped.
        if (slot && !*slot) *slot = std::move(value);
    }
    return callback;
}

Result<LoopbackListener> LoopbackListener::bind() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("assistant: " + system_error_text(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below reads which one it was.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        // Saved before close, which may overwrite errno.
        int code = errno;
        ::close(fd);
        return fail("assistant: " + system_error_text(code));
    }
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        int code = errno;
        ::close(fd);
        return fail(system_error_text(code));
    }
    return LoopbackListener(fd, ntohs(address.sin_port));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept : fd_(other.fd_), port_(other.port_) {
    // The moved-from object must give up the descriptor, or its destructor would close the socket
    // still in use.
    other.fd_ = -1;
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
}

// Takes the listener by value, so the port is closed when the wait ends, however it ends.
// Connections are served one at a time, with cancel and deadline looked at before each accept.
Result<std::string> oauth_loopback_listener(LoopbackListener listener, std::string_view expected_state,
                                            std::chrono::system_clock::time_point deadline,
                                            const std::atomic<bool>& cancel) {
    int flags = ::fcntl(listener.fd(), F_GETFL);
    // A blocking accept would sit in the kernel and see neither the cancel nor the deadline.
    if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(system_error_text(errno));
    for (;;) {
        if (cancel.load()) return fail("assistant: cancelled");
        if (std::chrono::system_clock::now() > deadline) return fail("assistant: timeout");
        sockaddr_storage peer{};
        socklen_t peer_length = sizeof peer;
        int accepted =
            ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                std::this_thread::sleep_for(ACCEPT_POLL);
                continue;
            }
            return fail("assistant: " + system_error_text(errno));
        }
        Fd connection{accepted};
        if (!is_loopback_peer(peer)) continue;
        int connection_flags = ::fcntl(accepted, F_GETFL);
        // Reads on the connection must block, so that the receive limit below applies; otherwise
        // recv would fail at once when the request has not arrived yet.
        if (connection_flags >= 0) (void)::fcntl(accepted, F_SETFL, connection_flags & ~O_NONBLOCK);
        // A connection that stays silent for five seconds makes the read fail and is dropped, and
        // the loop goes on to the next.
        timeval limit{5, 0};
        (void)::setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        auto line = read_first_line(accepted);
        if (!line) continue;
        auto parsed = parse_oauth_callback(*line);
        if (std::holds_alternative<NotACallback>(parsed)) {
            write_all(accepted, "HTTP/1.1 404 Not Found\r\nconnection: close\r\n\r\n");
            continue;
        }
        const auto& callback = std::get<OauthCallback>(parsed);
        // The parameter's presence alone counts as a refusal by the user or service, even with an
        // empty value.
        if (callback.error) {
            answer_page(accepted, "200 OK", FAILURE_PARAGRAPH, false);
            return fail("assistant: denied");
        }
        // The state ties the callback to this sign-in: it must match the one placed in the
        // callback address. A code of 2048 bytes or more is refused too, and any mismatch ends the
        // wait rather than trying again.
        if (callback.state && callback.code && same_state(*callback.state, expected_state) &&
            !callback.code->empty() && callback.code->size() < 2048) {
            answer_page(accepted, "200 OK", SUCCESS_PARAGRAPH, true);
            return *callback.code;
        }
        answer_page(accepted, "400 Bad Request", FAILURE_PARAGRAPH, false);
        return fail("assistant: state mismatch");
    }
}

Result<std::string> oauth_openrouter(const app::AppHandle& app, std::atomic<bool>& cancel) {
    // Clears a cancel left from an earlier sign-in, which would otherwise end this one at its
    // first look.
    cancel.store(false);
    std::string verifier = random_token(3);
    std::string state = random_token(1);
    std::string challenge = code_challenge(verifier);
    auto listener = TRY(LoopbackListener::bind());
    // The state is encoded into the callback address, and the whole address is encoded again
    // below, so that its own "?" and "=" do not split the outer query.
    std::string callback =
        fmt::format("http://localhost:{}/callback?state={}", listener.port(), form_encode(state));
    std::string authorise = fmt::format("{}?callback_url={}&code_challenge={}&code_challenge_method=S256",
                                        address_setting(OPENROUTER_AUTH_VARIABLE, OPENROUTER_AUTH_URL),
                                        form_encode(callback), form_encode(challenge));
    if (!app.platform().opener || !app.platform().opener->open(authorise))
        return fail("assistant: could not open the browser");
    // The wait is counted from the opening of the browser.
    auto deadline = std::chrono::system_clock::now() + SIGN_IN_WAIT;
    Result<std::string> code = fail("assistant: the sign-in listener failed");
    try {
        code = oauth_loopback_listener(std::move(listener), state, deadline, cancel);
    } catch (const std::exception& failure) {
        return fail(std::string("assistant: ") + failure.what());
    }
    if (!code) return fail(code.error());
    auto key =
        TRY(exchange_code(address_setting(OPENROUTER_KEYS_VARIABLE, OPENROUTER_KEYS_URL), *code, verifier));
    OPENSSL_cleanse(verifier.data(), verifier.size());
    // The accepted key is a copy of its own, so the received one can be wiped straight after.
    auto accepted = validate_api_key(key);
    OPENSSL_cleanse(key.data(), key.size());
    if (!accepted) return fail(accepted.error());
    TRY_VOID(app.platform().credentials->write(TRY(credential_target(OPENROUTER_PROVIDER)), *accepted));
    return key_hint(*accepted);
}

} // namespace tessary::assistant
