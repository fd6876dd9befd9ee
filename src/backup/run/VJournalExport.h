#pragma once

// A journal's operations as a semicolon-separated text, one line an operation after the
// header "Operation;Action;Table;PrimaryKey;Process;Size;Date;Hour;User;Value;Records", lines
// of a transaction indented by a tab a level. A field holding ";", a quote or a line end is
// quoted as CSV quotes it, so that every line keeps its eleven fields.

#include "platform/base/VString.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class CDBQzDatabase;

namespace ulmo {

// Exports the journal's operations from inFirst (0: all) into the file (inBase, may be null,
// names their tables), written beside it
// and renamed over it at the end: a failed or stopped export leaves a file that was there
// as it was. inProgress (may be null) is told (done, total operations read so far) and
// answers true to stop (VE_USER_ABORT). VE_DBQZ_JOURNAL_DAMAGED for a damaged operation.
[[nodiscard]] VError ExportJournal(const std::string& inJournalPath, const std::string& inDestination, CDBQzDatabase* inBase, uLONG8 inFirst, const std::function<bool(uLONG8)>& inProgress);


// The export on a thread of its own: inProgress (may be null) is told (operations done,
// journal's total, 0 until known) and answers false to stop.
class VExportJournalTask {
public:
	using Progress = std::function<bool(uLONG8, uLONG8)>;
	VExportJournalTask(std::string inJournalPath, std::string inDestination, CDBQzDatabase* inBase, Progress inProgress = nullptr);
	// Kills the export and waits for its end.
	~VExportJournalTask();
	VExportJournalTask(const VExportJournalTask&) = delete;
	VExportJournalTask& operator=(const VExportJournalTask&) = delete;

	// Starts the export; false when it was started before.
	bool Run();
	void Kill() { fKilled.store(true); }
	void WaitForEnd();
	bool IsFinished() const { return fFinished.load(); }
	// Once finished: why (VE_OK: exported whole).
	VError GetLastError() const { return fError; }

private:
	const std::string fJournalPath;
	const std::string fDestination;
	CDBQzDatabase* fBase;
	Progress fProgress;
	std::thread fThread;
	std::atomic<bool> fKilled{ false };
	std::atomic<bool> fFinished{ false };
	VError fError = VE_OK;
};

} // namespace ulmo
