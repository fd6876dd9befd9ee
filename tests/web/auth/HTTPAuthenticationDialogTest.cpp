// The credentials dialog run for real through its shipped form on a headless desk: it shows
// the challenge's realm and server, an accept hands the user name and password typed to the
// HTTP client's infos, a cancel leaves them as they were, and an empty user name cannot be
// accepted.

#include "support/AnsweredDialogs.h"

#include "platform/wire/client/VAuthInfos.h"
#include "web/auth/VHTTPAuthenticationDialog.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

class HTTPAuthenticationDialogTest : public AnsweredDialogFixture {
protected:
	// Infos as a challenge leaves them, with what an earlier exchange had.
	static VAuthInfos Challenge()
	{
		VAuthInfos infos;
		infos.SetRealm(VString("Shop orders"));
		infos.SetDomain(VString("orders.example"));
		infos.SetUserName(VString("kept"));
		infos.SetPassword(VString("old"));
		return infos;
	}
};

} // namespace

TEST_F(HTTPAuthenticationDialogTest, AnAcceptGivesTheTypedCredentialsACancelNothing)
{
	struct Case {
		const char* fKey;
		bool fAccepted;
		const char* fUser;
		const char* fPassword;
	};
	for (const Case& c : { Case{ "Escape", false, "kept", "old" }, Case{ "Return", true, "ann", "s3cret w" } }) {
		VAuthInfos infos = Challenge();
		std::string realm, domain, user;
		const bool accepted = RunAnswered([&] { return AskHTTPCredentials(infos, nullptr); },
			[&](VQzDialog* inDialog) {
				realm = inDialog->GetTextVariable("vrealm").ToUTF8();
				domain = inDialog->GetTextVariable("vdomain").ToUTF8();
				user = inDialog->GetTextVariable("vusername").ToUTF8();
				// Typed as a user does: the user name, Tab, the password.
				VWindowMgr& windows = VWindowMgr::Get();
				windows.InjectText(VString("ann"));
				uint32_t tab = 0, modifiers = 0;
				ASSERT_TRUE(FindKeyOfName("Tab", tab, modifiers));
				windows.InjectKey(tab, modifiers, true);
				windows.InjectKey(tab, modifiers, false);
				windows.InjectText(VString("s3cret w"));
			},
			c.fKey);
		EXPECT_EQ(accepted, c.fAccepted) << c.fKey;
		EXPECT_EQ(realm, "Shop orders") << c.fKey;
		EXPECT_EQ(domain, "orders.example") << c.fKey;
		EXPECT_EQ(user, "") << "the dialog starts empty";
		EXPECT_EQ(infos.GetUserName().ToUTF8(), c.fUser) << c.fKey;
		EXPECT_EQ(infos.GetPassword().ToUTF8(), c.fPassword) << c.fKey;
		EXPECT_EQ(infos.GetRealm().ToUTF8(), "Shop orders");
	}
}

TEST_F(HTTPAuthenticationDialogTest, AnEmptyUserNameCannotBeAccepted)
{
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VHTTPAuthenticationDialog delegate(VString("realm"), VString("host"));
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("HTTPAuthentication"), &delegate, false), false);
		ASSERT_TRUE(dialog) << "the shipped form opens";
		struct Typed {
			const char* fUser;
			bool fAccepts;
		};
		for (const Typed& typed : { Typed{ "", false }, Typed{ "ann", true }, Typed{ "", false } }) {
			dialog->SetTextVariable("vusername", VString(typed.fUser));
			EXPECT_EQ(delegate.CanAccept(dialog.Get()), typed.fAccepts) << "\"" << typed.fUser << "\"";
		}
		dialog->Close(false);
		dialog->DetachDelegate();
	});
}
