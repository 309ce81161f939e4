#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/services.h"
#include "platform/target.h"

namespace tessary::gameplay {

class ScreenLink;

// The two prompts that follow some wins: rate the game, and (once the player has agreed to rate
// it) join the maker's newsletter. Each comes back at fixed win counts until it is accepted.
enum class Prompt { None, Rate, Newsletter };

// Which prompt `numWins` (this win included) calls for.
Prompt promptDue(int numWins, bool didReview, bool didSubmitNewsletter);

// A prompt waits this long after the win that called for it.
inline constexpr double kPromptDelayMs = 1000;

// Shows the prompt's dialog. Its buttons act only while the application stands.
void showPrompt(Prompt prompt, const std::weak_ptr<ScreenLink>& link);

// What the store's rating popup is asked for on `target`: the app by its store details, limited to
// that store; no details on builds for no store. (`windows` rates through its store page.)
platform::RatingPopup::Request ratingRequest(platform::Target target);
// The maker's newsletter sign-up form on `target`; nothing where there is none.
std::optional<std::string> signUpForm(platform::Target target);

}  // namespace tessary::gameplay
