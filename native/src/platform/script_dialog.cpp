/*
 * Plays the user's part in file dialogs by reading prepared answers from a script. A save or open
 * request becomes one JSON line and goes through the same path: warn once, take the next number,
 * append the line to the log, then pick the script line of that number. Both kinds of dialog share
 * the one counter, so the script must list its answers in the order the dialogs open, whatever
 * their kind. One mutex covers the count, the log and the script read, which keeps log lines and
 * answers in step between threads.
 */
#include "platform/script_dialog.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/utf8.hpp"
#include "logging/log.hpp"
#include "json/encode.hpp"

namespace tessary::platform {
namespace {

// One line of the request log.
struct DialogLogLine {
    std::string dialog;
    std::string filter;
    std::vector<std::string> extensions;
    std::optional<std::string> folder;
    // Set for save requests only; an open request proposes no name.
    std::optional<std::string> name;
};

} // namespace
} // namespace tessary::platform

// A template can be specialised only from a namespace that encloses its own, so tessary::platform
// is closed above and reopened below.
template <> struct tessary::json::Record<tessary::platform::DialogLogLine> {
    using DialogLogLine = tessary::platform::DialogLogLine;
    static constexpr std::string_view name = "DialogRequest";
    static constexpr auto fields = std::tuple{
        field("dialog", &DialogLogLine::dialog),
        field("filter", &DialogLogLine::filter),
        field("extensions", &DialogLogLine::extensions),
        field("folder", &DialogLogLine::folder),
        field("name", &DialogLogLine::name),
    };
};

namespace tessary::platform {

namespace {

std::optional<std::string> dialog_folder_text(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return std::nullopt;
    return utf8_lossy(folder->native());
}

std::string encoded_request(const DialogLogLine& request) {
    // The indent of -1 keeps the JSON on one line, and line breaks inside strings are escaped, so
    // one request stays one log line. The strict handler throws on invalid UTF-8.
    return json::encode(request).dump(-1, ' ', false, json::Value::error_handler_t::strict);
}

std::string dialog_os_error(int error) {
    return fmt::format("{} (os error {})", std::strerror(error), error);
}

// Line `number` (from 1) of the text without its line end; nothing past the last line.
std::optional<std::string> script_line(const std::string& text, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t line = 1; line < number; ++line) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
    if (start >= text.size() && number > 1) return std::nullopt;
    auto end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A script with CRLF line ends would otherwise put the '\r' into the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace

ScriptFileDialog::ScriptFileDialog(std::filesystem::path script) : script_(std::move(script)) {}

std::filesystem::path ScriptFileDialog::log_path() const {
    // Appending keeps the extension: "run.txt" logs to "run.txt.log".
    auto path = script_;
    path += ".log";
    return path;
}

void ScriptFileDialog::announce() {
    std::call_once(announced_, [this] {
        log::warn(DIALOG_LOG_TARGET, "{} is set: file dialogs answer from {} instead of asking the user",
                  DIALOG_SCRIPT_VARIABLE, utf8_lossy(script_.native()));
    });
}

Result<std::optional<SaveLocation>> ScriptFileDialog::ask(const SaveDialogRequest& request) {
    return answer(
        encoded_request(DialogLogLine{"save", request.filter_name, request.extensions,
                                      dialog_folder_text(request.start_folder), request.suggested_name}));
}

Result<std::optional<SaveLocation>> ScriptFileDialog::ask_open(const OpenDialogRequest& request) {
    return answer(encoded_request(DialogLogLine{"open", request.filter_name, request.extensions,
                                                dialog_folder_text(request.start_folder), std::nullopt}));
}

Result<std::optional<SaveLocation>> ScriptFileDialog::answer(std::string entry) {
    announce();
    std::lock_guard lock(mutex_);
    // Counted before anything can fail, so a dialog that ends in an error has still used up its
    // script line.
    std::size_t number = ++asked_;

    entry += '\n';
    std::FILE* log_file = std::fopen(log_path().c_str(), "ab");
    if (!log_file)
        return fail(
            fmt::format("dialog log {}: {}", utf8_lossy(log_path().native()), dialog_os_error(errno)));
    // errno is saved before fclose can change it. Buffered bytes may reach the disk only in
    // fclose, so its result counts as a write failure too.
    bool written = std::fwrite(entry.data(), 1, entry.size(), log_file) == entry.size();
    int write_error = written ? 0 : errno;
    if (std::fclose(log_file) != 0 && write_error == 0) write_error = errno;
    if (write_error != 0)
        return fail(
            fmt::format("dialog log {}: {}", utf8_lossy(log_path().native()), dialog_os_error(write_error)));

    // Opened after the log is written, so the request is on record even when the script cannot be
    // read.
    std::ifstream in(script_, std::ios::binary);
    if (!in)
        return fail(
            fmt::format("dialog script {}: {}", utf8_lossy(script_.native()), dialog_os_error(errno)));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto line = script_line(text, number);
    if (!line || line->empty()) return std::optional<SaveLocation>();
    std::filesystem::path chosen(*line);
    if (!chosen.is_absolute()) {
        log::warn(DIALOG_LOG_TARGET, "dialog script line {} is not an absolute path: the dialog was closed",
                  number);
        return std::optional<SaveLocation>();
    }
    return std::optional<SaveLocation>(SaveLocation(std::move(chosen)));
}

std::shared_ptr<SaveDialog> dialog_script_or(std::shared_ptr<SaveDialog> platform_dialog) {
    const char* script = std::getenv(std::string(DIALOG_SCRIPT_VARIABLE).c_str());
    // An empty variable counts as unset.
    if (!script || !*script) return platform_dialog;
    return std::make_shared<ScriptFileDialog>(script);
}

void announce_dialog_script(const std::shared_ptr<SaveDialog>& dialog) {
    // The cast gives null for another kind of dialog and for an empty pointer, and then nothing is
    // logged.
    if (auto* script = dynamic_cast<ScriptFileDialog*>(dialog.get())) script->announce();
}

} // namespace tessary::platform
