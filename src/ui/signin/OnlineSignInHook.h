#pragma once

#include "ui/signin/SignInPage.h"

class AppContext;

// The online sign-in of the sign-in screen: the authentication request under the processing dialog, the
// "Confirmation" question when the account's API key changes, and the account stored (the API key only in the
// protected store). Install it with page->setOnlineSignIn(onlineSignInHook(ctx)).
SignInPage::OnlineSignIn onlineSignInHook(AppContext& ctx);
