/*
 * Builds every page of a touch-driven tutorial up front and afterwards only switches which one is
 * visible. On creation each page gets its own group, holding a headline and either a mock-up with
 * example clues or a column of hint rows, and a screen listener is registered last. Finished
 * touches then move the current page forward until the last one leads to the main menu. Leaving
 * the scene removes the listener and the collected texts; a listener id of 0 means that none is
 * registered.
 */
#include "code/help/help.h"

#include "code/images.h"
#include "code/services.h"

namespace tessary {

using namespace platform;

namespace {

constexpr std::array<const char*, HelpScene::kPages> kHeadlines{
    "SPELL OUT THE ANSWER|BASED ON THE 4 WORD|CLUES!",
    "EACH CLUE IS A WORD|ASSOCIATION RELATED|TO THE ANSWER.",
    "THEY CAN BE|SYNONYMS.",
    "THEY CAN BE|ANTONYMS.",
    "THEY CAN BE|COMPOUND WORDS.",
    "THEY JUST HAVE TO|BE RELATED.",
    "USE HINTS IF YOU|GET STUCK!",
};
// The clue each page highlights, 1 to 4; 0 for none. Page 7 has no mock-up.
constexpr std::array<int, HelpScene::kPages> kHighlightedClue{0, 0, 1, 2, 3, 4, 0};
// Compared with the page number, which counts from 1, not with an index into the arrays.
constexpr int kHintsPage = 7;

struct HintRow {
    ImageAsset icon;
    const char* label;
};
constexpr std::array<HintRow, 4> kHintRows{{
    {images::kReorder, "REORDER"},
    {images::kRemove, "REMOVE"},
    {images::kReveal, "REVEAL"},
    {images::kSolve, "SOLVE"},
}};

constexpr double kHeadlineY = 62;
constexpr double kMockupWidth = 226;
constexpr double kMockupHeight = 285;
constexpr double kMockupHeightShare = 0.575;
// Measured up from the mock-up's y, so with the pitch below the four clues sit at offsets -102,
// -72, -42 and -12 and move with the picture.
constexpr double kFirstClueAbove = 102;
constexpr double kCluePitch = 30;
constexpr double kHintsHeightShare = 0.55;
constexpr double kFirstHintAbove = 120;
constexpr double kHintPitch = 60;
constexpr double kHintIconWidthShare = 0.26;
constexpr double kHintLabelWidthShare = 0.4;
constexpr double kHintLabelAbove = 2;
constexpr double kFooterAboveBottom = 20;
constexpr double kFooterSpacing = 3;

}  // namespace

void HelpScene::created() {
    Runtime& runtime = app_.runtime();
    const double w = runtime.content().width;
    const double h = runtime.content().height;
    page_ = 1;
    texts_.push_back(runtime.textStyles().create(view(), "CubanoGreySmall", w / 2,
                                                 h - kFooterAboveBottom,
                                                 "TOUCH ANYWHERE TO CONTINUE", kFooterSpacing));
    // All pages must exist before showPage runs, because it dereferences every entry of pages_.
    for (int number = 1; number <= kPages; ++number)
        buildPage(number);
    showPage(1);
    listener_ = runtime.input().addScreenListener(
        [this](const TouchEvent& event) { return onTouch(event); });
}

void HelpScene::buildPage(int number) {
    Runtime& runtime = app_.runtime();
    const TextStyles& styles = runtime.textStyles();
    const double w = runtime.content().width;
    const double h = runtime.content().height;
    auto page = newGroup(view());
    pages_[static_cast<std::size_t>(number - 1)] = page;

    texts_.push_back(styles.create(*page, "CubanoGreyMid", w / 2, kHeadlineY,
                                   kHeadlines[static_cast<std::size_t>(number - 1)], 0,
                                   {TextAlign::Center, TextAlign::Center, std::nullopt}));

    if (number == kHintsPage) {
        // With a content height of 480 the first row lies at 0.55 * 480 - 120 = 144, and the
        // others follow at 204, 264 and 324.
        const double first = kHintsHeightShare * h - kFirstHintAbove;
        for (std::size_t i = 0; i < kHintRows.size(); ++i) {
            const double y = first + kHintPitch * static_cast<double>(i);
            auto icon = newImage(*page, kHintRows[i].icon);
            icon->x = kHintIconWidthShare * w;
            icon->y = y;
            texts_.push_back(styles.create(*page, "CubanoGreyMedium", kHintLabelWidthShare * w,
                                           y - kHintLabelAbove, kHintRows[i].label, 0,
                                           {TextAlign::Left, TextAlign::Left, std::nullopt}));
        }
        return;
    }

    auto mockup = newImage(*page, "images/help_mockup.png", kMockupWidth, kMockupHeight);
    mockup->x = w / 2;
    mockup->y = kMockupHeightShare * h;
    const int highlighted = kHighlightedClue[static_cast<std::size_t>(number - 1)];
    for (std::size_t i = 0; i < kClues.size(); ++i) {
        const double y = mockup->y - kFirstClueAbove + kCluePitch * static_cast<double>(i);
        TextOptions options;
        // Page 3 reads entry 2 of the table, which is 1, so i = 0 (SPICY) is tinted. A table value
        // of 0 matches no clue, since i + 1 starts at 1.
        if (static_cast<int>(i) + 1 == highlighted) options.tint = kHighlight;
        texts_.push_back(styles.create(*page, "CubanoWhiteMid", w / 2, y, kClues[i], 0, options));
    }
}

void HelpScene::showPage(int number) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->visible = static_cast<int>(i) + 1 == number;
    page_ = number;
}

// Returns true for every phase, but only an ended touch plays the click and changes the page.
bool HelpScene::onTouch(const TouchEvent& event) {
    // One step per touch, at its end, wherever it went in between.
    if (event.phase != TouchPhase::Ended) return true;
    app_.sound().playSound(app_.sounds().click);
    if (page_ < kPages)
        showPage(page_ + 1);
    else
        app_.scenes().gotoScene("mainmenu");
    return true;
}

HelpScene::~HelpScene() {
    // Covers a scene destroyed without exited() having run: the listener captures this and must
    // not outlive it.
    if (listener_ != 0) app_.runtime().input().removeScreenListener(listener_);
}

void HelpScene::exited() {
    app_.runtime().input().removeScreenListener(listener_);
    // Marks the listener as gone, so the destructor does not remove the same id a second time.
    listener_ = 0;
    for (auto& text : texts_)
        text->removeSelf();
    texts_.clear();
}

}  // namespace tessary
