#include "synthetic/rater_world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "synthetic/gate1_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace rater_world {

// Game globals (reference RVAs); the date object at G 0x58262c0 is the builder's.
constexpr std::uint64_t FORM_SWITCH = 0x581c387;
constexpr std::uint64_t FORM_SINGLETON = 0x581e9f0; // slot 0x98 must hold 0x3133510
constexpr std::uint64_t FORM_GUARD = 0x581f370;     // slot 0x1e8 must hold 0x376f5c0
constexpr std::uint64_t STATISTICS_BLOCK = 0x5812ff0;

// The constants' values in this world: exact binary fractions, so that every single-precision step the
// routines take is exact and the answers below follow from plain arithmetic.
constexpr float BLEND_NEAR = 0.5F;            // K 0x4c4c130: type 3's weight
constexpr float BLEND_FAR = 0.25F;            // K 0x4d906d8: type 4's weight, and a rater's rise towards fame
constexpr float FALL = -0.5F;                 // K 0x4dc5a44: a rater's fall towards fame
constexpr float ABILITY_SCALE = 0.75F;        // K 0x4d8e68c: the estimate derived from current ability
constexpr float ATTRIBUTE_SHARE = 0.0078125F; // K 0x4c02c38: an attribute's share of the estimate
constexpr float RELATION_SHARE = 0.0625F;     // K 0x4d90718: a relation point's share
constexpr float SPECIALISM_DIVISOR = 6.0F;    // K 0x4c05840
constexpr float SPECIALISM_FACTOR = 1.2F;     // K 0x4d8b628
// The form correction's: the ratings' divisor, the level of the stamp's first 100 days and the threshold
// it applies below, the step above the base, the cap, the margin, the lowering share (raising takes
// K 0x4c4c130); the league mean's bounds and default (doubles).
constexpr float FORM_DIVISOR = 10.0F; // K 0x4bff888
constexpr float FORM_STEP = 0.5F;     // K 0x4c03f48
constexpr float FORM_BASE = 6.5F;     // K 0x4c05844
constexpr float FORM_BELOW = 7.0F;    // K 0x4d905f8
constexpr float FORM_CAP = 0.5F;      // K 0x4c074f4
constexpr float FORM_MARGIN = 0.25F;  // K 0x4dc11fc
constexpr float FORM_LOWER = 0.25F;   // K 0x4c05894
constexpr std::array<std::pair<std::uint64_t, double>, 3> DOUBLE_CONSTANTS = {{
    {0x4d8e590, 8.0},
    {0x4d8e588, 6.5},
    {0x4d8e598, 5.0},
}};
constexpr std::array<std::pair<std::uint64_t, float>, 15> CONSTANTS = {{
    {0x4bff888, FORM_DIVISOR},
    {0x4c03f48, FORM_STEP},
    {0x4c05844, FORM_BASE},
    {0x4d905f8, FORM_BELOW},
    {0x4c074f4, FORM_CAP},
    {0x4dc11fc, FORM_MARGIN},
    {0x4c05894, FORM_LOWER},
    {0x4c4c130, BLEND_NEAR},
    {0x4d906d8, BLEND_FAR},
    {0x4dc5a44, FALL},
    {0x4d8e68c, ABILITY_SCALE},
    {0x4c02c38, ATTRIBUTE_SHARE},
    {0x4d90718, RELATION_SHARE},
    {0x4c05840, SPECIALISM_DIVISOR},
    {0x4d8b628, SPECIALISM_FACTOR},
}};

// A function the readers do not know.
constexpr std::uint64_t FOREIGN_FUNCTION = 0x1234560;

// The attributes a rater's view weighs: four of them against the estimate, in this order.
constexpr std::array<std::uint8_t, 4> WEIGHED_ATTRIBUTES = {66, 59, 65, 62};

constexpr G1StoredDate UNSET{1, 1900};

// A rater's judging bytes and id.
constexpr std::uint8_t RATER_JUDGEMENT_2C = 60;
constexpr std::uint8_t RATER_JUDGEMENT_2D = 70;
constexpr std::uint32_t RATER_ID = 7100;

// A relation entry of the rater's container.
struct Relation {
    std::uint64_t target = 0;
    std::uint8_t kind = 0;
    std::int8_t value = 0;
};

struct CandidateSpec {
    const char* name;
    std::uint32_t id = 0;
    int age = 0;
    std::int16_t ca = 0;
    std::int16_t second = 0;    // +0x266
    std::int16_t value_260 = 0; // +0x260
    std::uint8_t stored = 0;    // +0x275
    std::uint8_t attribute_0 = 10;
    std::uint8_t scale_flags = 0;               // +0x278
    std::map<std::uint8_t, std::uint8_t> bytes; // attribute number -> byte
    std::uint8_t flags = 0;                     // +0x1ee
    G1StoredDate stored_date{50, 2020};         // +0x1d4
    bool ids_unset = false;
    std::vector<std::uint16_t> form_words; // empty: no form record
    std::uint64_t slot_08 = 0x160acd0;
};

struct Candidate {
    CandidateSpec spec;
    G1Person person;
};

// Toward zero.
std::int64_t truncated(double value) {
    return static_cast<std::int64_t>(std::trunc(value));
}

std::int64_t on_twenty_scale(std::uint8_t byte) {
    return std::clamp<std::int64_t>((static_cast<std::int8_t>(byte) + 2) / 5, 1, 20);
}

class RaterWorld {
public:
    RaterWorld(GameWriter& writer, std::uint64_t module_base, std::uint16_t today_day,
               std::uint16_t today_year)
        : writer_(writer), base_(module_base), day_(today_day), year_(today_year) {}

    std::vector<RaterCase> lay_out();

private:
    Candidate candidate(CandidateSpec spec) {
        G1PersonLayout layout;
        layout.layout = PersonClass::B;
        layout.id = spec.id;
        layout.birth_day = 100; // well before today's day: the age is the difference of the years
        layout.birth_year = static_cast<std::uint16_t>(year_ - spec.age);
        layout.full_object_slots[0x08] = spec.slot_08;
        G1CandidateFields fields;
        fields.attributes = spec.bytes;
        fields.attributes[0] = spec.attribute_0;
        fields.mark = spec.stored_date;
        fields.flags = spec.flags;
        fields.value_260 = spec.value_260;
        fields.ability = spec.ca;
        fields.second_ability = spec.second;
        fields.estimate = spec.stored;
        fields.scale = spec.scale_flags;
        // The AP object (the full object itself) has its first id unset, or 0.
        fields.ap_first_id = spec.ids_unset ? 0xffffffff : 0;
        if (!spec.form_words.empty()) fields.form_record = lay_out_g1_form_record(writer_, spec.form_words);
        layout.candidate = fields;
        const G1Person person = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
        return {std::move(spec), person};
    }

    // The attribute on the 1..20 scale as the candidate keeps it.
    static std::int64_t attribute(const CandidateSpec& c, std::uint8_t number) {
        const auto found = c.bytes.find(number);
        const std::uint8_t byte = found == c.bytes.end() ? 0 : found->second;
        return c.scale_flags & 0x80 ? on_twenty_scale(byte) : byte;
    }

    // The estimate derived from current ability.
    static std::int64_t estimate_from_ca(const CandidateSpec& c) {
        const std::int64_t d = std::min<std::int64_t>(c.second, truncated(c.ca * double{ABILITY_SCALE}));
        const std::int64_t f = 3 + static_cast<std::int32_t>(c.id) % 2;
        return std::clamp<std::int64_t>(c.stored + (d - c.stored) * f / 4, 0, 200);
    }

    // The stored estimate: derived from current ability for a marked candidate without a date who is
    // younger than 31 (33 when attribute 0 is 15 or more).
    static std::int64_t stored_estimate(const CandidateSpec& c) {
        const int threshold = c.attribute_0 >= 15 ? 33 : 31;
        const bool marked =
            (c.flags & 0x40) && c.stored_date.day == UNSET.day && c.stored_date.year == UNSET.year;
        return marked && c.age < threshold ? estimate_from_ca(c) : c.stored;
    }

    static std::int64_t blend(std::int64_t from, std::int64_t to, float k) {
        return truncated(static_cast<double>(from) + static_cast<double>(to - from) * k);
    }

    static std::int64_t without_rater(const CandidateSpec& c, std::uint8_t type) {
        switch (type) {
        case 1:
            return stored_estimate(c);
        case 2:
            return c.ca;
        case 3:
            return blend(c.ca, c.age >= 28 ? c.ca : stored_estimate(c), BLEND_NEAR);
        case 4:
            return blend(c.ca, c.age <= 27 ? stored_estimate(c) : c.ca, BLEND_FAR);
        default:
            return 1;
        }
    }

    // The rater's view of current ability (mode 2), the date stamp being recent and the club comparison
    // left out.
    std::int64_t current_view(const Candidate& candidate) const {
        const CandidateSpec& c = candidate.spec;
        const std::int64_t v = c.ca & 0xff;
        const std::int64_t j = (static_cast<std::int8_t>(RATER_JUDGEMENT_2C) + 2) / 5;
        std::int64_t err = j >= 21 ? 0 : 20 - std::max<std::int64_t>(j, 1);
        if (c.ca < 61)
            err = err * 205 / 1024;
        else if (c.ca <= 80)
            err = err / 4;
        else if (c.ca <= 100)
            err = err * 171 / 512;
        else if (c.ca <= 130)
            err = err / 2;
        const std::int64_t diff = c.value_260 / 50 - c.ca;
        std::int64_t est = v;
        if (diff > 0) est = v + std::min(diff, truncated(static_cast<double>(err) * BLEND_FAR));
        if (diff < 0) est = v + std::max(diff, truncated(static_cast<double>(err) * FALL));
        std::int64_t d = est * 220;
        for (std::uint8_t number : WEIGHED_ATTRIBUTES) {
            const std::int64_t a = attribute(c, number);
            const double share = static_cast<double>(d) * ATTRIBUTE_SHARE;
            if (a > 14) d += truncated(static_cast<double>(a - 14) * share);
            if (a <= 5) d -= truncated(static_cast<double>(6 - a) * share);
        }
        for (const Relation& relation : relations_) {
            if (relation.target != candidate.person.sub_object || (relation.kind != 1 && relation.kind != 2))
                continue;
            const std::int64_t value = relation.kind == 1 ? relation.value : -relation.value;
            d += truncated(static_cast<double>(value) * (static_cast<double>(d) * RELATION_SHARE));
            break;
        }
        std::int64_t q = d / 220;
        const std::int64_t r = d % 220;
        if (r >= 111) ++q;
        if (r <= -111) --q;
        return std::clamp<std::int64_t>(q, 1, 200);
    }

    // The rater's view of the stored side (mode 1).
    static std::int64_t stored_view(const CandidateSpec& c) {
        const std::int64_t x = stored_estimate(c);
        const std::int64_t g = c.second;
        const bool marked =
            (c.flags & 0x40) && c.stored_date.day == UNSET.day && c.stored_date.year == UNSET.year;
        const std::int64_t own = marked && c.age < (c.attribute_0 >= 15 ? 33 : 31) ? estimate_from_ca(c) : g;
        const auto t = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(c.id) - RATER_ID));
        std::int64_t u = 0;
        if (t % 100 == 50) {
            u = 1;
        } else if (t % 100 == 49) {
            u = 20;
        } else {
            const std::int64_t j =
                std::clamp<std::int64_t>((static_cast<std::int8_t>(RATER_JUDGEMENT_2D) + 2) / 5, 1, 20);
            u = j + t % 4;
            u = u < 3 ? 0 : std::min<std::int64_t>(u, 22) - 2;
        }
        const std::int64_t cap = c.age < 16    ? 7
                                 : c.age == 16 ? 10
                                 : c.age == 17 ? 12
                                 : c.age == 18 ? 14
                                 : c.age == 19 ? 17
                                               : 20;
        const std::int64_t w = std::min(u, cap);
        return std::clamp<std::int64_t>((w * own + (20 - w) * x) / 20, 1, 200);
    }

    std::int64_t with_rater(const Candidate& candidate, std::uint8_t type) const {
        switch (type) {
        case 1:
            return stored_view(candidate.spec);
        case 2:
            return current_view(candidate);
        default: {
            const std::int64_t x = current_view(candidate);
            const std::int64_t o = candidate.spec.age > 27 ? x : stored_view(candidate.spec);
            return blend(x, o, type == 3 ? BLEND_NEAR : BLEND_FAR);
        }
        }
    }

    // An estimate corrected by form, without a rater: `rating` the one rating of the candidate's counted
    // matches (weight 2 or more), the league's mean below the level's threshold and the stamp recent, so
    // that the base is K 0x4c05844.
    static std::int64_t form_corrected(std::int64_t v, std::int64_t rating, int age) {
        const double m = static_cast<double>(rating) / FORM_DIVISOR;
        const double base = FORM_BASE;
        if (m >= FORM_STEP + base) {
            const double x = std::min(std::max(m - base + FORM_MARGIN, 0.0), double{FORM_CAP});
            std::int64_t d =
                truncated(static_cast<double>(truncated(static_cast<double>(v) * BLEND_NEAR)) * x);
            if (age >= 28) d /= 3;
            return v + d;
        }
        if (m > FORM_MARGIN + base) return v;
        const double x = std::min(std::max(base - m, 0.0), double{FORM_CAP});
        return v - truncated(static_cast<double>(truncated(static_cast<double>(v) * FORM_LOWER)) * x);
    }

    void value(std::string what, const Candidate& c, std::uint64_t rater, std::uint8_t type, bool skip_form,
               bool skip_club_check, std::int64_t estimate) {
        cases_.push_back({std::move(what),
                          c.person.person,
                          rater,
                          type,
                          skip_form,
                          skip_club_check,
                          day_,
                          year_,
                          static_cast<std::uint64_t>(estimate * 220),
                          {}});
    }
    void raw_value(std::string what, const Candidate& c, std::uint8_t type, std::int64_t answer) {
        cases_.push_back({std::move(what),
                          c.person.person,
                          0,
                          type,
                          false,
                          false,
                          day_,
                          year_,
                          static_cast<std::uint64_t>(answer),
                          {}});
    }
    void refusal(std::string what, const Candidate& c, std::uint64_t rater, std::uint8_t type, bool skip_form,
                 bool skip_club_check, std::string text) {
        cases_.push_back({std::move(what), c.person.person, rater, type, skip_form, skip_club_check, day_,
                          year_, std::nullopt, std::move(text)});
    }

    GameWriter& writer_;
    std::uint64_t base_;
    std::uint16_t day_;
    std::uint16_t year_;
    std::vector<Relation> relations_;
    std::vector<RaterCase> cases_;
};

std::vector<RaterCase> RaterWorld::lay_out() {
    const BuildRvas rvas = reference_rvas();
    for (const auto& [rva, value] : CONSTANTS)
        write_global_f32(writer_, base_, rvas, rva, value);
    for (const auto& [rva, value] : DOUBLE_CONSTANTS)
        write_global_f64(writer_, base_, rvas, rva, value);
    // The form correction is on; its singletons hold the classes it checks. The date object's stamp is ten
    // days old, so that a rater's view stays unclamped and his club's style is not asked.
    write_global_u8(writer_, base_, rvas, FORM_SWITCH, 1);
    write_global_u64(writer_, base_, rvas, FORM_SINGLETON,
                     lay_out_g1_kind_object(writer_, base_, rvas, 0x98, 0x3133510, 0x20));
    write_global_u64(writer_, base_, rvas, FORM_GUARD,
                     lay_out_g1_kind_object(writer_, base_, rvas, 0x1e8, 0x376f5c0, 0x20));
    lay_out_date_object(writer_, base_, rvas, {static_cast<std::uint16_t>(day_ - 10), year_});
    write_global_u64(
        writer_, base_, rvas, STATISTICS_BLOCK,
        lay_out_g1_rating_block(writer_, {.total = 6300, .count = 900}, {.total = 6700, .count = 1000}));

    const auto season_digit = static_cast<std::uint8_t>(year_ % 10);
    // A young candidate rated above his ability, his attributes on the 1..20 scale, his AP ids unset.
    const Candidate young = candidate({.name = "young",
                                       .id = 7001,
                                       .age = 20,
                                       .ca = 120,
                                       .second = 160,
                                       .value_260 = 8000,
                                       .stored = 150,
                                       .bytes = {{66, 10}, {59, 10}, {65, 10}, {62, 10}},
                                       .ids_unset = true});
    // A 30-year-old on the 1..100 scale (attribute 66 strong, 62 weak), without a form record.
    const Candidate older = candidate({.name = "older",
                                       .id = 7002,
                                       .age = 30,
                                       .ca = 140,
                                       .second = 150,
                                       .value_260 = 6000,
                                       .stored = 100,
                                       .scale_flags = 0x80,
                                       .bytes = {{66, 80}, {59, 50}, {65, 50}, {62, 20}}});
    // Marked as derived from ability, without a date, and 19: his stored estimate is derived.
    const Candidate marked = candidate({.name = "marked",
                                        .id = 7003,
                                        .age = 19,
                                        .ca = 100,
                                        .second = 130,
                                        .value_260 = 5000,
                                        .stored = 40,
                                        .bytes = {{66, 10}, {59, 10}, {65, 10}, {62, 10}},
                                        .flags = 0x40,
                                        .stored_date = UNSET});
    // Marked too, but 33 with attribute 0 of 15: at the threshold the stored byte counts. Four current
    // matches in his form record are too few to judge.
    const std::uint16_t form_word = g1_form_word(60, 3, season_digit);
    const Candidate threshold = candidate({.name = "threshold",
                                           .id = 7004,
                                           .age = 33,
                                           .ca = 90,
                                           .second = 95,
                                           .value_260 = 4500,
                                           .stored = 60,
                                           .attribute_0 = 15,
                                           .flags = 0x40,
                                           .stored_date = UNSET,
                                           .form_words = {form_word, form_word, form_word, form_word}});
    // A candidate whose ability slot holds a function the readers do not know.
    const Candidate foreign = candidate({.name = "foreign",
                                         .id = 7005,
                                         .age = 24,
                                         .ca = 110,
                                         .second = 110,
                                         .stored = 88,
                                         .slot_08 = FOREIGN_FUNCTION});

    // Candidates with a season's form: twelve counted matches (ten this season, two the season before) of
    // one rating beside a match of weight 1 and one of three seasons ago, which do not count.
    // Ratings whose mean (the rating ÷ 10) is above the base's step, below its margin, and between them.
    constexpr std::uint8_t IN_FORM = 80;
    constexpr std::uint8_t OUT_OF_FORM = 50;
    constexpr std::uint8_t STEADY = 69;
    auto form = [&](std::uint8_t rating) {
        std::vector<std::uint16_t> words(10, g1_form_word(rating, 3, season_digit));
        words.push_back(g1_form_word(rating, 3, static_cast<std::uint8_t>((year_ - 1) % 10)));
        words.push_back(g1_form_word(10, 1, season_digit));
        words.push_back(g1_form_word(10, 3, static_cast<std::uint8_t>((year_ - 3) % 10)));
        words.push_back(g1_form_word(rating, 3, static_cast<std::uint8_t>((year_ - 1) % 10)));
        return words;
    };
    const Candidate in_form = candidate({.name = "in form",
                                         .id = 7006,
                                         .age = 27,
                                         .ca = 100,
                                         .second = 100,
                                         .stored = 100,
                                         .form_words = form(IN_FORM)});
    const Candidate older_in_form = candidate({.name = "older in form",
                                               .id = 7007,
                                               .age = 28,
                                               .ca = 100,
                                               .second = 100,
                                               .stored = 100,
                                               .form_words = form(IN_FORM)});
    const Candidate out_of_form = candidate({.name = "out of form",
                                             .id = 7008,
                                             .age = 24,
                                             .ca = 100,
                                             .second = 100,
                                             .stored = 100,
                                             .form_words = form(OUT_OF_FORM)});
    const Candidate steady = candidate({.name = "steady",
                                        .id = 7009,
                                        .age = 24,
                                        .ca = 100,
                                        .second = 100,
                                        .stored = 100,
                                        .form_words = form(STEADY)});

    // The rater: a staff member whose job (kind 2) is with his club's first team, with relations to the
    // young candidate: another person's, one of a kind passed over, then the one that counts (kind 2).
    const std::uint64_t team = lay_out_g1_team(writer_, {.id = 7200});
    const std::uint64_t club = lay_out_g1_club(writer_, {.id = 7201, .teams = {team}});
    writer_.write_u64(team + 0x30, club);
    const std::uint64_t job =
        lay_out_g1_contract(writer_, base_, rvas, {.team = team, .field_18 = team, .type = 2});
    relations_ = {
        {older.person.person, 1, 9}, {young.person.sub_object, 3, 4}, {young.person.sub_object, 2, 2}};
    const std::uint64_t container = writer_.allocate(16);
    const std::uint64_t entries = writer_.allocate(16 * relations_.size());
    for (std::size_t i = 0; i < relations_.size(); ++i) {
        writer_.write_u64(entries + 16 * i, relations_[i].target);
        writer_.write_u8(entries + 16 * i + 11, relations_[i].kind);
        writer_.write_u8(entries + 16 * i + 12, static_cast<std::uint8_t>(relations_[i].value));
    }
    write_vector_bounds(writer_, container, entries, entries + 16 * relations_.size());
    // The staff member is a person with staff fields: his staff object W is the rater, his job and his
    // relations lie at +0x80 and +0x50 of his second base.
    const G1Person staff =
        lay_out_g1_person(writer_, base_, rvas,
                          {.layout = PersonClass::B,
                           .id = RATER_ID,
                           .player_list = container,
                           .contract = job,
                           .staff = G1StaffFields{.judgement = static_cast<std::int8_t>(RATER_JUDGEMENT_2C),
                                                  .accuracy = static_cast<std::int8_t>(RATER_JUDGEMENT_2D)}});
    const std::uint64_t rater = staff.slot_660_object;

    const std::string lazy_form = "0x317c6b0 lazy form record (thread-dependent)";
    for (std::uint8_t type = 1; type <= 4; ++type) {
        const std::string kind = "type " + std::to_string(type);
        value(kind + " without a rater, a young candidate (his AP ids unset: no form correction)", young, 0,
              type, false, false, without_rater(young.spec, type));
        value(kind + " through the rater, a young candidate", young, rater, type, false, true,
              with_rater(young, type));
        value(kind + " without a rater, a 30-year-old", older, 0, type, true, false,
              without_rater(older.spec, type));
        value(kind + " through the rater, a 30-year-old on the 1..100 scale", older, rater, type, true, true,
              with_rater(older, type));
    }
    value("type 7 without a rater", young, 0, 7, false, false, 1);
    refusal("type 2 with the form correction: a 30-year-old without a form record", older, 0, 2, false, false,
            lazy_form);
    refusal("type 3 through the rater with the form correction: no form record", older, rater, 3, false, true,
            lazy_form);
    value("type 4 is not corrected by form, even without a form record", older, 0, 4, false, false,
          without_rater(older.spec, 4));
    value("type 1: a marked 19-year-old without a date has his estimate derived from ability", marked, 0, 1,
          false, false, without_rater(marked.spec, 1));
    value("type 3: the derived estimate blended", marked, 0, 3, true, false, without_rater(marked.spec, 3));
    value("type 4: the derived estimate blended", marked, 0, 4, false, false, without_rater(marked.spec, 4));
    value("type 1 through the rater: the derived estimate on both sides", marked, rater, 1, false, true,
          with_rater(marked, 1));
    value("type 1: at the threshold of 33 the stored byte counts", threshold, 0, 1, false, false,
          without_rater(threshold.spec, 1));
    value("type 2 with the form correction: four matches are too few to judge", threshold, 0, 2, false, false,
          without_rater(threshold.spec, 2));
    value("type 1 of a candidate whose ability slot is unknown", foreign, 0, 1, false, false,
          without_rater(foreign.spec, 1));
    refusal("type 2 of a candidate whose ability slot is unknown", foreign, 0, 2, true, false,
            "C vt+0x08 (CA)");
    refusal("type 3 of a candidate whose ability slot is unknown", foreign, 0, 3, true, false,
            "C vt+0x08 (CA)");
    value("type 2 through the rater with the club comparison: the candidate is with no club, not the rater's",
          young, rater, 2, true, false, with_rater(young, 2));
    raw_value("type 2 with the form correction: a 27-year-old in form is raised", in_form, 2,
              form_corrected(in_form.spec.ca * 220, IN_FORM, in_form.spec.age));
    raw_value("type 2 with the form correction: a 28-year-old gets a third of the raise", older_in_form, 2,
              form_corrected(older_in_form.spec.ca * 220, IN_FORM, older_in_form.spec.age));
    raw_value("type 2 with the form correction: out of form is lowered", out_of_form, 2,
              form_corrected(out_of_form.spec.ca * 220, OUT_OF_FORM, out_of_form.spec.age));
    raw_value("type 2 with the form correction: within the margin nothing changes", steady, 2,
              form_corrected(steady.spec.ca * 220, STEADY, steady.spec.age));
    raw_value("type 3 with the form correction: the blend raised", in_form, 3,
              form_corrected(without_rater(in_form.spec, 3) * 220, IN_FORM, in_form.spec.age));
    return std::move(cases_);
}

} // namespace rater_world
} // namespace

std::vector<RaterCase> lay_out_rater_world(GameWriter& writer, std::uint64_t module_base,
                                           std::uint16_t today_day, std::uint16_t today_year) {
    return rater_world::RaterWorld(writer, module_base, today_day, today_year).lay_out();
}

} // namespace tessary::testkit::synthetic
