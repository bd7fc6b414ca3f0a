#include "recruit27/rules/build_image_facts.hpp"

#include <array>
#include <string_view>

namespace tessary::recruit27 {

namespace {
namespace build_facts {

// Of each build's facts only the two entries are known yet. Every other value is build data still to be
// derived from that build's module: UNKNOWN_FACT_RVA or an empty list until it is filled in here.

// Game 27.0.1 (Steam 2503222), the reference build.
ImageFacts reference_build() {
    return {
        .stubs = {},
        .never_run = {},
        .plain_stubs = {},
        .wall_start = UNKNOWN_FACT_RVA,
        .wall_end = UNKNOWN_FACT_RVA,
        .alloc_rva = UNKNOWN_FACT_RVA,
        .identity_rva = UNKNOWN_FACT_RVA,
        .draw_rva = UNKNOWN_FACT_RVA,
        .tls_flag_rva = UNKNOWN_FACT_RVA,
        .main_thread_id_rva = UNKNOWN_FACT_RVA,
        .tls_index_rva = UNKNOWN_FACT_RVA,
        .tls_word_rva = UNKNOWN_FACT_RVA,
        .score_rva = SCORE_ENTRY_RVA,
        .gate1_rva = GATE1_ENTRY_RVA,
        .recruit_score_rva = UNKNOWN_FACT_RVA,
        .recruit_threshold_rva = UNKNOWN_FACT_RVA,
        .recruit_rules_rva = UNKNOWN_FACT_RVA,
    };
}

// Game 27.1.0 (Steam 26620374).
ImageFacts build_27_1_0() {
    return {
        .stubs = {},
        .never_run = {},
        .plain_stubs = {},
        .wall_start = UNKNOWN_FACT_RVA,
        .wall_end = UNKNOWN_FACT_RVA,
        .alloc_rva = UNKNOWN_FACT_RVA,
        .identity_rva = UNKNOWN_FACT_RVA,
        .draw_rva = UNKNOWN_FACT_RVA,
        .tls_flag_rva = UNKNOWN_FACT_RVA,
        .main_thread_id_rva = UNKNOWN_FACT_RVA,
        .tls_index_rva = UNKNOWN_FACT_RVA,
        .tls_word_rva = UNKNOWN_FACT_RVA,
        .score_rva = SCORE_ENTRY_RVA,
        .gate1_rva = GATE1_ENTRY_RVA,
        .recruit_score_rva = UNKNOWN_FACT_RVA,
        .recruit_threshold_rva = UNKNOWN_FACT_RVA,
        .recruit_rules_rva = UNKNOWN_FACT_RVA,
    };
}

struct BuildFacts {
    std::string_view label; // the build profile's
    std::shared_ptr<const ImageFacts> facts;
};

const std::array<BuildFacts, 2>& compiled_in() {
    namespace native = interest27::native;
    static const std::array<BuildFacts, 2> builds{{
        {native::reference_build_profile().label, std::make_shared<const ImageFacts>(reference_build())},
        {native::build_27_1_0_profile().label, std::make_shared<const ImageFacts>(build_27_1_0())},
    }};
    return builds;
}

} // namespace build_facts
} // namespace

std::shared_ptr<const ImageFacts> build_image_facts(const interest27::native::BuildProfile& profile) {
    for (const build_facts::BuildFacts& build : build_facts::compiled_in())
        if (build.label == profile.label) return build.facts;
    return nullptr;
}

} // namespace tessary::recruit27
