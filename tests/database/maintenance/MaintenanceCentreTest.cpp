// The maintenance centre's model: its pages and their forms, the page reopened after a restart
// and the rollback operation's page, the toolbar's states, and the information the first page
// gathers on files (the five file rows, the tables with their fields and indexes, the record
// counts shown once the count task has ended).

#include "database/maintenance/centre/VMaintenanceCentre.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;

namespace {

// Checks the maintenance centre at two levels: the free functions and the toolbar by tables of
// inputs and expected results, then the whole centre over a database made in a temporary folder.
// In the fixture tests MakeBase has to run first; opening a page gathers the file, table and index
// lists and starts the record count, WaitForCounts waits for that task, and OnTimer then moves its
// results into the variables. The two small converters turn button flags and engine strings into
// vectors that can be compared and printed.
std::vector<sLONG> EnabledPages(const MaintenanceToolbarButtons& inButtons)
{
	std::vector<sLONG> pages;
	// The buttons are indexed by page number, so the loop starts at 1 and slot 0 is not looked at.
	for (sLONG page = 1; page <= kMaintenancePageCount; ++page)
		if (inButtons[size_t(page)])
			pages.push_back(page);
	return pages;
}

std::vector<std::string> Texts(const std::vector<VString>& inTexts)
{
	std::vector<std::string> texts;
	for (const VString& text : inTexts)
		texts.push_back(text.ToUTF8());
	return texts;
}

class MaintenanceCentreFiles : public ::testing::Test {
protected:
	std::string Structure() const { return fFolder.Path("Base.QzB"); }
	std::string Data() const { return fFolder.Path("Base.QzD"); }

	// People (Name, Age indexed) holding 30 records numbered up to 44, and Orders (Number) empty.
	void MakeBase()
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* made = nullptr;
		ASSERT_EQ(manager->CreateDatabase(Structure(), Data(), &made), VE_OK);
		VRefPtr<CDBQzDatabase> database(made, false);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> people(database->CreateTable(nullptr, VString("People"), 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		DBQzFieldDefinition name;
		name.fKind = DBK_STRING;
		VRefPtr<CDBQzField> nameField(people->CreateField(nullptr, VString("Name"), name, 0, &err), false);
		DBQzFieldDefinition age;
		VRefPtr<CDBQzField> ageField(people->CreateField(nullptr, VString("Age"), age, 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		// The 2 is the field's number in creation order, so it means Age; the same number comes
		// back in fIndexFieldsRef and as column f2 in the insert below.
		VRefPtr<CDBQzIndex> index(database->CreateIndex(nullptr, people.Get(), { 2 }, false, VString("PeopleAge"), &err), false);
		ASSERT_EQ(err, VE_OK);
		VRefPtr<CDBQzTable> orders(database->CreateTable(nullptr, VString("Orders"), 0, &err), false);
		DBQzFieldDefinition number;
		VRefPtr<CDBQzField> numberField(orders->CreateField(nullptr, VString("Number"), number, 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		// Closed first, because the rows are inserted by a separate sqlite3 process and not
		// through the engine.
		database->Close();
		// Numbers 15 to 44 make 44 - 15 + 1 = 30 rows. Starting above 0 keeps the record count
		// (30) apart from the highest record number (44), so a test can tell which of the two it
		// was given.
		auto inserted = qztest::RunCommand("sqlite3 " + qztest::Quote(Data()) + " 'with recursive n(i) as (select 15 union all select i + 1 from n where i < 44) insert into t1(rec, f2) select i, i from n'");
		ASSERT_EQ(inserted.fStatus, 0) << inserted.fOutput;
	}

	qztest::TempFolder fFolder;
};

} // namespace

TEST(MaintenanceCentre, EachPageHasItsFormClassAndToolbarButton)
{
	const struct {
		sLONG fPage;
		const char* fForm;
		const char* fClass;
	} pages[] = { { 1, "SecureCenter_01", "MSC_Information" }, { 2, "SecureCenter_02", "MSC_Verify" }, { 3, "SecureCenter_03", "MSC_Backup" }, { 4, "SecureCenter_04", "MSC_Compact" },
		{ 5, "SecureCenter_05", "MSC_ActivityAnalysis" }, { 6, "SecureCenter_06", "MSC_Restore" }, { 7, "SecureCenter_07", "MSC_Rollback" }, { 8, "SecureCenter_08", "MSC_Repair" } };
	for (const auto& page : pages) {
		EXPECT_EQ(GetMaintenancePageFormName(page.fPage).ToUTF8(), page.fForm);
		EXPECT_STREQ(GetMaintenancePageClassName(page.fPage), page.fClass);
		EXPECT_EQ(GetMaintenancePageOfObjectName(VString(page.fForm)), page.fPage);
	}
	// Just below, just above and negative: a page that does not exist gives an empty form name and
	// a null class name.
	for (sLONG outside : { 0, 9, -1 }) {
		EXPECT_TRUE(GetMaintenancePageFormName(outside).IsEmpty()) << outside;
		EXPECT_EQ(GetMaintenancePageClassName(outside), nullptr) << outside;
	}
	// Near misses: numbers outside 1 to 8, one digit or three where two are needed, and a button
	// that is not a page's form.
	for (const char* other : { "SecureCenter_00", "SecureCenter_09", "SecureCenter_1", "SecureCenter_012", "b_Verify" })
		EXPECT_EQ(GetMaintenancePageOfObjectName(VString(other)), 0) << other;
}

TEST(MaintenanceCentre, ARestartReopensItsPageOnceAndARollbackOperationOpensPage7)
{
	// The page to reopen is kept between calls, outside any object, so this expects that no
	// earlier test left one behind.
	EXPECT_EQ(TakeMaintenancePageToOpen(0), 1);
	SetMaintenancePageToReopen(4);
	EXPECT_EQ(TakeMaintenancePageToOpen(3), 3) << "a page asked for wins; the page to reopen is 1 again";
	EXPECT_EQ(TakeMaintenancePageToOpen(0), 1);
	SetMaintenancePageToReopen(8);
	// A negative request counts as none, like 0, so the remembered page 8 is used; the next call
	// shows that taking it put it back to 1.
	EXPECT_EQ(TakeMaintenancePageToOpen(-2), 8);
	EXPECT_EQ(TakeMaintenancePageToOpen(0), 1);

	// The operation's name is matched whatever its case.
	for (const char* operation : { "rollback", "RollBack", "ROLLBACK" }) {
		VRefPtr<VValueBag> options(new VValueBag, false);
		options->SetString("which_operation", VString(operation));
		EXPECT_EQ(ApplyMaintenanceOperation(2, options.Get()), kMaintenanceRollback) << operation;
		VString left;
		// The key stays in the bag with an empty value; that is what makes the second call return
		// the page it was given.
		ASSERT_TRUE(options->GetString("which_operation", left));
		EXPECT_TRUE(left.IsEmpty()) << operation;
		EXPECT_EQ(ApplyMaintenanceOperation(2, options.Get()), 2) << "cleared, it opens page 7 once";
	}
	VRefPtr<VValueBag> options(new VValueBag, false);
	// The whole text has to match, not just its beginning, and without options the page is
	// returned unchanged.
	options->SetString("which_operation", VString("rollback 10"));
	EXPECT_EQ(ApplyMaintenanceOperation(4, options.Get()), 4);
	EXPECT_EQ(ApplyMaintenanceOperation(4, nullptr), 4);
}

TEST(MaintenanceCentre, TheToolbarEnablesWhatEachStateAllows)
{
	// The rows below combine these contexts: backup (3) needs an open database; rollback (7) needs
	// a data file while the database is closed, a journal while it is open; activity analysis (5)
	// needs the journal only when the database is open. A remote database leaves page 1 alone,
	// even though it is open.
	MaintenanceToolbarContext files;
	files.fHasDataFile = true;
	MaintenanceToolbarContext structureOnly;
	MaintenanceToolbarContext open;
	open.fDatabaseOpen = true;
	MaintenanceToolbarContext journaled = open;
	journaled.fHasJournal = true;
	MaintenanceToolbarContext remote;
	remote.fRemote = true;
	remote.fDatabaseOpen = true;
	const struct {
		// From state 1 on, one page is enabled, and its number is not the state's: state 2 gives
		// page 4, state 5 gives page 6.
		sLONG fState;
		MaintenanceToolbarContext fContext;
		std::vector<sLONG> fEnabled;
	} rows[] = {
		{ 0, files, { 1, 2, 4, 5, 6, 7, 8 } },
		{ 0, structureOnly, { 1, 2, 4, 5, 6, 8 } },
		{ 0, open, { 1, 2, 3, 4, 6, 8 } },
		{ 0, journaled, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ 0, remote, { 1 } },
		{ 1, files, { 2 } },
		{ 2, files, { 4 } },
		{ 3, files, { 7 } },
		{ 4, open, { 3 } },
		{ 5, files, { 6 } },
		{ 6, files, { 8 } },
		{ 7, journaled, { 5 } },
	};
	for (const auto& row : rows) {
		// A new toolbar for each row, so no row depends on the state set by the one before.
		VMaintenanceToolbar toolbar;
		ASSERT_TRUE(toolbar.SetState(row.fState, row.fContext)) << row.fState;
		EXPECT_EQ(EnabledPages(toolbar.GetEnabled()), row.fEnabled) << "state " << row.fState;
		EXPECT_EQ(toolbar.GetState(), row.fState);
	}

	// After 6, 0 and 2, state 8 has to give 2: neither the first state set nor the neutral 0 in
	// between.
	VMaintenanceToolbar toolbar;
	ASSERT_TRUE(toolbar.SetState(6, files));
	ASSERT_TRUE(toolbar.SetState(0, files));
	ASSERT_TRUE(toolbar.SetState(2, files));
	ASSERT_TRUE(toolbar.SetState(8, files)) << "8 stands for the state last set";
	EXPECT_EQ(toolbar.GetState(), 2);
	EXPECT_EQ(EnabledPages(toolbar.GetEnabled()), std::vector<sLONG>{ 4 });
	// A state out of range is refused and the buttons keep what state 2 gave them.
	for (sLONG other : { 9, -1, 100 }) {
		EXPECT_FALSE(toolbar.SetState(other, files)) << other;
		EXPECT_EQ(EnabledPages(toolbar.GetEnabled()), std::vector<sLONG>{ 4 }) << other;
	}
	// Selection takes a page number, not a state: 5 gives page 5 here, while state 5 enables page
	// 6.
	EXPECT_EQ(EnabledPages(VMaintenanceToolbar::Selection(5)), std::vector<sLONG>{ 5 });
}

TEST_F(MaintenanceCentreFiles, TheFirstPageListsTheFilesTablesAndIndexesAndTheCountsOnceTaken)
{
	MakeBase();
	// The folder exists, yet its row is expected with size 0, because it is not a file to be
	// measured.
	std::filesystem::create_directory(fFolder.Path("Logs"));
	VRefPtr<VValueBag> options(new VValueBag, false);
	options->SetString("which_operation", VString("Verify"));
	// Each saved value is an element of its own, and the order of the elements is the order of
	// fSaveValues.
	for (const char* saved : { "first", "second" })
		options->AddNewElement("extra_array")->SetString("extra_array_elem", VString(saved));

	VMaintenanceCentre centre(Structure(), Data(), 0, options.Get());
	ASSERT_TRUE(centre.OpenPage(1));
	ASSERT_TRUE(centre.HasEngineAccess());
	// A reference, so the checks after OnTimer see the updated values without asking for the
	// variables again.
	const MaintenanceCentreVariables& vars = centre.GetVariables();
	EXPECT_TRUE(vars.fStuffInited);
	EXPECT_EQ(vars.fAction.ToUTF8(), "Verify");
	EXPECT_EQ(Texts(vars.fSaveValues), (std::vector<std::string>{ "first", "second" }));
	EXPECT_EQ(vars.fStart, 0);
	EXPECT_EQ(vars.fBetaVersion, 1);

	ASSERT_EQ(vars.fFiles.size(), 5u);
	const struct {
		sLONG fKind;
		std::string fPath;
		bool fSized;
	} files[] = { { 2, Structure(), true }, { 1, Data(), true }, { 4, fFolder.Path("Base.QzIndy"), false }, { 3, fFolder.Path("Base.QzIndx"), false }, { 5, fFolder.Path("Logs"), false } };
	for (size_t i = 0; i < 5; ++i) {
		EXPECT_EQ(vars.fFiles[i].fKind, files[i].fKind) << i;
		EXPECT_EQ(vars.fFiles[i].fPath.ToUTF8(), files[i].fPath) << i;
		// The size is read from disk only for rows marked as sized: file_size throws for a path
		// that is missing.
		EXPECT_EQ(vars.fFiles[i].fSize, files[i].fSized ? Real(std::filesystem::file_size(files[i].fPath)) : 0.0) << i;
	}
	// Guards the comparison above, which would also hold if both sides were 0.
	EXPECT_GT(vars.fFiles[1].fSize, 0.0);

	// The table vectors run in parallel, one entry per table: People has 2 fields and 1 index,
	// Orders 1 field and none.
	EXPECT_EQ(Texts(vars.fTableNames), (std::vector<std::string>{ "People", "Orders" }));
	EXPECT_EQ(vars.fTableIDs, (std::vector<sLONG>{ 1, 2 }));
	EXPECT_EQ(vars.fTableFields, (std::vector<sLONG>{ 2, 1 }));
	EXPECT_EQ(vars.fTableIndexes, (std::vector<sLONG>{ 1, 0 }));
	EXPECT_EQ(Texts(vars.fIndexNames), std::vector<std::string>{ "PeopleAge" });
	EXPECT_EQ(vars.fIndexTableRef, std::vector<sLONG>{ 1 });
	ASSERT_EQ(vars.fIndexFieldsRef.size(), 1u);
	EXPECT_EQ(vars.fIndexFieldsRef[0], std::vector<sLONG>{ 2 });
	ASSERT_EQ(vars.fMapFieldNames.size(), 2u);
	EXPECT_EQ(Texts(vars.fMapFieldNames[0]), std::vector<std::string>{ "Age" });
	EXPECT_TRUE(vars.fMapFieldNames[1].empty());
	// Read with fFieldIDs as pairs of table and field: (1,1), (1,2), (2,1).
	EXPECT_EQ(vars.fFieldTableIDs, (std::vector<sLONG>{ 1, 1, 2 }));
	EXPECT_EQ(vars.fFieldIDs, (std::vector<sLONG>{ 1, 2, 1 }));

	// The counts show only at the page's timer after the task's end.
	EXPECT_EQ(vars.fTableRecords, (std::vector<sLONG>{ -1, -1 }));
	// -1 stands for not counted yet, which keeps it apart from the true 0 that Orders gets below.
	EXPECT_EQ(vars.fAdressTableSize, (std::vector<sLONG>{ -1, -1 }));
	// Waiting ends the task but does not publish its results; the values stay at -1 until OnTimer
	// takes them.
	centre.WaitForCounts();
	EXPECT_EQ(vars.fTableRecords, (std::vector<sLONG>{ -1, -1 }));
	ASSERT_TRUE(centre.OnTimer());
	EXPECT_EQ(vars.fTableRecords, (std::vector<sLONG>{ 30, 0 }));
	EXPECT_EQ(vars.fAdressTableSize, (std::vector<sLONG>{ 44, 0 }));
	EXPECT_FALSE(centre.OnTimer()) << "the results are taken once";
	EXPECT_EQ(vars.fFileSizeUsed, (std::array<Real, 4>{})) << "no database open: four zeros";
	EXPECT_EQ(EnabledPages(centre.GetToolbar().GetEnabled()), (std::vector<sLONG>{ 1, 2, 4, 5, 6, 7, 8 }));
}

TEST_F(MaintenanceCentreFiles, SwitchingPagesKeepsTheVariablesAndThePageShownChangesNothing)
{
	MakeBase();
	VMaintenanceCentre centre(Structure(), Data(), 0, nullptr);
	// Page 0 asks for no particular page, and page 1 is opened.
	ASSERT_TRUE(centre.OpenPage(0));
	EXPECT_EQ(centre.GetPageNumber(), 1);
	centre.WaitForCounts();
	ASSERT_TRUE(centre.OnTimer());
	// A copy this time, since it has to keep the values from before the page change.
	const MaintenanceCentreVariables before = centre.GetVariables();

	EXPECT_FALSE(centre.OnObjectCommand(VString("SecureCenter_01"))) << "the page shown";
	// Neither the page already shown nor a name that is not a page's form counts as a change, so
	// each returns false and page 1 stays.
	EXPECT_FALSE(centre.OpenPage(1));
	EXPECT_FALSE(centre.OnObjectCommand(VString("b_Verify")));
	EXPECT_EQ(centre.GetPageNumber(), 1);
	ASSERT_TRUE(centre.OnObjectCommand(VString("SecureCenter_04")));
	EXPECT_EQ(centre.GetPageNumber(), 4);
	EXPECT_EQ(EnabledPages(centre.GetSelection()), std::vector<sLONG>{ 4 });
	const MaintenanceCentreVariables& after = centre.GetVariables();
	EXPECT_EQ(after.fTableRecords, before.fTableRecords);
	EXPECT_EQ(Texts(after.fTableNames), Texts(before.fTableNames));
	EXPECT_FALSE(centre.OnTimer()) << "no new count without DT_ResetEntries";

	// After a compaction the next page counts again.
	auto deleted = qztest::RunCommand("sqlite3 " + qztest::Quote(Data()) + " 'delete from t1 where rec > 24'");
	ASSERT_EQ(deleted.fStatus, 0) << deleted.fOutput;
	// Set before the page is opened, because opening it is what starts the new count; the flag is
	// down again afterwards.
	centre.SetResetEntries(true);
	ASSERT_TRUE(centre.OpenPage(2));
	centre.WaitForCounts();
	ASSERT_TRUE(centre.OnTimer());
	EXPECT_FALSE(centre.GetVariables().fResetEntries);
	EXPECT_EQ(centre.GetVariables().fTableRecords, (std::vector<sLONG>{ 10, 0 }));
}

TEST_F(MaintenanceCentreFiles, WithoutADataFileTheDataRowsAreEmptyAndEveryCountIsZero)
{
	MakeBase();
	// MakeBase did create Base.QzD beside the structure, so this also shows that an empty path is
	// not replaced by that file.
	VMaintenanceCentre centre(Structure(), std::string(), 0, nullptr);
	ASSERT_TRUE(centre.OpenPage(1));
	const MaintenanceCentreVariables& vars = centre.GetVariables();
	ASSERT_EQ(vars.fFiles.size(), 5u);
	EXPECT_EQ(vars.fFiles[1].fSize, 0.0);
	EXPECT_EQ(vars.fFiles[3].fSize, 0.0);
	EXPECT_GT(vars.fFiles[0].fSize, 0.0);
	centre.WaitForCounts();
	(void)centre.OnTimer();
	// The counts have to be 0 and not the -1 of a count still to come.
	for (sLONG count : vars.fTableRecords)
		EXPECT_EQ(count, 0);
	EXPECT_EQ(EnabledPages(centre.GetToolbar().GetEnabled()), (std::vector<sLONG>{ 1, 2, 4, 5, 6, 8 })) << "no data file: no rollback";

	// A structure the engine cannot open opens no page, and gathers nothing.
	std::filesystem::resize_file(Structure(), 100);
	VMaintenanceCentre refused(Structure(), std::string(), 0, nullptr);
	EXPECT_FALSE(refused.OpenPage(1));
	// 0 means that no page has been opened.
	EXPECT_EQ(refused.GetPageNumber(), 0);
	EXPECT_FALSE(refused.GetVariables().fStuffInited);
	EXPECT_TRUE(refused.GetVariables().fFiles.empty());
}
