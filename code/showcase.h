#pragma once

#include <memory>

#include "platform/runtime.h"

namespace tessary {

// A screen of the game's artwork as the screens will use it: the puzzle board, answer and letter
// tiles, hint buttons, the menu and list buttons, and a text in each of the nine styles, so that
// the art can be judged in place at every content scale. Reached from the demo screen; page 1
// is the puzzle screen's pieces, page 2 the menus'.
class ShowcaseScene final : public platform::Scene {
  public:
    ShowcaseScene(platform::Runtime& runtime, int page) : runtime_(runtime), page_(page) {}
    void created() override;

  private:
    void puzzlePieces();
    void menuPieces();
    // Adds an image centred at (x, y) that goes to `scene` when pressed.
    std::shared_ptr<platform::Image> addLink(const char* file, double width, double height,
                                             double x, double y, const char* id, const char* scene);

    platform::Runtime& runtime_;
    int page_;
};

}  // namespace tessary
