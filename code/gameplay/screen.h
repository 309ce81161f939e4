#pragma once

#include <memory>

#include "code/gameplay/board.h"
#include "platform/scenes.h"

namespace tessary {
class Services;
}

namespace tessary::gameplay {

class PuzzleScreen;

// The scene `gameplay`: one puzzle with its clue panel, answer row, tile pool and hint bar, the
// answer check and the win. Everything is built on entry and dropped on exit; the next puzzle is
// a reload. Touches and keys become calls on the board and the hints; their outcomes become
// sounds, motion and saves.
//
// Keys, for players with a keyboard: a letter acts as a touch on the lowest-numbered free tile
// bearing it, Backspace takes back the tile of the highest slot that is not locked, and Return or
// Space continue after a win.
class GameplayScene final : public platform::Scene {
  public:
    explicit GameplayScene(Services& app);
    ~GameplayScene() override;

    void entered() override;
    void exited() override;
    bool key(const platform::KeyEvent& event) override;

    // What is being played, for tests and the bot: null before entry, after exit, or when the
    // selection names no puzzle.
    const Board* board() const;
    int puzzleScore() const;
    int puzzleHints() const;
    bool isWon() const;

  private:
    Services& app_;
    std::shared_ptr<PuzzleScreen> screen_;
};

}  // namespace tessary::gameplay
