// The display tree: on-screen bounds under position, scale and rotation, opacity and visibility
// through groups, the order of children, and which image file is drawn at which content scale.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "files.h"
#include "platform/display.h"
#include "platform/sdl/renderer.h"

namespace tessary {
namespace {

using platform::Bounds;
using platform::DisplayObject;
using platform::Group;
using platform::RectShape;

// ---------------------------------------------------------------------------------------------
// Bounds

// A 100 x 50 rectangle centred on (200, 100), in a group inside a grandparent group; each case
// moves, scales or turns something and gives the expected box on screen.
struct BoundsCase {
    const char* name;
    // Runs after the three objects are built and before the box is read, so a case passes only if
    // the bounds follow fields that were changed after construction.
    std::function<void(Group& grandparent, Group& parent, RectShape& rect)> setup;
    Bounds expected;
};

// GoogleTest prints a parameter through this operator when a case fails. Without it the report
// would show the raw bytes of the struct, which say nothing about the case.
std::ostream& operator<<(std::ostream& out, const BoundsCase& c) {
    return out << c.name;
}

// Empty because it needs no shared set-up: it ties the parameter type to the test below, which
// builds a new tree for each case.
class DisplayBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(DisplayBounds, IsTheAxisAlignedBoxOnScreenWithItsEdgesInside) {
    const BoundsCase& c = GetParam();
    Group grandparent;
    auto parent = platform::newGroup(grandparent);
    // The arguments are the centre and then the size, so the untouched box runs from 200 - 50 =
    // 150 to 250 across and from 100 - 25 = 75 to 125 down.
    auto rect = platform::newRect(*parent, 200, 100, 100, 50);
    c.setup(grandparent, *parent, *rect);

    // The box is compared within 1e-9 because turning goes through sines and cosines, which are
    // not exact in floating point. The checks on contains() further down use the returned box
    // itself, so that rounding cannot disturb them.
    const Bounds box = rect->contentBounds();
    EXPECT_NEAR(box.xMin, c.expected.xMin, 1e-9);
    EXPECT_NEAR(box.yMin, c.expected.yMin, 1e-9);
    EXPECT_NEAR(box.xMax, c.expected.xMax, 1e-9);
    EXPECT_NEAR(box.yMax, c.expected.yMax, 1e-9);
    // Edges and corners belong to the box; a hair beyond does not.
    for (const platform::Point p :
         {platform::Point{box.xMin, box.yMin}, platform::Point{box.xMax, box.yMax},
          platform::Point{box.xMin, (box.yMin + box.yMax) / 2}})
        EXPECT_TRUE(box.contains(p)) << p.x << "," << p.y;
    // Each of the two outside points leaves the box along one axis and stays on an edge along the
    // other, so a failure tells which comparison is wrong.
    EXPECT_FALSE(box.contains({box.xMax + 1e-6, box.yMax}));
    EXPECT_FALSE(box.contains({box.xMin, box.yMin - 1e-6}));
}

// For cases that change nothing: the rect keeps its position, size and rotation, and both groups
// leave coordinates as they are.
const auto kAsIs = [](Group&, Group&, RectShape&) {};
// About 53.03, the half width and also the half height of the turned rectangle's box. Around (200,
// 100) that gives 146.97 to 253.03 across and 46.97 to 153.03 down.
const double kHalfDiagonal45 = 75 / std::sqrt(2.0);  // (50 + 25) / sqrt 2

INSTANTIATE_TEST_SUITE_P(
    Transforms, DisplayBounds,
    ::testing::Values(BoundsCase{"Plain", kAsIs, {150, 75, 250, 125}},
                      BoundsCase{"Scaled",
                                 [](Group&, Group&, RectShape& r) {
                                     // Scaling works about the rect's own centre, which stays at
                                     // (200, 100). The half width grows from 50 to 100 and the
                                     // half height from 25 to 75, giving 100 to 300 and 25 to 175.
                                     r.xScale = 2;
                                     r.yScale = 3;
                                 },
                                 {100, 25, 300, 175}},
                      BoundsCase{"Mirrored",
                                 [](Group&, Group&, RectShape& r) { r.xScale = -1; },
                                 {150, 75, 250, 125}},
                      BoundsCase{"QuarterTurn",
                                 [](Group&, Group&, RectShape& r) { r.rotation = 90; },
                                 {175, 50, 225, 150}},
                      BoundsCase{"EighthTurn",
                                 [](Group&, Group&, RectShape& r) { r.rotation = 45; },
                                 {200 - kHalfDiagonal45, 100 - kHalfDiagonal45,
                                  200 + kHalfDiagonal45, 100 + kHalfDiagonal45}},
                      // Scaled to 200 x 100, then turned 30 degrees: half extents 100 cos 30 + 50
                      // sin 30 and 100 sin 30 + 50 cos 30.
                      BoundsCase{
                          "ScaledAndTurned",
                          [](Group&, Group&, RectShape& r) {
                              // The half extents come to about 86.6 + 25 = 111.6 across and 50 +
                              // 43.3 = 93.3 down. As both scales are equal, this case cannot tell
                              // scaling before turning from turning before scaling.
                              r.xScale = r.yScale = 2;
                              r.rotation = 30;
                          },
                          {200 - (50 * std::sqrt(3.0) + 25), 100 - (50 + 25 * std::sqrt(3.0)),
                           200 + (50 * std::sqrt(3.0) + 25), 100 + (50 + 25 * std::sqrt(3.0))}},
                      BoundsCase{"ParentMovedAndScaled",
                                 [](Group&, Group& p, RectShape&) {
                                     // A group scales its children's coordinates first and adds
                                     // its own position afterwards: the left edge goes to 150 * 2
                                     // + 10 = 310 and the top to 75 * 2 + 20 = 170. In the other
                                     // order the left edge would land on 320.
                                     p.x = 10;
                                     p.y = 20;
                                     p.xScale = p.yScale = 2;
                                 },
                                 {310, 170, 510, 270}},
                      // Clockwise on screen: the centre (200, 100) turns to (-100, 200).
                      BoundsCase{"ParentTurned",
                                 [](Group&, Group& p, RectShape&) { p.rotation = 90; },
                                 {-125, 150, -75, 250}},
                      BoundsCase{"TurnsCancel",
                                 [](Group&, Group& p, RectShape& r) {
                                     // The two turns add up to zero, so the box is 100 wide and 50
                                     // high again. The parent's turn still carries the centre
                                     // round to (-100, 200), which gives -150 to -50 and 175 to
                                     // 225.
                                     p.rotation = 90;
                                     r.rotation = -90;
                                 },
                                 {-150, 175, -50, 225}},
                      BoundsCase{"GrandparentMovesParentScales",
                                 [](Group& g, Group& p, RectShape&) {
                                     // The inner group's transform applies before the outer one's:
                                     // 150 * 0.5 + 5 = 80 and 250 * 0.5 + 5 = 130. Moving first
                                     // and halving afterwards would give 77.5 for the left edge.
                                     g.x = 5;
                                     p.xScale = 0.5;
                                 },
                                 {80, 75, 130, 125}}));

// The children are placed so that each visible one sets a different edge of the union, while the
// hidden one lies far enough out to spoil it if it were counted.
TEST(DisplayGroupBounds, UnitesVisibleChildrenInTheGroupsFrame) {
    Group root;
    auto group = platform::newGroup(root);
    EXPECT_TRUE(group->contentBounds().empty());  // nothing drawn, no box

    // The returned pointer is dropped on purpose, as the group itself keeps its children alive.
    // This rect spans -10 to 10 both ways and sets the left and top edges.
    platform::newRect(*group, 0, 0, 20, 20);
    // An image gets its size here and its position separately. Centred on x = 100 with a width of
    // 40 it spans 80 to 120 and sets the right edge.
    auto image = platform::newImage(*group, "images/coin.png", 40, 10);
    image->x = 100;
    // If hidden children counted, this one would pull the left and top edges out to -505.
    auto hidden = platform::newRect(*group, -500, -500, 10, 10);
    hidden->visible = false;
    // The sub-group's own transform has to be applied before its box joins the union: its rect
    // spans -5 to 5 down, which becomes 50 - 10 = 40 to 50 + 10 = 60.
    auto sub = platform::newGroup(*group);
    sub->y = 50;
    sub->yScale = 2;
    platform::newRect(*sub, 0, 0, 10, 10);

    // Local bounds leave out the group's own position and scale. The group is still at its
    // defaults here, so the change further down is what separates the two kinds of bounds.
    const Bounds local = group->localBounds();
    EXPECT_DOUBLE_EQ(local.xMin, -10);
    EXPECT_DOUBLE_EQ(local.yMin, -10);
    EXPECT_DOUBLE_EQ(local.xMax, 120);
    EXPECT_DOUBLE_EQ(local.yMax, 60);  // the sub-group's rect reaches 50 + 2 * 5

    // With this change the on-screen edges become -10 * 0.5 + 1000 = 995 and 120 * 0.5 + 1000 =
    // 1060. The vertical scale is left alone, so the bottom stays at 60.
    group->x = 1000;
    group->xScale = 0.5;
    const Bounds onScreen = group->contentBounds();
    EXPECT_DOUBLE_EQ(onScreen.xMin, 995);
    EXPECT_DOUBLE_EQ(onScreen.xMax, 1060);
    EXPECT_DOUBLE_EQ(onScreen.yMax, 60);
}

// ---------------------------------------------------------------------------------------------
// Opacity, visibility, order

TEST(DisplayOpacity, GroupOpacityMultipliesIntoItsChildren) {
    struct Case {
        double outer, inner, own, expected;
    };
    // The factors are 0, 0.5 and 1, whose products are exact in binary, so the results can be
    // compared as doubles without a wider tolerance. Each level takes a turn at being the one that
    // is not 1.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{0.5, 1, 1, 0.5}, Case{0.5, 0.5, 1, 0.25},
                          Case{0.5, 0.5, 0.5, 0.125}, Case{0, 1, 1, 0}, Case{1, 1, 0, 0}}) {
        Group outer;
        auto inner = platform::newGroup(outer);
        auto rect = platform::newRect(*inner, 0, 0, 10, 10);
        outer.alpha = c.outer;
        inner->alpha = c.inner;
        rect->alpha = c.own;
        // The effective value is the product along the chain of parents, for example 0.5 * 0.5 *
        // 0.5 = 0.125. A single zero at any level makes it 0.
        EXPECT_DOUBLE_EQ(rect->effectiveAlpha(), c.expected)
            << c.outer << " x " << c.inner << " x " << c.own;
        EXPECT_DOUBLE_EQ(rect->alpha, c.own);  // the own field is left as set
    }
}

TEST(DisplayOpacity, FollowsTheChildWhenItMovesToAnotherGroup) {
    Group faded;
    faded.alpha = 0.25;
    Group clear;
    auto rect = platform::newRect(faded, 0, 0, 10, 10);
    EXPECT_DOUBLE_EQ(rect->effectiveAlpha(), 0.25);
    // Insert takes the child out of its old group by itself, so no removal is needed first. The
    // rect then takes its opacity from the new parent, whose alpha is 1, and nothing of the 0.25
    // lingers.
    clear.insert(rect);
    EXPECT_DOUBLE_EQ(rect->effectiveAlpha(), 1);
    // Without a parent the chain ends at the object itself, and its effective opacity is just its
    // own alpha.
    rect->removeSelf();
    EXPECT_DOUBLE_EQ(rect->effectiveAlpha(), 1);
}

TEST(DisplayVisibility, HiddenAncestorHidesEveryDescendant) {
    Group root;
    auto outer = platform::newGroup(root);
    auto inner = platform::newGroup(*outer);
    auto rect = platform::newRect(*inner, 0, 0, 10, 10);
    EXPECT_TRUE(rect->effectivelyVisible());
    // The rect lies two levels below the group being hidden, so the answer has to come from
    // walking up all the ancestors and not just from the direct parent.
    outer->visible = false;
    EXPECT_FALSE(rect->effectivelyVisible());
    EXPECT_FALSE(inner->effectivelyVisible());
    EXPECT_TRUE(rect->visible);  // its own flag is untouched
    // Now the other way round: a hidden child affects itself and leaves the group that holds it
    // visible.
    outer->visible = true;
    rect->visible = false;
    EXPECT_FALSE(rect->effectivelyVisible());
    EXPECT_TRUE(inner->effectivelyVisible());
}

// Lists the direct children from bottom to top, the order in which they are drawn. It does not go
// down into sub-groups.
std::vector<std::string> names(const Group& group) {
    std::vector<std::string> out;
    for (const auto& child : group.children())
        out.push_back(child->name);
    return out;
}

// Makes a labelled child for the order tests, which look at names and parents, so the position and
// size do not matter. The caller may ignore the result, since the parent owns the child too.
std::shared_ptr<RectShape> named(Group& parent, const std::string& name) {
    auto rect = platform::newRect(parent, 0, 0, 1, 1);
    rect->name = name;
    return rect;
}

TEST(DisplayChildren, KeepTheirOrderThroughInsertMoveAndRemove) {
    Group group;
    // The three handles keep the rects alive after the group has let go of them, so that they can
    // still be questioned and removed a second time below.
    auto a = named(group, "a");
    auto b = named(group, "b");
    auto c = named(group, "c");
    EXPECT_EQ(names(group), (std::vector<std::string>{"a", "b", "c"}));

    group.insert(a);  // already a child: moves to the top, not listed twice
    EXPECT_EQ(names(group), (std::vector<std::string>{"b", "c", "a"}));
    // The child is already in the group, so it moves instead of being copied: b, c, a becomes c,
    // b, a, with the others keeping their relative order.
    group.insertAt(0, c);
    EXPECT_EQ(names(group), (std::vector<std::string>{"c", "b", "a"}));
    // Built directly, without a parent, unlike the children made through the helper. It joins the
    // tree at the insertion below.
    auto d = std::make_shared<RectShape>(1, 1);
    d->name = "d";
    group.insertAt(99, d);  // past the end: on top
    EXPECT_EQ(names(group), (std::vector<std::string>{"c", "b", "a", "d"}));

    // Removal takes a reference, not a pointer that shares ownership. The local handle keeps the
    // rect valid once the group has dropped its own share.
    group.remove(*b);
    EXPECT_EQ(names(group), (std::vector<std::string>{"c", "a", "d"}));
    EXPECT_EQ(b->parent(), nullptr);
    group.remove(*b);  // not a child any more: nothing happens
    a->removeSelf();
    EXPECT_EQ(names(group), (std::vector<std::string>{"c", "d"}));
    a->removeSelf();  // twice is harmless

    // A null child is ignored: the list of names at the end of the test would be longer if an
    // empty entry had gone in.
    group.insert(nullptr);
    // If the group accepted itself, its own child list would hold a shared pointer to it, so it
    // would not be freed, and a walk down the tree would not end.
    auto self = std::make_shared<Group>();
    self->insert(self);  // a group cannot hold itself
    EXPECT_TRUE(self->children().empty());
    EXPECT_EQ(names(group), (std::vector<std::string>{"c", "d"}));
}

TEST(DisplayChildren, MovingToAnotherGroupLeavesTheFirst) {
    Group first;
    Group second;
    auto rect = named(first, "r");
    named(second, "s");
    // One call both leaves the first group and places the rect below the existing child, so no
    // moment arises in which two groups list it.
    second.insertAt(0, rect);
    EXPECT_TRUE(first.children().empty());
    EXPECT_EQ(names(second), (std::vector<std::string>{"r", "s"}));
    EXPECT_EQ(rect->parent(), &second);
}

TEST(DisplayChildren, RemovedChildIsDestroyedUnlessHeldElsewhere) {
    Group group;
    // A weak pointer watches the rect without owning it. The returned shared pointer is gone at
    // the end of this statement, which leaves the group as the sole owner.
    std::weak_ptr<RectShape> dropped = platform::newRect(group, 0, 0, 1, 1);
    auto kept = platform::newRect(group, 0, 0, 1, 1);
    // This has to stop the test on failure, because lock() on an expired pointer gives null and
    // the next statement dereferences it.
    ASSERT_FALSE(dropped.expired());
    // The temporary from lock() keeps the rect alive while it removes itself. It dies at the end
    // of the statement, so the rect is already destroyed when the next line looks.
    dropped.lock()->removeSelf();
    EXPECT_TRUE(dropped.expired());
    // Clearing must also reset the parent of a child that somebody else still holds, or that child
    // would go on pointing to a group it no longer belongs to.
    group.clear();
    EXPECT_TRUE(group.children().empty());
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(DisplayChildren, OutliveTheirGroupSafely) {
    // Declared outside the inner block so that the rect outlives the group, which is destroyed at
    // the closing brace.
    std::shared_ptr<RectShape> rect;
    {
        Group group;
        rect = platform::newRect(group, 5, 5, 1, 1);
        // Gives the group a visible effect on its child: while it lives, the rect's left edge is
        // at 104.5.
        group.x = 100;
    }
    // The group's destruction has to null this link. Otherwise the calls that follow would read a
    // group that no longer exists.
    EXPECT_EQ(rect->parent(), nullptr);
    rect->removeSelf();
    EXPECT_DOUBLE_EQ(rect->contentBounds().xMin, 4.5);  // no stale parent transform
}

TEST(DisplayChildren, AreVisitedTopmostFirst) {
    Group root;
    root.name = "root";
    named(root, "bottom");
    auto middle = platform::newGroup(root);
    middle->name = "middle";
    named(*middle, "middle.low");
    named(*middle, "middle.high");
    named(root, "top");
    std::vector<std::string> seen;
    // The walk takes children from last to first and visits a group after everything inside it, as
    // the group lies behind its children. Returning true asks for the next object.
    platform::forEachTopmostFirst(root, [&](DisplayObject& o) {
        seen.push_back(o.name);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"top", "middle.high", "middle.low", "middle",
                                              "bottom", "root"}));
    seen.clear();
    // Returning false ends the whole walk and not just the current group: besides "middle.low",
    // the objects outside it, "bottom" and "root", are left out too.
    platform::forEachTopmostFirst(root, [&](DisplayObject& o) {
        seen.push_back(o.name);
        return o.name != "middle.high";  // stop here
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"top", "middle.high"}));
}

// ---------------------------------------------------------------------------------------------
// Drawing: a 20 x 20 content area on a square device of 20 x scale pixels, read back pixel by
// pixel from the software canvas.

struct Rgb {
    // Plain ints, so that differences between channels can go below zero without wrapping round.
    // Alpha is left out, since the tests judge the colour that ends up on the canvas.
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Needs a surface of four bytes a pixel and a point inside it. The coordinates are device pixels,
// not content units.
Rgb pixelAt(SDL_Surface* surface, int x, int y) {
    // SDL asks for a lock around direct access to the pixels of surfaces that need it; for the
    // others the call costs next to nothing.
    SDL_LockSurface(surface);
    Uint32 value = 0;
    // Rows may be padded, so the step from one row to the next is the pitch in bytes and not the
    // width times four. Copying the bytes avoids reading them through a pointer of another type.
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4,
                sizeof value);
    SDL_UnlockSurface(surface);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    // The surface's own format says where each channel sits in the value, so the result does not
    // depend on the byte order of the canvas.
    SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
    return {r, g, b};
}

struct Screen {
    // Device and content are both square, so the content scale equals the given number and no
    // margins appear: scale 4 gives 80 x 80 pixels for 20 x 20 units.
    explicit Screen(int scale)
        : rt(platform::DeviceInfo{platform::Target::None, "Desktop", 20 * scale, 20 * scale}) {
        rt.runtime.configureContent(20, 20);
    }
    // The colour at the centre of the content area.
    Rgb centre() {
        // Each call renders the tree afresh, so a test can change a field and ask again to see its
        // effect.
        SDL_Surface* surface = canvas.render();
        // The fatal assertions of GoogleTest need a function that returns void. Here the failure
        // is recorded by hand and black is returned so that the caller can go on.
        if (surface == nullptr) {
            ADD_FAILURE() << "no canvas";
            return kBlack;
        }
        return pixelAt(surface, surface->w / 2, surface->h / 2);
    }
    platform::Group& layer() { return rt.runtime.sceneLayer(); }

    // Must stay declared before the canvas, which is built from this runtime. Members are built in
    // this order and destroyed in reverse, so the canvas goes first.
    testing::TestRuntime rt;
    platform::sdl::SoftwareCanvas canvas{rt.runtime};
};

// Compares channel by channel with the limit included. Blending rounds to whole steps, so half of
// 255 may come out as 127 or 128.
bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST(DisplayDrawing, GroupOpacityDimsWhatItsChildrenDraw) {
    struct Case {
        double group, child;
        // For example 0.5 * 0.5 * 255 = 63.75, which rounds to 64.
        int grey;  // white over black at the product of the opacities
    };
    for (const Case& c : {Case{1, 1, 255}, Case{0.5, 1, 128}, Case{0.5, 0.5, 64}, Case{0, 1, 0}}) {
        Screen screen(1);
        auto group = platform::newGroup(screen.layer());
        // Centred and 20 x 20, so it covers the whole content area. No tint is set, and an
        // untinted rect draws white.
        auto rect = platform::newRect(*group, 10, 10, 20, 20);
        group->alpha = c.group;
        rect->alpha = c.child;
        EXPECT_TRUE(near(screen.centre(), {c.grey, c.grey, c.grey}, 2))
            << c.group << " x " << c.child << ": " << screen.centre();
    }
}

TEST(DisplayDrawing, HiddenObjectsAndGroupsDrawNothing) {
    Screen screen(1);
    auto group = platform::newGroup(screen.layer());
    auto rect = platform::newRect(*group, 10, 10, 20, 20);
    rect->tint = {255, 0, 0, 255};
    // Checked before anything is hidden, so that the black results below can be put down to the
    // flags and not to a rect that was not drawn in the first place.
    EXPECT_EQ(screen.centre(), kRed);
    group->visible = false;
    EXPECT_EQ(screen.centre(), kBlack);
    group->visible = true;
    rect->visible = false;
    EXPECT_EQ(screen.centre(), kBlack);
    rect->visible = true;
    EXPECT_EQ(screen.centre(), kRed);
}

TEST(DisplayDrawing, LaterChildrenDrawAboveEarlierOnes) {
    Screen screen(1);
    auto red = platform::newRect(screen.layer(), 10, 10, 20, 20);
    red->tint = {255, 0, 0, 255};
    auto green = platform::newRect(screen.layer(), 10, 10, 20, 20);
    green->tint = {0, 255, 0, 255};
    EXPECT_EQ(screen.centre(), kGreen);
    // Inserting a child that is already there moves it to the end of the list, which is drawn
    // last. Putting it at index 0 below sends it behind the green one again.
    screen.layer().insert(red);  // back on top
    EXPECT_EQ(screen.centre(), kRed);
    screen.layer().insertAt(0, red);
    EXPECT_EQ(screen.centre(), kGreen);
}

// The letterbox: a 20 x 20 content area on a device of 40 x 20 or 20 x 40 pixels leaves margins
// of 10 pixels on two sides. Each case reads a pixel in a margin and one at the content's centre.
TEST(DisplayDrawing, MarginsShowTheGrownBackgroundAndTheVeilsButNothingElse) {
    struct Case {
        const char* what;
        int width, height;
        Rgb margin, centre;
    };
    // Black at half opacity over full green leaves 255 * 0.5, about 128.
    constexpr Rgb kDimmedGreen{0, 128, 0};
    // The position in this table decides what the loop adds to the scene: index 2 gets the red
    // square, 3 and 4 get a veil. A new or moved row needs the conditions below changed to match.
    const std::vector<Case> cases{
        {"wide, background only", 40, 20, kGreen, kGreen},
        {"tall, background only", 20, 40, kGreen, kGreen},
        {"wide, a red square past the left edge", 40, 20, kGreen, kGreen},
        {"wide, a half black veil over the content", 40, 20, kDimmedGreen, kDimmedGreen},
        {"tall, a veil short of the top and bottom", 20, 40, kGreen, kDimmedGreen},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The content keeps one pixel a unit and sits in the middle, so on the wide device it
        // takes columns 10 to 29 and the margins take 0 to 9 and 30 to 39.
        testing::TestRuntime rt(
            platform::DeviceInfo{platform::Target::None, "Desktop", c.width, c.height});
        rt.runtime.configureContent(20, 20);
        // The background fills the content area and no more; the renderer grows it.
        auto background = platform::newRect(rt.runtime.backgroundLayer(), 10, 10, 20, 20);
        background->tint = {0, 255, 0, 255};
        platform::Group& layer = rt.runtime.sceneLayer();
        // The square spans -10 to 0 across in content units, which is exactly the left margin on
        // the device. The sampled margin pixel would be red if ordinary objects could draw outside
        // the content.
        if (i == 2) platform::newRect(layer, -5, 10, 10, 10)->tint = {255, 0, 0, 255};
        if (i >= 3) {
            // The first veil spans -1 to 21 both ways, so it covers the content and is expected to
            // dim the margins as well. The second spans 2 to 18 down, which leaves strips of
            // content uncovered at the top and bottom, so the margins there keep their full green.
            auto veil = platform::newRect(layer, 10, 10, i == 3 ? 22 : 20, i == 3 ? 22 : 16);
            veil->tint = {0, 0, 0, 255};
            veil->alpha = 0.5;
        }
        platform::sdl::SoftwareCanvas canvas{rt.runtime};
        SDL_Surface* surface = canvas.render();
        ASSERT_NE(surface, nullptr) << c.what;
        const bool wide = c.width > c.height;
        // Picks a pixel in the left margin on the wide device and in the top margin on the tall
        // one. Both lie 4 pixels in from the edge, halfway along the other side.
        const Rgb margin = wide ? pixelAt(surface, 4, 10) : pixelAt(surface, 10, 4);
        EXPECT_TRUE(near(margin, c.margin, 2)) << c.what << ": margin " << margin;
        const Rgb centre = pixelAt(surface, c.width / 2, c.height / 2);
        EXPECT_TRUE(near(centre, c.centre, 2)) << c.what << ": centre " << centre;
    }
}

// Dialogs on a 320 x 480 screen at one pixel a unit, in the style the game registers for them.
// Each case opens one and reads the panel's pixels: the dividers along the top of every button
// row and between side-by-side buttons must show, and the panel's edges must be its box's.
TEST(AlertDrawing, DividersShowAndNothingSticksOutOfTheBox) {
    struct Case {
        const char* what;
        std::vector<std::string> buttons;
        // One per button row: side-by-side buttons share a row and its divider, while two stacked
        // buttons have one each.
        int horizontalDividers;  // crossed by a column near the panel's left edge
        bool sideBySide;
    };
    const std::vector<Case> cases{
        {"one button", {"OK"}, 1, false},
        {"two short labels", {"Yes, Go back", "Cancel"}, 1, true},
        {"a long second label",
         {"Dismiss", "Read the whole announcement on our website now"},
         2,
         false},
    };
    constexpr Rgb kDivider{200, 192, 180};
    constexpr Rgb kPanel{250, 246, 238};
    for (const Case& c : cases) {
        // Device and content have the same size, so content coordinates can be used directly as
        // pixel coordinates in the reads below.
        testing::TestRuntime rt(platform::DeviceInfo{platform::Target::None, "Desktop", 320, 480});
        rt.runtime.configureContent(320, 480);
        // The style is registered before the dialog is shown, and a failure stops the test,
        // because every later check depends on the dialog it opens.
        ASSERT_TRUE(rt.runtime.textStyles()
                        .registerStyle(platform::Alerts::kStyle,
                                       std::string(TESSARY_SOURCE_DIR) + "/FontWhite.fnt", 0.1)
                        .isOk());
        // The last argument is an empty callback. No button is pressed in this test, so there is
        // no answer to receive.
        rt.runtime.alerts().show("", "Are you sure you want to go back?", c.buttons, {});
        // The lookups rely on the dialog's structure: it is the first child of the overlay layer,
        // and its panel is the second child of that group. The cast is unchecked, so a change in
        // that order has to be carried over here.
        const Group& alert = static_cast<const Group&>(*rt.runtime.overlayLayer().children().at(0));
        const Bounds panel = alert.children().at(1)->contentBounds();
        platform::sdl::SoftwareCanvas canvas{rt.runtime};
        SDL_Surface* surface = canvas.render();
        ASSERT_NE(surface, nullptr);
        // The conversion drops any fraction, and the two comparisons that follow then fail if the
        // left or bottom edge was not a whole number. On a fractional edge the pixel reads would
        // hit blended colours.
        const int left = static_cast<int>(panel.xMin), right = static_cast<int>(panel.xMax);
        const int top = static_cast<int>(panel.yMin), bottom = static_cast<int>(panel.yMax);
        EXPECT_EQ(panel.xMin, left) << c.what << ": the box's edges lie between pixels";
        EXPECT_EQ(panel.yMax, bottom) << c.what;

        int rows = 0, lastRow = 0;
        // Counts pixels and not lines, so a divider two pixels thick would count twice. The column
        // lies 10 pixels inside the panel's left edge, and the last hit marks the top of the
        // lowest button row.
        for (int y = top; y < bottom; ++y)
            if (pixelAt(surface, left + 10, y) == kDivider) {
                ++rows;
                lastRow = y;
            }
        EXPECT_EQ(rows, c.horizontalDividers) << c.what;
        // Halfway between the last divider and the bottom edge, which is inside the lowest row of
        // buttons. A scan across at this height meets a vertical divider only if two buttons share
        // that row.
        const int buttonY = (lastRow + bottom) / 2;
        int columns = 0;
        for (int x = left; x < right; ++x)
            columns += pixelAt(surface, x, buttonY) == kDivider ? 1 : 0;
        EXPECT_EQ(columns, c.sideBySide ? 1 : 0) << c.what;
        // The panel's colour fills its box to the edge and not a pixel beyond.
        EXPECT_EQ(pixelAt(surface, left, buttonY), kPanel) << c.what;
        // The right and bottom edges are exclusive: a panel from 20 to 300 would fill columns 20
        // to 299, and column 300 would already show what lies behind.
        EXPECT_EQ(pixelAt(surface, right - 1, buttonY), kPanel) << c.what;
        EXPECT_NE(pixelAt(surface, left - 1, buttonY), kPanel) << c.what;
        EXPECT_NE(pixelAt(surface, right, buttonY), kPanel) << c.what;
        EXPECT_NE(pixelAt(surface, left + 10, bottom), kPanel) << c.what;
    }
}

// Image files in a fresh folder: "pic.png" red, "pic@2x.png" green, "pic@4x.png" blue, each
// written only when the case asks for it, and some written as junk that no decoder reads.
class ImageFolder {
  public:
    // Returns void because the fatal assertions inside require it. They leave this function alone,
    // so a caller carries on after a failed write, with the failure recorded.
    void writePng(const std::string& name, Rgb colour, int size) {
        // This format has its bytes in the order red, green, blue, alpha on machines of either
        // endianness.
        platform::sdl::SdlPtr<SDL_Surface> surface(
            SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32));
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        // A null rectangle fills the whole surface, and the alpha of 255 makes the picture opaque,
        // so its colour reaches the canvas unmixed.
        SDL_FillRect(
            surface.get(), nullptr,
            SDL_MapRGBA(surface->format, Uint8(colour.r), Uint8(colour.g), Uint8(colour.b), 255));
        ASSERT_EQ(IMG_SavePNG(surface.get(), path(name).c_str()), 0) << IMG_GetError();
    }
    void writeJunk(const std::string& name) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before anything tries to read it.
        std::ofstream(path(name), std::ios::binary) << "not a picture";
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    testing::TempDir dir_{"tessary-display-"};
};

enum class File { Absent, Picture, Junk };

struct VariantCase {
    const char* name;
    File plain, x2, x4;
    int scale;
    // Black stands for nothing drawn, as no test picture is black and the canvas is black where
    // nothing covers it.
    Rgb drawn;
};

std::ostream& operator<<(std::ostream& out, const VariantCase& c) {
    return out << c.name;
}

class DisplayImageVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(DisplayImageVariant, IsChosenByTheContentScale) {
    const VariantCase& c = GetParam();
    ImageFolder folder;
    // An absent file needs no action, since the folder starts out empty.
    const auto put = [&](File f, const std::string& name, Rgb colour, int size) {
        if (f == File::Picture) folder.writePng(name, colour, size);
        if (f == File::Junk) folder.writeJunk(name);
    };
    put(c.plain, "pic.png", kRed, 4);
    put(c.x2, "pic@2x.png", kGreen, 8);
    put(c.x4, "pic@4x.png", kBlue, 16);

    Screen screen(c.scale);
    // The test names just the plain file; picking a variant is left to the renderer. The size on
    // screen is given in content units, so all three pictures would cover the whole area despite
    // their different pixel sizes.
    auto image = platform::newImage(screen.layer(), folder.path("pic.png"), 20, 20);
    image->x = image->y = 10;
    EXPECT_EQ(screen.centre(), c.drawn);
    EXPECT_EQ(screen.centre(), c.drawn);  // and again from the kept texture
    const std::string& trace = screen.rt.runtime.trace().recent();
    // The colour alone cannot tell a reported missing image from one that failed silently, so the
    // trace is read as well.
    const bool missing = trace.find("image missing") != std::string::npos;
    // Works in both directions: an image that cannot be drawn must be reported, and one that falls
    // back to another file must not be.
    EXPECT_EQ(missing, c.drawn == kBlack) << trace;
}

constexpr File kNo = File::Absent;
constexpr File kYes = File::Picture;
constexpr File kJunk = File::Junk;

// After the name the columns are the plain, 2x and 4x files, the scale and the colour expected.
// The largest variant not above the scale is preferred and smaller ones follow: scale 3 takes 2x,
// and scale 2 with an unreadable 2x goes on to the plain file even if a 4x were there.
INSTANTIATE_TEST_SUITE_P(
    Files, DisplayImageVariant,
    ::testing::Values(VariantCase{"Scale1TakesPlain", kYes, kYes, kYes, 1, kRed},
                      VariantCase{"Scale2Takes2x", kYes, kYes, kYes, 2, kGreen},
                      VariantCase{"Scale3Takes2x", kYes, kYes, kYes, 3, kGreen},
                      VariantCase{"Scale4Takes4x", kYes, kYes, kYes, 4, kBlue},
                      VariantCase{"Scale4Without4xTakes2x", kYes, kYes, kNo, 4, kGreen},
                      VariantCase{"Scale4WithPlainOnly", kYes, kNo, kNo, 4, kRed},
                      VariantCase{"Scale2WithPlainOnly", kYes, kNo, kNo, 2, kRed},
                      VariantCase{"Scale2Ignores4x", kYes, kNo, kYes, 2, kRed},
                      VariantCase{"Scale4Skips2xWhen4xIsThere", kYes, kNo, kYes, 4, kBlue},
                      VariantCase{"UnreadableVariantFallsBack", kYes, kJunk, kNo, 2, kRed},
                      VariantCase{"Scale1NeverTakesVariants", kNo, kYes, kYes, 1, kBlack},
                      VariantCase{"NothingAtAll", kNo, kNo, kNo, 2, kBlack},
                      VariantCase{"OnlyJunk", kJunk, kNo, kNo, 1, kBlack}));

TEST(DisplayDrawing, TintAppliesAlikeToPlainAndTurnedImagesOfOneTexture) {
    // Plain images and turned ones are drawn by different means; a tint given to one must
    // neither differ between them nor stay on the shared texture for the next image.
    struct Case {
        const char* name;
        double rotation;
        platform::Color tint;
        Rgb drawn;
    };
    // A tint alpha of 128 is 128 / 255, about 0.502, so white over black comes out near 128. A
    // quarter turn maps the square image onto itself, so the sampled pixel is covered in both
    // rotations.
    const Case cases[] = {
        {"plain, tinted", 0, {255, 0, 0, 255}, kRed},
        {"turned, tinted", 90, {255, 0, 0, 255}, kRed},
        {"plain, half opacity", 0, {255, 255, 255, 128}, {128, 128, 128}},
        {"turned, half opacity", 90, {255, 255, 255, 128}, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFolder folder;
        // A white picture takes on exactly the colour of its tint, so the expected values can be
        // read straight from the table.
        folder.writePng("white.png", {255, 255, 255}, 4);
        Screen screen(1);
        auto image = platform::newImage(screen.layer(), folder.path("white.png"), 20, 20);
        image->x = image->y = 10;
        image->rotation = c.rotation;
        image->tint = c.tint;
        EXPECT_TRUE(near(screen.centre(), c.drawn, 2)) << screen.centre();
        // The same texture drawn the other way round, untinted, is white again.
        image->rotation = c.rotation == 0 ? 90 : 0;
        // The screen is the same one, so the texture has already been drawn with the tint. A
        // colour or opacity left behind on it would show in the next render.
        image->tint = {255, 255, 255, 255};
        EXPECT_EQ(screen.centre(), (Rgb{255, 255, 255}));
    }
}

TEST(DisplayDrawing, MissingImageIsReportedOnceByNameAndTheRestStillDraws) {
    ImageFolder folder;
    Screen screen(2);
    // Blue, and not the black of an empty canvas, so that an image drawn as a black box would be
    // noticed.
    auto rect = platform::newRect(screen.layer(), 10, 10, 20, 20);
    rect->tint = {0, 0, 255, 255};
    const std::string file = folder.path("nowhere.png");
    auto image = platform::newImage(screen.layer(), file, 20, 20);
    image->x = image->y = 10;
    EXPECT_EQ(screen.centre(), kBlue);  // the rect below shows through
    // The second render gives the report a chance to appear again. At this scale more than one
    // file name may be tried, and still there should be one message, under the name that was asked
    // for.
    EXPECT_EQ(screen.centre(), kBlue);
    const std::string& trace = screen.rt.runtime.trace().recent();
    const std::string message = file + ": image missing, drawn as nothing";
    const auto first = trace.find(message);
    // Has to stop the test on failure: npos + 1 wraps round to 0, and the search for a second
    // report would then start from the beginning.
    ASSERT_NE(first, std::string::npos) << trace;
    EXPECT_EQ(trace.find(message, first + 1), std::string::npos) << "reported twice:\n" << trace;
}

TEST(DisplayDrawing, RelativeImageNamesResolveUnderTheAssetRoot) {
    // A name such as "images/background.png" is found below the runtime's asset root at every
    // scale.
    for (int scale : {1, 2, 4}) {
        SCOPED_TRACE(scale);
        Screen screen(scale);
        auto image = platform::newImage(screen.layer(), "images/background.png", 20, 20);
        image->x = image->y = 10;
        // The test does not depend on the picture's colours; it is enough that the centre is not
        // the black of an empty canvas. The trace check then rules out a report of a missing file.
        EXPECT_NE(screen.centre(), kBlack);
        EXPECT_EQ(screen.rt.runtime.trace().recent().find("image missing"), std::string::npos);
    }
}

}  // namespace
}  // namespace tessary
