// The browser mode's request handling: raw bytes sent to a running server on the loopback address, as
// any local program could send them. "{PORT}" in an input stands for the server's port, so that inputs
// can name the one Host the server answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/command.hpp"
#include "app_harness.hpp"
#include "fuzz_target.hpp"
#include "server/browser_mode.hpp"

namespace tessary::fuzz {
namespace {

// Sends each input over a new TCP connection to one server, which starts with the first input and
// serves the later ones too, so any state it holds is shared between inputs. run_request puts the
// real port in place of the placeholder, writes the bytes, closes its sending side and reads the
// answer. Only the part up to the first carriage return is hashed, so answers that differ after it
// count as one outcome. The token is fixed, so that saved inputs and the dictionary can contain
// it.
constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";

std::string echo(std::string value) {
    return value;
}

// The order of the members matters, since they are built from those above: files keeps a raw
// pointer into compressed, table is made from files, and server from harness and table. The thread
// captures this, so the object must stay at its address.
struct RunningServer {
    testkit::AppHarness harness{
        {app::command<&echo>("echo", app::Mode::Async, app::arg<std::string>("value"))}};
    std::string page = "<!doctype html><title>page</title>";
    std::string compressed = frontend::brotli_encode(page);
    std::vector<frontend::EmbeddedFile> files{
        {"/index.html", reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size()}};
    frontend::FrontendFiles table{files};
    server::BrowserModeServer server{harness.dispatcher(), harness.events(), table, std::string(TOKEN)};
    int port = 0;
    std::thread serving;

    RunningServer() {
        // Port 0 lets the system choose a free one; it is stored before the thread starts.
        port = server.bind({"127.0.0.1", 0}).value();
        serving = std::thread([this] { server.serve(); });
    }
};

// The object is never deleted: destroying a std::thread that is still joinable would end the
// process through std::terminate.
RunningServer& running_server() {
    // Left running until the process ends.
    static RunningServer* running = new RunningServer();
    return *running;
}

std::string with_port(std::string_view input, int port) {
    std::string text(input), placeholder = "{PORT}", number = std::to_string(port);
    // The search goes on behind the inserted number, so nothing is replaced twice. The length can
    // change: with port 40123 the six characters of the placeholder become five.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + number.size()))
        text.replace(at, placeholder.size(), number);
    return text;
}

Outcome run_request(Input input) {
    RunningServer& running = running_server();
    std::string request = with_port(as_text(input), running.port);
    // The event stream stays open until the page leaves; it is reached through the token alone.
    if (request.find("/events") != std::string::npos && request.find(TOKEN) != std::string::npos) return 0;

    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(running.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    // Limits each recv to 5 s, so a server that sends nothing is given up before the 10 s alarm of
    // run_once.
    timeval patience{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    for (std::size_t sent = 0; sent < request.size();) {
        // The server may close before it has read everything. MSG_NOSIGNAL turns the SIGPIPE that
        // would then kill the process into an error, which ends the sending only; the answer is
        // still read.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // Tells the server that no more bytes will come, so that it need not wait for a body longer
    // than the one sent.
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    // The status line (without the body) tells the outcome apart.
    return hash_outcome(answer.substr(0, answer.find('\r')));
}

// Covers the page, calls with JSON, chunked and empty bodies, an unknown command, a wrong token
// and a foreign Host. The /events seed carries a wrong token, so run_request does send it.
std::vector<std::string> request_seeds() {
    const std::string host = "Host: 127.0.0.1:{PORT}\r\n";
    const std::string auth = "Authorization: Bearer " + std::string(TOKEN) + "\r\n";
    return {
        "GET / HTTP/1.1\r\n" + host + "\r\n",
        "GET /index.html HTTP/1.1\r\nHost: localhost:{PORT}\r\nOrigin: http://127.0.0.1:{PORT}\r\n\r\n",
        "POST /ipc/echo HTTP/1.1\r\n" + host + auth +
            "Content-Type: application/json\r\nContent-Length: 17\r\n\r\n{\"value\":\"\\u00e9\"}",
        "POST /ipc/echo HTTP/1.1\r\n" + host + auth +
            "Content-Type: application/octet-stream\r\nTransfer-Encoding: "
            "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
        "POST /ipc/missing HTTP/1.1\r\n" + host + auth + "Content-Length: 0\r\n\r\n",
        "POST /ipc/echo HTTP/1.1\r\n" + host + "Authorization: Bearer wrong\r\nContent-Length: 2\r\n\r\n{}",
        "GET /events?token=wrong HTTP/1.1\r\n" + host + "\r\n",
        "GET /../../etc/passwd HTTP/1.1\r\nHost: evil.example\r\n\r\n",
    };
}

// The token is a word of its own because random changes would hardly ever produce its 32
// characters.
TESSARY_FUZZ_TARGET({.name = "browser_request",
                     .run = &run_request,
                     .dictionary = {"\r\n",
                                    "\r\n\r\n",
                                    ": ",
                                    "GET ",
                                    "POST ",
                                    " HTTP/1.1",
                                    "/ipc/",
                                    "/events",
                                    "?token=",
                                    "%",
                                    "%00",
                                    "%2F",
                                    "Host: 127.0.0.1:{PORT}",
                                    "{PORT}",
                                    "Content-Length: ",
                                    "Transfer-Encoding: chunked",
                                    "Range: bytes=",
                                    "Content-Type: application/octet-stream",
                                    "Origin: ",
                                    "Authorization: Bearer ",
                                    std::string(TOKEN),
                                    "Expect: 100-continue",
                                    "multipart/form-data; boundary="},
                     .seeds = &request_seeds});

} // namespace
} // namespace tessary::fuzz
