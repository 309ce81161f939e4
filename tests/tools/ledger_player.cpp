// A player to be killed: the coin-ledger kill test starts it on a data folder, lets it play and
// kills it with SIGKILL at a random moment, then checks the store on disk against a model of
// what was played.
//
//   ledger_player TARGET DATA_DIR SEED
//
// It plays the real screens on a recording platform (virtual time, no window, the real store on
// disk): from the main menu to the level list, where it opens levels and themes, resets
// completed ones and unlocks locked ones with coins; on the puzzle screen it solves by touching
// tiles and uses the four hints. Before every operation that changes stored progress or coins it
// prints the operations it is about to cause, and once they have returned (saves included) it
// prints "done", or "void" when nothing came of them:
//
//   begin win level 3 12          a win: level or theme, its number, the puzzle
//   begin hint remove             remove, reveal, solve or reorder
//   begin hint solve;win theme 2 7   a hint that also wins: the operations in their order
//   begin unlock level 5          unlock level or theme
//   begin reset theme 1           reset level or theme
//
// "ready" comes once the game has started. The player never ends by itself: when nothing is
// left to do it says "stuck" and waits to be killed.

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code/app.h"
#include "code/gameplay/board.h"
#include "code/gameplay/hints.h"
#include "code/gameplay/screen.h"
#include "code/levels/levels.h"
#include "code/listbuttons.h"
#include "code/settings.h"
#include "platform/dump.h"
#include "tests/fakes.h"

namespace tessary {
namespace {

using gameplay::Board;

void say(const std::string& line) {
    // A closed pipe (the test is gone) ends the process rather than playing on unheard.
    if (std::printf("%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0) std::_Exit(0);
}

class Player {
  public:
    Player(const std::string& target, const std::string& dataDir, unsigned seed) : random_(seed) {
        platform::DeviceInfo device;
        device.target = testing::targetNamed(target);
        test_ = std::make_unique<testing::TestRuntime>(device);
        // A long run would hold its whole trace in memory.
        test_->runtime.trace().keepInMemory(false);
        options_.target = device.target;
        options_.dataDir = dataDir;
        app_ = std::make_unique<Tessary>(test_->runtime, options_);
    }

    int run() {
        if (platform::Status started = app_->start(); !started) {
            std::fprintf(stderr, "ledger_player: %s\n", started.message().c_str());
            return 1;
        }
        rt().settle();
        rt().deliverAppEvent(platform::AppEvent::Start);
        say("ready");
        // The menu's opening and its first-run welcome, then Play.
        wait(2100);
        closeAlerts();
        if (!tap("play")) gotoLevels();
        wait(600);
        for (int idle = 0; idle < 200;) {
            closeAlerts();
            const std::string scene = rt().scenes().currentName();
            const bool acted = scene == "levels"     ? onLevels()
                               : scene == "gameplay" ? onPuzzle()
                                                     : (gotoLevels(), true);
            idle = acted ? 0 : idle + 1;
        }
        say("stuck");
        for (;;)
            ::pause();
    }

  private:
    platform::Runtime& rt() { return test_->runtime; }
    Settings& settings() { return app_->settings(); }
    void wait(double ms) { test_->wait(ms); }
    int chance(int outOf) { return std::uniform_int_distribution<int>(1, outOf)(random_); }

    // Prompts, bulletins and the welcome are not what this player is here for.
    void closeAlerts() {
        while (rt().alerts().isOpen())
            rt().alerts().closeWithoutButton();
    }
    bool tap(const std::string& name) {
        platform::DisplayObject* found = platform::findByName(rt(), name);
        if (found == nullptr) return false;
        const platform::Bounds b = found->contentBounds();
        test_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        rt().settle();
        return true;
    }
    bool answer(int button) {
        if (!rt().alerts().isOpen()) return false;
        const bool pressed = rt().alerts().press(button);
        rt().settle();
        return pressed;
    }
    const std::string* alertTitle() {
        return rt().alerts().isOpen() ? &rt().alerts().queue().front().title : nullptr;
    }
    void gotoLevels() {
        rt().scenes().gotoScene("levels");
        rt().settle();
        wait(600);
    }

    // ---- the level list ------------------------------------------------------------------

    bool onLevels() {
        auto* levels = dynamic_cast<LevelsScene*>(rt().scenes().current());
        if (levels == nullptr) return false;
        std::vector<const ListButton*> inView;
        const double h = rt().content().height;
        for (const auto* buttons : {&levels->levelButtons(), &levels->themeButtons()})
            for (const auto& button : *buttons) {
                if (!button->effectivelyVisible()) continue;
                const platform::Bounds b = button->contentBounds();
                const double y = (b.yMin + b.yMax) / 2;
                // Clear of the band of the back arrow and the coin counter, and of the
                // shortcut below. A locked one only now and then, or once it can be paid for.
                const bool locked =
                    button->buttonType == "locklevel" || button->buttonType == "locktheme";
                if (locked && settings().coins() < settings().packPrice && chance(8) != 1) continue;
                if (y > 70 && y < h - 60) inView.push_back(button.get());
            }
        if (inView.empty() || chance(6) == 1) {
            // Down to the themes now and then, otherwise a row up or down.
            if (chance(4) == 1 && tap("themes-shortcut")) {
                wait(600);
                return true;
            }
            const std::string key = chance(2) == 1 ? "Up" : "Down";
            rt().deliverKey({key, true});
            rt().deliverKey({key, false});
            wait(400);
            return !inView.empty();
        }
        // With the coins for it, a locked one as often as not.
        std::vector<const ListButton*> lockedInView;
        for (const ListButton* b : inView)
            if (b->buttonType == "locklevel" || b->buttonType == "locktheme")
                lockedInView.push_back(b);
        const std::vector<const ListButton*>& from =
            !lockedInView.empty() && settings().coins() >= settings().packPrice && chance(2) == 1
                ? lockedInView
                : inView;
        const ListButton& button =
            *from[static_cast<std::size_t>(chance(static_cast<int>(from.size())) - 1)];
        const bool isLevel = button.buttonType == "openlevel" || button.buttonType == "locklevel";
        const int number = isLevel ? button.levelNumber : button.themeNumber;
        const std::string what =
            std::string(isLevel ? "level " : "theme ") + std::to_string(number);
        const bool locked = button.buttonType == "locklevel" || button.buttonType == "locktheme";
        const platform::Bounds b = button.contentBounds();
        test_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        rt().settle();
        const std::string* title = alertTitle();
        if (locked) {
            if (title == nullptr) return true;
            const int price = isLevel ? settings().packPrice : settings().themePrice;
            if (settings().coins() < price || chance(3) == 1) return answer(2);
            say("begin unlock " + what);
            answer(1);
            const bool unlocked =
                isLevel ? settings().isLevelUnlocked(number) : settings().isThemeUnlocked(number);
            say(unlocked ? "done" : "void");
            return true;
        }
        if (title != nullptr && title->find("Already Completed") != std::string::npos) {
            if (chance(2) == 1) return answer(2);
            say("begin reset " + what);
            answer(1);
            say("done");
            return true;
        }
        wait(100);
        return true;
    }

    // ---- the puzzle screen -----------------------------------------------------------------

    const Board* board() {
        auto* scene = dynamic_cast<gameplay::GameplayScene*>(rt().scenes().current());
        return scene == nullptr ? nullptr : scene->board();
    }
    bool isWon() {
        auto* scene = dynamic_cast<gameplay::GameplayScene*>(rt().scenes().current());
        return scene != nullptr && scene->isWon();
    }
    std::string currentWin() {
        const bool level = settings().levelNumber && *settings().levelNumber > 0;
        return std::string("win ") + (level ? "level " : "theme ") +
               std::to_string(level ? *settings().levelNumber
                                    : settings().themeNumber.value_or(0)) +
               " " + std::to_string(settings().puzzleNumber);
    }

    bool onPuzzle() {
        const Board* b = board();
        if (b == nullptr) {
            gotoLevels();
            return true;
        }
        if (isWon()) {
            // Now and then the award's wait runs out first; mostly the player moves on at once.
            wait(chance(3) == 1 ? 800 : 20);
            if (!tap("continue")) gotoLevels();
            wait(50);
            return true;
        }
        switch (chance(12)) {
            case 1:
                return hint("reorder", "hint reorder", 0);
            case 2:
                return canRemove(*b) && hint("remove", "hint remove", settings().removePrice);
            case 3:
            case 4:
                return !b->isFull() &&
                       hint("reveal",
                            revealWins(*b) ? "hint reveal;" + currentWin() : "hint reveal",
                            settings().revealPrice);
            case 5:
                return hint("solve", "hint solve;" + currentWin(), settings().solvePrice);
            case 6:
                return leave();
            default:
                return solveByHand();
        }
    }

    // Remove finds a letter to take only while some tile in play is not needed by the answer.
    static bool canRemove(const Board& b) {
        const std::vector<bool> needed = gameplay::neededTiles(b);
        for (int t = 1; t <= gameplay::kPoolSize; ++t)
            if (!needed[static_cast<std::size_t>(t)] && !b.tile(t).isRemoved) return true;
        return false;
    }
    // A Reveal into the one empty slot of an otherwise right row wins.
    static bool revealWins(const Board& b) {
        if (b.length() - b.filledSlotCount() != 1) return false;
        for (int s = 1; s <= b.length(); ++s)
            if (b.slotTile(s) != 0 && !b.slotIsCorrect(s)) return false;
        return true;
    }

    bool hint(const std::string& button, const std::string& ops, int price) {
        if (settings().coins() < price) return false;
        const bool paid = price > 0;
        if (paid) {
            if (!tap(button) || !rt().alerts().isOpen()) return false;
            if (chance(4) == 1) return answer(2);
        }
        say("begin " + ops);
        if (paid)
            answer(1);
        else
            tap(button);
        say("done");
        return true;
    }

    bool solveByHand() {
        const Board* b = board();
        // Wrong letters in the row go back to the pool first.
        for (int s = 1; s <= b->length(); ++s)
            if (b->slotTile(s) != 0 && !b->slotIsCorrect(s) && !b->tile(b->slotTile(s)).isLocked)
                tap("tile:" + std::to_string(b->slotTile(s)));
        for (int s = 1; s <= b->length(); ++s) {
            b = board();
            if (b == nullptr || isWon()) return true;
            if (b->slotTile(s) != 0) continue;
            const int t =
                b->freeTileWithLetter(b->answerLetters()[static_cast<std::size_t>(s - 1)]);
            if (t == 0) return false;
            const bool last = b->length() - b->filledSlotCount() == 1;
            if (last) say("begin " + currentWin());
            tap("tile:" + std::to_string(t));
            if (last) say(isWon() ? "done" : "void");
        }
        return true;
    }

    bool leave() {
        if (!tap("back")) return false;
        if (rt().alerts().isOpen()) answer(1);  // "Yes, Go back"
        wait(600);
        return true;
    }

    std::mt19937 random_;
    platform::Options options_;
    std::unique_ptr<testing::TestRuntime> test_;
    std::unique_ptr<Tessary> app_;
};

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ledger_player TARGET DATA_DIR SEED\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_DFL);
    try {
        tessary::Player player(argv[1], argv[2], static_cast<unsigned>(std::stoul(argv[3])));
        return player.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledger_player: %s\n", e.what());
        return 1;
    }
}
