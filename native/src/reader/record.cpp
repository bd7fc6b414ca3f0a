#include "reader/record.hpp"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "core/panic.hpp"
#include "reader/fixed_width.hpp"

namespace tessary::reader {

extern const std::string_view ATTR_ORDER_JSON; // the embedded attr_order.json

namespace {

// Offsets from the anchor of the fields inside a record window.
constexpr std::ptrdiff_t POSITIONS = -320;
constexpr std::ptrdiff_t ATTRIBUTE_BLOCK = -305;
constexpr std::size_t ATTRIBUTE_BLOCK_SIZE = 54;
constexpr std::ptrdiff_t HEIGHT = -98;
// Heights outside these centimetres are no person's: the field stays absent (0).
constexpr std::uint16_t MIN_HEIGHT = 100;
constexpr std::uint16_t MAX_HEIGHT = 250;
constexpr std::ptrdiff_t BODY_TYPE = -96;
constexpr std::ptrdiff_t VALUE = -92;
constexpr std::ptrdiff_t WAGE = -72;
constexpr std::ptrdiff_t MATCH_SHARPNESS = -56;
constexpr std::ptrdiff_t FATIGUE = -54;
constexpr std::ptrdiff_t CONDITION = -52;
constexpr std::ptrdiff_t REP_HOME = -50;
constexpr std::ptrdiff_t REP_CURRENT = -48;
constexpr std::ptrdiff_t REP_WORLD = -46;
constexpr std::ptrdiff_t CA = -44;
constexpr std::ptrdiff_t PA = -42;
constexpr std::ptrdiff_t MORALE = -36;
constexpr std::ptrdiff_t UID = 4;
constexpr std::ptrdiff_t FULL_NAME_PTR = 56;
constexpr std::ptrdiff_t PERSONALITY = 104;
constexpr std::ptrdiff_t BIRTH_DOY = 128;
constexpr std::ptrdiff_t BIRTH_YEAR = 130;
constexpr std::ptrdiff_t ETHNICITY = 133;
constexpr std::ptrdiff_t SKIN_TONE = 136;

constexpr std::uint16_t INJURED_BIT = 0x8000;

std::vector<std::pair<std::size_t, std::string>> parse_attr_order() {
    auto table = nlohmann::json::parse(ATTR_ORDER_JSON, nullptr, false);
    if (table.is_discarded() || !table.is_object()) PANIC("attr_order.json is valid JSON");
    std::vector<std::pair<std::size_t, std::string>> order;
    for (const auto& [name, index] : table.items()) {
        if (!index.is_number_unsigned()) PANIC("attr_order.json is valid JSON");
        order.emplace_back(index.get<std::size_t>(), name);
    }
    std::sort(order.begin(), order.end());
    return order;
}

// The attribute and hidden sets of every record have the same names. Each record copies a template set
// (a plain copy: a record's names take no allocation) and then fills the values in name order, which is
// far cheaper than inserting dozens of named entries one by one for each of a few hundred thousand
// records.
struct KeyedValues {
    NamedBytes keys;
    // Per entry in key order: where its raw byte lies in the window, relative to the anchor.
    std::vector<std::ptrdiff_t> sources;
    // Per entry in key order: a personality byte (clamped) rather than an attribute (converted).
    std::vector<bool> personality;
};

// Lays out the template with the same insertions a record would make, so that a name met twice keeps
// its first source.
class KeyedValuesBuilder {
public:
    void add(const std::string& name, std::ptrdiff_t source, bool personality) {
        sources_.emplace(name, std::pair{source, personality});
    }
    KeyedValues build() {
        for (const auto& [name, source] : sources_) {
            values_.keys.insert_or_assign(name, 0);
            values_.sources.push_back(source.first);
            values_.personality.push_back(source.second);
        }
        return std::move(values_);
    }

private:
    std::map<std::string, std::pair<std::ptrdiff_t, bool>> sources_;
    KeyedValues values_;
};

const KeyedValues& attribute_template() {
    static const KeyedValues values = [] {
        KeyedValuesBuilder builder;
        for (const auto& [index, name] : load_attr_order())
            if (index < ATTRIBUTE_BLOCK_SIZE)
                builder.add(name, ATTRIBUTE_BLOCK + static_cast<std::ptrdiff_t>(index), false);
        return builder.build();
    }();
    return values;
}

const KeyedValues& hidden_template() {
    static const KeyedValues values = [] {
        KeyedValuesBuilder builder;
        for (std::size_t i = 0; i < PERSONALITY_NAMES.size(); ++i)
            builder.add(std::string(PERSONALITY_NAMES[i]), PERSONALITY + static_cast<std::ptrdiff_t>(i),
                        true);
        for (const auto& [name, index] : HIDDEN_ATTRIBUTES)
            builder.add(std::string(name), ATTRIBUTE_BLOCK + static_cast<std::ptrdiff_t>(index), false);
        return builder.build();
    }();
    return values;
}

// Copies the template and fills each value from its byte of the window.
void fill_keyed(const KeyedValues& values, std::span<const std::uint8_t> window, std::size_t anchor_offset,
                NamedBytes& out) {
    std::array<std::uint8_t, NamedBytes::KNOWN_CAPACITY> known;
    std::vector<std::uint8_t> more; // only for a template of more names than the table holds
    std::span<std::uint8_t> bytes(known.data(), values.sources.size());
    if (values.sources.size() > known.size()) {
        more.resize(values.sources.size());
        bytes = more;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t raw =
            window[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(anchor_offset) + values.sources[i])];
        bytes[i] = values.personality[i] ? clamp_personality(raw) : convert_attribute(raw);
    }
    out = values.keys;
    out.assign_in_order(bytes);
}

bool is_leap_year(std::uint16_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace

const std::vector<std::pair<std::size_t, std::string>>& load_attr_order() {
    static const auto order = parse_attr_order(); // a thread-safe once-only initialisation
    return order;
}

std::uint8_t convert_attribute(std::uint8_t raw) {
    int scaled = (raw + 2) / 5;
    return static_cast<std::uint8_t>(std::clamp(scaled, 1, 20));
}

std::uint8_t clamp_personality(std::uint8_t raw) {
    return std::clamp<std::uint8_t>(raw, 1, 20);
}

std::pair<std::uint8_t, std::uint8_t> month_and_day(std::uint16_t doy, std::uint16_t year) {
    if (doy == 0) return {0, 0};
    const int lengths[12] = {31, is_leap_year(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int day = doy;
    for (int month = 0; month < 12; ++month) {
        if (day <= lengths[month])
            return {static_cast<std::uint8_t>(month + 1), static_cast<std::uint8_t>(day)};
        day -= lengths[month];
    }
    return {0, 0};
}

std::optional<NativePlayer> decode_record(std::span<const std::uint8_t> window, std::size_t anchor_offset) {
    std::optional<NativePlayer> p(std::in_place);
    if (!decode_record_into(window, anchor_offset, *p)) return std::nullopt;
    return p;
}

bool decode_record_into(std::span<const std::uint8_t> window, std::size_t anchor_offset, NativePlayer& p) {
    if (anchor_offset < ANCHOR_IN_WINDOW || window.size() < anchor_offset + 137) return false;
    auto at = [&](std::ptrdiff_t offset) { return static_cast<std::size_t>(anchor_offset + offset); };
    auto u8 = [&](std::ptrdiff_t offset) { return window[at(offset)]; };
    auto u16 = [&](std::ptrdiff_t offset) { return load_le<std::uint16_t>(window, at(offset)); };
    auto i16 = [&](std::ptrdiff_t offset) { return load_le<std::int16_t>(window, at(offset)); };
    auto i32 = [&](std::ptrdiff_t offset) { return load_le<std::int32_t>(window, at(offset)); };
    auto block = window.subspan(at(ATTRIBUTE_BLOCK), ATTRIBUTE_BLOCK_SIZE);

    p.index = load_le<std::uint32_t>(window, at(0));
    p.uid = load_le<std::uint32_t>(window, at(UID));
    p.ca = u16(CA);
    p.pa = i16(PA);
    p.full_name_ptr = load_le<std::uint64_t>(window, at(FULL_NAME_PTR));
    auto positions = window.subspan(at(POSITIONS), POSITION_LABELS.size());
    p.positions.assign(positions.begin(), positions.end());

    fill_keyed(attribute_template(), window, anchor_offset, p.attrs);
    p.foot_left = convert_attribute(block[LEFT_FOOT_INDEX]);
    p.foot_right = convert_attribute(block[RIGHT_FOOT_INDEX]);

    p.value = static_cast<std::uint32_t>(std::max(i32(VALUE), 0));
    if (std::uint16_t height = u16(HEIGHT); height >= MIN_HEIGHT && height <= MAX_HEIGHT) p.height = height;
    if (std::uint8_t body = u8(BODY_TYPE); body >= 1 && body <= 5) p.body_type = body - 1;
    p.wage = static_cast<std::uint32_t>(std::max(i32(WAGE), 0));
    p.rep_world = u16(REP_WORLD);
    p.rep_home = u16(REP_HOME);
    p.rep_current = u16(REP_CURRENT);

    p.birth_doy = u16(BIRTH_DOY);
    p.birth_year = u16(BIRTH_YEAR);
    std::tie(p.birth_month, p.birth_day) = month_and_day(p.birth_doy, p.birth_year);
    p.ethnicity = u8(ETHNICITY);
    p.skin_tone = u8(SKIN_TONE);

    std::uint16_t condition = u16(CONDITION);
    p.is_injured = (condition & INJURED_BIT) != 0;
    if (!*p.is_injured) p.condition = (condition + 50) / 100;
    p.match_sharpness = i16(MATCH_SHARPNESS);
    p.fatigue = i16(FATIGUE);
    if (std::uint8_t morale = u8(MORALE); morale >= 1 && morale <= 20) p.morale = morale;

    fill_keyed(hidden_template(), window, anchor_offset, p.hidden);
    return true;
}

} // namespace tessary::reader
