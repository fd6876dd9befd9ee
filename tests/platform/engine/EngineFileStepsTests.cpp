// Opening an application's files one step at a time: the structure alone, then its data file
// (made or opened), its journal, the cache and the headers read without opening.

#include "EngineTestSupport.h"

#include "support/ShellRun.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ulmo;
using namespace enginetest;
using qztest::ReadFile;

namespace {

// Runs the steps of opening a base against real files in a temporary folder: the structure first,
// then a data file created or opened on that same base, then a journal attached to it. SetUp
// leaves two closed structures, "s" and "other", and the tests work on "s". Between steps they
// often close the base and rewrite files from outside, with the sqlite3 tool or a stream, then
// open again. Checks cover both the error returned and what the base or the files hold afterwards,
// since a refused step must leave them as they were.
class EngineFileSteps : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		// Two structures with one table each; "other" has its data file.
		for (const char* name : { "s", "other" }) {
			CDBQzDatabase* raw = nullptr;
			// "other.d" is later offered to "s" as the data file of a foreign structure; the empty
			// path leaves "s" without one, so each test makes its own.
			std::string data = std::string(name) == "other" ? fFolder.Path("other.d") : std::string();
			ASSERT_EQ(fManager->CreateDatabase(fFolder.Path(name), data, &raw), VE_OK);
			VRefPtr<CDBQzDatabase> db(raw, false);
			VRefPtr<CDBQzContext> context(db->NewContext(), false);
			VError err = VE_OK;
			VRefPtr<CDBQzTable> table(db->CreateTable(context.Get(), VString("T"), 0, &err), false);
			ASSERT_EQ(err, VE_OK);
			// Without this close, a test opening "s" writable could be refused with
			// VE_DBQZ_STRUCTURE_IN_USE.
			db->Close();
		}
	}

	// A wrong error is recorded but does not stop the test, and a refused open gives a null
	// pointer. Tests expecting a refusal can therefore drop the result.
	VRefPtr<CDBQzDatabase> OpenStructure(bool inWritable, VError inExpected = VE_OK)
	{
		CDBQzDatabase* raw = nullptr;
		EXPECT_EQ(CDBQzDatabase::OpenStructure(fFolder.Path("s"), 2, inWritable, &raw), inExpected);
		return VRefPtr<CDBQzDatabase>(raw, false);
	}

	TempFolder fFolder;
	VRefPtr<CDBQzManager> fManager;
};

} // namespace

TEST_F(EngineFileSteps, DataFileMadeOnAnOpenStructureWithItsJournal)
{
	std::string data = fFolder.Path("d.QzD");
	// The default name replaces the extension: d.QzD gives d.journal in the same folder.
	std::string journal = DBQzJournal::DefaultPathFor(data);
	EXPECT_EQ(journal, fFolder.Path("d.journal"));
	VUUID uuid;
	{
		auto base = OpenStructure(true);
		ASSERT_TRUE(base);
		EXPECT_FALSE(base->HasDataFile());
		ASSERT_EQ(base->CreateDataFile(data, 2, journal), VE_OK);
		EXPECT_TRUE(base->HasDataFile());
		uuid = base->GetDataUUID();
		EXPECT_FALSE(uuid.IsNullUUID());
		EXPECT_EQ(base->GetJournalPath(), journal);
		// A base takes one data file; a second is refused even though its path is free.
		EXPECT_EQ(base->CreateDataFile(fFolder.Path("again"), 2, ""), VE_DBQZ_INVALID_ARGUMENT);
		base->Close();
	}
	// The data file holds the structure's table, and its own UUID is the journal's.
	EXPECT_EQ(RunSQLite3(data, "SELECT count(*) FROM qz_tables"), "1\n");
	VUUID named;
	// The UUID is read from the journal file itself, with no base open.
	ASSERT_EQ(DBQzJournal::ReadDataUUID(journal, named), VE_OK);
	EXPECT_EQ(named, uuid);

	auto base = OpenStructure(true);
	ASSERT_EQ(base->OpenDataFile(data, 0x12, true), VE_OK);
	EXPECT_EQ(base->GetDataUUID(), uuid);
	// Opening a data file does not take up the journal lying beside it; that needs the separate
	// AttachJournal call.
	EXPECT_EQ(base->GetJournalPath(), "");
	EXPECT_EQ(base->AttachJournal(journal, VUUID::Generate()), VE_DBQZ_JOURNAL_OF_ANOTHER_DATA);
	EXPECT_EQ(base->AttachJournal(fFolder.Path("missing.journal"), uuid), VE_DBQZ_JOURNAL_NOT_FOUND);
	// Neither refusal, wrong UUID or missing file, leaves a path behind, so a later attach starts
	// from no journal.
	EXPECT_EQ(base->GetJournalPath(), "");
	ASSERT_EQ(base->AttachJournal(journal, uuid), VE_OK);
	EXPECT_EQ(base->GetJournalPath(), journal);
	base->StopJournal();
	EXPECT_EQ(base->GetJournalPath(), "");

	// Properties kept in the data file.
	VRefPtr<VValueBag> properties(new VValueBag, false);
	// The relative path must come back as the same text, not resolved against the folder.
	properties->SetString("data_file_path", VString("./d.QzD"));
	ASSERT_EQ(base->SetDataExtraProperties(properties.Get()), VE_OK);
	VRefPtr<VValueBag> read(base->RetainDataExtraProperties(), false);
	ASSERT_TRUE(read);
	EXPECT_EQ(read->GetStringOrDefault("data_file_path", VString()).ToUTF8(), "./d.QzD");
}

TEST_F(EngineFileSteps, RefusedDataOpensLeaveTheBaseAsItWas)
{
	std::string data = fFolder.Path("d.QzD");
	{
		auto base = OpenStructure(true);
		ASSERT_EQ(base->CreateDataFile(data, 2, ""), VE_OK);
		base->Close();
	}
	// The file exists and is not empty but holds no database, which tells the damaged case from
	// the missing one.
	std::ofstream(fFolder.Path("junk")) << std::string(4096, 'x');
	auto before = fFolder.Snapshot();
	auto base = OpenStructure(true);
	struct Case {
		std::string fPath;
		VError fError;
	};
	const Case cases[] = {
		{ fFolder.Path("other.d"), VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE },
		{ fFolder.Path("junk"), VE_DBQZ_DATA_DAMAGED },
		{ fFolder.Path("missing"), VE_DBQZ_CANNOT_OPEN_FILE },
		{ "", VE_DBQZ_INVALID_ARGUMENT },
	};
	// All the cases share one base, so each refusal must leave it fit for the next try. The
	// successful open after the loop proves that it still is.
	for (const Case& c : cases) {
		EXPECT_EQ(base->OpenDataFile(c.fPath, 0x12, true), c.fError) << c.fPath;
		EXPECT_FALSE(base->HasDataFile());
		EXPECT_FALSE(base->IsReadOnly());
	}
	ASSERT_EQ(base->OpenDataFile(data, 0x12, true), VE_OK);
	EXPECT_EQ(base->OpenDataFile(data, 0x12, true), VE_DBQZ_INVALID_ARGUMENT);
	base->Close();
	auto after = fFolder.Snapshot();
	// Presence is checked first because operator[] adds an empty entry for a missing name: a file
	// absent from both snapshots would otherwise compare equal.
	EXPECT_EQ(after.count("other.d"), 1u);
	EXPECT_EQ(after["other.d"], before["other.d"]);
	EXPECT_EQ(after["junk"], before["junk"]);

	// A data file cut short is damaged, not opened.
	std::filesystem::resize_file(data, std::filesystem::file_size(data) / 2);
	// Half the file still begins with a valid database header, unlike "junk", so looking at the
	// first bytes is not enough to refuse it.
	auto again = OpenStructure(true);
	EXPECT_EQ(again->OpenDataFile(data, 0x12, true), VE_DBQZ_DATA_DAMAGED);
}

TEST_F(EngineFileSteps, DataFileOfALaterFormatOpensOnlyOneFormatAheadAndOnlyWhenAllowed)
{
	std::string data = fFolder.Path("d.QzD");
	{
		auto base = OpenStructure(true);
		ASSERT_EQ(base->CreateDataFile(data, 2, ""), VE_OK);
		base->Close();
	}
	const uLONG allow = 0x12 | CDBQzDatabase::kOpenDataAllowNextFormat;
	struct Case {
		sLONG8 fAhead; // formats past the engine's
		uLONG fFlags;
		bool fWritable;
		VError fError;
	};
	// The flag stretches the limit by exactly one format: one ahead opens with it and is refused
	// without it, two ahead is refused either way. Opening read-only relaxes nothing.
	const Case cases[] = {
		{ 0, 0x12, true, VE_OK },
		{ 1, 0x12, true, VE_DBQZ_FORMAT_TOO_NEW },
		{ 1, 0x12, false, VE_DBQZ_FORMAT_TOO_NEW },
		{ 1, allow, true, VE_OK },
		{ 1, allow, false, VE_OK },
		{ 2, allow, true, VE_DBQZ_FORMAT_TOO_NEW },
		{ 2, allow, false, VE_DBQZ_FORMAT_TOO_NEW },
	};
	for (const Case& c : cases) {
		std::string what = "ahead " + std::to_string(c.fAhead) + " flags " + std::to_string(c.fFlags) + (c.fWritable ? " writable" : " read-only");
		// The value is counted from kFileFormat, not from what the previous case left, so cases do
		// not add up: after a case at +1, the next at +2 writes kFileFormat + 2, not + 3.
		RunSQLite3(data, "UPDATE qz_info SET value = " + std::to_string(CDBQzDatabase::kFileFormat + c.fAhead) + " WHERE key = 'format'");
		auto base = OpenStructure(true);
		EXPECT_EQ(base->OpenDataFile(data, c.fFlags, c.fWritable), c.fError) << what;
		EXPECT_EQ(base->HasDataFile(), c.fError == VE_OK) << what;
		// The structure is opened writable each time, so a read-only data file turns the whole
		// base read-only, while a refused one must not.
		EXPECT_EQ(base->IsReadOnly(), c.fError == VE_OK && !c.fWritable) << what;
		base->Close();
		// The format a refusal or an open leaves is the file's own.
		EXPECT_EQ(RunSQLite3(data, "SELECT value FROM qz_info WHERE key = 'format'"), std::to_string(CDBQzDatabase::kFileFormat + c.fAhead) + "\n") << what;
	}
}

TEST_F(EngineFileSteps, JournalAheadOfItsDataFileIsToBeIntegrated)
{
	std::string data = fFolder.Path("d.QzD");
	std::string journal = DBQzJournal::DefaultPathFor(data);
	VUUID uuid;
	{
		auto base = OpenStructure(true);
		ASSERT_EQ(base->CreateDataFile(data, 2, journal), VE_OK);
		uuid = base->GetDataUUID();
		base->Close();
	}
	// Saved while the journal holds no operation, these bytes let each case start again from an
	// empty journal with the right UUID.
	std::string header = ReadFile(journal);
	struct Case {
		const char* fWhat;
		int fJournalOperations; // numbered from 1
		int fHeld; // the last operation the data file holds, -1 for none recorded
		bool fOtherData;
		VError fError;
	};
	// The journal's last operation is compared with the last one the data file holds: 3 against 1
	// must be integrated, 3 against 3 need not be, and an empty journal against 3 has nothing to
	// add. With none recorded, 2 operations are all lacking. The UUID takes precedence: the last
	// case also has 2 lacking operations, yet reports another data file's journal.
	const Case cases[] = {
		{ "new data file and journal", 0, -1, false, VE_OK },
		{ "operations the data file lacks", 2, -1, false, VE_DBQZ_JOURNAL_TO_INTEGRATE },
		{ "data file restored to operation 1", 3, 1, false, VE_DBQZ_JOURNAL_TO_INTEGRATE },
		{ "data file holding every operation", 3, 3, false, VE_OK },
		{ "journal reset after the data file's last operation", 0, 3, false, VE_OK },
		{ "another data file's journal is not integrated", 2, -1, true, VE_DBQZ_JOURNAL_OF_ANOTHER_DATA },
	};
	for (const Case& c : cases) {
		if (c.fOtherData)
			ASSERT_EQ(DBQzJournal::Create(journal, VUUID::Generate()), VE_OK);
		else
			std::ofstream(journal, std::ios::binary | std::ios::trunc) << header;
		// Each operation's bytes include a line feed and a zero, so neither may be taken for its
		// end.
		for (int n = 1; n <= c.fJournalOperations; ++n)
			ASSERT_EQ(DBQzJournal::AppendOperation(journal, uLONG8(n), 2, { uBYTE(n), '\n', 0 }), VE_OK) << c.fWhat;
		// The record is set while no base is open: -1 removes the row, while 1 stores
		// journal_operation = 1 whether or not the row was there.
		RunSQLite3(data, c.fHeld < 0 ? std::string("DELETE FROM qz_info WHERE key = 'journal_operation'") : "INSERT OR REPLACE INTO qz_info(key, value) VALUES('journal_operation', " + std::to_string(c.fHeld) + ")");
		auto base = OpenStructure(true);
		// The data file opens in all the cases; a mismatch with the journal shows up at
		// AttachJournal.
		ASSERT_EQ(base->OpenDataFile(data, 0x12, true), VE_OK) << c.fWhat;
		EXPECT_EQ(base->AttachJournal(journal, uuid), c.fError) << c.fWhat;
		EXPECT_EQ(base->GetJournalPath(), c.fError == VE_OK ? journal : std::string()) << c.fWhat;
		base->Close();
	}
}

TEST_F(EngineFileSteps, JournalOperationsFollowEachOtherAndATornLastOneIsDropped)
{
	std::string journal = fFolder.Path("j.journal");
	VUUID uuid = VUUID::Generate();
	ASSERT_EQ(DBQzJournal::Create(journal, uuid), VE_OK);
	DBQzJournal::State state;
	ASSERT_EQ(DBQzJournal::ReadState(journal, state), VE_OK);
	EXPECT_EQ(state.fDataUUID, uuid);
	EXPECT_EQ(state.fOperationCount, 0u);
	EXPECT_EQ(state.fLastOperation, 0u);

	// Numbers start anywhere above 0, then follow each other; bytes may hold line feeds.
	EXPECT_EQ(DBQzJournal::AppendOperation(journal, 0, 1, {}), VE_DBQZ_INVALID_ARGUMENT);
	ASSERT_EQ(DBQzJournal::AppendOperation(journal, 7, 1, {}), VE_OK);
	ASSERT_EQ(DBQzJournal::AppendOperation(journal, 8, 2, std::vector<uBYTE>(300, '\n')), VE_OK);
	// After 8 only 9 is accepted: 10 leaves a gap and the 8 below repeats a number.
	EXPECT_EQ(DBQzJournal::AppendOperation(journal, 10, 2, {}), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(DBQzJournal::AppendOperation(journal, 8, 2, {}), VE_DBQZ_INVALID_ARGUMENT);
	ASSERT_EQ(DBQzJournal::ReadState(journal, state), VE_OK);
	EXPECT_EQ(state.fOperationCount, 2u);
	EXPECT_EQ(state.fLastOperation, 8u);
	std::string whole = ReadFile(journal);
	// fLength counts the bytes up to the end of the last whole operation, which is the file's size
	// when nothing is torn.
	EXPECT_EQ(state.fLength, whole.size());

	// A write cut short at any point is not an operation, and the next one replaces it.
	ASSERT_EQ(DBQzJournal::AppendOperation(journal, 9, 3, { 'a', 'b', 'c' }), VE_OK);
	std::string withNinth = ReadFile(journal);
	// Cuts run from one byte of the ninth operation to all but its last byte. The two ends are
	// left out because they are whole journals, of two and three operations.
	for (size_t cut = whole.size() + 1; cut < withNinth.size(); ++cut) {
		std::ofstream(journal, std::ios::binary | std::ios::trunc) << withNinth.substr(0, cut);
		ASSERT_EQ(DBQzJournal::ReadState(journal, state), VE_OK) << cut;
		EXPECT_EQ(state.fLastOperation, 8u) << cut;
		EXPECT_EQ(state.fLength, whole.size()) << cut;
	}
	// The loop leaves the ninth operation one byte short. The append must write over that tail,
	// not after it, for the file to equal withNinth again.
	ASSERT_EQ(DBQzJournal::AppendOperation(journal, 9, 3, { 'a', 'b', 'c' }), VE_OK);
	EXPECT_EQ(ReadFile(journal), withNinth);

	// Damage before the end makes the journal unreadable rather than shorter.
	struct Case {
		const char* fWhat;
		std::string fFrom;
		std::string fTo;
	};
	// An operation's header reads "op", number, kind, length. The damage is put in operation 8
	// with 9 after it, so it cannot pass for a torn end. With 299 for 300, one byte of the
	// contents is left where the next header should start.
	const Case cases[] = {
		{ "a number skipped", "op 8 2", "op 9 2" },
		{ "not an operation", "op 8 2", "xx 8 2" },
		{ "a length too short", "op 8 2 300", "op 8 2 299" },
		{ "a kind out of range", "op 8 2", "op 8 99999999999" },
	};
	for (const Case& c : cases) {
		std::string damaged = withNinth;
		size_t at = damaged.find(c.fFrom);
		ASSERT_NE(at, std::string::npos) << c.fWhat;
		damaged.replace(at, c.fFrom.size(), c.fTo);
		std::ofstream(journal, std::ios::binary | std::ios::trunc) << damaged;
		EXPECT_EQ(DBQzJournal::ReadState(journal, state), VE_DBQZ_JOURNAL_NOT_FOUND) << c.fWhat;
		// 10 is the number that would follow 9, so it is the damage that refuses this append, not
		// the numbering.
		EXPECT_EQ(DBQzJournal::AppendOperation(journal, 10, 1, {}), VE_DBQZ_JOURNAL_NOT_FOUND) << c.fWhat;
	}
}

TEST_F(EngineFileSteps, WritableStructureRefusalsSayWhy)
{
	{
		// Another opener reading it.
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), "", &raw, true), VE_OK);
		// Held to the end of the block, so the opens below meet a structure already in use.
		VRefPtr<CDBQzDatabase> reader(raw, false);
		OpenStructure(true, VE_DBQZ_STRUCTURE_IN_USE);
		auto shared = OpenStructure(false);
		ASSERT_TRUE(shared);
		EXPECT_TRUE(shared->IsReadOnly());
		// One connection reaches both files: a read-only base writes no data file either.
		std::string data = fFolder.Path("d.QzD");
		EXPECT_EQ(shared->CreateDataFile(data, 2, ""), VE_DBQZ_READ_ONLY);
		EXPECT_FALSE(std::filesystem::exists(data));
	}
	// Root writes to files whatever their permissions, so the refusal cannot be provoked when
	// running as root.
	if (geteuid() != 0) {
		// Read permission stays, which makes the expected error "not writable" and not "cannot
		// open".
		std::filesystem::permissions(fFolder.Path("s"), std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write, std::filesystem::perm_options::remove);
		OpenStructure(true, VE_DBQZ_FILE_NOT_WRITABLE);
	}
	CDBQzDatabase* raw = nullptr;
	EXPECT_EQ(CDBQzDatabase::OpenStructure(fFolder.Path("missing"), 2, true, &raw), VE_DBQZ_CANNOT_OPEN_FILE);
	// A real data file is a readable database of the wrong kind, so it is refused for what it
	// holds.
	EXPECT_EQ(CDBQzDatabase::OpenStructure(fFolder.Path("other.d"), 2, false, &raw), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	EXPECT_EQ(raw, nullptr);
}

// A structure of another format or no structure at all is refused, writable or not, and the
// refusal writes nothing: no log, no shared memory, no change to the file.
TEST_F(EngineFileSteps, StructuresOfAnotherFormatAreRefusedUntouched)
{
	struct Case {
		const char* name;
		const char* sql; // on a copy of "s"; null: the file holds the text below
		const char* text;
		VError expected;
	};
	// Formats 0 and 2 are too old and too new only while the engine's format is 1; these rows must
	// move along with kFileFormat.
	const Case cases[] = {
		{ "older format", "UPDATE qz_info SET value = 0 WHERE key = 'format';", nullptr, VE_DBQZ_FORMAT_TOO_OLD },
		{ "newer format", "UPDATE qz_info SET value = 2 WHERE key = 'format';", nullptr, VE_DBQZ_FORMAT_TOO_NEW },
		{ "no format", "DELETE FROM qz_info WHERE key = 'format';", nullptr, VE_DBQZ_NOT_A_STRUCTURE_FILE },
		{ "a data file's kind", "UPDATE qz_info SET value = 'data' WHERE key = 'file_kind';", nullptr, VE_DBQZ_NOT_A_STRUCTURE_FILE },
		{ "plain text", nullptr, "not a structure\n", VE_DBQZ_NOT_A_STRUCTURE_FILE },
		{ "empty file", nullptr, "", VE_DBQZ_NOT_A_STRUCTURE_FILE },
	};
	std::string path = fFolder.Path("case");
	for (const Case& c : cases) {
		for (bool writable : { true, false }) {
			SCOPED_TRACE(std::string(c.name) + (writable ? ", writable" : ", read-only"));
			// copy_file throws if its target exists, so the previous round's file goes first.
			std::filesystem::remove(path);
			if (c.sql) {
				std::filesystem::copy_file(fFolder.Path("s"), path);
				// These statements print nothing, so any output means the copy was not prepared as
				// intended.
				ASSERT_EQ(qztest::RunSQLite3(path, c.sql), "");
			} else {
				std::ofstream(path) << c.text;
			}
			// Taken once the file is prepared, so a difference can come only from OpenStructure.
			auto before = fFolder.Snapshot();
			CDBQzDatabase* raw = nullptr;
			EXPECT_EQ(CDBQzDatabase::OpenStructure(path, 2, writable, &raw), c.expected);
			EXPECT_EQ(raw, nullptr);
			EXPECT_EQ(fFolder.Snapshot(), before);
		}
	}
}

TEST_F(EngineFileSteps, CacheSizeAndFlush)
{
	auto base = OpenStructure(true);
	const uLONG8 minimum = CDBQzDatabase::GetMinimumCacheSize();
	struct Case {
		uLONG8 fWanted;
		uLONG8 fObtained;
	};
	// Sizes below the minimum are raised to it, others are kept exactly. 5000 << 20 is
	// 5,242,880,000 bytes, more than 32 bits hold, so a size narrowed on the way would show.
	const Case cases[] = { { 0, minimum }, { minimum - 1, minimum }, { 64ULL << 20, 64ULL << 20 }, { 5000ULL << 20, 5000ULL << 20 } };
	for (const Case& c : cases) {
		uLONG8 obtained = 0;
		ASSERT_EQ(base->SetCacheSize(c.fWanted, false, &obtained), VE_OK);
		EXPECT_EQ(obtained, c.fObtained) << c.fWanted;
		EXPECT_EQ(base->GetCacheSize(), c.fObtained);
	}
	EXPECT_EQ(base->SetFlushThreshold(1 << 20), VE_OK);
	EXPECT_EQ(base->Flush(), VE_OK);
	base->Close();
	// Starting from 1 shows that the failed call on a closed base sets the result to 0 itself.
	uLONG8 obtained = 1;
	EXPECT_NE(base->SetCacheSize(1 << 20, false, &obtained), VE_OK);
	EXPECT_EQ(obtained, 0u);
}
