// The benchmarks' one command-line flag: "--players N", the size of the generated read.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

namespace tessary::bench {

// Reads "--players N" into players (left as given when the flag is absent). Prints the usage or the
// error under the benchmark's name and answers nullopt on anything else, so main can exit with 2.
inline std::optional<std::size_t> players_flag(int argc, char** argv, const char* name, std::size_t players) {
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--players" && i + 1 < argc) {
            std::string_view value = argv[++i];
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), players);
            if (error != std::errc{} || end != value.data() + value.size()) {
                std::fprintf(stderr, "%s: --players takes a number\n", name);
                return std::nullopt;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--players N]\n", name);
            return std::nullopt;
        }
    }
    return players;
}

} // namespace tessary::bench
