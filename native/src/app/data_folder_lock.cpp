#include "app/data_folder_lock.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tessary::app {

Result<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& data_dir) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) return fail(fmt::format("lock the data folder: {}", ec.message()));
    const auto path = data_dir / DATA_FOLDER_LOCK_FILE;
    // Closed on exec, so a relaunched program takes the lock afresh and a child process never keeps it;
    // a link planted in the lock file's place is not followed.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(fmt::format("lock the data folder: {}", std::strerror(errno)));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return fail(std::string(ALREADY_RUNNING_TEXT));
        return fail(fmt::format("lock the data folder: {}", std::strerror(error)));
    }
    return DataFolderLock(fd);
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<DataFolderLock>> lock_data_folder(const AppFolders& folders) {
    if (!folders.data_dir) return std::optional<DataFolderLock>();
    return std::optional<DataFolderLock>(TRY(DataFolderLock::acquire(*folders.data_dir)));
}

} // namespace tessary::app
