/*
 * Turns the raw bytes of a contract object into a player's contract fields, using fixed offsets, a
 * scan for dates and a clause list behind a second pointer. read_contract fetches the object and
 * passes on as many bytes as it got; decode_contract_terms checks that length before each group of
 * offsets, so a short read still fills the groups it covers. The standalone clause readers and the
 * full decode share one list reader and the same selection rules.
 */
#include "reader/contract_terms.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "reader/fixed_width.hpp"

namespace tessary::reader {

namespace {

constexpr std::uint64_t CONTRACT_POINTER = 160;
constexpr std::size_t DATE_SCAN_BYTES = 128;
constexpr std::uint64_t MAX_CLAUSE_LIST_BYTES = 4096;
constexpr std::uint16_t CASH_CLAUSE = 0xFFFF;
constexpr std::uint32_t MAX_CLAUSE_VALUE = 0xFFFF'FFFE;
constexpr std::uint16_t SELL_ON_CODE = 41;

// A contract date word: day of the year in the low 9 bits of the first two bytes, year in the next two.
std::pair<std::uint16_t, std::uint16_t> date_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The ninth bit of the day is the low bit of the second byte: bytes 0x2C 0x01 give 44 + 256 =
    // day 300. The other seven bits of that byte are dropped. The caller must make sure four bytes
    // exist from the given offset.
    auto day = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] & 1) << 8);
    return {load_le<std::uint16_t>(bytes, at + 2), day};
}

struct ClauseEntry {
    std::uint32_t value = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
};

std::optional<std::vector<ClauseEntry>> read_clause_list(const MemorySource& memory,
                                                         std::span<const std::uint8_t> contract) {
    if (contract.size() < 120) return std::nullopt;
    auto begin = load_le<std::uint64_t>(contract, 104);
    auto end = load_le<std::uint64_t>(contract, 112);
    // Checking the order first keeps end - begin from wrapping. An aligned begin and end also make
    // the length a multiple of 8, and the cap limits a list to 512 entries. An empty list, where
    // both pointers are equal, counts as no list.
    if (begin >= end || !is_plausible(begin) || end % 8 != 0 || end - begin > MAX_CLAUSE_LIST_BYTES)
        return std::nullopt;
    auto bytes = memory.read(begin, end - begin);
    if (!bytes) return std::nullopt;
    std::vector<ClauseEntry> entries;
    // Entries are 8 bytes each; if fewer bytes came back than asked for, a trailing partial entry
    // is dropped.
    for (std::size_t at = 0; at + 8 <= bytes->size(); at += 8)
        entries.push_back({load_le<std::uint32_t>(*bytes, at), load_le<std::uint16_t>(*bytes, at + 4),
                           load_le<std::uint16_t>(*bytes, at + 6)});
    return entries;
}

// Rejects the two extremes, 0 and 0xFFFFFFFF, and accepts everything between them.
bool is_cash_value(const ClauseEntry& entry) {
    return entry.value >= 1 && entry.value <= MAX_CLAUSE_VALUE;
}

} // namespace

std::optional<ContractDates> decode_contract_obj(std::span<const std::uint8_t> contract,
                                                 std::uint16_t season) {
    std::size_t m = std::min(contract.size(), DATE_SCAN_BYTES);
    if (m < 20) return std::nullopt;
    // The window is worked out in int so that neither end wraps; season 2027 accepts the years
    // 2007 to 2042.
    int lo = std::max(0, season - 20);
    int hi = std::min(65535, season + 15);
    auto in_window = [&](std::pair<std::uint16_t, std::uint16_t> date) {
        return date.first >= lo && date.first <= hi && date.second >= 1 && date.second <= 366;
    };
    std::optional<std::size_t> kept;
    std::pair<std::uint16_t, std::uint16_t> latest{};
    // Starting at 16 means the word before a kept one, read below as the start date, always lies
    // inside the bytes.
    for (std::size_t p = 16; p + 4 <= m; p += 4) {
        auto date = date_word(contract, p);
        if (!in_window(date)) continue;
        // Pairs compare by year and then by day, so day 10 of 2028 beats day 300 of 2027. On equal
        // dates the earlier word stays, which matters because the start date and squad number are
        // located from its position.
        if (!kept || date > latest) {
            kept = p;
            latest = date;
        }
    }
    if (!kept) return std::nullopt;
    ContractDates dates;
    dates.expiry = packed_date(latest.first, latest.second);
    if (auto start = date_word(contract, *kept - 4); in_window(start))
        dates.start = packed_date(start.first, start.second);
    // The scan limit applies here too: an expiry word at 104 reaches byte 125, while one at 108
    // would need byte 129 and leaves the number at 0.
    if (*kept + 21 < m) dates.squad_number = contract[*kept + 21];
    return dates;
}

namespace {

// The first matching entry wins. The value is widened unsigned, so sums above 2^31 stay positive
// here, unlike the bonus amounts.
std::optional<std::int64_t> release_clause_of(const std::vector<ClauseEntry>& entries) {
    for (const auto& entry : entries)
        if (entry.a == CASH_CLAUSE && entry.b == 0 && is_cash_value(entry)) return entry.value;
    return std::nullopt;
}

// The percentage sits in the entry's second field, which holds the cash marker in the other
// clauses; only 1 to 100 is accepted and the entry's value is not looked at.
std::optional<std::uint16_t> sell_on_clause_of(const std::vector<ClauseEntry>& entries) {
    for (const auto& entry : entries)
        if (entry.b == SELL_ON_CODE && entry.a >= 1 && entry.a <= 100) return entry.a;
    return std::nullopt;
}

// Each matching entry overwrites its field, so with duplicates the last one counts. A raw
// 0xFFFFFC18 is stored as -1000. Codes without a case are ignored, and fields with no matching
// entry keep what they held.
void apply_bonus_clauses(const std::vector<ClauseEntry>& entries, NativePlayer& player) {
    for (const auto& entry : entries) {
        if (entry.a != CASH_CLAUSE || !is_cash_value(entry)) continue;
        // Bonuses are signed amounts in the game: a raw 0x8000_0000 is a negative sum, not a large one.
        std::int64_t amount = static_cast<std::int32_t>(entry.value);
        switch (entry.b) {
        case 32:
            player.appearance_fee = amount;
            break;
        case 33:
            player.goal_bonus = amount;
            break;
        case 34:
            player.clean_sheet_bonus = amount;
            break;
        case 38:
            player.unused_sub_fee = amount;
            break;
        case 39:
            player.assist_bonus = amount;
            break;
        default:
            break;
        }
    }
}

} // namespace

std::optional<std::int64_t> read_release_clause(const MemorySource& memory,
                                                std::span<const std::uint8_t> contract) {
    auto entries = read_clause_list(memory, contract);
    return entries ? release_clause_of(*entries) : std::nullopt;
}

std::optional<std::uint16_t> read_sell_on_clause(const MemorySource& memory,
                                                 std::span<const std::uint8_t> contract) {
    auto entries = read_clause_list(memory, contract);
    return entries ? sell_on_clause_of(*entries) : std::nullopt;
}

void read_bonus_clauses(const MemorySource& memory, std::span<const std::uint8_t> contract,
                        NativePlayer& player) {
    if (auto entries = read_clause_list(memory, contract)) apply_bonus_clauses(*entries, player);
}

void decode_contract_terms(const MemorySource& memory, std::span<const std::uint8_t> b, std::uint16_t season,
                           NativePlayer& player) {
    std::size_t n = b.size();
    if (n >= 24) {
        if (auto holder = load_le<std::uint64_t>(b, 16); is_plausible(holder)) {
            auto club = read_le<std::uint32_t>(memory, holder + 12);
            if (club && is_valid_id(*club)) player.native_contract_owning_club = *club;
        }
    }
    // The wage is read as signed so that a negative amount becomes 0 instead of a huge unsigned
    // number.
    if (n >= 36) player.wage = static_cast<std::uint32_t>(std::max(load_le<std::int32_t>(b, 32), 0));
    if (n >= 86 && b[85] != 0 && b[85] != 255) player.squad_status_prev = b[85];
    if (n >= 88) {
        auto [year, day] = date_word(b, 76);
        // This window differs from the one for expiry dates: a signing lies mostly in the past, so
        // season 2027 accepts 1997 to 2032.
        int lo = std::clamp(season - 30, 0, 65535);
        int hi = std::clamp(season + 5, 0, 65535);
        if (year >= lo && year <= hi && day >= 1 && day <= 366)
            player.native_sign_date = packed_date(year, day);
        if (b[84] != 0) {
            player.native_agreed_playing_time = b[84];
            player.agreed_playing_time = b[84];
        }
        // Each listing state is one bit and they can be set together: 0x11 means transfer listed
        // and not for sale. All six fields are written, so a clear bit stores false.
        std::uint8_t flags = b[87];
        player.transfer_listed = flags & 0x01;
        player.loan_listed = flags & 0x02;
        player.native_listed_by_request = flags & 0x08;
        player.not_for_sale = flags & 0x10;
        player.native_set_for_release = flags & 0x20;
        player.native_unavailable_for_loan = flags & 0x40;
    }
    if (n >= 93) {
        player.happiness = static_cast<std::int8_t>(b[90]);
        player.pt_happiness = static_cast<std::int8_t>(b[92]);
    }
    if (n >= 95 && b[94] != 255) player.transfer_offer_options = b[94];
    if (n >= 120) {
        // The three clause readers walk the same list: it is read once for all of them.
        auto entries = read_clause_list(memory, b);
        // Without a readable list these two fields are cleared, whereas the bonus fields keep
        // their earlier values.
        player.release_clause_native = entries ? release_clause_of(*entries) : std::nullopt;
        player.sell_on_pct = entries ? sell_on_clause_of(*entries) : std::nullopt;
        if (entries) apply_bonus_clauses(*entries, player);
    }
    // Both 0 and 255 in the promise byte count as no promise, and the year is then left alone as
    // well.
    if (n >= 190 && b[184] != 0 && b[184] != 255) {
        player.future_pt_promise = b[184];
        player.future_pt_promise_year = load_le<std::uint16_t>(b, 188);
    }
    if (n >= 196) player.native_contract_type_code = b[195];
    if (auto dates = decode_contract_obj(b, season)) {
        player.native_contract_expiry = dates->expiry;
        if (dates->start) {
            player.native_contract_start = dates->start;
            // A packed date holds the year from bit 17 upwards and the day of the year in the nine
            // bits from bit 8.
            auto year = [](std::int64_t packed) { return packed >> 17; };
            auto day = [](std::int64_t packed) { return (packed >> 8) & 0x1FF; };
            // Years count as 365 days each: day 200 of 2024 to day 181 of 2027 gives 3 * 365 + 181
            // - 200 = 1076.
            player.native_contract_length = static_cast<std::int32_t>(
                (year(dates->expiry) - year(*dates->start)) * 365 + day(dates->expiry) - day(*dates->start));
        }
        // A squad number of 0 also stands for a byte that was out of reach, so it must not be
        // stored.
        if (dates->squad_number >= 1 && dates->squad_number <= 99)
            player.native_squad_number = dates->squad_number;
    }
}

void read_contract(const MemorySource& memory, std::uint64_t anchor, std::uint16_t season,
                   NativePlayer& player) {
    auto contract = read_pointer(memory, anchor + CONTRACT_POINTER);
    if (!contract) return;
    std::array<std::uint8_t, CONTRACT_OBJECT_SIZE> bytes;
    // The array starts uninitialised, so only the bytes actually read may be passed on; the span
    // below is cut to that count.
    std::size_t got = memory.read_into(*contract, bytes);
    if (got == 0) return;
    decode_contract_terms(memory, std::span<const std::uint8_t>(bytes.data(), got), season, player);
}

} // namespace tessary::reader
