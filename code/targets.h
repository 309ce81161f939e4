#pragma once

// The game's choices per build target, one row per target, with the values of the build that
// belong to one target (keys, ids, store details). Everything the game does differently on one
// store reads its row here. The platform's own facts of a target (its name, its store kind,
// the back key) are in platform/target.h.

#include <string_view>

#include "code/buildsettings.h"
#include "platform/target.h"

namespace tessary {

namespace buildsettings {

// The values of each target that has them. Analytics keys: 20 characters, A-Z and 0-9.
// Interstitial app ids: 24 lower-case hexadecimal digits, signatures 40. Rewarded-video app ids:
// 9 decimal digits on `apple`, 24 lower-case hexadecimal digits on `google`. Store details: the
// numeric app id on `apple` (9 digits), the EAN on `nook` (13 digits), the package name on the
// Android stores (reverse-domain, lower case), and on `windows` the address of the app's page in
// the phone store's web catalogue, naming the app by its GUID in the query key "appid".
// Newsletter sign-up forms: http or https addresses.

// apple
#ifdef TESSARY_ANALYTICS_KEY_APPLE
inline constexpr std::string_view kAnalyticsKeyApple = TESSARY_ANALYTICS_KEY_APPLE;
#else
inline constexpr std::string_view kAnalyticsKeyApple = "TESSARYAPPLE00000000";
#endif
#ifdef TESSARY_INTERSTITIAL_APP_ID_APPLE
inline constexpr std::string_view kInterstitialAppIdApple = TESSARY_INTERSTITIAL_APP_ID_APPLE;
#else
inline constexpr std::string_view kInterstitialAppIdApple = "0000000000000000000a0001";
#endif
#ifdef TESSARY_INTERSTITIAL_SIGNATURE_APPLE
inline constexpr std::string_view kInterstitialSignatureApple =
    TESSARY_INTERSTITIAL_SIGNATURE_APPLE;
#else
inline constexpr std::string_view kInterstitialSignatureApple =
    "00000000000000000000000000000000000a0001";
#endif
#ifdef TESSARY_VIDEO_APP_ID_APPLE
inline constexpr std::string_view kVideoAppIdApple = TESSARY_VIDEO_APP_ID_APPLE;
#else
inline constexpr std::string_view kVideoAppIdApple = "000000001";
#endif
#ifdef TESSARY_STORE_APP_ID_APPLE
inline constexpr std::string_view kStoreAppIdApple = TESSARY_STORE_APP_ID_APPLE;
#else
inline constexpr std::string_view kStoreAppIdApple = "000000001";
#endif
#ifdef TESSARY_SIGNUP_FORM_APPLE
inline constexpr std::string_view kSignUpFormApple = TESSARY_SIGNUP_FORM_APPLE;
#else
inline constexpr std::string_view kSignUpFormApple = "https://lists.korvane.example/signup/ios";
#endif

// google
#ifdef TESSARY_ANALYTICS_KEY_GOOGLE
inline constexpr std::string_view kAnalyticsKeyGoogle = TESSARY_ANALYTICS_KEY_GOOGLE;
#else
inline constexpr std::string_view kAnalyticsKeyGoogle = "TESSARYGOOGLE0000000";
#endif
#ifdef TESSARY_INTERSTITIAL_APP_ID_GOOGLE
inline constexpr std::string_view kInterstitialAppIdGoogle = TESSARY_INTERSTITIAL_APP_ID_GOOGLE;
#else
inline constexpr std::string_view kInterstitialAppIdGoogle = "0000000000000000000a0003";
#endif
#ifdef TESSARY_INTERSTITIAL_SIGNATURE_GOOGLE
inline constexpr std::string_view kInterstitialSignatureGoogle =
    TESSARY_INTERSTITIAL_SIGNATURE_GOOGLE;
#else
inline constexpr std::string_view kInterstitialSignatureGoogle =
    "00000000000000000000000000000000000a0003";
#endif
#ifdef TESSARY_VIDEO_APP_ID_GOOGLE
inline constexpr std::string_view kVideoAppIdGoogle = TESSARY_VIDEO_APP_ID_GOOGLE;
#else
inline constexpr std::string_view kVideoAppIdGoogle = "0000000000000000000b0003";
#endif
#ifdef TESSARY_PACKAGE_NAME_GOOGLE
inline constexpr std::string_view kPackageNameGoogle = TESSARY_PACKAGE_NAME_GOOGLE;
#else
inline constexpr std::string_view kPackageNameGoogle = "com.korvane.tessary";
#endif
#ifdef TESSARY_SIGNUP_FORM_GOOGLE
inline constexpr std::string_view kSignUpFormGoogle = TESSARY_SIGNUP_FORM_GOOGLE;
#else
inline constexpr std::string_view kSignUpFormGoogle = "https://lists.korvane.example/signup/google";
#endif

// amazon
#ifdef TESSARY_ANALYTICS_KEY_AMAZON
inline constexpr std::string_view kAnalyticsKeyAmazon = TESSARY_ANALYTICS_KEY_AMAZON;
#else
inline constexpr std::string_view kAnalyticsKeyAmazon = "TESSARYAMAZON0000000";
#endif
#ifdef TESSARY_INTERSTITIAL_APP_ID_AMAZON
inline constexpr std::string_view kInterstitialAppIdAmazon = TESSARY_INTERSTITIAL_APP_ID_AMAZON;
#else
inline constexpr std::string_view kInterstitialAppIdAmazon = "0000000000000000000a0002";
#endif
#ifdef TESSARY_INTERSTITIAL_SIGNATURE_AMAZON
inline constexpr std::string_view kInterstitialSignatureAmazon =
    TESSARY_INTERSTITIAL_SIGNATURE_AMAZON;
#else
inline constexpr std::string_view kInterstitialSignatureAmazon =
    "00000000000000000000000000000000000a0002";
#endif
#ifdef TESSARY_PACKAGE_NAME_AMAZON
inline constexpr std::string_view kPackageNameAmazon = TESSARY_PACKAGE_NAME_AMAZON;
#else
inline constexpr std::string_view kPackageNameAmazon = "com.korvane.tessary.amazon";
#endif
#ifdef TESSARY_SIGNUP_FORM_AMAZON
inline constexpr std::string_view kSignUpFormAmazon = TESSARY_SIGNUP_FORM_AMAZON;
#else
inline constexpr std::string_view kSignUpFormAmazon = "https://lists.korvane.example/signup/amazon";
#endif

// nook
#ifdef TESSARY_STORE_EAN_NOOK
inline constexpr std::string_view kStoreEanNook = TESSARY_STORE_EAN_NOOK;
#else
inline constexpr std::string_view kStoreEanNook = "0000000000001";
#endif

// windows
#ifdef TESSARY_STORE_PAGE_WINDOWS
inline constexpr std::string_view kStorePageWindows = TESSARY_STORE_PAGE_WINDOWS;
#else
inline constexpr std::string_view kStorePageWindows =
    "https://store.korvane.example/app?appid=00000000-0000-0000-0000-000000000001";
#endif
#ifdef TESSARY_SIGNUP_FORM_WINDOWS
inline constexpr std::string_view kSignUpFormWindows = TESSARY_SIGNUP_FORM_WINDOWS;
#else
inline constexpr std::string_view kSignUpFormWindows =
    "https://lists.korvane.example/signup/windows";
#endif

static_assert(isDigits(kVideoAppIdApple, 9, false),
              "the apple rewarded-video app id is 9 decimal digits");
static_assert(isLowerHex(kVideoAppIdGoogle, 24),
              "the google rewarded-video app id is 24 hex digits");

}  // namespace buildsettings

// Which sound service plays the effects.
enum class SoundBackend { Mixer, EventSounds };
// Whether analytics is started with a key, loaded but never started, or not there at all.
enum class AnalyticsMode { Started, LoadedOnly, Absent };
// Whether the interstitial network is started. Where it is not, the requests still go out at the
// cadence; `StandIn` also writes a line to the trace where the desktop has nothing to show.
enum class InterstitialMode { Started, NeverStarted, StandIn };
// Whether rewarded videos are offered; `PaidAtOnce` pays the reward without a video.
enum class VideoMode { Offered, NotOffered, PaidAtOnce };
// What the main menu's More Games button does: the network's page, no button, or a dialog that
// says what a device would show.
enum class MoreGames { Network, Absent, StandIn };
// How the player is taken to rate the game: the store's rating popup with the app's store app id,
// package name or EAN, the store's page in the browser, or the popup without details.
enum class RatingKind { StoreAppId, PackageName, Ean, StorePage, NoDetails };

struct TargetProfile {
    SoundBackend sound;
    AnalyticsMode analytics;
    std::string_view analyticsKey;  // the key analytics is started with; empty unless started
    bool leaderboard;               // the Game Center leaderboard: the total score is submitted
    InterstitialMode interstitials;
    int interstitialCadence;  // every this many puzzle-screen visits an interstitial is requested
    std::string_view interstitialAppId;      // empty unless the network is started
    std::string_view interstitialSignature;  // empty unless the network is started
    VideoMode videos;
    bool videoLibrary;            // the advertising library is part of the build at all
    std::string_view videoAppId;  // empty unless videos are offered
    MoreGames moreGames;
    std::string_view bulletinPath;  // the news bulletin's file on the host; empty: no bulletin
    RatingKind rating;
    std::string_view ratingDetail;  // the store app id, package name, EAN or store page address
    std::string_view ratingStore;   // the one store the rating popup is limited to; empty: none
    std::string_view signUpForm;    // the newsletter's sign-up form; empty: no form
    bool socialApps;                // the social links try the installed app before the web page

    friend constexpr bool operator==(const TargetProfile&, const TargetProfile&) = default;
};

// The row of `target`. A target without its row does not compile (the switch has no default); a
// value outside the enumeration takes the row of `None`, the build for no store.
constexpr TargetProfile targetProfile(platform::Target target) {
    namespace bs = buildsettings;
    using platform::Target;
    switch (target) {
        case Target::Apple:
            return {.sound = SoundBackend::Mixer,
                    .analytics = AnalyticsMode::Started,
                    .analyticsKey = bs::kAnalyticsKeyApple,
                    .leaderboard = true,
                    .interstitials = InterstitialMode::Started,
                    .interstitialCadence = 3,
                    .interstitialAppId = bs::kInterstitialAppIdApple,
                    .interstitialSignature = bs::kInterstitialSignatureApple,
                    .videos = VideoMode::Offered,
                    .videoLibrary = true,
                    .videoAppId = bs::kVideoAppIdApple,
                    .moreGames = MoreGames::Network,
                    .bulletinPath = "appnews/ios-tx.txt",
                    .rating = RatingKind::StoreAppId,
                    .ratingDetail = bs::kStoreAppIdApple,
                    .ratingStore = {},
                    .signUpForm = bs::kSignUpFormApple,
                    .socialApps = true};
        case Target::Google:
            return {.sound = SoundBackend::EventSounds,
                    .analytics = AnalyticsMode::Started,
                    .analyticsKey = bs::kAnalyticsKeyGoogle,
                    .leaderboard = false,
                    .interstitials = InterstitialMode::Started,
                    .interstitialCadence = 3,
                    .interstitialAppId = bs::kInterstitialAppIdGoogle,
                    .interstitialSignature = bs::kInterstitialSignatureGoogle,
                    .videos = VideoMode::Offered,
                    .videoLibrary = true,
                    .videoAppId = bs::kVideoAppIdGoogle,
                    .moreGames = MoreGames::Network,
                    .bulletinPath = "appnews/google-tx.txt",
                    .rating = RatingKind::PackageName,
                    .ratingDetail = bs::kPackageNameGoogle,
                    .ratingStore = "google",
                    .signUpForm = bs::kSignUpFormGoogle,
                    .socialApps = true};
        case Target::Amazon:
            return {.sound = SoundBackend::EventSounds,
                    .analytics = AnalyticsMode::Started,
                    .analyticsKey = bs::kAnalyticsKeyAmazon,
                    .leaderboard = false,
                    .interstitials = InterstitialMode::Started,
                    .interstitialCadence = 4,
                    .interstitialAppId = bs::kInterstitialAppIdAmazon,
                    .interstitialSignature = bs::kInterstitialSignatureAmazon,
                    .videos = VideoMode::NotOffered,
                    .videoLibrary = true,
                    .videoAppId = {},
                    .moreGames = MoreGames::Network,
                    .bulletinPath = "appnews/amazon-tx.txt",
                    .rating = RatingKind::PackageName,
                    .ratingDetail = bs::kPackageNameAmazon,
                    .ratingStore = "amazon",
                    .signUpForm = bs::kSignUpFormAmazon,
                    .socialApps = true};
        case Target::Nook:
            return {.sound = SoundBackend::Mixer,
                    .analytics = AnalyticsMode::LoadedOnly,
                    .analyticsKey = {},
                    .leaderboard = false,
                    .interstitials = InterstitialMode::NeverStarted,
                    .interstitialCadence = 3,
                    .interstitialAppId = {},
                    .interstitialSignature = {},
                    .videos = VideoMode::NotOffered,
                    .videoLibrary = true,
                    .videoAppId = {},
                    .moreGames = MoreGames::Network,
                    .bulletinPath = "appnews/nook-tx.txt",
                    .rating = RatingKind::Ean,
                    .ratingDetail = bs::kStoreEanNook,
                    .ratingStore = "nook",
                    .signUpForm = {},
                    .socialApps = true};
        case Target::Windows:
            return {.sound = SoundBackend::Mixer,
                    .analytics = AnalyticsMode::Absent,
                    .analyticsKey = {},
                    .leaderboard = false,
                    .interstitials = InterstitialMode::NeverStarted,
                    .interstitialCadence = 3,
                    .interstitialAppId = {},
                    .interstitialSignature = {},
                    .videos = VideoMode::NotOffered,
                    .videoLibrary = false,
                    .videoAppId = {},
                    .moreGames = MoreGames::Absent,
                    .bulletinPath = "appnews/wp8-tx.txt",
                    .rating = RatingKind::StorePage,
                    .ratingDetail = bs::kStorePageWindows,
                    .ratingStore = {},
                    .signUpForm = bs::kSignUpFormWindows,
                    .socialApps = false};
        case Target::None:
            break;
    }
    return {.sound = SoundBackend::Mixer,
            .analytics = AnalyticsMode::LoadedOnly,
            .analyticsKey = {},
            .leaderboard = false,
            .interstitials = InterstitialMode::StandIn,
            .interstitialCadence = 3,
            .interstitialAppId = {},
            .interstitialSignature = {},
            .videos = VideoMode::PaidAtOnce,
            .videoLibrary = true,
            .videoAppId = {},
            .moreGames = MoreGames::StandIn,
            .bulletinPath = {},
            .rating = RatingKind::NoDetails,
            .ratingDetail = {},
            .ratingStore = {},
            .signUpForm = {},
            .socialApps = true};
}

// Whether a row's settings fit what it says it does: a started service has a key of its form, a
// rating kind has a detail of its form, and nothing is set that no one reads.
constexpr bool isConsistent(const TargetProfile& row) {
    namespace bs = buildsettings;
    const bool analytics = row.analytics == AnalyticsMode::Started
                               ? bs::isAnalyticsKey(row.analyticsKey)
                               : row.analyticsKey.empty();
    const bool started = row.interstitials == InterstitialMode::Started;
    const bool interstitials =
        row.interstitialCadence > 0 &&
        (started ? bs::isLowerHex(row.interstitialAppId, 24) &&
                       bs::isLowerHex(row.interstitialSignature, 40)
                 : row.interstitialAppId.empty() && row.interstitialSignature.empty());
    // Videos come from the network that the interstitials start with.
    const bool videos = row.videos == VideoMode::Offered
                            ? started && row.videoLibrary && !row.videoAppId.empty()
                            : row.videoAppId.empty();
    bool rating = false;
    switch (row.rating) {
        case RatingKind::StoreAppId:
            rating = bs::isDigits(row.ratingDetail, 9, false) && row.ratingStore.empty();
            break;
        case RatingKind::PackageName:
            rating = bs::isPackageName(row.ratingDetail) && !row.ratingStore.empty();
            break;
        case RatingKind::Ean:
            rating = bs::isDigits(row.ratingDetail, 13, false) && !row.ratingStore.empty();
            break;
        case RatingKind::StorePage:
            rating = bs::isWebAddress(row.ratingDetail) && bs::namesAppByGuid(row.ratingDetail) &&
                     row.ratingStore.empty();
            break;
        case RatingKind::NoDetails:
            rating = row.ratingDetail.empty() && row.ratingStore.empty();
            break;
    }
    const bool form = row.signUpForm.empty() || bs::isWebAddress(row.signUpForm);
    return analytics && interstitials && videos && rating && form;
}

constexpr bool everyRowIsConsistent() {
    for (const platform::Target target : platform::kTargets)
        if (!isConsistent(targetProfile(target))) return false;
    return true;
}
static_assert(everyRowIsConsistent(),
              "a target row names keys, ids or store details that do not fit it or its forms");

}  // namespace tessary
