/*
 * Builds the four kinds of list button as groups of images and bitmap texts laid out around the
 * button's centre. Each builder starts from newButton, which puts in the face, then fills the
 * numbers that touch handling reads and adds either the progress block of addStats or the price
 * line of addPriceLine. Figures come from the settings at the moment of building and are not
 * refreshed here, so a change in progress or price shows only on newly built buttons.
 */
#include "code/listbuttons.h"
#include "code/images.h"

#include <algorithm>

#include "code/settings.h"

namespace tessary {

using namespace platform;

namespace {

// The totals that solved counts are measured against: a level's meter is full at 40, a theme's at
// 50.
constexpr int kLevelPuzzles = 40;
constexpr int kThemePuzzles = 50;
constexpr double kSpacing = 3;
constexpr double kCountSpacing = 1;
constexpr std::size_t kLongThemeName = 10;

// Places on the face, from its centre. The face's lower half is a darker tray for the figures.
// A text's y is the middle of its line box, which lies below the middle of its capitals (by
// about 0.15 of the style's nominal size): the values put the capitals where they look centred.
constexpr double kTitleY = -21;
constexpr double kLockedThemeTitleY = -4;
constexpr double kStatsLeft = -118;
constexpr double kStatsRight = 118;
constexpr double kScoreLabelY = 9;
constexpr double kScoreY = 28;
constexpr double kCountY = 11;
constexpr double kMeterY = 26;
constexpr double kPriceY = 30;
constexpr double kPriceCoinY = 28;

// The meter: a trough, the bar from just inside its left end, the rim over both.
constexpr double kMeterWidth = 108;
constexpr double kMeterHeight = 14;
constexpr double kMeterInset = 2.5;
// The trough's 108 less the inset of 2.5 at both ends; a change to the width or the inset needs a
// new value here.
constexpr double kBarFull = 103;
constexpr double kBarEmpty = 0.5;
constexpr double kBarHeight = 9;

constexpr double kCoinScale = 0.45;

std::shared_ptr<ListButton> newButton(const char* face, std::string type, std::string name) {
    auto button = std::make_shared<ListButton>();
    button->buttonType = std::move(type);
    button->name = std::move(name);
    newImage(*button, face, ListButton::kWidth, ListButton::kHeight);
    return button;
}

TextOptions leftAligned() {
    return {TextAlign::Left, TextAlign::Left, std::nullopt};
}
TextOptions rightAligned() {
    return {TextAlign::Right, TextAlign::Left, std::nullopt};
}

// Themes are numbered from 1 and stored from 0. A number outside the list makes at() throw; a
// theme without a name gets an empty title.
std::string themeName(const Settings& settings, int theme) {
    return settings.themes.at(static_cast<std::size_t>(theme - 1)).name.value_or("");
}

// Takes the field itself by reference, so that it is null afterwards and a second call does
// nothing.
void deleteText(std::shared_ptr<Text>& text) {
    if (!text) return;
    text->removeSelf();
    text.reset();
}

}  // namespace

// A builder fills only some of these fields; the others are null and skipped. The images stay in
// the group.
void ListButton::deleteTexts() {
    deleteText(levelNumberLabel);
    deleteText(themeNumberLabel);
    deleteText(scoreLabel);
    deleteText(scoreNumber);
    deleteText(statusLabel);
    deleteText(lockText);
}

// The first test also caps counts above the total, and negative counts are treated as zero.
double meterBarWidth(int done, int total) {
    if (done >= total) return kBarFull;
    // The cast comes before the division, which would otherwise drop the fraction: 10 of 40 gives
    // 0.25 * 103 = 25.75.
    const double width = static_cast<double>(std::max(done, 0)) / total * kBarFull;
    return width > 0 ? width : kBarEmpty;
}

// A name of exactly 10 still gets the large style. size() counts bytes, so an accented letter in
// UTF-8 counts more than once.
const char* themeTitleStyle(const std::string& name) {
    return name.size() > kLongThemeName ? "CubanoWhite22" : "CubanoWhiteMedium";
}

void ListButtons::addStats(ListButton& button, int done, int score, int total) const {
    button.scoreLabel = styles_.create(button, "CubanoWhiteSmall", kStatsLeft, kScoreLabelY,
                                       "SCORE", kSpacing, leftAligned());
    button.scoreNumber = styles_.create(button, "CubanoWhiteMid", kStatsLeft, kScoreY,
                                        std::to_string(score), kSpacing, leftAligned());
    button.statusLabel = styles_.create(button, "CubanoWhiteMid", kStatsRight, kCountY,
                                        std::to_string(done) + "/" + std::to_string(total),
                                        kCountSpacing, rightAligned());

    // Images are placed by their centre: the right end at 118 less half of 108 puts the meter's
    // centre at 64.
    const double meterX = kStatsRight - kMeterWidth / 2;
    auto trough = newImage(button, "images/level_meterbg.png", kMeterWidth, kMeterHeight);
    trough->x = meterX;
    trough->y = kMeterY;
    const bool full = done >= total;
    const double barWidth = meterBarWidth(done, total);
    auto bar = newImage(button, full ? "images/level_metergreen.png" : "images/level_meterred.png",
                        barWidth, kBarHeight);
    // Keeps the bar's left end fixed at 64 - 54 + 2.5 = 12.5 whatever its width. At 10 of 40 the
    // centre is 12.5 + 12.875 = 25.375.
    bar->x = meterX - kMeterWidth / 2 + kMeterInset + barWidth / 2;
    bar->y = kMeterY;
    auto rim = newImage(button, "images/level_meteroutline.png", kMeterWidth, kMeterHeight);
    rim->x = meterX;
    rim->y = kMeterY;
}

void ListButtons::addPriceLine(ListButton& button, const std::string& line) const {
    button.lockText = styles_.create(button, "CubanoWhiteSmall", 0, kPriceY, line, kSpacing);
    // The line ends in two blanks that leave room for the coin, right after the price.
    std::string price = line;
    while (!price.empty() && price.back() == ' ')
        price.pop_back();
    // Serves only to measure the price without its blanks and is not put in the button. Style and
    // spacing must match those of the line above, or the coin would miss its gap.
    const Text priceOnly(styles_.find("CubanoWhiteSmall"), price, kSpacing, {});
    auto coin = newImage(button, images::kCoin);
    coin->xScale = coin->yScale = kCoinScale;
    // Starts from the line's real left edge, since the line's position depends on its length, then
    // steps over the price, one letter space and half the scaled coin.
    coin->x = button.lockText->localBounds().xMin + priceOnly.width() + kSpacing +
              images::kCoin.width * kCoinScale / 2;
    coin->y = kPriceCoinY;
}

std::shared_ptr<ListButton> ListButtons::createLevelButton(int levelNumber) const {
    auto button = newButton("images/level_openbutton.png", "openlevel",
                            "level:" + std::to_string(levelNumber));
    button->levelNumber = levelNumber;
    button->levelNumberLabel = styles_.create(*button, "CubanoWhiteMedium", 0, kTitleY,
                                              "LEVEL " + std::to_string(levelNumber), kSpacing);
    // Solved count first, score second. Both go on to addStats as plain ints, so a swap would
    // still compile.
    const auto [done, score] = settings_.getLevelInfo(levelNumber);
    addStats(*button, done, score, kLevelPuzzles);
    return button;
}

// Gives the button no title: levelNumberLabel stays null, and the level is known only from
// levelNumber and the name.
std::shared_ptr<ListButton> ListButtons::createLockButton(int levelNumber,
                                                          int puzzlesNeeded) const {
    auto button = newButton("images/level_lockbutton.png", "locklevel",
                            "level:" + std::to_string(levelNumber));
    button->levelNumber = levelNumber;
    button->puzzlesNeeded = puzzlesNeeded;
    // The price has to come last, with the two blanks after it, because addPriceLine puts the coin
    // behind the last character that is not a blank.
    addPriceLine(*button, "GET " + std::to_string(puzzlesNeeded) + " CORRECT  OR  " +
                              std::to_string(settings_.packPrice) + "  ");
    return button;
}

std::shared_ptr<ListButton> ListButtons::createThemeLevelButton(int themeNumber) const {
    auto button = newButton("images/theme_openbutton.png", "opentheme",
                            "theme:" + std::to_string(themeNumber));
    button->themeNumber = themeNumber;
    const std::string name = themeName(settings_, themeNumber);
    button->themeNumberLabel =
        styles_.create(*button, themeTitleStyle(name), 0, kTitleY, name, kSpacing);
    const auto [done, score] = settings_.getThemeInfo(themeNumber);
    addStats(*button, done, score, kThemePuzzles);
    return button;
}

// The title sits lower than on an open theme, at -4 instead of -21, as only the price line shares
// the face with it.
std::shared_ptr<ListButton> ListButtons::createThemeLockButton(int themeNumber) const {
    auto button = newButton("images/level_themelockbutton.png", "locktheme",
                            "theme:" + std::to_string(themeNumber));
    button->themeNumber = themeNumber;
    const std::string name = themeName(settings_, themeNumber);
    button->themeNumberLabel =
        styles_.create(*button, themeTitleStyle(name), 0, kLockedThemeTitleY, name, kSpacing);
    addPriceLine(*button, std::to_string(settings_.themePrice) + "  ");
    return button;
}

}  // namespace tessary
