#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/scenes.h"
#include "platform/text.h"

namespace tessary {

class Services;

// The tutorial (scene "help"): seven pages that explain the game, one after another, a touch
// anywhere moving on; after the last it goes back to the main menu.
class HelpScene final : public platform::Scene {
  public:
    static constexpr int kPages = 7;
    // The four example clues of the mock-up; pages 3 to 6 each highlight one of them.
    static constexpr std::array<const char*, 4> kClues{"SPICY", "COLD", "DOG", "FIRE"};
    static constexpr platform::Color kHighlight{0, 255, 0, 255};

    explicit HelpScene(Services& app) : app_(app) {}
    ~HelpScene() override;

    void created() override;
    void exited() override;

    int page() const { return page_; }

  private:
    void buildPage(int number);
    void showPage(int number);
    bool onTouch(const platform::TouchEvent& event);

    Services& app_;
    int page_ = 1;
    std::array<std::shared_ptr<platform::Group>, kPages> pages_;
    std::vector<std::shared_ptr<platform::Text>> texts_;
    platform::TouchDispatcher::ListenerId listener_ = 0;
};

}  // namespace tessary
