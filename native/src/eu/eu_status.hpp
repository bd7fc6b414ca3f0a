#pragma once

#include <string_view>

// Whether a nation's players count as European Union players, by the nation's display name as the game
// spells it. These lists are the one place the classification lives.
namespace tessary::eu {

struct EuStatus {
    bool is_eu_member = false;
    bool is_eea_extra = false;   // in the European Economic Area without being an EU member
    bool is_swiss_style = false; // Switzerland: neither, but EU-like by default
    bool counts_as_eu_default = false;
    bool operator==(const EuStatus&) const = default;
};

// The status of a nation by its name, blanks at either end ignored; names are matched exactly, byte for
// byte, so an unknown spelling gives no status at all.
EuStatus eu_nation_status(std::string_view name);

} // namespace tessary::eu
