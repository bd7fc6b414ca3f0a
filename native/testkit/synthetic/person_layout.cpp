/*
 * Encodes players, contracts, clubs and nations as raw bytes and pointers in a synthetic heap, all
 * through a GameWriter. segment_writer supplies one over zero-filled memory, so a field or pointer
 * slot that is left unwritten reads as zero, and many of the layouts count on that.
 * lay_out_person_at ties the parts together: it encodes the record window, writes it around the
 * anchor, then writes single fields over it and hangs contract, loan, injury, club and nation
 * objects from their slots. The window has to go in first, because it also carries zeros for bytes
 * that later writes fill.
 */
#include "synthetic/person_layout.hpp"

#include <cstring>
#include <memory>

#include "core/panic.hpp"

namespace tessary::testkit::synthetic {

namespace {

using reader::NativePlayer;

// Copies the bytes instead of casting the pointer, as `at` need not be aligned for T. The caller
// keeps at + sizeof(T) within the span.
template <class T> void put(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

void write_block(GameWriter& writer, std::uint64_t address, std::span<const std::uint8_t> bytes) {
    writer.write_bytes(address, bytes);
}

// A packed date holds the year from bit 17 up and the day in bits 8 to 16; the low eight bits are
// ignored here. Day 10 of 2025 is 2025 * 131072 + 10 * 256 = 265423360, and shifting that right by
// 17 gives 2025 again.
std::uint16_t year_of(std::int64_t packed) {
    return static_cast<std::uint16_t>(packed >> 17);
}
std::uint16_t day_of(std::int64_t packed) {
    return static_cast<std::uint16_t>((packed >> 8) & 0x1FF);
}

// The contract's date word: day (9 bits) in the first two bytes, year in the next two.
void put_date_word(std::span<std::uint8_t> bytes, std::size_t at, std::int64_t packed) {
    // Day 300 is 0x12C, so the first byte becomes 0x2C and the second 0x01; with nine bits the
    // second byte is at most 1.
    std::uint16_t day = day_of(packed);
    bytes[at] = static_cast<std::uint8_t>(day & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(day >> 8);
    put<std::uint16_t>(bytes, at + 2, year_of(packed));
}

// An object whose id sits at +12, as every game entity keeps it.
std::uint64_t lay_out_entity(GameWriter& writer, std::uint32_t id) {
    std::uint64_t object = writer.allocate(16);
    writer.write_u32(object + 12, id);
    return object;
}

// A vector (begin, end) of pointers at the given address.
void write_pointer_vector(GameWriter& writer, std::uint64_t at, const std::vector<std::uint64_t>& pointers) {
    // With no pointers one slot is still allocated, so the vector is empty by begin being equal to
    // end, not by being null.
    std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(8, pointers.size() * 8));
    for (std::size_t i = 0; i < pointers.size(); ++i)
        writer.write_u64(begin + i * 8, pointers[i]);
    writer.write_u64(at, begin);
    writer.write_u64(at + 8, begin + pointers.size() * 8);
}

// A missing name leaves the field null, which differs from an empty name: that one gets a pointer
// to a counted string of length zero.
std::uint64_t name_field_object(GameWriter& writer, std::uint64_t size, std::uint64_t field,
                                const std::optional<std::string>& name) {
    std::uint64_t object = writer.allocate(size);
    if (name) writer.write_u64(object + field, write_counted_string(writer, *name));
    return object;
}

void write_name_field(GameWriter& writer, std::uint64_t field, const std::optional<std::string>& name) {
    if (name) writer.write_u64(field, write_counted_string(writer, *name));
}

// Each entry takes eight bytes: a 32-bit value, then two 16-bit words, the second being the clause
// code. Cash clauses carry the amount in the value and 0xFFFF in the first word; an appearance fee
// of 500 becomes {500, 0xFFFF, 32}.
std::uint64_t lay_out_clause_list(GameWriter& writer, const NativePlayer& p) {
    struct Entry {
        std::uint32_t value;
        std::uint16_t a, b;
    };
    std::vector<Entry> entries;
    auto cash = [&](const std::optional<std::int64_t>& amount, std::uint16_t code) {
        if (amount) entries.push_back({static_cast<std::uint32_t>(*amount), 0xFFFF, code});
    };
    cash(p.release_clause_native, 0);
    // The percentage goes in the first word and the value stays zero, the reverse of a cash
    // clause: 20 percent becomes {0, 20, 41}.
    if (p.sell_on_pct) entries.push_back({0, *p.sell_on_pct, 41});
    cash(p.appearance_fee, 32);
    cash(p.goal_bonus, 33);
    cash(p.clean_sheet_bonus, 34);
    cash(p.unused_sub_fee, 38);
    cash(p.assist_bonus, 39);
    std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(8, entries.size() * 8));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        writer.write_u32(begin + i * 8, entries[i].value);
        writer.write_u16(begin + i * 8 + 4, entries[i].a);
        writer.write_u16(begin + i * 8 + 6, entries[i].b);
    }
    // Zero tells lay_out_contract to leave both ends of its clause vector null. Only the address
    // is returned, so that caller counts the same seven optionals again to find the end; a clause
    // added here has to be added to its count too.
    return entries.empty() ? 0 : begin;
}

// The chain is slot, list header, array of injury pointers, injury, and then at its +8 the type
// object, which holds the severity and the name.
void lay_out_injury(GameWriter& writer, std::uint64_t slot, const NativePlayer& p) {
    std::uint64_t list = writer.allocate(16);
    writer.write_u64(slot, list);
    std::uint64_t begin = writer.allocate(8);
    bool detail = p.injury_type || p.injury_severity;
    writer.write_u64(list, begin);
    // An injured player with neither a type nor a severity gets a list that exists but is empty. A
    // severity of 0 still counts as detail, since the test is whether the optional is set.
    writer.write_u64(list + 8, detail ? begin + 8 : begin);
    if (!detail) return;
    std::uint64_t injury = writer.allocate(16);
    std::uint64_t type = writer.allocate(112);
    writer.write_u64(begin, injury);
    writer.write_u64(injury + 8, type);
    if (p.injury_severity) writer.write_u8(type + 108, *p.injury_severity);
    if (p.injury_type) writer.write_u64(type + 24, write_counted_string(writer, *p.injury_type));
}

// The slot points to a separate begin and end pair, unlike write_pointer_vector, which puts the
// pair in place. Rows are 16 bytes each, and with no rows the slot stays null.
void lay_out_trained_statuses(GameWriter& writer, std::uint64_t slot,
                              const std::vector<reader::TrainedStatus>& rows) {
    if (rows.empty()) return;
    std::uint64_t vector = writer.allocate(16);
    writer.write_u64(slot, vector);
    std::uint64_t begin = writer.allocate(rows.size() * 16);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::uint64_t row = begin + i * 16;
        bool nation = rows[i].scope == "nation";
        // Every row gets an entity of its own, so two rows with the same id point to different
        // objects.
        writer.write_u64(row, lay_out_entity(writer, rows[i].entity_id));
        writer.write_u16(row + 8, rows[i].days);
        // This byte and the next tell the scopes apart and must change together: 8 and 70 for a
        // nation, 1 and 72 for any other scope text.
        writer.write_u8(row + 10, nation ? 8 : 1);
        writer.write_u8(row + 11, nation ? 70 : 72);
        writer.write_u8(row + 12, rows[i].hgty);
    }
    writer.write_u64(vector, begin);
    writer.write_u64(vector + 8, begin + rows.size() * 16);
}

// The slot reaches the loan through an eight-byte holder, so a reader follows two pointers. Both
// are laid out even when just one of the fee and the date is present.
void lay_out_loan(GameWriter& writer, std::uint64_t slot, const NativePlayer& p) {
    std::uint64_t holder = writer.allocate(8);
    std::uint64_t loan = writer.allocate(184);
    writer.write_u64(slot, holder);
    writer.write_u64(holder, loan);
    if (p.loan_buy_fee) writer.write_u32(loan + 176, static_cast<std::uint32_t>(*p.loan_buy_fee));
    // The year takes the high half and the day the low half, so day 10 of 2025 is 0x07E9000A. In
    // little-endian memory that is day first and then year, the same layout as put_date_word
    // gives.
    if (p.loan_transfer_date)
        writer.write_u32(loan + 72, static_cast<std::uint32_t>(year_of(*p.loan_transfer_date)) << 16 |
                                        day_of(*p.loan_transfer_date));
}

// The block is filled in a local buffer and written in one go, with amounts narrowed to 32 bits.
// The buffer's 2230 bytes end exactly at its last field, offset 2229.
void lay_out_finance(GameWriter& writer, std::uint64_t slot, const reader::NativeClubProfile& profile) {
    std::vector<std::uint8_t> bytes(2230, 0);
    std::span<std::uint8_t> b(bytes);
    put<std::int32_t>(b, 20, static_cast<std::int32_t>(profile.balance.value_or(0)));
    put<std::int32_t>(b, 1996, static_cast<std::int32_t>(profile.transfer_budget.value_or(0)));
    put<std::uint32_t>(b, 2008, profile.transfer_revenue_pct.value_or(101)); // above 100 reads as absent
    put<std::int32_t>(b, 2064, static_cast<std::int32_t>(profile.wage_budget.value_or(0)));
    // This field and the wage bill fall back to -1, while the balance and the budgets fall back to
    // 0, so an absent balance cannot be told from a zero one but an absent maximum wage can.
    put<std::int32_t>(b, 2068, static_cast<std::int32_t>(profile.max_wage.value_or(-1)));
    put<std::int32_t>(b, 2076, static_cast<std::int32_t>(profile.wage_bill.value_or(-1)));
    b[2229] = profile.corporate_facilities.value_or(0);
    std::uint64_t finance = writer.allocate(bytes.size());
    write_block(writer, finance, bytes);
    writer.write_u64(slot, finance);
}

} // namespace

// The fixed-width writes all go through write_bytes, so a writer needs just that function and
// allocate to be set. Values are written in the host's byte order.
void GameWriter::write_u8(std::uint64_t address, std::uint8_t value) {
    write_bytes(address, std::span<const std::uint8_t>(&value, 1));
}
void GameWriter::write_u16(std::uint64_t address, std::uint16_t value) {
    write_bytes(address, std::span(reinterpret_cast<const std::uint8_t*>(&value), 2));
}
void GameWriter::write_u32(std::uint64_t address, std::uint32_t value) {
    write_bytes(address, std::span(reinterpret_cast<const std::uint8_t*>(&value), 4));
}
void GameWriter::write_u64(std::uint64_t address, std::uint64_t value) {
    write_bytes(address, std::span(reinterpret_cast<const std::uint8_t*>(&value), 8));
}

// The writer keeps a reference to the memory, which must therefore outlive it. The allocation
// cursor is shared, so copies of the writer continue from one position and do not hand out
// overlapping blocks. Nothing is ever freed.
GameWriter segment_writer(SegmentMemory& memory, std::uint64_t heap_base, std::uint64_t heap_size) {
    memory.map(heap_base, reader::Bytes(heap_size, 0));
    auto next = std::make_shared<std::uint64_t>(heap_base + 16); // the heap's first bytes stay unused
    GameWriter writer;
    writer.write_bytes = [&memory](std::uint64_t address, std::span<const std::uint8_t> bytes) {
        memory.write_bytes(address,
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    writer.allocate = [next, heap_base, heap_size](std::uint64_t size) {
        std::uint64_t address = *next;
        *next += (std::max<std::uint64_t>(size, 1) + 15) / 16 * 16;
        // The cursor has already moved when it is checked, and a block that ends exactly at the
        // heap's end is accepted.
        if (*next > heap_base + heap_size) PANIC("synthetic heap of {} bytes is full", heap_size);
        return address;
    };
    return writer;
}

// The length comes first as four bytes and the text follows with no terminator, so "abc" takes
// seven bytes: 3, 0, 0, 0 and the three letters.
std::uint64_t write_counted_string(GameWriter& writer, std::string_view bytes) {
    std::uint64_t string = writer.allocate(4 + bytes.size());
    writer.write_u32(string, static_cast<std::uint32_t>(bytes.size()));
    writer.write_bytes(string + 4,
                       std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return string;
}

// The text starts at +4 as in a counted string, but it is ended by a zero byte and no length is
// stored in front. Neither the four leading bytes nor the terminator is written, so the allocator
// has to return zeroed memory. The result is the address of the block, not of the text.
std::uint64_t write_game_string(GameWriter& writer, std::string_view utf8) {
    std::uint64_t string = writer.allocate(4 + utf8.size() + 1);
    writer.write_bytes(string + 4,
                       std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
    return string;
}

// Same shape as write_game_string with two-byte units, so the reserved terminator is two bytes as
// well.
std::uint64_t write_game_string_utf16(GameWriter& writer, std::u16string_view units) {
    std::uint64_t string = writer.allocate(4 + units.size() * 2 + 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        writer.write_u16(string + 4 + i * 2, units[i]);
    return string;
}

// Name parts sit behind one more pointer than other names: the slot points to a holder, and the
// holder to the counted string.
void write_name_part(GameWriter& writer, std::uint64_t slot, std::string_view text) {
    std::uint64_t holder = writer.allocate(8);
    writer.write_u64(holder, write_counted_string(writer, text));
    writer.write_u64(slot, holder);
}

// Offsets are given from the anchor and `at` turns them into window indexes, with offset 0 at
// index 320. So at(-320) is the window's first byte and at(-305) is index 15, right after the
// fifteen position bytes. Values are narrowed to the width of their field, and an attribute
// missing from the maps leaves its byte zero.
std::array<std::uint8_t, reader::RECORD_WINDOW_SIZE> encode_record_window(const NativePlayer& p) {
    std::array<std::uint8_t, reader::RECORD_WINDOW_SIZE> window{};
    std::span<std::uint8_t> w(window);
    auto at = [](std::ptrdiff_t offset) { return static_cast<std::size_t>(320 + offset); };
    for (std::size_t i = 0; i < p.positions.size() && i < 15; ++i)
        w[at(-320) + i] = p.positions[i];
    // A scale value v is stored as 5v, which the game's (raw + 2) / 5 maps back to v.
    auto block = [&](std::size_t index, std::uint8_t value) { w[at(-305) + index] = value * 5; };
    for (const auto& [index, name] : reader::load_attr_order())
        if (auto found = p.attrs.find(name); found != p.attrs.end()) block(index, found->second);
    block(reader::LEFT_FOOT_INDEX, p.foot_left);
    block(reader::RIGHT_FOOT_INDEX, p.foot_right);
    // Hidden attributes share the scaled block with the visible ones, each at its own index.
    for (const auto& [name, index] : reader::HIDDEN_ATTRIBUTES)
        if (auto found = p.hidden.find(std::string(name)); found != p.hidden.end())
            block(index, found->second);
    // Personality values come from the same map but are stored as they are, without the factor of
    // five, in a run of bytes from +104 in the order of the names.
    for (std::size_t i = 0; i < reader::PERSONALITY_NAMES.size(); ++i)
        if (auto found = p.hidden.find(std::string(reader::PERSONALITY_NAMES[i])); found != p.hidden.end())
            w[at(104) + i] = found->second;

    put<std::uint16_t>(w, at(-98), p.height);
    // Stored one higher, so zero is left to mean that no body type is known: type 0 becomes 1.
    if (p.body_type) w[at(-96)] = *p.body_type + 1;
    put<std::int32_t>(w, at(-92), static_cast<std::int32_t>(p.value));
    put<std::int32_t>(w, at(-72), static_cast<std::int32_t>(p.wage));
    put<std::int16_t>(w, at(-56), static_cast<std::int16_t>(p.match_sharpness.value_or(0)));
    put<std::int16_t>(w, at(-54), static_cast<std::int16_t>(p.fatigue.value_or(0)));
    // A condition of 95 is stored as 9500. A missing one is stored as 0x8000, because zero would
    // look like a real condition of 0.
    put<std::uint16_t>(w, at(-52), p.condition ? static_cast<std::uint16_t>(*p.condition * 100) : 0x8000);
    put<std::uint16_t>(w, at(-50), p.rep_home);
    put<std::uint16_t>(w, at(-48), p.rep_current);
    put<std::uint16_t>(w, at(-46), p.rep_world);
    put<std::uint16_t>(w, at(-44), p.ca);
    put<std::int16_t>(w, at(-42), p.pa);
    w[at(-36)] = p.morale.value_or(0);
    put<std::uint32_t>(w, at(0), p.index);
    // The index and the uid, the latter written twice, stand together at the anchor;
    // lay_out_person_at writes the same three words again at the found anchor of a combined
    // person.
    put<std::uint32_t>(w, at(4), p.uid);
    put<std::uint32_t>(w, at(8), p.uid);
    // The name string must be allocated before this runs, as only its address is copied in.
    put<std::uint64_t>(w, at(56), p.full_name_ptr);
    put<std::uint16_t>(w, at(128), p.birth_doy);
    put<std::uint16_t>(w, at(130), p.birth_year);
    w[at(133)] = p.ethnicity;
    w[at(136)] = p.skin_tone;
    return window;
}

// The contract is put together in a local array and copied to the heap last, after the owning club
// and the clause list have been allocated, since it stores their addresses. Absent dates stay
// zero.
std::uint64_t lay_out_contract(GameWriter& writer, const NativePlayer& p) {
    std::array<std::uint8_t, 208> bytes{};
    std::span<std::uint8_t> b(bytes);
    if (p.native_contract_owning_club)
        put<std::uint64_t>(b, 16, lay_out_entity(writer, *p.native_contract_owning_club));
    put<std::int32_t>(b, 32, static_cast<std::int32_t>(p.wage));
    if (p.native_contract_start) put_date_word(b, 40, *p.native_contract_start);
    if (p.native_contract_expiry) put_date_word(b, 44, *p.native_contract_expiry);
    b[65] = p.native_squad_number.value_or(0);
    if (p.native_sign_date) put_date_word(b, 76, *p.native_sign_date);
    b[84] = p.native_agreed_playing_time.value_or(0);
    b[85] = p.squad_status_prev.value_or(0);
    // Each flag has a fixed bit, and bits 2 and 7 stay clear. A player listed for transfer and for
    // loan at his own request gives 1 + 2 + 8 = 11.
    b[87] = static_cast<std::uint8_t>(p.transfer_listed | p.loan_listed << 1 |
                                      p.native_listed_by_request << 3 | p.not_for_sale << 4 |
                                      p.native_set_for_release << 5 | p.native_unavailable_for_loan << 6);
    b[90] = static_cast<std::uint8_t>(p.happiness.value_or(0));
    b[92] = static_cast<std::uint8_t>(p.pt_happiness.value_or(0));
    // Absence is 255 here, unlike the neighbouring bytes, where it is 0.
    b[94] = p.transfer_offer_options.value_or(255);
    if (std::uint64_t clauses = lay_out_clause_list(writer, p)) {
        // Must equal the number of entries lay_out_clause_list wrote, as it sets the vector's end:
        // a release clause and an assist bonus make 2, so the end lies 16 bytes past the
        // beginning.
        std::size_t count = p.release_clause_native.has_value() + p.sell_on_pct.has_value() +
                            p.appearance_fee.has_value() + p.goal_bonus.has_value() +
                            p.clean_sheet_bonus.has_value() + p.unused_sub_fee.has_value() +
                            p.assist_bonus.has_value();
        put<std::uint64_t>(b, 104, clauses);
        put<std::uint64_t>(b, 112, clauses + count * 8);
    }
    // A promise year without a promise is dropped.
    if (p.future_pt_promise) {
        b[184] = *p.future_pt_promise;
        put<std::uint16_t>(b, 188, p.future_pt_promise_year.value_or(0));
    }
    b[195] = p.native_contract_type_code.value_or(0);
    std::uint64_t contract = writer.allocate(bytes.size());
    write_block(writer, contract, bytes);
    return contract;
}

// The id is written as its unsigned bit pattern, so -1 is stored as 0xFFFFFFFF. Each of the four
// names that is absent leaves a null pointer.
std::uint64_t lay_out_nation(GameWriter& writer, const NationLayout& nation) {
    std::uint64_t object = writer.allocate(64);
    writer.write_u32(object + 12, static_cast<std::uint32_t>(nation.id));
    write_name_field(writer, object + 24, nation.name);
    write_name_field(writer, object + 32, nation.short_name);
    write_name_field(writer, object + 40, nation.code);
    write_name_field(writer, object + 48, nation.adjective);
    return object;
}

// Missing plain numbers become 0, but the competition, parent and profile fields stay optional,
// because lay_out_club decides by their presence which further objects to build.
ClubLayout club_layout_of(const NativePlayer& p) {
    ClubLayout club;
    club.club_id = p.club_id.value_or(0);
    club.reputation = p.club_reputation.value_or(0);
    club.competition_id = p.competition_id;
    club.competition_name = p.competition_name;
    club.competition_reputation = p.competition_reputation.value_or(0);
    club.competition_nation_id = p.competition_nation_id;
    club.competition_nation_name = p.competition_nation_name;
    club.parent_club_id = p.parent_club_id;
    if (p.club_profile) club.profile = *p.club_profile;
    return club;
}

std::uint64_t lay_out_club(GameWriter& writer, const ClubLayout& club) {
    std::uint64_t object = writer.allocate(176);
    writer.write_u32(object + 12, club.club_id);
    writer.write_u16(object + 168, club.reputation);
    // Any of these four is enough to build the competition. A reputation alone is not, and is then
    // left out.
    if (club.competition_id || club.competition_name || club.competition_nation_id ||
        club.competition_nation_name) {
        std::uint64_t competition = name_field_object(writer, 352, 72, club.competition_name);
        writer.write_u32(competition + 12, club.competition_id.value_or(0));
        writer.write_u16(competition + 346, club.competition_reputation);
        if (club.competition_nation_id || club.competition_nation_name) {
            std::uint64_t nation = name_field_object(writer, 32, 24, club.competition_nation_name);
            writer.write_u32(nation + 12, club.competition_nation_id.value_or(0));
            writer.write_u64(competition + 96, nation);
        }
        writer.write_u64(object + 80, competition);
    }
    if (club.parent_club_id || club.profile) {
        std::uint64_t real_club = writer.allocate(344);
        // A club with a profile but no parent still needs this object to carry the profile, and it
        // then holds the club's own id instead of a parent's.
        writer.write_u32(real_club + 12, club.parent_club_id.value_or(club.club_id));
        writer.write_u64(object + 48, real_club);
        if (club.profile) {
            const auto& profile = *club.profile;
            // In any other state the pointer at +336 stays null and the money figures of the
            // profile are not written.
            if (profile.finance_state == 1) lay_out_finance(writer, real_club + 336, profile);
            std::uint64_t identity = writer.allocate(296);
            writer.write_u64(real_club + 256, identity);
            writer.write_u32(identity + 184, profile.season_ticket_holders.value_or(0));
            writer.write_u16(identity + 208, profile.year_founded.value_or(0));
            writer.write_u8(identity + 280, profile.training_facilities.value_or(0));
            writer.write_u8(identity + 281, profile.club_morale.value_or(0));
            writer.write_u8(identity + 286, profile.youth_importance.value_or(0));
            writer.write_u8(identity + 289, profile.ownership_type.value_or(0));
            writer.write_u8(identity + 291, profile.youth_facilities.value_or(0));
            writer.write_u8(identity + 292, profile.youth_coaching.value_or(0));
            writer.write_u8(identity + 293, profile.youth_recruitment.value_or(0));
            if (profile.stadium_name || profile.stadium_capacity) {
                std::uint64_t stadium = name_field_object(writer, 128, 64, profile.stadium_name);
                writer.write_u32(stadium + 124, profile.stadium_capacity.value_or(0));
                // The stadium hangs from the club object itself, while the rest of the profile is
                // reached through real_club.
                writer.write_u64(object + 120, stadium);
            }
            std::vector<std::uint64_t> related;
            for (std::uint32_t id : profile.related_club_ids)
                related.push_back(lay_out_entity(writer, id));
            // The begin and end pair lies inside real_club, at +48 and +56, and is written even
            // when there are no related clubs.
            write_pointer_vector(writer, real_club + 48, related);
        }
    }
    return object;
}

std::uint64_t lay_out_person(GameWriter& writer, const PersonLayout& person) {
    // The object reaches from anchor-600 (a combined person's club pointer) to anchor+306.
    std::uint64_t base = writer.allocate(1024);
    // With the anchor at base + 608 the lowest field, anchor - 600, falls on base + 8 and the
    // highest, anchor + 306, on base + 914, both within the 1024 bytes. A field further out needs
    // these numbers changed.
    return lay_out_person_at(writer, person, base + 608);
}

// The caller must already own zeroed memory around the anchor; just the strings and objects it
// points to are allocated here. Absent pointers are not written, so old contents in their slots
// would survive.
std::uint64_t lay_out_person_at(GameWriter& writer, const PersonLayout& person, std::uint64_t anchor) {
    const NativePlayer& p = person.player;

    // A copy is needed because the name's address has to be in the player before the window is
    // encoded. Without native_full the pointer the player came with is kept.
    NativePlayer with_name = p;
    if (p.native_full) with_name.full_name_ptr = write_game_string(writer, *p.native_full);
    auto window = encode_record_window(with_name);
    // In a combined person the player's window lies this far below the found anchor, which is why
    // the fields read at the anchor are written separately below.
    std::uint64_t shift = person.player_and_staff ? reader::PLAYER_PART_SHIFT : 0;
    write_block(writer, anchor - shift - reader::ANCHOR_IN_WINDOW, window);
    if (person.player_and_staff) {
        // The scan's anchor test and the identity fields read at the found anchor itself.
        writer.write_u32(anchor, p.index);
        writer.write_u32(anchor + 4, p.uid);
        writer.write_u32(anchor + 8, p.uid);
        writer.write_u16(anchor - 44, p.ca);
        writer.write_u16(anchor + 128, p.birth_doy);
        writer.write_u16(anchor + 130, p.birth_year);
    }
    writer.write_u64(anchor + 56, with_name.full_name_ptr);
    // Without the shift this slot lies inside the window, at index 312, so writing the window
    // afterwards would wipe the class pointer.
    writer.write_u64(anchor - 8, person.class_pointer);
    if (person.season_vote) writer.write_u32(anchor - 452, *person.season_vote);

    if (p.name_from_common && p.name) write_name_part(writer, anchor + 88, *p.name);
    if (p.native_first) write_name_part(writer, anchor + 72, *p.native_first);
    if (p.native_surname) write_name_part(writer, anchor + 80, *p.native_surname);

    writer.write_u16(anchor + 300, p.native_caps.value_or(0));
    writer.write_u16(anchor + 302, p.native_intl_goals.value_or(0));
    writer.write_u8(anchor + 304, p.native_u21_apps.value_or(0));
    writer.write_u8(anchor + 305, p.native_u21_goals.value_or(0));
    // The bit is set only for a sex that is present and 0; an absent sex and every other value
    // leave the byte zero.
    writer.write_u8(anchor + 17, p.sex == std::optional<std::uint8_t>(0) ? 0x10 : 0);
    writer.write_u8(anchor - 189, p.is_retiring ? 0x10 : 0);
    writer.write_u64(anchor + 184, p.traits_mask);

    // The flag alone decides: without it, contract fields set on the player have no effect.
    if (person.contract) writer.write_u64(anchor + 160, lay_out_contract(writer, p));
    if (p.loan_buy_fee || p.loan_transfer_date) lay_out_loan(writer, anchor + 168, p);
    // Injury details are ignored unless the player is marked as injured.
    if (p.is_injured.value_or(false)) lay_out_injury(writer, anchor - 408, p);
    lay_out_trained_statuses(writer, anchor + 112, p.trained_statuses);

    // A club object handed in wins over the player's own club fields, which lets several persons
    // point to one club. Otherwise a new club is laid out, provided the player has a club id.
    std::optional<std::uint64_t> club = person.club_object;
    if (!club && p.club_id) club = lay_out_club(writer, club_layout_of(p));
    // The slot depends on the kind of person: 600 bytes below the anchor for a combined one, 352
    // for a player alone.
    if (club) writer.write_u64(anchor - (person.player_and_staff ? 600 : 352), *club);

    std::optional<std::uint64_t> nation = person.nation_object;
    // A nation id of 0 with no name means no nation, and the slot stays null; id 0 with a name
    // still gets an object.
    if (!nation && (p.nation_id != 0 || p.nation_name))
        nation = lay_out_nation(writer, {static_cast<std::int32_t>(p.nation_id), p.nation_name,
                                         p.nation_short_name, p.nation_code, p.nation_adjective});
    if (nation) writer.write_u64(anchor + 96, *nation);

    if (p.birth_city) writer.write_u64(anchor + 120, name_field_object(writer, 32, 24, p.birth_city));
    return anchor;
}

} // namespace tessary::testkit::synthetic
