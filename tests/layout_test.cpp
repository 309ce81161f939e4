// The layout of every screen on every device class, read from the display tree and measured
// against the artwork's own pixels: no text runs past the face of the picture it is drawn on or
// onto a picture or text beside it, nothing leaves the screen but what is placed beyond its
// edges on purpose, and a dialog's content stays inside its box.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code/app.h"
#include "code/gameplay/screen.h"
#include "code/levels/levels.h"
#include "platform/dump.h"
#include "platform/scrolllist.h"
#include "platform/sdl/renderer.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary::testing {
namespace {

using platform::Bounds;
using platform::DisplayObject;
using platform::Group;
using platform::Image;
using platform::NodeKind;
using platform::Point;
using platform::Text;

constexpr double kTolerance = 0.01;  // content units: rounding, not layout

std::string describe(const Bounds& b) {
    std::ostringstream out;
    out.precision(4);
    out << "[" << b.xMin << ", " << b.yMin << " .. " << b.xMax << ", " << b.yMax << "]";
    return out.str();
}

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.xMin < b.xMax - kTolerance && b.xMin < a.xMax - kTolerance &&
           a.yMin < b.yMax - kTolerance && b.yMin < a.yMax - kTolerance;
}

// ---------------------------------------------------------------------------------------------
// The artwork as drawn: each picture read from its largest variant, with its pixels mapped to
// the content units of the image that shows it.

class Artwork {
  public:
    struct Picture {
        platform::sdl::SdlPtr<SDL_Surface> pixels;  // RGBA32
        SDL_Color at(int x, int y) const {
            x = std::clamp(x, 0, pixels->w - 1);
            y = std::clamp(y, 0, pixels->h - 1);
            const auto* p = static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch + x * 4;
            return {p[0], p[1], p[2], p[3]};
        }
    };

    // Null when the file cannot be read (which fails the case that drew it).
    const Picture* find(const std::string& file) {
        auto it = pictures_.find(file);
        if (it != pictures_.end()) return it->second.pixels ? &it->second : nullptr;
        Picture& picture = pictures_[file];
        const std::string root = std::string(TESSARY_SOURCE_DIR) + "/";
        for (const char* suffix : {"@4x", "@2x", ""}) {
            std::string name = file;
            name.insert(name.rfind('.'), suffix);
            platform::sdl::SdlPtr<SDL_Surface> loaded(IMG_Load((root + name).c_str()));
            if (!loaded) continue;
            picture.pixels.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
            break;
        }
        return picture.pixels ? &picture : nullptr;
    }

  private:
    std::map<std::string, Picture> pictures_;
};

// An upright image's pixels in content units. Only images that are neither turned nor mirrored
// are measured; the others are judged by their box.
struct Placed {
    const Image& image;
    const Artwork::Picture& picture;
    Bounds box;  // the image's rectangle in content units

    static std::optional<Placed> of(const Image& image, Artwork& art) {
        const platform::Affine t = image.worldTransform();
        if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0) return std::nullopt;
        const Artwork::Picture* picture = art.find(image.file);
        if (picture == nullptr) return std::nullopt;
        return Placed{image, *picture, image.contentBounds()};
    }
    int column(double x) const {
        return static_cast<int>(std::floor((x - box.xMin) / box.width() * picture.pixels->w));
    }
    int row(double y) const {
        return static_cast<int>(std::floor((y - box.yMin) / box.height() * picture.pixels->h));
    }
    double xOf(int column) const { return box.xMin + box.width() * column / picture.pixels->w; }
    bool solid(int x, int y) const {
        return x >= 0 && y >= 0 && x < picture.pixels->w && y < picture.pixels->h &&
               picture.at(x, y).a >= 128;
    }
    // The box of the picture's solid pixels (soft shadows left out).
    Bounds solidBox() const {
        int x0 = picture.pixels->w, y0 = picture.pixels->h, x1 = -1, y1 = -1;
        for (int y = 0; y < picture.pixels->h; ++y)
            for (int x = 0; x < picture.pixels->w; ++x)
                if (solid(x, y)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return Bounds::none();
        const double sx = box.width() / picture.pixels->w, sy = box.height() / picture.pixels->h;
        return {box.xMin + x0 * sx, box.yMin + y0 * sy, box.xMin + (x1 + 1) * sx,
                box.yMin + (y1 + 1) * sy};
    }
    // Whether any solid pixel lies inside `area`.
    bool solidIn(const Bounds& area) const {
        const Bounds part = area.intersect(box);
        if (part.width() <= kTolerance || part.height() <= kTolerance) return false;
        for (int y = row(part.yMin); y <= row(part.yMax - kTolerance); ++y)
            for (int x = column(part.xMin); x <= column(part.xMax - kTolerance); ++x)
                if (solid(x, y)) return true;
        return false;
    }
    // The face under a text: from the column at `x`, as far to each side as every row from
    // `top` to `bottom` keeps the opaque colour it has at that column (a change of colour is an
    // edge of the face, a padlock or a star). Empty when the text's middle is not on the face.
    Bounds faceAround(double x, double top, double bottom) const {
        const int x0 = column(x), r0 = std::max(0, row(top)),
                  r1 = std::min(picture.pixels->h - 1, row(bottom - kTolerance));
        if (row(top) < 0 || row(bottom - kTolerance) >= picture.pixels->h) return Bounds::none();
        std::vector<SDL_Color> reference;
        for (int r = r0; r <= r1; ++r) {
            reference.push_back(picture.at(x0, r));
            if (reference.back().a < 200) return Bounds::none();
        }
        const auto face = [&](int c) {
            if (c < 0 || c >= picture.pixels->w) return false;
            for (int r = r0; r <= r1; ++r) {
                const SDL_Color p = picture.at(c, r), q = reference[std::size_t(r - r0)];
                constexpr int kEdge = 48;
                if (p.a < 200 || std::abs(p.r - q.r) > kEdge || std::abs(p.g - q.g) > kEdge ||
                    std::abs(p.b - q.b) > kEdge)
                    return false;
            }
            return true;
        };
        int left = x0, right = x0;
        while (face(left - 1))
            --left;
        while (face(right + 1))
            ++right;
        return {xOf(left), top, xOf(right + 1), bottom};
    }
};

// What a text draws: the union of its glyphs' boxes, in content units.
Bounds inkOf(const Text& text) {
    const platform::Affine t = text.worldTransform();
    Bounds ink = Bounds::none();
    for (const platform::GlyphQuad& q : text.quads()) {
        const Point a = t.apply({q.dest.xMin, q.dest.yMin});
        const Point b = t.apply({q.dest.xMax, q.dest.yMax});
        ink = ink.unite(
            {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return ink;
}

std::vector<Bounds> glyphsOf(const Text& text) {
    const platform::Affine t = text.worldTransform();
    std::vector<Bounds> glyphs;
    for (const platform::GlyphQuad& q : text.quads()) {
        const Point a = t.apply({q.dest.xMin, q.dest.yMin});
        const Point b = t.apply({q.dest.xMax, q.dest.yMax});
        glyphs.push_back(
            {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return glyphs;
}

bool shown(const DisplayObject& node) {
    return node.effectivelyVisible() && node.effectiveAlpha() > 0;
}

// ---------------------------------------------------------------------------------------------
// The checks. Each finding is a line naming the object and the measures that fail.

// Pictures that their screens place partly beyond the edges: the background, the wrong-answer
// bar, which is wider than a phone, and the stars of the win's burst.
const std::set<std::string> kPlacedBeyondTheEdges{"images/background.png", "images/game_wrong.png",
                                                  "images/game_star.png"};

class Inspector {
  public:
    Inspector(platform::Runtime& runtime, Artwork& art) : runtime_(runtime), art_(art) {
        const platform::ContentArea& area = runtime.content();
        screen_ = {0, 0, area.width, area.height};
        drawOrder(runtime.sceneLayer());
    }

    // Every shown text that lies on a picture stays on that picture's face, and no text touches
    // a picture or a text of its own group.
    void textsOnTheirArt() {
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (order_[i]->kind() != NodeKind::Text) continue;
            const auto& text = static_cast<const Text&>(*order_[i]);
            const Bounds ink = inkOf(text);
            if (ink.empty()) continue;
            const Point middle{(ink.xMin + ink.xMax) / 2, (ink.yMin + ink.yMax) / 2};
            const Image* under = pictureUnder(i, middle);
            if (under != nullptr) {
                if (const auto art = Placed::of(*under, art_)) {
                    const Bounds face = art->faceAround(middle.x, ink.yMin, ink.yMax);
                    if (face.empty() || ink.xMin < face.xMin - kTolerance ||
                        ink.xMax > face.xMax + kTolerance)
                        fault("text '" + text.text() + "' " + describe(ink) + " leaves the face " +
                              (face.empty() ? std::string("(none)") : describe(face)) + " of " +
                              under->file);
                }
            }
            if (text.parent() == nullptr) continue;
            for (const auto& sibling : text.parent()->children()) {
                if (sibling.get() == &text || sibling.get() == under || !shown(*sibling)) continue;
                if (sibling->kind() == NodeKind::Text) {
                    const Bounds other = inkOf(static_cast<const Text&>(*sibling));
                    if (&text < sibling.get() && overlaps(ink, other))
                        fault("text '" + text.text() + "' " + describe(ink) + " runs into '" +
                              static_cast<const Text&>(*sibling).text() + "' " + describe(other));
                    continue;
                }
                if (sibling->kind() != NodeKind::Image) continue;
                const auto picture = Placed::of(static_cast<const Image&>(*sibling), art_);
                if (!picture || !overlaps(ink, picture->box)) continue;
                for (const Bounds& glyph : glyphsOf(text))
                    if (picture->solidIn(glyph)) {
                        fault("text '" + text.text() + "' " + describe(ink) + " runs onto " +
                              picture->image.file + " " + describe(picture->solidBox()));
                        break;
                    }
            }
        }
    }

    // Everything drawn lies inside the screen, where the clips around it let it show, but what
    // is placed beyond the edges on purpose.
    void insideTheScreen() {
        for (const DisplayObject* node : order_) {
            if (node->kind() == NodeKind::Group) continue;
            Bounds box = node->contentBounds();
            if (node->kind() == NodeKind::Text) box = inkOf(static_cast<const Text&>(*node));
            if (node->kind() == NodeKind::Image) {
                const auto& image = static_cast<const Image&>(*node);
                if (kPlacedBeyondTheEdges.count(image.file)) continue;
                if (const auto art = Placed::of(image, art_)) box = art->solidBox();
            }
            // A veil over the whole screen (a dimming, a touch catcher) overhangs it by design.
            if (node->kind() == NodeKind::Rect && box.xMin <= 0 && box.yMin <= 0 &&
                box.xMax >= screen_.xMax && box.yMax >= screen_.yMax)
                continue;
            if (box.empty()) continue;
            for (const Group* g = node->parent(); g != nullptr; g = g->parent())
                if (g->clip) box = box.intersect(*g->clip);
            if (box.width() <= kTolerance || box.height() <= kTolerance) continue;
            if (box.xMin < -kTolerance || box.yMin < -kTolerance ||
                box.xMax > screen_.xMax + kTolerance || box.yMax > screen_.yMax + kTolerance)
                fault(name(*node) + " " + describe(box) + " leaves the screen " +
                      describe(screen_));
        }
    }

    // The open dialog's box lies on the screen, its every part inside the box, its buttons apart
    // and each label inside its button.
    void dialogInItsBox() {
        platform::DisplayObject* alert = platform::findByName(runtime_, "alert");
        if (alert == nullptr) {
            fault("no dialog is shown");
            return;
        }
        const auto& parts = static_cast<const Group&>(*alert).children();
        const auto& panel = static_cast<const Group&>(*parts.at(1));
        const Bounds box = panel.children().at(0)->contentBounds();
        if (!(box.xMin >= -kTolerance && box.yMin >= -kTolerance &&
              box.xMax <= screen_.xMax + kTolerance && box.yMax <= screen_.yMax + kTolerance))
            fault("the dialog's box " + describe(box) + " leaves the screen " + describe(screen_));
        std::vector<Bounds> buttons;
        for (std::size_t i = 1; i < panel.children().size(); ++i) {
            const DisplayObject& part = *panel.children()[i];
            const Bounds b = part.kind() == NodeKind::Text ? inkOf(static_cast<const Text&>(part))
                                                           : part.contentBounds();
            if (b.empty()) continue;
            if (b.xMin < box.xMin - kTolerance || b.yMin < box.yMin - kTolerance ||
                b.xMax > box.xMax + kTolerance || b.yMax > box.yMax + kTolerance)
                fault(name(part) + " " + describe(b) + " leaves the dialog's box " + describe(box));
            if (part.name.rfind("alert-button:", 0) == 0) {
                for (const Bounds& other : buttons)
                    if (overlaps(b, other))
                        fault(part.name + " " + describe(b) + " overlaps another button " +
                              describe(other));
                buttons.push_back(b);
            }
            // A button's label comes right after it.
            if (part.kind() == NodeKind::Text && i >= 2 &&
                panel.children()[i - 1]->name.rfind("alert-button:", 0) == 0) {
                const Bounds button = panel.children()[i - 1]->contentBounds();
                if (b.xMin < button.xMin - kTolerance || b.xMax > button.xMax + kTolerance ||
                    b.yMin < button.yMin - kTolerance || b.yMax > button.yMax + kTolerance)
                    fault("label " + name(part) + " " + describe(b) + " leaves its button " +
                          describe(button));
            }
        }
        if (buttons.empty()) fault("the dialog has no buttons");
    }

    // Nothing on the row the list rests on but its face lies under the themes shortcut.
    void shortcutClearOf(const std::string& row) {
        DisplayObject* shortcut = platform::findByName(runtime_, "themes-shortcut");
        if (shortcut == nullptr) return fault("no themes shortcut");
        const auto art = Placed::of(static_cast<const Image&>(*shortcut), art_);
        if (!art) return fault("the themes shortcut is not upright");
        const Bounds cover = art->solidBox();
        for (const DisplayObject* node : order_) {
            if (node->name != row) continue;
            const auto& parts = static_cast<const Group&>(*node).children();
            for (std::size_t i = 1; i < parts.size(); ++i) {
                if (!shown(*parts[i])) continue;
                Bounds box = parts[i]->contentBounds();
                if (parts[i]->kind() == NodeKind::Text)
                    box = inkOf(static_cast<const Text&>(*parts[i]));
                for (const Group* g = node->parent(); g != nullptr; g = g->parent())
                    if (g->clip) box = box.intersect(*g->clip);
                if (!box.empty() && overlaps(box, cover))
                    fault(name(*parts[i]) + " " + describe(box) + " of " + node->name +
                          " lies under the themes shortcut " + describe(cover));
            }
        }
    }

    // Each price of the hint bar keeps a clear gap to its coin, wider than the gaps between its
    // own digits, and the coin lies nearer its own price than the next one: it must read as the
    // price's coin, not as one more digit or the next price's.
    void pricesApartFromTheirCoins() {
        std::vector<const Text*> prices;
        std::vector<Bounds> coins;
        for (const DisplayObject* node : order_) {
            const bool inBar = node->contentBounds().yMin > 0.85 * screen_.yMax;
            if (node->kind() == NodeKind::Text && inBar) {
                const std::string& t = static_cast<const Text&>(*node).text();
                if (!t.empty() && std::all_of(t.begin(), t.end(),
                                              [](unsigned char c) { return std::isdigit(c) != 0; }))
                    prices.push_back(static_cast<const Text*>(node));
            }
            if (node->kind() == NodeKind::Image && inBar &&
                static_cast<const Image&>(*node).file == "images/coin.png")
                if (const auto art = Placed::of(static_cast<const Image&>(*node), art_))
                    coins.push_back(art->solidBox());
        }
        if (prices.size() != 3 || coins.size() != 3)
            return fault("the hint bar shows " + std::to_string(prices.size()) + " prices and " +
                         std::to_string(coins.size()) + " coins");
        constexpr double kClearly = 1;  // more than the digits' own gap, by this much
        for (std::size_t i = 0; i < 3; ++i) {
            const Bounds price = inkOf(*prices[i]);
            std::vector<Bounds> digits = glyphsOf(*prices[i]);
            std::sort(digits.begin(), digits.end(),
                      [](const Bounds& a, const Bounds& b) { return a.xMin < b.xMin; });
            double widestDigitGap = 0;
            for (std::size_t d = 1; d < digits.size(); ++d)
                widestDigitGap = std::max(widestDigitGap, digits[d].xMin - digits[d - 1].xMax);
            const double own = coins[i].xMin - price.xMax;
            if (own < widestDigitGap + kClearly)
                fault("price " + describe(price) + " ends " + std::to_string(own) +
                      " before its coin " + describe(coins[i]) + ", its digits " +
                      std::to_string(widestDigitGap) + " apart");
            if (i + 1 < 3 && inkOf(*prices[i + 1]).xMin - coins[i].xMax <= own)
                fault("coin " + describe(coins[i]) + " lies nearer the next price " +
                      describe(inkOf(*prices[i + 1])) + " than its own " + describe(price));
        }
    }

    const std::vector<std::string>& faults() const { return faults_; }
    void fault(std::string line) { faults_.push_back(std::move(line)); }

  private:
    void drawOrder(const DisplayObject& node) {
        if (!shown(node)) return;
        order_.push_back(&node);
        if (node.kind() == NodeKind::Group)
            for (const auto& child : static_cast<const Group&>(node).children())
                drawOrder(*child);
    }
    // The topmost picture drawn before `index` whose solid pixels hold `p`; none when a
    // rectangle (a dimming) lies above them there, or only the background does.
    const Image* pictureUnder(std::size_t index, Point p) {
        for (std::size_t i = index; i-- > 0;) {
            const DisplayObject& node = *order_[i];
            if (node.kind() == NodeKind::Rect && node.contentBounds().contains(p)) return nullptr;
            if (node.kind() != NodeKind::Image) continue;
            const auto& image = static_cast<const Image&>(node);
            if (image.file == "images/background.png") return nullptr;
            const auto art = Placed::of(image, art_);
            if (art && art->solid(art->column(p.x), art->row(p.y))) return &image;
        }
        return nullptr;
    }
    static std::string name(const DisplayObject& node) {
        if (node.kind() == NodeKind::Text)
            return "text '" + static_cast<const Text&>(node).text() + "'";
        if (node.kind() == NodeKind::Image) return static_cast<const Image&>(node).file;
        return node.name.empty() ? std::string("a rectangle") : node.name;
    }

    platform::Runtime& runtime_;
    Artwork& art_;
    Bounds screen_;
    std::vector<const DisplayObject*> order_;
    std::vector<std::string> faults_;
};

// ---------------------------------------------------------------------------------------------
// Devices and screen states.

struct Device {
    const char* name;
    const char* model;
    int width, height;
    double contentWidth, contentHeight;
};

const std::vector<Device> kDevices{
    {"320x480", "iPhone", 640, 960, 320, 480},
    {"320x568", "iPhone", 640, 1136, 320, 568},
    {"360x480", "iPad", 768, 1024, 360, 480},
    {"640x1136", "Android", 640, 1136, 320, 570},
};

class Game {
  public:
    explicit Game(const Device& device) {
        platform::DeviceInfo info;
        info.model = device.model;
        info.pixelWidth = device.width;
        info.pixelHeight = device.height;
        test_ = std::make_unique<TestRuntime>(info);
        platform::Options options;
        options.dataDir = (folder_ / "data").string();
        app_ = std::make_unique<Tessary>(test_->runtime, options);
        start_ = app_->start();
        if (!start_) return;
        runtime().settle();
        runtime().deliverAppEvent(platform::AppEvent::Start);
        // Past the opening animation and the first-run welcome.
        wait(2100);
        if (runtime().alerts().isOpen()) runtime().alerts().closeWithoutButton();
        settings().showedTutorial();
        wait(100);
    }
    ~Game() {
        app_.reset();
        test_.reset();
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const platform::Status& started() const { return start_; }
    platform::Runtime& runtime() { return test_->runtime; }
    Settings& settings() { return app_->settings(); }
    void wait(double ms) { test_->wait(ms); }
    void go(const std::string& scene) {
        runtime().scenes().gotoScene(scene);
        runtime().settle();
        wait(700);  // the list's scroll on entry is over
    }
    void tap(const std::string& name) {
        DisplayObject* object = platform::findByName(runtime(), name);
        ASSERT_NE(object, nullptr) << "no visible object named " << name;
        const Bounds b = object->contentBounds();
        tapAt({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
    }
    void tapAt(Point p) {
        runtime().touch(platform::TouchPhase::Began, p);
        runtime().touch(platform::TouchPhase::Ended, p);
        runtime().settle();
    }
    // Whether a text reading `words` is shown on the current screen.
    bool shows(const std::string& words) {
        bool found = false;
        platform::forEachTopmostFirst(runtime().sceneLayer(), [&](DisplayObject& node) {
            found = found || (node.kind() == NodeKind::Text && shown(node) &&
                              static_cast<const Text&>(node).text() == words);
            return !found;
        });
        return found;
    }
    void play(int level, int puzzle) {
        settings().levelNumber = level;
        settings().themeNumber = 0;
        settings().puzzleNumber = puzzle;
        go("gameplay");
        wait(100);
    }
    // Solves the puzzle on show with the Solve hint; `exclamation` (1 to 9) picks the win's
    // exclamation by seeding the generator that draws it.
    void solve(int exclamation) {
        settings().addCoins(settings().solvePrice);
        tap("solve");
        ASSERT_TRUE(runtime().alerts().isOpen());
        runtime().random().seed(seedFor(exclamation));
        ASSERT_TRUE(runtime().alerts().press(1));
        runtime().settle();
    }

  private:
    static std::uint64_t seedFor(int draw) {
        for (std::uint64_t seed = 1;; ++seed) {
            platform::Random probe;
            probe.seed(seed);
            if (probe.random(9) == draw) return seed;
        }
    }

    TempDir folder_{"tessary-layout-"};
    std::unique_ptr<TestRuntime> test_;
    std::unique_ptr<Tessary> app_;
    platform::Status start_ = platform::Status::ok();
};

enum class Check {
    Screen,   // texts on their art, everything on the screen
    Dialog,   // the open dialog in its box
    List,     // the screen checks at every position of the level list
    Resting,  // the screen checks, and the themes shortcut clear of the row the list rests on
    HintBar,  // the screen checks, and the hint prices apart from their coins
};

struct State {
    std::string name;
    std::function<void(Game&)> setUp;
    Check check = Check::Screen;
    std::string row = {};  // Resting: the row the list comes to rest on
};

// A level's every puzzle solved at full points.
void complete(Settings& s, int level) {
    s.savePuzzle(level, kPuzzlesPerLevel, kPuzzlesPerLevel * 100);
}

// The win that leaves `solved` level puzzles solved in all: levels before it completed, the
// rest of the count in the next one, whose following puzzle is then won.
void winAt(Game& game, int solved, int exclamation) {
    Settings& s = game.settings();
    const int before = solved - 1;
    int level = 1;
    for (; (level * kPuzzlesPerLevel) <= before; ++level)
        complete(s, level);
    const int rest = before - (level - 1) * kPuzzlesPerLevel;
    if (rest > 0) s.savePuzzle(level, rest, rest * 100);
    game.play(level, rest + 1);
    game.solve(exclamation);
}

const std::string kLongMessage =
    "Visit https://www.example-maker-games.com/announcements/2027/spring-puzzle-pack-preview "
    "for the newest puzzles, or write to supportdepartment@example-maker-games.com today";
const std::string kLongLabel = "Read the whole announcement on our website right now";

std::vector<State> states() {
    std::vector<State> all{
        {"MainMenu", [](Game&) {}},
        // Level 1 open with nothing solved; every other level and every theme locked.
        {"LevelsFresh", [](Game& g) { g.go("levels"); }, Check::List},
        // Every level and theme open part way, with the widest scores and counts.
        {"LevelsOpen",
         [](Game& g) {
             Settings& s = g.settings();
             for (int k = 2; k <= s.totalLevels; ++k)
                 s.unlockLevel(k);
             for (int j = 1; j <= s.totalThemes; ++j) {
                 s.unlockTheme(j);
                 s.saveTheme(j, kPuzzlesPerTheme - 1, (kPuzzlesPerTheme - 1) * 100);
             }
             for (int k = 1; k <= s.totalLevels; ++k)
                 s.savePuzzle(k, kPuzzlesPerLevel - 1, (kPuzzlesPerLevel - 1) * 100);
             g.go("levels");
         },
         Check::List},
        // Every level and theme completed at full points.
        {"LevelsCompleted",
         [](Game& g) {
             Settings& s = g.settings();
             for (int k = 1; k <= s.totalLevels; ++k)
                 complete(s, k);
             for (int j = 1; j <= s.totalThemes; ++j) {
                 s.unlockTheme(j);
                 s.saveTheme(j, kPuzzlesPerTheme, kPuzzlesPerTheme * 100);
             }
             g.go("levels");
         },
         Check::List},
        // The list resting on the highest open level, above the themes shortcut.
        {"LevelsResting",
         [](Game& g) {
             for (int k = 1; k <= 5; ++k)
                 complete(g.settings(), k);
             g.go("levels");
         },
         Check::Resting, "level:7"},  // 200 solved open levels up to 7
        {"LevelsRestingOnATheme",
         [](Game& g) {
             g.settings().unlockTheme(4);
             g.go("levels");
         },
         Check::Resting, "theme:4"},
        {"LevelLockedDialog",
         [](Game& g) {
             g.go("levels");
             g.tap("level:2");
         },
         Check::Dialog},
        {"Puzzle", [](Game& g) { g.play(1, 1); }, Check::HintBar},
        // The longest answer, 11 letters: the row at its widest.
        {"PuzzleLongestAnswer",
         [](Game& g) {
             for (int level = 1; level <= g.settings().totalLevels; ++level)
                 for (int puzzle = 1; puzzle <= kPuzzlesPerLevel; ++puzzle)
                     if (g.settings().levelPuzzle(level, puzzle)->front().size() == 11)
                         return g.play(level, puzzle);
             FAIL() << "no answer of 11 letters";
         }},
        {"PuzzleBackDialog",
         [](Game& g) {
             g.play(1, 1);
             g.tap("tile:1");
             g.tap("back");
         },
         Check::Dialog},
        {"Options", [](Game& g) { g.go("options"); }},
        {"Bulletin",
         [](Game& g) {
             g.runtime().alerts().show("", kLongMessage, {"Dismiss", kLongLabel}, {});
         },
         Check::Dialog},
        {"BulletinWithTitle",
         [](Game& g) {
             g.runtime().alerts().show("Newsletter-subscribers-only-announcement-of-the-month",
                                       kLongMessage + " " + kLongMessage + " " + kLongMessage,
                                       {kLongLabel, kLongLabel + " " + kLongLabel}, {});
         },
         Check::Dialog},
    };
    for (int page = 1; page <= 7; ++page)
        all.push_back({"Tutorial" + std::to_string(page), [page](Game& g) {
                           g.go("help");
                           for (int p = 1; p < page; ++p)
                               g.tapAt({10, 10});
                       }});
    // Every exclamation, with the award, the score and the first win's continue hint.
    static constexpr std::array<const char*, 9> kExclamations{
        "CORRECT!",  "GREAT JOB!", "FANTASTIC!", "YEAH!",  "AWESOME!",
        "NICE ONE!", "EXCELLENT!", "SUPERB!",    "WOOHOO!"};
    for (int exclamation = 1; exclamation <= 9; ++exclamation)
        all.push_back({"Win" + std::to_string(exclamation), [exclamation](Game& g) {
                           g.play(1, 1);
                           g.solve(exclamation);
                           g.wait(1000);  // the award is shown
                           const char* words =
                               kExclamations[static_cast<std::size_t>(exclamation - 1)];
                           ASSERT_TRUE(g.shows(words)) << words;
                           ASSERT_TRUE(g.shows("TOUCH ANYWHERE TO CONTINUE"));
                       }});
    // The unlock banner at rest, for the shortest, a two-digit and the last level's number.
    for (int level : {2, 10, 40})
        all.push_back({"Banner" + std::to_string(level), [level](Game& g) {
                           winAt(g, (level - 1) * kPuzzlesPerUnlock, 5);
                           g.wait(800);  // slid in, resting
                           const std::string words =
                               "LEVEL " + std::to_string(level) + " UNLOCKED!";
                           ASSERT_TRUE(g.shows(words)) << words;
                       }});
    return all;
}

struct Case {
    std::string state;
    std::size_t device;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.state << " at " << kDevices[c.device].name;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    const std::vector<State> every = states();
    for (const State& state : every)
        for (std::size_t d = 0; d < kDevices.size(); ++d)
            all.push_back({state.name, d});
    return all;
}

class Layout : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() { art_ = std::make_unique<Artwork>(); }
    static void TearDownTestSuite() { art_.reset(); }
    static std::unique_ptr<Artwork> art_;
};
std::unique_ptr<Artwork> Layout::art_;

TEST_P(Layout, TextsStayOnTheirArtAndEverythingOnTheScreen) {
    const Device& device = kDevices[GetParam().device];
    const std::vector<State> every = states();
    const auto state = std::find_if(every.begin(), every.end(),
                                    [&](const State& s) { return s.name == GetParam().state; });
    ASSERT_NE(state, every.end());
    Game game(device);
    ASSERT_TRUE(game.started().isOk()) << game.started().message();
    ASSERT_EQ(game.runtime().content().width, device.contentWidth);
    ASSERT_EQ(game.runtime().content().height, device.contentHeight);
    state->setUp(game);
    if (::testing::Test::HasFatalFailure()) return;

    std::vector<std::string> faults;  // in the order found, each once
    const auto inspect = [&](const std::function<void(Inspector&)>& extra) {
        Inspector inspector(game.runtime(), *art_);
        if (state->check == Check::Dialog) {
            inspector.dialogInItsBox();
        } else {
            inspector.textsOnTheirArt();
            inspector.insideTheScreen();
        }
        if (extra) extra(inspector);
        for (const std::string& line : inspector.faults())
            if (std::find(faults.begin(), faults.end(), line) == faults.end())
                faults.push_back(line);
    };
    if (state->check != Check::Dialog) {
        ASSERT_FALSE(game.runtime().alerts().isOpen())
            << "a dialog is open: " << game.runtime().alerts().queue().front().message;
    }
    switch (state->check) {
        case Check::Screen:
        case Check::Dialog:
            inspect({});
            break;
        case Check::Resting:
            inspect([&](Inspector& i) { i.shortcutClearOf(state->row); });
            break;
        case Check::HintBar:
            inspect([](Inspector& i) { i.pricesApartFromTheirCoins(); });
            break;
        case Check::List: {
            auto* levels = dynamic_cast<LevelsScene*>(game.runtime().scenes().current());
            ASSERT_NE(levels, nullptr);
            platform::ScrollList& list = *levels->list();
            // Half a screen at a time, so that every row is seen whole at least once.
            const double step = device.contentHeight / 2;
            for (double y = 0;; y += step) {
                list.scrollTo(y, 0);
                game.wait(20);
                inspect({});
                if (y >= list.maxScroll()) break;
            }
            break;
        }
    }
    std::string report;
    for (const std::string& line : faults)
        report += "\n  " + line;
    EXPECT_TRUE(faults.empty()) << state->name << " at " << device.name << ":" << report;
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.state + "_" + kDevices[info.param.device].name;
                         });

}  // namespace
}  // namespace tessary::testing
