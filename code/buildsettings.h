#pragma once

// Values that belong to the build rather than to the game's logic. Each may be given by the build
// as a macro (CMake cache variables of the same name); otherwise a placeholder of the right form
// is used, good for test runs that reach no outside service. The values of one target (its keys,
// ids and store details) are with that target's row in code/targets.h; here are the ones every
// target shares, and the forms a value must have.

#include <cstddef>
#include <string_view>

namespace tessary::buildsettings {

// The leaderboard category that the targets with the leaderboard submit the total score to: the
// application's reverse-domain identifier followed by ".topscores".
#ifdef TESSARY_LEADERBOARD_CATEGORY
inline constexpr std::string_view kLeaderboardCategory = TESSARY_LEADERBOARD_CATEGORY;
#else
inline constexpr std::string_view kLeaderboardCategory = "com.korvane.tessary.topscores";
#endif

// The maker's static file host the news bulletin comes from: an http or https address ending
// in "/", to which the target's file path is appended. The placeholder's domain never resolves.
#ifdef TESSARY_NEWS_HOST
inline constexpr std::string_view kNewsHost = TESSARY_NEWS_HOST;
#else
inline constexpr std::string_view kNewsHost = "https://files.korvane.example/";
#endif

// The maker's Twitter account name (1 to 15 letters, digits or "_", no "@") and its profile page,
// a web address ending in that name.
#ifdef TESSARY_TWITTER_HANDLE
inline constexpr std::string_view kTwitterHandle = TESSARY_TWITTER_HANDLE;
#else
inline constexpr std::string_view kTwitterHandle = "korvanegames";
#endif
#ifdef TESSARY_TWITTER_PAGE
inline constexpr std::string_view kTwitterPage = TESSARY_TWITTER_PAGE;
#else
inline constexpr std::string_view kTwitterPage = "https://twitter.korvane.example/korvanegames";
#endif

// The maker's Facebook page id (12 decimal digits) and the page on the mobile web site, a web
// address ending in that id.
#ifdef TESSARY_FACEBOOK_PAGE_ID
inline constexpr std::string_view kFacebookPageId = TESSARY_FACEBOOK_PAGE_ID;
#else
inline constexpr std::string_view kFacebookPageId = "000000000001";
#endif
#ifdef TESSARY_FACEBOOK_PAGE
inline constexpr std::string_view kFacebookPage = TESSARY_FACEBOOK_PAGE;
#else
inline constexpr std::string_view kFacebookPage = "https://m.facebook.korvane.example/000000000001";
#endif

// ---------------------------------------------------------------------------------------------
// The forms of the values.

// Whether `key` has the form the analytics service accepts.
constexpr bool isAnalyticsKey(std::string_view key) {
    if (key.size() != 20) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}
// Whether `s` is exactly `length` characters, each a decimal digit or, with `hex`, one of a-f.
constexpr bool isDigits(std::string_view s, std::size_t length, bool hex) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) return false;
    return true;
}
constexpr bool isLowerHex(std::string_view s, std::size_t length) {
    return isDigits(s, length, true);
}
constexpr bool isNewsHost(std::string_view host) {
    const bool web = host.starts_with("https://") || host.starts_with("http://");
    const std::size_t schemeEnd = host.find("//") + 2;
    if (!web || host.size() <= schemeEnd + 1 || !host.ends_with('/')) return false;
    for (char c : host)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}
// An http or https address with something after the scheme and no blanks or control characters.
constexpr bool isWebAddress(std::string_view address) {
    std::size_t rest = 0;
    if (address.starts_with("https://"))
        rest = 8;
    else if (address.starts_with("http://"))
        rest = 7;
    else
        return false;
    if (address.size() <= rest) return false;
    for (char c : address)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}
constexpr bool isTwitterHandle(std::string_view handle) {
    if (handle.empty() || handle.size() > 15) return false;
    for (char c : handle)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}
constexpr bool isPackageName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    bool dotted = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '.') {
            if (name[i + 1] == '.') return false;
            dotted = true;
        } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return dotted;
}
// A GUID: hexadecimal groups of 8, 4, 4, 4 and 12 joined by "-".
constexpr bool isGuid(std::string_view guid) {
    if (guid.size() != 36) return false;
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const char c = guid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex) return false;
    }
    return true;
}
constexpr bool namesAppByGuid(std::string_view address) {
    const std::size_t key = address.find("appid=");
    if (key == std::string_view::npos || key == 0) return false;
    const char before = address[key - 1];
    return (before == '?' || before == '&') && isGuid(address.substr(key + 6, 36));
}
static_assert(kLeaderboardCategory.ends_with(".topscores"),
              "the leaderboard category ends with .topscores");
static_assert(isNewsHost(kNewsHost), "the bulletin host is an http or https address ending in /");
static_assert(isTwitterHandle(kTwitterHandle),
              "the Twitter handle is 1 to 15 letters, digits or _, without @");
static_assert(isWebAddress(kTwitterPage) && kTwitterPage.ends_with(kTwitterHandle),
              "the Twitter profile page is a web address ending in the handle");
static_assert(isDigits(kFacebookPageId, 12, false), "the Facebook page id is 12 decimal digits");
static_assert(isWebAddress(kFacebookPage) && kFacebookPage.ends_with(kFacebookPageId),
              "the Facebook page is a web address ending in the page id");

}  // namespace tessary::buildsettings
