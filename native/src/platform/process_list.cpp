#include "platform/process_list.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace tessary::platform {

namespace {

std::optional<std::string> read_small_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return text;
}

bool is_wine_loader(std::string_view file_name) noexcept {
    // wine, wine64, wine-preloader, wine64-preloader (Proton ships the same names).
    return file_name.starts_with("wine");
}

} // namespace

std::uint32_t windows_error_from_errno(int error) noexcept {
    return error == EPERM || error == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
}

std::string_view file_name_of(std::string_view path) noexcept {
    auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string image_file_name(std::string_view exe_link_target, std::string_view argv0, std::string_view comm) {
    auto exe = file_name_of(exe_link_target);
    std::string_view name = exe;
    if (exe.empty() || is_wine_loader(exe)) name = file_name_of(argv0);
    if (name.empty()) name = comm;
    return utf8_lossy(name);
}

std::optional<std::string> process_exe_link(std::uint32_t pid) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid), error);
    if (error) return std::nullopt;
    std::string text = target.string();
    // A running program whose file was replaced or removed shows " (deleted)" after its path.
    constexpr std::string_view deleted = " (deleted)";
    if (text.ends_with(deleted)) text.resize(text.size() - deleted.size());
    return text;
}

std::optional<std::string> process_exe_file(std::uint32_t pid) {
    auto comm = read_small_file(fmt::format("/proc/{}/comm", pid));
    if (!comm) return std::nullopt;
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    auto cmdline = read_small_file(fmt::format("/proc/{}/cmdline", pid)).value_or("");
    std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    auto exe = process_exe_link(pid).value_or("");
    return image_file_name(exe, argv0, *comm);
}

std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    std::filesystem::directory_iterator proc("/proc", error);
    if (error) return processes;
    for (const auto& entry : proc) {
        auto name = entry.path().filename().string();
        std::uint32_t pid = 0;
        auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (parsed != std::errc{} || end != name.data() + name.size()) continue;
        // A process that ends between the listing and the look-up is simply not listed.
        if (auto exe_file = process_exe_file(pid)) processes.push_back({pid, std::move(*exe_file)});
    }
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

} // namespace tessary::platform
