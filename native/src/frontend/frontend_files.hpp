#pragma once

#include <span>

#include "frontend/embedded_files.hpp"

namespace tessary::frontend {

// The page's files as built into this program (generated at build time from web/dist).
extern const std::span<const EmbeddedFile> FRONTEND_FILES;

} // namespace tessary::frontend
