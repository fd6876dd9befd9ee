/*
 * Checks where the client keeps its peer id and which folders it deletes, with real files under a
 * temporary root. The fixture points the application folder and XDG_CONFIG_HOME into that root, so
 * the user's own settings are not involved. The tests change what is on disk, then look at the id
 * returned and the files left behind.
 */
#include "network/client/ClientFolders.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/base/VUUID.h"
#include "resources/SpecialFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// A process whose application folder is "bin" of a temporary folder and whose per-user
// folder is "config/qz" there.
class FolderProcess : public VProcess {
public:
	explicit FolderProcess(const fs::path& inRoot)
		: fRoot(inRoot)
	{
		SetProductFolderName(VString("qz"));
	}
	VFolder* RetainFolder(OsType inKind) const override
	{
		// Both kinds lead to bin, so whatever is looked up from the application folder stays under
		// the temporary root.
		if (inKind == MakeOsType("EXEC") || inKind == MakeOsType("BNDL"))
			return new VFolder(VString((fRoot / "bin").string() + "/"), FPS_POSIX);
		return VProcess::RetainFolder(inKind);
	}

private:
	fs::path fRoot;
};

class ClientFolders : public ::testing::Test {
protected:
	void SetUp() override
	{
		fs::create_directories(fTemp.GetPath() / "bin");
		const char* config = std::getenv("XDG_CONFIG_HOME");
		// Copied before setenv runs, since setenv may invalidate the pointer from getenv.
		// fHadConfig tells an empty variable from one that was not set, which TearDown has to
		// unset again.
		fSavedConfig = config ? config : "";
		fHadConfig = config != nullptr;
		setenv("XDG_CONFIG_HOME", (fTemp.GetPath() / "config").c_str(), 1);
		fFile = fTemp.GetPath() / "config" / "qz" / "Qzpeer.txt";
	}
	void TearDown() override
	{
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
	}

	std::string Read() const
	{
		std::ifstream in(fFile);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}
	static std::string PeerId(VError* outError = nullptr)
	{
		VString text;
		VError error = GetLocalPersistentPeerId(text);
		if (outError)
			*outError = error;
		return text.ToUTF8();
	}

	// Must stand before fProcess, which takes its path: members are built in the order of their
	// declaration.
	qztest::TempFolder fTemp{ "qz-client-folders" };
	FolderProcess fProcess{ fTemp.GetPath() };
	std::string fSavedConfig;
	bool fHadConfig = false;
	fs::path fFile;
};

TEST_F(ClientFolders, ThePeerIdIsMadeOnceAndKept)
{
	VError error = VE_OK;
	const std::string made = PeerId(&error);
	EXPECT_EQ(error, VE_OK);
	VUUID uuid(false);
	bool valid = false;
	uuid.FromString(VString(made.c_str()), &valid);
	EXPECT_TRUE(valid && !uuid.IsNullUUID()) << made;
	EXPECT_EQ(Read(), made);
	EXPECT_EQ(PeerId(), made);

	struct Case {
		const char* fWhat;
		const char* fContent;
		const char* fId; // null: a new UUID is made
	};
	// An id need not be a UUID: peer-7 is taken once its spaces and line end are trimmed. If
	// trimming leaves nothing, a new 32-character id is made and written to the file.
	const Case cases[] = {
		{ "spaces around it", "  peer-7 \r\n", "peer-7" },
		{ "an empty file", "", nullptr },
		{ "a blank file", " \n\t", nullptr },
	};
	for (const Case& c : cases) {
		// The unnamed stream closes at the end of the statement, so the content is in the file
		// before PeerId reads it.
		std::ofstream(fFile, std::ios::trunc) << c.fContent;
		const std::string id = PeerId();
		if (c.fId)
			EXPECT_EQ(id, c.fId) << c.fWhat;
		else
			EXPECT_TRUE(id.size() == 32 && id != made && Read() == id) << c.fWhat << ": " << id;
	}
}

TEST_F(ClientFolders, ALocalClientGetsANewIdEachTimeAndWritesNone)
{
	// The presence of this folder beside the program is enough to make the client a local one.
	fs::create_directories(fTemp.GetPath() / "bin" / "ClientLocal");
	const std::string first = PeerId();
	const std::string second = PeerId();
	EXPECT_EQ(first.rfind("ClientLocal_", 0), 0u) << first;
	EXPECT_EQ(first.size(), std::string("ClientLocal_").size() + 32);
	EXPECT_NE(first, second);
	EXPECT_FALSE(fs::exists(fFile));
}

TEST_F(ClientFolders, TheTemporaryAndUpgradeFoldersGo)
{
	VRefPtr<VFolder> upgradeFolder(RetainSpecialFolder(17, true, nullptr), false);
	ASSERT_TRUE(upgradeFolder);
	const fs::path upgrade(upgradeFolder->GetPath().GetPath().ToUTF8());
	// If the path ends in a slash, the first parent_path only takes the slash off and the second
	// gives the parent.
	EXPECT_EQ(upgrade.parent_path().parent_path(), fTemp.GetPath()) << "beside the application folder";
	for (const fs::path& folder : { fTemp.GetPath() / "$TempoQzClient", upgrade }) {
		fs::create_directories(folder / "sub");
		std::ofstream(folder / "sub" / "f") << "x";
	}
	std::ofstream(fTemp.GetPath() / "kept.txt") << "x";
	EXPECT_TRUE(DeleteClientTemporaryFolders());
	EXPECT_FALSE(fs::exists(fTemp.GetPath() / "$TempoQzClient"));
	EXPECT_FALSE(fs::exists(upgrade));
	EXPECT_TRUE(fs::exists(fTemp.GetPath() / "kept.txt"));
	EXPECT_TRUE(DeleteClientTemporaryFolders()) << "nothing left to delete";
}

TEST_F(ClientFolders, ALinkInPlaceOfTheFileIsNotFollowed)
{
	fs::create_directories(fFile.parent_path());
	const fs::path target = fFile.parent_path() / "elsewhere.txt";
	std::ofstream(target) << "";
	// An empty file normally gets a new id written into it, so following the link would leave 32
	// bytes in the target. Its size of 0 shows that this did not happen.
	fs::create_symlink(target, fFile);
	VError error = VE_OK;
	EXPECT_EQ(PeerId(&error), "");
	EXPECT_NE(error, VE_OK);
	EXPECT_EQ(fs::file_size(target), 0u);
	fs::remove(target);
}

} // namespace
