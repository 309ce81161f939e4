#include "platform/headless/runner.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/dump.h"
#include "platform/storage.h"

namespace tessary::platform::headless {

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

}  // namespace

Status runCommand(const ScriptCommand& c, Runtime& runtime, Driver& driver,
                  const std::string& source) {
    const auto fail = [&](const std::string& why) {
        return Status::error(source + ":" + std::to_string(c.line) + ": " + why);
    };
    const auto point = [&](std::size_t i) { return Point{c.number(i), c.number(i + 1)}; };
    if (c.verb == "wait") {
        driver.advance(c.number(0));
    } else if (c.verb == "tap") {
        runtime.touch(TouchPhase::Began, point(0));
        runtime.touch(TouchPhase::Ended, point(0));
    } else if (c.verb == "tap-id") {
        DisplayObject* target = findByName(runtime, c.args[0]);
        if (target == nullptr) return fail("no visible object named '" + c.args[0] + "'");
        const Bounds b = target->contentBounds();
        const Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        runtime.touch(TouchPhase::Began, centre);
        runtime.touch(TouchPhase::Ended, centre);
    } else if (c.verb == "press") {
        runtime.touch(TouchPhase::Began, point(0));
    } else if (c.verb == "move") {
        runtime.touch(TouchPhase::Moved, point(0));
    } else if (c.verb == "release") {
        runtime.touch(TouchPhase::Ended, point(0));
    } else if (c.verb == "cancel") {
        runtime.touch(TouchPhase::Cancelled, {});
    } else if (c.verb == "drag") {
        const Point from = point(0), to = point(2);
        const double ms = c.number(4);
        runtime.touch(TouchPhase::Began, from);
        const int steps = std::max(1, static_cast<int>(std::ceil(ms / kFrameMs)));
        for (int i = 1; i <= steps; ++i) {
            driver.advance(ms / steps);
            const double f = static_cast<double>(i) / steps;
            runtime.touch(TouchPhase::Moved,
                          {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        runtime.touch(TouchPhase::Ended, to);
    } else if (c.verb == "alert") {
        if (!runtime.alerts().isOpen()) return fail("no alert is open");
        if (!runtime.alerts().press(static_cast<int>(c.number(0))))
            return fail("the open alert has no button " + c.args[0]);
        runtime.settle();
    } else if (c.verb == "alert-close") {
        if (!runtime.alerts().closeWithoutButton()) return fail("no alert is open");
        runtime.settle();
    } else if (c.verb == "key") {
        const std::string name = canonicalKeyName(c.args[0]);
        runtime.deliverKey({name, true});
        runtime.deliverKey({name, false});
    } else if (c.verb == "suspend") {
        runtime.deliverAppEvent(AppEvent::Suspend);
    } else if (c.verb == "resume") {
        runtime.deliverAppEvent(AppEvent::Resume);
    } else if (c.verb == "exit") {
        // The system ends the game: the run stops here and delivers the exit event as it ends.
        runtime.requestExit();
    } else if (c.verb == "screenshot") {
        if (Status s = driver.screenshot(c.args[0]); !s)
            return fail("screenshot failed: " + s.message());
    } else if (c.verb == "dump") {
        std::ofstream out(c.args[0], std::ios::binary);
        out << dumpState(runtime).dump(1, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
        // Closed before the check: the last bytes reach the file only then.
        out.close();
        if (!out) return fail("cannot write " + c.args[0]);
    }
    runtime.dirty = true;
    return Status::ok();
}

Status runScript(const std::vector<ScriptCommand>& script, Runtime& runtime, Driver& driver,
                 const std::string& source) {
    for (const ScriptCommand& command : script) {
        if (runtime.exitRequested() || driver.ended() || stopSignal() != 0) break;
        if (Status s = runCommand(command, runtime, driver, source); !s) {
            std::cerr << "tessary: " << s.message() << '\n';
            runtime.trace().write("fatal", {{"message", s.message()}});
            return s;
        }
    }
    return Status::ok();
}

Result<std::vector<ScriptCommand>> loadScript(const std::string& file) {
    // A folder opens as a stream and reads as nothing: it would pass for an empty script. A
    // pipe is read like a file (a script may come from another program).
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return Status::error(file + ": is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::error(file + ": cannot be read");
    // A device or a pipe without end is cut off at the limit, not read until memory runs out.
    auto text = readBounded(in, file, kMaxScriptBytes);
    if (!text) return text.error();
    return parseScript(*text, file);
}

void HeadlessDriver::advance(double ms) {
    // Whole frames, counted: a time so large that adding a frame no longer changes it still ends.
    const double start = now_;
    const double target = now_ + ms;
    const auto frames = static_cast<long long>(std::ceil(ms / kFrameMs - 1e-9));
    for (long long i = 1; i <= frames && !runtime_.exitRequested() && stopSignal() == 0; ++i) {
        // The virtual clock stands still while a request is out; the completion lands on the
        // next frame.
        while (runtime_.http().pending() && stopSignal() == 0)
            runtime_.http().waitForAny(100);
        now_ = i == frames ? target : start + static_cast<double>(i) * kFrameMs;
        // The runtime moves the clock itself, to each timer's due time and then to the frame's
        // end, so that the trace shows when a timer was due, not the frame it fell in.
        runtime_.advanceTo(now_);
        clock_.advanceTo(now_);
    }
}

namespace {

volatile std::sig_atomic_t stopSignal_ = 0;

extern "C" void onStopSignal(int signal) {
    stopSignal_ = signal;
}

}  // namespace

void installStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

int stopSignal() {
    return stopSignal_;
}

}  // namespace tessary::platform::headless
