/*
 * Checks the image facts looked up for a build profile. For each compiled-in build the two known
 * RVAs must be present, the lists empty and the remaining RVAs marked unknown. A repeated lookup
 * must return the same object, while a profile that is not compiled in yields null.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/build_profile.hpp"
#include "recruit27/rules/build_image_facts.hpp"

namespace tessary::recruit27::build_image_facts_test {
namespace {

namespace native = interest27::native;

TEST(BuildImageFacts, EachSupportedBuildHasTheEntriesAndUnknownValuesElsewhere) {
    for (const native::BuildProfile* profile : native::compiled_in_build_profiles()) {
        SCOPED_TRACE(profile->label);
        std::shared_ptr<const ImageFacts> facts = build_image_facts(*profile);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->gate1_rva, 0xb20a20u);
        EXPECT_EQ(facts->score_rva, 0x3752ee0u);
        // Nothing else is known yet: no list holds an RVA and every other RVA is the unknown one.
        EXPECT_TRUE(facts->stubs.empty());
        EXPECT_TRUE(facts->never_run.empty());
        EXPECT_TRUE(facts->plain_stubs.empty());
        // The RVAs are listed by hand, so a field added to ImageFacts is covered only once it is
        // added here as well.
        const std::vector<std::uint32_t> unknown{facts->wall_start,
                                                 facts->wall_end,
                                                 facts->alloc_rva,
                                                 facts->identity_rva,
                                                 facts->draw_rva,
                                                 facts->tls_flag_rva,
                                                 facts->main_thread_id_rva,
                                                 facts->tls_index_rva,
                                                 facts->tls_word_rva,
                                                 facts->recruit_score_rva,
                                                 facts->recruit_threshold_rva,
                                                 facts->recruit_rules_rva};
        for (std::uint32_t rva : unknown)
            EXPECT_EQ(rva, UNKNOWN_FACT_RVA);
        // One shared copy per build, handed to every run that asks.
        EXPECT_EQ(build_image_facts(*profile), facts);
    }
    // The two builds must have separate objects even though the loop above expects the same values
    // in both.
    EXPECT_NE(build_image_facts(native::reference_build_profile()),
              build_image_facts(native::build_27_1_0_profile()));
}

TEST(BuildImageFacts, ABuildThatIsNotCompiledInHasNone) {
    // Fields not named here take their defaults. Null is how a caller learns that there are no
    // facts for the build.
    const native::BuildProfile other{.digest = native::BUILD_DIGEST_PLACEHOLDER, .label = "26.4.0"};
    EXPECT_EQ(build_image_facts(other), nullptr);
}

} // namespace
} // namespace tessary::recruit27::build_image_facts_test
