/*
 * Turns journal operations into texts ready to show, one at a time through FillParsedJournalOp or
 * in the background through VParseJournalTask. The task's thread runs Parse, which queues
 * operations in fPending up to a limit, and TakeParsedOps empties the queue and wakes it. fMutex
 * guards the state both sides share, and fChanged signals a stop, room in the queue and the end.
 */
#include "backup/run/VParseJournalTask.h"

#include "backup/run/VBackupModule.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzJournalOperation.h"

#include <sqlite3.h>

#include <cstdio>

namespace ulmo {

namespace {

struct ActionLabel {
	uLONG fKind;
	sLONG fItem; // of list 3039
	const char* fDefault;
};
// A change shows the label of item 3 and a deletion that of item 2.
constexpr ActionLabel kActionLabels[] = {
	{ DBQzJournal::kCreateRecord, 1, "Create record" },
	{ DBQzJournal::kModifyRecord, 3, "Modify record" },
	{ DBQzJournal::kDeleteRecord, 2, "Delete record" },
	{ DBQzJournal::kStartTransaction, 4, "Start transaction" },
	{ DBQzJournal::kValidateTransaction, 5, "Validate transaction" },
	{ DBQzJournal::kCancelTransaction, 6, "Cancel transaction" },
};

std::string ActionText(uLONG inKind)
{
	for (const ActionLabel& label : kActionLabels)
		if (label.fKind == inKind)
			return GetBackupString3039(label.fItem, label.fDefault).ToUTF8();
	// An unknown kind gets an empty label, so the operation is still listed.
	return std::string();
}

std::string ValueText(const DBQzJournal::ImageColumn& inColumn)
{
	switch (inColumn.fType) {
		case SQLITE_INTEGER:
			return std::to_string(inColumn.fInteger);
		case SQLITE_FLOAT: {
			char text[32];
			// Seventeen significant digits are enough to read the same double back, at the price
			// of 0.1 showing as 0.10000000000000001.
			std::snprintf(text, sizeof(text), "%.17g", inColumn.fReal);
			return text;
		}
		case SQLITE_TEXT:
			return std::string(inColumn.fBytes.begin(), inColumn.fBytes.end());
		case SQLITE_BLOB:
			// Only the size of a blob is shown, such as "[16 bytes]"; a null value falls to the
			// empty text below.
			return "[" + std::to_string(inColumn.fBytes.size()) + " bytes]";
		default:
			return std::string();
	}
}

std::string UUIDText(const VUUID& inUUID)
{
	VString text;
	inUUID.GetString(text);
	return text.ToUTF8();
}

} // namespace

bool VParsedJournalOp::OpensTransaction() const
{
	return fKind == DBQzJournal::kStartTransaction;
}

bool VParsedJournalOp::ClosesTransaction() const
{
	return fKind == DBQzJournal::kValidateTransaction || fKind == DBQzJournal::kCancelTransaction;
}

JournalTableNames CollectJournalTableNames(CDBQzDatabase* inBase)
{
	JournalTableNames names;
	// Tables are numbered from 1. Without a database both maps stay empty, and operations then
	// show the table's number or UUID instead of its name.
	for (sLONG n = 1; inBase && n <= inBase->CountTables(); ++n) {
		if (CDBQzTable* table = inBase->GetTable(n)) {
			const std::string name = table->GetName().ToUTF8();
			names.fByUUID[UUIDText(table->GetUUID())] = name;
			names.fByNumber[n] = name;
		}
	}
	return names;
}

VParsedJournalOp MakeParsedJournalOp(const DBQzJournal::Operation& inOperation, const JournalTableNames& inTables)
{
	VParsedJournalOp op;
	FillParsedJournalOp(inOperation, inTables, op);
	return op;
}

void FillParsedJournalOp(const DBQzJournal::Operation& inOperation, const JournalTableNames& inTables, VParsedJournalOp& outOp)
{
	// Callers reuse one object for many operations; without the reset the values would pile up and
	// fields skipped below would keep the previous operation's content.
	outOp = VParsedJournalOp();
	outOp.fNumber = inOperation.fNumber;
	outOp.fKind = inOperation.fKind;
	outOp.fAction = ActionText(inOperation.fKind);
	// The older form identifies a table by number, the other by UUID. An identifier that is not in
	// the maps is shown itself, and a null UUID leaves the field empty.
	if (inOperation.fOlderForm) {
		auto found = inTables.fByNumber.find(inOperation.fTableNumber);
		outOp.fTable = found != inTables.fByNumber.end() ? found->second : std::to_string(inOperation.fTableNumber);
	} else if (!inOperation.fTable.IsNullUUID()) {
		const std::string uuid = UUIDText(inOperation.fTable);
		auto found = inTables.fByUUID.find(uuid);
		outOp.fTable = found != inTables.fByUUID.end() ? found->second : uuid;
	}
	// A negative number means no record and leaves the text empty.
	if (inOperation.fRecord >= 0)
		outOp.fRecord = std::to_string(inOperation.fRecord);
	outOp.fProcess = sLONG8(inOperation.fProcess);
	outOp.fSize = sLONG8(inOperation.fSize);
	// Without a time the year stays 0 and the hour empty, which the export relies on to leave the
	// date out.
	if (inOperation.fTime != 0) {
		VTime time;
		time.FromMillisecondsSince1970(inOperation.fTime);
		sWORD hours, minutes, seconds, milliseconds;
		time.GetLocalTime(outOp.fYear, outOp.fMonth, outOp.fDay, hours, minutes, seconds, milliseconds);
		char text[32];
		std::snprintf(text, sizeof(text), "%02d:%02d:%02d", int(hours), int(minutes), int(seconds));
		outOp.fHour = text;
	}
	outOp.fUser = inOperation.fUser;
	for (const DBQzJournal::ImageColumn& column : inOperation.fImage) {
		if (column.fName == "rec")
			continue;
		// Values 12 and abc give "12 ; abc".
		outOp.fValues += (outOp.fValues.empty() ? "" : " ; ") + ValueText(column);
	}
}

// Table names are collected here, on the caller's thread, so the reading thread never touches the
// database.
VParseJournalTask::VParseJournalTask(const std::string& inJournalPath, CDBQzDatabase* inBase, Progress inProgress)
	: fPath(inJournalPath)
	, fTables(CollectJournalTableNames(inBase))
	, fProgress(std::move(inProgress))
{}

VParseJournalTask::~VParseJournalTask()
{
	// The thread works on this object's members, so it must have ended before they go.
	Kill();
	if (fThread.joinable())
		fThread.join();
}

bool VParseJournalTask::Run()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fStarted)
		return false;
	fStarted = true;
	// No thread is started in this case, so the end is marked here; WaitForEnd would otherwise
	// never return.
	if (fStop) {
		fEnded = true; // killed before it ran
		return true;
	}
	fThread = std::thread([this] { Parse(); });
	return true;
}

// Only asks for the stop: an operation being read is still queued. The notification is needed to
// wake a thread waiting for room.
void VParseJournalTask::Kill()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fStop = true;
	fChanged.notify_all();
}

void VParseJournalTask::WaitForEnd()
{
	std::unique_lock<std::mutex> lock(fMutex);
	// Returns at once if the task never ran. The thread pauses while the queue is full, so for a
	// long journal something must keep taking operations, or kill the task, for this wait to end.
	fChanged.wait(lock, [this] { return fEnded || !fStarted; });
}

void VParseJournalTask::TakeParsedOps(std::vector<VParsedJournalOp>& ioOps, uLONG8& outTotal)
{
	std::lock_guard<std::mutex> guard(fMutex);
	ioOps.clear();
	// Swapping hands the queue over without copying and leaves the caller's emptied vector for the
	// next batch.
	ioOps.swap(fPending);
	outTotal = fTotal;
	fChanged.notify_all(); // room again for the reading
}

bool VParseJournalTask::IsStopped() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fStop;
}

VError VParseJournalTask::GetLastError() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fLastError;
}

sLONG VParseJournalTask::GetMaxPending() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fMaxPending;
}

size_t VParseJournalTask::CountPending() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fPending.size();
}

uLONG8 VParseJournalTask::GetReadCount() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fRead;
}

void VParseJournalTask::Parse()
{
	DBQzJournal::State state;
	DBQzJournal::Reader reader;
	VError err = DBQzJournal::ReadState(fPath, state);
	if (err == VE_OK)
		err = reader.Open(fPath);
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fTotal = err == VE_OK ? state.fOperationCount : 0;
		// The queue holds about a tenth of the journal, at most 2048: 12,345 operations give 1230
		// and 30,000 give 2048. Fewer than 100 round down to 0, which also means 2048, since a
		// limit of 0 would block the reading for good.
		const uLONG8 tenth = fTotal / 100 * 10;
		fMaxPending = tenth == 0 || tenth >= 2048 ? 2048 : sLONG(tenth);
		fLastError = err;
		// With nothing to read the loop stops at its first wait but still goes through the common
		// end below.
		if (err != VE_OK || fTotal == 0)
			fStop = true;
	}
	DBQzJournal::Operation operation;
	for (;;) {
		{
			std::unique_lock<std::mutex> lock(fMutex);
			// Waits for room, which keeps memory bounded when the reader is faster than its
			// consumer.
			fChanged.wait(lock, [this] { return fStop || fPending.size() < size_t(fMaxPending); });
			if (fStop)
				break;
		}
		// Reading and formatting happen without the lock, so TakeParsedOps is not held up by file
		// access.
		VError readError = VE_OK;
		const bool read = reader.Next(operation, &readError);
		VParsedJournalOp parsed = read ? MakeParsedJournalOp(operation, fTables) : VParsedJournalOp();
		uLONG8 done = 0;
		uLONG8 total = 0;
		{
			std::lock_guard<std::mutex> guard(fMutex);
			if (read)
				fPending.push_back(std::move(parsed));
			done = read ? ++fRead : fRead;
			total = fTotal;
			fLastError = readError;
		}
		// Told outside the lock: the callback may take what waits.
		const bool abort = read && fProgress && !fProgress(done, total);
		std::lock_guard<std::mutex> guard(fMutex);
		if (abort)
			fLastError = VE_USER_ABORT;
		// The total taken at the start is the limit; a failed read, an error or the callback's
		// refusal ends the reading earlier.
		if (!read || done >= total || fLastError != VE_OK)
			fStop = true;
	}
	std::lock_guard<std::mutex> guard(fMutex);
	// Set last and under the lock, so a caller returning from WaitForEnd finds the queue, the
	// count and the error final.
	fEnded = true;
	fChanged.notify_all();
}

} // namespace ulmo
