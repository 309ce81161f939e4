#include "platform/alert.h"

#include <sstream>

#include "platform/trace.h"

namespace tessary::platform {

namespace {

constexpr Color kPanel{250, 246, 238, 255};
constexpr Color kTitle{40, 36, 32, 255};
constexpr Color kMessage{70, 64, 58, 255};
constexpr Color kButton{0, 105, 200, 255};
constexpr Color kDivider{200, 192, 180, 255};
constexpr double kButtonHeight = 40;
constexpr double kPadding = 14;

// Breaks `text` into lines no wider than `maxWidth`, joined with "|".
std::string wrap(const TextStyles& styles, const std::string& text, double maxWidth) {
    auto style = styles.find(Alerts::kStyle);
    if (!style) return text;
    std::istringstream words(text);
    std::string word, line, result;
    const auto widthOf = [&](const std::string& s) { return Text(style, s, 0, {}).width(); };
    while (words >> word) {
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && widthOf(candidate) > maxWidth) {
            result += (result.empty() ? "" : "|") + line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) result += (result.empty() ? "" : "|") + line;
    return result;
}

}  // namespace

void Alerts::setContentSize(double width, double height) {
    width_ = width;
    height_ = height;
}

void Alerts::show(std::string title, std::string message, std::vector<std::string> buttons,
                  Callback done) {
    queue_.push_back({std::move(title), std::move(message), std::move(buttons), std::move(done)});
    if (queue_.size() == 1) showFront();
}

void Alerts::showFront() {
    if (visual_) visual_->removeSelf();
    visual_.reset();
    buttons_.clear();
    pressed_ = 0;
    if (queue_.empty()) return;
    const Dialog& dialog = queue_.front();
    trace_.write(
        "alert",
        {{"title", dialog.title}, {"message", dialog.message}, {"buttons", dialog.buttons}});

    visual_ = newGroup(layer_);
    visual_->name = "alert";
    auto dim = newRect(*visual_, width_ / 2, height_ / 2, width_ * 1.2, height_ * 1.2);
    dim->tint = {0, 0, 0, 255};
    dim->alpha = 0.45;

    const double panelWidth = width_ * 0.82;
    const double textWidth = panelWidth - 2 * kPadding;
    Group content;
    auto title = styles_.create(content, kStyle, 0, 0, wrap(styles_, dialog.title, textWidth), 0,
                                {TextAlign::Center, TextAlign::Center, kTitle});
    auto message = styles_.create(content, kStyle, 0, 0, wrap(styles_, dialog.message, textWidth),
                                  0, {TextAlign::Center, TextAlign::Center, kMessage});
    message->xScale = message->yScale = 0.85;
    const double titleHeight = dialog.title.empty() ? 0 : title->height();
    const double messageHeight = dialog.message.empty() ? 0 : message->height() * 0.85;
    const bool stacked = dialog.buttons.size() > 2;
    const double buttonsHeight =
        kButtonHeight *
        static_cast<double>(stacked ? dialog.buttons.size() : (dialog.buttons.empty() ? 0 : 1));
    const double panelHeight = kPadding * 2 + titleHeight +
                               (titleHeight > 0 && messageHeight > 0 ? 6 : 0) + messageHeight + 10 +
                               buttonsHeight;

    auto panel = newGroup(*visual_);
    panel->x = width_ / 2;
    panel->y = height_ / 2;
    auto back = newRect(*panel, 0, 0, panelWidth, panelHeight);
    back->tint = kPanel;
    double y = -panelHeight / 2 + kPadding;
    if (titleHeight > 0) {
        title->y = y + titleHeight / 2;
        panel->insert(title);
        y += titleHeight + 6;
    }
    if (messageHeight > 0) {
        message->y = y + messageHeight / 2;
        panel->insert(message);
        y += messageHeight;
    }
    y = panelHeight / 2 - buttonsHeight;
    const std::size_t count = dialog.buttons.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double bw = stacked || count == 1 ? panelWidth : panelWidth / 2;
        const double bx = stacked || count == 1 ? 0 : (i == 0 ? -panelWidth / 4 : panelWidth / 4);
        const double by =
            stacked ? y + kButtonHeight * (static_cast<double>(i) + 0.5) : y + kButtonHeight / 2;
        auto line = newRect(*panel, bx, by - kButtonHeight / 2, bw, 1);
        line->tint = kDivider;
        auto hit = newRect(*panel, bx, by, bw, kButtonHeight);
        hit->tint = kPanel;
        hit->name = "alert-button:" + std::to_string(i + 1);
        styles_.create(*panel, kStyle, bx, by, dialog.buttons[i], 0,
                       {TextAlign::Center, TextAlign::Center, kButton});
        buttons_.push_back(hit);
    }
}

bool Alerts::press(int index) {
    if (queue_.empty() || index < 1 || index > static_cast<int>(queue_.front().buttons.size()))
        return false;
    answer(index);
    return true;
}

bool Alerts::closeWithoutButton() {
    if (queue_.empty()) return false;
    answer(0);
    return true;
}

void Alerts::answer(int button) {
    Dialog dialog = std::move(queue_.front());
    queue_.pop_front();
    trace_.write("alert-answer", {{"button", button}});
    showFront();
    if (dialog.done) dialog.done(button);
}

bool Alerts::handleTouch(const TouchEvent& event) {
    if (queue_.empty()) return false;
    const auto buttonAt = [&](Point p) {
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i]->contentBounds().contains(p)) return static_cast<int>(i) + 1;
        return 0;
    };
    if (event.phase == TouchPhase::Began) pressed_ = buttonAt(event.point);
    if (event.phase == TouchPhase::Cancelled) pressed_ = 0;
    if (event.phase == TouchPhase::Ended) {
        const int button = buttonAt(event.point);
        if (button != 0 && button == pressed_) answer(button);
        pressed_ = 0;
    }
    return true;
}

}  // namespace tessary::platform
