/*
 * Reads process names and start times out of the text files under /proc and turns them into
 * Windows terms. list_processes walks the numeric directories and asks process_exe_file for each
 * name, which tries the command line first and the command name second. process_start_time joins
 * the start ticks of one process with the boot time of the machine. A process may end at any
 * moment, so each look-up can come back empty.
 */
#include "platform/process_list.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace tessary::platform {

namespace {

// The blank-separated field at the given index (0 first) of the text.
std::optional<std::string_view> field_at(std::string_view text, std::size_t index) {
    // A run of blanks counts as one separator: in "btime  17" field 0 is "btime", field 1 is "17"
    // and field 2 is nothing.
    std::size_t at = 0;
    for (std::size_t number = 0;; ++number) {
        at = text.find_first_not_of(" \t\n", at);
        if (at == std::string_view::npos) return std::nullopt;
        auto end = text.find_first_of(" \t\n", at);
        if (end == std::string_view::npos) end = text.size();
        if (number == index) return text.substr(at, end - at);
        at = end;
    }
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is no digit, so the end is compared
    // too: "12x" is refused, as is a number too large for 64 bits.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

namespace {

// The whole file, or with `first_argument` only the text before its first NUL, read no further.
std::expected<std::string, int> read_text(const std::string& path, bool first_argument) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may overwrite errno, so the value is saved first.
            int error = errno;
            ::close(fd);
            return std::unexpected(error);
        }
        if (got == 0) break;
        std::string_view chunk(buffer, static_cast<std::size_t>(got));
        // When there is no NUL to stop at, end is npos and substr takes the whole chunk.
        auto end = first_argument ? chunk.find('\0') : std::string_view::npos;
        text.append(chunk.substr(0, end));
        if (end != std::string_view::npos) break;
    }
    ::close(fd);
    return text;
}

} // namespace

std::expected<std::string, int> read_small_file(const std::string& path) {
    return read_text(path, false);
}

std::expected<std::string, int> read_first_argument(const std::string& path) {
    return read_text(path, true);
}

std::uint32_t windows_error_from_errno(int error) noexcept {
    switch (error) {
    case EPERM:
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EFAULT:
    case EIO:
        return ERROR_PARTIAL_COPY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

std::string_view file_name_of(std::string_view path) noexcept {
    auto cut = path.find_last_of("/\\");
    // A path that ends in a separator gives an empty name, which the callers below treat like a
    // missing argument.
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string image_file_name(std::string_view argv0, std::string_view comm) {
    auto name = file_name_of(argv0);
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
    // The discovery asks this of every process at every look: the first argument alone is read, and the
    // command name only when there is none (kernel threads), so most processes cost one small read.
    auto argv0 = read_first_argument(fmt::format("/proc/{}/cmdline", pid));
    // The name is known not to be empty here, so the command name is never consulted and can be
    // passed as empty.
    if (argv0 && !file_name_of(*argv0).empty()) return image_file_name(*argv0, {});
    auto comm = read_small_file(fmt::format("/proc/{}/comm", pid));
    if (!comm) return std::nullopt;
    // The kernel ends the command name with a line feed that is not part of it.
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return image_file_name(argv0.value_or(""), *comm);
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
        // /proc also holds entries such as "self" and "meminfo"; only names that are a number from
        // end to end are processes.
        if (parsed != std::errc{} || end != name.data() + name.size()) continue;
        // A process that ends between the listing and the look-up is simply not listed.
        if (auto exe_file = process_exe_file(pid)) processes.push_back({pid, std::move(*exe_file)});
    }
    // A directory is listed in no promised order, so the ascending ids come from this sort.
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

std::optional<std::uint64_t> parse_start_ticks(std::string_view stat_line) {
    // In "7 (a) b) S 1" the command name is "a) b"; searching from the back finds the parenthesis
    // that really closes it.
    auto close = stat_line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    // After the command name come field 3 (the state) onwards, so field 22 is the 20th of the rest.
    auto field = field_at(stat_line.substr(close + 1), 22 - 3);
    return field ? parse_decimal(*field) : std::nullopt;
}

std::optional<std::uint64_t> parse_boot_time(std::string_view proc_stat) {
    while (!proc_stat.empty()) {
        auto end = proc_stat.find('\n');
        auto line = proc_stat.substr(0, end);
        // The case for npos matters: npos + 1 wraps to 0, and a last line without a line feed
        // would then be looked at for ever.
        proc_stat.remove_prefix(end == std::string_view::npos ? proc_stat.size() : end + 1);
        // A blank line has no field 0, and an empty optional compares unequal to the key, so it is
        // passed over.
        if (field_at(line, 0) != "btime") continue;
        auto value = field_at(line, 1);
        return value ? parse_decimal(*value) : std::nullopt;
    }
    return std::nullopt;
}

std::uint64_t windows_start_time(std::uint64_t boot_time, std::uint64_t start_ticks,
                                 std::uint64_t ticks_per_second) noexcept {
    // Multiplying before dividing keeps fractions of a second, and 128 bits keep the product from
    // overflowing. With 100 ticks a second, 250 ticks become 25,000,000 units, which is 2.5
    // seconds.
    auto since_boot = static_cast<unsigned __int128>(start_ticks) * WINDOWS_TICKS_PER_SECOND /
                      (ticks_per_second == 0 ? 1 : ticks_per_second);
    return UNIX_EPOCH_AS_WINDOWS_TIME + boot_time * WINDOWS_TICKS_PER_SECOND +
           static_cast<std::uint64_t>(since_boot);
}

std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
    auto stat = read_small_file(fmt::format("/proc/{}/stat", pid));
    if (!stat) return std::nullopt;
    auto ticks = parse_start_ticks(*stat);
    if (!ticks) return std::nullopt;
    auto system = read_small_file("/proc/stat");
    auto boot = system ? parse_boot_time(*system) : std::nullopt;
    if (!boot) return std::nullopt;
    long ticks_per_second = sysconf(_SC_CLK_TCK);
    // sysconf answers -1 on failure, which would turn into a huge divisor once cast to unsigned.
    if (ticks_per_second <= 0) return std::nullopt;
    return windows_start_time(*boot, *ticks, static_cast<std::uint64_t>(ticks_per_second));
}

} // namespace tessary::platform
