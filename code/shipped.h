#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tessary {

// The files of the data folder that the game reads, by their paths relative to it: the fonts'
// descriptors, every picture the screens draw (plain and, for `imageSuffix` "@2x" or "@4x", that
// variant too), the sound effects and, with `withContent`, the level and theme records. The
// fonts' atlases are named by their descriptors (see checkShippedFiles).
std::vector<std::string> shippedFiles(std::string_view imageSuffix, bool withContent);

// Answers whether a file (its full path) is one the back-end answers for itself: such a file is
// not looked for.
using LeftToBackEnd = std::function<bool(const std::filesystem::path&)>;

// Whether every file of `relative` is in `root` as a regular file that can be opened for reading;
// the first that is not makes an error naming it by its relative path. Only opened, never read:
// this runs before the first frame.
platform::Status checkFilesPresent(const std::filesystem::path& root,
                                   const std::vector<std::string>& relative,
                                   const LeftToBackEnd& skip = {});

// The shipped files, then the atlases their font descriptors name on their page lines (the
// descriptors are small; only those lines are looked at).
platform::Status checkShippedFiles(const std::filesystem::path& root, std::string_view imageSuffix,
                                   bool withContent, const LeftToBackEnd& skip = {});

}  // namespace tessary
