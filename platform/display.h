#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace tessary::platform {

class Group;
struct TouchEvent;

enum class NodeKind { Group, Image, Rect, Text };

// Answers whether the handler consumed the event; an unconsumed event goes on to the objects below.
using TouchHandler = std::function<bool(const TouchEvent&)>;

// A node of the display tree. Position, scale, rotation, opacity, visibility and tint are plain
// fields: screens and tweens set them directly, and the next frame draws what they hold.
// A parent group owns its children; everything else holds shared or weak pointers.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    double x = 0;
    double y = 0;
    double xScale = 1;
    double yScale = 1;
    double rotation = 0;  // degrees, clockwise on screen
    double alpha = 1;     // multiplies the parents' opacity
    bool visible = true;
    // Receives touches even while fully transparent (an invisible touch catcher).
    bool hitTestable = false;
    Color tint;
    std::string name;  // automation name for scripts and dumps
    std::string id;    // the screen's own identifier for its shared touch handler

    NodeKind kind() const { return kind_; }
    Group* parent() const { return parent_; }
    // Detaches from the parent; the object is destroyed once nobody else holds it.
    void removeSelf();

    void setTouchHandler(TouchHandler handler) { touch_ = std::move(handler); }
    const TouchHandler& touchHandler() const { return touch_; }

    Affine localTransform() const;
    // From this object's coordinates to content units.
    Affine worldTransform() const;
    // The drawn extent in the object's own coordinates, before its transform.
    virtual Bounds localBounds() const = 0;
    // The axis-aligned box on screen, in content units, of everything the object draws.
    Bounds contentBounds() const;
    // Visible itself and through every ancestor.
    bool effectivelyVisible() const;
    // Own opacity times every ancestor's.
    double effectiveAlpha() const;

  protected:
    explicit DisplayObject(NodeKind kind) : kind_(kind) {}

  private:
    friend class Group;
    NodeKind kind_;
    Group* parent_ = nullptr;  // non-owning; cleared by the parent when it lets go
    TouchHandler touch_;
};

// Ordered children, later ones drawn above earlier ones.
class Group : public DisplayObject {
  public:
    Group() : DisplayObject(NodeKind::Group) {}
    ~Group() override;

    // Appends on top, taking the child away from any previous parent.
    void insert(std::shared_ptr<DisplayObject> child);
    void insertAt(std::size_t index, std::shared_ptr<DisplayObject> child);
    void remove(DisplayObject& child);
    void clear();
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

    // Children draw and take touches only inside this box, in content units (the scroll list).
    std::optional<Bounds> clip;

    Bounds localBounds() const override;

  private:
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

// A picture from a file, drawn centred on its position at a logical size.
class Image : public DisplayObject {
  public:
    Image(std::string file, double width, double height)
        : DisplayObject(NodeKind::Image), file(std::move(file)), width(width), height(height) {}

    std::string file;  // path relative to the asset root, without "@2x"/"@4x"
    double width;
    double height;

    Bounds localBounds() const override { return {-width / 2, -height / 2, width / 2, height / 2}; }
};

// A filled rectangle centred on its position; its colour is the tint.
class RectShape : public DisplayObject {
  public:
    RectShape(double width, double height)
        : DisplayObject(NodeKind::Rect), width(width), height(height) {}

    double width;
    double height;

    Bounds localBounds() const override { return {-width / 2, -height / 2, width / 2, height / 2}; }
};

std::shared_ptr<Group> newGroup(Group& parent);
std::shared_ptr<Image> newImage(Group& parent, std::string file, double width, double height);
std::shared_ptr<RectShape> newRect(Group& parent, double x, double y, double width, double height);

// Visits every node, topmost first (children before their group, later siblings first).
void forEachTopmostFirst(DisplayObject& root, const std::function<bool(DisplayObject&)>& visit);

}  // namespace tessary::platform
