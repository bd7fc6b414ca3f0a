#include "reader/fast_reread.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "reader/fixed_width.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::reader {

namespace {

// Identity fields at the anchor: index, uid, full-name pointer, birth day of the year and birth year.
constexpr std::uint64_t UID_AT = 4;
constexpr std::uint64_t FULL_NAME_AT = 56;
constexpr std::uint64_t BIRTH_DOY_AT = 128;
constexpr std::uint64_t BIRTH_YEAR_AT = 130;
constexpr std::uint64_t IDENTITY_BYTES = BIRTH_YEAR_AT + 2;
constexpr std::uint64_t CLASS_POINTER_BELOW = 8;
constexpr std::uint64_t COMBINED_WINDOW_BELOW = ANCHOR_IN_WINDOW + PLAYER_PART_SHIFT;

// Whether objects of each class pointer met in this call are player-coaches.
class CombinedClassCache {
public:
    explicit CombinedClassCache(const MemorySource& memory) : memory_(memory) {}

    bool is_combined_class(std::uint64_t class_pointer) {
        auto [entry, inserted] = known_.try_emplace(class_pointer, false);
        if (inserted) {
            auto name = rtti_class_name(memory_, class_pointer);
            entry->second = name && name->find("AND_NON_PLAYER") != std::string::npos;
        }
        return entry->second;
    }

private:
    const MemorySource& memory_;
    std::unordered_map<std::uint64_t, bool> known_;
};

// Many reads in one batch; a read the batch could not give whole is asked of the source again on its own,
// so that each answer is exactly what a single read would have given. The answers point into the batch's
// buffer (or the lone read's bytes), so answering allocates nothing per read.
class Reads {
public:
    // Adds a read of `length` bytes at `address`; answers its number.
    std::size_t add(std::uint64_t address, std::size_t length) {
        reads_.push_back({address, length});
        return reads_.size() - 1;
    }
    void run(const MemorySource& memory) {
        std::size_t total = 0;
        for (const auto& [address, length] : reads_)
            total += length;
        buffer_.assign(total, 0);
        std::vector<BatchRead> batch;
        batch.reserve(reads_.size());
        std::size_t at = 0;
        for (const auto& [address, length] : reads_) {
            batch.push_back({address, std::span(buffer_).subspan(at, length)});
            at += length;
        }
        memory.read_batch(batch);
        answers_.clear();
        answers_.reserve(batch.size());
        alone_.clear();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (batch[i].got != 0 && batch[i].got == batch[i].out.size()) {
                answers_.emplace_back(batch[i].out);
            } else if (auto bytes = memory.read(reads_[i].first, reads_[i].second)) {
                // Moving the bytes keeps their storage, so the answer stays valid as more are added.
                alone_.push_back(std::move(*bytes));
                answers_.emplace_back(std::span<const std::uint8_t>(alone_.back()));
            } else {
                answers_.emplace_back(std::nullopt);
            }
        }
    }
    std::optional<std::span<const std::uint8_t>> answer(std::size_t read) const { return answers_[read]; }

private:
    std::vector<std::pair<std::uint64_t, std::size_t>> reads_;
    Bytes buffer_;
    std::vector<Bytes> alone_;
    std::vector<std::optional<std::span<const std::uint8_t>>> answers_;
};

constexpr std::size_t NO_READ = static_cast<std::size_t>(-1);

using Answer = std::optional<std::span<const std::uint8_t>>;

std::optional<NativePlayer> decode_plain(Answer window) {
    if (!window) return std::nullopt;
    return decode_record(*window, ANCHOR_IN_WINDOW);
}

// The player part of a player-coach sits below the anchor, where index, uid and birth date do not: those
// come from the anchor itself.
std::optional<NativePlayer> decode_combined(Answer window, Answer identity) {
    if (!window) return std::nullopt;
    auto record = decode_record(*window, ANCHOR_IN_WINDOW);
    if (!record) return std::nullopt;
    if (!identity || identity->size() < IDENTITY_BYTES) return std::nullopt;
    record->index = load_le<std::uint32_t>(*identity, 0);
    record->uid = load_le<std::uint32_t>(*identity, UID_AT);
    record->full_name_ptr = load_le<std::uint64_t>(*identity, FULL_NAME_AT);
    record->birth_doy = load_le<std::uint16_t>(*identity, BIRTH_DOY_AT);
    record->birth_year = load_le<std::uint16_t>(*identity, BIRTH_YEAR_AT);
    std::tie(record->birth_month, record->birth_day) = month_and_day(record->birth_doy, record->birth_year);
    record->is_player_coach = true;
    return record;
}

} // namespace

FastRead read_fast(const MemorySource& memory, std::span<const TrackedAnchor> anchors) {
    FastRead result;
    result.records.reserve(anchors.size());
    CombinedClassCache classes(memory);
    // The anchors go in groups: one batch for the class pointers and the plain windows, a second for the
    // windows and identities of the player-coaches among them.
    constexpr std::size_t GROUP = 1024;
    for (std::size_t first = 0; first < anchors.size(); first += GROUP) {
        auto group = anchors.subspan(first, std::min(GROUP, anchors.size() - first));
        Reads reads;
        std::vector<std::size_t> class_read(group.size(), NO_READ), window_read(group.size(), NO_READ);
        for (std::size_t i = 0; i < group.size(); ++i) {
            std::uint64_t anchor = group[i].first;
            if (anchor >= CLASS_POINTER_BELOW) class_read[i] = reads.add(anchor - CLASS_POINTER_BELOW, 8);
            if (anchor >= ANCHOR_IN_WINDOW)
                window_read[i] = reads.add(anchor - ANCHOR_IN_WINDOW, RECORD_WINDOW_SIZE);
        }
        reads.run(memory);

        std::vector<bool> combined(group.size(), false);
        Reads coach_reads;
        std::vector<std::size_t> coach_window(group.size(), NO_READ), coach_identity(group.size(), NO_READ);
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (class_read[i] == NO_READ) continue;
            Answer pointer = reads.answer(class_read[i]);
            if (!pointer || pointer->size() < 8) continue;
            combined[i] = classes.is_combined_class(load_le<std::uint64_t>(*pointer, 0));
            std::uint64_t anchor = group[i].first;
            if (combined[i] && anchor >= COMBINED_WINDOW_BELOW) {
                coach_window[i] = coach_reads.add(anchor - COMBINED_WINDOW_BELOW, RECORD_WINDOW_SIZE);
                coach_identity[i] = coach_reads.add(anchor, IDENTITY_BYTES);
            }
        }
        coach_reads.run(memory);

        for (std::size_t i = 0; i < group.size(); ++i) {
            const auto& [anchor, uid] = group[i];
            std::optional<NativePlayer> record;
            if (combined[i]) {
                if (coach_window[i] != NO_READ)
                    record = decode_combined(coach_reads.answer(coach_window[i]),
                                             coach_reads.answer(coach_identity[i]));
            } else if (window_read[i] != NO_READ) {
                record = decode_plain(reads.answer(window_read[i]));
            }
            if (!record || record->uid != uid) {
                ++result.failed;
                continue;
            }
            record->anchor_addr = anchor;
            result.records.push_back(std::move(*record));
            ++result.matched;
        }
    }
    return result;
}

} // namespace tessary::reader
