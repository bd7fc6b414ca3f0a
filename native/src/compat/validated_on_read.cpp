#include "compat/validated_on_read.hpp"

#include "compat/contract_memo.hpp"

namespace tessary::compat {

// The contract memo already keys a process by id and start time; the version text is its key.
void record_validated_on_read(std::uint32_t pid, std::string_view version_text) {
    contract_memo_store(pid, version_text);
}

void clear_validated_on_read() {
    contract_memo_clear();
}

bool validated_on_read_matches(std::uint32_t pid, std::string_view version_text) {
    return contract_memo_matches(pid, version_text);
}

} // namespace tessary::compat
