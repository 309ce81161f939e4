/*
 * Turns the live display tree into JSON and looks objects up in it by name. dumpState gathers the
 * scene, content size and queued alerts, then hands the stage to dumpNode, which calls itself for
 * each child of a group, so the output nests as the tree does. The ordered JSON type keeps keys in
 * the order they are assigned here, so reordering the assignments changes the dump's text.
 */
#include "platform/dump.h"

#include <cmath>

#include "platform/text.h"

namespace tessary::platform {

namespace {

// Rounded so that dumps stay readable and stable across compilers.
double tidy(double v) {
    const double r = std::round(v * 1000) / 1000;
    // Rounding -0.0002 gives negative zero, which would print as "-0.0"; it compares equal to 0,
    // so plain zero is returned instead.
    return r == 0 ? 0 : r;
}

nlohmann::ordered_json dumpNode(const DisplayObject& node) {
    nlohmann::ordered_json out;
    // Indexed by the numeric value of NodeKind, so the order here must follow that enum.
    static constexpr const char* kKinds[] = {"group", "image", "rect", "text"};
    out["kind"] = kKinds[static_cast<int>(node.kind())];
    if (!node.name.empty()) out["name"] = node.name;
    if (!node.id.empty()) out["id"] = node.id;
    if (node.kind() == NodeKind::Text) out["text"] = static_cast<const Text&>(node).text();
    if (node.kind() == NodeKind::Image) out["image"] = static_cast<const Image&>(node).file;
    out["x"] = tidy(node.x);
    out["y"] = tidy(node.y);
    out["xScale"] = tidy(node.xScale);
    out["yScale"] = tidy(node.yScale);
    out["rotation"] = tidy(node.rotation);
    out["alpha"] = tidy(node.alpha);
    out["visible"] = node.visible;
    const Bounds b = node.contentBounds();
    if (!b.empty()) out["bounds"] = {tidy(b.xMin), tidy(b.yMin), tidy(b.xMax), tidy(b.yMax)};
    if (node.kind() == NodeKind::Group) {
        nlohmann::ordered_json children = nlohmann::ordered_json::array();
        for (const auto& child : static_cast<const Group&>(node).children())
            children.push_back(dumpNode(*child));
        out["children"] = std::move(children);
    }
    return out;
}

}  // namespace

nlohmann::ordered_json dumpState(Runtime& runtime) {
    nlohmann::ordered_json out;
    out["scene"] = runtime.scenes().currentName();
    out["content"] = {runtime.content().width, runtime.content().height};
    nlohmann::ordered_json alerts = nlohmann::ordered_json::array();
    for (const auto& dialog : runtime.alerts().queue())
        alerts.push_back(
            {{"title", dialog.title}, {"message", dialog.message}, {"buttons", dialog.buttons}});
    out["alerts"] = std::move(alerts);
    out["tree"] = dumpNode(runtime.stage());
    return out;
}

DisplayObject* findByName(Runtime& runtime, const std::string& name) {
    DisplayObject* found = nullptr;
    forEachTopmostFirst(runtime.stage(), [&](DisplayObject& node) {
        // A fully transparent object still matches when it is hitTestable, so a script's tap-id
        // can reach an unseen touch area.
        if (node.name == name && node.effectivelyVisible() &&
            (node.effectiveAlpha() > 0 || node.hitTestable)) {
            found = &node;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace tessary::platform
