#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"

// The page's built files travel inside the program, each compressed as one Brotli stream, and are
// served from there: nothing of the page is read from the disk at run time.
namespace tessary::frontend {

struct EmbeddedFile {
    std::string_view key; // "/index.html", "/assets/index-abc123.js"
    const unsigned char* data;
    std::size_t size;
};

class FrontendFiles {
public:
    explicit FrontendFiles(std::span<const EmbeddedFile> files);
    const EmbeddedFile* find(std::string_view key) const;
    std::span<const EmbeddedFile> entries() const noexcept { return files_; }

private:
    std::span<const EmbeddedFile> files_;
    std::unordered_map<std::string_view, const EmbeddedFile*> by_key_;
};

Result<std::string> brotli_decode(std::span<const unsigned char> compressed);
std::string brotli_encode(std::string_view bytes, int quality = 11);

// The content type the page's file is served with, by its extension.
std::string_view content_type_for(std::string_view key);

// Writes the table of a built front-end folder for the program: frontend_blob.bin (the compressed
// files back to back), frontend_blob.S (which includes it) and frontend_files.cpp (the index).
VoidResult write_embedded_table(const std::filesystem::path& dist_dir, const std::filesystem::path& out_dir);

} // namespace tessary::frontend
