#pragma once

// The database context of a process on a database opened over the engine: it holds the
// process's engine base context (its connection), makes engine-backed table contexts,
// forwards transactions, and lets the engine do its deferred work once the process has
// been quiet for more than a second after its last record move.

#include "database/access/VDBBaseContext.h"
#include "platform/engine/CDBQzBaseContext.h"

class VQzTask;

#include <ctime>
#include <functional>
#include <map>

class VDBBaseContext_dbqz : public VDBBaseContext {
public:
	// The engine context is retained.
	VDBBaseContext_dbqz(VQzDatabase* inDatabase, CDBQzBaseContext* inEngineContext);

	CDBQzBaseContext* GetEngineContext() const override { return fEngineContext.Get(); }
	void SetEngineContext(CDBQzBaseContext* inEngineContext) { fEngineContext = ulmo::VRefPtr<CDBQzBaseContext>(inEngineContext); }
	VDBTableContext* CreateTableContext(VDBQzTableProxy* inTable) override;

	bool StartTransaction() override;
	bool ValidateTransaction() override;
	bool CancelTransaction() override;
	ulmo::sLONG GetTransactionLevel() const override;
	bool SuspendTransaction() override;
	bool ResumeTransaction() override;
	ulmo::VError GetTransactionStatus() const override;

	ulmo::uLONG MarkActivity() override;
	// MarkActivity for a record move or a new record (inline: a walk or a save loop makes one
	// a record): the coarse clock is read as it stands and made ticks only when Idle looks at it.
	void NoteActivity()
	{
		fActivityFromSource = bool(fTicks);
		if (fActivityFromSource)
			fActivityTick = fTicks();
		else
			clock_gettime(CLOCK_MONOTONIC_COARSE, &fActivityTime);
		fIdlePending = true;
	}
	void Idle() override;
	// The clock of the idle cycle, in ticks (1/60 s); a coarse monotonic clock unless replaced
	// (an empty source puts it back).
	using TickSource = std::function<ulmo::uLONG()>;
	void SetTickSource(TickSource inSource) { fTicks = std::move(inSource); }

	void EnterRelationWalk(VDBTableContext* inTable) override;
	void LeaveRelationWalk(VDBTableContext* inTable) override;
	bool IsInRelationWalk(const VDBTableContext* inTable) const override;

protected:
	~VDBBaseContext_dbqz() override;

private:
	// The tick of the last activity.
	ulmo::uLONG ActivityTick() const;

	ulmo::VRefPtr<CDBQzBaseContext> fEngineContext;
	TickSource fTicks;
	// The last activity: its tick when the source was set, else the coarse clock's time.
	bool fActivityFromSource = false;
	ulmo::uLONG fActivityTick = 0;
	timespec fActivityTime{};
	bool fIdlePending = false;
	std::map<const VDBTableContext*, ulmo::sLONG> fRelationWalks;
};

// Who the process is, on its engine base context, for those it holds records from: "task_id",
// "user_name", "userqz_id" (with a security token), "host_name", "task_name". With
// inKeepExisting, data already set stays as it is. Nothing without a context or a process.
void SetEngineContextExtraData(CDBQzBaseContext* inContext, VQzDatabase* inDatabase, VQzTask* inProcess, bool inKeepExisting);
