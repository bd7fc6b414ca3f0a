#pragma once

#include <filesystem>

namespace tessary::updater {

// The running program's file as it was named when first asked (main() asks at once): once an update
// has replaced the file, /proc/self/exe names the old, removed one, and a restart must start the new.
const std::filesystem::path& running_program_path();

} // namespace tessary::updater
