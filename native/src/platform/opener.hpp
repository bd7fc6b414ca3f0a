#pragma once

#include <memory>
#include <string>

#include "core/result.hpp"

namespace tessary::platform {

// Opens an address or a local path with the desktop's own handler (browser, mail program, file
// manager). It returns once the handler is started; whether the handler then succeeds is its matter.
class Opener {
public:
    virtual ~Opener() = default;
    virtual VoidResult open(const std::string& target) = 0;
};

// xdg-open, started as a child process with the target as its one argument (no shell in between).
std::shared_ptr<Opener> make_xdg_opener();

} // namespace tessary::platform
