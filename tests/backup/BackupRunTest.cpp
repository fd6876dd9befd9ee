// Full backups of an open database and their restores: the archives a run makes and deletes,
// a snapshot sound while another thread writes, the journal switched and put back, the
// operations after a backup integrated into its restored data file.

#include "backup/JournalServices.h"
#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupRun.h"
#include "backup/run/VBackupScheduler.h"
#include "backup/run/VJournalExport.h"
#include "backup/run/VRestoreRun.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"
#include "support/CatalogFixture.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace ulmo;

namespace backup_run {

namespace fs = std::filesystem;

// Runs full backups on a real database in a temporary folder, then proves them by restoring. The
// usual path is to add records, call RunBackup, change more records, restore the archive and
// integrate the journal written since, and then compare the rows with those of the live data file.
// Rows are read with the sqlite3 tool rather than the engine, so the database is flushed first.
// The backup module, its settings and the backup status are shared by the whole process, so the
// fixture sets the module up and releases it around each test. The last tests check archive names,
// status texts and the journal's operation format without a database.
std::set<std::string> FileNames(const fs::path& inFolder)
{
	std::set<std::string> names;
	std::error_code ec;
	for (const auto& entry : fs::directory_iterator(inFolder, ec))
		names.insert(entry.path().filename().string());
	return names;
}

// What the run asked of its host.
struct RecordingHost : IBackupRunHost {
	// Returned by the startup method: 0 lets the backup go on, another value refuses it.
	sLONG fStartResult = 0;
	std::vector<sLONG> fShutdownValues;
	std::vector<std::string> fStoredPaths;
	bool fStop = false;
	sLONG RunBackupStartupMethod() override { return fStartResult; }
	void RunBackupShutdownMethod(sLONG inValue) override { fShutdownValues.push_back(inValue); }
	void StoreLastBackupPath(const VString& inPath) override { fStoredPaths.push_back(inPath.ToUTF8()); }
	// Stops the run only once it reports phase 2, so the backup has got past its start when it is
	// cancelled.
	bool ReportBackupProgress(sLONG inPhase, uLONG8, uLONG8) override { return fStop && inPhase == 2; }
	std::vector<sLONG> fWaits;
	bool WaitBeforeRetry(sLONG inSeconds) override
	{
		fWaits.push_back(inSeconds);
		// The tenth wait answers false, as when the application closes. Without it a schedule that
		// never gives up would retry forever.
		return fWaits.size() < 10;
	}
};

// Number of the first table SetUp creates. The SQL in these tests reads the same table as t1, so
// the two must change together.
constexpr sLONG kPeople = 1;

// A journaled database with one table, People, and a backup module set to write into Backups. That
// folder is not created here: a run has to make it.
class BackupRunTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(Path("Base.QzB"), Path("Base.QzD"), &raw), VE_OK);
		fBase.Adopt(raw);
		auto people = qztest::NewTable(fBase.Get(), "People");
		qztest::NewField(people.Get(), "Name", qztest::Def(DBK_STRING, 80));
		qztest::NewField(people.Get(), "Age", qztest::Def(DBK_LONG));
		// The journal is enabled once the table and its fields exist and before any record is
		// saved, so operation numbers count record changes only: 200 people give operation 200.
		ASSERT_EQ(EnableJournal(fBase.Get(), Path("Base.journal")), VE_OK);
		fs::create_directories(fFolder.GetPath() / "Preferences" / "Backup");
		fs::create_directories(fFolder.GetPath() / "Logs");
		VRefPtr<VFolder> logs(new VFolder(VString((Path("Logs") + "/").c_str())), false);
		ASSERT_EQ(SetUpBackupModule(VFilePath(VString(Path("Base.QzB").c_str())), VString(Path("Base.QzD").c_str()), true, nullptr, logs.Get(), VString("Backup Journal")), VE_OK);
		GetBackupPref()->GetSettings().SetDestinationFolderPath(VString((Path("Backups") + "/").c_str()));
		ASSERT_EQ(GetBackupPref()->Save(nullptr, true), VE_OK);
		fContext.Adopt(NewBaseContext());
	}
	void TearDown() override
	{
		fContext = nullptr;
		// A test that has closed the database and cleared fBase, as the rollback test does, skips
		// the close.
		if (fBase)
			fBase->Close();
		ReleaseBackupModule();
	}

	std::string Path(const std::string& inName) const { return fFolder.Path(inName); }
	CDBQzBaseContext* NewBaseContext()
	{
		// The caller owns the base context returned and must adopt it; the context it was opened
		// from is let go here.
		VRefPtr<CDBQzContext> context(fBase->NewContext(), false);
		return context->OpenBaseContext();
	}
	// Names are the prefix and an index from 0, and the index is also the age: two people with "p"
	// are p0 aged 0 and p1 aged 1. A failing ASSERT in here ends this helper, not the calling
	// test.
	void AddPeople(CDBQzBaseContext* inContext, int inCount, const std::string& inName)
	{
		VRefPtr<CDBQzTable> people(fBase->RetainTable(kPeople), false);
		for (int i = 0; i < inCount; ++i) {
			VRefPtr<CDBQzRecord> record = people->NewRecord(inContext).ValueOr(nullptr);
			ASSERT_TRUE(record);
			record->GetFieldValue(1).GetValue()->FromString(VString((inName + std::to_string(i)).c_str()));
			record->GetFieldValue(2).GetValue()->FromLong(i);
			ASSERT_EQ(record->Save(), VE_OK);
		}
	}
	// Validated, each record adds an operation that a later integration counts; cancelled, its
	// records add nothing to that count.
	void AddPeopleInTransaction(int inCount, const std::string& inName, bool inValidate)
	{
		ASSERT_EQ(fContext->StartTransaction(), VE_OK);
		AddPeople(fContext.Get(), inCount, inName);
		ASSERT_EQ(inValidate ? fContext->ValidateTransaction() : fContext->CancelTransaction(), VE_OK);
	}
	void Rename(sLONG inRecord, const char* inName)
	{
		VRefPtr<CDBQzTable> people(fBase->RetainTable(kPeople), false);
		VRefPtr<CDBQzRecord> record = people->LoadRecord(fContext.Get(), inRecord, true).ValueOr(nullptr);
		ASSERT_TRUE(record);
		record->GetFieldValue(1).GetValue()->FromString(VString(inName));
		record->TouchField(1);
		ASSERT_EQ(record->Save(), VE_OK);
	}
	// Ordering by rowid makes two dumps comparable as plain strings. Commits still held by an open
	// database need a Flush before they are looked for here.
	std::string Rows(const std::string& inData) const { return qztest::RunSQLite3(inData, "SELECT rowid, * FROM t1 ORDER BY rowid;"); }
	fs::path Backups() const { return fFolder.GetPath() / "Backups"; }
	sLONG CurrentSet() const { return GetBackupPref()->GetSettings().GetCurrentBackupSet(); }
	// Gives the number of the last operation, not how many the file holds. A journal just switched
	// gives 0, yet its first operation may be number 201.
	uLONG8 JournalOperations(const std::string& inPath) const
	{
		DBQzJournal::State state;
		EXPECT_EQ(DBQzJournal::ReadState(inPath, state), VE_OK);
		return state.fLastOperation;
	}

	qztest::TempFolder fFolder{ "qz-backup-run" };
	VRefPtr<CDBQzManager> fManager;
	VRefPtr<CDBQzDatabase> fBase;
	VRefPtr<CDBQzBaseContext> fContext;
};

TEST_F(BackupRunTest, AFullBackupHoldsTheFilesASoundSnapshotAndTheJournalSoFar)
{
	AddPeople(fContext.Get(), 200, "p");
	const uLONG8 before = JournalOperations(Path("Base.journal"));
	ASSERT_EQ(before, 200u);
	RecordingHost host;
	RunBackup(fBase.Get(), &host);
	ASSERT_EQ(GetBackupStatus(), 0);
	VString text;
	GetBackupStatusText(text);
	EXPECT_FALSE(text.IsEmpty());
	// The set number was 0: the new archive takes number 1, while the log backup keeps 0, since it
	// holds the journal that led up to this archive.
	EXPECT_EQ(FileNames(Backups()), (std::set<std::string>{ "Base[0000].QZBL", "Base[0001].QZBK" }));
	EXPECT_EQ(CurrentSet(), 1);
	EXPECT_EQ(host.fStoredPaths, std::vector<std::string>{ (Backups() / "Base[0001].QZBK").string() });
	EXPECT_EQ(host.fShutdownValues, std::vector<sLONG>{ 0 });

	// The archive's catalogue: the files by their names and attributes.
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive(new VFile(VString((Backups() / "Base[0001].QZBK").string().c_str())), false);
	reader.SetArchiveFile(archive.Get());
	ASSERT_EQ(reader.ReadCatalog(), VE_OK);
	std::set<std::string> entries;
	for (const auto& entry : reader.GetCatalogEntries())
		entries.insert(entry->GetName().ToUTF8() + "::" + entry->GetAttributes().ToUTF8());
	EXPECT_TRUE(entries.count("./Base.QzB::StructFile"));
	EXPECT_TRUE(entries.count("./Base.QzD::DataFile"));
	EXPECT_TRUE(entries.count("./Preferences/Backup/Backup.xml::"));

	// The restored data file is whole; the log backup holds the 200 operations; the journal
	// goes on empty at its path.
	VString structure;
	VString data;
	ASSERT_EQ(RestoreArchive(VString((Backups() / "Base[0001].QZBK").string().c_str()), VString(Path("R").c_str()), structure, data), VE_OK);
	EXPECT_EQ(data.ToUTF8(), Path("R/Base.QzD"));
	EXPECT_EQ(qztest::RunSQLite3(data.ToUTF8(), "PRAGMA integrity_check; SELECT count(*) FROM t1;"), "ok\n200\n");
	VString logJournal;
	ASSERT_EQ(ExtractLogBackup(VString((Backups() / "Base[0000].QZBL").string().c_str()), logJournal), VE_OK);
	EXPECT_EQ(logJournal.ToUTF8(), (Backups() / "Base[0000].integrate" / "Base.journal").string());
	EXPECT_EQ(JournalOperations(logJournal.ToUTF8()), 200u);
	// The operations went away with the log backup, so the file at the old path starts with none.
	EXPECT_EQ(JournalOperations(Path("Base.journal")), 0u);

	// The backup journal's entry names the three default attachments, none found.
	std::string log = qztest::ReadFile(fFolder.GetPath() / "Logs" / "Backup Journal[001].txt");
	size_t missing = 0;
	for (size_t at = log.find(" [NOT FOUND]"); at != std::string::npos; at = log.find(" [NOT FOUND]", at + 1))
		++missing;
	EXPECT_EQ(missing, 3u) << log;

	// The next journal goes on numbering after the operations the data file holds, also once
	// the database is opened again.
	AddPeople(fContext.Get(), 1, "q");
	// 201 and not 1: the numbering follows the data file, not the new journal. Integration relies
	// on this to tell which operations a data file already has.
	EXPECT_EQ(JournalOperations(Path("Base.journal")), 201u);
	fContext = nullptr;
	fBase->Close();
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(fManager->OpenDatabase(Path("Base.QzB"), Path("Base.QzD"), &raw), VE_OK);
	fBase.Adopt(raw);
	// No path is passed: the journal is found from what the database itself has recorded. Without
	// this step the record added next would not reach the journal.
	ASSERT_EQ(AttachRecordedJournal(fBase.Get()), VE_OK);
	fContext.Adopt(NewBaseContext());
	AddPeople(fContext.Get(), 1, "r");
	EXPECT_EQ(JournalOperations(Path("Base.journal")), 202u);
}

TEST_F(BackupRunTest, TheLaterOperationsIntegrateIntoTheRestoredDataFile)
{
	AddPeople(fContext.Get(), 30, "p");
	RunBackup(fBase.Get(), nullptr);
	ASSERT_EQ(GetBackupStatus(), 0);
	// Creations alone and in a transaction, a change, a deletion, a cancelled transaction.
	AddPeople(fContext.Get(), 20, "after");
	AddPeopleInTransaction(30, "tx", true);
	AddPeopleInTransaction(5, "undone", false);
	// The semicolon and the line break check that a value comes through the journal and its replay
	// unchanged, whatever separators it contains.
	Rename(3, "a;b\nsecond line");
	VRefPtr<CDBQzTable> people(fBase->RetainTable(kPeople), false);
	{
		VRefPtr<CDBQzRecord> gone = people->LoadRecord(fContext.Get(), 7, true).ValueOr(nullptr);
		ASSERT_TRUE(gone);
		ASSERT_EQ(people->DeleteRecord(gone.Get()), VE_OK);
	}
	ASSERT_EQ(fBase->Flush(), VE_OK);
	const std::string live = Rows(Path("Base.QzD"));

	VString structure;
	VString data;
	ASSERT_EQ(RestoreArchive(VString((Backups() / "Base[0001].QZBK").string().c_str()), VString(Path("R").c_str()), structure, data), VE_OK);
	const std::string restored = Rows(data.ToUTF8());
	// If the restored rows already matched the live ones, the integration below would prove
	// nothing.
	ASSERT_NE(restored, live);

	// Another data file's journal changes nothing.
	{
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(Path("Other.QzB"), Path("Other.QzD"), &raw), VE_OK);
		VRefPtr<CDBQzDatabase> other(raw, false);
		ASSERT_EQ(EnableJournal(other.Get(), Path("Other.journal")), VE_OK);
		other->Close();
	}
	uLONG8 count = 0;
	// The journal belongs to a different data file and is refused before any operation is applied,
	// as the unchanged rows show.
	EXPECT_EQ(IntegrateJournals(structure, data, { VString(Path("Other.journal").c_str()) }, &count), VE_DBQZ_JOURNAL_OF_ANOTHER_DATA);
	EXPECT_EQ(Rows(data.ToUTF8()), restored);

	// A damaged operation refuses the journal whole.
	std::string damaged = Path("Damaged.journal");
	fs::copy_file(Path("Base.journal"), damaged);
	{
		std::string bytes = qztest::ReadFile(damaged);
		// Only the last operation is damaged: the first byte after its header line is overwritten.
		// All those before it are still good, so unchanged rows show that the journal is checked
		// through before anything is replayed.
		size_t last = bytes.rfind("op ");
		ASSERT_NE(last, std::string::npos);
		size_t body = bytes.find('\n', last) + 1;
		bytes[body] = char(0x11); // no form mark
		std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
	}
	EXPECT_EQ(IntegrateJournals(structure, data, { VString(damaged.c_str()) }, &count), VE_DBQZ_JOURNAL_DAMAGED);
	EXPECT_EQ(Rows(data.ToUTF8()), restored);

	// The five cancelled creations are not counted, nor are the start and validation of the
	// transaction.
	ASSERT_EQ(IntegrateJournals(structure, data, { VString(Path("Base.journal").c_str()) }, &count), VE_OK);
	EXPECT_EQ(count, 52u); // 20 + 30 creations, a change, a deletion
	EXPECT_EQ(Rows(data.ToUTF8()), live);
	// Integrated once: a second time replays nothing.
	ASSERT_EQ(IntegrateJournals(structure, data, { VString(Path("Base.journal").c_str()) }, &count), VE_OK);
	// The data file now holds these operations, so their numbers are passed over. Repeating an
	// integration is therefore harmless and adds no second copy of a record.
	EXPECT_EQ(count, 0u);
	EXPECT_EQ(qztest::RunSQLite3(data.ToUTF8(), "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(BackupRunTest, ARollbackPutsTheBackupsDataFileInPlaceAndReplaysTheJournalUpToTheTarget)
{
	AddPeople(fContext.Get(), 5, "p");
	RunBackup(fBase.Get(), nullptr);
	ASSERT_EQ(GetBackupStatus(), 0);
	AddPeople(fContext.Get(), 4, "after");
	ASSERT_EQ(fBase->Flush(), VE_OK);
	const std::string atTarget = Rows(Path("Base.QzD"));
	// Operations 1 to 5 are in the backup and 6 to 9 follow it, so the target is 9. The six people
	// added next become 10 to 15 and must not come back.
	const uLONG8 target = JournalOperations(Path("Base.journal"));
	AddPeople(fContext.Get(), 6, "later");
	ASSERT_EQ(fBase->Flush(), VE_OK);
	const std::string live = Rows(Path("Base.QzD"));
	fContext = nullptr;
	fBase->Close();
	// The database has to be closed before its files are replaced; clearing the pointer also tells
	// TearDown that there is nothing left to close.
	fBase = nullptr;

	// 31 January 2024, 09:05:07 local time.
	std::tm when{};
	when.tm_year = 124;
	when.tm_mon = 0;
	when.tm_mday = 31;
	when.tm_hour = 9;
	when.tm_min = 5;
	when.tm_sec = 7;
	// A negative value lets mktime work out whether daylight saving applies. Years count from 1900
	// and months from 0, so 124 and 0 stand for January 2024.
	when.tm_isdst = -1;
	const VString suffix = MakeTimestampSuffix(std::mktime(&when));
	// The suffix brings its own leading space and closing dot, so it fits between "Base" and
	// "QzD".
	EXPECT_EQ(suffix.ToUTF8(), " 2024-01-31 09h05m07.");
	const std::string archive = (Backups() / "Base[0001].QZBK").string();
	// A temporary folder left with content by an earlier run must not get in the way, and has to
	// go as well.
	fs::create_directories(Path("rollback.tmp/left over"));
	ASSERT_EQ(ReplaceFilesFromArchive(VString(archive.c_str()), VString((fFolder.GetPath().string() + "/").c_str()), VString(Path("rollback.tmp").c_str()), true, suffix), VE_OK);
	EXPECT_FALSE(fs::exists(Path("rollback.tmp"))) << "the temporary folder goes";
	EXPECT_EQ(Rows(Path("Base 2024-01-31 09h05m07.QzD")), live) << "the replaced data file kept under its dated name";
	EXPECT_NE(Rows(Path("Base.QzD")), live) << "the backup's data file in its place";
	EXPECT_TRUE(fs::exists(Path("Base.QzB"))) << "only the data file's entries are taken";

	uLONG8 count = 0;
	ASSERT_EQ(IntegrateJournals(VString(Path("Base.QzB").c_str()), VString(Path("Base.QzD").c_str()), { VString(Path("Base.journal").c_str()) }, &count, target), VE_OK);
	// Operations 6 to 9 are replayed, the target included.
	EXPECT_EQ(count, 4u);
	EXPECT_EQ(Rows(Path("Base.QzD")), atTarget);

	// Without an archive nothing is extracted and nothing moves.
	std::vector<VString> files;
	// A missing archive is not an error here: the result is VE_OK with an empty list, so a caller
	// has to look at the list to know whether anything was extracted.
	EXPECT_EQ(ExtractDataFilesFromArchive(VString(Path("none.QZBK").c_str()), VString(Path("x").c_str()), files), VE_OK);
	EXPECT_TRUE(files.empty());
}

TEST_F(BackupRunTest, ASnapshotTakenWhileAnotherThreadCommitsHoldsWholeTransactions)
{
	AddPeople(fContext.Get(), 100, "p");
	std::atomic<bool> stop{ false };
	std::atomic<int> committed{ 0 };
	std::thread writer([&] {
		// The writer opens its own base context, as fContext stays in use by the test's thread
		// alone.
		VRefPtr<CDBQzBaseContext> context(NewBaseContext(), false);
		while (!stop) {
			if (context->StartTransaction() != VE_OK)
				break;
			AddPeople(context.Get(), 10, "load");
			if (context->ValidateTransaction() != VE_OK)
				break;
			++committed;
		}
	});
	// The backup starts only after three commits, so the writer is known to be at work and the
	// snapshot has more than the first 100 records.
	while (committed < 3)
		std::this_thread::yield();
	RunBackup(fBase.Get(), nullptr);
	const int during = committed;
	// Three more commits after the run make sure that the journal now at the path has operations
	// to integrate.
	while (committed < during + 3)
		std::this_thread::yield();
	stop = true;
	// Joined before any ASSERT: a failing one returns from the test, and destroying a thread that
	// is still joinable ends the program.
	writer.join();
	ASSERT_EQ(GetBackupStatus(), 0);
	ASSERT_EQ(fBase->Flush(), VE_OK);

	VString structure;
	VString data;
	ASSERT_EQ(RestoreArchive(VString((Backups() / "Base[0001].QZBK").string().c_str()), VString(Path("R").c_str()), structure, data), VE_OK);
	// There are 100 people to begin with and 10 in each transaction, so a remainder other than 0
	// would mean a transaction cut in half. The second column shows that some of the writer's
	// commits are in the snapshot.
	std::string counted = qztest::RunSQLite3(data.ToUTF8(), "PRAGMA integrity_check; SELECT count(*) % 10, count(*) > 100 FROM t1;");
	EXPECT_EQ(counted, "ok\n0|1\n");
	uLONG8 count = 0;
	ASSERT_EQ(IntegrateJournals(structure, data, { VString(Path("Base.journal").c_str()) }, &count), VE_OK);
	// Snapshot and later journal together must equal the live data. An operation lost or taken
	// twice when the journal was switched would show up here.
	EXPECT_EQ(Rows(data.ToUTF8()), Rows(Path("Base.QzD")));
}

TEST_F(BackupRunTest, AStoppedBackupLeavesNoArchiveAndTheJournalWhole)
{
	AddPeople(fContext.Get(), 40, "p");
	struct Case {
		const char* fWhat;
		sLONG fStartResult;
		bool fStop;
		sWORD fStatus;
		// What the shutdown method receives. After a refusal it is the startup method's own value,
		// here 1; after a stop it is the backup's status.
		std::vector<sLONG> fShutdown;
	};
	const Case cases[] = {
		{ "the start method refuses", 1, false, kBackupStatusCancelled, { 1 } },
		{ "stopped while archiving", 0, true, kBackupStatusCancelled, { kBackupStatusCancelled } },
	};
	for (const Case& c : cases) {
		RecordingHost host;
		host.fStartResult = c.fStartResult;
		host.fStop = c.fStop;
		RunBackup(fBase.Get(), &host);
		EXPECT_EQ(GetBackupStatus(), c.fStatus) << c.fWhat;
		EXPECT_EQ(host.fShutdownValues, c.fShutdown) << c.fWhat;
		EXPECT_TRUE(host.fStoredPaths.empty()) << c.fWhat;
		// The set number moves on only with a finished backup, so the next attempt uses the same
		// archive names again.
		EXPECT_EQ(CurrentSet(), 0) << c.fWhat;
		std::set<std::string> left = FileNames(Backups());
		EXPECT_EQ(left.count("Base[0001].QZBK") + left.count("Base[0000].QZBL"), 0u) << c.fWhat;
		// Every operation is in the journal at its path, and the next ones follow them.
		EXPECT_EQ(JournalOperations(Path("Base.journal")), 40u) << c.fWhat;
	}
	AddPeople(fContext.Get(), 1, "q");
	// The stopped runs put the journal back with its numbering, so the next operation is 41.
	EXPECT_EQ(JournalOperations(Path("Base.journal")), 41u);
	std::string log = qztest::ReadFile(fFolder.GetPath() / "Logs" / "Backup Journal[001].txt");
	size_t cancelled = 0;
	for (size_t at = log.find("Backup canceled by user."); at != std::string::npos; at = log.find("Backup canceled by user.", at + 1))
		++cancelled;
	EXPECT_EQ(cancelled, 2u) << log;

	// A backup while one runs does nothing.
	SetBackupRunning(true);
	RunBackup(fBase.Get(), nullptr);
	SetBackupRunning(false);
	// The refused run sets the status to unknown, so the cancelled status of the case before is
	// not mistaken for its result.
	EXPECT_EQ(GetBackupStatus(), kBackupStatusUnknown);
	EXPECT_EQ(FileNames(Backups()).count("Base[0001].QZBK"), 0u);
}

TEST_F(BackupRunTest, TheExportKeepsElevenFieldsALineAndLeavesAnOldFileOnFailure)
{
	AddPeople(fContext.Get(), 2, "p");
	AddPeopleInTransaction(2, "tx", true);
	// Record numbers start at 0, so record 1 is p1 with age 1, as the last expected row shows.
	// Quotes, a semicolon and a line break in one value test the quoting of the CSV.
	Rename(1, "a;b \"quoted\"\r\nsecond line");
	const std::string out = Path("export.txt");
	ASSERT_EQ(ExportJournal(Path("Base.journal"), out, fBase.Get(), 0, nullptr), VE_OK);
	// Read back as CSV: the header's eleven fields on every line, the transaction's lines
	// (between its start and validation) indented by one tab.
	const std::string script = "import csv,sys\n"
							   "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=';'))\n"
							   "for r in rows: print(len(r), r[0].count('\\t'), r[1], r[2], r[9].replace('\\r\\n','|'), sep=',')\n";
	// The script prints, for each row, its field count, the tabs that open the first field, and
	// three of the fields. Line breaks inside the value become "|", which keeps each row on one
	// line.
	qztest::WriteFile(Path("read.py"), script);
	qztest::CommandResult read = qztest::RunCommand("python3 " + qztest::Quote(Path("read.py")) + " " + qztest::Quote(out));
	EXPECT_EQ(read.fOutput, "11,0,Action,Table,Value\n"
							"11,0,Create record,People,p0 ; 0\n"
							"11,0,Create record,People,p1 ; 1\n"
							"11,0,Start transaction,,\n"
							"11,1,Create record,People,tx0 ; 0\n"
							"11,1,Create record,People,tx1 ; 1\n"
							"11,0,Validate transaction,,\n"
							"11,0,Modify record,People,a;b \"quoted\"|second line ; 1\n");
	// A failed export leaves the file that was there.
	const std::string before = qztest::ReadFile(out);
	// The broken operation comes after all the good ones, so the export fails only when it has
	// already handled valid lines. The earlier export must still be intact.
	std::ofstream(Path("bad.journal"), std::ios::binary) << qztest::ReadFile(Path("Base.journal")) << "op 99 1 3\nabc\n";
	EXPECT_EQ(ExportJournal(Path("bad.journal"), out, fBase.Get(), 0, nullptr), VE_DBQZ_JOURNAL_DAMAGED);
	// The callback returns true to stop, here once three operations are done.
	EXPECT_EQ(ExportJournal(Path("Base.journal"), out, fBase.Get(), 0, [](uLONG8 inDone) { return inDone == 3; }), VE_USER_ABORT);
	EXPECT_EQ(qztest::ReadFile(out), before);
	for (const std::string& name : FileNames(fFolder.GetPath()))
		EXPECT_EQ(name.find("export.txt."), std::string::npos) << name; // no scratch file left
}

TEST_F(BackupRunTest, AScheduledBackupThatKeepsFailingIsTriedAgainThenGivenUp)
{
	VBackupSettings& settings = GetBackupPref()->GetSettings();
	// No folder can be created under /proc, whatever the user's rights, so every try fails in the
	// same way, at the destination.
	settings.SetDestinationFolderPath(VString("/proc/no-such-folder/"));
	settings.SetFrequency(eBackupHourly);
	settings.SetRetryDelaySeconds(0);
	settings.SetRetryAtNextScheduledDate(0);
	ASSERT_EQ(GetBackupPref()->Save(nullptr, true), VE_OK);
	struct Case {
		const char* fWhat;
		bool fAbort;
		sLONG fTries;
		size_t fRuns;
		size_t fWaits; // waits between the tries
		sWORD fStatus;
		bool fStarted;
	};
	// Giving up after two tries means two runs with one wait between them, and it stops the
	// scheduler. Without a limit, the host's tenth wait ends the loop: ten runs, ten waits, the
	// status of the last failure kept and the scheduler still started.
	const Case cases[] = {
		{ "two tries, then given up", true, 2, 2, 1, kBackupStatusTriesExhausted, false },
		{ "one try", true, 1, 1, 0, kBackupStatusTriesExhausted, false },
		{ "never given up: tried until the application closes", false, 2, 10, 10, kBackupStatusNoDestination, true },
	};
	for (const Case& c : cases) {
		settings.SetAbortIfBackupFails(c.fAbort ? 1 : 0);
		settings.SetRetryCountBeforeAbort(c.fTries);
		ASSERT_EQ(GetBackupPref()->Save(nullptr, true), VE_OK);
		VBackupScheduler* scheduler = GetBackupScheduler();
		ASSERT_TRUE(scheduler);
		// Giving up in the case before has stopped the scheduler, so it is started anew for each
		// case.
		scheduler->Start();
		ASSERT_TRUE(scheduler->IsBackupDue()) << c.fWhat;
		RecordingHost host;
		RunScheduledBackup(fBase.Get(), &host);
		EXPECT_EQ(GetBackupStatus(), c.fStatus) << c.fWhat;
		// Each try calls the shutdown method once, so the values recorded count the runs.
		EXPECT_EQ(host.fShutdownValues.size(), c.fRuns) << c.fWhat;
		// A delay of 0 seconds still waits one: no retry without a pause.
		EXPECT_EQ(host.fWaits, std::vector<sLONG>(c.fWaits, 1)) << c.fWhat;
		EXPECT_EQ(scheduler->IsStarted(), c.fStarted) << c.fWhat;
	}
	std::string log = qztest::ReadFile(fFolder.GetPath() / "Logs" / "Backup Journal[001].txt");
	EXPECT_NE(log.find("Destination folder can not be created : /proc/no-such-folder/"), std::string::npos) << log;
}

TEST_F(BackupRunTest, KeptSetsDropTheOldestSetWithItsSegmentsOnly)
{
	// B = 4, N = 3: set 2 goes (its archive's segments, the log backup numbered 1).
	fs::create_directories(Backups());
	// Segments count only when the last part is a number, in either letter case: .1, .2 and .12
	// go, .bak and the bare dot stay. Base[0002].QZBL stays too, because a log backup numbered 2
	// belongs to set 3.
	for (const char* name : { "Base[0002].QZBK", "Base[0002].QZBK.1", "Base[0002].qzbk.2", "Base[0002].QZBK.12", "Base[0002].QZBK.bak", "Base[0002].QZBK.", "Base[0001].QZBL", "Base[0001].QZBL.1", "Base[0003].QZBK", "Base[0002].QZBL", "Other[0002].QZBK" })
		std::ofstream(Backups() / name) << "x";
	// The run makes set 5, and keeping three sets leaves 3, 4 and 5, so set 2 is dropped.
	GetBackupPref()->GetSettings().SetCurrentBackupSet(4);
	GetBackupPref()->GetSettings().SetSetNumber(3);
	GetBackupPref()->GetSettings().SetSetNumberEnabled(1);
	ASSERT_EQ(GetBackupPref()->Save(nullptr, true), VE_OK);
	RunBackup(fBase.Get(), nullptr);
	ASSERT_EQ(GetBackupStatus(), 0);
	EXPECT_EQ(FileNames(Backups()), (std::set<std::string>{ "Base[0002].QZBK.bak", "Base[0002].QZBK.", "Base[0003].QZBK", "Base[0002].QZBL", "Other[0002].QZBK", "Base[0004].QZBL", "Base[0005].QZBK" }));
	EXPECT_EQ(CurrentSet(), 5);
}

TEST(BackupNames, ArchivesAreNamedAfterTheDataFileTheSetAndTheJournalSequence)
{
	struct Case {
		sLONG fSet;
		// 0 and 1 add nothing to the log backup's name; 3 adds "-0003" after the set number.
		sLONG8 fSequence;
		const char* fArchive;
		const char* fLog;
	};
	const Case cases[] = {
		{ 0, 0, "/b/Base[0001].QZBK", "/b/Base[0000].QZBL" },
		{ 7, 1, "/b/Base[0008].QZBK", "/b/Base[0007].QZBL" },
		{ 7, 3, "/b/Base[0008].QZBK", "/b/Base[0007-0003].QZBL" },
		{ 12345, 0, "/b/Base[12346].QZBK", "/b/Base[12345].QZBL" },
	};
	for (const Case& c : cases) {
		VString archive;
		VString log;
		// The folder is given without its closing slash here and with it on the next call; both
		// must yield a single slash.
		MakeBackupArchivePath(VString("/b"), VString("/data/Base.QzD"), c.fSet, archive);
		MakeLogBackupArchivePath(VString("/b/"), VString("/data/Base.QzD"), c.fSet, c.fSequence, log);
		EXPECT_EQ(archive.ToUTF8(), c.fArchive);
		EXPECT_EQ(log.ToUTF8(), c.fLog);
	}
}

TEST(BackupStatus, EachCodeHasItsTextAndOthersNone)
{
	for (sWORD code : { sWORD(1402), sWORD(-1), sWORD(1404), sWORD(77) }) {
		SetBackupStatus(code);
		VString text;
		GetBackupStatusText(text);
		EXPECT_TRUE(text.IsEmpty()) << code;
	}
	// The source returns the list and item it was asked for in place of a text, which makes the
	// mapping from status code to item visible.
	SetBackupStringSource([](sLONG inList, sLONG inItem, VString& outText) {
		outText = VString(("L" + std::to_string(inList) + "/" + std::to_string(inItem)).c_str());
		return true;
	});
	for (auto [code, text] : { std::pair<sWORD, const char*>{ 0, "L3100/112" }, { 1401, "L3100/127" }, { 1405, "L3100/103" }, { 1409, "L3100/107" } }) {
		SetBackupStatus(code);
		VString found;
		GetBackupStatusText(found);
		EXPECT_EQ(found.ToUTF8(), text) << code;
	}
	// Source and status belong to the whole process, so they are put back for the tests that run
	// after this one.
	SetBackupStringSource(nullptr);
	SetBackupStatus(kBackupStatusUnknown);
}

TEST(JournalOperationCodec, EveryCutOfAnOperationIsRefusedAndTheWholeReadsBack)
{
	DBQzJournal::Operation operation;
	operation.fKind = DBQzJournal::kModifyRecord;
	operation.fTime = 1735689600123;
	operation.fProcess = 4242;
	operation.fUser = "ann";
	operation.fTable = VUUID::Generate();
	operation.fRecord = 77;
	// One value of each type from 1 to 5: bytes for 3 and 4, an integer for 1, a real for 2 and no
	// content for 5. The zero byte in f4 checks that lengths are kept rather than ended by a zero.
	operation.fImage = { { "f1", 3, 0, 0, { 'a', ';', 'b' } }, { "f2", 1, -5, 0, {} }, { "f3", 2, 0, 2.5, {} }, { "f4", 4, 0, 0, { 0, 1, 2 } }, { "f5", 5, 0, 0, {} } };
	std::vector<uBYTE> bytes = DBQzJournal::EncodeOperation(operation);
	DBQzJournal::Operation read;
	ASSERT_EQ(DBQzJournal::DecodeOperation(operation.fKind, bytes.data(), bytes.size(), read), VE_OK);
	EXPECT_EQ(read.fTime, operation.fTime);
	EXPECT_EQ(read.fProcess, 4242u);
	EXPECT_EQ(read.fUser, "ann");
	EXPECT_EQ(read.fTable, operation.fTable);
	EXPECT_EQ(read.fRecord, 77);
	ASSERT_EQ(read.fImage.size(), 5u);
	EXPECT_EQ(read.fImage[0].fBytes, operation.fImage[0].fBytes);
	EXPECT_EQ(read.fImage[1].fInteger, -5);
	EXPECT_EQ(read.fImage[2].fReal, 2.5);
	EXPECT_EQ(read.fImage[3].fBytes, operation.fImage[3].fBytes);
	EXPECT_EQ(read.fImage[4].fType, 5);
	// Each shorter length, from none at all to one byte short, must be refused, so a half-written
	// operation is never taken for a whole one.
	for (size_t cut = 0; cut < bytes.size(); ++cut) {
		if (cut == 6)
			continue; // six bytes are an operation of the older form
		EXPECT_EQ(DBQzJournal::DecodeOperation(operation.fKind, bytes.data(), cut, read), VE_DBQZ_JOURNAL_DAMAGED) << cut;
	}
	bytes.push_back(0);
	// One byte too many is refused as well: an operation has to use up exactly the bytes it is
	// given.
	EXPECT_EQ(DBQzJournal::DecodeOperation(operation.fKind, bytes.data(), bytes.size(), read), VE_DBQZ_JOURNAL_DAMAGED);
	// The older form lists its table and record numbers.
	const uBYTE older[] = { 0, 3, 0, 0, 1, 2 };
	// Six bytes with no form mark: two for the table, then four for the record, high byte first.
	// 0, 3 gives table 3, and 0, 0, 1, 2 gives 1 * 256 + 2 = 258.
	ASSERT_EQ(DBQzJournal::DecodeOperation(2, older, sizeof(older), read), VE_OK);
	EXPECT_TRUE(read.fOlderForm);
	EXPECT_EQ(read.fTableNumber, 3);
	EXPECT_EQ(read.fRecord, 258);
	EXPECT_EQ(read.fKind, DBQzJournal::kDeleteRecord);
}

} // namespace backup_run
