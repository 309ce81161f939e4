#include "platform/web/page_mirror.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "platform/text.h"
#include "platform/web/page.h"

namespace tessary::platform::web {

namespace {

using Json = nlohmann::ordered_json;

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

Bounds intersection(const Bounds& a, const Bounds& b) {
    return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax),
            std::min(a.yMax, b.yMax)};
}

double tidy(double v) {
    return std::round(v * 10) / 10;
}

// A line break in a bitmap text is "|": a reader hears a space.
std::string spoken(std::string text) {
    std::replace(text.begin(), text.end(), '|', ' ');
    return text;
}

// Where a node stands towards a scrolling list (a group with a clip around a group of rows):
// the list hides the rows out of its window itself, and a screen reader still needs them.
enum class Place { Plain, Row, OutOfSight };

struct Collector {
    Json items = Json::array();
    std::set<std::string> images;

    // `area` is where the node can be seen: the content area within every clip around it.
    // `owner` is the index of the named item the node's texts belong to, if any.
    void visit(const DisplayObject& node, double parentAlpha, const Bounds& area,
               std::optional<std::size_t> owner, Place place, bool listed = false) {
        if (!node.visible && place != Place::Row) return;
        const double alpha = parentAlpha * std::clamp(node.alpha, 0.0, 1.0);
        const bool seen = alpha > 0 || node.hitTestable;
        const Bounds box = node.contentBounds();
        const bool inList = place != Place::Plain;
        listed = listed || inList;
        if (inList && (!node.visible || box.empty() || !overlaps(box, area)))
            place = Place::OutOfSight;
        // The part of a row that the window cuts off is still the row's: its texts stay with it
        // while the list scrolls, rather than coming and going at every edge it crosses.
        if (listed && place == Place::Plain && !box.empty() && !overlaps(box, area))
            place = Place::OutOfSight;
        const bool outOfSight = place == Place::OutOfSight;
        const bool onScreen = !box.empty() && (overlaps(box, area) || outOfSight);
        if (seen && onScreen) {
            if (!node.name.empty()) {
                Json item;
                item["name"] = node.name;
                item["texts"] = Json::array();
                item["box"] = {tidy(box.xMin), tidy(box.yMin), tidy(box.xMax), tidy(box.yMax)};
                if (alpha < 1) item["alpha"] = tidy(alpha);
                if (outOfSight) item["offscreen"] = true;
                if (listed) item["row"] = true;
                if (node.kind() == NodeKind::Image)
                    item["image"] = static_cast<const Image&>(node).file;
                items.push_back(std::move(item));
                owner = items.size() - 1;
            }
            if (node.kind() == NodeKind::Text && alpha > 0) {
                const std::string text = spoken(static_cast<const Text&>(node).text());
                if (!text.empty() && owner) {
                    items[*owner]["texts"].push_back(text);
                } else if (!text.empty()) {
                    Json item;
                    item["texts"] = Json::array({text});
                    item["box"] = {tidy(box.xMin), tidy(box.yMin), tidy(box.xMax), tidy(box.yMax)};
                    if (alpha < 1) item["alpha"] = tidy(alpha);
                    if (outOfSight) item["offscreen"] = true;
                    if (listed) item["row"] = true;
                    items.push_back(std::move(item));
                }
            }
            if (node.kind() == NodeKind::Image && node.name.empty() && alpha > 0 && !outOfSight)
                images.insert(static_cast<const Image&>(node).file);
        }
        if (node.kind() != NodeKind::Group) return;
        const auto& group = static_cast<const Group&>(node);
        const Bounds inner = group.clip ? intersection(area, *group.clip) : area;
        for (const auto& child : group.children()) {
            if (group.clip && child->kind() == NodeKind::Group && child->visible) {
                // A list's content: its children are the rows.
                const auto& content = static_cast<const Group&>(*child);
                const double contentAlpha = alpha * std::clamp(content.alpha, 0.0, 1.0);
                for (const auto& row : content.children())
                    visit(*row, contentAlpha, inner, owner, Place::Row, true);
                continue;
            }
            visit(*child, alpha, inner, owner, place == Place::Row ? Place::Plain : place, listed);
        }
    }
};

}  // namespace

Json mirrorState(Runtime& runtime) {
    const ContentArea& content = runtime.content();
    Collector collector;
    collector.visit(runtime.stage(), 1, Bounds{0, 0, content.width, content.height}, std::nullopt,
                    Place::Plain);
    Json out;
    out["scene"] = runtime.scenes().currentName();
    out["content"] = {content.width, content.height};
    if (runtime.alerts().isOpen()) {
        const auto& dialog = runtime.alerts().queue().front();
        out["alert"] = {
            {"title", dialog.title}, {"message", dialog.message}, {"buttons", dialog.buttons}};
    }
    out["items"] = std::move(collector.items);
    out["images"] = collector.images;
    return out;
}

void PageMirror::update(Runtime& runtime, double nowMs) {
    Json state = mirrorState(runtime);
    // Positions apart: the centres, to the unit, say where things are; the rest what they are.
    Json withoutBoxes = state;
    std::string positions;
    for (auto& item : withoutBoxes["items"]) {
        const auto& box = item["box"];
        const double cx = (box[0].get<double>() + box[2].get<double>()) / 2;
        const double cy = (box[1].get<double>() + box[3].get<double>()) / 2;
        positions += std::to_string(std::lround(cx)) + ',' + std::to_string(std::lround(cy)) + ';';
        item.erase("box");
    }
    std::string content = withoutBoxes.dump(-1, ' ', false, Json::error_handler_t::replace);
    const bool changed = content != lastContent_;
    const bool moved = positions != lastPositions_;
    if (!changed && !(moved && nowMs - lastSentMs_ >= kMoveIntervalMs)) {
        movePending_ = moved;
        return;
    }
    tessary_web_publish(state.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    lastContent_ = std::move(content);
    lastPositions_ = std::move(positions);
    lastSentMs_ = nowMs;
    movePending_ = false;
}

}  // namespace tessary::platform::web
