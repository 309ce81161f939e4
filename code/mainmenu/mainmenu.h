#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/scenes.h"
#include "platform/target.h"

namespace tessary {

class Services;

// The title tiles, in the order they are created (later ones drawn above).
enum class TitleTile {
    RevealIcon,
    RemoveIcon,
    SolveIcon,
    Title,
    Letter3,
    Letter5,
    Letter2,
    Letter4,
    Letter1,
};
inline constexpr std::size_t kTitleTileCount = 9;

// One step of the opening animation: when after the build a tile appears, with its sound.
enum class OpeningSound { Click, Clack };
struct OpeningStep {
    double atMs;
    TitleTile tile;
    OpeningSound sound;
};
inline constexpr std::array<OpeningStep, 9> kOpeningSteps{{
    {550, TitleTile::RevealIcon, OpeningSound::Clack},
    {610, TitleTile::RemoveIcon, OpeningSound::Clack},
    {670, TitleTile::Title, OpeningSound::Click},
    {750, TitleTile::SolveIcon, OpeningSound::Clack},
    {830, TitleTile::Letter3, OpeningSound::Clack},
    {920, TitleTile::Letter5, OpeningSound::Click},
    {1010, TitleTile::Letter2, OpeningSound::Clack},
    {1120, TitleTile::Letter4, OpeningSound::Click},
    {1240, TitleTile::Letter1, OpeningSound::Click},  // then "right", and the glint
}};
inline constexpr double kGlintMs = 800;
inline constexpr double kWelcomeCheckMs = 1500;
inline constexpr double kBulletinMs = 1500;

// The small buttons' horizontal offsets from the screen's centre: help, options, sound and, on
// `apple`, the leaderboards.
std::vector<double> smallButtonOffsets(platform::Target target);
// Whether a build of the menu shows the free-coins button.
bool offersFreeCoins(platform::Target target, bool canShowVungle, bool videoReady, int numWins);

// The main menu (scene "mainmenu"): the title, Play, More Games, the small buttons and, when a
// rewarded video can be offered, free coins. The first build after start-up brings the title in
// with the opening animation and takes touches only once it is over.
class MainMenuScene final : public platform::Scene {
  public:
    explicit MainMenuScene(Services& app);

    void created() override;

    bool ready() const { return *ready_; }

  private:
    void buildTitle(bool opening);
    void scheduleOpening();
    void scheduleWelcomeCheck();
    void addButton(const std::shared_ptr<platform::DisplayObject>& button);
    void onPress(platform::DisplayObject& button);
    void toggleSound();
    void offerFreeCoins();

    Services& app_;
    // Shared so that the opening animation, which outlives the screen, can set it while the
    // screen exists and do nothing once it is gone.
    std::shared_ptr<bool> ready_;
    std::array<std::shared_ptr<platform::Image>, kTitleTileCount> tiles_;
    std::shared_ptr<platform::Image> glint_;
    std::shared_ptr<platform::Image> soundOn_;
    std::shared_ptr<platform::Image> soundOff_;
};

}  // namespace tessary
