#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"

namespace tessary::platform::web {

// What a screen reader needs of the screen, read from the display tree: the scene, the open
// dialog, and every object a player can see or press, in drawing order:
//   {"scene": NAME, "content": [W, H],
//    "alert": {"title", "message", "buttons"} (when one is open),
//    "items": [{"name"?, "texts": [...], "box": [xMin, yMin, xMax, yMax], "alpha"?,
//               "row"?, "offscreen"?, "image"?}...],
//    "images": [FILE...]}
// An item is a named object (with the texts drawn inside it) or a text outside every named one;
// "alpha" appears when it is drawn faded (below 1); "image" is a named picture's file. Objects
// that are hidden, fully transparent (unless they take touches while transparent) or off the
// content area are left out, as a player cannot see them; but the rows of a scrolling list (a
// clipped group around a group of rows) are all there, marked "row", and those out of its
// window "offscreen" too, since a player can scroll to them. "images" are the files of the unnamed
// pictures on show, once each: the page recognises a few of them (a wrong answer's bar).
nlohmann::ordered_json mirrorState(Runtime& runtime);

// Sends the state to the page when it changed: at once when anything but positions changed, and
// at most a few times a second while things only move, so that an animation does not flood the
// page (or a screen reader) with updates.
class PageMirror {
  public:
    static constexpr double kMoveIntervalMs = 250;

    // Call after every frame drawn, and while a move waits to be sent.
    void update(Runtime& runtime, double nowMs);
    bool movePending() const { return movePending_; }

  private:
    std::string lastContent_;    // the state without positions, as last sent
    std::string lastPositions_;  // the rounded centres, as last sent
    double lastSentMs_ = -1e9;
    bool movePending_ = false;
};

}  // namespace tessary::platform::web
