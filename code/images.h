#pragma once

#include <memory>

#include "platform/display.h"

namespace tessary {

// A picture of the artwork as the screens draw it: its file and its size in content units.
struct ImageAsset {
    const char* file;
    double width;
    double height;
};

// The pictures that more than one screen draws, each sized here once.
namespace images {
inline constexpr ImageAsset kBackground{"images/background.png", 438, 584};
inline constexpr ImageAsset kBackArrow{"images/backarrow.png", 42, 42};
inline constexpr ImageAsset kCoin{"images/coin.png", 32, 32};
inline constexpr ImageAsset kReorder{"images/game_reorder.png", 56, 59};
inline constexpr ImageAsset kRemove{"images/game_remove.png", 56, 59};
inline constexpr ImageAsset kReveal{"images/game_reveal.png", 56, 59};
inline constexpr ImageAsset kSolve{"images/game_solve.png", 56, 59};
}  // namespace images

// The picture at its size, added on top of `parent`.
inline std::shared_ptr<platform::Image> newImage(platform::Group& parent, const ImageAsset& asset) {
    return platform::newImage(parent, asset.file, asset.width, asset.height);
}

}  // namespace tessary
