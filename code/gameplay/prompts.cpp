/*
 * Decides after a win whether to ask for a rating or a newsletter sign-up, shows that dialog and
 * carries out the answer. The decision in promptDue is pure: it sees just the win count and two
 * flags, so showing the dialog is a separate, later step. showPrompt reaches the services through
 * a weak link, and the accepting button records the choice in the settings before a page or popup
 * opens. What opens depends on the build's target profile.
 */
#include "code/gameplay/prompts.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "code/buildsettings.h"
#include "code/gameplay/link.h"
#include "code/services.h"
#include "code/targets.h"

namespace tessary::gameplay {

using platform::Target;

namespace {

constexpr std::array<int, 4> kRateWins{10, 20, 40, 60};
constexpr std::array<int, 4> kNewsletterWins{15, 30, 50, 70};

// Matches exact counts, so a win count that is passed without a prompt is not made up for later.
template <std::size_t N>
bool among(const std::array<int, N>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Buttons count from 1 in the order showPrompt lists their labels: 1 declines, 2 accepts, and
// other values do nothing.
void answerRate(Services& app, int button) {
    const SoundCatalogue& sounds = app.sounds();
    if (button == 1) {
        app.sound().playSound(sounds.clack);
    } else if (button == 2) {
        app.sound().playSound(sounds.click);
        // Set on the press itself, whatever the player then does in the popup or on the page.
        app.settings().setReviewed();
        app.analytics().logEvent("reviewClicked",
                                 AnalyticsParams{{"numWins", app.settings().getNumWins()}});
        // The phone stores rate through their popup; a store without one by its page.
        const Target target = app.runtime().target();
        if (const TargetProfile profile = targetProfile(target);
            profile.rating == RatingKind::StorePage)
            app.runtime().system().openUrl(std::string(profile.ratingDetail));
        else
            app.runtime().ratingPopup().show(ratingRequest(target));
    }
}

void answerNewsletter(Services& app, int button) {
    const SoundCatalogue& sounds = app.sounds();
    if (button == 1) {
        app.sound().playSound(sounds.clack);
    } else if (button == 2) {
        // The choice counts whether or not the form is then filled in.
        app.settings().submittedNewsletter();
        app.sound().playSound(sounds.click);
        if (const auto form = signUpForm(app.runtime().target()))
            app.runtime().system().openUrl(*form);
    }
}

}  // namespace

// The newsletter waits for the review flag: at 30 wins a player without it gets None, one with it
// gets Newsletter. Past 60 wins Rate no longer comes up, nor Newsletter past 70.
Prompt promptDue(int numWins, bool didReview, bool didSubmitNewsletter) {
    if (!didReview && among(kRateWins, numWins)) return Prompt::Rate;
    if (didReview && !didSubmitNewsletter && among(kNewsletterWins, numWins))
        return Prompt::Newsletter;
    return Prompt::None;
}

void showPrompt(Prompt prompt, const std::weak_ptr<ScreenLink>& link) {
    const auto shared = link.lock();
    if (!shared || prompt == Prompt::None) return;
    platform::Alerts& alerts = shared->services().dialogs();
    // Captures the weak link, not the locked one, so an open dialog does not keep the link alive;
    // it is locked afresh when the answer comes.
    const auto answer = [link, prompt](int button) {
        const auto alive = link.lock();
        if (!alive) return;
        if (prompt == Prompt::Rate)
            answerRate(alive->services(), button);
        else
            answerNewsletter(alive->services(), button);
    };
    if (prompt == Prompt::Rate)
        alerts.show("Enjoying Tessary?",
                    "Please help us and spread the love by submitting a 5 star rating! Thanks!",
                    {"No Thanks", "Rate It Now"}, answer);
    else
        alerts.show("Get Korvane News!",
                    "Sign up for our newsletter and get info on our new games and promotions!",
                    {"No Thanks", "Sign Up Now"}, answer);
}

platform::RatingPopup::Request ratingRequest(Target target) {
    const TargetProfile profile = targetProfile(target);
    platform::RatingPopup::Request request;
    // At most one identifier is filled in, since ratingDetail means something different for each
    // kind.
    switch (profile.rating) {
        case RatingKind::StoreAppId:
            request.iosAppId = profile.ratingDetail;
            break;
        case RatingKind::Ean:
            request.nookAppEAN = profile.ratingDetail;
            break;
        case RatingKind::PackageName:
            request.androidAppPackageName = profile.ratingDetail;
            break;
        case RatingKind::StorePage:
        case RatingKind::NoDetails:
            // Without store details the popup is asked for bare.
            break;
    }
    if (!profile.ratingStore.empty())
        request.supportedAndroidStores = {std::string(profile.ratingStore)};
    return request;
}

std::optional<std::string> signUpForm(Target target) {
    const std::string_view form = targetProfile(target).signUpForm;
    // An empty profile entry becomes nullopt, so answerNewsletter opens no page.
    if (form.empty()) return std::nullopt;
    return std::string(form);
}

}  // namespace tessary::gameplay
