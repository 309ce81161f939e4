#include "platform/alert.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/trace.h"

namespace tessary::platform {

namespace {

constexpr Color kPanel{250, 246, 238, 255};
constexpr Color kTitle{40, 36, 32, 255};
constexpr Color kMessage{70, 64, 58, 255};
constexpr Color kButton{0, 105, 200, 255};
constexpr Color kDivider{200, 192, 180, 255};
constexpr double kPanelShare = 0.82;  // of the content width
constexpr double kScreenMargin = 10;  // the least room between the box and the screen's edges
constexpr double kButtonHeight = 40;  // a button of one line; each further line adds one height
constexpr double kButtonPadding = 8;  // between a label and its button's edges
constexpr double kPadding = 14;
constexpr double kTitleGap = 6;
constexpr double kMessageGap = 10;
constexpr double kMessageScale = 0.85;
// A label may shrink this far to keep two buttons side by side; beyond it the buttons stack.
constexpr double kLeastLabelScale = 0.8;

double widthOf(const std::shared_ptr<const TextStyle>& style, const std::string& s) {
    return Text(style, s, 0, {}).width();
}

// Breaks `text` into lines no wider than `maxWidth`, joined with "|": at blanks where it can; a
// word too wide for a line of its own (an address, say) fills the line it starts on and goes on
// in the next ones, broken between any two characters.
std::string wrap(const TextStyles& styles, const std::string& text, double maxWidth) {
    auto style = styles.find(Alerts::kStyle);
    if (!style) return text;
    std::istringstream words(text);
    std::string word, line, result;
    const auto flush = [&] {
        if (!line.empty()) result += (result.empty() ? "" : "|") + line;
        line.clear();
    };
    while (words >> word) {
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (widthOf(style, candidate) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (widthOf(style, word) <= maxWidth) {
            flush();
            line = word;
            continue;
        }
        if (!line.empty()) line += ' ';
        for (char c : word) {
            if (!line.empty() && widthOf(style, line + c) > maxWidth) {
                if (line.back() == ' ') line.pop_back();
                flush();
            }
            line += c;
        }
    }
    flush();
    return result;
}

// An even whole number at most `v`, so that a box of that size centred on a whole unit has its
// edges on whole units: lines drawn along them stay crisp and nothing sticks out by a pixel.
double evenFloor(double v) {
    return 2 * std::floor(v / 2);
}
double evenCeil(double v) {
    return 2 * std::ceil(v / 2);
}

// A button's label as drawn: its lines and the scale that makes them fit.
struct Label {
    std::string text;
    double scale = 1;
    int lines = 1;
};

// The label at full size when it fits `room`, else shrunk as far as `leastScale`, else wrapped
// at full size.
Label fitLabel(const TextStyles& styles, const std::string& text, double room, double leastScale) {
    auto style = styles.find(Alerts::kStyle);
    if (!style) return {text, 1, 1};
    const double width = widthOf(style, text);
    if (width <= room) return {text, 1, 1};
    if (width * leastScale <= room) return {text, room / width, 1};
    Label label{wrap(styles, text, room), 1, 1};
    label.lines = 1 + static_cast<int>(std::count(label.text.begin(), label.text.end(), '|'));
    return label;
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

    const double panelWidth = evenFloor(width_ * kPanelShare);
    const double textWidth = panelWidth - 2 * kPadding;
    Group content;
    auto title = styles_.create(content, kStyle, 0, 0, wrap(styles_, dialog.title, textWidth), 0,
                                {TextAlign::Center, TextAlign::Center, kTitle});
    auto message = styles_.create(content, kStyle, 0, 0, wrap(styles_, dialog.message, textWidth),
                                  0, {TextAlign::Center, TextAlign::Center, kMessage});
    message->xScale = message->yScale = kMessageScale;
    const double titleHeight = dialog.title.empty() ? 0 : title->height();
    const double messageHeight = dialog.message.empty() ? 0 : message->height() * kMessageScale;

    // Two buttons share a row while both labels fit their halves, shrunk a little if need be;
    // otherwise every button takes a row of its own, its label wrapped when it is too long.
    const std::size_t count = dialog.buttons.size();
    bool sideBySide = count == 2;
    std::vector<Label> labels;
    if (sideBySide) {
        for (const std::string& text : dialog.buttons) {
            labels.push_back(
                fitLabel(styles_, text, panelWidth / 2 - 2 * kButtonPadding, kLeastLabelScale));
            sideBySide = sideBySide && labels.back().lines == 1;
        }
    }
    if (!sideBySide) {
        labels.clear();
        for (const std::string& text : dialog.buttons)
            labels.push_back(
                fitLabel(styles_, text, panelWidth - 2 * kButtonPadding, kLeastLabelScale));
    }
    std::vector<double> rowHeights;  // one row for side-by-side buttons, else one a button
    for (const Label& label : labels) {
        const double height = kButtonHeight * label.lines;
        if (sideBySide && !rowHeights.empty())
            rowHeights.back() = std::max(rowHeights.back(), height);
        else
            rowHeights.push_back(height);
    }
    double buttonsHeight = 0;
    for (double h : rowHeights)
        buttonsHeight += h;
    const double panelHeight = evenCeil(kPadding * 2 + titleHeight +
                                        (titleHeight > 0 && messageHeight > 0 ? kTitleGap : 0) +
                                        messageHeight + kMessageGap + buttonsHeight);

    auto panel = newGroup(*visual_);
    panel->x = width_ / 2;
    panel->y = height_ / 2;
    // A box taller than the screen allows is drawn smaller as a whole, so that it never leaves it.
    const double room = height_ - 2 * kScreenMargin;
    if (panelHeight > room) panel->xScale = panel->yScale = room / panelHeight;
    auto back = newRect(*panel, 0, 0, panelWidth, panelHeight);
    back->tint = kPanel;
    double y = -panelHeight / 2 + kPadding;
    if (titleHeight > 0) {
        title->y = y + titleHeight / 2;
        panel->insert(title);
        y += titleHeight + kTitleGap;
    }
    if (messageHeight > 0) {
        message->y = y + messageHeight / 2;
        panel->insert(message);
    }

    // Buttons: a divider along the top of each row and between side-by-side buttons; the hit
    // areas are not drawn, so that they cover no divider.
    const double left = -panelWidth / 2;
    double rowTop = panelHeight / 2 - buttonsHeight;
    const auto divider = [&](double x, double y, double w, double h) {
        newRect(*panel, x, y, w, h)->tint = kDivider;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t row = sideBySide ? 0 : i;
        const double rowHeight = rowHeights[row];
        const double bw = sideBySide ? panelWidth / 2 : panelWidth;
        const double bx = left + bw * (sideBySide ? static_cast<double>(i) + 0.5 : 0.5);
        const double by = rowTop + rowHeight / 2;
        if (!sideBySide || i == 0) divider(0, rowTop + 0.5, panelWidth, 1);
        if (sideBySide && i == 1) divider(0.5, by, 1, rowHeight);
        auto hit = newRect(*panel, bx, by, bw, rowHeight);
        hit->alpha = 0;
        hit->hitTestable = true;
        hit->name = "alert-button:" + std::to_string(i + 1);
        auto label = styles_.create(*panel, kStyle, bx, by, labels[i].text, 0,
                                    {TextAlign::Center, TextAlign::Center, kButton});
        label->xScale = label->yScale = labels[i].scale;
        buttons_.push_back(hit);
        if (!sideBySide) rowTop += rowHeight;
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
