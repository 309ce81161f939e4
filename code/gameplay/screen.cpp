#include "code/gameplay/screen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/app.h"
#include "code/content.h"
#include "code/gameplay/check.h"
#include "code/gameplay/hints.h"
#include "code/gameplay/link.h"
#include "code/gameplay/prompts.h"
#include "code/images.h"
#include "code/pressbutton.h"
#include "code/utility.h"
#include "platform/particles.h"

namespace tessary::gameplay {

using namespace platform;

namespace {

// Every text of the screen is drawn with this letter spacing.
constexpr double kSpacing = 3;
constexpr double kPressedScale = 0.9;

// Header.
constexpr double kBackX = 22;
constexpr double kBackY = 22;
constexpr double kCoinCounterRightInset = 60;  // the counter ends this far from the right edge
constexpr double kCoinCounterY = 22;
constexpr double kCoinIconRightInset = 40;
constexpr double kCoinIconY = 21;

// Clue panel; its centre is a share of the height, the clues are offsets from it.
constexpr double kCluePanelWidth = 282;
constexpr double kCluePanelHeight = 203;
constexpr double kCluePanelY = 0.3;
constexpr std::array<double, 4> kClueOffsets{-62, -21, 21, 62};
constexpr double kClueRoom = 250;  // inside the panel's frame

// Answer row (its slots across the screen: slotRowFor); a tile in a slot one unit lower than it.
constexpr double kSlotRowY = 0.575;
constexpr double kSlotTileDrop = 1;
constexpr double kWrongBarWidth = 438;
constexpr double kWrongBarHeight = 46;

// Tile pool: two rows of six, centred.
constexpr double kTileRowY = 0.69;
constexpr double kTileRowGap = 45;
constexpr double kTileStep = 45;
constexpr double kTileRowOffset = -157.5;
constexpr int kTilesPerRow = 6;
constexpr double kTileSize = 46;
constexpr double kRemovedAlpha = 0.25;
constexpr Color kLockedTint{165, 165, 165, 255};

// Hint bar.
constexpr double kHintBarY = 0.91;
// The labels and their coins sit a little lower than the buttons' height alone would put them:
// the buttons' solid base reaches within three units of the pictures' bottom edge, and capitals
// at 33 below the centre would touch it.
constexpr double kHintLabelDrop = 35.5;
constexpr double kHintCoinDx = 16;
constexpr double kHintCoinDrop = 34.5;
constexpr double kHintCoinScale = 0.5;
// Between a price and its coin: wider than the letter spacing, so that the coin does not read as
// one more digit.
constexpr double kPriceCoinGap = 4;
enum class Hint { Reorder, Remove, Reveal, Solve };
struct HintButton {
    Hint hint;
    const char* id;
    ImageAsset image;
    double x;  // share of the width
    double labelDx;
};
constexpr std::array<HintButton, 4> kHintButtons{{
    {Hint::Reorder, "reorder", images::kReorder, 0.2375, -2},
    {Hint::Remove, "remove", images::kRemove, 0.4125, -7},
    {Hint::Reveal, "reveal", images::kReveal, 0.5875, -7},
    {Hint::Solve, "solve", images::kSolve, 0.7625, -7},
}};

// Win overlay: offsets from the screen centre; the y of most is 0.075H plus an offset.
constexpr double kOverlayScale = 1.1;  // the dimming and the catcher overhang the screen
constexpr double kDimAlpha = 0.9;
constexpr double kOverlayRowY = 0.075;
constexpr double kExclamationDy = -100;
constexpr double kAwardDy = -51;
constexpr double kAwardCoinX = 35;
constexpr double kAwardCoinDy = -50;
constexpr double kScoreDy = 50;
constexpr double kContinueHintAboveBottom = 20;
constexpr double kWinFadeMs = 100;
constexpr double kAwardCoinGap = 2;  // between the prize and its coin
constexpr std::array<const char*, 9> kExclamations{"CORRECT!",   "GREAT JOB!", "FANTASTIC!",
                                                   "YEAH!",      "AWESOME!",   "NICE ONE!",
                                                   "EXCELLENT!", "SUPERB!",    "WOOHOO!"};

// The unlock banner slides in from above the top edge, rests, and slides back.
constexpr double kBannerWidth = 312;
constexpr double kBannerHeight = 50;
constexpr double kBannerTextDy = -1;
constexpr double kBannerHalfHeight = 25;
constexpr double kBannerInMs = 300;
constexpr double kBannerRestMs = 1500;
constexpr double kBannerOutMs = 600;

// The star burst: 25 stars in one second from a point just above the centre.
constexpr double kStarEmitterDy = -15;
constexpr double kStarRate = 25;
constexpr double kStarDurationMs = 1000;

ParticleType starParticle() {
    ParticleType star;
    star.image = "images/game_star.png";
    star.width = 63;
    star.height = 63;
    star.weight = 0.15;
    star.startSpeed = 125;
    star.speedVariation = 275;
    star.directionVariation = 360;
    star.rotationVariation = 360;
    star.rotationChange = 10;
    star.startScale = 0.1;
    star.scaleVariation = 0.9;
    star.faceDirection = true;
    star.killOutsideScreen = true;
    star.lifeTimeMs = 4000;
    star.startAlpha = 0.25;
    star.fadeInSpeed = 100;
    star.fadeOutSpeed = -1;
    star.fadeOutDelayMs = 3000;
    return star;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A clue word too wide for the panel is shrunk to fit, centred where it was, so that no word runs
// off the board. The other texts fit their art at their style's own size.
void fitWidth(Text& text, double room) {
    if (text.width() > room) text.xScale = text.yScale = room / text.width();
}

std::string priceQuestion(const char* question, int price) {
    return std::string(question) + " (" + std::to_string(price) + " coins)";
}

}  // namespace

// One visit of the puzzle screen: the board and everything drawn for it. Touch handlers, dialog
// answers and the screen's own motion hold it weakly, so whatever arrives after the visit has
// ended finds nothing and does nothing.
class PuzzleScreen : public std::enable_shared_from_this<PuzzleScreen> {
  public:
    PuzzleScreen(Tessary& app, Scene& scene);
    // Builds the visit of the selected puzzle; false when the selection names none.
    bool build();
    bool key(const KeyEvent& event);

    const Board* board() const { return board_ ? &*board_ : nullptr; }
    int puzzleScore() const { return puzzleScore_; }
    int puzzleHints() const { return puzzleHints_; }
    bool isWon() const { return won_; }

  private:
    struct TileView {
        std::shared_ptr<Group> group;
        std::shared_ptr<Image> image;
    };

    std::weak_ptr<PuzzleScreen> weak() { return weak_from_this(); }
    // Wraps a member call so that it runs only while this visit lasts.
    template <typename F>
    auto guarded(F f) {
        return [w = weak(), f](auto&&... args) {
            if (auto self = w.lock()) f(*self, std::forward<decltype(args)>(args)...);
        };
    }

    void buildHeader();
    void buildBoard();
    void buildHintBar();
    void buildTiles();
    Point slotPoint(int s) const;
    Point homePoint(int home) const;
    double placedScale() const { return slotRowFor(board_->length(), width_).placedScale; }

    void play(SoundHandle handle);
    void onTile(int t);
    void showTileAt(int t, Point where, double scale, bool jiggle);
    void showTileHome(int t, bool jiggle);
    void showTileInSlot(int t, bool jiggle);
    void hideWrongBar();
    void check();
    void refreshCoins();
    void countHint(const char* event);

    void onBack();
    void onHint(Hint hint);
    void reorderHint();
    void removeHint();
    void revealHint();
    void solveHint();
    void answerRemove(int button);
    void answerReveal(int button);
    void answerSolve(int button);
    // A dialog of this screen; while it waits, the hint bar and the back arrow wait too.
    void ask(const std::string& message, std::vector<std::string> buttons,
             void (PuzzleScreen::*answer)(int));
    void tell(const std::string& message);

    void win();
    void showUnlockBanner(int level);
    void startStarBurst();
    void stepStars(double nowMs);
    void onContinue();

    Tessary& app_;
    Runtime& runtime_;
    Settings& settings_;
    Scene& scene_;
    double width_;
    double height_;

    PuzzleRef ref_;
    std::optional<Board> board_;
    int puzzleScore_ = kStartScore;
    int puzzleHints_ = 0;
    std::int64_t startTime_ = 0;
    bool won_ = false;
    bool continued_ = false;
    bool dialogWaiting_ = false;

    std::shared_ptr<Group> boardLayer_;
    std::shared_ptr<Group> wrongLayer_;
    std::shared_ptr<Group> controlsLayer_;
    std::shared_ptr<Group> winLayer_;
    std::shared_ptr<Group> tileLayer_;
    std::shared_ptr<Group> topLayer_;
    std::shared_ptr<Text> coinCounter_;
    std::vector<TileView> tiles_;
    std::unique_ptr<ParticleEmitter> stars_;
    Motion::Id starFrames_ = 0;
};

PuzzleScreen::PuzzleScreen(Tessary& app, Scene& scene)
    : app_(app),
      runtime_(app.runtime()),
      settings_(app.settings()),
      scene_(scene),
      width_(app.runtime().content().width),
      height_(app.runtime().content().height) {}

bool PuzzleScreen::build() {
    const std::optional<PuzzleRef> ref = currentPuzzle(settings_);
    if (!ref) return false;
    ref_ = *ref;

    Group& view = scene_.view();
    boardLayer_ = newGroup(view);
    wrongLayer_ = newGroup(view);
    controlsLayer_ = newGroup(view);
    winLayer_ = newGroup(view);
    tileLayer_ = newGroup(view);
    topLayer_ = newGroup(view);

    addBackArrow(*boardLayer_, runtime_.input(), kBackX, kBackY,
                 guarded([](PuzzleScreen& s, DisplayObject&) { s.onBack(); }));

    puzzleScore_ = kStartScore;
    puzzleHints_ = 0;
    startTime_ = runtime_.clock().nowSeconds();
    runtime_.random().seed(static_cast<std::uint64_t>(startTime_));

    const Puzzle& words = *puzzleWords(settings_, ref_);
    // The clue order is drawn from the time-seeded generator, so it changes between visits.
    // Words 2 to 5; a record's further words (which nothing validates) are never clues.
    std::vector<std::string> clues(words.begin() + 1, words.begin() + kWordsPerPuzzle);
    shuffle(clues, runtime_.random());
    board_ = Board::forPuzzle(words.front(), ref_.pack, ref_.puzzle, runtime_.random(),
                              runtime_.clock().nowSeconds());

    buildHeader();
    buildBoard();
    buildHintBar();
    for (std::size_t i = 0; i < clues.size() && i < kClueOffsets.size(); ++i)
        fitWidth(*runtime_.textStyles().create(*controlsLayer_, "FontWhite", width_ / 2,
                                               kCluePanelY * height_ + kClueOffsets[i],
                                               upper(clues[i]), kSpacing),
                 kClueRoom);
    buildTiles();
    // The star burst's per-frame update starts with the burst and stops when it is over, so that
    // a puzzle at rest costs no frames.
    app_.ads().run();
    return true;
}

void PuzzleScreen::buildHeader() {
    TextOptions right;
    right.origin = TextAlign::Right;
    coinCounter_ = runtime_.textStyles().create(*boardLayer_, "CubanoGreyMedium",
                                                width_ - kCoinCounterRightInset, kCoinCounterY,
                                                std::to_string(settings_.coins()), kSpacing, right);
    app_.gameplayLink()->setCoinCounter(coinCounter_);
    auto coin = newImage(*boardLayer_, images::kCoin);
    coin->x = width_ - kCoinIconRightInset;
    coin->y = kCoinIconY;
}

void PuzzleScreen::buildBoard() {
    auto panel =
        newImage(*boardLayer_, "images/game_hintbg.png", kCluePanelWidth, kCluePanelHeight);
    panel->x = width_ / 2;
    panel->y = kCluePanelY * height_;
    for (int s = 1; s <= board_->length(); ++s) {
        auto slot = newImage(*boardLayer_, "images/game_answertilebg.png", kSlotSize, kSlotSize);
        const Point p = slotPoint(s);
        slot->x = p.x;
        slot->y = p.y - kSlotTileDrop;
        slot->name = "slot:" + std::to_string(s);
    }
    auto bar = newImage(*wrongLayer_, "images/game_wrong.png", kWrongBarWidth, kWrongBarHeight);
    bar->x = width_ / 2;
    bar->y = kSlotRowY * height_ + kSlotTileDrop;
    wrongLayer_->alpha = 0;
}

void PuzzleScreen::buildHintBar() {
    const double y = kHintBarY * height_;
    for (const HintButton& row : kHintButtons) {
        const double x = row.x * width_;
        auto button = newImage(*controlsLayer_, row.image);
        button->x = x;
        button->y = y;
        button->id = button->name = row.id;
        const Hint hint = row.hint;
        attachPressButton(runtime_.input(), *button,
                          {kPressedScale,
                           {},
                           guarded([hint](PuzzleScreen& s, DisplayObject&) { s.onHint(hint); }),
                           {}});
        std::string label = "FREE";
        if (hint == Hint::Remove) label = std::to_string(settings_.removePrice);
        if (hint == Hint::Reveal) label = std::to_string(settings_.revealPrice);
        if (hint == Hint::Solve) label = std::to_string(settings_.solvePrice);
        auto price =
            runtime_.textStyles().create(*controlsLayer_, "CubanoGreySmall", x + row.labelDx,
                                         y + kHintLabelDrop, label, kSpacing);
        if (hint == Hint::Reorder) continue;
        // A price wider than the room beside its coin moves left until it clears the coin.
        const double coinLeft = x + kHintCoinDx - images::kCoin.width * kHintCoinScale / 2;
        price->x = std::min(price->x, coinLeft - kPriceCoinGap - price->width() / 2);
        auto coin = newImage(*controlsLayer_, images::kCoin);
        coin->x = x + kHintCoinDx;
        coin->y = y + kHintCoinDrop;
        coin->xScale = coin->yScale = kHintCoinScale;
    }
}

void PuzzleScreen::buildTiles() {
    tiles_.clear();
    for (int t = 1; t <= kPoolSize; ++t) {
        TileView view;
        view.group = newGroup(*tileLayer_);
        view.group->name = "tile:" + std::to_string(t);
        view.image = newImage(*view.group, "images/game_lettertile.png", kTileSize, kTileSize);
        runtime_.textStyles().create(*view.group, "FontWhite", 0, 0, upper(board_->tile(t).letter),
                                     kSpacing);
        const Point home = homePoint(t);
        view.group->x = home.x;
        view.group->y = home.y;
        PressButton behaviour;
        behaviour.pressedScale = kPressedScale;
        const std::weak_ptr<PuzzleScreen> w = weak();
        behaviour.restingScale = [w, t] {
            const auto s = w.lock();
            return s && s->board_->tile(t).isPlaced ? s->placedScale() : 1.0;
        };
        behaviour.onPress = guarded([t](PuzzleScreen& s, DisplayObject&) { s.onTile(t); });
        // Removed and locked tiles do not even shrink; after a win nothing does.
        behaviour.enabled = [w, t] {
            const auto s = w.lock();
            return s && !s->won_ && s->board_->isTouchable(t);
        };
        attachPressButton(runtime_.input(), *view.group, std::move(behaviour));
        tiles_.push_back(std::move(view));
    }
}

Point PuzzleScreen::slotPoint(int s) const {
    const SlotRow row = slotRowFor(board_->length(), width_);
    return {width_ / 2 + row.offset + s * row.step, kSlotRowY * height_ + kSlotTileDrop};
}

Point PuzzleScreen::homePoint(int home) const {
    const int column = home <= kTilesPerRow ? home : home - kTilesPerRow;
    const double y = kTileRowY * height_ + (home <= kTilesPerRow ? 0 : kTileRowGap);
    return {width_ / 2 + kTileRowOffset + kTileStep * column, y};
}

void PuzzleScreen::play(SoundHandle handle) {
    app_.sound().playSound(handle);
}

void PuzzleScreen::showTileAt(int t, Point where, double scale, bool jiggle) {
    const auto& group = tiles_[static_cast<std::size_t>(t - 1)].group;
    // A pop still running would carry on from the old scale.
    runtime_.motion().cancelTweensOf(*group);
    group->x = where.x;
    group->y = where.y;
    group->xScale = group->yScale = scale;
    if (jiggle) app_.animate().jiggle(group);
}

void PuzzleScreen::showTileHome(int t, bool jiggle) {
    showTileAt(t, homePoint(board_->tile(t).home), 1, jiggle);
}

void PuzzleScreen::showTileInSlot(int t, bool jiggle) {
    showTileAt(t, slotPoint(board_->tile(t).answerPosition), placedScale(), jiggle);
}

void PuzzleScreen::onTile(int t) {
    if (won_) return;
    const SoundCatalogue& sounds = app_.sounds();
    const TileOutcome outcome = board_->touch(t);
    switch (outcome.action) {
        case TileAction::Ignored:
            return;
        case TileAction::TakenBack:
            play(sounds.tap[kTakeBackTap]);
            showTileHome(t, true);
            hideWrongBar();
            return;
        case TileAction::BoardFull:
            play(sounds.tap[static_cast<std::size_t>(tapForCount(outcome.placedBefore))]);
            return;
        case TileAction::Placed:
            play(sounds.tap[static_cast<std::size_t>(tapForCount(outcome.placedBefore))]);
            showTileInSlot(t, true);
            check();
            return;
    }
}

void PuzzleScreen::hideWrongBar() {
    // A blink still running would show it again.
    runtime_.motion().cancelTweensOf(*wrongLayer_);
    wrongLayer_->alpha = 0;
}

void PuzzleScreen::check() {
    switch (judgeAnswer(*board_)) {
        case Verdict::Incomplete:
            return;
        case Verdict::Wrong:
            play(app_.sounds().wrong);
            --puzzleScore_;
            runtime_.motion().cancelTweensOf(*wrongLayer_);
            app_.animate().blink(wrongLayer_);
            return;
        case Verdict::Right:
            win();
            return;
    }
}

void PuzzleScreen::refreshCoins() {
    coinCounter_->setText(static_cast<std::int64_t>(settings_.coins()));
}

void PuzzleScreen::countHint(const char* event) {
    ++puzzleHints_;
    settings_.incHintsUsed();
    app_.analytics().logEvent(event);
}

bool PuzzleScreen::key(const KeyEvent& event) {
    const std::string& name = event.name;
    const bool letter = name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
    const bool confirm = name == "Return" || name == "Space";
    if (!letter && !confirm && name != "Backspace") return false;
    if (!event.down) return true;
    if (won_) {
        if (confirm) onContinue();
        return true;
    }
    if (dialogWaiting_) return true;
    if (letter) {
        const std::string lower(
            1, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))));
        if (const int t = board_->freeTileWithLetter(lower); t != 0) onTile(t);
    } else if (name == "Backspace") {
        if (const int s = board_->lastTakeBackSlot(); s != 0) onTile(board_->slotTile(s));
    }
    return true;
}

void PuzzleScreen::ask(const std::string& message, std::vector<std::string> buttons,
                       void (PuzzleScreen::*answer)(int)) {
    dialogWaiting_ = true;
    runtime_.alerts().show("", message, std::move(buttons),
                           guarded([answer](PuzzleScreen& s, int button) {
                               s.dialogWaiting_ = false;
                               (s.*answer)(button);
                           }));
}

void PuzzleScreen::tell(const std::string& message) {
    dialogWaiting_ = true;
    runtime_.alerts().show("", message, {"OK"},
                           guarded([](PuzzleScreen& s, int) { s.dialogWaiting_ = false; }));
}

void PuzzleScreen::onBack() {
    if (won_ || dialogWaiting_) return;
    play(app_.sounds().clack);
    if (board_->filledSlotCount() == 0) {
        runtime_.scenes().gotoScene("levels");
        return;
    }
    dialogWaiting_ = true;
    runtime_.alerts().show(
        "", "Are you sure you want to go back? You will lose all progress for this puzzle.",
        {"Yes, Go back", "Cancel"}, guarded([](PuzzleScreen& s, int button) {
            s.dialogWaiting_ = false;
            if (button != 1 && button != 2) return;
            s.play(s.app_.sounds().clack);
            if (button == 1) s.runtime_.scenes().gotoScene("levels");
        }));
}

void PuzzleScreen::onHint(Hint hint) {
    if (won_ || dialogWaiting_) return;
    play(app_.sounds().click);
    switch (hint) {
        case Hint::Reorder:
            reorderHint();
            return;
        case Hint::Remove:
            removeHint();
            return;
        case Hint::Reveal:
            revealHint();
            return;
        case Hint::Solve:
            solveHint();
            return;
    }
}

void PuzzleScreen::reorderHint() {
    countHint("reorder");
    runtime_.random().seed(static_cast<std::uint64_t>(runtime_.clock().nowSeconds()));
    for (const ReorderOutcome::Move& move : reorder(*board_, runtime_.random()).moves)
        showTileAt(move.tile, homePoint(move.home), 1, false);
}

void PuzzleScreen::removeHint() {
    if (settings_.coins() < settings_.removePrice) return;
    ask(priceQuestion("Remove a letter?", settings_.removePrice), {"OK", "Cancel"},
        &PuzzleScreen::answerRemove);
}

void PuzzleScreen::answerRemove(int button) {
    if (button == 2) play(app_.sounds().clack);
    if (button != 1) return;
    play(app_.sounds().click);
    // Nothing else spends coins while the dialog is open; this only keeps the balance honest.
    if (settings_.coins() < settings_.removePrice) return;
    const RemoveOutcome outcome = removeLetter(*board_, runtime_.random());
    if (outcome.tile == 0) {
        tell("Sorry, there are no more letters to remove.");
        return;
    }
    tiles_[static_cast<std::size_t>(outcome.tile - 1)].group->alpha = kRemovedAlpha;
    showTileHome(outcome.tile, false);
    if (outcome.fromSlot != 0) hideWrongBar();
    {
        const Settings::SaveGroup group(settings_);  // the price and the count in one save
        settings_.useCoins(settings_.removePrice);
        countHint("remove");
    }
    refreshCoins();
}

void PuzzleScreen::revealHint() {
    if (settings_.coins() < settings_.revealPrice) return;
    if (board_->isFull()) {
        tell("Please clear one or more letters to use Reveal.");
        return;
    }
    ask(priceQuestion("Reveal a letter?", settings_.revealPrice), {"OK", "Cancel"},
        &PuzzleScreen::answerReveal);
}

void PuzzleScreen::answerReveal(int button) {
    if (button == 2) play(app_.sounds().clack);
    if (button != 1) return;
    play(app_.sounds().click);
    // The row cannot fill while the dialog is open; were it full, the coins would buy nothing.
    if (board_->isFull() || settings_.coins() < settings_.revealPrice) return;
    {
        const Settings::SaveGroup group(settings_);  // the count and the price in one save
        countHint("reveal");
        settings_.useCoins(settings_.revealPrice);
    }
    refreshCoins();
    runtime_.random().seed(static_cast<std::uint64_t>(runtime_.clock().nowSeconds()));
    const RevealOutcome outcome = revealLetter(*board_, runtime_.random());
    if (outcome.kind == RevealKind::FreeTile || outcome.kind == RevealKind::MovedTile) {
        showTileInSlot(outcome.tile, true);
        if (outcome.tinted())
            tiles_[static_cast<std::size_t>(outcome.tile - 1)].image->tint = kLockedTint;
    }
    check();
}

void PuzzleScreen::solveHint() {
    if (settings_.coins() < settings_.solvePrice) return;
    ask(priceQuestion("Solve the puzzle?", settings_.solvePrice), {"OK", "Cancel"},
        &PuzzleScreen::answerSolve);
}

void PuzzleScreen::answerSolve(int button) {
    if (button == 2) play(app_.sounds().clack);
    if (button != 1) return;
    play(app_.sounds().click);
    if (settings_.coins() < settings_.solvePrice) return;
    {
        const Settings::SaveGroup group(settings_);  // the count and the price in one save
        countHint("solve");
        settings_.useCoins(settings_.solvePrice);
    }
    refreshCoins();
    const SolveOutcome outcome = solve(*board_);
    for (int t : outcome.returned)
        if (!board_->tile(t).isPlaced) showTileHome(t, false);
    hideWrongBar();
    for (int t : outcome.placed)
        if (t != 0) showTileInSlot(t, true);
    check();
}

void PuzzleScreen::win() {
    won_ = true;
    TextStyles& text = runtime_.textStyles();
    const double rowY = kOverlayRowY * height_;

    winLayer_->alpha = 0;
    auto dim = newRect(*winLayer_, 0, 0, kOverlayScale * width_, kOverlayScale * height_);
    dim->tint = {0, 0, 0, 255};
    dim->alpha = kDimAlpha;

    // The loose tiles go beneath the dimming, out of sight; the answer stays bright above it.
    for (int t = 1; t <= kPoolSize; ++t) {
        if (board_->tile(t).isPlaced) continue;
        const auto& group = tiles_[static_cast<std::size_t>(t - 1)].group;
        controlsLayer_->insert(group);
        group->visible = false;
    }

    const int pick = runtime_.random().random(static_cast<int>(kExclamations.size()));
    text.create(*winLayer_, "CubanoWhiteMedium", 0, rowY + kExclamationDy,
                kExclamations[static_cast<std::size_t>(pick - 1)], kSpacing);

    const bool earlierCompleted = wasCompleted(settings_, ref_);
    const int prize = winPrize(settings_, ref_);
    if (prize > 0) {
        const std::string amount = "+" + std::to_string(prize);
        auto award = text.create(*winLayer_, "CubanoWhiteMedium", 0, rowY + kAwardDy,
                                 amount + "   ", kSpacing);
        award->alpha = 0;
        auto coin = newImage(*winLayer_, images::kCoin);
        // The blanks make room for the coin; where the amount runs into it, the coin moves right.
        const double amountRight =
            -award->width() / 2 +
            Text(text.find("CubanoWhiteMedium"), amount, kSpacing, {}).width();
        coin->x = std::max(kAwardCoinX, amountRight + kAwardCoinGap + images::kCoin.width / 2);
        coin->y = rowY + kAwardCoinDy;
        coin->alpha = 0;
        // The prize is credited with the win's save below; this only shows it, on the
        // application's clock, so that the counter of whichever puzzle screen is up then shows it
        // even when the player has moved on (or left) within the wait.
        runtime_.motion().after(
            kAwardDelayMs, [link = std::weak_ptr<ScreenLink>(app_.gameplayLink()),
                            award = std::weak_ptr<Text>(award), coin = std::weak_ptr<Image>(coin)] {
                const auto alive = link.lock();
                if (!alive) return;
                Tessary& app = alive->app();
                app.sound().playSound(app.sounds().coins);
                alive->refreshCoinCounter();
                if (const auto a = award.lock()) a->alpha = 1;
                if (const auto c = coin.lock()) c->alpha = 1;
            });
    }

    text.create(*winLayer_, "CubanoWhiteMid", 0, rowY + kScoreDy,
                "SCORE: " + std::to_string(puzzleScore_), kSpacing);

    if (takeContinueHint(settings_))
        text.create(*winLayer_, "CubanoWhiteSmall", 0, height_ / 2 - kContinueHintAboveBottom,
                    "TOUCH ANYWHERE TO CONTINUE", kSpacing);

    auto catcher = newRect(*topLayer_, 0, 0, kOverlayScale * width_, kOverlayScale * height_);
    // Unseen: it takes touches as a hit-testable object, and is not drawn at all, which spares a
    // full-screen blend on every frame of the star burst.
    catcher->alpha = 0;
    catcher->hitTestable = true;
    catcher->name = "continue";
    // Acts when a touch ends on it; it takes every phase so that nothing beneath sees the touch.
    catcher->setTouchHandler([w = weak()](const TouchEvent& event) {
        if (event.phase == TouchPhase::Ended)
            if (const auto s = w.lock()) s->onContinue();
        return true;
    });
    winLayer_->x = topLayer_->x = width_ / 2;
    winLayer_->y = topLayer_->y = height_ / 2;

    TweenSpec fade;
    fade.alpha = 1;
    fade.time = kWinFadeMs;
    fade.onComplete = guarded([](PuzzleScreen& s) { s.startStarBurst(); });
    scene_.motion().tween(winLayer_, std::move(fade));

    const WinRecord record = recordWin(settings_, app_.analytics(), ref_,
                                       {puzzleScore_, puzzleHints_, earlierCompleted, prize,
                                        startTime_, runtime_.clock().nowSeconds()});
    if (record.unlockedLevel) showUnlockBanner(*record.unlockedLevel);
    if (record.prompt != Prompt::None)
        // On the application's clock: the prompt comes even if the player has moved on.
        runtime_.motion().after(kPromptDelayMs,
                                [link = std::weak_ptr<ScreenLink>(app_.gameplayLink()),
                                 prompt = record.prompt] { showPrompt(prompt, link); });
}

void PuzzleScreen::showUnlockBanner(int level) {
    auto banner = newGroup(*winLayer_);
    newImage(*banner, "images/game_levelunlockbg.png", kBannerWidth, kBannerHeight);
    runtime_.textStyles().create(*banner, "CubanoWhiteLevel", 0, kBannerTextDy,
                                 "LEVEL " + std::to_string(level) + " UNLOCKED!", kSpacing);
    const double hidden = -height_ / 2 - kBannerHalfHeight;
    banner->x = 0;
    banner->y = hidden;
    TweenSpec in;
    in.y = -height_ / 2 + kBannerHalfHeight;
    in.time = kBannerInMs;
    in.onComplete = guarded([banner = std::weak_ptr<Group>(banner), hidden](PuzzleScreen& s) {
        TweenSpec out;
        out.y = hidden;
        out.time = kBannerOutMs;
        out.delay = kBannerRestMs;
        s.scene_.motion().tween(banner.lock(), std::move(out));
    });
    scene_.motion().tween(banner, std::move(in));
}

void PuzzleScreen::startStarBurst() {
    play(app_.sounds().right);
    const double now = runtime_.motion().now();
    stars_ = std::make_unique<ParticleEmitter>(*topLayer_, runtime_.random(), 0, kStarEmitterDy);
    stars_->setScreen({0, 0, width_, height_});
    stars_->attach(starParticle(), kStarRate, kStarDurationMs);
    stars_->startOneShot(now);
    if (!runtime_.motion().active(starFrames_))
        starFrames_ = scene_.motion().everyFrame(
            guarded([](PuzzleScreen& s, double nowMs) { s.stepStars(nowMs); }));
}

void PuzzleScreen::stepStars(double nowMs) {
    if (!stars_) return;
    stars_->update(nowMs);
    if (!stars_->finished()) return;
    stars_.reset();
    scene_.motion().cancel(starFrames_);
}

void PuzzleScreen::onContinue() {
    if (continued_) return;
    continued_ = true;
    play(app_.sounds().clack);
    if (advanceToNextPuzzle(settings_))
        runtime_.scenes().reloadScene();
    else
        runtime_.scenes().gotoScene("levels");
}

void ScreenLink::refreshCoinCounter() const {
    if (const auto counter = counter_.lock())
        counter->setText(static_cast<std::int64_t>(app_.settings().coins()));
}

GameplayScene::GameplayScene(Tessary& app) : app_(app) {}

GameplayScene::~GameplayScene() = default;

void GameplayScene::entered() {
    screen_ = std::make_shared<PuzzleScreen>(app_, *this);
    if (!screen_->build()) {
        screen_.reset();
        app_.runtime().trace().log("no puzzle is selected; back to the selection");
        app_.runtime().scenes().gotoScene("levels");
    }
}

void GameplayScene::exited() {
    screen_.reset();
    view().clear();
}

bool GameplayScene::key(const KeyEvent& event) {
    return screen_ && screen_->key(event);
}

const Board* GameplayScene::board() const {
    return screen_ ? screen_->board() : nullptr;
}

int GameplayScene::puzzleScore() const {
    return screen_ ? screen_->puzzleScore() : 0;
}

int GameplayScene::puzzleHints() const {
    return screen_ ? screen_->puzzleHints() : 0;
}

bool GameplayScene::isWon() const {
    return screen_ && screen_->isWon();
}

}  // namespace tessary::gameplay
