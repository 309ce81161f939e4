// Where the two buttons of a dialog are and which a touch answers: the first one given is drawn
// on the left, and a tap answers the button of the half of the row it falls in. The callers tell
// the buttons apart by their order ("Cancel" second), so a swap would answer the wrong question.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/text.h"
#include "tests/fakes.h"

namespace tessary {
namespace {

using platform::Bounds;
using platform::DisplayObject;

// The bounds of the dialog's object named `name`.
Bounds boundsOf(platform::Runtime& runtime, const std::string& name) {
    Bounds found{};
    bool seen = false;
    platform::forEachTopmostFirst(runtime.overlayLayer(), [&](DisplayObject& node) {
        if (node.name == name) {
            found = node.contentBounds();
            seen = true;
        }
        return !seen;
    });
    EXPECT_TRUE(seen) << name;
    return found;
}

// Where the label that reads `text` stands across its panel.
double labelX(platform::Runtime& runtime, const std::string& text) {
    double x = 0;
    bool seen = false;
    platform::forEachTopmostFirst(runtime.overlayLayer(), [&](DisplayObject& node) {
        if (node.kind() == platform::NodeKind::Text &&
            static_cast<platform::Text&>(node).text() == text) {
            x = node.x;
            seen = true;
        }
        return !seen;
    });
    EXPECT_TRUE(seen) << text;
    return x;
}

double middleX(const Bounds& b) {
    return (b.xMin + b.xMax) / 2;
}

TEST(AlertButtons, TheFirstIsDrawnOnTheLeftAndEachHalfAnswersItsOwn) {
    struct Tap {
        const char* where;
        double across;  // from the row's left edge, as a share of its width
        int answer;
    };
    for (const Tap& t : {Tap{"left quarter", 0.25, 1}, Tap{"near the left edge", 0.05, 1},
                         Tap{"right quarter", 0.75, 2}, Tap{"near the right edge", 0.95, 2}}) {
        SCOPED_TRACE(t.where);
        testing::TestRuntime rt;
        std::vector<int> answers;
        rt.runtime.alerts().show("", "Remove a letter? (100 coins)", {"OK", "Cancel"},
                                 [&](int b) { answers.push_back(b); });
        const Bounds first = boundsOf(rt.runtime, "alert-button:1");
        const Bounds second = boundsOf(rt.runtime, "alert-button:2");
        // The labels stand where their buttons are: "OK" left of "Cancel".
        EXPECT_LT(labelX(rt.runtime, "OK"), labelX(rt.runtime, "Cancel"));
        EXPECT_LT(middleX(first), middleX(second));

        // The row of buttons, found from both together; a tap at its height.
        const double left = std::min(first.xMin, second.xMin);
        const double right = std::max(first.xMax, second.xMax);
        const double y = (first.yMin + first.yMax) / 2;
        rt.tap(left + t.across * (right - left), y);
        EXPECT_EQ(answers, std::vector<int>{t.answer});
    }
}

}  // namespace
}  // namespace tessary
