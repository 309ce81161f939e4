#pragma once

// Values that belong to the build rather than to the game's logic. Each may be given by the build
// as a macro (CMake cache variables of the same name); otherwise a placeholder of the right form
// is used, good for test runs that reach no outside service.

#include <cstddef>
#include <string_view>

namespace tessary::buildsettings {

// The leaderboard category that `apple` builds submit the total score to: the application's
// reverse-domain identifier followed by ".topscores".
#ifdef TESSARY_LEADERBOARD_CATEGORY
inline constexpr std::string_view kLeaderboardCategory = TESSARY_LEADERBOARD_CATEGORY;
#else
inline constexpr std::string_view kLeaderboardCategory = "com.korvane.tessary.topscores";
#endif

// The analytics keys of the three targets that start analytics: 20 characters, A-Z and 0-9.
#ifdef TESSARY_ANALYTICS_KEY_APPLE
inline constexpr std::string_view kAnalyticsKeyApple = TESSARY_ANALYTICS_KEY_APPLE;
#else
inline constexpr std::string_view kAnalyticsKeyApple = "TESSARYAPPLE00000000";
#endif
#ifdef TESSARY_ANALYTICS_KEY_AMAZON
inline constexpr std::string_view kAnalyticsKeyAmazon = TESSARY_ANALYTICS_KEY_AMAZON;
#else
inline constexpr std::string_view kAnalyticsKeyAmazon = "TESSARYAMAZON0000000";
#endif
#ifdef TESSARY_ANALYTICS_KEY_GOOGLE
inline constexpr std::string_view kAnalyticsKeyGoogle = TESSARY_ANALYTICS_KEY_GOOGLE;
#else
inline constexpr std::string_view kAnalyticsKeyGoogle = "TESSARYGOOGLE0000000";
#endif

// Whether `key` has the form the analytics service accepts.
constexpr bool isAnalyticsKey(std::string_view key) {
    if (key.size() != 20) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}
static_assert(isAnalyticsKey(kAnalyticsKeyApple), "the apple analytics key must be 20 of A-Z0-9");
static_assert(isAnalyticsKey(kAnalyticsKeyAmazon), "the amazon analytics key must be 20 of A-Z0-9");
static_assert(isAnalyticsKey(kAnalyticsKeyGoogle), "the google analytics key must be 20 of A-Z0-9");
static_assert(kLeaderboardCategory.ends_with(".topscores"),
              "the leaderboard category ends with .topscores");

// The interstitial network's app id (24 lower-case hexadecimal digits) and app signature (40) of
// the three targets that start it.
#ifdef TESSARY_INTERSTITIAL_APP_ID_APPLE
inline constexpr std::string_view kInterstitialAppIdApple = TESSARY_INTERSTITIAL_APP_ID_APPLE;
#else
inline constexpr std::string_view kInterstitialAppIdApple = "0000000000000000000a0001";
#endif
#ifdef TESSARY_INTERSTITIAL_APP_ID_AMAZON
inline constexpr std::string_view kInterstitialAppIdAmazon = TESSARY_INTERSTITIAL_APP_ID_AMAZON;
#else
inline constexpr std::string_view kInterstitialAppIdAmazon = "0000000000000000000a0002";
#endif
#ifdef TESSARY_INTERSTITIAL_APP_ID_GOOGLE
inline constexpr std::string_view kInterstitialAppIdGoogle = TESSARY_INTERSTITIAL_APP_ID_GOOGLE;
#else
inline constexpr std::string_view kInterstitialAppIdGoogle = "0000000000000000000a0003";
#endif
#ifdef TESSARY_INTERSTITIAL_SIGNATURE_APPLE
inline constexpr std::string_view kInterstitialSignatureApple =
    TESSARY_INTERSTITIAL_SIGNATURE_APPLE;
#else
inline constexpr std::string_view kInterstitialSignatureApple =
    "00000000000000000000000000000000000a0001";
#endif
#ifdef TESSARY_INTERSTITIAL_SIGNATURE_AMAZON
inline constexpr std::string_view kInterstitialSignatureAmazon =
    TESSARY_INTERSTITIAL_SIGNATURE_AMAZON;
#else
inline constexpr std::string_view kInterstitialSignatureAmazon =
    "00000000000000000000000000000000000a0002";
#endif
#ifdef TESSARY_INTERSTITIAL_SIGNATURE_GOOGLE
inline constexpr std::string_view kInterstitialSignatureGoogle =
    TESSARY_INTERSTITIAL_SIGNATURE_GOOGLE;
#else
inline constexpr std::string_view kInterstitialSignatureGoogle =
    "00000000000000000000000000000000000a0003";
#endif

// The rewarded-video network's app ids: 9 decimal digits on `apple`, 24 lower-case hexadecimal
// digits on `google`.
#ifdef TESSARY_VIDEO_APP_ID_APPLE
inline constexpr std::string_view kVideoAppIdApple = TESSARY_VIDEO_APP_ID_APPLE;
#else
inline constexpr std::string_view kVideoAppIdApple = "000000001";
#endif
#ifdef TESSARY_VIDEO_APP_ID_GOOGLE
inline constexpr std::string_view kVideoAppIdGoogle = TESSARY_VIDEO_APP_ID_GOOGLE;
#else
inline constexpr std::string_view kVideoAppIdGoogle = "0000000000000000000b0003";
#endif

// The maker's static file host the news bulletin comes from: an http or https address ending
// in "/", to which the target's file path is appended. The placeholder's domain never resolves.
#ifdef TESSARY_NEWS_HOST
inline constexpr std::string_view kNewsHost = TESSARY_NEWS_HOST;
#else
inline constexpr std::string_view kNewsHost = "https://files.korvane.example/";
#endif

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
static_assert(isLowerHex(kInterstitialAppIdApple, 24), "interstitial app ids are 24 hex digits");
static_assert(isLowerHex(kInterstitialAppIdAmazon, 24), "interstitial app ids are 24 hex digits");
static_assert(isLowerHex(kInterstitialAppIdGoogle, 24), "interstitial app ids are 24 hex digits");
static_assert(isLowerHex(kInterstitialSignatureApple, 40),
              "interstitial app signatures are 40 hex digits");
static_assert(isLowerHex(kInterstitialSignatureAmazon, 40),
              "interstitial app signatures are 40 hex digits");
static_assert(isLowerHex(kInterstitialSignatureGoogle, 40),
              "interstitial app signatures are 40 hex digits");
static_assert(isDigits(kVideoAppIdApple, 9, false),
              "the apple rewarded-video app id is 9 decimal digits");
static_assert(isLowerHex(kVideoAppIdGoogle, 24),
              "the google rewarded-video app id is 24 hex digits");
static_assert(isNewsHost(kNewsHost), "the bulletin host is an http or https address ending in /");

// ---------------------------------------------------------------------------------------------
// The maker's outside pages (the options screen) and the store links (the rating prompt).

// The mailing-list service's sign-up form, one per target that has one (none on `nook` and on
// builds for no store): an http or https address.
#ifdef TESSARY_SIGNUP_FORM_APPLE
inline constexpr std::string_view kSignUpFormApple = TESSARY_SIGNUP_FORM_APPLE;
#else
inline constexpr std::string_view kSignUpFormApple = "https://lists.korvane.example/signup/ios";
#endif
#ifdef TESSARY_SIGNUP_FORM_AMAZON
inline constexpr std::string_view kSignUpFormAmazon = TESSARY_SIGNUP_FORM_AMAZON;
#else
inline constexpr std::string_view kSignUpFormAmazon = "https://lists.korvane.example/signup/amazon";
#endif
#ifdef TESSARY_SIGNUP_FORM_GOOGLE
inline constexpr std::string_view kSignUpFormGoogle = TESSARY_SIGNUP_FORM_GOOGLE;
#else
inline constexpr std::string_view kSignUpFormGoogle = "https://lists.korvane.example/signup/google";
#endif
#ifdef TESSARY_SIGNUP_FORM_WINDOWS
inline constexpr std::string_view kSignUpFormWindows = TESSARY_SIGNUP_FORM_WINDOWS;
#else
inline constexpr std::string_view kSignUpFormWindows =
    "https://lists.korvane.example/signup/windows";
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

// The store details the rating popup is given: the app's numeric id on `apple` (9 digits), its
// EAN on `nook` (13 digits), its package name on `amazon` and `google` (reverse-domain, lower
// case), and on `windows` the address of its page in the phone store's web catalogue, naming the
// app by its GUID in the query key "appid".
#ifdef TESSARY_STORE_APP_ID_APPLE
inline constexpr std::string_view kStoreAppIdApple = TESSARY_STORE_APP_ID_APPLE;
#else
inline constexpr std::string_view kStoreAppIdApple = "000000001";
#endif
#ifdef TESSARY_STORE_EAN_NOOK
inline constexpr std::string_view kStoreEanNook = TESSARY_STORE_EAN_NOOK;
#else
inline constexpr std::string_view kStoreEanNook = "0000000000001";
#endif
#ifdef TESSARY_PACKAGE_NAME_AMAZON
inline constexpr std::string_view kPackageNameAmazon = TESSARY_PACKAGE_NAME_AMAZON;
#else
inline constexpr std::string_view kPackageNameAmazon = "com.korvane.tessary.amazon";
#endif
#ifdef TESSARY_PACKAGE_NAME_GOOGLE
inline constexpr std::string_view kPackageNameGoogle = TESSARY_PACKAGE_NAME_GOOGLE;
#else
inline constexpr std::string_view kPackageNameGoogle = "com.korvane.tessary";
#endif
#ifdef TESSARY_STORE_PAGE_WINDOWS
inline constexpr std::string_view kStorePageWindows = TESSARY_STORE_PAGE_WINDOWS;
#else
inline constexpr std::string_view kStorePageWindows =
    "https://store.korvane.example/app?appid=00000000-0000-0000-0000-000000000001";
#endif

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
static_assert(isWebAddress(kSignUpFormApple) && isWebAddress(kSignUpFormAmazon) &&
                  isWebAddress(kSignUpFormGoogle) && isWebAddress(kSignUpFormWindows),
              "the sign-up forms are http or https addresses");
static_assert(isTwitterHandle(kTwitterHandle),
              "the Twitter handle is 1 to 15 letters, digits or _, without @");
static_assert(isWebAddress(kTwitterPage) && kTwitterPage.ends_with(kTwitterHandle),
              "the Twitter profile page is a web address ending in the handle");
static_assert(isDigits(kFacebookPageId, 12, false), "the Facebook page id is 12 decimal digits");
static_assert(isWebAddress(kFacebookPage) && kFacebookPage.ends_with(kFacebookPageId),
              "the Facebook page is a web address ending in the page id");
static_assert(isDigits(kStoreAppIdApple, 9, false), "the apple store app id is 9 decimal digits");
static_assert(isDigits(kStoreEanNook, 13, false), "the nook EAN is 13 decimal digits");
static_assert(isPackageName(kPackageNameAmazon) && isPackageName(kPackageNameGoogle),
              "package names are reverse-domain and lower case");
static_assert(isWebAddress(kStorePageWindows) && namesAppByGuid(kStorePageWindows),
              "the windows store page names the app by its GUID in the query key appid");

}  // namespace tessary::buildsettings
