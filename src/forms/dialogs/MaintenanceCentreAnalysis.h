#pragma once

// The maintenance centre's activity analysis page: the operations of a journal (the
// database's current one, or one the user picks) listed one row an operation as a parse task
// beside the page reads them, and the analysed journal exported to a text file by a task of
// its own. Both report their share done through a progress proxy the page's tick reads.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CDBQzDatabase;
class VQzDialog;

namespace ulmo {
class VExportJournalTask;
class VParseJournalTask;
struct VParsedJournalOp;
} // namespace ulmo

class MSC_ActivityAnalysis;

// A task's progress written into the page: the share done, and "stop" once the page stops it.
class VInDialogProgressIndicatorProxy {
public:
	explicit VInDialogProgressIndicatorProxy(MSC_ActivityAnalysis* inPage)
		: fPage(inPage)
	{}
	void DoBeginSession();
	// False: stop.
	bool DoProgress(ulmo::uLONG8 inDone, ulmo::uLONG8 inTotal);
	void DoEndSession();

private:
	MSC_ActivityAnalysis* fPage;
};

// Journals above this many bytes ask before the page is left.
constexpr ulmo::sLONG8 kLargeJournalBytes = 104857600;

class MSC_ActivityAnalysis {
public:
	// The centre's files; inOpenMode 1: the open database's engine names the tables and gives
	// the journal, 0: the page opens the files itself.
	MSC_ActivityAnalysis(std::string inStructurePath, std::string inDataPath, ulmo::sLONG inOpenMode);
	virtual ~MSC_ActivityAnalysis();
	MSC_ActivityAnalysis(const MSC_ActivityAnalysis&) = delete;
	MSC_ActivityAnalysis& operator=(const MSC_ActivityAnalysis&) = delete;

	virtual void OnDialogCreated(VQzDialog* inDialog);
	virtual void OnDialogOpened(VQzDialog* inDialog);
	virtual void OnDialogClosing(VQzDialog* inDialog) { StopTasks(inDialog); }
	virtual void OnTimer(VQzDialog* inDialog);
	// The page's buttons; false for an object the centre handles (a page button), after the
	// question a large journal asks (refused: true, the page stays).
	virtual bool OnObjectCommand(VQzDialog* inDialog, const ulmo::VString& inObjectName);
	void StopTasks(VQzDialog* inDialog);

	// The journal parsed (empty: the engine base's current one); false when the task did not
	// start. Without a journal nothing starts and the answer is true.
	bool StartAnalysis(VQzDialog* inDialog, const std::string& inJournalPath);
	// The twelve arrays of the list resized to n (their kinds kept).
	void ResetLists(VQzDialog* inDialog, ulmo::sLONG inCount, bool inClear);
	void AddOperationRows(const std::vector<ulmo::VParsedJournalOp>& inOperations, VQzDialog* inDialog, const char* inThermometer, ulmo::uLONG8 inTotal, ulmo::sLONG& ioRowsShown);
	// False when an export runs or the task did not start.
	bool StartExport(const std::string& inJournalPath, const std::string& inDestination);
	void OpenEngineBase();
	void CloseEngineBase();

	// The journal the engine base writes, empty without one.
	std::string GetCurrentJournalPath() const;
	// The journal whose analysis completed (the export's source), empty before.
	const std::string& GetJournalPath() const { return fJournalPath; }
	bool IsAnalysing() const { return fParseTask != nullptr; }
	bool IsExporting() const { return fExportTask != nullptr; }
	ulmo::uLONG8 GetOperationCount() const { return fOperationCount; }
	void SetJournalSize(ulmo::sLONG8 inBytes) { fJournalSize = inBytes; }

	void ResetProgress() { fProgress.store(0); }
	void SetProgress(ulmo::sBYTE inPercent) { fProgress.store(inPercent); }
	ulmo::sBYTE GetProgress() const { return fProgress.load(); }
	bool IsStopping() const { return fStopping.load(); }
	void ClearStopping() { fStopping.store(false); }
	const std::string& GetStructurePath() const { return fStructurePath; }
	const std::string& GetDataPath() const { return fDataPath; }

protected:
	// The rows the parse task read since the last call appended, the thermometer at their
	// share; whether the reading is over (inTakePath: the journal then is the export's).
	bool DrainParseTask(VQzDialog* inDialog, const char* inThermometer, bool inTakePath);
	void ShowRunning(VQzDialog* inDialog, const char* inStopButton);
	void EndTasks(VQzDialog* inDialog);
	void StopParseTask();
	void StopExportTask();
	ulmo::sLONG GetOpenMode() const { return fOpenMode; }
	void ClearJournalPath() { fJournalPath.clear(); }

private:

	const std::string fStructurePath;
	const std::string fDataPath;
	const ulmo::sLONG fOpenMode;
	std::unique_ptr<ulmo::VParseJournalTask> fParseTask;
	std::unique_ptr<ulmo::VExportJournalTask> fExportTask;
	std::unique_ptr<VInDialogProgressIndicatorProxy> fProxy;
	ulmo::uLONG8 fOperationCount = 0;
	CDBQzDatabase* fEngineBase = nullptr;
	bool fOwnsEngineBase = false;
	std::atomic<ulmo::sBYTE> fProgress{ 0 };
	std::atomic<bool> fStopping{ false };
	ulmo::sLONG8 fJournalSize = 0;
	std::string fJournalPath;
	ulmo::sLONG fRowsShown = 0;
};
