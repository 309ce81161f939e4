#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scenes.h"
#include "platform/target.h"
#include "platform/text.h"

namespace tessary {

class Services;

namespace platform {
class System;
}

// The Twitter and Facebook apps' links to the maker's profile.
std::string twitterAppLink();
std::string facebookAppLink();

// Opens the maker's page of a social network: its app link first and, when the system cannot open
// that, the web page; on `windows` the web page straight away. Answers the addresses tried.
std::vector<std::string> openSocialPage(platform::System& system, platform::Target target,
                                        const std::string& appLink, const std::string& webPage);

// The options (scene "options"): links to the newsletter and the maker's social pages, a back
// arrow and the credits. It reads and changes no game state.
class OptionsScene final : public platform::Scene {
  public:
    explicit OptionsScene(Services& app) : app_(app) {}

    void created() override;
    void exited() override;

  private:
    void linkButton(const char* label, const char* id, double y);
    void onPress(platform::DisplayObject& button);

    Services& app_;
    std::vector<std::shared_ptr<platform::Text>> texts_;  // the labels and the credit lines
};

}  // namespace tessary
