#include "frontend/embedded_files.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <fmt/format.h>

#include "core/panic.hpp"

namespace tessary::frontend {

FrontendFiles::FrontendFiles(std::span<const EmbeddedFile> files) : files_(files) {
    for (const auto& file : files_)
        by_key_.emplace(file.key, &file);
}

const EmbeddedFile* FrontendFiles::find(std::string_view key) const {
    auto found = by_key_.find(key);
    return found == by_key_.end() ? nullptr : found->second;
}

Result<std::string> brotli_decode(std::span<const unsigned char> compressed) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return fail("cannot start the Brotli decoder");
    std::string out;
    const uint8_t* next_in = compressed.data();
    size_t available_in = compressed.size();
    BrotliDecoderResult result;
    do {
        uint8_t buffer[1 << 16];
        uint8_t* next_out = buffer;
        size_t available_out = sizeof buffer;
        result =
            BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    std::string error = result == BROTLI_DECODER_RESULT_ERROR
                            ? BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state))
                            : std::string();
    BrotliDecoderDestroyInstance(state);
    if (result == BROTLI_DECODER_RESULT_ERROR) return fail(fmt::format("corrupt Brotli stream: {}", error));
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("truncated Brotli stream");
    return out;
}

std::string brotli_encode(std::string_view bytes, int quality) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        PANIC("Brotli compression of {} bytes failed", bytes.size());
    out.resize(size);
    return out;
}

std::string_view content_type_for(std::string_view key) {
    struct Type {
        std::string_view extension, type;
    };
    static constexpr Type TYPES[] = {
        {".html", "text/html"}, {".js", "text/javascript"},   {".mjs", "text/javascript"},
        {".css", "text/css"},   {".svg", "image/svg+xml"},    {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},      {".webp", "image/webp"},
        {".gif", "image/gif"},  {".ico", "image/x-icon"},     {".woff2", "font/woff2"},
        {".woff", "font/woff"}, {".ttf", "font/ttf"},         {".json", "application/json"},
        {".txt", "text/plain"}, {".map", "application/json"}, {".wasm", "application/wasm"},
    };
    for (const auto& type : TYPES)
        if (key.ends_with(type.extension)) return type.type;
    return "application/octet-stream";
}

namespace {

std::string cpp_string_literal(std::string_view text) {
    std::string literal = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            literal += fmt::format("\\{}", static_cast<char>(c));
        else if (c < 0x20 || c >= 0x7F)
            literal += fmt::format("\\{:03o}", c);
        else
            literal.push_back(static_cast<char>(c));
    }
    return literal + "\"";
}

Result<std::string> read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(fmt::format("cannot read {}", file.string()));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves a file that already holds the content as it is, so that its time stays and the build does not
// compile and link again what depends on it.
VoidResult write_whole(const std::filesystem::path& file, std::string_view content) {
    if (auto existing = read_whole(file); existing && *existing == content) return {};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return fail(fmt::format("cannot write {}", file.string()));
    return {};
}

} // namespace

VoidResult write_embedded_table(const std::filesystem::path& dist_dir, const std::filesystem::path& out_dir) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) return fail(fmt::format("cannot create {}: {}", out_dir.string(), ec.message()));

    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dist_dir, ec)) {
        for (auto it = std::filesystem::recursive_directory_iterator(dist_dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
        if (ec) return fail(fmt::format("cannot list {}: {}", dist_dir.string(), ec.message()));
    }
    std::ranges::sort(files);

    std::string blob;
    std::string index;
    for (const auto& file : files) {
        auto key = "/" + file.lexically_relative(dist_dir).generic_string();
        auto compressed = brotli_encode(TRY(read_whole(file)));
        index += fmt::format("    {{{}, tessary_frontend_blob + {}, {}}},\n", cpp_string_literal(key),
                             blob.size(), compressed.size());
        blob += compressed;
    }

    auto blob_path = out_dir / "frontend_blob.bin";
    TRY_VOID(write_whole(blob_path, blob));
    TRY_VOID(write_whole(out_dir / "frontend_blob.S",
                         fmt::format("    .section .rodata\n"
                                     "    .global tessary_frontend_blob\n"
                                     "    .balign 16\n"
                                     "tessary_frontend_blob:\n"
                                     "    .incbin {}\n"
                                     "    .byte 0\n"
                                     "    .section .note.GNU-stack,\"\",@progbits\n",
                                     cpp_string_literal(std::filesystem::absolute(blob_path).string()))));
    std::string table = files.empty() ? "const std::span<const EmbeddedFile> FRONTEND_FILES{};\n"
                                      : "namespace {\nconst EmbeddedFile FILES[] = {\n" + index +
                                            "};\n} // namespace\n\n"
                                            "const std::span<const EmbeddedFile> FRONTEND_FILES(FILES);\n";
    TRY_VOID(write_whole(out_dir / "frontend_files.cpp",
                         "// Generated from the built page; do not edit.\n"
                         "#include \"frontend/frontend_files.hpp\"\n\n"
                         "extern \"C\" const unsigned char tessary_frontend_blob[];\n\n"
                         "namespace tessary::frontend {\n\n" +
                             table + "\n} // namespace tessary::frontend\n"));
    return {};
}

} // namespace tessary::frontend
