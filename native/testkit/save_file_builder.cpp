/*
 * Builds a save container in memory and writes it to disk, with long runs of zeros left as file
 * holes. A list of texts becomes a block, the block a member and the member a container spec;
 * write_save_file then has the spec built into bytes, splits them where the manifest starts and
 * writes the two parts with any gap between them. File errors are thrown as runtime_error.
 */
#include "save_file_builder.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace tessary::testkit {

namespace {
namespace save_builder {

// Appends the lowest byte first, so 0x184D2A50 goes out as 50 2A 4D 18 whatever the machine's own
// byte order.
void put_u32(fmf::Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Overwrites in place and checks no bounds: at + 4 must not pass the end of the bytes.
void set_u32(fmf::Bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never passes
// through a signed int.
std::uint32_t u32_at(const fmf::Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

class WriteFile {
public:
    explicit WriteFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        // A throw here leaves the object unconstructed, so the destructor does not run and close
        // is not called on a bad descriptor.
        if (fd_ < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    ~WriteFile() { ::close(fd_); }
    // The descriptor has one owner; a copy would close it a second time.
    WriteFile(const WriteFile&) = delete;
    WriteFile& operator=(const WriteFile&) = delete;

    void write_at(std::uint64_t at, const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            // pwrite may store fewer bytes than asked, so the loop moves on by what was done. It
            // takes an explicit offset, which lets a write start past the end and leave a hole.
            ssize_t done = ::pwrite(fd_, data, size, static_cast<off_t>(at));
            if (done <= 0) throw std::runtime_error(std::string("write: ") + std::strerror(errno));
            data += done;
            size -= static_cast<std::size_t>(done);
            at += static_cast<std::uint64_t>(done);
        }
    }
    // Sets the file's length; what lies past the written bytes is a hole.
    void resize(std::uint64_t size) {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            throw std::runtime_error(std::string("truncate: ") + std::strerror(errno));
    }

private:
    int fd_;
};

} // namespace save_builder
} // namespace

fmf::Bytes summary_block(const std::vector<std::string>& texts, const fmf::Bytes& lead) {
    fmf::Bytes block = lead;
    for (const auto& text : texts) {
        // The length counts bytes. An empty text still adds its four length bytes, and ENG after
        // an eight-byte lead makes a block of 15.
        save_builder::put_u32(block, static_cast<std::uint32_t>(text.size()));
        block.insert(block.end(), text.begin(), text.end());
    }
    return block;
}

FmfMemberSpec summary_member(const fmf::Bytes& block, bool compressed, const std::string& name) {
    fmf::Bytes stored = compressed ? zstd_frame(block) : block;
    // The size given is that of the unpacked block, even when the stored bytes are a zstd frame.
    return FmfMemberSpec{name, ".sgs", stored, block.size(), {}, {}};
}

FmfContainerSpec save_file_spec(const fmf::Bytes& block, bool compressed) {
    FmfContainerSpec spec;
    spec.kind = "fms";
    spec.root.name = "save";
    spec.root.members.push_back(summary_member(block, compressed));
    return spec;
}

std::vector<std::string> career_summary_texts(const std::string& club, const std::string& manager,
                                              const std::string& build) {
    // The manager goes before the club here, the reverse of the parameters.
    return {"2,MALE,ENG,1,3,MALE,ESP,1", build, "Premier Division", "First Division", manager, club};
}

void write_save_file(const std::filesystem::path& path, const FmfContainerSpec& spec,
                     const SaveFileLayout& layout) {
    fmf::Bytes bytes = build_fmf_container(spec);
    const std::size_t k = section_marker(spec.kind).size();
    // The length sits right after the marker and counts its own four bytes: for a length of 1000
    // the manifest starts at k + 1000.
    const std::uint64_t total = save_builder::u32_at(bytes, k);
    const std::uint64_t manifest_at = k + total; // in the built bytes; the hole comes before it
    // The field has 32 bits, so the length and the hole together must fit in them.
    save_builder::set_u32(bytes, k, static_cast<std::uint32_t>(total + layout.content_hole));
    fmf::Bytes tail(bytes.begin() + static_cast<std::ptrdiff_t>(manifest_at), bytes.end());
    std::uint64_t padding = 0;
    if (layout.manifest_tail != 0) {
        // The eight bytes are the frame's header. This test also keeps the unsigned subtraction
        // below from wrapping.
        if (layout.manifest_tail < tail.size() + 8)
            throw std::runtime_error("manifest tail too short to pad");
        // Must be worked out before the header is appended, as that changes tail.size(). A tail of
        // 500 and a target of 2000 give 1492: 500 + 8 + 1492.
        padding = layout.manifest_tail - tail.size() - 8;
        save_builder::put_u32(tail, 0x184D2A50); // a skippable frame
        save_builder::put_u32(tail, static_cast<std::uint32_t>(padding));
    }
    // Opened only after the length test, so a refused layout leaves an existing file untouched.
    save_builder::WriteFile file(path);
    file.write_at(0, bytes.data(), manifest_at);
    file.write_at(manifest_at + layout.content_hole, tail.data(), tail.size());
    // Extends the file over the padding, which is never written.
    file.resize(manifest_at + layout.content_hole + tail.size() + padding);
}

void write_bytes(const std::filesystem::path& path, const fmf::Bytes& bytes) {
    save_builder::WriteFile file(path);
    // With no bytes the loop does not run and the file ends up empty.
    file.write_at(0, bytes.data(), bytes.size());
    file.resize(bytes.size());
}

} // namespace tessary::testkit
