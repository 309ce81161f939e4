#include "code/app.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "code/buildsettings.h"
#include "code/content.h"
#include "code/gameplay/link.h"
#include "code/gameplay/screen.h"
#include "code/help/help.h"
#include "code/images.h"
#include "code/levels/levels.h"
#include "code/mainmenu/mainmenu.h"
#include "code/options/options.h"
#include "code/shipped.h"
#include "code/textstyles.h"
#include "config.h"
#include "platform/dump.h"

namespace tessary {

using namespace platform;

namespace {

// The dialogs draw with the plain bold face.
constexpr double kAlertStyleScale = 0.1;

// The buttons that decline a dialog's offer and change nothing: the keyboard's Escape answers
// with the first of them that a dialog has.
constexpr std::array<std::string_view, 4> kDecliningButtons{"Keep Playing", "Cancel", "No Thanks",
                                                            "Dismiss"};

// Selects the puzzle that --open names and answers whether it exists; a puzzle outside the
// content is reported and the game starts at the menu. Any puzzle may be opened, one solved
// before too: its win then stores progress as the selection screen's puzzles do, never setting
// the solved count back nor paying twice.
bool selectOpenedPuzzle(const Options& options, Settings& settings, Trace& trace) {
    if (!options.open) return false;
    const OpenPuzzle& open = *options.open;
    const bool level = open.kind == "level";
    const Puzzle* puzzle = level ? settings.levelPuzzle(open.number, open.puzzle)
                                 : settings.themePuzzle(open.number, open.puzzle);
    if (puzzle == nullptr) {
        trace.log("--open " + open.kind + ":" + std::to_string(open.number) + ":" +
                  std::to_string(open.puzzle) + ": no such puzzle");
        return false;
    }
    if (level)
        settings.loadLevel(open.number);
    else
        settings.loadTheme(open.number);
    settings.puzzleNumber = open.puzzle;
    return true;
}

}  // namespace

std::string reminderText(int puzzlesCompleted, bool nextLevelUnlocked, bool nextLevelCompleted,
                         int totalLevels) {
    const int k = puzzlesCompleted / kPuzzlesPerUnlock;
    const int remaining = kPuzzlesPerUnlock - puzzlesCompleted % kPuzzlesPerUnlock;
    if (nextLevelUnlocked || nextLevelCompleted || totalLevels <= k)
        return "Don't forget to exercise your brain every day!";
    return "Complete " + std::to_string(remaining) + " more puzzles to unlock the next level!";
}

Tessary::Tessary(Runtime& runtime, const Options& options)
    : runtime_(runtime),
      options_(options),
      sound_(runtime.target(), runtime.mixer(), runtime.eventSounds()),
      analytics_(runtime.target(), runtime.analytics()),
      animate_(runtime.motion()),
      events_(runtime.trace()),
      enterprise_(runtime.interstitials()) {}

Tessary::~Tessary() {
    // Screens hold references to the modules: they go first.
    runtime_.scenes().closeCurrent();
}

Status Tessary::start() {
    const Target target = runtime_.target();
    const ContentSize size = chooseContentArea(
        runtime_.device().model, runtime_.device().pixelWidth, runtime_.device().pixelHeight);
    runtime_.configureContent(size.width, size.height);

    // A file missing from the installation would leave a blank where it belongs: the game stops
    // here instead, before it touches the store, and names the file.
    if (Status whole = checkShippedFiles(
            runtime_.assetRoot(), runtime_.shippedImageSuffix(), !options_.contentDir.has_value(),
            [this](const std::filesystem::path& path) { return runtime_.leftToBackEnd(path); });
        !whole)
        return whole;

    // The progress model with its store and its content records, and the two managers that
    // build on it. The model is initialised further down, once the sounds and analytics exist.
    std::optional<std::filesystem::path> dataDir;
    if (options_.dataDir) dataDir = *options_.dataDir;
    const std::filesystem::path documents = documentsDirectory(dataDir);
    const Status made = ensureDirectory(documents);
    if (!made) runtime_.trace().log(made.message() + "; progress will not be saved");
    // One game per data folder: a second one would overwrite the first one's saves with its own.
    // It stops here, before it reads or writes the store. (A folder that cannot be made holds
    // no saves to protect.)
    if (made) {
        auto lock = runtime_.files().lockDirectory(documents);
        if (!lock && lock.status().code() == StatusCode::Busy)
            return Status::error("Tessary is already running on " + documents.string() +
                                 "; close it before starting another");
        // A lock that cannot be taken protects nothing: rather than risk a second game saving
        // over this one, the game does not start.
        if (!lock)
            return Status::error("the lock " + lock.status().message() +
                                 "; Tessary does not start without it");
        lock_ = std::move(lock.value());
    }
    data_ = std::make_unique<KvData>(target, documents, runtime_.files(), runtime_.boxes(),
                                     runtime_.trace());
    settings_ =
        std::make_unique<Settings>(target, *data_, sound_, analytics_, runtime_.leaderboard());
    ads_ = std::make_unique<KvAds>(runtime_, *settings_, sound_, sounds_, enterprise_);
    ads_->setEventChannel(events_);
    news_ = std::make_unique<KvNews>(runtime_, *settings_);
    if (options_.newsHost) news_->setHost(*options_.newsHost);
    const auto contentDir = contentDirectory(runtime_.assetRoot(), options_.contentDir);
    content_ = loadContent(runtime_.files(), contentDir);
    for (const auto& file : content_.unreadableFiles)
        runtime_.trace().log(file.string() + ": cannot be read");

    if (Status styles = registerTextStyles(); !styles) return styles;
    sounds_ = loadSoundCatalogue(sound_, runtime_);

    // The advertising networks start after the sounds (a reward plays one) and before the
    // progress model, which they do not read at start.
    ads_->initialize();

    if (const std::string_view key = buildsettings::analyticsKey(target); !key.empty())
        analytics_.init(std::string(key));

    // The background picture lies behind every screen for the whole run.
    auto background = newImage(runtime_.backgroundLayer(), images::kBackground);
    background->x = size.width / 2;
    background->y = size.height / 2;

    if (hasBackKey(target))
        runtime_.onKey([this](const KeyEvent& event) { return onKey(event); });
    else
        runtime_.onKey([this](const KeyEvent& event) { return onDesktopKey(event); });
    runtime_.onDialogKey([this](const KeyEvent& event) { answerDialogKey(event); });
    runtime_.system().hideStatusBar();

    runtime_.random().seed(static_cast<std::uint64_t>(runtime_.clock().nowSeconds()));

    // Validation, defaults, totals and the sound switch; content that fails validation is fatal.
    if (Status ready = settings_->init(std::move(content_)); !ready) return ready;

    // The bulletin's fetch runs while the player looks at the menu.
    news_->initialize();

    runtime_.onAppEvent([this](AppEvent event) { onAppEvent(event); });

    registerScenes();
    const bool opened = selectOpenedPuzzle(options_, *settings_, runtime_.trace());
    runtime_.scenes().gotoScene(opened ? "gameplay" : "mainmenu");
    return Status::ok();
}

Status Tessary::registerTextStyles() {
    TextStyles& styles = runtime_.textStyles();
    for (const TextStyleRow& row : kTextStyles)
        if (Status s =
                styles.registerStyle(row.name, runtime_.assetPath(row.descriptor), row.scale);
            !s)
            return s;
    if (Status s = styles.registerStyle(Alerts::kStyle, runtime_.assetPath("FontWhite.fnt"),
                                        kAlertStyleScale);
        !s)
        return s;
    return Status::ok();
}

void Tessary::registerScenes() {
    runtime_.scenes().add("mainmenu", [this] { return std::make_unique<MainMenuScene>(*this); });
    runtime_.scenes().add("levels", [this] { return std::make_unique<LevelsScene>(*this); });
    runtime_.scenes().add("options", [this] { return std::make_unique<OptionsScene>(*this); });
    runtime_.scenes().add("help", [this] { return std::make_unique<HelpScene>(*this); });
    gameplayLink_ = std::make_shared<gameplay::ScreenLink>(*this);
    runtime_.scenes().add("gameplay",
                          [this] { return std::make_unique<gameplay::GameplayScene>(*this); });
}

void Tessary::onAppEvent(AppEvent event) {
    switch (event) {
        case AppEvent::Start:
            settings_->incNumOpens();
            runtime_.system().cancelAllNotifications();
            // Sign-in requests and data alike are ignored.
            if (runtime_.target() == Target::Apple)
                runtime_.leaderboard().init("gamecenter", [](bool) {});
            break;
        case AppEvent::Exit:
            runtime_.system().cancelAllNotifications();
            break;
        case AppEvent::Suspend:
            scheduleReminders();
            break;
        case AppEvent::Resume:
            settings_->incNumOpens();
            runtime_.system().cancelAllNotifications();
            ads_->resume();
            break;
    }
}

void Tessary::scheduleReminders() {
    const int solved = settings_->puzzlesCompleted;
    const int next = solved / kPuzzlesPerUnlock + 1;
    const std::string text = reminderText(solved, settings_->isLevelUnlocked(next),
                                          settings_->getIsCompleted(next), settings_->totalLevels);
    for (int delay : kReminderDelays)
        runtime_.system().scheduleNotification({delay, text, kReminderSound});
}

bool Tessary::onKey(const KeyEvent& event) {
    if (event.name != "back" || event.down) return false;
    if (runtime_.scenes().currentName() == "mainmenu") {
        runtime_.alerts().show("Quit Tessary?", "Do you want to quit and exit the game?",
                               {"Quit", "Keep Playing"}, [this](int button) {
                                   if (button == 1) runtime_.system().requestExit();
                               });
    } else {
        runtime_.scenes().gotoScene("mainmenu");
    }
    return true;
}

bool Tessary::onDesktopKey(const KeyEvent& event) {
    // It acts on the release, as the back key does; it is handled where it acted.
    if (event.name != kEscapeKey || event.down) return false;
    Runtime& runtime = runtime_;
    if (runtime.scenes().currentName() == "help") {
        // The tutorial has no back arrow; Escape leaves it for the menu, where its last page
        // leads.
        runtime.scenes().gotoScene("mainmenu");
        return true;
    }
    // Escape is the screen's back arrow, where it has one and a finger could press it now (the
    // touch that continues after a win covers it; a finger already down keeps its touch).
    DisplayObject* arrow = findByName(runtime, "back");
    if (arrow == nullptr || runtime.input().touching()) return false;
    const Bounds box = arrow->contentBounds();
    const Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
    if (runtime.input().firstTargetAt(centre) != arrow) return false;
    runtime.touch(TouchPhase::Began, centre);
    runtime.touch(TouchPhase::Ended, centre);
    return true;
}

void Tessary::answerDialogKey(const KeyEvent& event) {
    if (event.down || !runtime_.alerts().isOpen()) return;
    Alerts& alerts = runtime_.alerts();
    const std::vector<std::string>& buttons = alerts.queue().front().buttons;
    if (event.name == kReturnKey) {
        if (buttons.size() == 1) alerts.press(1);
    } else if (event.name == kEscapeKey) {
        const auto declines = [](const std::string& label) {
            return std::find(kDecliningButtons.begin(), kDecliningButtons.end(), label) !=
                   kDecliningButtons.end();
        };
        const auto decline = std::find_if(buttons.begin(), buttons.end(), declines);
        // A dialog that offers nothing to decline (a notice, the welcome) closes without a
        // button, which changes nothing either.
        if (decline != buttons.end())
            alerts.press(static_cast<int>(decline - buttons.begin()) + 1);
        else
            alerts.closeWithoutButton();
    }
}

}  // namespace tessary
