// The password file: bcrypt hashes checked (a known vector), other hashes refused, users read
// in line order from an owner-only file only, and digests compared whatever they hold.

#include "runtime/security/PasswordFile.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The bcrypt test vector of "U*U" at cost 5.
const std::string kHash = "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";

class PasswordFileTest : public ::testing::Test {
protected:
	void SetUp() override { fPath = (std::filesystem::temp_directory_path() / ("qz_users_" + std::to_string(::getpid()) + ".htpasswd")).string(); }
	void TearDown() override { std::filesystem::remove(fPath); }
	void Write(const std::string& inText, std::filesystem::perms inPerms)
	{
		std::ofstream(fPath) << inText;
		std::filesystem::permissions(fPath, inPerms);
	}
	std::string fPath;
};

} // namespace

TEST(PasswordHash, OnlyTheRightPasswordMatchesABcryptHash)
{
	struct Case {
		const char* fPassword;
		std::string fHash;
		bool fMatches;
	};
	const Case cases[] = {
		{ "U*U", kHash, true },
		{ "U*u", kHash, false },
		{ "", kHash, false },
		// The same hash under the other bcrypt prefixes htpasswd and others write.
		{ "U*U", "$2b$" + kHash.substr(4), true },
		{ "U*U", "$2y$" + kHash.substr(4), true },
		// A cut hash, another kind (MD5 crypt), and the hash given as the password.
		{ "U*U", kHash.substr(0, 59), false },
		{ "U*U", "$1$saltsalt$2vnaRpHa6Jxjz5n83ok8Z0", false },
		{ kHash.c_str(), kHash, false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(CheckPasswordHash(c.fPassword, c.fHash), c.fMatches) << c.fPassword << " " << c.fHash;
}

TEST(PasswordHash, DigestsAreEqualOnlyWhenEveryByteIs)
{
	EXPECT_TRUE(DigestsEqual(kHash, kHash));
	EXPECT_FALSE(DigestsEqual(kHash, kHash.substr(0, 59) + "X"));
	EXPECT_FALSE(DigestsEqual(kHash, kHash.substr(0, 59)));
	EXPECT_TRUE(DigestsEqual("", ""));
}

TEST_F(PasswordFileTest, UsersAreNumberedInLineOrder)
{
	Write("ada:" + kHash + "\n\nbroken\n:nohash\nbob:" + kHash + "\r\nada:other\n", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
	std::vector<PasswordFileUser> users;
	ASSERT_EQ(ReadPasswordFile(fPath, users), EPasswordFileRead::kRead);
	ASSERT_EQ(users.size(), 2u);
	EXPECT_EQ(users[0].fName.ToUTF8(), "ada");
	EXPECT_EQ(users[0].fNumber, 1);
	EXPECT_EQ(users[1].fName.ToUTF8(), "bob");
	EXPECT_EQ(users[1].fNumber, 2);
	EXPECT_EQ(users[1].fHash, kHash) << "the line's end is no part of the hash";
	EXPECT_EQ(users[0].fHash, kHash) << "a second line of a name changes nothing";
}

TEST_F(PasswordFileTest, AFileOthersMayReadOrWriteIsIgnored)
{
	using std::filesystem::perms;
	std::vector<PasswordFileUser> users;
	for (perms extra : { perms::group_read, perms::others_read, perms::others_write }) {
		Write("ada:" + kHash + "\n", perms::owner_read | perms::owner_write | extra);
		EXPECT_EQ(ReadPasswordFile(fPath, users), EPasswordFileRead::kNotOwnerOnly);
		EXPECT_TRUE(users.empty());
	}
	std::filesystem::remove(fPath);
	EXPECT_EQ(ReadPasswordFile(fPath, users), EPasswordFileRead::kMissing);
}
