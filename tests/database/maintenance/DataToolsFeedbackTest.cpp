// The data tools' feedback as the engine meets it: what a compaction carries past and what
// stops it, a repair's errors logged as warnings, the log's escaping of titles and entries; and
// a compaction that stops or whose exchange fails leaving the data file where it was.

#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;

namespace {

VRefPtr<VValueBag> Problem(sLONG inLevel, sLONG inNumber, const char* inText)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("ProblemType", 1);
	bag->SetLong("ErrorNumber", inNumber);
	bag->SetLong("ErrorLevel", inLevel);
	bag->SetString("ErrorText", VString(inText));
	bag->SetString("ProblemTypeText", VString("Records"));
	bag->SetString("Table", VString("Orders"));
	return bag;
}

// Counts the progress method's calls by kind and answers inStopAt from its first call on.
class RecordingMethod : public IDataToolsProgressMethod {
public:
	explicit RecordingMethod(sLONG inStopAt = 0)
		: fStopAt(inStopAt)
	{}
	sLONG Call(sLONG inKind, sLONG, const VString& inText, sLONG, sLONG) override
	{
		fKinds.push_back(inKind);
		fTexts.push_back(inText.ToUTF8());
		return fStopAt;
	}
	std::vector<sLONG> fKinds;
	std::vector<std::string> fTexts;
	sLONG fStopAt;
};

class DataToolsFeedback : public ::testing::Test {
protected:
	std::string Structure() const { return fFolder.Path("Base.QzB"); }
	std::string Data() const { return fFolder.Path("Base.QzD"); }
	std::string LogText(const char* inKind) const { return qztest::ReadFile(fFolder.Path(std::string("Logs/Base_") + inKind + "_Log.xml")); }

	// A structure with one table of 20,000 records, and its data file.
	void MakeBase()
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* made = nullptr;
		ASSERT_EQ(manager->CreateDatabase(Structure(), Data(), &made), VE_OK);
		VRefPtr<CDBQzDatabase> database(made, false);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> table(database->CreateTable(nullptr, VString("People"), 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		DBQzFieldDefinition age;
		VRefPtr<CDBQzField> field(table->CreateField(nullptr, VString("Age"), age, 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		database->Close();
		auto inserted = qztest::RunCommand("sqlite3 " + qztest::Quote(Data()) + " 'with recursive n(i) as (select 0 union all select i + 1 from n where i < 19999) insert into t1(rec, f1) select i, i * 10 from n'");
		ASSERT_EQ(inserted.fStatus, 0) << inserted.fOutput;
	}

	qztest::TempFolder fFolder;
};

TEST_F(DataToolsFeedback, ACompactionCarriesPastOnlyProblem143AndARepairLogsErrorsAsWarnings)
{
	struct Case {
		bool fRepair;
		sLONG fLevel;
		sLONG fNumber;
		VError fAnswer;
		const char* fElement;
		bool fErrorsSeen;
	} const cases[] = {
		{ false, 2, 143, VE_OK, "<error error_type=\"1\" error_num=\"143\">", true },
		{ false, 2, 7, VError(-1), "<error error_type=\"1\" error_num=\"7\">", true },
		{ false, 3, 7, VE_OK, "<warning warning_type=\"1\" warning_num=\"7\">", false },
		{ true, 2, 7, VE_OK, "<warning warning_type=\"1\" warning_num=\"7\">", true },
	};
	MakeBase();
	for (const Case& test : cases) {
		CompactDataTools tool(Structure(), Data(), fFolder.Path("copy.QzD"));
		tool.SetRepairOption(test.fRepair);
		RecordingMethod method;
		tool.SetProgressMethod(&method);
		ASSERT_EQ(tool.OpenLog(), VE_OK);
		VDataToolsIntfFeedback feedback(tool);
		EXPECT_EQ(feedback.AddProblem(*Problem(test.fLevel, test.fNumber, "record {Record} of {Table}")), test.fAnswer) << test.fRepair << " " << test.fNumber;
		EXPECT_EQ(feedback.HasSeenErrors(), test.fErrorsSeen);
		tool.CloseLog();
		const std::string log = LogText(test.fRepair ? "Repair" : "Compact");
		EXPECT_NE(log.find(std::string(test.fElement) + "Records : record {Record} of Orders</"), std::string::npos) << log;
		// An error is kind 3 for the method, a warning kind 5.
		EXPECT_EQ(method.fKinds, std::vector<sLONG>({ std::string(test.fElement).find("<error") == 0 ? 3 : 5 }));
	}
}

// Each run reports its own percentages: one run's last share does not silence another's.
TEST_F(DataToolsFeedback, EachRunReportsEachChangeOfItsOwnPercentage)
{
	MakeBase();
	RecordingMethod first, second;
	CompactDataTools one(Structure(), Data(), fFolder.Path("one.QzD"));
	CompactDataTools other(Structure(), Data(), fFolder.Path("other.QzD"));
	one.SetProgressMethod(&first);
	other.SetProgressMethod(&second);
	for (sLONG8 done : { 25, 50, 50 })
		one.SetProgress(done, 100);
	other.SetProgress(50, 100);
	other.SetProgress(50, 100);
	other.SetProgress(100, 100);
	EXPECT_EQ(first.fKinds, std::vector<sLONG>({ 1, 1 }));
	EXPECT_EQ(second.fKinds, std::vector<sLONG>({ 1, 1 }));
}

TEST_F(DataToolsFeedback, TitlesShowTheirControlCharactersAndEntriesReplaceThem)
{
	MakeBase();
	VerifyDataTools tool(Structure(), Data());
	ASSERT_EQ(tool.OpenLog(), VE_OK);
	tool.WriteStep(VString("Peo\nple"));
	tool.WriteErrorEntry(0, 0, VString("line\none\ttab"));
	tool.EndLogElement();
	tool.CloseLog();
	const std::string log = LogText("Verify");
	EXPECT_NE(log.find("\n<step title=\"Peo(LF)ple\">\n\t<error error_type=\"0\" error_num=\"0\">line one tab</error>\n</step>\n"), std::string::npos) << log;
	auto checked = qztest::RunCommand("xmllint --noout " + qztest::Quote(fFolder.Path("Logs/Base_Verify_Log.xml")) + " 2>&1");
	EXPECT_EQ(checked.fStatus, 0) << checked.fOutput;
	EXPECT_EQ(EscapeControlCharacters(VString("a\x1f")).ToUTF8(), "a(US)");
}

TEST_F(DataToolsFeedback, AStoppedOrFailedCompactionLeavesTheDataFileInPlace)
{
	MakeBase();
	// The method stops the copy at its first call; then an archive folder that is not there
	// makes the first move of the exchange fail.
	struct Case {
		sLONG fStopAt;
		std::string fArchive;
		const char* fLogged;
	} const cases[] = {
		{ 1, fFolder.Path("A"), "Compact failed because user canceled it. The original data was not replaced." },
		{ 0, fFolder.Path("missing"), "<error error_type=\"0\" error_num=\"0\"></error>" },
	};
	std::filesystem::create_directories(fFolder.Path("A"));
	for (const Case& test : cases) {
		const std::string before = qztest::ReadFile(Data());
		const std::string target = fFolder.Path("A/_Base.QzD");
		CompactDataTools tool(Structure(), Data(), target);
		tool.SetDestinationFolder(test.fArchive);
		tool.SetReplaceOption(true);
		RecordingMethod method(test.fStopAt);
		tool.SetProgressMethod(&method);
		const VError result = tool.Run();
		const std::string log = LogText("Compact");
		EXPECT_NE(log.find(test.fLogged), std::string::npos) << log;
		EXPECT_TRUE(qztest::ReadFile(Data()) == before) << log;
		if (test.fStopAt != 0) {
			EXPECT_EQ(result, VError(test.fStopAt));
			EXPECT_NE(log.find("user_canceled=\"true\""), std::string::npos);
			EXPECT_FALSE(std::filesystem::exists(target));
			EXPECT_TRUE(std::find(method.fKinds.begin(), method.fKinds.end(), 4) == method.fKinds.end());
		} else {
			// The new file stays where it was made, and nothing moved after the failure.
			EXPECT_EQ(result, VE_OK);
			EXPECT_TRUE(std::filesystem::exists(target));
			EXPECT_EQ(log.find("Moving the new data file"), std::string::npos) << log;
			std::filesystem::remove(target);
		}
	}
}

} // namespace
