#pragma once

// The maintenance centre's rollback page: the current journal, or one kept beside an earlier
// backup, listed one row an operation; the chosen operation of the current journal is the
// target of "Rollback", which puts the last backup's data files in place of the database's
// (the replaced ones kept under a dated name) and replays the journal up to it, in the process
// "Rollback". On the open database the database is restarted for maintenance first and the
// page reopened on its files starts the rollback at once.

#include "forms/dialogs/MaintenanceCentreAnalysis.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

class VQzTask;

// What a rollback restores and replays: the archive of the last backup, the journal, the last
// operation replayed.
class RollbackInfos {
public:
	RollbackInfos(ulmo::VString inBackupPath, ulmo::VString inJournalPath, ulmo::sLONG8 inTarget)
		: fJournalPath(std::move(inJournalPath))
		, fBackupPath(std::move(inBackupPath))
		, fTarget(inTarget)
	{}
	const ulmo::VString& GetBackupPath() const { return fBackupPath; }
	const ulmo::VString& GetJournalPath() const { return fJournalPath; }
	ulmo::sLONG8 GetTarget() const { return fTarget; }

private:
	ulmo::VString fJournalPath;
	ulmo::VString fBackupPath;
	ulmo::sLONG8 fTarget;
};

class MSC_Rollback;

// The parameter of the process "Rollback": its page (not retained).
class JournalBatchProcessParams final : public ulmo::IRefCountable {
public:
	explicit JournalBatchProcessParams(MSC_Rollback* inPage)
		: fPage(inPage)
	{}
	MSC_Rollback* fPage;
};

class MSC_Rollback final : public MSC_ActivityAnalysis {
public:
	// inOptions (retained, none allowed): the start-up options; with "rollback_operation_number"
	// the page was reopened to roll back at once.
	MSC_Rollback(std::string inStructurePath, std::string inDataPath, ulmo::sLONG inOpenMode, ulmo::VValueBag* inOptions);
	~MSC_Rollback() override;

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogOpened(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	void OnTimer(VQzDialog* inDialog) override;
	bool OnObjectCommand(VQzDialog* inDialog, const ulmo::VString& inObjectName) override;

	// "BAK_C_b_BackupList": the current journal, then the log backups of the earlier sets.
	void FillBackupList(VQzDialog* inDialog);
	void AnalyseSelectedJournal(VQzDialog* inDialog);
	// The chosen row of "LB_Backup", -1 for none.
	ulmo::sLONG GetSelectedRow(VQzDialog* inDialog) const;
	void UpdateRollbackButton(VQzDialog* inDialog);

	// The last backup's archive (empty when none is recorded).
	ulmo::VString GetLastBackupPath() const;
	// "rollback.tmp" in the data file's folder.
	std::string GetTemporaryFolder() const;
	ulmo::VValueBag* GetOptions() const { return fOptions.Get(); }
	bool IsRollingBack() const;
	// The rollback's end: the page reads its files again.
	void OnRollbackDone(VQzDialog* inDialog);

private:
	bool StartRollbackProcess(VQzDialog* inDialog, ulmo::sLONG inOptions);
	ulmo::sLONG CurrentChoice(VQzDialog* inDialog) const;

	ulmo::VRefPtr<ulmo::VValueBag> fOptions;
	ulmo::sLONG fChosen = 1;
	bool fWasRolling = false;
};

// The process "Rollback"'s body: the page's rollback options read and removed, the files
// replaced from the backup, the journal replayed up to the target.
void RunRollbackProcess(VQzTask* inProcess, ulmo::IRefCountable* inParameter);
// The process running a rollback, 0 when none.
ulmo::sLONG GetRollbackProcessNumber();
