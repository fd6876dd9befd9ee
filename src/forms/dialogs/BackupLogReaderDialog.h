#pragma once

// The journal reader "BackupLogReader": the operations of the host database's current journal
// listed one row an operation while a parse task reads the journal beside the dialog; a row
// chosen while the last backup archive exists may be confirmed with "b_Integrate", which
// accepts the dialog.

#include "forms/dialogs/IQzDialogDelegate.h"

#include <memory>
#include <string>
#include <vector>

class CDBQzDatabase;
class DialQzRec;

namespace ulmo {
class VParseJournalTask;
struct VParsedJournalOp;
} // namespace ulmo

class VRollbackDialogDelegate final : public IQzDialogDelegate {
public:
	// The journal read and the engine database that names its tables (may be null).
	VRollbackDialogDelegate(const std::string& inJournalPath, CDBQzDatabase* inBase);
	~VRollbackDialogDelegate();
	VRollbackDialogDelegate(const VRollbackDialogDelegate&) = delete;
	VRollbackDialogDelegate& operator=(const VRollbackDialogDelegate&) = delete;

	// Every array of the list made empty.
	void InitLogList(VQzDialog* inDialog);
	// One row an operation, in order, and the thermometer at the rows' share of inTotal.
	void AppendOperations(const std::vector<ulmo::VParsedJournalOp>& inOperations, ulmo::uLONG8 inTotal, VQzDialog* inDialog);
	// Starts the journal's parse (none while one runs) and the periodic call that lists it.
	void StartAnalysis(VQzDialog* inDialog);
	bool IsAnalysing() const { return fTask != nullptr; }
	ulmo::uLONG8 GetReceivedCount() const { return fReceived; }
	bool WasAccepted() const { return fAccepted; }

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

private:
	void EndAnalysis(VQzDialog* inDialog);

	const std::string fJournalPath;
	CDBQzDatabase* fBase;
	std::unique_ptr<ulmo::VParseJournalTask> fTask;
	ulmo::uLONG8 fReceived = 0;
	ulmo::sLONG fRows = 0;
	bool fThermometerShown = false;
	bool fAccepted = false;
};

// The arrays of a journal's list: "LB_Backup" (row selection) and the "Bkp_" columns, the
// record's text in each of inRecordColumns.
void MakeJournalListArrays(DialQzRec* inRecord, const std::vector<const char*>& inRecordColumns);
// One row an operation appended to them, in order; ioRows counts the rows appended.
void AppendJournalListRows(DialQzRec* inRecord, const std::vector<ulmo::VParsedJournalOp>& inOperations, const std::vector<const char*>& inRecordColumns, ulmo::sLONG& ioRows);

// The last backup archive the host database's backup settings name exists.
bool LastBackupFileExists();
// The reader over the journal, run modally; whether it was accepted.
bool RunBackupLogReader(const std::string& inJournalPath, CDBQzDatabase* inBase);
// The same with the backup scheduler stopped while it shows, when it was started.
void RunBackupLogReaderPausingScheduler(const std::string& inJournalPath, CDBQzDatabase* inBase);
