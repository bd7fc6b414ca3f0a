#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The fuzz targets: each hands arbitrary bytes to one parser of outside input. A target returns normally
// for every input; a crash, a sanitizer report, an exception escaping it or an input that takes too long
// is a finding. The runner (main.cpp) mutates the target's corpus (corpus/<name>/) and replays it.
//
// A new parser joins with one file under targets/ holding a TESSARY_FUZZ_TARGET and a folder of seed
// inputs under corpus/ named like the target; both are found by the build.
namespace tessary::fuzz {

using Input = std::span<const std::uint8_t>;

// What a run of a target came to, as a number: inputs with an outcome not seen before are kept for
// further mutation (a cheap stand-in for coverage). Zero says nothing.
using Outcome = std::uint64_t;

struct Target {
    std::string_view name;
    Outcome (*run)(Input input);
    // Byte strings the mutator splices in (keywords, tags, magic numbers).
    std::vector<std::string> dictionary;
    // Seed inputs built in code, for `tessary_fuzz seed` to write into a fresh corpus folder.
    std::vector<std::string> (*seeds)() = nullptr;
};

// Registers a target at start-up; every target has its own name.
bool register_target(Target target);
const std::vector<Target>& targets();

// The 64-bit FNV-1a hash of bytes, for outcomes.
Outcome hash_outcome(std::string_view bytes, Outcome seed = 0xcbf29ce484222325ull);

inline std::string_view as_text(Input input) {
    return {reinterpret_cast<const char*>(input.data()), input.size()};
}

} // namespace tessary::fuzz

#define TESSARY_FUZZ_CONCAT_(a, b) a##b
#define TESSARY_FUZZ_CONCAT(a, b) TESSARY_FUZZ_CONCAT_(a, b)
// TESSARY_FUZZ_TARGET({.name = "json", .run = &run_json, .dictionary = {...}});
#define TESSARY_FUZZ_TARGET(...)                                                                             \
    [[maybe_unused]] static const bool TESSARY_FUZZ_CONCAT(registered_, __LINE__) =                          \
        ::tessary::fuzz::register_target(::tessary::fuzz::Target __VA_ARGS__)
