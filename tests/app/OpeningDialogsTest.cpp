// The choosers behind the opening's dialogs: the name proposed for a new data file, and
// whether a chosen data file belongs to the structure.

#include "app/application/VFormOpeningDialogs.h"
#include "platform/engine/CDBQzDatabase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

VFilePath FileOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

TEST(OpeningChoosers, TheNewDataFileTakesTheFirstFreeName)
{
	qztest::TempFolder temp{ "qz-choosers" };
	fs::path structure = temp.GetPath() / "App.QzB";
	std::ofstream(structure) << "";
	// Number 0 gives the bare "App.QzD", not "App0.QzD", so index n is also the count of names
	// before it.
	auto name = [](int inN) { return "App" + (inN ? std::to_string(inN) : std::string()) + ".QzD"; };
	struct Case {
		const char* fWhat;
		int fTaken; // App.QzD, App1.QzD ... in that order, this many present
		std::string fExpected;
	};
	// With 42 taken, App.QzD and App1 to App41 exist, so App42 is the first free name. With 100
	// taken, App99 is used up too and the expected answer is the plain name, although that file
	// exists.
	const Case cases[] = {
		{ "nothing there", 0, "App.QzD" },
		{ "the plain name taken", 1, "App1.QzD" },
		{ "up to App41 taken", 42, "App42.QzD" },
		{ "all taken: the plain name again", 100, "App.QzD" },
	};
	for (const Case& c : cases) {
		// Creates or removes all hundred candidates for each case, so no case depends on files
		// left by the one before; removing an absent file is no error.
		for (int n = 0; n <= 99; ++n) {
			if (n < c.fTaken)
				std::ofstream(temp.GetPath() / name(n)) << "";
			else
				fs::remove(temp.GetPath() / name(n));
		}
		EXPECT_EQ(ProposeDataFileName(FileOf(structure)).ToUTF8(), c.fExpected) << c.fWhat;
	}
}

TEST(OpeningChoosers, ADataFileOfAnotherStructureIsTold)
{
	qztest::TempFolder temp{ "qz-identity" };
	auto make = [&](const std::string& inName) {
		fs::path structure = temp.GetPath() / (inName + ".QzB");
		fs::path data = temp.GetPath() / (inName + ".QzD");
		CDBQzDatabase* made = nullptr;
		// ASSERT_EQ cannot be used in a lambda that returns a value, so a failed Create goes on
		// from here, hence the null test before Close.
		EXPECT_EQ(CDBQzDatabase::Create(structure.string(), data.string(), &made), VE_OK);
		VRefPtr<CDBQzDatabase> database(made, false);
		if (database)
			database->Close();
		return std::make_pair(FileOf(structure), FileOf(data));
	};
	auto [shop, shopData] = make("Shop");
	auto [other, otherData] = make("Other");
	EXPECT_TRUE(DataFileBelongsToStructure(shop, shopData));
	EXPECT_FALSE(DataFileBelongsToStructure(shop, otherData));
	fs::path plain = temp.GetPath() / "plain.QzD";
	std::ofstream(plain) << "no header";
	// True therefore does not prove a match: it also covers a file with no identifier to compare.
	EXPECT_TRUE(DataFileBelongsToStructure(shop, FileOf(plain))) << "a file without identifier is accepted";
}

} // namespace
