/*
 * Compares a text dump of the fixture structure with a stored one, then reopens the files and
 * expects the same text.
 */
#include "AccessTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace accesstest;

namespace {

std::string ReadFile(const std::string& inPath)
{
	std::ifstream in(inPath);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Set QZ_UPDATE_GOLDEN=1 to write the golden file from the current dump.
TEST(StructureDump, MatchesTheGoldenTextAndSurvivesReopening)
{
	TempFolder folder;
	const std::string structure = folder.Path("app.qzs");
	const std::string data = folder.Path("app.qzd");
	const std::string golden = std::string(QZ_FIXTURES_DIR) + "/database/structure_dump.txt";
	std::string dump;
	{
		// The block ends the first database before the second opens the same files.
		HostDatabase db;
		ASSERT_TRUE(db.Create(structure, data, true));
		dump = DumpStructure();
		SetFixtureTitles();
		dump += DumpShownNames();
	}
	// The temporary stream closes at the end of the statement, so the comparison below already
	// reads the new file.
	if (getenv("QZ_UPDATE_GOLDEN"))
		std::ofstream(golden) << dump;
	EXPECT_EQ(dump, ReadFile(golden));
	{
		HostDatabase db;
		ASSERT_TRUE(db.Open(structure, data));
		std::string reopened = DumpStructure();
		SetFixtureTitles();
		reopened += DumpShownNames();
		EXPECT_EQ(reopened, dump);
	}
	EXPECT_EQ(RunSQLite3(structure, "PRAGMA integrity_check"), "ok\n");
	EXPECT_EQ(RunSQLite3(data, "PRAGMA integrity_check"), "ok\n");
}

TEST(StructureDump, NoHostDatabaseAnswersNeutralValues)
{
	// No HostDatabase exists in this test, so there are no table slots to list.
	EXPECT_EQ(DumpStructure(), "slots 0\n");
}

} // namespace
