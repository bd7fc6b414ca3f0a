/*
 * Answers small support requests: it logs breadcrumbs with a limit, names the operating system,
 * reads the end of the app's log and saves text where the user chooses. The breadcrumb trail is
 * the only state kept between calls, guarded by its own mutex; the other functions work from the
 * app handle or their arguments. Missing information comes back as an empty text or no value,
 * while save_text_file reports failures with their text.
 */
#include "commands/diagnostics.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "logging/log.hpp"
#include "platform/os_release.hpp"

namespace tessary::commands {

std::string clean_breadcrumb_tag(std::string_view tag) {
    std::string cleaned;
    std::size_t kept = 0;
    for_each_code_point(tag, [&](char32_t code, std::string_view encoded) {
        // Control characters, line breaks among them, are dropped so that a tag cannot spread over
        // several log lines.
        bool control = code <= 0x1F || (code >= 0x7F && code <= 0x9F);
        // This leaves only the callback, and the walk goes on. The limit counts kept code points,
        // not bytes, so a multi-byte character is not cut in half.
        if (control || kept == BreadcrumbTrail::MAX_TAG_CHARS) return;
        cleaned.append(encoded);
        ++kept;
    });
    return cleaned;
}

std::optional<std::string> BreadcrumbTrail::record(std::string_view tag, std::optional<std::uint32_t> seq) {
    std::string cleaned = clean_breadcrumb_tag(tag);
    // A tag made up of control characters alone ends here and uses up no number.
    if (cleaned.empty()) return std::nullopt;
    std::uint64_t n;
    {
        std::lock_guard lock(mutex_);
        // Only the last logged tag is compared, after cleaning: A, A, B, A gives three lines. Once
        // MAX_LOGGED lines are reached, nothing more is recorded.
        if (logged_ >= MAX_LOGGED || cleaned == last_tag_) return std::nullopt;
        last_tag_ = cleaned;
        n = ++logged_;
    }
    // The number is drawn under the lock but the line is written later, so #n shows the order even
    // when two threads write out of turn.
    if (seq) return fmt::format("[breadcrumb] {} (issued {}, logged #{})", cleaned, *seq, n);
    return fmt::format("[breadcrumb] {} (logged #{}, issue order unknown)", cleaned, n);
}

void diag_breadcrumb(std::string tag, std::optional<std::uint32_t> seq) {
    // One trail serves the whole process, so all callers share the limit and the last tag.
    static BreadcrumbTrail trail;
    if (auto line = trail.record(tag, seq)) log::info(LOG_TARGET, "{}", *line);
}

namespace {

// An unsigned 32-bit decimal number: an optional leading "+", then digits only.
std::optional<std::uint32_t> parse_build_number(std::string_view text) {
    // from_chars does not accept a plus sign, so it is taken off first.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Overflow sets ec, and the end test refuses trailing text such as "22000a".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string windows_version_text(const platform::Registry& registry) {
    auto key = registry.open(platform::RegistryHive::LocalMachine,
                             R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)");
    if (!key) return {};
    auto product = platform::read_registry_text(*key, "ProductName");
    if (!product) return {};
    auto display_version = platform::read_registry_text(*key, "DisplayVersion");
    // "Windows 10 Pro" with build 22631 and display version "23H2" becomes "Windows 11 Pro 23H2".
    // Without a readable build number the product name stays as stored.
    if (auto build_text = platform::read_registry_text(*key, "CurrentBuildNumber")) {
        // Windows 11 still calls itself Windows 10 in ProductName; its builds start at 22000.
        if (auto build = parse_build_number(*build_text); build && *build >= 22000)
            replace_all(*product, "Windows 10", "Windows 11");
    }
    if (display_version && !display_version->empty()) return *product + " " + *display_version;
    return *product;
}

std::string sys_windows_version(const app::AppHandle& app) {
    const auto& registry = app.platform().registry;
    if (registry && registry->present()) return windows_version_text(*registry);
    return platform::os_pretty_name();
}

std::optional<LogTail> read_log_tail(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    // tellg gives -1 on failure, which would turn into a huge length in the unsigned cast below.
    if (end < 0) return std::nullopt;
    auto length = static_cast<std::uintmax_t>(end);
    std::uintmax_t start = length > LOG_TAIL_BYTES ? length - LOG_TAIL_BYTES : 0;
    in.seekg(static_cast<std::streamoff>(start));
    if (!in) return std::nullopt;
    std::string bytes(length - start, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount())); // a short read keeps what came in
    // The cut can fall inside a line or even a character, so everything up to the first newline
    // goes. A tail without a newline is kept as it is.
    if (start > 0) {
        // The tail starts mid-file: begin at the next whole line.
        if (auto newline = bytes.find('\n'); newline != std::string::npos) bytes.erase(0, newline + 1);
    }
    LogTail tail;
    tail.text = utf8_lossy(bytes);
    // Counts the converted text, which can differ in size from the bytes read when invalid ones
    // were replaced.
    tail.bytes = tail.text.size();
    return tail;
}

std::optional<LogTail> read_app_log(const app::AppHandle& app) {
    auto folder = app.app_log_dir();
    if (!folder) return std::nullopt;
    return read_log_tail(*folder / std::string(log::LOG_FILE_NAME));
}

std::optional<std::string> file_extension(std::string_view name) {
    // At least one character stays, so "/" is not emptied here; the step below then leaves no name
    // and gives no extension.
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
        name.remove_suffix(1);
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    auto dot = name.rfind('.');
    // A dot in front marks a hidden file, not an extension: ".profile" gives none, while
    // "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

Result<std::optional<std::string>> save_text_file(const app::AppHandle& app, std::string default_name,
                                                  std::string content) {
    const auto& dialog = app.platform().save_dialog;
    if (!dialog) return fail("no save dialog is available");
    platform::SaveDialogRequest request{.suggested_name = default_name,
                                        .filter_name = "Export",
                                        .extensions = {file_extension(default_name).value_or("txt")},
                                        .start_folder = std::nullopt};
    auto chosen = TRY(dialog->ask(request));
    // Closing the dialog without a choice is a success without a path, so the caller can tell it
    // from a failure.
    if (!chosen) return std::optional<std::string>();
    if (auto* url = std::get_if<std::string>(&*chosen))
        return fail(fmt::format("the chosen location is not a local file: {}", *url));
    const auto& path = std::get<std::filesystem::path>(*chosen);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        // errno is copied at once, before the calls that build the message can change it.
        int error = errno;
        return fail(fmt::format("{} (os error {})", std::strerror(error), error));
    }
    std::size_t written = std::fwrite(content.data(), 1, content.size(), file);
    int write_error = written == content.size() ? 0 : errno;
    // fclose writes out what is still buffered, so a full disk may show up only here. An earlier
    // write error is kept, as it came first.
    if (std::fclose(file) != 0 && write_error == 0) write_error = errno;
    if (write_error != 0)
        return fail(fmt::format("{} (os error {})", std::strerror(write_error), write_error));
    return std::optional<std::string>(utf8_lossy(path.string()));
}

} // namespace tessary::commands
