#pragma once

#include <memory>
#include <vector>

#include "code/levels/levelrules.h"
#include "code/listbuttons.h"
#include "platform/scenes.h"
#include "platform/scrolllist.h"
#include "platform/text.h"

namespace tessary {

class Tessary;

// Where the list shows and takes touches on a content area of `width` x `height`: the open part
// of the list's mask image, which is drawn for a screen 1.5 times as high as wide and stretched
// vertically on taller screens, squeezed horizontally on wider ones. It keeps the list out of the
// top band that holds the back arrow and the coin counter.
platform::Bounds listWindow(double width, double height);

// The level selection (scene "levels"): one scrolling list of the levels, the themes and a
// closing panel, with a back arrow and the coin counter above it and a shortcut to the themes
// below. Built on every entry, torn down on exit, and rebuilt in place after a reset or unlock.
class LevelsScene final : public platform::Scene {
  public:
    // How far a turn of the wheel and the keys scroll, and how long they take.
    static constexpr double kWheelStep = LevelRules::kRowHeight / 2;
    static constexpr double kWheelMs = 120;
    static constexpr double kKeyMs = 200;
    // A touch that moves this far from where it began, along either axis, becomes a drag.
    static constexpr double kDragSlop = 5;

    explicit LevelsScene(Tessary& app);
    ~LevelsScene() override;

    void entered() override;
    void exited() override;
    bool key(const platform::KeyEvent& event) override;
    bool wheel(double notches) override;
    bool reveal(const platform::DisplayObject& node) override;

    // What is on show, for tests and tools.
    platform::ScrollList* list() { return list_.get(); }
    const std::vector<std::shared_ptr<ListButton>>& levelButtons() const { return levelButtons_; }
    const std::vector<std::shared_ptr<ListButton>>& themeButtons() const { return themeButtons_; }
    int pendingLevel() const { return pendingLevel_; }
    int themeToUnlock() const { return themeToUnlock_; }

  private:
    void build();
    void tearDown();
    void rebuild();
    static void rebuildShown(Tessary& app);
    void attachListButton(const std::shared_ptr<ListButton>& button);
    bool onListButtonTouch(const platform::TouchEvent& event);
    void act(ListButton& button);
    void offerLevelReset(int level);
    void offerThemeReset(int theme);
    void offerLevelUnlock(const ListButton& button);
    void offerThemeUnlock(int theme);
    double clearance(const ListButton& row, double scroll, const platform::Bounds& shortcut) const;

    Tessary& app_;
    std::unique_ptr<platform::ScrollList> list_;
    std::vector<std::shared_ptr<ListButton>> levelButtons_;  // [k - 1]: level k
    std::vector<std::shared_ptr<ListButton>> themeButtons_;  // [j - 1]: theme j
    std::shared_ptr<platform::Text> coinText_;
    std::shared_ptr<platform::Text> heading_;
    int pendingLevel_ = 0;
    int themeToUnlock_ = 0;
    double themesScroll_ = 0;
};

}  // namespace tessary
