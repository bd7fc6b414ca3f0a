/*
 * Checks which Accept-Encoding header values allow a Brotli response.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/content_encoding.hpp"

namespace tessary::frontend {
namespace {

TEST(AcceptsBrotli, ReadsTheCodingsAndTheirWeights) {
    struct Case {
        std::string header;
        bool brotli;
    };
    // An entry for br decides over the wildcard in either order, so "*, br;q=0" and "br;q=0, *"
    // both refuse. A weight of 0 means not acceptable, while 0.001 still accepts. An entry with a
    // bad weight is dropped, and without another match the answer is no.
    for (const auto& c : std::vector<Case>{
             {"gzip, deflate, br, zstd", true}, // Chromium
             {"br", true},
             {"Br", true},
             {" gzip ,br ", true},
             {"br;q=1", true},
             {"br; q=0.001", true},
             {"br;q=1.000", true},
             {"*", true},
             {"gzip, *;q=0.1", true},
             {"", false},
             {"gzip, deflate", false},
             {"identity", false},
             {"brotli", false},
             {"br;q=0", false},
             {"br;q=0.000", false},
             {"*;q=0", false},
             {"*, br;q=0", false},
             {"br;q=0, *", false},
             {"br;q=2", false},     // not a weight: the entry says nothing
             {"br;level=5", false}, // likewise
         }) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(accepts_brotli(c.header), c.brotli);
    }
}

} // namespace
} // namespace tessary::frontend
