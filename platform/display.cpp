/*
 * Implements the display tree: placing nodes, combining their transforms, measuring them and
 * walking them. Children are held by shared pointers, while each child points back with a plain
 * parent_, so every change to children_ has to update parent_ as well. Questions about the screen
 * climb the parent_ links to the root, whereas group bounds and the topmost-first walk go down
 * through the children. Nothing is cached, so a changed field counts at the next call.
 */
#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tessary::platform {

Affine Affine::compose(double x, double y, double rotationDegrees, double xScale, double yScale) {
    const double radians = rotationDegrees * std::numbers::pi / 180.0;
    const double cosR = std::cos(radians);
    const double sinR = std::sin(radians);
    // Scale acts first, then rotation, then the move: 90 degrees with scales 2 and 3 gives about
    // {0, 2, -3, 0, x, y}.
    return {cosR * xScale, sinR * xScale, -sinR * yScale, cosR * yScale, x, y};
}

DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
    if (parent_ != nullptr) parent_->remove(*this);
}

Affine DisplayObject::localTransform() const {
    return Affine::compose(x, y, rotation, xScale, yScale);
}

Affine DisplayObject::worldTransform() const {
    Affine result = localTransform();
    // Each parent is multiplied on the left, so the object's own transform acts on a point first
    // and the root's last.
    for (const Group* p = parent_; p != nullptr; p = p->parent())
        result = p->localTransform() * result;
    return result;
}

namespace {

Bounds transformBox(const Affine& t, const Bounds& box) {
    if (box.empty()) return Bounds::none();
    const std::array<Point, 4> corners{
        {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMin, box.yMax}, {box.xMax, box.yMax}}};
    // Starts inside out so that the first corner sets all four limits. All corners are needed
    // because rotation can make any of them the extreme: a 20 by 10 box turned by 90 degrees
    // becomes 10 by 20.
    Bounds out{1e300, 1e300, -1e300, -1e300};
    for (const Point& c : corners) {
        const Point p = t.apply(c);
        out.xMin = std::min(out.xMin, p.x);
        out.yMin = std::min(out.yMin, p.y);
        out.xMax = std::max(out.xMax, p.x);
        out.yMax = std::max(out.yMax, p.y);
    }
    return out;
}

}  // namespace

Bounds DisplayObject::contentBounds() const {
    return transformBox(worldTransform(), localBounds());
}

bool DisplayObject::effectivelyVisible() const {
    for (const DisplayObject* o = this; o != nullptr; o = o->parent_)
        if (!o->visible) return false;
    return true;
}

double DisplayObject::effectiveAlpha() const {
    double a = 1;
    for (const DisplayObject* o = this; o != nullptr; o = o->parent_)
        a *= o->alpha;
    return a;
}

// Children held elsewhere outlive the group, so their plain back pointers must not keep its
// address.
Group::~Group() {
    for (auto& child : children_)
        child->parent_ = nullptr;
}

void Group::insert(std::shared_ptr<DisplayObject> child) {
    insertAt(children_.size(), std::move(child));
}

void Group::insertAt(std::size_t index, std::shared_ptr<DisplayObject> child) {
    if (!child || child.get() == this) return;
    if (child->parent_ != nullptr) child->parent_->remove(*child);
    child->parent_ = this;
    // Clamped only after the removal above, which may have shortened this same list: re-inserting
    // the first of three children passes index 3, two remain, and it lands at 2, on top.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Group::remove(DisplayObject& child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return;
    // Keep the child alive until it is unlinked, in case the group held the last reference.
    std::shared_ptr<DisplayObject> keep = std::move(*it);
    children_.erase(it);
    keep->parent_ = nullptr;
}

void Group::clear() {
    // The list is emptied before any child is released, so children destroyed with old are no
    // longer reachable from the group.
    auto old = std::move(children_);
    children_.clear();
    for (auto& child : old)
        child->parent_ = nullptr;
}

Bounds Group::localBounds() const {
    Bounds box = Bounds::none();
    for (const auto& child : children_) {
        // Hidden children add nothing to the box, but fully transparent ones still count.
        if (!child->visible) continue;
        box = box.unite(transformBox(child->localTransform(), child->localBounds()));
    }
    return box;
}

std::shared_ptr<Group> newGroup(Group& parent) {
    auto group = std::make_shared<Group>();
    parent.insert(group);
    return group;
}

std::shared_ptr<Image> newImage(Group& parent, std::string file, double width, double height) {
    auto image = std::make_shared<Image>(std::move(file), width, height);
    parent.insert(image);
    return image;
}

std::shared_ptr<RectShape> newRect(Group& parent, double x, double y, double width, double height) {
    auto rect = std::make_shared<RectShape>(width, height);
    rect->x = x;
    rect->y = y;
    parent.insert(rect);
    return rect;
}

void forEachTopmostFirst(DisplayObject& root, const std::function<bool(DisplayObject&)>& visit) {
    // Returns false once the visitor asked to stop.
    std::function<bool(DisplayObject&)> walk = [&](DisplayObject& node) -> bool {
        if (node.kind() == NodeKind::Group) {
            auto& group = static_cast<Group&>(node);
            // Copy: a visitor may change the tree.
            const auto children = group.children();
            // The copied pointers keep a child alive if a visitor removes it, so it is still
            // visited; one added to this group meanwhile is not.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (!walk(**it)) return false;
        }
        return visit(node);
    };
    walk(root);
}

}  // namespace tessary::platform
