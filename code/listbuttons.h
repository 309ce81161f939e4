#pragma once

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/text.h"

namespace tessary {

class Settings;

// One button of the level list: a group drawn around its own origin, 279 x 106, with the fields
// its touch handling reads. Its bitmap texts are kept by name so that the screen can delete them
// before the group goes.
class ListButton final : public platform::Group {
  public:
    static constexpr double kWidth = 279;
    static constexpr double kHeight = 106;

    std::string buttonType;  // "openlevel", "locklevel", "opentheme" or "locktheme"
    int levelNumber = 0;     // level buttons
    int themeNumber = 0;     // theme buttons
    int puzzlesNeeded = 0;   // locked levels: the solved level puzzles at which it opens

    std::shared_ptr<platform::Text> levelNumberLabel;
    std::shared_ptr<platform::Text> themeNumberLabel;
    std::shared_ptr<platform::Text> scoreLabel;
    std::shared_ptr<platform::Text> scoreNumber;
    std::shared_ptr<platform::Text> statusLabel;
    std::shared_ptr<platform::Text> lockText;

    // Deletes the bitmap texts it has.
    void deleteTexts();
};

// The progress meter's bar width for `done` of `total` solved: the full 103 once done, a
// proportional share before, and a sliver of 0.5 when nothing is solved yet.
double meterBarWidth(int done, int total);
// The title style of a theme: the large one, or a smaller one for names longer than 10.
const char* themeTitleStyle(const std::string& name);

// The four builders of list buttons. Each returns a new button, named for automation
// ("level:N", "theme:N"); the caller places it, puts it in the list and attaches the touches.
class ListButtons {
  public:
    ListButtons(const platform::TextStyles& styles, const Settings& settings)
        : styles_(styles), settings_(settings) {}

    // An open level: "LEVEL n", its score and solved count, the progress meter.
    std::shared_ptr<ListButton> createLevelButton(int levelNumber) const;
    // A locked level: what opens it, in solved puzzles or coins.
    std::shared_ptr<ListButton> createLockButton(int levelNumber, int puzzlesNeeded) const;
    // An open theme: its name, score, solved count and meter.
    std::shared_ptr<ListButton> createThemeLevelButton(int themeNumber) const;
    // A locked theme: its name and its price.
    std::shared_ptr<ListButton> createThemeLockButton(int themeNumber) const;

  private:
    void addStats(ListButton& button, int done, int score, int total) const;
    void addPriceLine(ListButton& button, const std::string& line) const;

    const platform::TextStyles& styles_;
    const Settings& settings_;
};

}  // namespace tessary
