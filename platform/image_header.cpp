/*
 * Finds an image's pixel size from its leading bytes, without decoding it, and refuses files that
 * are too large. checkImageFile tests the file's size, tells PNG from JPEG by the first bytes and
 * applies the same pixel limits to both. A PNG has its size at a fixed place, while for a JPEG
 * jpegSize walks the segments.
 */
#include "platform/image_header.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace tessary::platform {

namespace {

// Each step shifts the earlier bytes up by eight bits: 0x01 0x2c gives 256 + 44 = 300. At most
// four bytes fit the result.
std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A JPEG's size is in its start-of-frame segment, which follows any number of other segments.
Result<ImageSize> jpegSize(std::istream& in, const std::string& name) {
    // Skips the two-byte start-of-image marker, which the caller has already matched.
    in.seekg(2);
    for (;;) {
        unsigned char marker[4];
        if (!in.read(reinterpret_cast<char*>(marker), 2)) break;
        if (marker[0] != 0xff) break;
        const unsigned char type = marker[1];
        if (type == 0xff) {  // fill byte
            // Steps back one byte, because the second 0xff may itself begin the marker: ff ff c0
            // is read again as ff c0.
            in.seekg(-1, std::ios::cur);
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (type == 0xd8 || (type >= 0xd0 && type <= 0xd7) || type == 0x01) continue;
        if (type == 0xd9 || type == 0xda) break;  // end of image, start of scan: no frame seen
        if (!in.read(reinterpret_cast<char*>(marker + 2), 2)) break;
        const std::uint32_t length = bigEndian(marker + 2, 2);
        // The length counts its own two bytes; a smaller value would wrap around in the unsigned
        // subtraction below.
        if (length < 2) break;
        // c4, c8 and cc lie within the range but do not start a frame.
        const bool frame =
            type >= 0xc0 && type <= 0xcf && type != 0xc4 && type != 0xc8 && type != 0xcc;
        if (frame) {
            unsigned char sof[5];
            if (!in.read(reinterpret_cast<char*>(sof), 5)) break;
            // The first byte is the sample precision; height comes before width.
            return ImageSize{bigEndian(sof + 3, 2), bigEndian(sof + 1, 2)};
        }
        in.seekg(static_cast<std::streamoff>(length - 2), std::ios::cur);
    }
    return Status::error(name + ": cannot be loaded: a JPEG image without a readable size");
}

}  // namespace

Result<ImageSize> checkImageFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return Status::error(name + ": cannot be opened: " + ec.message());
    if (bytes > kMaxImageBytes)
        return Status::error(name + ": cannot be loaded: larger than " +
                             std::to_string(kMaxImageBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::error(name + ": cannot be opened");
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    // A file shorter than 24 bytes leaves the stream failed, and jpegSize could then neither seek
    // nor read.
    in.clear();
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Result<ImageSize> size =
        Status::error(name + ": cannot be loaded: neither a PNG nor a JPEG image");
    if (got >= 24 && std::equal(std::begin(kPng), std::end(kPng), head.begin())) {
        if (std::string(head.begin() + 12, head.begin() + 16) != "IHDR")
            return Status::error(name + ": cannot be loaded: a PNG image without its header chunk");
        size = ImageSize{bigEndian(&head[16], 4), bigEndian(&head[20], 4)};
    } else if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) {
        size = jpegSize(in, name);
    }
    if (!size) return size;
    const ImageSize s = *size;
    if (s.width == 0 || s.height == 0)
        return Status::error(name + ": cannot be loaded: an image of no pixels");
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    if (s.width > kMaxImageSide || s.height > kMaxImageSide ||
        std::uint64_t{s.width} * s.height > kMaxImagePixels)
        return Status::error(name + ": cannot be loaded: " + std::to_string(s.width) + " x " +
                             std::to_string(s.height) + " pixels is more than an image may have");
    return size;
}

}  // namespace tessary::platform
