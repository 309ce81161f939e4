#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/result.h"
#include "platform/storage.h"

namespace tessary::platform {

// What an image may be, checked before it is decoded: a decoder sizes its pixels from the
// header, so a small file may claim gigabytes.
inline constexpr std::size_t kMaxImageBytes = 64 * kMiB;
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a PNG or JPEG file declares in its header, refused (with the reason) when the file
// is too large, is of another kind, declares no size or more pixels than the limits allow.
Result<ImageSize> checkImageFile(const std::filesystem::path& path);

}  // namespace tessary::platform
