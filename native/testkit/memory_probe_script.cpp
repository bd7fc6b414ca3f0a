/*
 * Runs a line-based script that fills a test memory, sets up a module, an evaluation context and a
 * run configuration, then calls machine code or ported routines over them and prints the answers.
 * run splits each line into words, line picks a handler by the first word, and the handler returns
 * nothing on success or a message that ends the script. Setup lines only change the probe's state,
 * so they must come before the lines that use it. Port and drive lines share port_run, which finds
 * a routine's reader by name and prepares the run they start.
 */
#include "memory_probe_script.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "accessor_port_lines.hpp"
#include "bonus_port_lines.hpp"
#include "build_run_port_lines.hpp"
#include "chain_port_lines.hpp"
#include "city_port_lines.hpp"
#include "club_eval_port_lines.hpp"
#include "club_form_port_lines.hpp"
#include "club_nation_port_lines.hpp"
#include "club_port_lines.hpp"
#include "contract_inputs_port_lines.hpp"
#include "date_port_lines.hpp"
#include "eligibility_port_lines.hpp"
#include "evaluator_terms_port_lines.hpp"
#include "finance_term_port_lines.hpp"
#include "gate1_port_lines.hpp"
#include "grade_port_lines.hpp"
#include "home_port_lines.hpp"
#include "hook_port_lines.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest_inputs_port_lines.hpp"
#include "interp_port_lines.hpp"
#include "known_class_port_lines.hpp"
#include "league_stage_port_lines.hpp"
#include "links_port_lines.hpp"
#include "manager_port_lines.hpp"
#include "modifier_port_lines.hpp"
#include "native_exec/machine.hpp"
#include "objectives_port_lines.hpp"
#include "oracle_entry_port_lines.hpp"
#include "oracle_port_lines.hpp"
#include "overlaid_memory.hpp"
#include "person_contract_port_lines.hpp"
#include "person_eval_port_lines.hpp"
#include "plausible_read.hpp"
#include "port_arguments.hpp"
#include "profile_port_lines.hpp"
#include "query_port_lines.hpp"
#include "rater_port_lines.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "recruit27/image.hpp"
#include "recruit27/imports.hpp"
#include "recruit27/paths.hpp"
#include "recruit27/run_args.hpp"
#include "relation_port_lines.hpp"
#include "rules_entry_port_lines.hpp"
#include "rules_port_lines.hpp"
#include "score_port_lines.hpp"
#include "secondary_port_lines.hpp"
#include "settings_port_lines.hpp"
#include "staff_port_lines.hpp"
#include "stage_port_lines.hpp"
#include "stage_position_port_lines.hpp"
#include "team_contract_port_lines.hpp"
#include "translating_profile.hpp"
#include "window_port_lines.hpp"

namespace tessary::testkit {

namespace {

using probe::decimal;
using probe::hex;
using probe::parse_number;
using probe::parse_unsigned;
using probe::Parsed;
using probe::port_answer;
using probe::single;
using probe::Words;

// The words are views into `line` and not copies, so they hold only while the caller leaves that
// text alone.
Words split(std::string_view line) {
    // The carriage return counts as a blank, so a script with Windows line ends does not leave one
    // stuck to its last word. The newline is not listed because std::getline has already removed
    // it.
    constexpr std::string_view blanks = " \t\r\v\f";
    Words words;
    std::size_t at = 0;
    // A stretch of blanks is skipped as one, so no word is ever empty. Later checks lean on this,
    // such as the size test in memory_line.
    while ((at = line.find_first_not_of(blanks, at)) != std::string_view::npos) {
        std::size_t end = line.find_first_of(blanks, at);
        // The last word may reach the end of the text with no blank after it.
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// A 64-bit argument: any unsigned value, or a negative one down to -2^63 (two's complement).
Parsed<std::uint64_t> parse_argument(std::string_view word) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    if (!number->negative) return number->magnitude;
    // 2^63 itself passes, because it is the magnitude of the lowest signed 64-bit value.
    if (number->magnitude > (std::uint64_t{1} << 63))
        return std::unexpected(fmt::format("{} does not fit in 64 bits", word));
    // Inverting and adding one is done in unsigned arithmetic, which wraps and does not overflow:
    // -1 has magnitude 1 and gives 0xffffffffffffffff.
    return ~number->magnitude + 1;
}

// A number, or base+N: the module base in force plus N.
Parsed<std::uint64_t> parse_address(std::string_view word, std::uint64_t module_base) {
    // With the starting module base, base+16 is 0x180000010. The base is the one in force when the
    // line runs, so a later module line does not move an address that was already worked out.
    if (word.starts_with("base+")) {
        auto offset = parse_unsigned(word.substr(5), "an offset from the base");
        if (!offset) return std::unexpected(offset.error());
        // Compares the offset with the room left above the base. Adding first would wrap to a low
        // address that looks valid.
        if (*offset > std::numeric_limits<std::uint64_t>::max() - module_base)
            return std::unexpected(fmt::format("{} passes the top of the address space", word));
        return module_base + *offset;
    }
    return parse_unsigned(word, "an address");
}

// An unsigned 32-bit number, such as an RVA.
Parsed<std::uint32_t> parse_u32(std::string_view word, std::string_view what) {
    auto value = parse_unsigned(word, what);
    if (!value) return std::unexpected(value.error());
    // The number is read in 64 bits and then narrowed, so 4294967295 passes and 4294967296 gets an
    // error where a bare cast would give 0. `what` names the value in the message.
    if (*value > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(fmt::format("{} does not fit in 32 bits ({})", what, word));
    return static_cast<std::uint32_t>(*value);
}

// A signed 32-bit number.
Parsed<std::int32_t> parse_i32(std::string_view word, std::string_view what) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    // The negative side reaches one further than the positive: -2147483648 passes and 2147483648
    // does not.
    std::uint64_t bound = number->negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (number->magnitude > bound)
        return std::unexpected(fmt::format("{} does not fit in 32 bits ({})", what, word));
    // The sign is applied in 64 bits, because the magnitude 2^31 does not fit a signed 32-bit
    // number before it is negated.
    return static_cast<std::int32_t>(number->negative ? -static_cast<std::int64_t>(number->magnitude)
                                                      : static_cast<std::int64_t>(number->magnitude));
}

// A comma-separated list, each item parsed by `item`.
template <class T, class Item> Parsed<std::vector<T>> parse_list(std::string_view word, const Item& item) {
    // The first item that fails ends the parse, so a caller gets the whole list or an error. A
    // word without commas is a list of one, and an empty piece, as in `1,,2`, is handed to `item`
    // and not skipped.
    std::vector<T> items;
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = word.find(',', at);
        auto parsed =
            item(word.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (!parsed) return std::unexpected(parsed.error());
        items.push_back(*parsed);
        // The last piece has no comma after it; this is the loop's only way out on success.
        if (comma == std::string_view::npos) return items;
        at = comma + 1;
    }
}

// One integer type of a memory line. `bytes` is the number of bytes written and, times 8, the
// width used for the range check.
struct IntegerType {
    std::string_view name;
    unsigned bytes;
    bool is_signed;
};

// Both is_memory_type and value_bytes walk this table, so a row here is enough to add an integer
// type. A width above 8 would not work, since integer_bytes calculates in 64 bits.
constexpr IntegerType INTEGER_TYPES[] = {
    {"u8", 1, false}, {"u16", 2, false}, {"u32", 4, false}, {"u64", 8, false},
    {"i8", 1, true},  {"i16", 2, true},  {"i32", 4, true},  {"i64", 8, true},
};

// The value's low bytes, little-endian, when it lies in the type's range.
Parsed<std::vector<std::uint8_t>> integer_bytes(const IntegerType& type, std::string_view word) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    unsigned bits = type.bytes * 8;
    // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart. For i8 these
    // steps give 255, then a positive limit of 127 and a negative limit of 128; for u8 the limits
    // are 255 and 0.
    std::uint64_t unsigned_max = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    std::uint64_t positive_max = type.is_signed ? unsigned_max >> 1 : unsigned_max;
    std::uint64_t negative_max = type.is_signed ? positive_max + 1 : 0;
    bool in_range = number->negative ? number->magnitude <= negative_max : number->magnitude <= positive_max;
    if (!in_range) return std::unexpected(fmt::format("{} is out of range for {}", word, type.name));
    // The value becomes two's complement in 64 bits and the loop keeps only the low bytes: -2 as
    // i16 is 0xfffffffffffffffe here and is stored as fe ff.
    std::uint64_t value = number->negative ? ~number->magnitude + 1 : number->magnitude;
    std::vector<std::uint8_t> bytes(type.bytes);
    for (unsigned i = 0; i < type.bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// A decimal number (such as -1.5 or 3.0e9) or nan, as the type's little-endian bytes.
template <class Float>
Parsed<std::vector<std::uint8_t>> float_bytes(std::string_view type, std::string_view word) {
    // The choice is made at compile time. An f32 goes through parse_single and not through
    // parse_double with a cast, which could round the number twice.
    Parsed<Float> value;
    if constexpr (sizeof(Float) == 4)
        value = probe::parse_single(word, type);
    else
        value = probe::parse_double(word, type);
    if (!value) return std::unexpected(value.error());
    // bit_cast keeps the bit pattern, where an ordinary cast would convert the number. 1.0 as f32
    // is 0x3f800000 and is stored as 00 00 80 3f.
    auto bits = std::bit_cast<std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>>(*value);
    std::vector<std::uint8_t> bytes(sizeof(Float));
    for (std::size_t i = 0; i < sizeof(Float); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

// An even number of hexadecimal digits without 0x: the bytes in order.
Parsed<std::vector<std::uint8_t>> hex_bytes(std::string_view word) {
    // -1 marks a character that is no digit. The test below looks for it before any result is used
    // as part of a byte.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // The length is tested together with the digits, so the loop can take pairs without passing
    // the end: `0aFF` gives 0a and ff, while `0af` is refused.
    bool hex =
        word.size() % 2 == 0 && std::all_of(word.begin(), word.end(), [&](char c) { return digit(c) >= 0; });
    if (!hex) return std::unexpected(fmt::format("\"{}\" is not an even number of hexadecimal digits", word));
    std::vector<std::uint8_t> bytes(word.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(digit(word[2 * i]) << 4 | digit(word[2 * i + 1]));
    return bytes;
}

// The bytes a memory line stores, or nothing when its first word names no memory type.
std::optional<Parsed<std::vector<std::uint8_t>>> value_bytes(std::string_view type, std::string_view word) {
    // The result has two layers: an empty optional means the type is unknown, and an error inside
    // it means the type is known but the word does not suit it.
    for (const auto& integer : INTEGER_TYPES)
        if (integer.name == type) return integer_bytes(integer, word);
    if (type == "f32") return float_bytes<float>(type, word);
    if (type == "f64") return float_bytes<double>(type, word);
    if (type == "bytes") return hex_bytes(word);
    return std::nullopt;
}

// Must accept the same names as value_bytes, because memory_line relies on this answer when it
// takes the value out of that function's optional.
bool is_memory_type(std::string_view word) {
    if (word == "f32" || word == "f64" || word == "bytes") return true;
    return std::any_of(std::begin(INTEGER_TYPES), std::end(INTEGER_TYPES),
                       [&](const IntegerType& type) { return type.name == word; });
}

// The module in force until a module or process line names another. With the size below it spans
// 0x180000000 up to 0x186000000.
constexpr std::uint64_t PROBE_MODULE_BASE = 0x180000000;
constexpr std::uint64_t PROBE_MODULE_SIZE = 0x6000000;

// A script's run: its memory and the module in force.
class MemoryProbe {
public:
    // Returns 0 when the whole script ran and 2 at the first line that fails; the lines after that
    // one are not run.
    int run(std::istream& script, std::ostream& out, std::ostream& err);

private:
    using Words = std::vector<std::string_view>;
    // Each runs one line; its error, if it has one.
    std::optional<std::string> line(const Words& words, std::ostream& out);
    // The handlers without an `out` only change the probe's state, and those with one print an
    // answer. A stopped call or an image that cannot be parsed counts as an answer and not as an
    // error.
    std::optional<std::string> memory_line(const Words& words);
    std::optional<std::string> module_line(const Words& words);
    std::optional<std::string> call_line(const Words& words, std::ostream& out);
    std::optional<std::string> classify_line(const Words& words, std::ostream& out);
    std::optional<std::string> image_line(const Words& words, std::ostream& out);
    std::optional<std::string> score_args_line(const Words& words, std::ostream& out);
    std::optional<std::string> facts_line(const Words& words);
    std::optional<std::string> stub_line(const Words& words);
    std::optional<std::string> template_line(const Words& words);
    std::optional<std::string> thread_line(const Words& words);
    std::optional<std::string> enumerate_line(const Words& words, std::ostream& out);
    std::optional<std::string> ctx_line(const Words& words);
    std::optional<std::string> translate_line(const Words& words);
    std::optional<std::string> port_line(const Words& words, std::ostream& out);
    // The run of the port line `words` (`port NAME ARGS`), once its arguments are read.
    std::optional<std::string> port_run(const Words& words, probe::PortRun& run);
    std::optional<std::string> choices_line(const Words& words);
    std::optional<std::string> drive_line(const Words& words, std::ostream& out);
    std::optional<std::string> build_line(const Words& words);
    std::optional<std::string> process_line(const Words& words);

    // What the lines read: the script's bytes, over the process of a process line when there was one.
    const reader::MemorySource& source() const {
        // Each line asks again, since a process line changes the answer. The reference points into
        // this object and goes bad when process_ is replaced, so it is not kept from one line to
        // the next.
        if (process_) return *process_;
        return memory_;
    }

    // Written by memory lines. It stays in use after a process line, which builds its overlay from
    // it.
    SegmentMemory memory_;
    // The bytes the memory lines wrote, which win over the process's.
    WrittenBytes written_;
    // Null until a process line succeeds. It is built from memory_ and written_ and declared after
    // them, so it is destroyed before they are.
    std::unique_ptr<OverlaidMemory> process_;
    // Whether a module line named the module, which a process line then leaves as it is.
    bool module_given_ = false;
    // Used for base+N addresses, for the page range of each machine and for the context of the
    // ported routines. Only module_line and process_line change the base and the size, and they do
    // so together.
    std::uint64_t module_base_ = PROBE_MODULE_BASE;
    std::uint64_t module_size_ = PROBE_MODULE_SIZE;
    // The run configuration of the enumerate lines.
    recruit27::ImageFacts facts_;
    // Empty means that no template line was given, which is not the same as a template of length
    // 0.
    std::optional<std::size_t> template_length_;
    // All three stay 0 until a thread line sets them together, and only enumerate lines read them.
    std::uint32_t main_thread_id_ = 0, tls_index_ = 0, tls_word_ = 0;
    // The port lines': their evaluation context (its module base is the module's when a port runs), the
    // translating profile a translate line installed, and the labels the script named, which its refusals
    // refer to until the run ends.
    interest27::native::EvalContext context_;
    // The active build profile is taken from this object, so it has to live for as long as that
    // profile is in force. A line that drops it first makes another profile active.
    std::unique_ptr<TranslatingProfile> translation_;
    // std::less<> allows a label to be looked up by string_view without building a string.
    std::set<std::string, std::less<>> labels_;
    // The oracle's prefix the port lines run with, none outside any enumeration.
    probe::Choices choices_;
    // Whether an interpreter line armed the interpreter for the port lines.
    bool interpreter_armed_ = false;
};

// How a run ended, as the call line answers it.
std::string result_text(const native_exec::Step<std::uint64_t>& result) {
    // A call that returns 42 prints `rax 0x2a`; one that did not finish prints `stop` and the
    // machine's reason.
    if (result) return fmt::format("rax {:#x}", *result);
    return "stop " + result.error().to_string();
}

// `count` is the number of words the line takes, its first word included, so words[count] is the
// first one too many. For `classify NAME X` the count is 2 and the message names X. Callers test
// for too few words themselves.
std::optional<std::string> extra_word(const Words& words, std::size_t count, std::string_view after) {
    if (words.size() > count) return fmt::format("unexpected word \"{}\" after {}", words[count], after);
    return std::nullopt;
}

} // namespace

std::optional<std::string> MemoryProbe::line(const Words& words, std::ostream& out) {
    // run passes on only lines with at least one word, so this index is valid.
    std::string_view kind = words[0];
    if (is_memory_type(kind)) return memory_line(words);
    if (kind == "module") return module_line(words);
    if (kind == "call") return call_line(words, out);
    if (kind == "classify") return classify_line(words, out);
    if (kind == "imports" || kind == "tls") return image_line(words, out);
    if (kind == "score_args") return score_args_line(words, out);
    if (kind == "facts") return facts_line(words);
    if (kind == "stub") return stub_line(words);
    if (kind == "template") return template_line(words);
    if (kind == "thread") return thread_line(words);
    if (kind == "enumerate") return enumerate_line(words, out);
    if (kind == "ctx") return ctx_line(words);
    if (kind == "translate") return translate_line(words);
    if (kind == "port") return port_line(words, out);
    if (kind == "choices") return choices_line(words);
    if (kind == "drive") return drive_line(words, out);
    if (kind == "build") return build_line(words);
    if (kind == "process") return process_line(words);
    if (kind == "interpreter") return probe::interpreter_line(words, interpreter_armed_);
    return fmt::format("unknown line type \"{}\"", kind);
}

std::optional<std::string> MemoryProbe::memory_line(const Words& words) {
    if (words.size() < 3) return fmt::format("{} needs an address and a value", words[0]);
    if (words.size() > 3) return fmt::format("unexpected word \"{}\" after the value", words[3]);
    // The address may be written base+N, using the module in force at this line.
    auto address = parse_address(words[1], module_base_);
    if (!address) return address.error();
    // The optional holds a result because line sends only names accepted by is_memory_type here.
    // What may still fail is the word itself, which the next test covers.
    auto bytes = *value_bytes(words[0], words[2]);
    if (!bytes) return bytes.error();
    // ~address is the number of bytes above the address, so the test needs no sum that could wrap.
    // A u16 at 0xfffffffffffffffe compares 1 with 1 and passes; one byte higher it compares 1 with
    // 0 and is refused. The size is at least 1, as no word is empty, so the subtraction cannot go
    // below zero.
    if (bytes->size() - 1 > ~*address)
        return fmt::format("{} bytes at {} pass the top of the address space", bytes->size(), words[1]);
    memory_.write(*address, *bytes);
    // Recorded along with the bytes themselves, so that an overlay on a process can tell what the
    // script wrote from what it left alone.
    written_.add(*address, bytes->size());
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::module_line(const Words& words) {
    if (words.size() < 3) return "module needs a base and a size";
    if (words.size() > 3) return fmt::format("unexpected word \"{}\" after the module's size", words[3]);
    auto base = parse_unsigned(words[1], "the module's base");
    if (!base) return base.error();
    auto size = parse_unsigned(words[2], "the module's size");
    if (!size) return size.error();
    // Other lines add the base and the size without a check of their own, so it is settled here
    // that the sum does not wrap. An end of exactly 2^64 - 1 is still accepted.
    if (*size > std::numeric_limits<std::uint64_t>::max() - *base)
        return "the module's end passes the top of the address space";
    // Reached only with two good numbers. A module line may also follow a process line and then
    // replaces the module that was found there.
    module_base_ = *base;
    module_size_ = *size;
    module_given_ = true;
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::call_line(const Words& words, std::ostream& out) {
    if (words.size() < 2) return "call needs an address";
    auto entry = parse_address(words[1], module_base_);
    if (!entry) return entry.error();
    std::vector<std::uint64_t> arguments;
    // The arguments go to the machine in the order written. They are plain numbers, negatives
    // included; only the entry goes through parse_address.
    for (std::size_t i = 2; i < words.size(); ++i) {
        auto argument = parse_argument(words[i]);
        if (!argument) return argument.error();
        arguments.push_back(*argument);
    }
    // A fresh machine over a fresh page source of the memory as it stands: nothing carries over from one
    // call to the next. An empty wall, hooks that decline every address.
    native_exec::PageSource pages(source(), module_base_, module_base_ + module_size_);
    native_exec::Machine machine(pages, 0, 0, native_exec::DEFAULT_BUDGET);
    native_exec::NoHooks hooks;
    // A call that stops is printed like one that returns, and the script goes on with its next
    // line.
    out << result_text(machine.call(*entry, arguments, hooks)) << '\n';
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::classify_line(const Words& words, std::ostream& out) {
    if (words.size() < 2) return "classify needs a name";
    if (auto extra = extra_word(words, 2, "the name")) return extra;
    // The cast makes the stream print a number, whatever type lies under the family.
    out << "family " << static_cast<unsigned>(recruit27::classify_import(words[1])) << '\n';
    return std::nullopt;
}

// The image reader with this memory as both its readers.
std::optional<std::string> MemoryProbe::image_line(const Words& words, std::ostream& out) {
    // One handler serves both `imports` and `tls`: they take the same single word and differ only
    // in what they ask of the image.
    if (words.size() < 2) return fmt::format("{} needs the module's base", words[0]);
    if (auto extra = extra_word(words, 2, "the base")) return extra;
    auto base = parse_address(words[1], module_base_);
    if (!base) return base.error();
    if (words[0] == "imports") {
        auto imports = recruit27::parse_game_image_imports(source(), source(), *base);
        if (!imports) {
            // A parse failure is printed as a `failed` answer and not returned as an error, so the
            // script goes on.
            out << "failed " << imports.error() << '\n';
            return std::nullopt;
        }
        out << "imports";
        for (const auto& [address, family] : *imports)
            out << fmt::format(" {:#x}:{}", address, family);
        out << '\n';
        return std::nullopt;
    }
    auto tls = recruit27::parse_game_image_tls(source(), *base);
    if (!tls) {
        out << "failed " << tls.error() << '\n';
        return std::nullopt;
    }
    // The length comes first, so an empty template can still be told from a failure. Three bytes
    // 1, 2 and 255 print as `tls 3 0102ff`, each byte with two digits so that the text can be cut
    // up again.
    out << "tls " << tls->size() << ' ';
    for (std::uint8_t byte : *tls)
        out << fmt::format("{:02x}", byte);
    out << '\n';
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::score_args_line(const Words& words, std::ostream& out) {
    // Six words in all: the line's name, the candidate and the four context words.
    if (words.size() < 6) return "score_args needs a candidate and the four words of the search context";
    if (auto extra = extra_word(words, 6, "the search context")) return extra;
    std::uint64_t values[5];
    for (std::size_t i = 0; i < 5; ++i) {
        auto value = parse_argument(words[1 + i]);
        if (!value) return value.error();
        values[i] = *value;
    }
    native_exec::PageSource pages(source(), module_base_, module_base_ + module_size_);
    native_exec::Machine machine(pages, 0, 0, native_exec::DEFAULT_BUDGET);
    // values[0] is the candidate and the other four fill the search context in the order written.
    // Building the arguments can itself stop, which is then printed as a stopped call would be.
    auto arguments =
        recruit27::score_arguments(machine, values[0], {values[1], values[2], values[3], values[4]});
    if (!arguments) {
        out << "stop " << arguments.error().to_string() << '\n';
        return std::nullopt;
    }
    out << "args";
    for (std::uint64_t argument : *arguments)
        out << fmt::format(" {:#x}", argument);
    out << '\n';
    return std::nullopt;
}

// Nothing runs here: the line changes facts_, which later enumerate lines copy. A repeated `never`
// or `plain` line adds one more RVA, while a repeat of another kind replaces the earlier value.
std::optional<std::string> MemoryProbe::facts_line(const Words& words) {
    if (words.size() < 3) return "facts needs a kind and an RVA";
    std::string_view kind = words[1];
    // The wall takes two RVAs, so it is handled before the check below, which allows just one.
    // Both are parsed before either is stored.
    if (kind == "wall") {
        if (words.size() < 4) return "facts wall needs a start and an end";
        if (auto extra = extra_word(words, 4, "the wall's end")) return extra;
        auto start = parse_u32(words[2], "the wall's start");
        if (!start) return start.error();
        auto end = parse_u32(words[3], "the wall's end");
        if (!end) return end.error();
        facts_.wall_start = *start;
        facts_.wall_end = *end;
        return std::nullopt;
    }
    if (auto extra = extra_word(words, 3, "the RVA")) return extra;
    auto value = parse_u32(words[2], "an RVA");
    if (!value) return value.error();
    if (kind == "alloc")
        facts_.alloc_rva = *value;
    else if (kind == "identity")
        facts_.identity_rva = *value;
    else if (kind == "draw")
        facts_.draw_rva = *value;
    else if (kind == "tls_flag")
        facts_.tls_flag_rva = *value;
    else if (kind == "never")
        facts_.never_run.push_back(*value);
    else if (kind == "plain")
        facts_.plain_stubs.push_back(*value);
    else
        return fmt::format("unknown facts kind \"{}\"", kind);
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::stub_line(const Words& words) {
    using Kind = recruit27::StubSpec::Kind;
    if (words.size() < 3) return "stub needs a kind and an RVA";
    // Filled in step by step and added to facts_ only at the end, so a line that fails halfway
    // leaves no partial stub. The first three words mean the same for each kind; value, bool and
    // int then go on with `options LIST`, and branch with two RVAs.
    recruit27::StubSpec stub;
    std::string_view kind = words[1];
    auto rva = parse_u32(words[2], "the stub's RVA");
    if (!rva) return rva.error();
    stub.rva = *rva;
    auto rvas = [](std::string_view word) { return parse_u32(word, "a call site's RVA"); };
    // The words after the RVA: `options LIST`, then what the kind takes.
    auto options = [&](bool widened_32) -> std::optional<std::string> {
        // The keyword stands at index 3 and its list at index 4, so whatever a kind takes beyond
        // its options starts at index 5.
        if (words.size() < 5 || words[3] != "options")
            return fmt::format("stub {} needs options O1,O2,...", kind);
        auto item = [&](std::string_view word) -> Parsed<std::uint64_t> {
            // An int stub's option has to fit in unsigned 32 bits and is widened with zeros, so
            // 4294967295 stays 0xffffffff. The other kinds take 64 bits and negatives, so there -1
            // becomes 0xffffffffffffffff.
            if (widened_32) return parse_u32(word, "an int stub's option");
            return parse_argument(word);
        };
        auto list = parse_list<std::uint64_t>(words[4], item);
        if (!list) return list.error();
        stub.options = std::move(*list);
        return std::nullopt;
    };
    if (kind == "value") {
        stub.kind = Kind::ValueStub;
        if (auto error = options(false)) return error;
        // `memo` may be left out, and the flag then keeps the value StubSpec gives it. When a
        // sixth word is there it has to be `memo`, and the check after this block refuses anything
        // beyond it.
        if (words.size() > 5) {
            if (words[5] != "memo") return fmt::format("unexpected word \"{}\" after the options", words[5]);
            stub.memo = true;
        }
        if (auto extra = extra_word(words, 6, "memo")) return extra;
    } else if (kind == "bool") {
        stub.kind = Kind::BoolStub;
        if (auto error = options(false)) return error;
        // The sites are required: with the keyword at index 5 and its list at 6 the line has
        // exactly seven words.
        if (words.size() < 7 || words[5] != "sites")
            return "stub bool needs sites S1,S2,... after its options";
        if (auto extra = extra_word(words, 7, "the sites")) return extra;
        auto sites = parse_list<std::uint32_t>(words[6], rvas);
        if (!sites) return sites.error();
        stub.bool_call_sites = std::move(*sites);
    } else if (kind == "branch") {
        stub.kind = Kind::BranchStub;
        // A branch stub has no options list. The two RVAs follow the stub's own directly, at
        // indexes 3 and 4.
        if (words.size() < 5) return "stub branch needs a taken and a fall RVA";
        if (auto extra = extra_word(words, 5, "the fall RVA")) return extra;
        auto taken = parse_u32(words[3], "the taken RVA");
        if (!taken) return taken.error();
        auto fall = parse_u32(words[4], "the fall RVA");
        if (!fall) return fall.error();
        stub.taken = *taken;
        stub.fall = *fall;
    } else if (kind == "int") {
        stub.kind = Kind::IntStub;
        if (auto error = options(true)) return error;
        if (words.size() < 7 || words[5] != "sites")
            return "stub int needs sites RVA:CHECK:LIMIT,... after its options";
        if (auto extra = extra_word(words, 7, "the sites")) return extra;
        auto site = [](std::string_view word) -> Parsed<recruit27::IntCallSite> {
            std::size_t first = word.find(':');
            // The second search is skipped when there is no first colon: npos + 1 is 0, so it
            // would begin again at the front. In `100:5:-1` the colons are at 3 and 5, which gives
            // RVA 100, check 5 and limit -1.
            std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
            if (second == std::string_view::npos)
                return std::unexpected(fmt::format("\"{}\" is not RVA:CHECK:LIMIT", word));
            auto rva = parse_u32(word.substr(0, first), "a call site's RVA");
            if (!rva) return std::unexpected(rva.error());
            auto check = parse_u32(word.substr(first + 1, second - first - 1), "a call site's check");
            if (!check) return std::unexpected(check.error());
            // Only the limit is signed. It takes the rest of the text, so anything after a third
            // colon is left for parse_i32 to judge.
            auto limit = parse_i32(word.substr(second + 1), "a call site's limit");
            if (!limit) return std::unexpected(limit.error());
            return recruit27::IntCallSite{*rva, *check, *limit};
        };
        auto sites = parse_list<recruit27::IntCallSite>(words[6], site);
        if (!sites) return sites.error();
        stub.int_call_sites = std::move(*sites);
    } else {
        return fmt::format("unknown stub kind \"{}\"", kind);
    }
    facts_.stubs.push_back(std::move(stub));
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::template_line(const Words& words) {
    if (words.size() < 2) return "template needs a length";
    if (auto extra = extra_word(words, 2, "the length")) return extra;
    auto length = parse_unsigned(words[1], "the template's length");
    if (!length) return length.error();
    // Exactly 1048576 bytes still pass. Each enumerate line allocates a vector of this length, so
    // the limit bounds that allocation too.
    if (*length > (std::uint64_t{1} << 20))
        return fmt::format("a template of {} bytes is too long", words[1]);
    template_length_ = static_cast<std::size_t>(*length);
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::thread_line(const Words& words) {
    if (words.size() < 4) return "thread needs the main thread's id, the TLS index and the TLS word";
    if (auto extra = extra_word(words, 4, "the TLS word")) return extra;
    // Collected first and stored together below, so the three fields come from one line. `what`
    // has the same index as the values and names the one that failed.
    std::uint32_t values[3];
    constexpr std::string_view what[3] = {"the main thread's id", "the TLS index", "the TLS word"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = parse_u32(words[1 + i], what[i]);
        if (!value) return value.error();
        values[i] = *value;
    }
    main_thread_id_ = values[0];
    tls_index_ = values[1];
    tls_word_ = values[2];
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::enumerate_line(const Words& words, std::ostream& out) {
    if (words.size() < 2) return "enumerate needs an entry RVA";
    // An RVA and not an address, unlike the entry of a call line, so base+N is not used here.
    auto entry = parse_u32(words[1], "the entry RVA");
    if (!entry) return entry.error();
    std::vector<std::uint64_t> arguments;
    for (std::size_t i = 2; i < words.size(); ++i) {
        auto argument = parse_argument(words[i]);
        if (!argument) return argument.error();
        arguments.push_back(*argument);
    }
    // Nothing shared with another line but the memory (which this line does not change).
    std::shared_ptr<const reader::MemorySource> memory(&source(), [](const reader::MemorySource*) {});
    // The deleter of `memory` does nothing, because the source belongs to the probe. The shared
    // pointer only gives it the form the configuration wants and must not be kept once this
    // function has returned.
    recruit27::RunConfig config;
    // A copy, so facts and stub lines further down the script affect only later enumerations.
    config.image = std::make_shared<const recruit27::ImageFacts>(facts_);
    config.memory = memory;
    config.pages =
        std::make_shared<const native_exec::PageSource>(source(), module_base_, module_base_ + module_size_);
    // A module without a readable import directory has no modelled imports.
    auto imports = recruit27::parse_game_image_imports(source(), source(), module_base_);
    config.imports =
        std::make_shared<const recruit27::ImportMap>(imports ? std::move(*imports) : recruit27::ImportMap{});
    config.module_base = module_base_;
    // Without a template line the field is left as RunConfig makes it. With one, the template is
    // that many zero bytes.
    if (template_length_)
        config.tls_template = std::make_shared<const std::vector<std::uint8_t>>(*template_length_, 0);
    // These two numbers bound the enumeration. The answer says `truncated` or `complete`, so a
    // script can tell a cut list from a full one.
    config.max_paths = 64;
    config.max_pass_outcomes = 256;
    config.main_thread_id = main_thread_id_;
    config.tls_index = tls_index_;
    config.tls_word = tls_word_;
    // Gives the same arguments each time it is called. It holds them by reference, so it must not
    // outlive this function.
    recruit27::ArgumentBuilder builder =
        [&arguments](native_exec::Machine&) -> native_exec::Step<std::vector<std::uint64_t>> {
        return arguments;
    };
    recruit27::Enumeration enumeration = recruit27::enumerate_paths(config, *entry, {}, {}, builder);
    // Two paths that return 1 and 0, with nothing cut off, print as `enumeration 2 complete | rax
    // 0x1 | rax 0x0`.
    out << "enumeration " << enumeration.outcomes.size()
        << (enumeration.truncated ? " truncated" : " complete");
    for (const auto& outcome : enumeration.outcomes)
        out << " | " << result_text(outcome.result);
    out << '\n';
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::ctx_line(const Words& words) {
    if (words.size() < 9) return "ctx needs PERSON CLUB RATER DAY YEAR FLAGS MODE CLUB_LEVEL";
    if (auto extra = extra_word(words, 9, "the club level")) return extra;
    constexpr std::string_view what[8] = {"the person", "the club",  "the rater", "the day",
                                          "the year",   "the flags", "the mode",  "the club level"};
    // `what`, `bounds` and `values` share an index, which is the word's position less one: index 3
    // is the day, so 65535 passes and 65536 is refused.
    constexpr std::uint64_t bounds[8] = {
        ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, 0xffff, 0xffff, 0xffff, 0xff, 0xff};
    std::uint64_t values[8];
    for (std::size_t i = 0; i < 8; ++i) {
        auto value = parse_unsigned(words[1 + i], what[i]);
        if (!value) return value.error();
        if (*value > bounds[i]) return fmt::format("{} is out of range ({})", what[i], words[1 + i]);
        values[i] = *value;
    }
    // Reached only when all eight values are within their bounds, so the casts below lose nothing.
    // The values stay in force for port and drive lines until the next ctx line.
    context_.person = values[0];
    context_.club = values[1];
    context_.rater = values[2];
    context_.day = static_cast<std::uint16_t>(values[3]);
    context_.year = static_cast<std::uint16_t>(values[4]);
    context_.flags = static_cast<std::uint16_t>(values[5]);
    context_.mode = static_cast<std::uint8_t>(values[6]);
    context_.club_level = static_cast<std::uint8_t>(values[7]);
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::translate_line(const Words& words) {
    namespace ported = interest27::native;
    // `off` counts only when it is the sole word after translate; in a longer line it is taken for
    // a pair and refused for its missing colon. The reference profile is made active before the
    // translation is destroyed.
    if (words.size() == 2 && words[1] == "off") {
        ported::active_build_profile().set(ported::reference_build_profile());
        translation_.reset();
        return std::nullopt;
    }
    // All pairs are parsed before a profile is built, so a bad one leaves the profile in force as
    // it was.
    std::vector<ported::RvaPair> pairs;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::size_t colon = words[i].find(':');
        if (colon == std::string_view::npos)
            return fmt::format("\"{}\" is not REFERENCE_RVA:BUILD_RVA", words[i]);
        auto reference = parse_unsigned(words[i].substr(0, colon), "a reference RVA");
        if (!reference) return reference.error();
        auto running = parse_unsigned(words[i].substr(colon + 1), "a running-build RVA");
        if (!running) return running.error();
        pairs.push_back({*reference, *running});
    }
    std::unique_ptr<TranslatingProfile> profile;
    try {
        // The constructor reports a bad list by throwing, and the exception is turned into a
        // message here because handlers return their errors as text. Nothing has been switched at
        // this point.
        profile = std::make_unique<TranslatingProfile>(std::move(pairs), "memory_probe translation");
    } catch (const std::invalid_argument&) {
        return "translate repeats an RVA";
    }
    // The new profile is in force before the one it replaces goes.
    ported::active_build_profile().set(profile->profile());
    translation_ = std::move(profile);
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::port_line(const Words& words, std::ostream& out) {
    probe::PortRun run;
    // port_run only prepares the run. It starts on the next line, with the choices in force at
    // that moment.
    if (auto error = port_run(words, run)) return error;
    out << probe::run_port(words[1], run, choices_) << '\n';
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::choices_line(const Words& words) {
    if (words.size() < 2) return "choices needs option indexes I1,I2,..., - or off";
    if (auto extra = extra_word(words, 2, "the choices")) return extra;
    auto choices = probe::parse_choices(words[1]);
    if (!choices) return choices.error();
    // Replaces the earlier choices for all port lines that follow, up to the next choices line.
    choices_ = std::move(*choices);
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::drive_line(const Words& words, std::ostream& out) {
    if (words.size() < 3 || words[1] != "port") return "drive needs port ROUTINE ARGUMENTS";
    // Drops the leading `drive`, so port_run finds each word at the index it has on a port line:
    // `drive port club_city 5` becomes port, club_city and 5.
    const Words port(words.begin() + 1, words.end());
    probe::PortRun run;
    if (auto error = port_run(port, run)) return error;
    // drive_port receives the run alone; choices_ is for port lines and plays no part here.
    out << probe::drive_port(run) << '\n';
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::port_run(const Words& words, probe::PortRun& run) {
    namespace ported = interest27::native;
    if (words.size() < 2) return "port needs a routine";
    std::string_view routine = words[1];
    probe::PortArguments args(words, labels_);
    // The runs below hold this source by reference and start after this function has returned, so
    // it has to be the probe's own object and never a local copy.
    const reader::MemorySource& source = this->source();
    // Works on a copy, so context_ keeps just what the ctx line gave. The base is filled in for
    // each run, which lets a module line after the ctx line still take effect.
    ported::EvalContext context = context_;
    context.module_base = module_base_;
    // Each routine's arguments are read before it runs, in the order it takes them.
    auto typed = [&](auto read, auto print) {
        // Covers the routines that take an address and a label. The two are read in separate
        // statements because each call takes the next word, and the order has to be that of the
        // line.
        std::uint64_t address = args.u64("an address");
        ported::Refusal label = args.label();
        run = [&source, read, print, address, label] {
            return port_answer(read(source, address, label), print);
        };
    };
    // Gate 1's routines, the score, rater, club, modifier and hook routines from their tables;
    // the access layer's and the translation's here.
    if (auto gate1 = probe::gate1_port_reader(routine)) {
        // A table answers null for a name it lacks, so the tables are asked one after the other
        // and the first that has the name wins. Were a name in two of them, the earlier one would
        // be used. Each reader gets the arguments and a scope made of the memory's address and the
        // completed context.
        run = gate1(args, {&source, context});
    } else if (auto score = probe::score_port_reader(routine)) {
        run = score(args, {&source, context});
    } else if (auto rater = probe::rater_port_reader(routine)) {
        run = rater(args, {&source, context});
    } else if (auto club = probe::club_port_reader(routine)) {
        run = club(args, {&source, context});
    } else if (auto modifier = probe::modifier_port_reader(routine)) {
        run = modifier(args, {&source, context});
    } else if (auto hook = probe::hook_port_reader(routine)) {
        run = hook(args, {&source, context});
    } else if (auto chain = probe::chain_port_reader(routine)) {
        run = chain(args, {&source, context});
    } else if (auto profile = probe::profile_port_reader(routine)) {
        run = profile(args, {&source, context});
    } else if (auto oracle = probe::oracle_port_reader(routine)) {
        run = oracle(args, {&source, context});
    } else if (auto date = probe::date_port_reader(routine)) {
        run = date(args, {&source, context});
    } else if (auto known_class = probe::known_class_port_reader(routine)) {
        run = known_class(args, {&source, context});
    } else if (auto build_run = probe::build_run_port_reader(routine)) {
        run = build_run(args, {&source, context});
    } else if (auto relation = probe::relation_port_reader(routine)) {
        run = relation(args, {&source, context});
    } else if (auto grade = probe::grade_port_reader(routine)) {
        run = grade(args, {&source, context});
    } else if (auto accessor = probe::accessor_port_reader(routine)) {
        run = accessor(args, {&source, context});
    } else if (auto interp = probe::interp_port_reader(routine)) {
        run = interp(args, {&source, context});
    } else if (auto rules = probe::rules_port_reader(routine)) {
        run = rules(args, {&source, context});
    } else if (auto rules_entry = probe::rules_entry_port_reader(routine)) {
        run = rules_entry(args, {&source, context});
    } else if (auto staff = probe::staff_port_reader(routine)) {
        run = staff(args, {&source, context});
    } else if (auto window = probe::window_port_reader(routine)) {
        run = window(args, {&source, context});
    } else if (auto manager = probe::manager_port_reader(routine)) {
        run = manager(args, {&source, context});
    } else if (auto query = probe::query_port_reader(routine)) {
        run = query(args, {&source, context});
    } else if (auto stage = probe::stage_port_reader(routine)) {
        run = stage(args, {&source, context});
    } else if (auto settings = probe::settings_port_reader(routine)) {
        run = settings(args, {&source, context});
    } else if (auto stage_position = probe::stage_position_port_reader(routine)) {
        run = stage_position(args, {&source, context});
    } else if (auto links = probe::links_port_reader(routine)) {
        run = links(args, {&source, context});
    } else if (auto league_stage = probe::league_stage_port_reader(routine)) {
        run = league_stage(args, {&source, context});
    } else if (auto objectives = probe::objectives_port_reader(routine)) {
        run = objectives(args, {&source, context});
    } else if (auto home = probe::home_port_reader(routine)) {
        run = home(args, {&source, context});
    } else if (auto finance_term = probe::finance_term_port_reader(routine)) {
        run = finance_term(args, {&source, context});
    } else if (auto club_form = probe::club_form_port_reader(routine)) {
        run = club_form(args, {&source, context});
    } else if (auto secondary = probe::secondary_port_reader(routine)) {
        run = secondary(args, {&source, context});
    } else if (auto eligibility = probe::eligibility_port_reader(routine)) {
        run = eligibility(args, {&source, context});
    } else if (auto city = probe::city_port_reader(routine)) {
        run = city(args, {&source, context});
    } else if (auto club_nation = probe::club_nation_port_reader(routine)) {
        run = club_nation(args, {&source, context});
    } else if (auto team_contract = probe::team_contract_port_reader(routine)) {
        run = team_contract(args, {&source, context});
    } else if (auto evaluator_terms = probe::evaluator_terms_port_reader(routine)) {
        run = evaluator_terms(args, {&source, context});
    } else if (auto contract_inputs = probe::contract_inputs_port_reader(routine)) {
        run = contract_inputs(args, {&source, context});
    } else if (auto bonus = probe::bonus_port_reader(routine)) {
        run = bonus(args, {&source, context});
    } else if (auto person_eval = probe::person_eval_port_reader(routine)) {
        run = person_eval(args, {&source, context});
    } else if (auto club_eval = probe::club_eval_port_reader(routine)) {
        run = club_eval(args, {&source, context});
    } else if (auto oracle_entry = probe::oracle_entry_port_reader(routine)) {
        run = oracle_entry(args, {&source, context});
    } else if (auto interest_inputs = probe::interest_inputs_port_reader(routine)) {
        run = interest_inputs(args, {&source, context});
    } else if (auto person_contract = probe::person_contract_port_reader(routine)) {
        run = person_contract(args, {&source, context});
    } else if (routine == "read_u8") {
        typed(ported::read_u8, [](std::uint8_t v) { return decimal(v); });
    } else if (routine == "read_u16") {
        typed(ported::read_u16, [](std::uint16_t v) { return decimal(v); });
    } else if (routine == "read_u32") {
        typed(ported::read_u32, [](std::uint32_t v) { return decimal(v); });
    } else if (routine == "read_u64") {
        typed(ported::read_u64, [](std::uint64_t v) { return decimal(v); });
    } else if (routine == "read_f32") {
        typed(ported::read_f32, single);
    } else if (routine == "read_pair") {
        // An empty result prints `none`, which keeps it apart from a pair whose value is 0.
        typed(ported::read_pair, [](std::optional<std::uint64_t> v) { return v ? hex(*v) : "none"; });
    } else if (routine == "read_vector") {
        std::uint64_t address = args.u64("an address");
        std::uint64_t element_size = args.u64("an element size");
        ported::Refusal label = args.label();
        // A size of 0 is refused before the routine can run. The error test comes first so that,
        // when an argument has already failed, the check at the end reports that failure and not
        // this one.
        if (!args.error() && element_size == 0) return "read_vector needs an element size above 0";
        run = [&source, address, element_size, label] {
            return port_answer(ported::read_vector(source, address, element_size, label),
                               [](ported::GameVector v) { return hex(v.begin) + ' ' + decimal(v.count); });
        };
    } else if (routine == "virtual_base") {
        std::uint64_t object = args.u64("an object");
        std::uint64_t vbptr_offset = args.u64("a vbptr offset");
        std::uint64_t table_offset = args.u64("a table offset");
        ported::Refusal label = args.label();
        run = [&source, object, vbptr_offset, table_offset, label] {
            return port_answer(ported::virtual_base(source, object, vbptr_offset, table_offset, label), hex);
        };
    } else if (routine == "virtual_target") {
        std::uint64_t object = args.u64("an object");
        std::uint64_t slot = args.u64("a slot offset");
        ported::Refusal label = args.label();
        // A local copy, so the run captures a plain number and not the probe.
        std::uint64_t base = module_base_;
        run = [&source, object, slot, base, label] {
            return port_answer(ported::virtual_target(source, object, slot, base, label), hex);
        };
    } else if (routine == "expect_virtual_target") {
        std::uint64_t object = args.u64("an object");
        std::uint64_t slot = args.u64("a slot offset");
        std::uint64_t expected = args.u64("an expected RVA");
        ported::Refusal label = args.label();
        std::uint64_t base = module_base_;
        run = [&source, object, slot, base, expected, label] {
            // Success carries no value here, so the printer takes no argument and answers a fixed
            // word.
            return port_answer(ported::expect_virtual_target(source, object, slot, base, expected, label),
                               [] { return std::string("none"); });
        };
    } else if (routine == "person_vbase4" || routine == "person_id_e8" || routine == "resolve_link") {
        std::uint64_t object = args.u64(routine == "resolve_link" ? "a link" : "a person");
        // The three routines take the same arguments and their results print the same way, so one
        // pointer to the chosen routine serves the single run below.
        auto call = routine == "person_vbase4"  ? ported::person_vbase4
                    : routine == "person_id_e8" ? ported::person_id_e8
                                                : ported::resolve_link;
        run = [&source, call, object] { return port_answer(call(source, object), hex); };
    } else if (routine == "person_age") {
        std::uint64_t person = args.u64("a person");
        // The date comes from the line itself, so this routine does not depend on a ctx line.
        std::uint16_t day = args.u16("today's day");
        std::uint16_t year = args.u16("today's year");
        std::uint64_t base = module_base_;
        run = [&source, person, base, day, year] {
            return port_answer(ported::person_age(source, person, base, day, year),
                               [](std::uint8_t v) { return decimal(v); });
        };
    } else if (routine == "person_age_in_context") {
        // Unlike person_age, this one is given the context copy in place of a day and a year, so a
        // ctx line has to come first for the date to be the wanted one.
        std::uint64_t sub_object = args.u64("a person sub-object");
        run = [&source, sub_object, context] {
            return port_answer(ported::person_age_in_context(source, sub_object, context),
                               [](std::uint8_t v) { return decimal(v); });
        };
    } else if (routine == "to_build_rva" || routine == "to_reference_rva") {
        std::uint64_t rva = args.u64("an RVA");
        auto translate = routine == "to_build_rva" ? ported::to_build_rva : ported::to_reference_rva;
        // The translation gives a plain number and not a result that may be refused, so
        // port_answer is left out and the word `value` is written by hand.
        run = [translate, rva] { return "value " + hex(translate(rva)); };
    } else {
        return fmt::format("unknown routine \"{}\"", routine);
    }
    // The readers do not stop at a bad word: args keeps the error, and it is tested once here
    // after all the words were read. A run built from such words is never started, since both
    // callers return when this function reports an error.
    if (auto error = args.error()) return error;
    // Done after the argument check, so only a run with good arguments is wrapped. The armed run
    // takes the place of the plain one, for drive lines as well as port lines.
    if (interpreter_armed_) {
        auto armed = probe::armed_run(source, module_base_, module_size_, std::move(run));
        if (!armed) return armed.error();
        run = std::move(*armed);
    }
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::build_line(const Words& words) {
    if (words.size() < 2) return "build needs 27.1.0 or reference";
    if (auto extra = extra_word(words, 2, "the build")) return extra;
    const interest27::native::BuildProfile* profile = probe::compiled_in_profile_named(words[1]);
    if (profile == nullptr) return fmt::format("unknown build \"{}\" (27.1.0 or reference)", words[1]);
    // The named profile is made active first, and only then is a translation from an earlier line
    // dropped. Build and translate lines replace each other, so the later one wins.
    interest27::native::active_build_profile().set(*profile);
    translation_.reset();
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::process_line(const Words& words) {
    if (words.size() < 2) return "process needs a process id";
    if (auto extra = extra_word(words, 2, "the process id")) return extra;
    auto pid = parse_u32(words[1], "the process id");
    if (!pid) return pid.error();
    // Opened before the module is looked for, so a process that cannot be read is reported as
    // such.
    auto opened = reader::open_game_process(*pid);
    if (!opened) return fmt::format("process {} cannot be read: {}", *pid, opened.error());
    // A module named by the script wins and the process is not searched. A module found here does
    // not set module_given_, so a second process line searches again in its own process.
    if (!module_given_) {
        auto module = reader::find_game_module(*pid, "game_plugin.dll");
        if (!module)
            return fmt::format("process {} has no game_plugin.dll; a module line before this one names the "
                               "module",
                               *pid);
        module_base_ = module->base;
        module_size_ = module->size;
    }
    // Put in place last, once both the process and the module are known. From here on source()
    // answers with the overlay.
    process_ = std::make_unique<OverlaidMemory>(memory_, written_, std::move(*opened));
    return std::nullopt;
}

int MemoryProbe::run(std::istream& script, std::ostream& out, std::ostream& err) {
    // The script's thread starts on the reference build and is handed back on the profile it had.
    interest27::native::ScopedBuildProfile reference(interest27::native::reference_build_profile());
    // The words of a line are views into this buffer, which the next std::getline overwrites, so a
    // handler has to copy or convert whatever it keeps.
    std::string text;
    // `number` also goes up for blank and comment lines, so an error gives the line's true place
    // in the script.
    for (std::uint64_t number = 1; std::getline(script, text); ++number) {
        Words words = split(text);
        // The test for no words comes first, since words[0] needs one. Only a # at the start of
        // the first word makes a comment; later in a line it is part of an ordinary word.
        if (words.empty() || words[0].starts_with('#')) continue;
        if (auto error = line(words, out)) {
            // Flushed before the error is written, so the answers come first when both streams end
            // up in the same place.
            out.flush();
            err << "error " << number << ": " << *error << '\n';
            return 2;
        }
    }
    return 0;
}

int run_memory_probe_script(std::istream& script, std::ostream& out, std::ostream& err) {
    // Each script gets a new probe, so its memory, module, context and labels start afresh. The
    // probe also outlives run, whose scoped profile puts the caller's profile back before
    // translation_ is destroyed.
    MemoryProbe probe;
    return probe.run(script, out, err);
}

} // namespace tessary::testkit
