/*
 * Runs openings of applications against real files in a temporary folder and judges them by what
 * they leave behind: the status returned, the alerts collected, the opening notes, the reopening
 * scheduled and the bytes on disk. Tests usually make a structure, open it through the fixture,
 * close it, then read the files with sqlite3 or as raw bytes. Tables of cases put the same
 * starting files back before a pass, because an opening may replace the journal, the data file or
 * the backup log. Dialog answers, scheduled reopenings, backup settings and TLS settings live
 * outside the database object, so tests take, drop or reset them explicitly. The last plain tests
 * check open flags, path resolution, names and cache sizes with little or no file access.
 */
#include "OpeningFixture.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/OpeningDialogs.h"
#include "database/opening/VMaintenanceTools.h"
#include "database/opening/VSettingsLevels.h"
#include "platform/base/VProcess.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/wire/SslFramework.h"
#include "resources/CPseudoResDBQz.h"

#include <filesystem>
#include <fstream>

using namespace ulmo;
using namespace opentest;

namespace fs = std::filesystem;

namespace {

// Reads bytes, not text, so that journals compare exactly and "\r\n" in the backup journal can be
// searched for. A file that cannot be opened gives an empty string instead of an error.
std::string ReadAll(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Upper(std::string inText)
{
	// std::toupper is defined for values of unsigned char and EOF, so a char that may be negative
	// has to be cast first.
	for (char& c : inText)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	return inText;
}

// Takes line breaks off the end and leaves those inside: the output "ok\n5\n" of two statements
// becomes "ok\n5". The sqlite3 output needs this before it is compared or built into a table name.
std::string Trimmed(std::string inText)
{
	while (!inText.empty() && (inText.back() == '\n' || inText.back() == '\r'))
		inText.pop_back();
	return inText;
}

// Stores settings in a structure, as a designer's settings file does.
void StoreSettings(const std::string& inStructure, const char* inXML)
{
	// The structure must not be open elsewhere for writing when this runs, so tests close the
	// application first. A failed ASSERT leaves this helper but not the test that called it.
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(VString(inStructure.c_str())), false);
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, false);
	ASSERT_NE(store, nullptr);
	VRefPtr<VValueBag> settings(LoadBagFromXMLText(VString(inXML), VString("preferences")), false);
	ASSERT_TRUE(settings);
	EXPECT_TRUE(ApplySettingsFile(store, *settings));
	// Closed before returning, so that the opening that follows finds the settings in the file and
	// nobody holding it. The store is not to be used after this call.
	store->CloseAndDelete(true);
}

// The own-records table that holds a structure's resources, as SQL names it.
std::string ResourceTable(const std::string& inStructure)
{
	// The name is "t" and the number that qz_tables gives the table: number 3 would make "t3".
	// Without the trimming, a line break would end up inside the SQL built from it.
	return "t" + Trimmed(qztest::RunSQLite3(inStructure, "SELECT number FROM qz_tables WHERE name = 'Resources'"));
}

// The backup settings of the structure, integrating a journal's operations without asking or
// not.
void WriteBackupSettings(const fs::path& inStructureFolder, bool inAutomaticIntegration)
{
	const fs::path file = inStructureFolder / "Preferences" / "Backup" / "Backup.xml";
	fs::create_directories(file.parent_path());
	// The stream is a temporary, so the file is flushed and closed at the end of this statement,
	// and an earlier file is truncated. A loop can therefore switch the setting from one pass to
	// the next.
	std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PreferencesQz><Backup><Settings><Advanced><AutomaticLogIntegration>"
						<< (inAutomaticIntegration ? "True" : "False") << "</AutomaticLogIntegration></Advanced></Settings></Backup></PreferencesQz>\n";
}

// The integration question answered as a user would.
class AnsweringDialogs : public VNoOpeningDialogs {
public:
	// Lets the opening put its questions. The test that installs no dialogs gets the note
	// "integration not asked (no one to answer)" instead.
	bool CanAsk() override { return true; }
	bool AskIntegration(sLONG& outChoice) override
	{
		// Counted so that a test can also prove that no question was put: an automatic integration
		// expects 0 here.
		++fAsked;
		// The choice is filled in even when the question is cancelled, so a caller has to look at
		// the returned value before it trusts the choice.
		outChoice = fChoice;
		return fAccept;
	}
	bool AskManualRestore(const VString& inNewName, bool& outKeep) override
	{
		// Keeps the name offered for the damaged file, so that it can be compared with the file
		// found on disk afterwards.
		fRestoreNames.push_back(inNewName.ToUTF8());
		outKeep = fKeep;
		return fAccept;
	}
	bool AskForJournal(const VFilePath& inMissing, VFilePath& outPath, sLONG& outChoice) override
	{
		fMissing.push_back(inMissing.GetNativePath());
		outPath = VFilePath(VString(fJournal.c_str()));
		outChoice = fJournalChoice;
		return fAccept;
	}
	// In the integration cases 1 integrates the journal's operations and 2 starts a new journal
	// without them.
	sLONG fChoice = 1;
	bool fAccept = true;
	int fAsked = 0;
	std::string fJournal;
	// In the missing journal cases 1 takes the journal at fJournal, 2 makes a new one there, 3
	// goes on without a journal and 0 stands for a cancelled question.
	sLONG fJournalChoice = 0;
	std::vector<std::string> fMissing;
	bool fKeep = true;
	std::vector<std::string> fRestoreNames;
};

// Records saved in the Customers table through the engine, numbered from inFirst, in one
// transaction when asked.
void SaveCustomers(CDBQzDatabase* inBase, int inFirst, int inCount, bool inTransaction = false)
{
	VRefPtr<CDBQzContext> context(inBase->NewContext(), false);
	VRefPtr<CDBQzBaseContext> baseContext;
	baseContext.Adopt(context->OpenBaseContext());
	// Started before the first record is made, so that the saves below belong to one transaction
	// and are committed together by ValidateTransaction.
	if (inTransaction) {
		ASSERT_EQ(baseContext->StartTransaction(), VE_OK);
	}
	VRefPtr<CDBQzTable> customers(inBase->RetainTable(1), false);
	// The range is half open: inFirst 3 and inCount 2 save the records 3 and 4, which follow on
	// from an earlier call with 0 and 3.
	for (int i = inFirst; i < inFirst + inCount; ++i) {
		VRefPtr<CDBQzRecord> record = customers->NewRecord(baseContext.Get()).ValueOr(nullptr);
		ASSERT_TRUE(record);
		// Field 1 is "ID" in kDefinition, as table 1 is "Customers". Changing the ids in the
		// definition means changing them here too.
		record->GetFieldValue(1).GetValue()->FromLong(i);
		ASSERT_EQ(record->Save(), VE_OK);
	}
	if (inTransaction) {
		ASSERT_EQ(baseContext->ValidateTransaction(), VE_OK);
	}
}

} // namespace

class DataFileOpening : public OpeningFixture {
protected:
	// App.QzB with a new data file and its journal, left open.
	void OpenNewJournaledApplication()
	{
		// An empty data name makes the structure alone. Parameters then finds no App.QzD and asks
		// for it to be created, which is what gives the journal choice below something to act on.
		MakeApplication("App.QzB", "");
		auto parameters = Parameters("App.QzB", "App.QzD");
		parameters->SetUseJournalFile(kJournalYes);
		ASSERT_EQ(Open(parameters.Get()), kOpenStatusOpened);
	}
	// What the backup journal holds (empty without one).
	std::string BackupJournalText() const
	{
		// Searches the whole tree, so the helper does not depend on the folder the log is written
		// to. Tests that loop over cases remove "Logs" between passes, otherwise an entry of an
		// earlier case could satisfy a later one.
		for (auto& entry : fs::recursive_directory_iterator(fFolder.GetPath()))
			if (entry.path().filename() == "Backup Journal[001].txt")
				return ReadAll(entry.path());
		return std::string();
	}
	// App.QzD made a copy of the file again, without a log of its own.
	void PutDataFileBack(const std::string& inCopy)
	{
		// SQLite would take a "-wal" file left beside the database for the log of the copy put in
		// its place. Removing a file that is not there is no error. The database has to be closed
		// before this is called.
		for (const char* extra : { "-wal", "-shm" })
			fs::remove(Path(std::string("App.QzD") + extra));
		fs::copy_file(Path(inCopy), Path("App.QzD"), fs::copy_options::overwrite_existing);
	}
};

TEST_F(DataFileOpening, NewDataFileWithJournalNamesItsUUIDAndAttachesOnReopen)
{
	OpenNewJournaledApplication();
	// HasNote reads the notes from fDatabase, so it has to be called before Close, which destroys
	// that object.
	EXPECT_TRUE(HasNote("data: created with journal App.journal"));
	EXPECT_TRUE(fDatabase->IsDataWritable());
	Close();

	ASSERT_TRUE(fs::exists(Path("App.journal")));
	// sqlite3 reads the new file, and its UUID is the one the journal names.
	std::string uuid = Trimmed(qztest::RunSQLite3(Path("App.QzD"), "SELECT hex(value) FROM qz_info WHERE key = 'uuid'"));
	// A UUID of 16 bytes prints as 32 hexadecimal digits. SQLite's hex() writes capitals, which is
	// why the journal's text is put in capitals before the search.
	ASSERT_EQ(uuid.size(), 32u) << uuid;
	EXPECT_NE(Upper(ReadAll(Path("App.journal"))).find(uuid), std::string::npos);
	EXPECT_EQ(Trimmed(qztest::RunSQLite3(Path("App.QzD"), "PRAGMA integrity_check")), "ok");

	// Parameters now finds App.QzD and does not ask for its creation, and no journal choice is
	// set. The journal is attached from what the data file itself recorded.
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	EXPECT_TRUE(HasNote("journal: attached App.journal"));
	EXPECT_EQ(fDatabase->GetEngineDatabase()->GetJournalPath(), Path("App.journal"));
}

TEST_F(DataFileOpening, JournalChoiceDecidesTheJournalOfANewDataFile)
{
	struct Case {
		sLONG fChoice;
		bool fCreateStructure;
		bool fJournal;
	};
	// Not specified: a structure made by this opening gets one (automatic backups are on by
	// default), an existing one follows its "journal_file_enabled" (off).
	const Case cases[] = { { kJournalYes, false, true }, { kJournalNo, true, false }, { kJournalNotSpecified, true, true }, { kJournalNotSpecified, false, false } };
	int n = 0;
	for (const Case& c : cases) {
		// Names A0 to A3 keep the cases apart: a journal left by an earlier case cannot make the
		// fs::exists check of a later one succeed.
		std::string name = "A" + std::to_string(n++);
		if (!c.fCreateStructure)
			MakeApplication(name + ".QzB", "");
		auto parameters = Parameters(name + ".QzB", name + ".QzD");
		// Parameters sets the structure without the create flag, so it is set again here with the
		// case's own. With kJournalNo and a created structure no journal is expected: the explicit
		// choice wins over the default of a new structure.
		parameters->SetStructureFile(FileAt(Path(name + ".QzB")).Get(), c.fCreateStructure);
		parameters->SetUseJournalFile(c.fChoice);
		EXPECT_EQ(Open(parameters.Get()), kOpenStatusOpened) << name;
		EXPECT_EQ(fs::exists(Path(name + ".journal")), c.fJournal) << name;
		Close();
	}
}

TEST_F(DataFileOpening, JournalOfAnotherDataFileIsNotAttached)
{
	OpenNewJournaledApplication();
	Close();
	fs::create_directories(Path("other"));
	MakeApplication("other/App.QzB", "");
	auto other = Parameters("other/App.QzB", "other/App.QzD");
	other->SetUseJournalFile(kJournalYes);
	ASSERT_EQ(Open(other.Get()), kOpenStatusOpened);
	Close();
	// Both applications use the same file names, so the copied journal has the expected name and
	// place and differs in the data file it belongs to.
	fs::copy_file(Path("other/App.journal"), Path("App.journal"), fs::copy_options::overwrite_existing);

	EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusJournalNotAttached);
	// The fixture records an alert that has a list number as "list/item", here item 11 of list
	// 171, and other alerts by their text. SawAlert looks for a part of the record, not for the
	// whole.
	EXPECT_TRUE(SawAlert("171/11"));
	EXPECT_EQ(fDatabase->GetEngineDatabase()->GetJournalPath(), "");
	VRefPtr<VDatabaseStartupParameters> next(TakeScheduledReopen(), false);
	ASSERT_TRUE(next);
	// The reopening keeps the structure and drops the data file, so following it does not meet the
	// same pair of data file and journal again.
	EXPECT_TRUE(next->HasStructureFile());
	EXPECT_EQ(next->GetDataFile(), nullptr);
}

TEST_F(DataFileOpening, DataFileOfAnotherStructureIsUnusable)
{
	MakeApplication("A.QzB", "A.QzD");
	MakeApplication("B.QzB", "B.QzD");
	// The count of schema entries is taken before the refused opening and compared after it, to
	// show that nothing was created in a data file belonging to another structure.
	auto before = qztest::RunSQLite3(Path("B.QzD"), "SELECT count(*) FROM sqlite_schema");
	EXPECT_EQ(Open(Parameters("A.QzB", "B.QzD").Get()), kOpenStatusUnusable);
	EXPECT_TRUE(SawAlert("169/1"));
	EXPECT_EQ(fDatabase->GetDataFile(), nullptr);
	VRefPtr<VDatabaseStartupParameters> next(TakeScheduledReopen(), false);
	// A data file of the wrong structure is not treated as damaged, so no reopening in restore
	// mode may be waiting.
	EXPECT_FALSE(next);
	Close();
	EXPECT_EQ(qztest::RunSQLite3(Path("B.QzD"), "SELECT count(*) FROM sqlite_schema"), before);
}

TEST_F(DataFileOpening, TruncatedDataFileReopensInRestoreModeThenMaintenance)
{
	MakeApplication("App.QzB", "App.QzD");
	auto size = fs::file_size(Path("App.QzD"));
	// Half of more than 4096 bytes is still far more than SQLite's 100-byte header. The cut file
	// therefore starts like a database and fails further on.
	ASSERT_GT(size, 4096u);
	fs::resize_file(Path("App.QzD"), size / 2);

	EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusRestore);
	EXPECT_EQ(fDatabase->GetDataFile(), nullptr);
	// The scheduled reopening is taken out before the next opening runs, so that what is taken
	// after that one was scheduled by it.
	VRefPtr<VDatabaseStartupParameters> restore(TakeScheduledReopen(), false);
	ASSERT_TRUE(restore);
	EXPECT_EQ(restore->GetDataOpeningMode(), kDataOpeningRestore);

	// Opened so: no backup was ever made.
	EXPECT_EQ(Open(restore.Get()), kOpenStatusMaintenance);
	std::string journal;
	for (auto& entry : fs::recursive_directory_iterator(fFolder.GetPath()))
		if (entry.path().filename() == "Backup Journal[001].txt")
			journal = ReadAll(entry.path());
	EXPECT_NE(journal.find("backup not available"), std::string::npos);
	VRefPtr<VDatabaseStartupParameters> maintenance(TakeScheduledReopen(), false);
	ASSERT_TRUE(maintenance);
	EXPECT_TRUE(maintenance->GetOpenTools());
	// Neither opening may have touched the damaged file: it still has the size it was cut to.
	EXPECT_EQ(fs::file_size(Path("App.QzD")), size / 2);
}

TEST_F(DataFileOpening, DefaultDataFileOpensReadOnly)
{
	MakeApplication("App.QzB", "");
	fs::create_directories(Path("Default Data"));
	ASSERT_EQ(Open(Parameters("App.QzB", "Default Data/Default.QzD").Get()), kOpenStatusOpened);
	EXPECT_TRUE(fDatabase->IsDataWritable()); // made writable, opened read-only afterwards
	Close();
	// The same call now finds the file that the first opening created, so it is opened rather than
	// created, and this time it comes out read-only.
	EXPECT_EQ(Open(Parameters("App.QzB", "Default Data/Default.QzD").Get()), kOpenStatusOpened);
	EXPECT_FALSE(fDatabase->IsDataWritable());
	EXPECT_TRUE(fDatabase->GetEngineDatabase()->IsReadOnly());
}

TEST_F(DataFileOpening, JournalResetKeepsTheOldJournalAndJournalingGoesOn)
{
	MakeApplication("App.QzB", "");
	// With automatic integration off and no dialogs installed, the call to IntegrateOrResetJournal
	// below ends in the reset and not in an integration.
	WriteBackupSettings(fFolder.GetPath(), false);
	auto parameters = Parameters("App.QzB", "App.QzD");
	parameters->SetUseJournalFile(kJournalYes);
	ASSERT_EQ(Open(parameters.Get()), kOpenStatusOpened);
	std::string before = ReadAll(Path("App.journal"));
	ASSERT_FALSE(before.empty());

	ASSERT_EQ(IntegrateOrResetJournal(*fDatabase, *FileAt(Path("App.QzD")), Path("App.journal")), VE_OK);
	EXPECT_GT(GetLastJournalIntegrationTime(), 0);
	// The old journal stays beside the data file under its name and the time of the reset.
	std::vector<fs::path> kept;
	for (auto& entry : fs::directory_iterator(fFolder.GetPath()))
		if (entry.path().extension() == ".journal" && entry.path().filename() != "App.journal")
			kept.push_back(entry.path());
	// Has to be an ASSERT: the checks below index kept[0].
	ASSERT_EQ(kept.size(), 1u);
	// rfind from position 0 can match at the start alone, so this is a test for a prefix: "App", a
	// space and a date beginning with 20. The next check looks for the seconds mark in front of
	// the extension.
	EXPECT_EQ(kept[0].filename().string().rfind("App 20", 0), 0u) << kept[0];
	EXPECT_NE(kept[0].filename().string().find("s.journal"), std::string::npos) << kept[0];
	EXPECT_EQ(ReadAll(kept[0]), before);
	// A new journal of the same data file is attached, and the data file still says so.
	EXPECT_EQ(ReadAll(Path("App.journal")), before);
	EXPECT_EQ(fDatabase->GetEngineDatabase()->GetJournalPath(), Path("App.journal"));
	// The data file's own record of its journal must survive the reset, since the next opening
	// relies on it to attach the new one.
	VRefPtr<VValueBag> properties(fDatabase->GetEngineDatabase()->RetainDataExtraProperties(), false);
	ASSERT_TRUE(properties);
	const VValueBag* journal = properties->GetUniqueElement("journal_file");
	ASSERT_NE(journal, nullptr);
	EXPECT_TRUE(journal->GetBoolOrDefault("journal_file_enabled", false));
	const std::string log = BackupJournalText();
	EXPECT_NE(log.find("*** New log file created.\r\nStarting : "), std::string::npos) << log;
	Close();

	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	EXPECT_TRUE(HasNote("journal: attached App.journal"));

	// A journal that is gone cannot be reset: the error is shown and answered, nothing is made.
	fs::remove(Path("App.journal"));
	// The previous line removed the journal while the database still has it attached. The call has
	// to fail without putting an empty journal in its place, which would hide the loss.
	EXPECT_NE(IntegrateOrResetJournal(*fDatabase, *FileAt(Path("App.QzD")), Path("App.journal")), VE_OK);
	EXPECT_TRUE(SawAlert("ErrorDuringIntegration"));
	EXPECT_FALSE(fs::exists(Path("App.journal")));
}

TEST_F(DataFileOpening, JournalAheadOfTheDataFileIsResetAndJournalingGoesOn)
{
	MakeApplication("App.QzB", "");
	// No integration without asking, and no one to ask.
	WriteBackupSettings(fFolder.GetPath(), false);
	auto parameters = Parameters("App.QzB", "App.QzD");
	parameters->SetUseJournalFile(kJournalYes);
	ASSERT_EQ(Open(parameters.Get()), kOpenStatusOpened);
	// Taken while the database is open and kept as a value, for comparison with the UUID in the
	// new journal after this database object is gone.
	VUUID uuid = fDatabase->GetEngineDatabase()->GetDataUUID();
	Close();
	// Operations the data file never got, as after a restore of an older backup.
	ASSERT_EQ(DBQzJournal::AppendOperation(Path("App.journal"), 1, 2, { 'x' }), VE_OK);
	// The contents are single bytes, not records. That is enough because this test does not
	// integrate them: it checks that the old journal is kept byte for byte.
	ASSERT_EQ(DBQzJournal::AppendOperation(Path("App.journal"), 2, 2, { 'y' }), VE_OK);
	std::string ahead = ReadAll(Path("App.journal"));

	// Being unable to ask does not stop the opening. The journal is reset, the application opens
	// and no reopening is scheduled.
	EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	EXPECT_TRUE(HasNote("journal: integration not asked (no one to answer)"));
	EXPECT_EQ(fDatabase->GetEngineDatabase()->GetJournalPath(), Path("App.journal"));
	VRefPtr<VDatabaseStartupParameters> next(TakeScheduledReopen(), false);
	EXPECT_FALSE(next);
	// The journal with the operations is kept; the new one names the data file and is empty.
	std::vector<fs::path> kept;
	for (auto& entry : fs::directory_iterator(fFolder.GetPath()))
		if (entry.path().extension() == ".journal" && entry.path().filename() != "App.journal")
			kept.push_back(entry.path());
	ASSERT_EQ(kept.size(), 1u);
	EXPECT_EQ(ReadAll(kept[0]), ahead);
	DBQzJournal::State state;
	ASSERT_EQ(DBQzJournal::ReadState(Path("App.journal"), state), VE_OK);
	EXPECT_EQ(state.fDataUUID, uuid);
	EXPECT_EQ(state.fOperationCount, 0u);
	Close();
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	EXPECT_TRUE(HasNote("journal: attached App.journal"));
}

TEST_F(DataFileOpening, AJournalAheadOfTheDataFileIsIntegratedAsTheSettingsOrTheUserSay)
{
	OpenNewJournaledApplication();
	Close();
	// The data file as an older copy has it; then five records saved, the last two in a
	// transaction, in the journal only once the copy is back.
	fs::copy_file(Path("App.QzD"), Path("Before.QzD"));
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	SaveCustomers(fDatabase->GetEngineDatabase(), 0, 3);
	SaveCustomers(fDatabase->GetEngineDatabase(), 3, 2, true);
	Close();
	// Kept in memory because both an integration and a reset replace App.journal, and a later case
	// has to start from the same five saves.
	const std::string journal = ReadAll(Path("App.journal"));
	const std::string table = "t" + Trimmed(qztest::RunSQLite3(Path("App.QzB"), "SELECT number FROM qz_tables WHERE name = 'Customers'"));
	// Proves the starting point: five rows were really saved. A later "5" on top of the older
	// copy, which has none, can then come from the journal alone.
	ASSERT_EQ(Trimmed(qztest::RunSQLite3(Path("App.QzD"), "SELECT count(*) FROM " + table)), "5");

	struct Case {
		const char* fName;
		bool fAutomatic;
		bool fAccept;
		sLONG fChoice;
		sWORD fStatus;
		const char* fCount; // rows after the opening
		int fAsked;
		const char* fEntry; // the backup journal's entry
	};
	// The automatic case carries choice 2 and still ends with 5 rows and no question, so the
	// dialog's answer plays no part in it. Asked, choice 1 brings the 5 rows in, choice 2 leaves
	// the 0 rows of the older copy, and cancelling leaves 0 rows and schedules the restore mode.
	const Case cases[] = {
		{ "automatic", true, true, 2, kOpenStatusOpened, "5", 0, "*** Automatic log integration" },
		{ "asked, integrate", false, true, 1, kOpenStatusOpened, "5", 1, "*** Manual log integration" },
		{ "asked, reset", false, true, 2, kOpenStatusOpened, "0", 1, "*** New log file created." },
		{ "asked, cancelled", false, false, 1, kOpenStatusRestore, "0", 1, nullptr },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		PutDataFileBack("Before.QzD");
		// Journals kept by a reset in an earlier case are removed, so that they do not pile up
		// beside the data file.
		for (auto& entry : fs::directory_iterator(fFolder.GetPath()))
			if (entry.path().extension() == ".journal" && entry.path().filename() != "App.journal")
				fs::remove(entry.path());
		std::ofstream(Path("App.journal"), std::ios::binary) << journal;
		fs::remove_all(fFolder.GetPath() / "Logs");
		WriteBackupSettings(fFolder.GetPath(), c.fAutomatic);
		AnsweringDialogs dialogs;
		dialogs.fAccept = c.fAccept;
		dialogs.fChoice = c.fChoice;
		// Declared after dialogs, so it is destroyed before them at the end of the pass. The order
		// matters because it holds a pointer to them.
		StServiceInstaller<IOpeningDialogs> installed(OpeningDialogsSlot(), &dialogs);
		fAlerts.clear();

		EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), c.fStatus);
		EXPECT_EQ(dialogs.fAsked, c.fAsked);
		Close();
		// Taken in each pass, whatever the outcome, so that a reopening scheduled by the cancelled
		// case is not left for others.
		VRefPtr<VDatabaseStartupParameters> next(TakeScheduledReopen(), false);
		EXPECT_EQ(next != nullptr, c.fStatus == kOpenStatusRestore);
		EXPECT_EQ(SawAlert("ErrorDuringIntegration"), c.fStatus != kOpenStatusOpened);
		EXPECT_EQ(Trimmed(qztest::RunSQLite3(Path("App.QzD"), "SELECT count(*) FROM " + table)), c.fCount);
		const std::string log = BackupJournalText();
		// The cancelled case has no entry to look for, and a null pointer must not be passed to
		// find.
		if (c.fEntry) {
			EXPECT_NE(log.find(c.fEntry), std::string::npos) << log;
		}
		if (c.fStatus == kOpenStatusOpened) {
			// The journal is in use again: the next opening attaches it at once.
			ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
			EXPECT_TRUE(HasNote("journal: attached App.journal"));
			// The count has not grown since the first opening, so the second one asked nothing:
			// the journal and the data file agree again.
			EXPECT_EQ(dialogs.fAsked, c.fAsked);
			Close();
		} else {
			EXPECT_EQ(ReadAll(Path("App.journal")), journal) << "a cancelled question keeps the journal";
		}
	}
}

TEST_F(DataFileOpening, WithoutItsJournalTheDataFileTakesAnotherANewOneOrNone)
{
	OpenNewJournaledApplication();
	Close();
	fs::copy_file(Path("App.QzD"), Path("Kept.QzD"));
	// Renamed after the copy was made, so Kept.QzD still names App.journal, which no longer
	// exists. Putting that copy back makes the journal missing again for the next case.
	fs::rename(Path("App.journal"), Path("Moved.journal"));
	struct Case {
		const char* fName;
		bool fAccept;
		sLONG fChoice;
		const char* fJournal;
		sWORD fStatus;
		const char* fNote;
		const char* fNextOpening; // the note of the opening after, asked nothing
	};
	// Going on without a journal is told by choice 3 even though fAccept is false, while choice 0
	// with the same false is a cancelled question. The first and third cases are opened once more
	// to see that the decision was remembered.
	const Case cases[] = {
		{ "another journal", true, 1, "Moved.journal", kOpenStatusOpened, "journal: attached Moved.journal", "journal: attached Moved.journal" },
		{ "a new journal", true, 2, "New.journal", kOpenStatusOpened, "from the next backup", nullptr },
		{ "without journal", false, 3, "", kOpenStatusOpened, "journal: off, as asked", "journal: none" },
		{ "cancelled", false, 0, "", kOpenStatusJournalNotAttached, "journal: not attached (App.journal)", nullptr },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		PutDataFileBack("Kept.QzD");
		AnsweringDialogs dialogs;
		dialogs.fAccept = c.fAccept;
		dialogs.fJournalChoice = c.fChoice;
		dialogs.fJournal = *c.fJournal ? Path(c.fJournal) : std::string();
		StServiceInstaller<IOpeningDialogs> installed(OpeningDialogsSlot(), &dialogs);
		// A new journal starts with a backup, and the opening asks whether to make it. The answer
		// must be queued before Open, as nobody is there to give it.
		if (c.fChoice == 2)
			QueueQuestionAnswer(true); // the backup that starts the new journal
		fAlerts.clear();

		EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), c.fStatus);
		EXPECT_EQ(dialogs.fMissing, std::vector<std::string>{ Path("App.journal") });
		EXPECT_TRUE(HasNote(c.fNote));
		EXPECT_EQ(SawAlert("WorkingWihtoutLogFile"), c.fStatus != kOpenStatusOpened);
		// No new journal is attached yet. Its path is kept as the next journal and a backup is
		// marked as pending. The mark belongs to the scheduler and not to the database, so it is
		// cleared before the next case.
		if (c.fChoice == 2) {
			VString next;
			EXPECT_TRUE(GetNextJournalPath(fDatabase->GetEngineDatabase(), next));
			EXPECT_EQ(next.ToUTF8(), Path("New.journal"));
			ASSERT_NE(GetBackupScheduler(), nullptr);
			EXPECT_TRUE(GetBackupScheduler()->IsBackupPending()) << "the question answered yes";
			GetBackupScheduler()->SetBackupPending(false);
		}
		Close();
		VRefPtr<VDatabaseStartupParameters> dropped(TakeScheduledReopen(), false);
		if (c.fNextOpening) {
			dialogs.fMissing.clear();
			ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
			EXPECT_TRUE(HasNote(c.fNextOpening));
			EXPECT_TRUE(dialogs.fMissing.empty());
			Close();
		}
	}
}

TEST_F(DataFileOpening, RestoreModeReplacesTheDataFileByItsLastBackupAndIntegratesTheJournal)
{
	OpenNewJournaledApplication();
	SaveCustomers(fDatabase->GetEngineDatabase(), 0, 3);
	Close();
	// The backup: an archive of the data file with three records; two more saved after it.
	const std::string archive = Path("Backups/App[0001].QZBK");
	fs::create_directories(Path("Backups"));
	{
		// The block ends the writer and its file objects before the archive is used.
		VArchiveStreamWrapper writer;
		writer.SetBasePath(VFilePath(VString((fFolder.GetPath().string() + "/").c_str())));
		VRefPtr<VFile> data(FileAt(Path("App.QzD")));
		ASSERT_EQ(writer.AddFile(data.Get(), VString("DataFile")), VE_OK);
		VRefPtr<VFile> out(FileAt(archive));
		writer.SetArchiveFile(out.Get());
		ASSERT_EQ(writer.Proceed(), VE_OK);
	}
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	// These two saves are in the journal but not in the archive, so a restore that skipped the
	// integration would end with 3 records instead of 5.
	SaveCustomers(fDatabase->GetEngineDatabase(), 3, 2);
	Close();
	const std::string journal = ReadAll(Path("App.journal"));
	const std::string table = "t" + Trimmed(qztest::RunSQLite3(Path("App.QzB"), "SELECT number FROM qz_tables WHERE name = 'Customers'"));
	fs::copy_file(Path("App.QzD"), Path("Whole.QzD"));

	struct Case {
		const char* fName;
		bool fAutomatic;
		bool fAccept;
		bool fKeep;
		bool fArchiveThere;
		sWORD fStatus;
		const char* fResult; // of the backup journal's restore entry
		const char* fCount; // the records of the data file after
		bool fDamagedKept;
	};
	// The automatic case has fAccept false and still restores, so it did not depend on an answer.
	// In the first two cases 3 records come from the archive and 2 from the journal, which makes
	// 5. In the last two there is no count, because nothing is restored and maintenance follows.
	const Case cases[] = {
		{ "automatic", true, false, true, true, kOpenStatusOpened, "Result: OK", "5", true },
		{ "asked, deleting the damaged file", false, true, false, true, kOpenStatusOpened, "Result: OK", "5", false },
		{ "asked, refused", false, false, true, true, kOpenStatusMaintenance, "Result: disabled by settings/user request", nullptr, false },
		{ "the archive gone", true, true, true, false, kOpenStatusMaintenance, "Result: file not found", nullptr, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		for (auto& entry : fs::directory_iterator(fFolder.GetPath()))
			if (entry.path().filename().string().rfind("App 20", 0) == 0)
				fs::remove(entry.path());
		fs::remove_all(fFolder.GetPath() / "Logs");
		// The whole file is put back before it is cut. Otherwise a second pass would halve a file
		// that was restored or already cut, and the damage would differ from case to case.
		fs::copy_file(Path("Whole.QzD"), Path("App.QzD"), fs::copy_options::overwrite_existing);
		std::ofstream(Path("App.journal"), std::ios::binary) << journal;
		fs::resize_file(Path("App.QzD"), fs::file_size(Path("App.QzD")) / 2);
		const std::string damaged = ReadAll(Path("App.QzD"));
		if (!c.fArchiveThere)
			fs::rename(archive, archive + ".away");
		// The backup settings are filled in and saved before the opening, because the restore
		// takes the last archive's path and the automatic choice from them.
		SetUpBackupSettings(VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()));
		ASSERT_NE(GetBackupPref(), nullptr);
		GetBackupPref()->GetSettings().SetLastBackupPath(VString(archive.c_str()));
		GetBackupPref()->GetSettings().SetAutomaticRestore(c.fAutomatic);
		ASSERT_EQ(GetBackupPref()->Save(nullptr, false), VE_OK);
		AnsweringDialogs dialogs;
		dialogs.fAccept = c.fAccept;
		dialogs.fKeep = c.fKeep;
		StServiceInstaller<IOpeningDialogs> installed(OpeningDialogsSlot(), &dialogs);

		// A restore takes two openings: the first finds the damage and schedules the second, which
		// does the work with the parameters taken here.
		ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusRestore);
		VRefPtr<VDatabaseStartupParameters> restore(TakeScheduledReopen(), false);
		ASSERT_TRUE(restore);
		EXPECT_EQ(Open(restore.Get()), c.fStatus);
		// A question is expected when the restore is not automatic and the archive exists: that
		// gives 0, 1, 1 and 0 for the four cases.
		EXPECT_EQ(dialogs.fRestoreNames.size(), size_t(!c.fAutomatic && c.fArchiveThere ? 1 : 0));
		Close();
		VRefPtr<VDatabaseStartupParameters> next(TakeScheduledReopen(), false);
		const std::string log = BackupJournalText();
		EXPECT_NE(log.find("*** Automatic Full Backup Restore"), std::string::npos) << log;
		EXPECT_NE(log.find(c.fResult), std::string::npos) << log;
		EXPECT_FALSE(fs::exists(Path("rollback.tmp")));
		std::vector<fs::path> kept;
		for (auto& entry : fs::directory_iterator(fFolder.GetPath()))
			if (entry.path().filename().string().rfind("App 20", 0) == 0)
				kept.push_back(entry.path());
		if (c.fCount) {
			// The two statements print "ok" and the count on lines of their own, so a restored
			// file with five records gives "ok\n5" after trimming.
			EXPECT_EQ(Trimmed(qztest::RunSQLite3(Path("App.QzD"), "PRAGMA integrity_check; SELECT count(*) FROM " + table)), std::string("ok\n") + c.fCount);
			ASSERT_EQ(kept.size(), size_t(c.fDamagedKept ? 1 : 0));
			if (c.fDamagedKept) {
				EXPECT_EQ(kept[0].extension(), ".QzD") << kept[0];
				EXPECT_EQ(ReadAll(kept[0]), damaged);
				if (!dialogs.fRestoreNames.empty()) {
					EXPECT_EQ(dialogs.fRestoreNames[0], kept[0].filename().string());
				}
			}
		} else {
			// When the restore is refused or has no archive, the damaged file stays in place byte
			// for byte and no renamed copy appears.
			EXPECT_EQ(ReadAll(Path("App.QzD")), damaged) << "nothing replaced";
			EXPECT_TRUE(kept.empty());
		}
		// Moved back so that the archive is there again for whatever case follows, and the order
		// of the table does not matter.
		if (!c.fArchiveThere)
			fs::rename(archive + ".away", archive);
	}
	// The backup settings set up in the loop belong to the module and not to fDatabase, so Close
	// does not release them.
	ReleaseBackupModule();
}

TEST_F(DataFileOpening, DataFileOfALaterFormatIsRefusedNotRestoredUnlessTheParametersAllowIt)
{
	MakeApplication("App.QzB", "App.QzD");
	struct Case {
		sLONG8 fAhead;
		bool fAllowNewer;
		sWORD fStatus;
	};
	// Permission to open newer data reaches one format ahead and no further: 1 is refused without
	// it and opened with it, and 2 is refused even with it.
	const Case cases[] = {
		{ 1, false, kOpenStatusUnusable },
		{ 1, true, kOpenStatusOpened },
		{ 2, true, kOpenStatusUnusable },
	};
	for (const Case& c : cases) {
		std::string what = "ahead " + std::to_string(c.fAhead) + (c.fAllowNewer ? ", allowed" : "");
		// The value is computed from kFileFormat and not from what the file holds, so the passes
		// do not add up.
		qztest::RunSQLite3(Path("App.QzD"), "UPDATE qz_info SET value = " + std::to_string(CDBQzDatabase::kFileFormat + c.fAhead) + " WHERE key = 'format'");
		fAlerts.clear();
		auto parameters = Parameters("App.QzB", "App.QzD");
		parameters->SetAllowNewerData(c.fAllowNewer);
		EXPECT_EQ(Open(parameters.Get()), c.fStatus) << what;
		EXPECT_EQ(SawAlert("400/21"), c.fStatus != kOpenStatusOpened) << what;
		// The data file is set just in the case that opened. A refusal leaves GetDataFile null.
		EXPECT_EQ(fDatabase->GetDataFile() != nullptr, c.fStatus == kOpenStatusOpened) << what;
		// A newer data file is not damaged: no restore is scheduled over it.
		VRefPtr<VDatabaseStartupParameters> next(TakeScheduledReopen(), false);
		EXPECT_FALSE(next) << what;
		Close();
	}
}

class StructureOpening : public OpeningFixture {};

TEST_F(StructureOpening, MaintenanceOpeningChecksDuplicateResources)
{
	const ResType kMethod = MakeOsType("CCQz");
	const ResType kList = MakeOsType("STR#");
	// The expected log shows both repairs. Read-only, the two types are reported as errors and the
	// opening fails. Writable, the two become warnings with different items, since a duplicate
	// method is removed while a duplicate string list gets another id.
	struct Case {
		const char* fWhat;
		bool fWrite;
		bool fOpens;
		const char* fLog;
	} cases[] = {
		{ "read-only", false, false, "error 8011/29 CCQz 7001\nerror 8011/29 STR# 7001\n" },
		{ "writable", true, true, "warning 8011/31 CCQz 7001\nwarning 8011/30 STR# 7001\n" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		MakeApplication("App.QzB", "App.QzD");
		std::string table = ResourceTable(Path("App.QzB"));
		// Two copies of a method and of a string list, as a damaged file can hold them.
		std::string drop = qztest::RunSQLite3(Path("App.QzB"), "SELECT 'DROP INDEX \"' || name || '\";' FROM sqlite_schema WHERE type = 'index' AND sql LIKE '%UNIQUE%' AND tbl_name = '" + table + "'");
		// drop now holds the text of DROP INDEX statements for the unique indexes of the table.
		// They must run before these inserts, as a unique index could refuse the second row with
		// the same type and id.
		std::string copies;
		for (ResType type : { kMethod, kList })
			copies += "INSERT INTO " + table + "(f1, f2, f3, f4, f5) VALUES(" + std::to_string(type) + ", 7001, x'01', 1, 1), (" + std::to_string(type) + ", 7001, x'02', 1, 2);";
		ASSERT_EQ(qztest::RunSQLite3(Path("App.QzB"), drop + copies), "");
		auto count = [&](const std::string& inWhere) { return Trimmed(qztest::RunSQLite3(Path("App.QzB"), "SELECT count(*) FROM " + table + " WHERE " + inWhere)); };
		// Two types with two copies each make 4 rows, which also proves that the inserts were
		// accepted.
		ASSERT_EQ(count("f2 = 7001"), "4");

		VMaintenanceLog tools(c.fWrite);
		auto parameters = Parameters("App.QzB", "App.QzD");
		// Built here and not through Open, because OpenStructureFile is called by itself with the
		// maintenance log, and Open offers no way to pass one.
		fDatabase = std::make_unique<VQzDatabase_application_impl>(parameters.Get(), false, false);
		EXPECT_EQ(OpenStructureFile(*fDatabase, fResources, &tools), c.fOpens);
		EXPECT_EQ(tools.Text(), c.fLog);
		EXPECT_EQ(fDatabase->GetEngineDatabase() != nullptr, c.fOpens);
		Close();
		// Read-only, the file is left as it was. Written, the second method is gone and the
		// second string list has an id of its own.
		std::string list = std::to_string(kList);
		// Written, one method and one string list keep the id 7001, hence 2. Read-only, the 4 rows
		// remain.
		EXPECT_EQ(count("f2 = 7001"), c.fWrite ? "2" : "4");
		EXPECT_EQ(count("f1 = " + std::to_string(kMethod) + " AND f2 = 7001"), c.fWrite ? "1" : "2");
		// Both string lists must still be there with their contents in either case: a list is
		// renumbered and never dropped.
		EXPECT_EQ(count("f1 = " + list + " AND f3 IN (x'01', x'02')"), "2");
		EXPECT_EQ(count("f1 = " + list + " AND f3 IN (x'01', x'02') AND f2 <> 7001"), c.fWrite ? "1" : "0");
		// The files are removed so that the next pass makes them anew, with the unique indexes in
		// place and without the copies.
		fs::remove(Path("App.QzB"));
		fs::remove(Path("App.QzD"));
	}
}

TEST_F(StructureOpening, StructureWithItsResourcesDeletedIsReportedDamagedAndLeftAlone)
{
	MakeApplication("App.QzB", "App.QzD");
	std::string table = ResourceTable(Path("App.QzB"));
	// Keeps the row with the lowest rowid, so the table exists and is not empty while the rest of
	// the resources is gone.
	qztest::RunSQLite3(Path("App.QzB"), "DELETE FROM " + table + " WHERE rowid <> (SELECT min(rowid) FROM " + table + ")");
	std::string rows = qztest::RunSQLite3(Path("App.QzB"), "SELECT count(*) FROM " + table);
	ASSERT_EQ(Trimmed(rows), "1");

	EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusCancelled);
	EXPECT_TRUE(SawAlert("damaged"));
	EXPECT_EQ(fDatabase->GetEngineDatabase(), nullptr);
	Close();
	// The count is still 1: the opening did not fill the damaged structure with initial resources
	// as it does for a new one.
	EXPECT_EQ(qztest::RunSQLite3(Path("App.QzB"), "SELECT count(*) FROM " + table), rows);
}

TEST_F(StructureOpening, NewStructureGetsItsInitialResourcesOnce)
{
	// The same object serves both openings. New.QzD does not exist yet, so the create flag of the
	// data file stays set for the second one as well as that of the structure.
	auto parameters = Parameters("New.QzB", "New.QzD");
	parameters->SetStructureFile(FileAt(Path("New.QzB")).Get(), true);
	ASSERT_EQ(Open(parameters.Get()), kOpenStatusOpened);
	EXPECT_TRUE(HasNote("initial resources written"));
	sLONG count = fDatabase->GetStructureContainer()->CountAllResources();
	EXPECT_GE(count, 5);
	Close();

	// The file exists now: opening it again, even with the create flag, writes nothing more.
	ASSERT_EQ(Open(parameters.Get()), kOpenStatusOpened);
	EXPECT_FALSE(HasNote("initial resources written"));
	EXPECT_EQ(fDatabase->GetStructureContainer()->CountAllResources(), count);
}

TEST_F(StructureOpening, ReadOnlyStructureIsRefusedUnlessItsSettingsAllowIt)
{
	MakeApplication("App.QzB", "App.QzD");
	// Another opener reading the structure keeps it from being written, as a write-protected
	// file would (tests run as root, for whom permissions do not refuse).
	auto holdReadOnly = [&] {
		// The database is opened read-only here and handed to the caller, who has to keep it alive
		// while the application opens and close it afterwards.
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* held = nullptr;
		EXPECT_EQ(manager->OpenDatabase(Path("App.QzB"), "", &held, true), VE_OK);
		return VRefPtr<CDBQzDatabase>(held, false);
	};
	{
		auto held = holdReadOnly();
		EXPECT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusCancelled);
		// SetUp installs no answerer for questions, so the question about the read-only structure
		// counts as answered no and the opening is cancelled.
		EXPECT_TRUE(SawAlert("answered no"));
		EXPECT_TRUE(HasNote("read-only refused (1017/39)"));
		EXPECT_EQ(fDatabase->GetEngineDatabase(), nullptr);
		Close();
		// The other opener has to let go before StoreSettings, which needs to write into the same
		// structure.
		held->Close();
	}
	// Allowed, the read-only structure brings read-only data without the data's own setting.
	StoreSettings(Path("App.QzB"), "<preferences><com.qz><interface><developper allow_read_only_structure=\"true\"/></interface></com.qz></preferences>");
	auto held = holdReadOnly();
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	EXPECT_FALSE(fDatabase->IsStructureWritable());
	EXPECT_FALSE(fDatabase->IsDataWritable());
	EXPECT_TRUE(HasNote("data: opened read-only with the read-only structure"));
	EXPECT_FALSE(SawAlert("400/18"));
	EXPECT_NE(fDatabase->GetDataFile(), nullptr);
	// Every table keeps its proxy, though a read-only structure cannot store a form list.
	EXPECT_NE(fDatabase->GetTableProxy(1), nullptr);
	EXPECT_NE(fDatabase->GetTableProxy(2), nullptr);
	Close();
	held->Close();
}

TEST_F(StructureOpening, FileHeadersReadWithoutOpening)
{
	MakeApplication("App.QzB", "App.QzD");
	// The snapshot of the folder is compared after both headers are read, to show that reading one
	// leaves no trace in the folder, such as a log file of SQLite.
	auto before = fFolder.Snapshot();
	VValueBag structure, data;
	ASSERT_EQ(CDBQzDatabase::ReadFileHeader(Path("App.QzB"), structure), VE_OK);
	ASSERT_EQ(CDBQzDatabase::ReadFileHeader(Path("App.QzD"), data), VE_OK);
	EXPECT_EQ(structure.GetStringOrDefault("file_kind", VString()).ToUTF8(), "structure");
	EXPECT_EQ(data.GetStringOrDefault("file_kind", VString()).ToUTF8(), "data");
	EXPECT_EQ(uLONG8(structure.GetLong8OrDefault("version", 0)), CDBQzDatabase::GetEngineVersion());
	// The upper 32 bits of the engine version are the file format, so the version read from a
	// header also tells the format of the file.
	EXPECT_EQ(CDBQzDatabase::GetEngineVersion() >> 32, uLONG8(CDBQzDatabase::kFileFormat));
	VUUID structureUUID, dataStructureUUID;
	EXPECT_TRUE(structure.GetVUUID("uuid", structureUUID));
	EXPECT_TRUE(data.GetVUUID("structure_uuid", dataStructureUUID));
	// This shared UUID ties a data file to its structure.
	EXPECT_EQ(structureUUID, dataStructureUUID);
	EXPECT_EQ(fFolder.Snapshot(), before);
	std::ofstream(Path("junk.QzB")) << "not a database";
	VValueBag junk;
	EXPECT_NE(CDBQzDatabase::ReadFileHeader(Path("junk.QzB"), junk), VE_OK);
}

TEST(OpeningFlags, StructureAndDataOpenFlags)
{
	struct StructureCase {
		const char* fFile;
		sLONG fConversion;
		bool fTools;
		uLONG fFlags;
	};
	// The flags add up by case. A plain structure gives 2, the .QzCatalog ending adds 0x180, and
	// conversion mode 2 adds 32, which makes 34. With the maintenance tools the 32 is left out
	// again and the result is back to 2.
	const StructureCase structures[] = {
		{ "/tmp/App.QzB", 0, false, 2 },
		{ "/tmp/App.QzCatalog", 0, false, 0x182 },
		{ "/tmp/App.QzB", 2, false, 34 },
		{ "/tmp/App.QzB", 2, true, 2 },
		{ "/tmp/App.QzCatalog", 2, false, 34 | 0x180 },
	};
	for (const auto& c : structures) {
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetStructureConversionMode(c.fConversion);
		VRefPtr<VFile> file(new VFile(VString(c.fFile)), false);
		EXPECT_EQ(ComputeStructureOpenFlags(*parameters, *file, c.fTools), c.fFlags) << c.fFile;
	}
	struct DataCase {
		bool fPlain;
		bool fAllowNewer;
		sLONG fConversion;
		uLONG fFlags;
	};
	// The starting value is 0x12. A file that is not plain adds 8 (0x1A), allowing newer data adds
	// 0x800 (0x812), conversion mode 2 adds 0x20 (0x32) and mode 1 adds nothing.
	const DataCase data[] = { { true, false, 0, 0x12 }, { false, false, 0, 0x1A }, { true, true, 0, 0x812 }, { true, false, 2, 0x32 }, { true, false, 1, 0x12 } };
	for (const auto& c : data) {
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetAllowNewerData(c.fAllowNewer);
		parameters->SetDataConversionMode(c.fConversion);
		EXPECT_EQ(ComputeDataOpenFlags(*parameters, c.fPlain), c.fFlags);
	}
}

TEST(OpeningPaths, JournalAndStoredDataPathsStayInTheirFolders)
{
	VRefPtr<VFile> data(new VFile(VString("/srv/app/Data/App.QzD")), false);
	struct Case {
		const char* fStored;
		const char* fResolved;
	};
	// A path that starts with "./" is taken from the data file's folder.
	// "./logs/../../App.journal" goes into logs, back to Data and then out of it, so it gives an
	// empty result. An absolute path is kept, and a bare name is refused.
	const Case journals[] = {
		{ "./App.journal", "/srv/app/Data/App.journal" },
		{ "./logs/App.journal", "/srv/app/Data/logs/App.journal" },
		{ "../App.journal", "" },
		{ "./logs/../../App.journal", "" },
		{ "/var/j/App.journal", "/var/j/App.journal" },
		{ "App.journal", "" },
		{ "", "" },
	};
	for (const Case& c : journals)
		EXPECT_EQ(ResolveJournalPath(c.fStored, *data), c.fResolved) << c.fStored;

	const VFilePath structureFolder(VString("/srv/app/"));
	// Unlike a journal path, a stored data path may start with a bare folder name, and colons are
	// accepted as separators. Leaving the structure's folder through ".." gives an empty path here
	// too.
	const Case stored[] = {
		{ "./Data/App.QzD", "/srv/app/Data/App.QzD" },
		{ "Data/App.QzD", "/srv/app/Data/App.QzD" },
		{ ":Data:App.QzD", "/srv/app/Data/App.QzD" },
		{ "../other/App.QzD", "" },
		{ "Data/../../App.QzD", "" },
		{ "/srv/other/App.QzD", "/srv/other/App.QzD" },
	};
	for (const Case& c : stored)
		EXPECT_EQ(FileFromTypedPath(structureFolder, VString(c.fStored)).GetNativePath(), c.fResolved) << c.fStored;
}

TEST(HostApplication, NamesAndDelay)
{
	struct Case {
		const char* fStructure; // null: remote "Shop"
		const char* fName;
		const char* fStripped;
	};
	// A folder ending in ".qzbase" gives its own name. In ".qzbase" nothing stands before the
	// ending, so the file's name is used. Stripping takes off .QzB and .QzC but not .QzD.
	const Case cases[] = {
		{ "/tmp/Shop.qzbase/Shop.QzB", "Shop", "Shop" },
		{ "/tmp/x/App.QzB", "App.QzB", "App" },
		{ "/tmp/x/App.QzC", "App.QzC", "App" },
		{ "/tmp/x/App.QzD", "App.QzD", "App.QzD" },
		{ "/tmp/.qzbase/App.QzB", "App.QzB", "App" },
		{ "/tmp/Shop.QZBASE/Shop.QzB", "Shop.QzB", "Shop" }, // endings match exactly, as file names do
		{ nullptr, "Shop", "Shop" },
	};
	for (const Case& c : cases) {
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		if (c.fStructure) {
			VRefPtr<VFile> file(new VFile(VString(c.fStructure)), false);
			parameters->SetStructureFile(file.Get(), false);
		} else {
			parameters->SetServer(VString("Shop"), VString("host"), nullptr);
		}
		VQzDatabase_application_impl database(parameters.Get(), false, !c.fStructure);
		VString name;
		database.GetName(name, false);
		EXPECT_EQ(name.ToUTF8(), c.fName);
		database.GetName(name, true);
		EXPECT_EQ(name.ToUTF8(), c.fStripped);
	}

	// Without parameters the object can still be made and asked, which the checks below rely on.
	VQzDatabase_application_impl database(nullptr, false, false);
	EXPECT_EQ(database.GetDelay(), 120);
	// 60 is the lower bound: 59 and -5 are raised to it, 60 stays and 90 is kept as it is.
	const std::pair<sLONG, sLONG> delays[] = { { 30, 60 }, { 59, 60 }, { 60, 60 }, { 90, 90 }, { -5, 60 } };
	for (auto [asked, kept] : delays) {
		database.SetDelay(asked);
		EXPECT_EQ(database.GetDelay(), kept) << asked;
	}
	VTime time;
	VDuration since;
	// Nothing has been opened, so there is no opening time to report and the two arguments hold
	// nothing to check.
	EXPECT_FALSE(database.GetOpeningTime(time, since));
	EXPECT_EQ(database.GetOpenState(), 1);
	EXPECT_FALSE(database.IsDataFileBesideStructure());
}

// Whatever an application chose for TLS, and however far its open went, the next one starts
// from the secure defaults.
TEST_F(StructureOpening, ClosingResetsTheProcessTLSSettingsToSecureDefaults)
{
	MakeApplication("App.QzB", "App.QzD");
	auto chooseWeakSettings = [] {
		SslFramework::SetDefaultCipherList("RC4-MD5:NULL-SHA");
		ASSERT_TRUE(SslFramework::SetMinTLSVersion(1));
		SslFramework::SetExtraCert("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
	};
	auto expectSecureDefaults = [](const char* inWhen) {
		VTLSSettings settings = SslFramework::GetSettings();
		EXPECT_EQ(settings.GetEffectiveCipherList(), "DEFAULT") << inWhen;
		// 0x0303 is the number TLS 1.2 has in the protocol, so this is the lowest version accepted
		// once the settings are reset.
		EXPECT_EQ(settings.GetMinProtocolVersion(), 0x0303) << inWhen;
		EXPECT_TRUE(settings.fExtraCert.empty()) << inWhen;
	};

	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	chooseWeakSettings();
	Close();
	expectSecureDefaults("after an open application closed");

	// The settings are chosen before the opening this time. Open calls Close first, but fDatabase
	// is already empty then, so the reset seen below comes from closing the application that was
	// refused.
	chooseWeakSettings();
	EXPECT_NE(Open(Parameters("Missing.QzB").Get()), kOpenStatusOpened);
	Close();
	expectSecureDefaults("after a refused open");
}

class SettingsLevelsTest : public OpeningFixture {};

TEST_F(SettingsLevelsTest, CacheSizes)
{
	struct Case {
		const char* fCache; // attributes of "com.qz/database/cache"
		uLONG8 fPhysical;
		uLONG8 fBytes;
	};
	constexpr uLONG8 MiB = 1048576;
	// A fixed size is given in MiB: 4095 * 1048576 = 4293918720, while 4096 would be 2^32 and is
	// held at 0xFFFFFFFF. An adaptive size takes half of the memory beyond a reserve of 512 MiB:
	// (1112 - 512) / 2 = 300. With 8192 MiB the half would be 3840, so the maximum of 400 applies.
	const Case cases[] = {
		{ "adaptative=\"false\" size_fixed=\"4095\"", 0, 4293918720ULL },
		{ "adaptative=\"false\" size_fixed=\"4096\"", 0, 0xFFFFFFFFULL },
		{ "adaptative=\"false\" size_fixed=\"-20\"", 0, 0 },
		{ "adaptative=\"false\"", 0, 200 * MiB },
		// Less memory than the reserve: the minimum.
		{ "", 256 * MiB, 100 * MiB },
		// The engine's minimum when the setting is below it.
		{ "size_minimum=\"1\"", 256 * MiB, CDBQzDatabase::GetMinimumCacheSize() },
		// Half of what is beyond the reserve, within the bounds.
		{ "", 1112 * MiB, 300 * MiB },
		{ "", 8192 * MiB, 400 * MiB },
		// Never above 2,500,000,000 bytes.
		{ "size_maximum=\"100000\"", 1024ULL * 1024 * MiB, 2500000000ULL },
		// A maximum below the minimum keeps the minimum.
		{ "size_maximum=\"50\"", 8192 * MiB, 100 * MiB },
	};
	for (const Case& c : cases) {
		std::string xml = std::string("<preferences><com.qz><database><cache ") + c.fCache + "/></database></com.qz></preferences>";
		VRefPtr<VValueBag> bag(LoadBagFromXMLText(VString(xml.c_str()), VString("preferences")), false);
		ASSERT_TRUE(bag) << xml;
		VSettingsLevels levels;
		// The structure's level alone is set, so a value missing from the case's attributes falls
		// back to the built-in default.
		levels.SetLevel(VSettingsLevels::kStructure, bag.Get(), nullptr);
		EXPECT_EQ(ComputeCacheSize(levels, c.fPhysical), c.fBytes) << c.fCache << " / " << c.fPhysical;
	}
}

TEST_F(SettingsLevelsTest, LevelsChainAndTheDataLevelExistsOnlyOutsideTheStructureFolder)
{
	MakeApplication("App.QzB", "App.QzD");
	StoreSettings(Path("App.QzB"), "<preferences><com.qz><general allow_user_settings=\"true\"/><database><cache percentage=\"30\"/></database></com.qz></preferences>");
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	// The reference points into fDatabase and must not be used after the Close below. The later
	// checks fetch the levels again.
	const VSettingsLevels& levels = fDatabase->GetSettingsLevels();
	EXPECT_TRUE(levels.HasLevel(VSettingsLevels::kStructureUser));
	EXPECT_EQ(levels.GetLevelFile(VSettingsLevels::kStructureUser)->GetPath().GetNativePath(), Path("Preferences/settings.QzSettings"));
	// The data file lies beside the structure, so a data level would read the same settings file a
	// second time.
	EXPECT_FALSE(levels.HasLevel(VSettingsLevels::kDataUser));
	Close();

	// A data file elsewhere has its own level, which wins over the structure's.
	fs::create_directories(Path("elsewhere/Preferences"));
	fs::copy_file(Path("App.QzD"), Path("elsewhere/App.QzD"));
	std::ofstream(Path("elsewhere/Preferences/settings.QzSettings")) << "<preferences><com.qz><database><cache percentage=\"70\"/></database></com.qz></preferences>";
	ASSERT_EQ(Open(Parameters("App.QzB", "elsewhere/App.QzD").Get()), kOpenStatusOpened);
	EXPECT_TRUE(fDatabase->GetSettingsLevels().HasLevel(VSettingsLevels::kDataUser));
	// The structure stores 30, the data file's folder 70, and 50 is the default passed in. Getting
	// 70 shows that the data level is asked first.
	EXPECT_EQ(fDatabase->GetSettingsLevels().GetLong("com.qz/database/cache", "percentage", 50), 70);
	Close();

	// Without "allow_user_settings" no user level exists.
	StoreSettings(Path("App.QzB"), "<preferences><com.qz><general allow_user_settings=\"false\"/></com.qz></preferences>");
	ASSERT_EQ(Open(Parameters("App.QzB", "elsewhere/App.QzD").Get()), kOpenStatusOpened);
	// The settings file in "elsewhere" still exists, so it is the setting in the structure that
	// switches the user levels off and not a missing file.
	EXPECT_FALSE(fDatabase->GetSettingsLevels().HasLevel(VSettingsLevels::kStructureUser));
	EXPECT_FALSE(fDatabase->GetSettingsLevels().HasLevel(VSettingsLevels::kDataUser));
}

namespace {

class PreferencesProcess : public VProcess {
public:
	// The product folder name has to be known before an application opens, since the user's
	// preferences are looked for under it.
	PreferencesProcess() { SetProductFolderName(VString("qz")); }
};

} // namespace

TEST_F(SettingsLevelsTest, OldPreferencesAreCopiedOnce)
{
	const char* saved = std::getenv("XDG_CONFIG_HOME");
	// Copied because the setenv below may invalidate the pointer that getenv returned. After it,
	// saved serves just to tell whether the variable was set.
	std::string savedConfig = saved ? saved : "";
	// Points the user's configuration into the temporary folder, so that the test neither reads
	// nor changes the preferences of whoever runs it.
	setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
	{
		PreferencesProcess process;
		MakeApplication("App.QzB", "App.QzD");
		ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
		VFile* current = fDatabase->GetSettingsLevels().GetUserPreferencesFile();
		ASSERT_NE(current, nullptr);
		// The path is copied out while the database is open, because current belongs to its
		// settings levels and the folder is needed after Close.
		fs::path folder = fs::path(current->GetPath().GetNativePath()).parent_path();
		Close();
		std::ofstream(folder / "preferences.QzPreferences") << "<preferences first=\"1\"/>";

		// This opening finds the old file and no "preferences v15" yet, so it copies the old one
		// and already reads the value from the copy.
		ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
		EXPECT_EQ(ReadAll(folder / "preferences v15.QzPreferences"), "<preferences first=\"1\"/>");
		EXPECT_TRUE(fDatabase->GetSettingsLevels().GetUserPreferences()->GetBoolOrDefault("first", false));
		Close();
		std::ofstream(folder / "preferences.QzPreferences") << "<preferences second=\"1\"/>";
		ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
		// The old file now says "second", but the copy exists and is left alone. Copying again
		// would overwrite what the user changed since the first time.
		EXPECT_EQ(ReadAll(folder / "preferences v15.QzPreferences"), "<preferences first=\"1\"/>");
		Close();
	}
	// A variable that was not set is removed again and not set to an empty string, which other
	// code could tell apart.
	if (saved)
		setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
	else
		unsetenv("XDG_CONFIG_HOME");
}
