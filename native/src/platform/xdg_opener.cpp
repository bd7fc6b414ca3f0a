#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <fmt/format.h>

#include "platform/opener.hpp"

extern char** environ;

namespace tessary::platform {

namespace {

class XdgOpener final : public Opener {
public:
    VoidResult open(const std::string& target) override {
        // xdg-open takes an argument that begins with "-" for an option of its own, and knows no "--".
        if (target.empty() || target.starts_with('-'))
            return fail(fmt::format("xdg-open is never given an option: {}", target));
        std::string program = "xdg-open";
        char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
        pid_t pid = 0;
        if (int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0)
            return fail(fmt::format("cannot start xdg-open: {}", std::strerror(error)));
        // The handler may run for a while; its end is collected off the caller's thread.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
        return {};
    }
};

} // namespace

std::shared_ptr<Opener> make_xdg_opener() {
    return std::make_shared<XdgOpener>();
}

} // namespace tessary::platform
