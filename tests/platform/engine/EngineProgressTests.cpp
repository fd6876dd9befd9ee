// The engine's progress on its long work: building an index over many records runs a session
// that moves on while the single SQL statement runs, and a data file that opens without an
// index its structure has gets it built in a session nested in the data file's. Without an
// indicator nothing is told and the work is the same.

#include "EngineTestSupport.h"

#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using namespace ulmo;
using namespace enginetest;

namespace {

// Writes down what the engine tells: each session's start with its message and nesting, the
// moves, each end.
class RecordingIndicator : public VProgressIndicator {
public:
	explicit RecordingIndicator(std::string inName)
		: fName(std::move(inName))
	{}
	std::vector<std::string> fEvents;
	int fMoves = 0;

protected:
	void DoBeginSession(sLONG inLevel) override
	{
		VProgressSessionInfo info;
		GetProgressInfo(info);
		const VProgressIndicatorInfo* level = info.GetInfo(inLevel);
		fEvents.push_back(fName + " begin " + std::to_string(inLevel) + " " + (level ? level->fMessage.ToUTF8() : std::string("?")) + (level && level->fMax < 0 ? " undetermined" : ""));
	}
	void DoEndSession(sLONG inLevel) override { fEvents.push_back(fName + " end " + std::to_string(inLevel)); }
	void DoProgress() override { ++fMoves; }

private:
	std::string fName;
};

// Writes down the collation's comparisons at the session's start, at each move and at its
// end; asks to stop at the first move after the comparisons began, when told to.
class ComparingIndicator : public VProgressIndicator {
public:
	explicit ComparingIndicator(bool inStopWhenSorting)
		: fStopWhenSorting(inStopWhenSorting)
	{}
	std::vector<uLONG8> fCounts;
	uLONG8 fStopAsked = 0;

	// The most comparisons made without a move in between.
	uLONG8 LongestStep() const
	{
		uLONG8 longest = 0;
		for (size_t i = 1; i < fCounts.size(); ++i)
			longest = std::max(longest, fCounts[i] - fCounts[i - 1]);
		return longest;
	}
	uLONG8 Total() const { return fCounts.size() < 2 ? 0 : fCounts.back() - fCounts.front(); }

protected:
	void DoBeginSession(sLONG) override { fCounts.push_back(DBQzCollation::CountComparisons()); }
	void DoEndSession(sLONG) override { fCounts.push_back(DBQzCollation::CountComparisons()); }
	void DoProgress() override
	{
		fCounts.push_back(DBQzCollation::CountComparisons());
		if (fStopWhenSorting && fStopAsked == 0 && fCounts.back() > fCounts.front()) {
			fStopAsked = fCounts.back();
			UserAbort();
		}
	}

private:
	const bool fStopWhenSorting;
};

class EngineProgressTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		ASSERT_NO_FATAL_FAILURE(MakePeopleDatabase(fManager.Get(), fFolder, 60000));
	}
	void TearDown() override { SetEngineProgressIndicator(nullptr); }

	VRefPtr<CDBQzDatabase> Open()
	{
		CDBQzDatabase* raw = nullptr;
		EXPECT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
		return VRefPtr<CDBQzDatabase>(raw, false);
	}

	TempFolder fFolder;
	VRefPtr<CDBQzManager> fManager;
	VRefPtr<RecordingIndicator> fIndicator{ new RecordingIndicator("engine"), false };
};

TEST_F(EngineProgressTest, BuildingAnIndexOverManyRecordsShowsItWorks)
{
	SetEngineProgressIndicator(fIndicator.Get());
	VRefPtr<CDBQzDatabase> db = Open();
	ASSERT_TRUE(db);
	EXPECT_TRUE(fIndicator->fEvents.empty()) << "a data file in step with its structure needs no work";
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("People by name"), &err), false);
	ASSERT_EQ(err, VE_OK);
	EXPECT_EQ(fIndicator->fEvents, (std::vector<std::string>{ "engine begin 0 People by name undetermined", "engine end 0" }));
	EXPECT_GT(fIndicator->fMoves, 1) << "the indicator moves while the statement runs";
	EXPECT_EQ(fIndicator->GetSessionCount(), 0);
	db->Close();

	// The data file loses its SQL index: the next open builds it again, within its own work.
	ASSERT_EQ(RunSQLite3(fFolder.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'i1';"), "1\n");
	RunSQLite3(fFolder.Path("d"), "DROP INDEX i1;");
	fIndicator->fEvents.clear();
	fIndicator->fMoves = 0;
	db = Open();
	ASSERT_TRUE(db);
	EXPECT_EQ(fIndicator->fEvents, (std::vector<std::string>{ "engine begin 0 " + fFolder.Path("d") + " undetermined", "engine begin 1 People by name undetermined", "engine end 1", "engine end 0" }));
	EXPECT_GT(fIndicator->fMoves, 1);
	EXPECT_EQ(fIndicator->GetSessionCount(), 0);
	db->Close();
	EXPECT_EQ(RunSQLite3(fFolder.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'i1';"), "1\n");
}

TEST_F(EngineProgressTest, AnIndexWithoutANameShowsTheTextGivenWithTheIndicator)
{
	VRefPtr<CDBQzDatabase> db = Open();
	ASSERT_TRUE(db);
	// The second indicator comes without a text: the one of the first went with it.
	const struct {
		const char* fText;
		sWORD fField;
		const char* fShown;
	} kCases[] = { { "Building indexes...", 2, "Building indexes..." }, { nullptr, 1, "" } };
	for (const auto& each : kCases) {
		SetEngineProgressIndicator(nullptr, VString("left over"));
		if (each.fText)
			SetEngineProgressIndicator(fIndicator.Get(), VString(each.fText));
		else
			SetEngineProgressIndicator(fIndicator.Get());
		fIndicator->fEvents.clear();
		VError err = VE_OK;
		VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { each.fField }, false, VString(), &err), false);
		ASSERT_EQ(err, VE_OK) << each.fShown;
		EXPECT_EQ(fIndicator->fEvents, (std::vector<std::string>{ std::string("engine begin 0 ") + each.fShown + " undetermined", "engine end 0" }));
	}
	db->Close();
}

// With a page cache of hundreds of megabytes SQLite would sort every key in one step of
// the statement, which hears no Stop until it ends; the build sorts in short runs instead.
TEST_F(EngineProgressTest, ALargeBuildSortsInShortStepsAndStopsWithinOne)
{
	// Enough names for a few runs.
	TempFolder large;
	ASSERT_NO_FATAL_FAILURE(MakePeopleDatabase(fManager.Get(), large, 120000));
	auto open = [&] {
		CDBQzDatabase* raw = nullptr;
		EXPECT_EQ(fManager->OpenDatabase(large.Path("s"), large.Path("d"), &raw), VE_OK);
		return VRefPtr<CDBQzDatabase>(raw, false);
	};
	VRefPtr<CDBQzDatabase> db = open();
	ASSERT_TRUE(db);
	uLONG8 obtained = 0;
	ASSERT_EQ(db->SetCacheSize(uLONG8(256) << 20, false, &obtained), VE_OK);
	VRefPtr<ComparingIndicator> whole(new ComparingIndicator(false), false);
	SetEngineProgressIndicator(whole.Get());
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> names(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("People by name"), &err), false);
	ASSERT_EQ(err, VE_OK);
	ASSERT_GT(whole->Total(), uLONG8(120000)) << "the names are sorted under the collation";
	EXPECT_LT(whole->LongestStep(), whole->Total() / 3) << "one step sorted most of the keys";
	ASSERT_EQ(db->DeleteIndex(nullptr, names.Get()), VE_OK);
	names = nullptr;

	// A Stop asked while the keys sort is heard at the end of the run: the build ends as
	// interrupted, long before the sort would, and leaves no index.
	VRefPtr<ComparingIndicator> stopped(new ComparingIndicator(true), false);
	SetEngineProgressIndicator(stopped.Get());
	VRefPtr<CDBQzIndex> again(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("People by name"), &err), false);
	EXPECT_EQ(err, VE_DBQZ_INTERRUPTED);
	ASSERT_NE(stopped->fStopAsked, uLONG8(0));
	EXPECT_LE(stopped->fCounts.back() - stopped->fStopAsked, whole->LongestStep());
	EXPECT_EQ(stopped->GetSessionCount(), 0);
	db->Close();
	EXPECT_EQ(RunSQLite3(large.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name GLOB 'i[0-9]*';"), "0\n");
	// The page cache has its size again.
	db = open();
	ASSERT_TRUE(db);
	std::vector<std::pair<std::string, sLONG8>> figures;
	ASSERT_EQ(db->SetCacheSize(uLONG8(64) << 20, false, &obtained), VE_OK);
	VRefPtr<CDBQzIndex> numbers(db->CreateIndex(nullptr, db->GetTable(1), { 1 }, false, VString("People by number"), &err), false);
	ASSERT_EQ(db->GetCacheFigures(figures), VE_OK);
	EXPECT_NE(std::find(figures.begin(), figures.end(), std::pair<std::string, sLONG8>("cache_size", sLONG8(64) << 20)), figures.end());
	db->Close();
}

TEST_F(EngineProgressTest, WithoutIndicatorsTheWorkIsDoneUntold)
{
	VRefPtr<CDBQzDatabase> db = Open();
	ASSERT_TRUE(db);
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 1 }, true, VString("People by number"), &err), false);
	EXPECT_EQ(err, VE_OK);
	db->Close();
	EXPECT_EQ(RunSQLite3(fFolder.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'i1';"), "1\n");
	VRefPtr<VProgressIndicator> none(RetainEngineProgressIndicator(), false);
	EXPECT_FALSE(none);
}

} // namespace
