#include "ui/signin/OnlineSignInHook.h"

#include "app/AppContext.h"
#include "app/BackofficeLink.h"
#include "app/CashierChecks.h"
#include "app/CashierPrompts.h"
#include "backoffice/OnlineSignIn.h"
#include "ui/common/Feedback.h"

#include <QPointer>

namespace {

// The page seen by the sign-in logic; held weakly, so a page closed during the request is simply gone.
class PageSignInView : public SignInView {
public:
    PageSignInView(SignInPage& page, AppContext& ctx) : page_(&page), ctx_(ctx) {}

    void showProcessing() override {
        if (page_)
            showProcessingDialog(page_);
    }
    void hideProcessing() override {
        if (page_)
            hideDialog(page_);
    }
    QCoro::Task<bool> confirmApiKeyChange() override {
        if (!page_)
            co_return false;
        // Its yes clears the local data: Cancel is the default, so a second Enter does not clear everything.
        co_return co_await ctx_.prompts().confirmDestructive(
            page_, QCoreApplication::translate("OnlineSignIn", apiKeyChangeTitle), apiKeyChangeQuestion(ctx_));
    }
    bool isShown() const override { return !page_.isNull(); }
    void showMessage(const QString& message) override {
        if (page_)
            page_->showMessage(message);
    }
    void openHome() override {
        if (page_)
            page_->goToHome();
    }

private:
    QPointer<SignInPage> page_;
    AppContext& ctx_;
};

} // namespace

SignInPage::OnlineSignIn onlineSignInHook(AppContext& ctx) {
    return [&ctx](SignInPage& page, QString username, QString password) -> QCoro::Task<void> {
        return signInOnline(backofficeContext(ctx), std::move(username), std::move(password),
                            std::make_shared<PageSignInView>(page, ctx));
    };
}
