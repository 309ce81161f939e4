#pragma once

#include <string>
#include <variant>

namespace tessary::platform {

// A stored value: absent, a boolean, a number (double; the game stores whole numbers) or a string.
class Value {
  public:
    Value() = default;
    Value(bool b) : v_(b) {}    // NOLINT(google-explicit-constructor): values read like literals
    Value(double d) : v_(d) {}  // NOLINT
    Value(int i) : v_(static_cast<double>(i)) {}        // NOLINT
    Value(long long i) : v_(static_cast<double>(i)) {}  // NOLINT
    Value(std::string s) : v_(std::move(s)) {}          // NOLINT
    Value(const char* s) : v_(std::string(s)) {}        // NOLINT

    bool isAbsent() const { return std::holds_alternative<std::monostate>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }

    // The flag rule: absent and false are not set; everything else (0 and "" included) is set.
    bool isSet() const { return !isAbsent() && !(isBool() && !std::get<bool>(v_)); }
    // The number held, or `fallback` for anything else.
    double number(double fallback = 0) const {
        return isNumber() ? std::get<double>(v_) : fallback;
    }
    bool boolean() const { return isBool() && std::get<bool>(v_); }
    const std::string& string() const {
        static const std::string empty;
        return isString() ? std::get<std::string>(v_) : empty;
    }

    friend bool operator==(const Value&, const Value&) = default;

  private:
    std::variant<std::monostate, bool, double, std::string> v_;
};

}  // namespace tessary::platform
