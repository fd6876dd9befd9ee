// The journal's operations parsed on a thread of their own: every one delivered in order in
// batches, never more waiting than the task allows, a kill ending the reading, and a damaged or
// missing journal ending it with its error.

#include "backup/run/VParseJournalTask.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VUUID.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace ulmo;

namespace parse_journal_task {

namespace fs = std::filesystem;

using Operations = std::vector<std::pair<uLONG, std::vector<uBYTE>>>;

// inCount operations: every tenth one opens a transaction of two creations, validated.
Operations MakeOperations(uLONG8 inCount)
{
	// The content follows from the index, so a test can predict any operation: i = 0 opens a
	// transaction, 1 and 2 create records inside it, 3 validates it, and 4 to 9 create records
	// outside any transaction before the cycle restarts at 10.
	Operations operations;
	VUUID table;
	table.Regenerate();
	for (uLONG8 i = 0; i < inCount; ++i) {
		DBQzJournal::Operation operation;
		const uLONG8 phase = i % 10;
		operation.fKind = phase == 0 ? DBQzJournal::kStartTransaction : phase == 3 ? DBQzJournal::kValidateTransaction : DBQzJournal::kCreateRecord;
		operation.fTime = 1767225600000LL + sLONG8(i) * 1000;
		operation.fProcess = uLONG(i % 7);
		operation.fUser = "Ada";
		if (operation.fKind == DBQzJournal::kCreateRecord) {
			operation.fTable = table;
			operation.fRecord = sLONG(i);
			DBQzJournal::ImageColumn name;
			name.fName = "f1";
			name.fType = SQLITE_TEXT;
			const std::string text = "a;b " + std::to_string(i);
			name.fBytes.assign(text.begin(), text.end());
			DBQzJournal::ImageColumn count;
			count.fName = "f2";
			count.fType = SQLITE_INTEGER;
			count.fInteger = sLONG8(i) * 3;
			operation.fImage = { name, count };
		}
		operations.emplace_back(operation.fKind, DBQzJournal::EncodeOperation(operation));
	}
	return operations;
}

std::string MakeJournal(const qztest::TempFolder& inFolder, uLONG8 inCount)
{
	const std::string path = inFolder.Path("Base.journal");
	VUUID data;
	data.Regenerate();
	// Failures here are reported with EXPECT because gtest's ASSERT macros return without a value
	// and cannot be used in a function that returns a string.
	EXPECT_EQ(DBQzJournal::Create(path, data), VE_OK);
	DBQzJournal::State state;
	EXPECT_EQ(DBQzJournal::ReadState(path, state), VE_OK);
	uLONG8 length = 0;
	EXPECT_EQ(DBQzJournal::AppendOperations(path, state.fLength, 1, MakeOperations(inCount), &length), VE_OK);
	return path;
}

// Waits for the task to have that many operations waiting (or to stop).
void WaitForPending(const VParseJournalTask& inTask, size_t inCount)
{
	// The stopped check keeps this from spinning forever when the reading ends with fewer than
	// inCount operations waiting.
	while (inTask.CountPending() < inCount && !inTask.IsStopped())
		std::this_thread::yield();
}

TEST(ParseJournalTask, EveryOperationComesInOrderWithNoMoreWaitingThanAllowed)
{
	qztest::TempFolder folder{ "qz-parse-journal" };
	VParseJournalTask task(MakeJournal(folder, 12345), nullptr);
	ASSERT_TRUE(task.Run());
	EXPECT_FALSE(task.Run()) << "started once";
	WaitForPending(task, 1230);
	// The allowance for 12345 operations is 1230, slightly under a tenth (1234). The test waits
	// for exactly that many, since the task stops adding there until something is taken.
	EXPECT_EQ(task.GetMaxPending(), 1230);
	EXPECT_EQ(task.CountPending(), 1230u);
	EXPECT_EQ(task.GetReadCount(), 1230u) << "the reading waits while the consumer takes nothing";

	std::vector<VParsedJournalOp> batch;
	uLONG8 total = 0;
	uLONG8 next = 1;
	size_t batches = 0;
	for (;;) {
		// The stopped state is read before the take. Read afterwards, the task could add its last
		// operations and stop in between, and the loop would leave on an empty batch with those
		// still waiting.
		const bool stopped = task.IsStopped();
		task.TakeParsedOps(batch, total);
		EXPECT_LE(batch.size(), 1230u);
		for (const VParsedJournalOp& op : batch) {
			// Numbers start at 1 and must run on across batches, so a lost, repeated or swapped
			// operation fails here, as would a batch still holding the previous one's content.
			ASSERT_EQ(op.fNumber, next);
			++next;
		}
		batches += batch.empty() ? 0 : 1;
		if (stopped && batch.empty())
			break;
		WaitForPending(task, 1);
	}
	EXPECT_EQ(total, 12345u);
	EXPECT_EQ(next, 12346u);
	// 12345 operations at no more than 1230 a take need at least 11 takes that are not empty, as
	// ten carry only 12300.
	EXPECT_GE(batches, 11u);
	EXPECT_EQ(task.GetLastError(), VE_OK);
}

TEST(ParseJournalTask, AnOperationBecomesTheRowsFields)
{
	qztest::TempFolder folder{ "qz-parse-journal" };
	VParseJournalTask task(MakeJournal(folder, 3), nullptr);
	ASSERT_TRUE(task.Run());
	// Nothing is taken during this wait, so it returns only because all three operations fit in
	// the allowance; with a larger journal the reading would block on the consumer.
	task.WaitForEnd();
	std::vector<VParsedJournalOp> ops;
	uLONG8 total = 0;
	task.TakeParsedOps(ops, total);
	ASSERT_EQ(ops.size(), 3u);
	EXPECT_TRUE(ops[0].OpensTransaction());
	EXPECT_EQ(ops[0].fAction, "Start transaction");
	EXPECT_EQ(ops[0].fTable, "");
	EXPECT_EQ(ops[0].fRecord, "");
	const VParsedJournalOp& created = ops[2];
	EXPECT_EQ(created.fAction, "Create record");
	EXPECT_EQ(created.fTable.size(), 32u) << "a table no database names: its UUID";
	EXPECT_EQ(created.fRecord, "2");
	// Index 2 gives the text "a;b 2" and the integer 2 * 3 = 6, joined by " ; ". The semicolon
	// inside the text stays as it is.
	EXPECT_EQ(created.fValues, "a;b 2 ; 6");
	EXPECT_EQ(created.fUser, "Ada");
	EXPECT_EQ(created.fProcess, 2);
	EXPECT_GT(created.fSize, 0);
	EXPECT_EQ(created.fYear, 2026);
	EXPECT_EQ(created.fHour.size(), 8u);
}

TEST(ParseJournalTask, AKillOrABadJournalEndsTheReading)
{
	qztest::TempFolder folder{ "qz-parse-journal" };
	const std::string path = MakeJournal(folder, 5000);
	{
		// Killed while it waits for the consumer: what waits stays to be taken.
		VParseJournalTask task(path, nullptr);
		ASSERT_TRUE(task.Run());
		WaitForPending(task, 500); // a tenth of the operations
		task.Kill();
		task.WaitForEnd();
		EXPECT_TRUE(task.IsStopped());
		std::vector<VParsedJournalOp> ops;
		uLONG8 total = 0;
		task.TakeParsedOps(ops, total);
		EXPECT_EQ(ops.size(), 500u);
		// The read count equals what was waiting, so the kill released the blocked reading without
		// letting it parse another operation.
		EXPECT_EQ(task.GetReadCount(), 500u);
	}
	{
		// Killed before it ran, then destroyed without a wait.
		VParseJournalTask task(path, nullptr);
		task.Kill();
		EXPECT_TRUE(task.Run());
		task.WaitForEnd();
	}
	{
		// The user stops it from its progress at the tenth operation.
		VParseJournalTask task(path, nullptr, [](uLONG8 inDone, uLONG8 inTotal) { return inDone < 10 && inTotal == 5000; });
		ASSERT_TRUE(task.Run());
		task.WaitForEnd();
		// The callback returns false once inDone reaches 10, and that tenth operation still counts
		// as read. A total other than 5000 would make it return false on an earlier call and fail
		// the count.
		EXPECT_EQ(task.GetLastError(), VE_USER_ABORT);
		EXPECT_EQ(task.GetReadCount(), 10u);
	}

	// Damaged in its middle: the operations before the damage, then the error.
	const uLONG8 size = fs::file_size(path);
	{
		// Opening for both input and output keeps the existing content, so the 64 bytes overwrite
		// the middle and the file keeps its length. The block closes the stream, which flushes the
		// bytes before a task reads the file.
		std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
		file.seekp(std::streamoff(size / 2));
		const std::string garbage(64, '\xff');
		file.write(garbage.data(), std::streamsize(garbage.size()));
	}
	struct Case {
		const char* fWhat;
		std::string fPath;
		bool fSomeRead;
	};
	const std::string other = folder.Path("other.txt");
	std::ofstream(other) << "no journal";
	const Case cases[] = {
		{ "damaged", path, true },
		{ "not a journal", other, false },
		{ "missing", folder.Path("none.journal"), false },
	};
	for (const Case& c : cases) {
		VParseJournalTask task(c.fPath, nullptr);
		ASSERT_TRUE(task.Run());
		uLONG8 total = 0;
		std::vector<VParsedJournalOp> ops;
		uLONG8 taken = 0;
		// Both conditions are needed: a stopped task may still hold operations, and a running one
		// may have none waiting yet. Taking inside the loop also frees a reading that is blocked
		// at its allowance.
		while (!task.IsStopped() || task.CountPending() > 0) {
			task.TakeParsedOps(ops, total);
			taken += ops.size();
			WaitForPending(task, 1);
		}
		task.WaitForEnd();
		EXPECT_NE(task.GetLastError(), VE_OK) << c.fWhat;
		EXPECT_EQ(taken > 0, c.fSomeRead) << c.fWhat;
		EXPECT_LT(taken, 5000u) << c.fWhat;
	}
}

} // namespace parse_journal_task
