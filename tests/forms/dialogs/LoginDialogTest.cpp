// The remembered login: written owner-only in an owner-only folder, ignored once others may
// read it or its folder, emptied when forgotten; and the login at start-up, which takes a
// remembered digest that still opens and asks no one when it cannot.

#include "../../database/application/DatabaseObjectFixture.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/LoginDialog.h"
#include "forms/dialogs/VQzDialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Ada's digest is "digest-a"; Bob has no password; Yan, a user of the second provider
// (number -12), has the digest "digest-y"; every other text is refused.
class TableUsers : public ILoginUsers {
public:
	std::vector<VString> ListUserNames() const override { return { VString("ada"), VString("bob"), VString("yan") }; }
	VString GetUserName(sLONG inNumber) const override { return inNumber == 1 ? VString("ada") : inNumber == 2 ? VString("bob") : inNumber == -12 ? VString("yan") : VString(); }
	sLONG CheckLogin(const VString& inName, const VString& inPassword, bool inIsDigest) const override
	{
		++fChecks;
		if (!inIsDigest && inName == VString("bob") && inPassword.IsEmpty())
			return 2;
		if (inIsDigest && inName == VString("yan") && inPassword == VString("digest-y"))
			return -12;
		return inIsDigest && inName == VString("ada") && inPassword == VString("digest-a") ? 1 : 0;
	}
	std::string GetDigest(const VString& inName) const override { return inName == VString("ada") ? "digest-a" : inName == VString("yan") ? "digest-y" : std::string(); }
	mutable int fChecks = 0;
};

class RememberedLoginTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fRoot = std::filesystem::temp_directory_path() / ("qz_login_" + std::to_string(::getpid()));
		fPath = (fRoot / "Logins" / "Base-1.login").string();
	}
	void TearDown() override { std::filesystem::remove_all(fRoot); }
	static unsigned Mode(const std::string& inPath)
	{
		struct stat info {};
		return ::stat(inPath.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
	}
	std::filesystem::path fRoot;
	std::string fPath;
};

} // namespace

TEST_F(RememberedLoginTest, TheEntryIsOwnerOnlyAndReadBack)
{
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "digest-a"));
	EXPECT_EQ(Mode(fPath), 0600u);
	EXPECT_EQ(Mode((fRoot / "Logins").string()), 0700u);
	VString name;
	std::string digest;
	ASSERT_TRUE(ReadRememberedLogin(fPath, name, digest));
	EXPECT_EQ(name.ToUTF8(), "ada");
	EXPECT_EQ(digest, "digest-a");

	// Forgotten: the entry is emptied and reads as none.
	ForgetRememberedLogin(fPath);
	EXPECT_FALSE(ReadRememberedLogin(fPath, name, digest));
	std::stringstream left;
	left << std::ifstream(fPath).rdbuf();
	EXPECT_EQ(left.str().find("digest-a"), std::string::npos);
}

TEST_F(RememberedLoginTest, AnEntryOthersMayReadIsIgnored)
{
	struct Case {
		const char* fWhat;
		std::string fPath;
		mode_t fMode;
	};
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "digest-a"));
	const Case cases[] = {
		{ "the file readable by all", fPath, 0644 },
		{ "the file writable by the group", fPath, 0620 },
		{ "the folder open to all", (fRoot / "Logins").string(), 0755 },
	};
	for (const Case& c : cases) {
		const unsigned before = Mode(c.fPath);
		ASSERT_EQ(::chmod(c.fPath.c_str(), c.fMode), 0);
		VString name;
		std::string digest;
		EXPECT_FALSE(ReadRememberedLogin(fPath, name, digest)) << c.fWhat;
		EXPECT_TRUE(digest.empty()) << c.fWhat;
		ASSERT_EQ(::chmod(c.fPath.c_str(), before), 0);
	}
	// Written again, the modes are put right.
	ASSERT_EQ(::chmod(fPath.c_str(), 0644), 0);
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "digest-a"));
	EXPECT_EQ(Mode(fPath), 0600u);
}

TEST_F(RememberedLoginTest, TheStartupLoginTakesARememberedDigestThatStillOpens)
{
	TableUsers users;
	// Nothing remembered and no one to ask: no one logs in.
	EXPECT_EQ(LoginAtStartup(users, fPath, false), 0);
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "digest-a"));
	EXPECT_EQ(LoginAtStartup(users, fPath, false), 1);
	// A user of the second provider is a user too.
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("yan"), "digest-y"));
	EXPECT_EQ(LoginAtStartup(users, fPath, false), -12);
	// A digest that no longer opens is passed over.
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "stale"));
	EXPECT_EQ(LoginAtStartup(users, fPath, false), 0);
	// Readable by others: not even tried.
	ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "digest-a"));
	ASSERT_EQ(::chmod(fPath.c_str(), 0644), 0);
	users.fChecks = 0;
	EXPECT_EQ(LoginAtStartup(users, fPath, false), 0);
	EXPECT_EQ(users.fChecks, 0);
}

TEST_F(RememberedLoginTest, TheDefaultUserLogsInAloneOnlyWithoutAPassword)
{
	TableUsers users;
	struct Case {
		const char* fWhat;
		sLONG fDefaultUser;
		bool fRemembered;
		sLONG fUser;
	};
	const Case cases[] = {
		{ "no default user", 0, false, 0 },
		{ "the default user needs no password", 2, false, 2 },
		{ "the default user's password is asked", 1, false, 0 },
		{ "no such user", 9, false, 0 },
		{ "a remembered login goes first", 2, true, 1 },
	};
	for (const Case& c : cases) {
		if (c.fRemembered)
			ASSERT_TRUE(WriteRememberedLogin(fPath, VString("ada"), "digest-a"));
		else
			ForgetRememberedLogin(fPath);
		VLoginSettings settings;
		settings.fDefaultUser = c.fDefaultUser;
		EXPECT_EQ(LoginAtStartup(users, fPath, false, settings), c.fUser) << c.fWhat;
	}
}

TEST(LoginCommandTest, TheFormsLoginAnswersWhyAndIsTakenOnAccepting)
{
	TableUsers users;
	VLoginSettings settings;
	VLoginDelegate delegate(users, VString(), settings, true);
	struct Case {
		const char* fName;
		const char* fPassword;
		bool fDigest;
		sLONG fResult, fUser;
	};
	const Case cases[] = {
		{ "zed", "digest-a", true, 1, 0 },
		{ "ada", "digest-a", false, 2, 0 },
		{ "ada", "digest-a", true, 0, 1 },
		{ "yan", "digest-y", true, 0, -12 },
		{ "bob", "", false, 0, 2 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(delegate.LoginByCommand(VString(c.fName), VString(c.fPassword), c.fDigest), c.fResult) << c.fName;
		EXPECT_EQ(delegate.GetUser(), c.fUser) << c.fName;
	}
	EXPECT_EQ(delegate.GetUserName().ToUTF8(), "bob");
	// Logged in by the method: accepting asks nothing more.
	EXPECT_TRUE(delegate.CanAccept(nullptr));
}

class LoginCommandEntryTest : public dbotest::StructureFixture {};

TEST_F(LoginCommandEntryTest, TheCommandIsEnteredWhileTheDialogLives)
{
	const VString command("C_LOGIN");
	TableUsers users;
	VLoginSettings settings;
	VLoginDelegate delegate(users, VString(), settings, true);
	{
		VRefPtr<VQzDialog> dialog(new VQzDialog(new DialQzRec(fDatabase.get(), nullptr), &delegate), false);
		delegate.OnDialogCreated(dialog.Get());
		EXPECT_EQ(fDatabase->FindInternalCommand(command), &LoginCommandCallback);
	}
	EXPECT_EQ(fDatabase->FindInternalCommand(command), nullptr);
}
