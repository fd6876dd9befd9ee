// The security manager's users from the password file beside the structure: tokens for the
// right password or the remembered digest only, the results of refusals, the users listed by
// number, and a file others may read giving no user at all.

#include "web/processes/VSecurityManager.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// bcrypt test vectors: "U*U" and "U*U*" at cost 5.
const std::string kAdaHash = "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
const std::string kBobHash = "$2a$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK";

// The manager is reached through Get() and outlives each test, so the fixture writes a fresh
// password file for every test and reloads the manager once that file is gone.
class SecurityManagerUsersTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The process number keeps test programs running at the same time apart. Tests within one
		// process share the folder name.
		fFolder = std::filesystem::temp_directory_path() / ("qz_security_" + std::to_string(::getpid()));
		std::filesystem::create_directories(fFolder);
		// The stream is a temporary, so the file is flushed and closed at the end of this
		// statement, before its permissions are set or it is loaded. Line order matters: ada comes
		// out as user 1 and bob as user 2.
		std::ofstream(fFolder / "users.htpasswd") << "ada:" << kAdaHash << "\nbob:" << kBobHash << "\n";
		Permit(std::filesystem::perms::none);
	}
	void TearDown() override
	{
		// The folder goes before the reload; the other way round, the manager would read ada and
		// bob again and keep them for the next test.
		std::filesystem::remove_all(fFolder);
		(void)VSecurityManager::Get().LoadUsers(Folder());
	}
	std::string Folder() const { return fFolder.string() + "/"; }
	void Permit(std::filesystem::perms inExtra)
	{
		// The given bits replace the old ones, whatever the umask left: none gives 0600,
		// others_read gives 0604.
		std::filesystem::permissions(fFolder / "users.htpasswd", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | inExtra);
	}
	std::filesystem::path fFolder;
};

} // namespace

TEST_F(SecurityManagerUsersTest, ATokenNeedsTheRightPasswordOrTheDigest)
{
	VSecurityManager& security = VSecurityManager::Get();
	ASSERT_EQ(security.LoadUsers(Folder()), EPasswordFileRead::kRead);
	struct Case {
		const char* fName;
		std::string fPassword;
		bool fDigest;
		sLONG fResult;
		sLONG fUser;
	};
	// "Ada" is unknown because names compare with their case, and ada's digest does not open bob's
	// account.
	const Case cases[] = {
		{ "ada", "U*U", false, VSecurityManager::kOpenAccepted, 1 },
		{ "bob", "U*U*", false, VSecurityManager::kOpenAccepted, 2 },
		{ "bob", "U*U", false, VSecurityManager::kOpenRefusedPassword, 0 },
		{ "Ada", "U*U", false, VSecurityManager::kOpenUnknownUser, 0 },
		{ "carl", "", false, VSecurityManager::kOpenUnknownUser, 0 },
		// The digest stands for the password only when said to be one.
		{ "ada", kAdaHash, true, VSecurityManager::kOpenAccepted, 1 },
		{ "ada", kAdaHash, false, VSecurityManager::kOpenRefusedPassword, 0 },
		{ "ada", "U*U", true, VSecurityManager::kOpenRefusedPassword, 0 },
		{ "bob", kAdaHash, true, VSecurityManager::kOpenRefusedPassword, 0 },
	};
	for (const Case& c : cases) {
		sLONG result = -1;
		VRefPtr<VQzSecurityToken> token(security.OpenTokenForUserName(VString(c.fName), VString(c.fPassword.c_str()), &result, c.fDigest), false);
		EXPECT_EQ(result, c.fResult) << c.fName << " " << c.fPassword;
		// A refusal returns no token, which counts here as user 0.
		EXPECT_EQ(token ? token->GetUserID() : 0, c.fUser) << c.fName << " " << c.fPassword;
	}
	EXPECT_FALSE(security.IsFirstUserPasswordEmpty());
	EXPECT_EQ(security.GetUserName(2).ToUTF8(), "bob");
	EXPECT_EQ(security.GetUserDigest(VString("ada")), kAdaHash);
	std::vector<std::pair<sLONG, VString>> users;
	EXPECT_EQ(security.GetItemList(0, users), 2);
	EXPECT_EQ(users, (std::vector<std::pair<sLONG, VString>>{ { 1, VString("ada") }, { 2, VString("bob") } }));
	users.clear();
	EXPECT_EQ(security.GetItemList(1, users), 0) << "no group";
}

TEST_F(SecurityManagerUsersTest, AFileOthersMayReadGivesNoUser)
{
	VSecurityManager& security = VSecurityManager::Get();
	// Users are loaded first, so the later refusal has to drop users already held.
	ASSERT_EQ(security.LoadUsers(Folder()), EPasswordFileRead::kRead);
	Permit(std::filesystem::perms::others_read);
	EXPECT_EQ(security.LoadUsers(Folder()), EPasswordFileRead::kNotOwnerOnly);
	EXPECT_FALSE(security.HasUsers());
	sLONG result = -1;
	EXPECT_EQ(security.OpenTokenForUserName(VString("ada"), VString("U*U"), &result), nullptr);
	// The password is right, but the name is no longer known, so the result is not
	// kOpenRefusedPassword.
	EXPECT_EQ(result, VSecurityManager::kOpenUnknownUser);
	EXPECT_TRUE(security.IsFirstUserPasswordEmpty());
}
