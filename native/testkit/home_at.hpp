#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace tessary::testkit {

// Points HOME and XDG_DATA_HOME at the folder for the object's lifetime, so no real Steam client or data
// folder of the machine is seen; the earlier values come back when it ends.
class HomeAt {
public:
    explicit HomeAt(const std::filesystem::path& home) {
        for (auto [name, slot] : {std::pair{"HOME", &home_}, std::pair{"XDG_DATA_HOME", &data_}})
            if (const char* value = std::getenv(name)) *slot = value;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    }
    ~HomeAt() {
        for (auto [name, slot] : {std::pair{"HOME", &home_}, std::pair{"XDG_DATA_HOME", &data_}}) {
            if (*slot)
                setenv(name, (*slot)->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

private:
    std::optional<std::string> home_;
    std::optional<std::string> data_;
};

} // namespace tessary::testkit
