/*
 * Ends variant_name() with a panic when a value matches no declared variant.
 */
#include "json/record.hpp"

#include "core/panic.hpp"

namespace tessary::json::detail {

void panic_unlisted_variant(long long value) {
    PANIC("enumeration value {} has no string in its Enum description", value);
}

} // namespace tessary::json::detail
