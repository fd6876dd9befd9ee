// The maintenance centre's window on a headless desk: its first page's form shows the files and
// tables, the record counts once their task ended, the toolbar enabled by the centre's state; a
// toolbar button switches the page through the owner process's 'DATT' in the same window and
// language context, the shared variables kept; the page shown asked again changes nothing.

#include "support/DialogProcessFixture.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/MaintenanceCentreDialog.h"
#include "runtime/ServiceSlot.h"

#include "platform/base/VUUID.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sqlite3.h>

using namespace ulmo;

namespace {

// Element numbers run from 1 to the array's size inclusive, so the loop starts at 1 and tests with
// <=. An empty array gives an empty vector, and a whole column can be compared in one expectation.
std::vector<sLONG> Longs(VQzDialog& inDialog, const char* inArray)
{
	std::vector<sLONG> values;
	for (sLONG i = 1; i <= CountDialogArrayElements(inDialog.GetDialogRecord(), inArray); ++i)
		values.push_back(GetDialogArrayLong(inDialog.GetDialogRecord(), inArray, i));
	return values;
}

// Answers each file dialog with the next path (an empty one: cancelled), keeping the requests.
class CentreFileDialogs : public IFileDialogRunner {
public:
	// The request is stored before the answer is looked at, so a cancelled dialog counts in
	// fRequests too. The restore page's test relies on this when it expects two requests after one
	// cancel and one choice.
	bool RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<VFilePath>& outPaths) override
	{
		fRequests.push_back(inRequest);
		outPaths.clear();
		// Once the answers have run out, a further dialog is treated as cancelled; front() must
		// not be called on an empty vector.
		const std::string answer = fAnswers.empty() ? std::string() : fAnswers.front();
		if (!fAnswers.empty())
			fAnswers.erase(fAnswers.begin());
		if (answer.empty())
			return false;
		outPaths.push_back(VFilePath(VString(answer.c_str())));
		return true;
	}
	// Consumed from the front, one per dialog: with { "", archive } the first dialog is cancelled
	// and the second returns the archive's path.
	std::vector<std::string> fAnswers;
	std::vector<VFileDialogRequest> fRequests;
};

// A journal of inCount creations of records whose text holds "Name <n>".
std::string WriteCentreJournal(const std::string& inPath, uLONG8 inCount)
{
	// One table id is shared by all the operations, so the journal reads as creations in a single
	// table.
	VUUID table;
	table.Regenerate();
	std::vector<std::pair<uLONG, std::vector<uBYTE>>> operations;
	for (uLONG8 i = 0; i < inCount; ++i) {
		DBQzJournal::Operation op;
		op.fKind = DBQzJournal::kCreateRecord;
		// Times rise by 60000 from one operation to the next: the first lies at the base value,
		// the twelfth 11 * 60000 = 660000 after it.
		op.fTime = 1767225600000LL + sLONG8(i) * 60000;
		op.fProcess = uLONG(5);
		op.fUser = "Grace";
		op.fTable = table;
		// Record numbers start at 0 while the names start at 1, so the first operation creates
		// record 0 with the text "Name 1".
		op.fRecord = sLONG(i);
		DBQzJournal::ImageColumn name;
		name.fName = "f1";
		name.fType = SQLITE_TEXT;
		const std::string text = "Name " + std::to_string(i + 1);
		name.fBytes.assign(text.begin(), text.end());
		op.fImage = { name };
		operations.emplace_back(op.fKind, DBQzJournal::EncodeOperation(op));
	}
	VUUID data;
	data.Regenerate();
	// The order matters: the file must exist before its state can be read, and the append needs
	// the length from that state. These checks are EXPECT and not ASSERT because a fatal assertion
	// returns without a value, which a function returning a string does not allow.
	EXPECT_EQ(DBQzJournal::Create(inPath, data), VE_OK);
	DBQzJournal::State state;
	EXPECT_EQ(DBQzJournal::ReadState(inPath, state), VE_OK);
	uLONG8 length = 0;
	EXPECT_EQ(DBQzJournal::AppendOperations(inPath, state.fLength, 1, operations, &length), VE_OK);
	return inPath;
}

// A newline at the end of the file adds no extra line. A file that cannot be opened gives an empty
// vector, so the caller has to check the size before it indexes.
std::vector<std::string> CentreFileLines(const std::string& inPath)
{
	std::vector<std::string> lines;
	std::ifstream in(inPath);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

class MaintenanceCentreWindow : public DialogProcessFixture {
protected:
	// Only the path is built here. The file appears when MakeBase creates the base or, in the test
	// of unreadable files, when junk is written there.
	std::string Structure() const { return fFolder.Path("Base.QzB"); }
	std::string Data() const { return fFolder.Path("Base.QzD"); }

	// People (Name) holding 30 records and Orders (Number) empty.
	void MakeBase()
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* made = nullptr;
		ASSERT_EQ(manager->CreateDatabase(Structure(), Data(), &made), VE_OK);
		VRefPtr<CDBQzDatabase> database(made, false);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> people(database->CreateTable(nullptr, VString("People"), 0, &err), false);
		DBQzFieldDefinition name;
		name.fKind = DBK_STRING;
		VRefPtr<CDBQzField> nameField(people->CreateField(nullptr, VString("Name"), name, 0, &err), false);
		VRefPtr<CDBQzTable> orders(database->CreateTable(nullptr, VString("Orders"), 0, &err), false);
		DBQzFieldDefinition number;
		VRefPtr<CDBQzField> numberField(orders->CreateField(nullptr, VString("Number"), number, 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		// The database is closed before the sqlite3 command, a separate process, writes to the
		// same data file.
		database->Close();
		// The recursive query starts at 1 and adds i + 1 while i < 30, so 29 is the last value
		// extended and 30 the last produced. People is the table created first and its rows go
		// into t1, each number serving as both rec and f1. Orders gets no rows, which the tests
		// below count on.
		auto inserted = qztest::RunCommand("sqlite3 " + qztest::Quote(Data()) + " 'with recursive n(i) as (select 1 union all select i + 1 from n where i < 30) insert into t1(rec, f1) select i, i from n'");
		ASSERT_EQ(inserted.fStatus, 0) << inserted.fOutput;
	}

	qztest::TempFolder fFolder;
};

} // namespace

// The callback is called again and again while the window runs: true keeps the window going, false
// ends it. The step variable carries the progress between calls: 0 checks the first page, 1 waits
// for the counts and asks for page 6, 2 waits for that page and checks it.
TEST_F(MaintenanceCentreWindow, TheInformationPageShowsTheFilesAndCountsAndAButtonSwitchesPagesInOneWindow)
{
	MakeBase();
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		int step = 0;
		int passes = 0;
		sLONG window = 0;
		const bool shown = RunMaintenanceCentreWindow(inContext, 1, Structure(), Data(), 0, nullptr, [&](VMaintenanceCentreDialog& ioCentre) {
			// Fetched anew on each pass, because after a switch the centre shows another page; a
			// reference kept from an earlier pass must not be used.
			VQzDialog& page = *ioCentre.GetPage();
			// Steps 1 and 2 wait by returning true, so without this limit a count or a switch that
			// never comes would keep the test running forever.
			if (++passes > 150) {
				ADD_FAILURE() << "stuck at step " << step;
				return false;
			}
			switch (step) {
				case 0:
					EXPECT_EQ(GetMaintenanceCentrePageNumber(), 1);
					EXPECT_EQ(ArrayTexts(page, "DT_W_Path"), (std::vector<std::string>{ Structure(), Data(), fFolder.Path("Base.QzIndy"), fFolder.Path("Base.QzIndx"), fFolder.Path("Logs") }));
					// The types go row by row with the paths above: the structure is 2, the data
					// file 1, the .QzIndy file 4, the .QzIndx file 3 and the Logs folder 5. A
					// change to the order of one array has to be made in both.
					EXPECT_EQ(Longs(page, "DT_W_PathType"), (std::vector<sLONG>{ 2, 1, 4, 3, 5 }));
					EXPECT_EQ(ArrayTexts(page, "DT_W_TableNames"), (std::vector<std::string>{ "People", "Orders" }));
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_01"), 1);
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_06"), 0);
					// On files: no backup, every other page.
					for (sLONG button = 1; button <= 8; ++button)
						EXPECT_EQ(page.IsObjectEnabled(GetMaintenancePageFormName(button).ToUTF8().c_str(), false), button != 3) << button;
					// Kept outside the callback, to be compared after the switch and looked up
					// once more when the window has closed.
					window = GetWindowReference(ioCentre.GetWindow());
					EXPECT_NE(window, 0);
					step = 1;
					return true;
				case 1:
					// The counts come with the page's tick once their task has ended.
					if (Longs(page, "DT_W_TableRecords") != std::vector<sLONG>{ 30, 0 })
						return true;
					// The page shown asked again: nothing posted, nothing changes.
					ioCentre.OnObjectCommand(&page, nullptr, VString("SecureCenter_01"));
					// This command posts the switch and returns, so the page number is still 1 on
					// the next line. The new page can be seen only in a later pass, which is why
					// step 2 polls for it.
					ioCentre.OnObjectCommand(&page, nullptr, VString("SecureCenter_06"));
					EXPECT_EQ(GetMaintenanceCentrePageNumber(), 1) << "the switch waits for the owner process's loop";
					step = 2;
					return true;
				case 2:
					// Nothing about the new page may be checked before the number has changed;
					// until then the old page is still the one shown.
					if (GetMaintenanceCentrePageNumber() != 6)
						return true;
					EXPECT_EQ(GetWindowReference(ioCentre.GetWindow()), window) << "the next page shows in the same window";
					EXPECT_EQ(ArrayTexts(page, "DT_W_TableNames"), (std::vector<std::string>{ "People", "Orders" })) << "the shared variables stay";
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_06"), 1);
					EXPECT_EQ(GetDialogVariableLong(page.GetDialogRecord(), "SecureCenter_01"), 0);
					EXPECT_TRUE(page.FindFormObject("BAK_X_Backup_list_LB")) << "the restore page's form";
					for (sLONG button = 1; button <= 8; ++button)
						EXPECT_EQ(page.IsObjectEnabled(GetMaintenancePageFormName(button).ToUTF8().c_str(), false), button != 3) << "the toolbar kept on the next page: " << button;
					EXPECT_FALSE(page.IsObjectEnabled("BAK_C_b_Restore", false)) << "no archive chosen";
					return false;
				default: return false;
			}
		});
		EXPECT_TRUE(shown);
		// The last step returns false without advancing, so 2 is the final value. A lower one
		// means the window ended before the switch was asked for.
		EXPECT_EQ(step, 2);
		EXPECT_EQ(VMaintenanceCentreDialog::Get(), nullptr) << "the window ends with its page";
		EXPECT_EQ(GetWindowByReference(window), nullptr);
		// With no centre open the page number reads -1, so it cannot be confused with a page.
		EXPECT_EQ(GetMaintenanceCentrePageNumber(), -1);
	});
}

TEST_F(MaintenanceCentreWindow, FilesTheEngineCannotOpenShowNoWindow)
{
	// MakeBase is not called: the structure file holds plain text and no data file is created, so
	// the run has to fail before a window is made.
	ASSERT_TRUE(qztest::RunCommand("printf junk > " + qztest::Quote(Structure())).fStatus == 0);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		EXPECT_FALSE(RunMaintenanceCentreWindow(inContext, 1, Structure(), Data(), 0, nullptr));
		EXPECT_EQ(VMaintenanceCentreDialog::Get(), nullptr);
		EXPECT_EQ(GetMaintenanceCentrePageNumber(), -1);
	});
}

// Two tasks run in the background here, the reading of the journal and the export. Each is started
// by a command in one step and awaited in the next by returning true until it reports its end.
TEST_F(MaintenanceCentreWindow, TheAnalysisPageListsAPickedJournalAndExportsItsRows)
{
	MakeBase();
	const std::string journal = WriteCentreJournal(fFolder.Path("Old.journal"), 12);
	const std::string exported = fFolder.Path("Old_journal_export.txt");
	CentreFileDialogs files;
	// The order is that of the dialogs: Browse takes the journal, then the export takes the target
	// file.
	files.fAnswers = { journal, exported };
	// Declared after files, so it is destroyed first, while the runner it was given still exists.
	StServiceInstaller<IFileDialogRunner> installed(FileDialogRunnerSlot(), &files);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		int step = 0;
		int passes = 0;
		const bool shown = RunMaintenanceCentreWindow(inContext, 5, Structure(), Data(), 0, nullptr, [&](VMaintenanceCentreDialog& ioCentre) {
			VQzDialog& page = *ioCentre.GetPage();
			MSC_ActivityAnalysis* analysis = ioCentre.GetAnalysisPage();
			if (++passes > 400) {
				ADD_FAILURE() << "stuck at step " << step;
				return false;
			}
			// This check has to come before the one for a missing analysis page, since step 3
			// begins by leaving that page. The window goes on while the number is not yet 1 and
			// ends once it is.
			if (step == 3)
				return GetMaintenanceCentrePageNumber() != 1;
			if (!analysis) {
				ADD_FAILURE() << "no analysis page at step " << step;
				return false;
			}
			switch (step) {
				case 0:
					// On files without a journal nothing is analysed.
					EXPECT_EQ(GetMaintenanceCentrePageNumber(), 5);
					EXPECT_FALSE(analysis->IsAnalysing());
					EXPECT_EQ(CountDialogArrayElements(page.GetDialogRecord(), "Bkp_Operation"), 0);
					EXPECT_FALSE(page.IsObjectVisible("BAK_C_the_ThermoLog", false));
					ioCentre.OnObjectCommand(&page, nullptr, VString("BAK_C_b_Browse"));
					// The reading is still under way when the command returns, so the rows are
					// checked in the next step and not here.
					EXPECT_TRUE(analysis->IsAnalysing()) << "the picked journal is read";
					EXPECT_TRUE(page.IsObjectEnabled("BAK_C_b_Browse", false)) << "Browse stops the reading";
					EXPECT_FALSE(page.IsObjectEnabled("BAK_C_b_ExportLog", false));
					step = 1;
					return true;
				case 1:
					if (analysis->IsAnalysing())
						return true;
					// The twelve operations written by WriteCentreJournal appear as rows numbered
					// from 1 to 12, with the list box array LB_Backup as long as the columns.
					EXPECT_EQ(analysis->GetOperationCount(), 12u);
					EXPECT_EQ(ArrayTexts(page, "Bkp_Operation").front(), "1");
					EXPECT_EQ(ArrayTexts(page, "Bkp_Operation").back(), "12");
					EXPECT_EQ(ArrayTexts(page, "Bkp_Action").front(), "Create record");
					EXPECT_EQ(ArrayTexts(page, "Bkp_User").back(), "Grace");
					EXPECT_EQ(CountDialogArrayElements(page.GetDialogRecord(), "LB_Backup"), 12);
					EXPECT_EQ(analysis->GetJournalPath(), journal) << "the export's source once read whole";
					EXPECT_FALSE(page.IsObjectVisible("BAK_C_the_ThermoLog", false));
					for (const char* button : { "BAK_C_b_Analyse", "BAK_C_b_Browse", "BAK_C_b_ExportLog" })
						EXPECT_TRUE(page.IsObjectEnabled(button, false)) << button;
					ioCentre.OnObjectCommand(&page, nullptr, VString("BAK_C_b_ExportLog"));
					// The proposed name is derived from the journal's: "Old.journal" has its dot
					// turned into an underscore and "_export.txt" added.
					EXPECT_EQ(files.fRequests.back().fDefaultName.ToUTF8(), "Old_journal_export.txt");
					EXPECT_TRUE(analysis->IsExporting());
					step = 2;
					return true;
				case 2:
					// The exported file is read after the task has ended; before that it could
					// hold just part of the rows.
					if (analysis->IsExporting())
						return true;
					{
						const std::vector<std::string> lines = CentreFileLines(exported);
						EXPECT_EQ(lines.size(), 13u) << "the header and a line an operation";
						// The size is tested first so that lines[1] is never read from a shorter
						// file. With position 0, rfind matches at the start of the line alone: the
						// first row after the header must begin with operation 1.
						EXPECT_TRUE(lines.size() > 1 && lines[1].rfind("1;", 0) == 0);
					}
					// Leaving the page: no question for a small journal, the tasks are gone.
					ioCentre.OnObjectCommand(&page, nullptr, VString("SecureCenter_01"));
					step = 3;
					return true;
				default: return false;
			}
		});
		EXPECT_TRUE(shown);
		EXPECT_EQ(step, 3);
		EXPECT_EQ(VMaintenanceCentreDialog::Get(), nullptr);
	});
}

TEST_F(MaintenanceCentreWindow, TheRestorePageAddsABrowsedArchiveAndItsEntries)
{
	MakeBase();
	// An archive of the data file alone.
	const std::string archive = fFolder.Path("Other.QZBK");
	{
		// The block destroys the writer and both file objects before the centre opens the archive.
		VArchiveStreamWrapper writer;
		// The data file lies directly in this base folder, and the page later lists its entry
		// relative to it, as "./Base.QzD".
		writer.SetBasePath(VFilePath(VString((fFolder.Path("") + "/").c_str())));
		VRefPtr<VFile> data(new VFile(VString(Data().c_str())), false);
		ASSERT_EQ(writer.AddFile(data.Get(), VString("DataFile")), VE_OK);
		VRefPtr<VFile> out(new VFile(VString(archive.c_str())), false);
		writer.SetArchiveFile(out.Get());
		ASSERT_EQ(writer.Proceed(), VE_OK);
	}
	CentreFileDialogs files;
	files.fAnswers = { "", archive };
	StServiceInstaller<IFileDialogRunner> installed(FileDialogRunnerSlot(), &files);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		// Everything checked here is done by the time each command returns, so one pass is enough
		// and the callback ends the window at once.
		const bool shown = RunMaintenanceCentreWindow(inContext, 6, Structure(), Data(), 0, nullptr, [&](VMaintenanceCentreDialog& ioCentre) {
			VQzDialog& page = *ioCentre.GetPage();
			EXPECT_FALSE(page.IsObjectEnabled("BAK_C_b_Restore", false)) << "no archive yet";
			// A cancelled choice changes nothing; a chosen one becomes the current row.
			ioCentre.OnObjectCommand(&page, nullptr, VString("BAK_C_b_BrowseArchive"));
			EXPECT_EQ(CountDialogArrayElements(page.GetDialogRecord(), "BAK_X_Backup_list"), 0);
			ioCentre.OnObjectCommand(&page, nullptr, VString("BAK_C_b_BrowseArchive"));
			EXPECT_EQ(ArrayTexts(page, "BAK_X_Backup_list"), (std::vector<std::string>{ "Other.QZBK" }));
			// One choice fills three things together: the path shown, the list of the archive's
			// entries, and the state of the Restore button, which was disabled while the list was
			// empty.
			EXPECT_EQ(page.GetTextVariable("BAK_C_txt_Path").ToUTF8(), archive);
			EXPECT_EQ(ArrayTexts(page, "BAK_C_ContentName"), (std::vector<std::string>{ "./Base.QzD" }));
			EXPECT_TRUE(page.IsObjectEnabled("BAK_C_b_Restore", false));
			EXPECT_FALSE(page.IsObjectVisible("BAK_C_the_ThermoRe", false)) << "no restore running";
			EXPECT_EQ(files.fRequests.size(), 2u);
			return false;
		});
		EXPECT_TRUE(shown);
	});
}

TEST_F(MaintenanceCentreWindow, TheDataToolsPagesRunTheirToolOnFilesAndShowTheResultAndLog)
{
	struct Case {
		sLONG fPage;
		const char* fButton;
		// Tells whether the tool puts a new data file in place and leaves the old one in a folder;
		// verifying does not.
		bool fReplacesTheFile;
	};
	const Case cases[] = { { 2, "DT_VerifyAll", false }, { 4, "DT_CompactDataFileBasic", true }, { 8, "DT_RepairData", true } };
	MakeBase();
	// Counts through the sqlite3 command and not through the engine under test. The raw output is
	// compared as text, so its trailing newline does no harm.
	const auto count = [&] { return qztest::RunCommand("sqlite3 " + qztest::Quote(Data()) + " 'select count(*) from t1'").fOutput; };
	const std::string before = count();
	// Added up over the cases because they share one folder: 0 after verifying, 1 after
	// compacting, 2 after repairing.
	int replaced = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fButton);
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			const bool shown = RunMaintenanceCentreWindow(inContext, c.fPage, Structure(), Data(), 0, nullptr, [&](VMaintenanceCentreDialog& ioCentre) {
				VQzDialog& page = *ioCentre.GetPage();
				EXPECT_TRUE(page.FindFormObject(c.fButton));
				ioCentre.OnObjectCommand(&page, nullptr, VString(c.fButton));
				// The result is there as soon as the command returns, so the tool has finished by
				// then and no polling is needed.
				EXPECT_EQ(page.GetTextVariable("DT_W_Result").ToUTF8(), "Done: no error found.");
				const std::string log = page.GetTextVariable("DT_W_LogPath").ToUTF8();
				EXPECT_FALSE(log.empty());
				// With --noout xmllint prints no document and just parses; status 0 means that the
				// log is well-formed XML.
				EXPECT_EQ(qztest::RunCommand("xmllint --noout " + qztest::Quote(log)).fStatus, 0) << log;
				for (sLONG button = 1; button <= 8; ++button)
					EXPECT_EQ(page.IsObjectEnabled(GetMaintenancePageFormName(button).ToUTF8().c_str(), false), button != 3) << "the toolbar idle again: " << button;
				EXPECT_EQ(ioCentre.GetCentre().GetToolbar().GetState(), 0);
				return false;
			});
			EXPECT_TRUE(shown);
		});
		EXPECT_EQ(count(), before) << "every record kept";
		// The replaced file goes to a dated folder of its own beside the structure.
		replaced += c.fReplacesTheFile ? 1 : 0;
		int archived = 0;
		// Counts the subfolders that directly hold a Base.QzD. The data file in use lies in the
		// folder itself and is not a directory, so it is not counted.
		for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path("")))
			archived += entry.is_directory() && std::filesystem::exists(entry.path() / "Base.QzD") ? 1 : 0;
		EXPECT_EQ(archived, replaced);
	}
}

TEST_F(MaintenanceCentreWindow, TheRepairPagesAnalysisListsTheDataTablesFoundBesideTheStructuresTables)
{
	MakeBase();
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		const bool shown = RunMaintenanceCentreWindow(inContext, 8, Structure(), Data(), 0, nullptr, [&](VMaintenanceCentreDialog& ioCentre) {
			VQzDialog& page = *ioCentre.GetPage();
			// The list of found tables stays empty until the analysis is asked for; opening the
			// page does not fill it.
			EXPECT_EQ(CountDialogArrayElements(page.GetDialogRecord(), "DT_X_TagTableNames"), 0);
			ioCentre.OnObjectCommand(&page, nullptr, VString("DT_AnalyseData"));
			// Orders holds no record: not listed.
			EXPECT_EQ(ArrayTexts(page, "DT_X_TagTableNames"), (std::vector<std::string>{ "People" }));
			// The columns describe the single row "People": 30 records found, 30 expected, marked
			// for recovery. For this full match the percentage column holds the text "10000".
			EXPECT_EQ(Longs(page, "DT_W_TagFoundRecords"), (std::vector<sLONG>{ 30 }));
			EXPECT_EQ(Longs(page, "DT_W_TagExpectedRecords"), (std::vector<sLONG>{ 30 }));
			EXPECT_EQ(Longs(page, "DT_X_TagRecoverRecords"), (std::vector<sLONG>{ 1 }));
			EXPECT_EQ(ArrayTexts(page, "DT_W_TagPercentRecords"), (std::vector<std::string>{ "10000" }));
			// Unlike the found tables, this list names the structure's tables, so Orders is in it
			// although it has no records.
			EXPECT_EQ(ArrayTexts(page, "DT_W_TagTableNames"), (std::vector<std::string>{ "People", "Orders" }));
			// The pointer is tested first, so a missing repair page fails the expectation and is
			// not dereferenced.
			EXPECT_TRUE(ioCentre.GetRepairPage() && ioCentre.GetRepairPage()->GetMatchingTables().size() == 1u);
			EXPECT_EQ(page.GetTextVariable("DT_W_Result").ToUTF8(), "Done: no error found.");
			return false;
		});
		EXPECT_TRUE(shown);
	});
}
