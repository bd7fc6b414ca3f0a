#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tessary::testkit {

// Sets (or, with nothing, clears) the timing-line switch ROZIZURUZ_OVOV for the object's lifetime; the
// earlier value comes back when it ends.
class PerfSwitch {
public:
    explicit PerfSwitch(std::optional<std::string> value) {
        if (const char* before = std::getenv("ROZIZURUZ_OVOV")) before_ = before;
        if (value)
            setenv("ROZIZURUZ_OVOV", value->c_str(), 1);
        else
            unsetenv("ROZIZURUZ_OVOV");
    }
    ~PerfSwitch() {
        if (before_)
            setenv("ROZIZURUZ_OVOV", before_->c_str(), 1);
        else
            unsetenv("ROZIZURUZ_OVOV");
    }
    PerfSwitch(const PerfSwitch&) = delete;
    PerfSwitch& operator=(const PerfSwitch&) = delete;

private:
    std::optional<std::string> before_;
};

} // namespace tessary::testkit
