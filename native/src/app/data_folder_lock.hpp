#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/app_handle.hpp"
#include "core/result.hpp"

namespace tessary::app {

// What a second program started on a data folder that another one holds is told.
inline constexpr std::string_view ALREADY_RUNNING_TEXT =
    "FM Tessary is already running. Close the other copy (its window or its browser mode) before starting "
    "it again.";

// The file in the data folder whose lock says which program owns the folder.
inline constexpr std::string_view DATA_FOLDER_LOCK_FILE = ".tessary.lock";

// One program per data folder: the folder's saves, backups and global database belong to the program that
// holds this lock, taken at start-up before any of them is opened and held for the program's life. It is
// an advisory lock on an open file, so the system lets it go when the program ends in any way (an exit, a
// crash, a kill), and the file left behind means nothing by itself.
class DataFolderLock {
public:
    // Creates the folder when missing. Fails with ALREADY_RUNNING_TEXT while another program (or another
    // holder in this one) has the folder, and with the system's reason when the lock file cannot be used.
    static Result<DataFolderLock> acquire(const std::filesystem::path& data_dir);

    DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The lock of the folders' data folder, as start-up takes it; nothing without a data folder (start-up
// then stops at its own step). The error is acquire's.
Result<std::optional<DataFolderLock>> lock_data_folder(const AppFolders& folders);

} // namespace tessary::app
