/*
 * Turns the words of a `port` line into calls of the ported modifier routines. Control passes in
 * two stages: modifier_port_reader finds a reader by routine name, and the reader takes the words
 * off `args` in order and returns a closure that calls the routine and formats its answer. Parsing
 * is therefore finished before the routine touches memory, and the closure depends only on its
 * copied values and the scope. Bad words are recorded in `args` while reading continues with
 * defaults. Relation lists are written and read in one textual form, so an answer can serve as
 * input to scan_rule_list.
 */
#include "modifier_port_lines.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/nation_change.hpp"
#include "interest27/native/nationality.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/rule_g3.hpp"

namespace tessary::testkit::probe {

namespace {
namespace modifier_lines {

namespace ported = interest27::native;

// Each word is read in its own statement because C++ leaves the evaluation order of function
// arguments open; reading them inside the call could swap the club and the target. The closure
// captures the scope and the values by copy, since it runs after this reader has returned and a
// reference to `args` or to a local would dangle. The readers below follow the same pattern.
PortRun relations_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t target = args.u64("a target");
    std::uint64_t person = args.u64("a person");
    std::int32_t score = args.i32("a score");
    return [scope, club, target, person, score] {
        return port_answer(ported::relations_entry(*scope.source, club, target, person, score),
                           signed_decimal);
    };
}

// The routine can succeed without finding a relation, so the answer goes through hex_or_none,
// which keeps "no such relation" apart from a refusal.
PortRun club_relation_find(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t target = args.u64("a target");
    return [scope, club, target] {
        return port_answer(ported::club_relation_find(*scope.source, club, target), hex_or_none);
    };
}

PortRun nation_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint8_t value = args.u8("a link value");
    std::uint64_t nation = args.u64("a nation");
    return [scope, object, value, nation] {
        return port_answer(ported::nation_entry(*scope.source, object, value, nation), boolean);
    };
}

// Only the previous club and the running score come from the words; everything else the routine
// needs comes from the evaluation context the ctx line set. The score may be negative, hence the
// signed reading and the signed answer.
PortRun person_relations(PortArguments& args, const PortScope& scope) {
    std::uint64_t previous = args.u64("a previous club");
    std::int32_t score = args.i32("a score");
    return [scope, previous, score] {
        return port_answer(ported::person_relations(*scope.source, previous, scope.context, score),
                           signed_decimal);
    };
}

// The context precedes the words in the call, but the script still gives them as club, move kind,
// score. All other inputs of the move come from the ctx line.
PortRun person_c262(PortArguments& args, const PortScope& scope) {
    std::uint64_t from = args.u64("a club moved from");
    std::uint8_t kind = args.u8("a move kind");
    std::int32_t score = args.i32("a score");
    return [scope, from, kind, score] {
        return port_answer(ported::person_c262(*scope.source, scope.context, from, kind, score),
                           signed_decimal);
    };
}

// Uses nothing of the context but its module base, to which the RVA is relative, so the answer
// changes with the module in force and not with the other ctx values.
PortRun read_k_f32(PortArguments& args, const PortScope& scope) {
    std::uint64_t rva = args.u64("an RVA");
    return [scope, rva] {
        return port_answer(ported::read_k_f32(*scope.source, scope.context.module_base, rva), single);
    };
}

// Joins both members into one answer, the flag first and then the address, for example `true
// 0x1a40`. The blank between them is part of the answer's form.
std::string person_contract_text(const ported::PersonContract& contract) {
    return boolean(contract.plain) + ' ' + hex(contract.contract);
}

PortRun contract_has_clause(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    std::uint8_t type = args.u8("a clause type");
    return [scope, contract, type] {
        return port_answer(ported::contract_has_clause(*scope.source, contract, type), boolean);
    };
}

// The value is a signed number that the routine takes in and answers anew, so a negative one is
// legal on both sides.
PortRun rater_boost(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    std::uint8_t kind = args.u8("a move kind");
    std::int32_t value = args.i32("a value");
    return [scope, contract, kind, value] {
        return port_answer(ported::rater_boost(*scope.source, scope.context, contract, kind, value),
                           signed_decimal);
    };
}

PortRun club_nation_level(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t nation = args.u64("a nation");
    return [scope, club, nation] {
        return port_answer(ported::club_nation_level(*scope.source, club, nation), decimal);
    };
}

// Takes the same two words as person_relations, the previous club and then the score, and leaves
// the rest to the context.
PortRun person_links_nation(PortArguments& args, const PortScope& scope) {
    std::uint64_t previous = args.u64("a previous club");
    std::int32_t score = args.i32("a score");
    return [scope, previous, score] {
        return port_answer(ported::person_links_nation(*scope.source, previous, scope.context, score),
                           signed_decimal);
    };
}

// The two nations and the league entry between them are all plain 64-bit words, so the compiler
// would not notice a swap. The order of the words here, of the locals and of the call's arguments
// has to stay the same.
PortRun person_nation_via_league(PortArguments& args, const PortScope& scope) {
    std::uint8_t kind = args.u8("a rule kind");
    std::uint64_t nation_a = args.u64("a first nation");
    std::uint64_t league_entry = args.u64("a league entry");
    std::uint64_t nation_b = args.u64("a second nation");
    std::int32_t score = args.i32("a score");
    return [scope, kind, nation_a, league_entry, nation_b, score] {
        return port_answer(ported::person_nation_via_league(*scope.source, scope.context, kind, nation_a,
                                                            league_entry, nation_b, score),
                           signed_decimal);
    };
}

// The two flags are adjacent and of one type: the parent flag comes first, the manager flag
// second, here and in the call. Exchanging them would compile and quietly test the wrong thing.
PortRun nationality_factor(PortArguments& args, const PortScope& scope) {
    std::uint64_t candidate = args.u64("a candidate");
    std::uint64_t club = args.u64("a club");
    bool check_parent = args.boolean("a parent flag");
    bool check_manager = args.boolean("a manager flag");
    return [scope, candidate, club, check_parent, check_manager] {
        return port_answer(ported::nationality_factor(*scope.source, scope.context, candidate, club,
                                                      check_parent, check_manager),
                           signed_decimal);
    };
}

PortRun nationality_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t candidate = args.u64("a candidate");
    bool skip_ids = args.boolean("a skip flag");
    return [scope, candidate, skip_ids] {
        return port_answer(ported::nationality_check(*scope.source, scope.context, candidate, skip_ids),
                           boolean);
    };
}

// The relation copies as the lines write them.
std::string copy_text(const ported::RelationCopy& copy) {
    // The target is written in hexadecimal with 0x and the four bytes in decimal, for example
    // `0x1a40:1:0:20:3`. copies_word takes this same form apart, so a change here needs one there.
    return fmt::format("{:#x}:{}:{}:{}:{}", copy.target, copy.bytes[0], copy.bytes[1], copy.bytes[2],
                       copy.bytes[3]);
}

std::string copies_text(const std::vector<ported::RelationCopy>& copies) {
    // An empty list gets a word of its own, because an empty answer could not be told from a
    // missing one; copies_word reads `empty` back as a list without elements.
    if (copies.empty()) return "empty";
    std::string text;
    // The separator goes before each copy but the first. Testing `text` for emptiness is enough,
    // as copy_text never yields an empty string.
    for (const auto& copy : copies)
        text += (text.empty() ? "" : "/") + copy_text(copy);
    return text;
}

// One step of an element reader from entry INDEX of the COUNT entries at BEGIN: the copy, none at the end,
// or the label of the read that failed.
template <ported::RelationReader Read> PortRun read_relation(PortArguments& args, const PortScope& scope) {
    std::uint64_t begin = args.u64("a vector begin");
    std::uint64_t index = args.u64("an index");
    std::uint64_t count = args.u64("a count");
    return [scope, begin, index, count] {
        // The iteration is built inside the closure, so each run starts again at the given index
        // even if the reader moves the iteration on.
        ported::RelationIteration iteration{scope.source, begin, index, count};
        std::optional<ported::Refusal> error;
        std::optional<ported::RelationCopy> copy = Read(iteration, error);
        // The error is tested first, because a missing copy means the end of the list only when no
        // read failed.
        if (error) return fmt::format("refusal {}", error->text());
        return "value " + (copy ? copy_text(*copy) : nothing());
    };
}

// BEGIN COUNT and the reader: 0 the club relations', 1 the person's club relations'.
PortRun collect_relations(PortArguments& args, const PortScope& scope) {
    std::uint64_t begin = args.u64("a vector begin");
    std::uint64_t count = args.u64("a count");
    bool person = args.boolean("a person list flag");
    return [scope, begin, count, person] {
        // Starts at index 0 and so covers the whole vector, where read_relation takes a single
        // step from a chosen index. It too is made afresh on each run.
        ported::RelationIteration iteration{scope.source, begin, 0, count};
        return port_answer(ported::collect_relations(iteration, person ? ported::read_player_club_relation
                                                                       : ported::read_club_relation),
                           copies_text);
    };
}

// The readers of scan_rule_list's words: each records its error in `args` and answers a default then.
constexpr std::string_view UNREAD = "unread";

// Keeps "not read" apart from the value 0: `unread`, or an empty word, gives nullopt. A word that
// fails to parse gives an engaged 0 instead, so the error recorded in `args` is the only sign that
// this 0 is not real input.
std::optional<std::uint64_t> optional_value(PortArguments& args, std::string_view what) {
    std::string_view word = args.word(what);
    if (word == UNREAD || word.empty()) return std::nullopt;
    auto value = parse_unsigned(word, what);
    if (!value) args.fail(value.error());
    return value.value_or(0);
}

// A byte 0 to 255, or -128 to -1 for its signed reading.
std::uint8_t byte_field(PortArguments& args, std::string_view field, std::string_view what) {
    auto number = parse_number(field);
    if (!number) {
        args.fail(number.error());
        return 0;
    }
    // Sign and magnitude are held apart, so each sign has its own limit: -128 and 255 pass, -129
    // and 256 are refused.
    if (number->negative ? number->magnitude > 128 : number->magnitude > 255) {
        args.fail(fmt::format("{} holds a byte out of range ({})", what, field));
        return 0;
    }
    // Negative numbers are mapped to their two's complement byte: -1 becomes 256 - 1 = 255 and
    // -128 becomes 128. A negative zero would give 256, which the cast cuts back to 0.
    return static_cast<std::uint8_t>(number->negative ? 256 - number->magnitude : number->magnitude);
}

// Keeps empty fields and returns at least one part: `a::b` gives `a`, an empty part and `b`, and
// an empty text gives one empty part. Callers can therefore check the field count exactly. The
// parts are views into the given text and own nothing, so that text must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(separator);
        // When no separator is left, `at` is npos and substr yields the whole remainder, which
        // becomes the last part before the return.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The inverse of copies_text. A wrong field count or an unreadable target drops the whole list and
// returns an empty one, with the error left in `args`.
std::vector<ported::RelationCopy> copies_word(PortArguments& args, std::string_view word,
                                              std::string_view what) {
    std::vector<ported::RelationCopy> copies;
    if (word == "empty") return copies;
    for (std::string_view item : split(word, '/')) {
        std::vector<std::string_view> fields = split(item, ':');
        // Five fields are one target and four bytes. The check must come before the loop below,
        // which reads fields[1] to fields[4] without looking at the size.
        if (fields.size() != 5) {
            args.fail(fmt::format("{} holds copies TARGET:B0:B1:B2:B3 joined by / ({})", what, word));
            return {};
        }
        ported::RelationCopy copy;
        auto target = parse_unsigned(fields[0], what);
        if (!target) {
            args.fail(target.error());
            return {};
        }
        copy.target = *target;
        // A bad byte does not end the loop: byte_field records the error and stores 0, and the
        // copy is still appended.
        for (std::size_t i = 0; i < copy.bytes.size(); ++i)
            copy.bytes[i] = byte_field(args, fields[i + 1], what);
        copies.push_back(copy);
    }
    return copies;
}

// Distinguishes a list that was not read, nullopt, from one that was read and has no elements,
// which the word `empty` gives.
ported::RelationList relation_list(PortArguments& args, std::string_view what) {
    std::string_view word = args.word(what);
    if (word == UNREAD || word.empty()) return std::nullopt;
    return copies_word(args, word, what);
}

// Has one state more than relation_list: `absent` sets the flag and carries no copies, `unread`
// leaves the structure at its defaults, and any other word is parsed as copies, with `empty`
// giving a list that is present but has no elements.
ported::OptionalRelationList person_relation_list(PortArguments& args, std::string_view what) {
    std::string_view word = args.word(what);
    if (word == "absent") return {.absent = true, .copies = std::nullopt};
    if (word == UNREAD || word.empty()) return {};
    return {.absent = false, .copies = copies_word(args, word, what)};
}

// Answers nullopt only for `unread`, and only where the caller allows it; elsewhere that word has
// no colon, splits into one field and is refused as malformed. An empty word gives a default date.
// For example, `200:2027` gives day 200 and year 2027.
std::optional<ported::GameDate> date_field(PortArguments& args, std::string_view what, bool may_be_unread) {
    std::string_view word = args.word(what);
    if (word.empty()) return ported::GameDate{};
    if (may_be_unread && word == UNREAD) return std::nullopt;
    std::vector<std::string_view> fields = split(word, ':');
    ported::GameDate date;
    if (fields.size() != 2) {
        args.fail(fmt::format("{} is DAY:YEAR ({})", what, word));
        return date;
    }
    auto day = parse_unsigned(fields[0], what);
    auto year = parse_unsigned(fields[1], what);
    if (!day || !year) {
        // Both fields are parsed before either is judged, but only one error is recorded, the
        // day's when both are bad.
        args.fail(!day ? day.error() : year.error());
    } else if (*day > 0xffff || *year > 0xffff) {
        // Day and year are stored in 16 bits. Without this test the casts below would wrap, and
        // 65536 would silently become 0.
        args.fail(fmt::format("{} is out of range ({})", what, word));
    } else {
        date = {static_cast<std::uint16_t>(*day), static_cast<std::uint16_t>(*year)};
    }
    return date;
}

ported::G3ContractBlock contract_block(PortArguments& args) {
    // The count of nine equals the reads that follow, `today` included. Adding or removing a field
    // means changing this number with it, and the reads must keep the order of the fields in the
    // script.
    args.record("a contract block", 9);
    ported::G3ContractBlock block;
    // The enum values are cast straight from the byte, without a check against the named
    // enumerators, so a script can pass a state the enum does not name. The two TriState flags
    // below work the same way.
    block.state = static_cast<ported::G3ContractState>(args.u8("a contract state"));
    // `unread` is not allowed for this date, so date_field always returns a value here and
    // value_or merely unwraps the optional. Only `today` below can stay unread.
    block.date = date_field(args, "a contract date", false).value_or(ported::GameDate{});
    block.flags = args.u16("contract flags");
    block.second_date = date_field(args, "a second date", false).value_or(ported::GameDate{});
    block.usable = args.u8("a usable byte");
    block.kind = args.u8("a contract kind");
    block.first = static_cast<ported::TriState>(args.u8("a first flag"));
    block.second = static_cast<ported::TriState>(args.u8("a second flag"));
    block.today = date_field(args, "today's date", true);
    return block;
}

std::string decision_text(ported::G3Decision decision) {
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // new decision that lacks its text.
    switch (decision) {
    case ported::G3Decision::False:
        return "false";
    case ported::G3Decision::True:
        return "true";
    case ported::G3Decision::Unread:
        return "unread";
    }
    // Reached only by a value outside the three enumerators; it is printed as a number so that the
    // answer shows it instead of hiding it behind one of the names.
    return decimal(static_cast<std::uint8_t>(decision));
}

// The one reader here that ignores the scope: the rule gets its inputs entirely from the words, so
// memory, module and ctx lines do not affect it. The club under test is the last word, after the
// contract block, although the other club inputs come before it.
PortRun scan_rule_list(PortArguments& args, const PortScope&) {
    ported::G3Inputs inputs;
    inputs.person_sub_object = optional_value(args, "a person sub-object");
    inputs.current_club_nation = optional_value(args, "a current club nation");
    inputs.club_nation = optional_value(args, "a club nation");
    inputs.current_club_state = static_cast<ported::G3ClubState>(args.u8("a current club state"));
    inputs.current_club = args.u64("a current club");
    inputs.current_club_relations = relation_list(args, "a current club list");
    inputs.club_relations = relation_list(args, "a club list");
    inputs.person_relations = person_relation_list(args, "a person list");
    inputs.contract = contract_block(args);
    inputs.club = args.u64("a club");
    // Writes the `value ` prefix itself instead of using port_answer, since the routine returns a
    // bare decision. An input that was not read shows up as a decision, not as a refusal.
    return [inputs] { return "value " + decision_text(ported::scan_rule_list(inputs)); };
}

// Routines whose arguments fit a common shape are wrapped by the shared on_... templates; the
// others have a reader of their own above. The map is built once, on first use, and its keys view
// string literals, which live as long as the program. A repeated name would not be reported: the
// first entry stays and the later one is dropped.
const std::map<std::string_view, PortReader, std::less<>>& modifier_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The relation and link modifiers.
        {"club_relations_step", on_score<ported::club_relations_step>},
        {"contract_clauses_step", on_score<ported::contract_clauses_step>},
        {"rejoin_path_relations", on_score<ported::rejoin_path_relations>},
        {"rejoin_path_nation", on_score<ported::rejoin_path_nation>},
        {"rejoin_path_club_move", on_score<ported::rejoin_path_club_move>},
        {"relations_entry", relations_entry},
        {"club_relation_find", club_relation_find},
        {"nation_entry", nation_entry},
        {"person_relations", person_relations},
        {"person_relations_links", on_score<ported::person_relations_links>},
        {"club_person_relations", on_score<ported::club_person_relations>},
        // The club-move modifier and its tests.
        {"person_c262", person_c262},
        {"club_team_value", on_plain_object<ported::club_team_value, signed_decimal, "a club">},
        {"read_k_f32", read_k_f32},
        {"person_contract", on_object<ported::person_contract, person_contract_text, "a person base">},
        {"contract_has_clause", contract_has_clause},
        {"team_has_club", on_plain_object<ported::team_has_club, boolean, "a team">},
        {"team0_competition_is_11", on_plain_object<ported::team0_competition_is_11, boolean, "a club">},
        {"days_since_person_date",
         on_based_object<ported::days_since_person_date, signed_decimal, "a person base">},
        {"person_team", on_based_object<ported::person_team, hex, "a person base">},
        {"person_competition_team", on_context_object<ported::person_competition_team, boolean, "a club">},
        // The contract checks.
        {"contract_byte_57", on_object<ported::contract_byte_57, decimal, "a contract">},
        {"contract_byte_c3", on_object<ported::contract_byte_c3, decimal, "a contract">},
        {"eval_contract_team_person",
         on_context_object<ported::eval_contract_team_person, decimal, "a contract">},
        {"contract_level", on_context_object<ported::contract_level, decimal, "a contract">},
        {"contract_ring_match", on_plain_object<ported::contract_ring_match, boolean, "a contract">},
        {"contract_ring_type12", on_plain_object<ported::contract_ring_type12, decimal, "a contract">},
        {"rater_boost", rater_boost},
        // The nation-change and nationality modifiers.
        {"club_nation_level", club_nation_level},
        {"person_links_nation", person_links_nation},
        {"person_nation_via_league", person_nation_via_league},
        {"nationality_factor", nationality_factor},
        {"nationality_check", nationality_check},
        {"person_team_slot", on_object<ported::person_team_slot, hex>},
        {"person_sub_680", on_object<ported::person_sub_680, hex>},
        {"manager_flag_6a0", on_object<ported::manager_flag_6a0, boolean, "a manager">},
        // Rule G3.
        {"scan_rule_list", scan_rule_list},
        {"read_club_relation", read_relation<ported::read_club_relation>},
        {"read_player_club_relation", read_relation<ported::read_player_club_relation>},
        {"collect_relations", collect_relations},
        // The services beside them.
        {"known_class_call", on_object<ported::known_class_call, hex>},
        {"contract_vt88", on_based_object<ported::contract_vt88, decimal, "a contract">},
    };
    return readers;
}

} // namespace modifier_lines
} // namespace

// Matches the name exactly, including case. A null result means the routine is not one of this
// table's, so a caller has to test it before calling.
PortReader modifier_port_reader(std::string_view routine) {
    const auto& readers = modifier_lines::modifier_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
