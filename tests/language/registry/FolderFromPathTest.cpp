// Folders made from the path texts that commands are given: full system paths as they
// stand, other texts against the database's folder (the working folder without a structure).

#include "language/registry/CallBlockHarness.h"
#include "language/registry/FileParameters.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

using namespace ulmo;

namespace {

class FolderFromPathTest : public CallBlockTest {
protected:
	std::string FolderOf(const char* inText, bool inFullPath)
	{
		VRefPtr<VFolder> folder(MakeFolderFromLanguagePath(Call({}), VString(inText), inFullPath), false);
		return folder ? folder->GetPath().GetPath().ToUTF8() : "(none)";
	}
	static std::string WorkingFolder()
	{
		char buffer[PATH_MAX];
		return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) + "/" : std::string();
	}
};

TEST_F(FolderFromPathTest, FullAndRelativeTextsNameTheirFolders)
{
	EXPECT_EQ(FolderOf("/tmp", true), "/tmp/");
	EXPECT_EQ(FolderOf("/tmp/a/", true), "/tmp/a/");
	EXPECT_EQ(FolderOf("/tmp/b", false), "/tmp/b/");
	EXPECT_EQ(FolderOf("Resources", false), WorkingFolder() + "Resources/");
	EXPECT_EQ(FolderOf("a/b/", false), WorkingFolder() + "a/b/");
	EXPECT_EQ(FolderOf("", false), "(none)");
	EXPECT_EQ(FolderOf("", true), "(none)");
}

} // namespace
