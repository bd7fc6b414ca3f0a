/*
 * Reads a career summary out of a save file without loading the whole file. The header gives the
 * start of the manifest and the base that member offsets count from. The decompressed manifest
 * gives the place and length of the summary member, and that block is read, decompressed if
 * necessary and scanned for texts. The fields are then picked by the shape of the texts and by
 * their distance from the build text. Lengths that come from the file are checked against caps
 * before a read buffer is sized by them.
 */
#include "savefile/summary.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "db/io_error.hpp"

namespace tessary::savefile {

namespace {
namespace save_summary {

constexpr std::uint8_t ZSTD_MAGIC[4] = {0x28, 0xB5, 0x2F, 0xFD};

// Little-endian, so 01 02 00 00 gives 513. The caller must make sure that four bytes lie from this
// position on.
std::uint32_t u32_at(fmf::ByteView bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string errno_text(int error) {
    return db::io_error_text(std::error_code(error, std::system_category()));
}

// A read-only descriptor that lets other processes go on reading, writing and deleting the file.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor: a copy would close the same number a second time, by when it
    // could belong to another file.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const noexcept { return fd_; }

    // Moves to the position; positions past what the system can address fail as an invalid seek.
    VoidResult seek(std::uint64_t position) const {
        // off_t is signed, so a larger position could turn negative in the cast below.
        if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return fail("seek: " + errno_text(EINVAL));
        if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
            return fail("seek: " + errno_text(errno));
        return {};
    }

    // Reads exactly the buffer's size; the end of the file before that is an error.
    VoidResult read_exact(fmf::Bytes& buffer, std::string_view what) const {
        std::size_t done = 0;
        while (done < buffer.size()) {
            // A read may return fewer bytes than asked for, so each round continues where the last
            // one stopped. A call interrupted by a signal is simply repeated.
            ssize_t got = ::read(fd_, buffer.data() + done, buffer.size() - done);
            if (got < 0) {
                if (errno == EINTR) continue;
                return fail(fmt::format("{}: {}", what, errno_text(errno)));
            }
            if (got == 0) return fail(fmt::format("{}: unexpected end of file", what));
            done += static_cast<std::size_t>(got);
        }
        return {};
    }

private:
    int fd_;
};

bool is_summary_name(std::string_view name) {
    if (name.size() != SUMMARY_MEMBER.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Folds only ASCII letters of the candidate, so SUMMARY_MEMBER itself has to stay in lower
        // case to match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != SUMMARY_MEMBER[i]) return false;
    }
    return true;
}

// Valid UTF-8 of which at least nine characters in ten are printable (code point 32 or more, outside
// 127 to 159).
bool readable_text(std::string_view bytes) {
    std::size_t characters = 0;
    std::size_t printable = 0;
    bool valid = true;
    for_each_code_point(bytes, [&](char32_t code, std::string_view encoded) {
        // A byte passed on alone that is not ASCII starts no valid sequence.
        if (encoded.size() == 1 && static_cast<unsigned char>(encoded[0]) >= 0x80) valid = false;
        ++characters;
        if (code >= 32 && (code < 127 || code > 159)) ++printable;
    });
    // Whole-number form of the nine-tenths rule: 9 printable of 10 pass with 90 >= 90, while 8 of
    // 9 fail with 80 < 81.
    return valid && printable * 10 >= characters * 9;
}

bool is_league_scope(std::string_view text) {
    // The comma in front of MALE keeps the first search from matching inside FEMALE.
    return text.size() >= 9 && text.front() >= '0' && text.front() <= '9' &&
           (text.find(",MALE,") != std::string_view::npos || text.find(",FEMALE,") != std::string_view::npos);
}

bool is_build(std::string_view text) {
    // Without a "+", find gives npos and substr keeps the whole text. "26.1.0+55" is judged by
    // "26.1.0", which passes with two dots and otherwise only digits.
    std::string_view numbers = text.substr(0, text.find('+'));
    if (numbers.empty()) return false;
    if (std::count(numbers.begin(), numbers.end(), '.') != 2) return false;
    return std::all_of(numbers.begin(), numbers.end(),
                       [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

} // namespace save_summary
} // namespace

using namespace save_summary;

std::vector<std::string> summary_texts(fmf::ByteView block) {
    std::vector<std::string> texts;
    std::size_t at = 8;
    // The first test protects the subtraction: for a block shorter than eight bytes the unsigned
    // difference would wrap and the scan would read past the end.
    while (at <= block.size() && block.size() - at >= 4) {
        std::uint32_t length = u32_at(block, at);
        if (length >= 1 && length <= SUMMARY_TEXT_MAX && block.size() - at - 4 >= length) {
            std::string_view text(reinterpret_cast<const char*>(block.data() + at + 4), length);
            if (readable_text(text)) {
                texts.emplace_back(text);
                // An accepted text is skipped whole, so its own bytes are not scanned again as
                // lengths: a text of 5 bytes moves the position by 9.
                at += 4 + static_cast<std::size_t>(length);
                continue;
            }
        }
        // No text starts here, so the scan moves a single byte, because lengths may lie at any
        // offset.
        ++at;
    }
    return texts;
}

compat::EditionId edition_of_build(const std::optional<std::string>& build) {
    if (!build) return compat::EditionId::Unknown;
    std::string_view digits = std::string_view(*build).substr(0, build->find('.'));
    if (digits.empty()) return compat::EditionId::Unknown;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return compat::EditionId::Unknown;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after every digit, so the value cannot overflow: it is at most 65535 before the
        // next step, which gives at most 655359.
        if (value > 65535) return compat::EditionId::Unknown;
    }
    if (value == 26) return compat::EditionId::Fm26;
    if (value == 27) return compat::EditionId::Fm27;
    return compat::EditionId::Unknown;
}

SaveGameSummary summary_from_texts(const std::vector<std::string>& texts) {
    SaveGameSummary summary;
    auto scope =
        std::find_if(texts.begin(), texts.end(), [](const auto& text) { return is_league_scope(text); });
    auto build = std::find_if(texts.begin(), texts.end(), [](const auto& text) { return is_build(text); });
    std::size_t leagues = 0;
    if (scope != texts.end()) {
        summary.league_scope = *scope;
        // Counts four comma-separated parts to a league: 7 commas make 8 parts and so 2 leagues.
        // Without a scope text the count stays 0.
        leagues = (static_cast<std::size_t>(std::count(scope->begin(), scope->end(), ',')) + 1) / 4;
    }
    if (build != texts.end()) {
        std::size_t b = static_cast<std::size_t>(build - texts.begin());
        summary.game_build = *build;
        // The texts after the build are taken by position: the leagues, then the manager, then the
        // club. With the build at 3 and 2 leagues, the leagues are texts 4 and 5, the manager 6
        // and the club 7. Each index is tested, so a short list leaves the later fields unset.
        for (std::size_t i = b + 1; i <= b + leagues && i < texts.size(); ++i)
            summary.leagues.push_back(texts[i]);
        if (b + leagues + 1 < texts.size()) summary.manager_name = texts[b + leagues + 1];
        if (b + leagues + 2 < texts.size()) summary.club_name = texts[b + leagues + 2];
    }
    summary.edition = edition_of_build(summary.game_build);
    return summary;
}

Result<SaveGameSummary> read_save_game_summary(const std::filesystem::path& path) {
    // Without blocking: a pipe or a terminal named here answers at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(fmt::format("open {}: {}", utf8_lossy(path.string()), errno_text(errno)));
    // From here on the descriptor is closed on every return, including the early ones.
    ReadOnlyFile file(fd);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) return fail("stat: " + errno_text(errno));
    const auto file_size = static_cast<std::uint64_t>(info.st_size);

    fmf::Bytes header(HEADER_BYTES);
    // The file is already at its start, but a pipe cannot seek and so fails here, before the first
    // read.
    TRY_VOID(file.seek(0));
    TRY_VOID(file.read_exact(header, "read header"));
    fmf::SectionMarker kind = TRY(fmf::read_section_marker(header, 0));
    const std::size_t k = kind.end;
    // The second number below ends at k + 12, so 52 is the last position at which both fit in the
    // 64 header bytes.
    if (k >= 53) return fail("truncated header");
    // Both stored numbers count from k, not from the start of the file: with k = 20 a stored 1000
    // means position 1020. Widening to 64 bits first keeps the sum from wrapping.
    const std::uint64_t manifest_start = k + std::uint64_t{u32_at(header, k)};
    const std::uint64_t member_base = k + std::uint64_t{u32_at(header, k + 8)};

    // Has to come before the subtraction, which would wrap for a start past the end. The manifest
    // is taken to run to the end of the file.
    if (manifest_start >= file_size)
        return fail(fmt::format("content section runs past EOF ({} >= {})", manifest_start, file_size));
    const std::uint64_t tail_length = file_size - manifest_start;
    if (tail_length > MANIFEST_TAIL_CAP)
        return fail(fmt::format("manifest tail {} B exceeds the {} B cap", tail_length, MANIFEST_TAIL_CAP));
    fmf::Bytes tail(static_cast<std::size_t>(tail_length));
    TRY_VOID(file.seek(manifest_start));
    TRY_VOID(file.read_exact(tail, "read manifest"));
    fmf::SectionMarker marker = TRY(fmf::read_section_marker(tail, 0));
    // The compressed manifest starts right after its section marker.
    auto manifest_bytes = fmf::zstd_decode(fmf::ByteView(tail).subspan(marker.end));
    if (!manifest_bytes) return fail("manifest zstd: " + manifest_bytes.error());
    fmf::FmfManifest manifest = TRY(fmf::read_fmf_manifest(*manifest_bytes));

    auto entry = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                              [](const auto& candidate) { return is_summary_name(candidate.name); });
    if (entry == manifest.entries.end())
        return fail(
            fmt::format("no `{}` member in this save ({} members)", SUMMARY_MEMBER, manifest.entries.size()));
    if (entry->length > SUMMARY_BLOCK_CAP)
        return fail(fmt::format("`{}` block is {} B, over the {} B cap", SUMMARY_MEMBER, entry->length,
                                SUMMARY_BLOCK_CAP));
    // Checked before adding, since a wrapped sum would seek to a wrong but valid position and read
    // unrelated bytes.
    if (entry->offset > std::numeric_limits<std::uint64_t>::max() - member_base)
        return fail("seek: " + errno_text(EINVAL));
    fmf::Bytes block(static_cast<std::size_t>(entry->length));
    TRY_VOID(file.seek(member_base + entry->offset));
    TRY_VOID(file.read_exact(block, "read member"));

    // The member may be stored plain or as a Zstandard frame, and its first four bytes decide. The
    // size test comes first so that the comparison stays inside a very short block.
    if (block.size() >= 4 && std::equal(std::begin(ZSTD_MAGIC), std::end(ZSTD_MAGIC), block.begin())) {
        auto decoded = fmf::zstd_decode(block);
        if (!decoded) return fail(fmt::format("`{}` zstd: {}", SUMMARY_MEMBER, decoded.error()));
        block = std::move(*decoded);
    }
    return summary_from_texts(summary_texts(block));
}

} // namespace tessary::savefile
