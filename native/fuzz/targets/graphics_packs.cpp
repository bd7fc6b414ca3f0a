// The config.xml files of graphics packs, which users download: the face mappings, the regen records, the
// logo records of both kinds and the graphics root's count of mapping lines, over any text.
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/faces.hpp"
#include "commands/graphics_packs.hpp"
#include "commands/graphics_root.hpp"
#include "commands/logo_folders.hpp"
#include "fuzz_target.hpp"

namespace tessary::fuzz {
namespace {

Outcome run_config_xml(Input input) {
    std::string_view text = as_text(input);
    auto faces = commands::parse_config_xml(text);
    auto regens = commands::parse_regen_lines(text);
    auto clubs = commands::parse_logo_config(text, commands::LogoKind::Club);
    auto comps = commands::parse_logo_config(text, commands::LogoKind::Competition);
    auto counts = commands::count_mapping_lines(text);
    // Every mapping names a picture: its from value and ".png".
    for (const auto* map : {&faces, &clubs, &comps})
        for (const auto& [id, name] : *map)
            if (!name.ends_with(".png")) std::abort();
    // Every line that maps a logo is a counted line of its kind (a face mapping counts only with
    // "/portrait" at its end, so no such bound holds for faces).
    if (counts.club < clubs.size() || counts.competition < comps.size()) std::abort();
    std::string shape = {static_cast<char>(faces.size() % 4), static_cast<char>(regens.size() % 4),
                         static_cast<char>(clubs.size() % 4), static_cast<char>(comps.size() % 4),
                         static_cast<char>(counts.faces % 4)};
    return hash_outcome(shape);
}

std::vector<std::string> config_xml_seeds() {
    return {
        "<record>\n\t<list id=\"maps\">\n"
        "\t\t<record from=\"12345\" to=\"graphics/pictures/person/12345/portrait\"/>\n"
        "\t\t<record from=\"Africa/77\" to=\"graphics/pictures/person/r-77/portrait\"/>\r\n"
        "\t\t<record from=\"club\" to=\"graphics/pictures/club/5/logo\"/>\n"
        "\t\t<record from=\"comp\" to=\"graphics/pictures/comp/-6/logo\"/>\n"
        "\t</list>\n</record>\n",
        "<record to=\"graphics/pictures/competition/+7\" from=\"x\"/><record from=\"y\" "
        "to=\"graphics/pictures/person/8\"/>",
        "<record from=\"unclosed to=\"graphics/pictures/person/1/portrait\"/>\n<record from=\"a\" "
        "to=\"graphics/",
    };
}

TESSARY_FUZZ_TARGET({.name = "config_xml",
                     .run = &run_config_xml,
                     .dictionary = {"from=\"", "to=\"", "\"", "/", "\\", "graphics/pictures/", "person/",
                                    "r-", "/portrait", "club/", "comp/", "competition/", "\r\n", "\n", "+",
                                    "-", "9223372036854775807", "-9223372036854775808", ".png"},
                     .seeds = &config_xml_seeds});

} // namespace
} // namespace tessary::fuzz
