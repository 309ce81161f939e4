#pragma once

// The whole game on the recording platform, for the menu screens' tests: started as at launch,
// driven by touches, keys and time, and read back through the display tree and the trace.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "code/app.h"
#include "platform/dump.h"
#include "tests/content_fixture.h"
#include "tests/fakes.h"
#include "tests/files.h"

namespace tessary::testing {

class MenuGame : public ::testing::Test {
  protected:
    // Starts a fresh game of `target` on a device of `width` x `height` pixels.
    void start(const std::string& target = "none", int width = 640, int height = 1136) {
        platform::DeviceInfo device;
        device.target = targetNamed(target);
        device.pixelWidth = width;
        device.pixelHeight = height;
        test_ = std::make_unique<TestRuntime>(device);
        traceFrom_ = mixerFrom_ = eventFrom_ = 0;
        beforeStart();
        options_.target = device.target;
        options_.dataDir = (folder_ / ("data" + std::to_string(dataNumber_))).string();
        options_.contentDir = content_.dir().string();
        app_ = std::make_unique<Tessary>(test_->runtime, options_);
        ASSERT_TRUE(app_->start().isOk());
        test_->runtime.settle();
        test_->runtime.deliverAppEvent(platform::AppEvent::Start);
    }
    // A later start on the same data: the first one's game is gone first.
    void restart(const std::string& target = "none") {
        app_.reset();
        test_.reset();
        start(target);
    }
    // The next start begins on an empty data folder: a fresh installation.
    void newData() { ++dataNumber_; }
    void TearDown() override {
        app_.reset();
        test_.reset();
    }
    // Lets a test prepare or swap a back-end service before the game starts.
    virtual void beforeStart() {}

    platform::Runtime& runtime() { return test_->runtime; }
    Tessary& app() { return *app_; }
    Settings& settings() { return app_->settings(); }
    const std::string& scene() { return runtime().scenes().currentName(); }

    void wait(double ms) { test_->wait(ms); }
    // Skips the first build's opening animation and welcome, and stands on the menu.
    void toReadyMenu() {
        wait(2100);
        if (runtime().alerts().isOpen()) runtime().alerts().closeWithoutButton();
        wait(100);
    }
    void go(const std::string& name) {
        runtime().scenes().gotoScene(name);
        runtime().settle();
    }

    platform::DisplayObject* find(const std::string& name) {
        return platform::findByName(runtime(), name);
    }
    platform::Point centreOf(const std::string& name) {
        platform::DisplayObject* object = find(name);
        EXPECT_NE(object, nullptr) << "no visible object named " << name;
        if (object == nullptr) return {-1000, -1000};
        const platform::Bounds b = object->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    // The current screen's topmost image drawn from `file`, a shown one rather than a hidden
    // one; null when there is none.
    std::shared_ptr<platform::Image> image(const std::string& file) {
        std::shared_ptr<platform::Image> shown, any;
        platform::Scene* current = runtime().scenes().current();
        if (current == nullptr) return nullptr;
        platform::forEachTopmostFirst(current->view(), [&](platform::DisplayObject& node) {
            if (node.kind() != platform::NodeKind::Image ||
                static_cast<platform::Image&>(node).file != file)
                return true;
            auto image = std::static_pointer_cast<platform::Image>(node.shared_from_this());
            if (!any) any = image;
            if (!shown && node.effectivelyVisible()) shown = image;
            return true;
        });
        return shown ? shown : any;
    }
    void touch(platform::TouchPhase phase, platform::Point p) { runtime().touch(phase, p); }
    void tap(platform::Point p) {
        touch(platform::TouchPhase::Began, p);
        touch(platform::TouchPhase::Ended, p);
    }
    void tap(const std::string& name) { tap(centreOf(name)); }
    void key(const std::string& name) {
        runtime().deliverKey({name, true});
        runtime().deliverKey({name, false});
    }

    const platform::Alerts::Dialog* alert() {
        return runtime().alerts().isOpen() ? &runtime().alerts().queue().front() : nullptr;
    }
    void answer(int button) {
        ASSERT_TRUE(runtime().alerts().press(button));
        runtime().settle();
    }

    // Every trace line of one kind since the last `clearTrace`, without its kind.
    std::vector<nlohmann::json> traced(const std::string& ev) {
        std::vector<nlohmann::json> lines;
        std::istringstream in(runtime().trace().recent().substr(traceFrom_));
        for (std::string line; std::getline(in, line);) {
            nlohmann::json j = nlohmann::json::parse(line);
            if (j["ev"] != ev) continue;
            j.erase("ev");
            lines.push_back(j);
        }
        return lines;
    }
    // The names of the sounds played since the last `clearTrace` ("click" for
    // "sounds/click.wav"), from whichever back-end the target plays them with.
    std::vector<std::string> sounds() {
        std::vector<std::string> names;
        for (const FakeSounds* backend : {test_->sounds, test_->eventSounds}) {
            const std::size_t from = backend == test_->sounds ? mixerFrom_ : eventFrom_;
            for (std::size_t i = from; i < backend->played.size(); ++i) {
                const std::string& file = backend->played[i];
                const std::size_t slash = file.rfind('/') + 1;
                names.push_back(file.substr(slash, file.rfind('.') - slash));
            }
        }
        return names;
    }
    void clearTrace() {
        traceFrom_ = runtime().trace().recent().size();
        mixerFrom_ = test_->sounds->played.size();
        eventFrom_ = test_->eventSounds->played.size();
    }

    ContentFixture content_;
    const TempDir folder_{"tessary-menus-"};
    platform::Options options_;
    std::unique_ptr<TestRuntime> test_;
    std::unique_ptr<Tessary> app_;
    int dataNumber_ = 0;
    std::size_t traceFrom_ = 0;
    std::size_t mixerFrom_ = 0;
    std::size_t eventFrom_ = 0;
};

}  // namespace tessary::testing
