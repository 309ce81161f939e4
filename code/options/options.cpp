#include "code/options/options.h"
#include "code/images.h"

#include "code/buildsettings.h"
#include "code/pressbutton.h"
#include "code/services.h"
#include "code/targets.h"

namespace tessary {

using namespace platform;

namespace {

constexpr double kBackX = 24;
constexpr double kBackY = 24;
constexpr double kButtonWidth = 190;
constexpr double kButtonHeight = 56;
// A text's y is the middle of its line box, a little below the middle of its capitals.
constexpr double kLabelY = 1;
constexpr double kFirstButtonHeightShare = 0.3;
constexpr double kButtonPitch = 70;
constexpr double kCreditHeightShare = 0.72;
constexpr double kCreditLineGap = 30;
constexpr double kNoticeAboveBottom = 20;
constexpr double kSpacing = 3;
constexpr double kLinkPressedScale = 0.95;

}  // namespace

std::string twitterAppLink() {
    return "twitter://user?screen_name=" + std::string(buildsettings::kTwitterHandle);
}

std::string facebookAppLink() {
    return "fb://profile/" + std::string(buildsettings::kFacebookPageId);
}

std::vector<std::string> openSocialPage(System& system, Target target, const std::string& appLink,
                                        const std::string& webPage) {
    // The results of opening the web page are not looked at: a failure leaves the player here.
    if (!targetProfile(target).socialApps) {
        system.openUrl(webPage);
        return {webPage};
    }
    if (system.openUrl(appLink)) return {appLink};
    system.openUrl(webPage);
    return {appLink, webPage};
}

void OptionsScene::created() {
    Runtime& runtime = app_.runtime();
    const TextStyles& styles = runtime.textStyles();
    const double w = runtime.content().width;
    const double h = runtime.content().height;

    addBackArrow(view(), runtime.input(), kBackX, kBackY,
                 [this](DisplayObject& pressed) { onPress(pressed); });

    const double first = kFirstButtonHeightShare * h;
    linkButton("NEWSLETTER", "newsletter", first);
    linkButton("LIKE", "like", first + kButtonPitch);
    linkButton("FOLLOW", "follow", first + 2 * kButtonPitch);

    const double credit = kCreditHeightShare * h;
    texts_.push_back(
        styles.create(view(), "CubanoGreySmall", w / 2, credit, "DEVELOPED BY", kSpacing));
    texts_.push_back(styles.create(view(), "CubanoGreyMedium", w / 2, credit + kCreditLineGap,
                                   "KORVANE", kSpacing));
    texts_.push_back(styles.create(view(), "CubanoGreySmall", w / 2, h - kNoticeAboveBottom,
                                   "COPYRIGHT 2014 KORVANE", kSpacing));
}

void OptionsScene::linkButton(const char* label, const char* id, double y) {
    Runtime& runtime = app_.runtime();
    // The label is drawn on the face and shrinks with it when pressed: they are one group.
    auto button = newGroup(view());
    button->x = runtime.content().width / 2;
    button->y = y;
    button->id = button->name = id;
    newImage(*button, "images/options_buttonbg.png", kButtonWidth, kButtonHeight);
    texts_.push_back(
        runtime.textStyles().create(*button, "CubanoWhiteMid", 0, kLabelY, label, kSpacing));
    attachPressButton(
        runtime.input(), *button,
        {kLinkPressedScale, {}, [this](DisplayObject& pressed) { onPress(pressed); }, {}});
}

void OptionsScene::onPress(DisplayObject& button) {
    Runtime& runtime = app_.runtime();
    const Target target = runtime.target();
    if (button.id == "back") {
        app_.sound().playSound(app_.sounds().clack);
        runtime.scenes().gotoScene("mainmenu");
        return;
    }
    app_.sound().playSound(app_.sounds().click);
    if (button.id == "newsletter") {
        // Nothing to open on the targets without a sign-up form; the click is all.
        if (const std::string_view form = targetProfile(target).signUpForm; !form.empty())
            runtime.system().openUrl(std::string(form));
    } else if (button.id == "like") {
        openSocialPage(runtime.system(), target, facebookAppLink(),
                       std::string(buildsettings::kFacebookPage));
    } else if (button.id == "follow") {
        openSocialPage(runtime.system(), target, twitterAppLink(),
                       std::string(buildsettings::kTwitterPage));
    }
}

void OptionsScene::exited() {
    // The bitmap texts go first; the images go with the scene.
    for (auto& text : texts_)
        text->removeSelf();
    texts_.clear();
}

}  // namespace tessary
