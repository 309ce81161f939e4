#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/text.h"

namespace tessary::platform {

class Trace;

// Non-blocking modal dialogs drawn over the content area. One is shown at a time; later ones wait
// in turn. While one is open it takes every touch. The callback hears the 1-based index of the
// pressed button, or 0 when the dialog was closed without one.
class Alerts {
  public:
    using Callback = std::function<void(int button)>;
    static constexpr const char* kStyle = "alert";  // the text style the dialogs are drawn with

    Alerts(Group& layer, const TextStyles& styles, Trace& trace)
        : layer_(layer), styles_(styles), trace_(trace) {}

    void setContentSize(double width, double height);
    void show(std::string title, std::string message, std::vector<std::string> buttons,
              Callback done);

    bool isOpen() const { return !queue_.empty(); }
    struct Dialog {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        Callback done;
    };
    const std::deque<Dialog>& queue() const { return queue_; }

    // Presses button `index` (1-based) of the open dialog; false when there is no such button.
    bool press(int index);
    // Closes the open dialog without a button; false when none is open.
    bool closeWithoutButton();
    // The touch interceptor: swallows every touch while a dialog is open.
    bool handleTouch(const TouchEvent& event);

  private:
    void showFront();
    void answer(int button);

    Group& layer_;
    const TextStyles& styles_;
    Trace& trace_;
    double width_ = 320;
    double height_ = 480;
    std::deque<Dialog> queue_;
    std::shared_ptr<Group> visual_;
    std::vector<std::shared_ptr<DisplayObject>> buttons_;
    int pressed_ = 0;
};

}  // namespace tessary::platform
