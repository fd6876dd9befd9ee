#pragma once

// A journal's operations read one by one on a thread of their own and turned into rows of
// texts and numbers for a list or an export line. The consumer takes them in batches; reading
// waits while too many are waiting, so that a large journal is never held whole.

#include "platform/base/VString.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDBQzDatabase;

namespace DBQzJournal {
struct Operation;
}

namespace ulmo {

struct VParsedJournalOp {
	uLONG8 fNumber = 0;
	uLONG fKind = 0;
	std::string fAction; // the label of list 3039 for the kind
	std::string fTable; // its name, the UUID's text for a table the database lacks, or empty
	std::string fRecord; // empty when the operation names none
	sLONG8 fProcess = -1;
	sLONG8 fSize = -1;
	sWORD fDay = 0;
	sWORD fMonth = 0;
	sWORD fYear = 0;
	std::string fHour; // "HH:MM:SS", local
	std::string fUser;
	std::string fValues; // the image's values joined with " ; "
	// Whether the operation opens or closes a transaction (its rows a level deeper).
	bool OpensTransaction() const;
	bool ClosesTransaction() const;
};

// The names of the database's tables by the text of their UUID and by their number (the older
// journals' operations name their tables by number).
struct JournalTableNames {
	std::map<std::string, std::string> fByUUID;
	std::map<sLONG, std::string> fByNumber;
};
// inBase may be null: no names.
JournalTableNames CollectJournalTableNames(CDBQzDatabase* inBase);
void FillParsedJournalOp(const DBQzJournal::Operation& inOperation, const JournalTableNames& inTables, VParsedJournalOp& outOp);
// A new row filled from the operation.
VParsedJournalOp MakeParsedJournalOp(const DBQzJournal::Operation& inOperation, const JournalTableNames& inTables);

class VParseJournalTask {
public:
	// (operations read, total): false to stop (error VE_USER_ABORT).
	using Progress = std::function<bool(uLONG8, uLONG8)>;

	// inBase (may be null) names the tables; its names are read here, in the caller's task.
	VParseJournalTask(const std::string& inJournalPath, CDBQzDatabase* inBase, Progress inProgress = nullptr);
	// Kills the task and waits for its end.
	~VParseJournalTask();
	VParseJournalTask(const VParseJournalTask&) = delete;
	VParseJournalTask& operator=(const VParseJournalTask&) = delete;

	// Starts the reading; false when it was started before.
	bool Run();
	// Asks the reading to stop: what is waiting stays to be taken.
	void Kill();
	// Waits until the reading has ended (after its last operation, an error or a kill).
	void WaitForEnd();

	// The operations parsed since the last call replace those of the list; outTotal is the
	// journal's number of operations (0 until it is counted).
	void TakeParsedOps(std::vector<VParsedJournalOp>& ioOps, uLONG8& outTotal);
	// Set once nothing more will be parsed; the last error then tells why (VE_OK: all read).
	bool IsStopped() const;
	VError GetLastError() const;
	const std::string& GetLogFilePath() const { return fPath; }
	// The most operations that wait for the consumer: a tenth of the journal's, rounded down
	// to ten, 2,048 when that is none or more.
	sLONG GetMaxPending() const;
	size_t CountPending() const;
	uLONG8 GetReadCount() const;

private:
	void Parse();

	const std::string fPath;
	JournalTableNames fTables;
	Progress fProgress;
	mutable std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<VParsedJournalOp> fPending;
	uLONG8 fTotal = 0;
	uLONG8 fRead = 0;
	sLONG fMaxPending = 1024;
	VError fLastError = VE_OK;
	bool fStop = false;
	bool fEnded = false;
	bool fStarted = false;
	std::thread fThread;
};

} // namespace ulmo
