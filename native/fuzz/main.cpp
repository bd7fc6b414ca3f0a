// tessary_fuzz: a seeded random-mutation fuzzer for the targets of fuzz_target.hpp.
//
//   tessary_fuzz run TARGET CORPUS [--seconds S] [--runs N] [--seed N] [--max-len BYTES]
//   tessary_fuzz replay TARGET CORPUS     every corpus file once (the regression test)
//   tessary_fuzz seed TARGET CORPUS       writes the target's built-in seeds into CORPUS
//   tessary_fuzz check CORPUS_ROOT        every target has a corpus folder and every folder a target
//   tessary_fuzz list
//
// A run starts from the corpus files, mutates them (bit flips, interesting numbers, dictionary words,
// inserted, erased, repeated and spliced ranges) and keeps in memory every input whose outcome is new.
// An input that crashes, trips a sanitizer, throws out of the target or takes longer than 10 s is
// written into CORPUS as "crash-HASH", so that it stays as a regression case once committed, and the
// run fails. The same seed and run count give the same inputs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif

#include "fuzz_target.hpp"

namespace fs = std::filesystem;

namespace tessary::fuzz {

namespace {

// Mutates inputs, runs them through a registered target and keeps those whose outcome hash is new.
// Targets enter one shared list through register_target, and main looks one up by name for replay,
// fuzz or write_seeds. Both replay and fuzz install the crash handlers first and then fill
// current_input before each run_once, because the handlers save whatever that buffer holds. A
// finding ends the process on the spot, so reaching the end of either function means that no input
// failed. The list is a local static built at the first call, so registration works in any order
// of static initialisation.
std::vector<Target>& registry() {
    static std::vector<Target> all;
    return all;
}

constexpr unsigned INPUT_TIME_LIMIT_SECONDS = 10;

// The input under test, for the crash handlers (which may run inside a signal handler).
std::vector<std::uint8_t> current_input;
char crash_folder[4096] = "";

void write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // write may take only part of the bytes, so the loop moves on by what was taken: of 100
        // bytes with 60 written, 40 remain. An error or a result of zero ends it silently.
        ssize_t written = ::write(fd, at, size);
        if (written <= 0) return;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Keeps the input under test as crash-HASH in the corpus folder (async-signal-safe as far as it goes).
void keep_crash_input() {
    if (crash_folder[0] == '\0') return;
    // The same mixing step as in hash_outcome. Equal inputs get equal names, so a crash found
    // again rewrites its own file instead of adding another.
    Outcome hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : current_input)
        hash = (hash ^ byte) * 0x100000001b3ull;
    // Holds the longest case: 4095 characters of folder, 7 for "/crash-", 16 hex digits and the
    // final zero make 4119.
    char path[4200];
    std::snprintf(path, sizeof path, "%s/crash-%016llx", crash_folder, static_cast<unsigned long long>(hash));
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    write_all(fd, current_input.data(), current_input.size());
    ::close(fd);
    const char note[] = "\ntessary_fuzz: the input is kept as ";
    write_all(STDERR_FILENO, note, sizeof note - 1);
    write_all(STDERR_FILENO, path, std::strlen(path));
    write_all(STDERR_FILENO, "\n", 1);
}

// Saves the input, then ends the process in one of two ways. A timeout leaves through _exit, which
// skips destructors and exit handlers while the target is still in the middle of its work; a crash
// signal is raised again.
void on_fatal_signal(int signal) {
    if (signal == SIGALRM) {
        const char note[] = "\ntessary_fuzz: an input ran longer than the time limit\n";
        write_all(STDERR_FILENO, note, sizeof note - 1);
    }
    keep_crash_input();
    if (signal == SIGALRM) _exit(1);
    // With the default action back in place the repeated signal kills the process, so the caller
    // sees the real signal in the exit status and this handler is not entered again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void install_crash_handlers(const fs::path& folder) {
    std::string text = folder.string();
    std::snprintf(crash_folder, sizeof crash_folder, "%s", text.c_str());
    std::signal(SIGALRM, on_fatal_signal);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers own the crash signals; they call this before ending the process.
    __sanitizer_set_death_callback(keep_crash_input);
#else
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, on_fatal_signal);
#endif
}

// Runs the target on the current input; an escaping exception is a finding.
Outcome run_once(const Target& target) {
    // Measures wall-clock time for this one input. alarm(0) below clears it once the target
    // returns, so mutating and reading files do not count.
    alarm(INPUT_TIME_LIMIT_SECONDS);
    Outcome outcome = 0;
    try {
        outcome = target.run(Input(current_input.data(), current_input.size()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\ntessary_fuzz: %s threw: %s\n", std::string(target.name).c_str(),
                     error.what());
        keep_crash_input();
        std::exit(1);
    } catch (...) {
        std::fprintf(stderr, "\ntessary_fuzz: %s threw a non-standard exception\n",
                     std::string(target.name).c_str());
        keep_crash_input();
        std::exit(1);
    }
    alarm(0);
    return outcome;
}

// A file that cannot be opened gives an empty vector, just as an empty file does, and is then run
// as an empty input.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists the regular files directly in the folder, without descending into subfolders. A missing
// folder gives an empty list through ec instead of an exception, and the callers treat that as a
// failure. Saved crash-HASH files are listed like the rest.
std::vector<fs::path> corpus_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory order is unspecified and fuzz picks parents by index, so without sorting the same
    // seed could give other inputs elsewhere.
    std::ranges::sort(files);
    return files;
}

const Target* find_target(std::string_view name) {
    for (const Target& target : registry())
        if (target.name == name) return &target;
    std::cerr << "tessary_fuzz: no target named " << name << "\n";
    return nullptr;
}

// Changes a buffer in place and draws its choices from one seeded generator, so the order of calls
// decides the result. The dictionary is held by reference: the Target it belongs to must outlive
// this object.
class Mutator {
public:
    Mutator(std::uint64_t seed, std::size_t max_length, const std::vector<std::string>& dictionary)
        : random_(seed), max_length_(max_length), dictionary_(dictionary) {}

    // Stacks one to four changes, each working on the result of the one before. The length limit
    // is applied at the end, so the buffer may exceed it in between.
    void mutate(std::vector<std::uint8_t>& data, const std::vector<std::vector<std::uint8_t>>& pool) {
        int count = 1 + static_cast<int>(below(4));
        for (int i = 0; i < count; ++i)
            mutate_once(data, pool);
        if (data.size() > max_length_) data.resize(max_length_);
    }

private:
    std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : random_() % bound; }

    // The bytes must not lie inside data itself, since growing the vector can move its storage
    // while they are read. Callers pass a copy or another input.
    void insert(std::vector<std::uint8_t>& data, std::size_t at, const void* bytes, std::size_t size) {
        auto* begin = static_cast<const std::uint8_t*>(bytes);
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), begin, begin + size);
    }
    void overwrite(std::vector<std::uint8_t>& data, const void* bytes, std::size_t size) {
        if (data.size() < size) {
            insert(data, data.size(), bytes, size);
            return;
        }
        // With 10 bytes of data and 4 to write, the start is drawn from 0 to 6, so the write stays
        // inside the buffer.
        std::memcpy(data.data() + below(data.size() - size + 1), bytes, size);
    }

    void mutate_once(std::vector<std::uint8_t>& data, const std::vector<std::vector<std::uint8_t>>& pool) {
        static constexpr std::uint64_t INTERESTING[] = {
            0,      1,          0x7F,       0x80,       0xFF,    0x7FFF,         0x8000,
            0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000, 0x180000000ull, 0xFFFFFFFFFFFFFFFFull,
            64,     4096};
        // Cases 0 to 2 can work on an empty buffer while the others index into it, so an empty one
        // draws among the first three. Otherwise 0 to 10 are drawn, and 10 goes to default.
        switch (below(data.empty() ? 3 : 11)) {
        case 0: { // a dictionary word
            if (dictionary_.empty()) break;
            const std::string& word = dictionary_[below(dictionary_.size())];
            if (below(2) == 0 || data.empty())
                insert(data, below(data.size() + 1), word.data(), word.size());
            else
                overwrite(data, word.data(), word.size());
            break;
        }
        case 1: { // random bytes inserted
            std::uint8_t bytes[8];
            std::size_t size = 1 + below(sizeof bytes);
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<std::uint8_t>(random_());
            insert(data, below(data.size() + 1), bytes, size);
            break;
        }
        case 2: { // spliced with another input
            if (pool.empty()) break;
            const auto& other = pool[below(pool.size())];
            if (other.empty()) break;
            // For another input of 10 bytes and a start at 7, between 1 and 3 bytes are taken.
            std::size_t from = below(other.size()), size = 1 + below(other.size() - from);
            insert(data, below(data.size() + 1), other.data() + from, size);
            break;
        }
        case 3:
            data[below(data.size())] ^= static_cast<std::uint8_t>(1u << below(8));
            break;
        case 4:
            data[below(data.size())] = static_cast<std::uint8_t>(random_());
            break;
        case 5: { // an interesting number of 1, 2, 4 or 8 bytes
            std::uint64_t value = INTERESTING[below(std::size(INTERESTING))];
            // Half of the time the value becomes its complement or, with 1 added, its negative: 1
            // turns into 0xFFFFFFFFFFFFFFFE or 0xFFFFFFFFFFFFFFFF.
            if (below(2) == 0) value = ~value + (below(2) == 0 ? 0 : 1);
            std::size_t size = std::size_t{1} << below(4);
            overwrite(data, &value, size);
            break;
        }
        case 6: { // a range erased
            std::size_t from = below(data.size()),
                        size = 1 + below(std::min<std::size_t>(data.size() - from, 64));
            data.erase(data.begin() + static_cast<std::ptrdiff_t>(from),
                       data.begin() + static_cast<std::ptrdiff_t>(from + size));
            break;
        }
        case 7: { // a range repeated
            std::size_t from = below(data.size()),
                        size = 1 + below(std::min<std::size_t>(data.size() - from, 64));
            std::vector<std::uint8_t> copy(data.begin() + static_cast<std::ptrdiff_t>(from),
                                           data.begin() + static_cast<std::ptrdiff_t>(from + size));
            std::size_t times = 1 + below(8);
            // The limit is tested before each insertion, so the last one may pass it: with a limit
            // of 100, 90 bytes and a range of 20 give 110, which mutate cuts back.
            for (std::size_t i = 0; i < times && data.size() < max_length_; ++i)
                insert(data, from, copy.data(), copy.size());
            break;
        }
        case 8: { // a range copied over another place
            std::size_t from = below(data.size()),
                        size = 1 + below(std::min<std::size_t>(data.size() - from, 64));
            // Source and destination may overlap, which the memcpy in overwrite does not allow,
            // hence the copy.
            std::vector<std::uint8_t> copy(data.begin() + static_cast<std::ptrdiff_t>(from),
                                           data.begin() + static_cast<std::ptrdiff_t>(from + size));
            overwrite(data, copy.data(), copy.size());
            break;
        }
        case 9: // cut short
            data.resize(below(data.size()));
            break;
        default: { // a small number added to a byte
            std::uint8_t& byte = data[below(data.size())];
            // Adds between -7 and 8, wrapping at 256: a drawn 0 turns 0x00 into 0xF9, and a drawn
            // 7 leaves the byte as it was.
            byte = static_cast<std::uint8_t>(byte + 1 + below(16) - 8);
            break;
        }
        }
    }

    std::mt19937_64 random_;
    std::size_t max_length_;
    const std::vector<std::string>& dictionary_;
};

// An empty corpus fails, so that a wrong path cannot pass as a successful test. The first finding
// ends the process inside run_once and leaves the later files untried.
int replay(const Target& target, const fs::path& folder) {
    auto files = corpus_files(folder);
    if (files.empty()) {
        std::cerr << "tessary_fuzz: the corpus " << folder << " is empty\n";
        return 1;
    }
    install_crash_handlers(folder);
    for (const fs::path& file : files) {
        current_input = read_file(file);
        run_once(target);
    }
    std::cout << "replay " << target.name << ": " << files.size() << " inputs, no finding\n";
    return 0;
}

// When runs is set, it alone decides the end and seconds is ignored.
struct RunOptions {
    double seconds = 20;
    std::optional<std::uint64_t> runs;
    std::uint64_t seed = 1;
    std::size_t max_length = 65536;
};

int fuzz(const Target& target, const fs::path& folder, const RunOptions& options) {
    std::vector<std::vector<std::uint8_t>> pool;
    for (const fs::path& file : corpus_files(folder))
        pool.push_back(read_file(file));
    if (pool.empty()) {
        std::cerr << "tessary_fuzz: the corpus " << folder << " is empty\n";
        return 1;
    }
    install_crash_handlers(folder);
    // Filled from the corpus first, so that a mutated input is kept only for an outcome that no
    // corpus file gives.
    std::unordered_set<Outcome> outcomes;
    for (const auto& input : pool) {
        current_input = input;
        outcomes.insert(run_once(target));
    }
    std::size_t seeds = pool.size();
    constexpr std::size_t MAX_POOL = 4096;

    Mutator mutator(options.seed, options.max_length, target.dictionary);
    // A second generator with a different seed chooses the parents, so that its draws do not
    // repeat the mutator's sequence.
    std::mt19937_64 pick(options.seed ^ 0x9E3779B97F4A7C15ull);
    auto start = std::chrono::steady_clock::now();
    auto until = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(options.seconds));
    std::uint64_t runs = 0;
    // Without a run count the clock is read only at every 64th run, so the loop can pass the
    // deadline until the next multiple of 64. With seconds at 0 the first test already ends it.
    while (options.runs ? runs < *options.runs
                        : (runs % 64 != 0 || std::chrono::steady_clock::now() < until)) {
        current_input = pool[pick() % pool.size()];
        mutator.mutate(current_input, pool);
        Outcome outcome = run_once(target);
        ++runs;
        // The outcome is recorded before the pool size is tested, so the reported count goes on
        // growing when the pool is full. A kept input becomes a parent and a splice source for
        // later rounds.
        if (outcomes.insert(outcome).second && pool.size() < MAX_POOL) pool.push_back(current_input);
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "fuzz " << target.name << ": " << runs << " runs in " << took << " s, seed " << options.seed
              << ", " << seeds << " seeds, " << pool.size() - seeds << " inputs kept, " << outcomes.size()
              << " outcomes, no finding\n";
    return 0;
}

int write_seeds(const Target& target, const fs::path& folder) {
    if (!target.seeds) {
        std::cerr << "tessary_fuzz: " << target.name << " has no built-in seeds\n";
        return 1;
    }
    fs::create_directories(folder);
    int number = 0;
    for (const std::string& seed : target.seeds()) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02d", ++number);
        std::ofstream(folder / name, std::ios::binary) << seed;
    }
    std::cout << "wrote " << number << " seeds into " << folder.string() << "\n";
    return 0;
}

int check(const fs::path& root) {
    std::set<std::string> folders, names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    int problems = 0;
    for (const Target& target : registry()) {
        names.insert(std::string(target.name));
        // A folder without a regular file counts as missing, because replay would fail on it.
        if (!folders.contains(std::string(target.name)) || corpus_files(root / target.name).empty()) {
            std::cerr << "the target " << target.name << " has no corpus in " << root << "\n";
            ++problems;
        }
    }
    for (const std::string& folder : folders) {
        if (!names.contains(folder)) {
            std::cerr << "the corpus folder " << folder << " belongs to no target\n";
            ++problems;
        }
    }
    if (problems == 0) std::cout << names.size() << " targets, each with its corpus\n";
    return problems == 0 ? 0 : 1;
}

int usage() {
    std::cerr << "usage: tessary_fuzz run|replay|seed TARGET CORPUS [--seconds S] [--runs N] [--seed N] "
                 "[--max-len BYTES]\n       tessary_fuzz check CORPUS_ROOT\n       tessary_fuzz list\n";
    return 2;
}

} // namespace

// find_target returns the first match, so a second target of the same name could never be run; it
// stops the program instead.
bool register_target(Target target) {
    for (const Target& known : registry())
        if (known.name == target.name) {
            std::fprintf(stderr, "two fuzz targets are named %s\n", std::string(target.name).c_str());
            std::abort();
        }
    registry().push_back(std::move(target));
    return true;
}

const std::vector<Target>& targets() {
    return registry();
}

// Pass an earlier result as seed to chain several parts, or a different number for each branch to
// keep equal texts apart. Empty bytes give the seed back unchanged. The cast matters where char is
// signed: 0xE9 would otherwise widen to 0xFFFFFFFFFFFFFFE9 and change the upper bits too.
Outcome hash_outcome(std::string_view bytes, Outcome seed) {
    for (char c : bytes)
        seed = (seed ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
    return seed;
}

} // namespace tessary::fuzz

int main(int argc, char** argv) {
    using namespace tessary::fuzz;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "list") {
        for (const Target& target : targets())
            std::cout << target.name << "\n";
        return 0;
    }
    if (args[0] == "check") return args.size() == 2 ? check(args[1]) : usage();
    if (args.size() < 3) return usage();
    const Target* target = find_target(args[1]);
    if (!target) return 2;
    fs::path corpus = args[2];
    if (args[0] == "replay") return replay(*target, corpus);
    if (args[0] == "seed") return write_seeds(*target, corpus);
    if (args[0] != "run") return usage();
    RunOptions options;
    // Options start after the three positional arguments and come as pairs of flag and value,
    // hence the step of 2.
    for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
        const std::string& flag = args[i];
        const std::string& value = args[i + 1];
        if (flag == "--seconds")
            options.seconds = std::stod(value);
        else if (flag == "--runs")
            options.runs = std::stoull(value);
        else if (flag == "--seed")
            options.seed = std::stoull(value);
        else if (flag == "--max-len")
            options.max_length = std::stoull(value);
        else
            return usage();
    }
    return fuzz(*target, corpus, options);
}
