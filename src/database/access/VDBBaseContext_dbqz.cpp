/*
 * Ties a process's database context to its engine base context. Transaction calls are forwarded to
 * the engine, and without an engine context they answer false, level 0 or no error. Record moves
 * store a time and set fIdlePending; Idle later compares that time with the clock and lets the
 * engine do its deferred work once per quiet spell. Relation walks are counted per table context,
 * so nested walks need as many leaves as enters. A separate function describes the process in a
 * value bag attached to the engine context.
 */
#include "database/access/VDBBaseContext_dbqz.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VSystem.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/tasks/VQzTask.h"

#include <ctime>

using namespace ulmo;

namespace {

// Quiet ticks after which the engine may do its deferred work.
constexpr uLONG kIdleTicks = 60;

// Turns an engine error into the false the callers answer, after reporting it through vThrowError.
bool Succeeded(VError inError)
{
	if (inError == VE_OK)
		return true;
	vThrowError(inError);
	return false;
}

// Ticks (1/60 s) of a time of the coarse monotonic clock: read at every record move, where
// the precise clock costs as much as the move itself; the idle delay needs ticks only.
uLONG TicksOf(const timespec& inTime)
{
	// 2 s and 500,000,000 ns give 120 + 30 = 150 ticks. The products are made in 64 bits because
	// nanoseconds times 60 can pass what 32 bits hold.
	return uLONG(uLONG8(inTime.tv_sec) * 60 + uLONG8(inTime.tv_nsec) * 60 / 1'000'000'000);
}

uLONG CoarseTicks()
{
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
	return TicksOf(now);
}

// A key whose value is its default is left out.
void SetUnlessDefault(VValueBag& ioBag, const char* inKey, const VString& inText)
{
	// Removing matters because the bag may be a copy of earlier data, where an old value would
	// otherwise remain.
	if (inText.IsEmpty())
		ioBag.RemoveAttribute(inKey);
	else
		ioBag.SetString(inKey, inText);
}

void SetUnlessDefault(VValueBag& ioBag, const char* inKey, sLONG inNumber)
{
	if (inNumber == 0)
		ioBag.RemoveAttribute(inKey);
	else
		ioBag.SetLong(inKey, inNumber);
}

} // namespace

void SetEngineContextExtraData(CDBQzBaseContext* inContext, VQzDatabase* inDatabase, VQzTask* inProcess, bool inKeepExisting)
{
	if (!inContext || !inDatabase || !inProcess)
		return;
	VRefPtr<IRefCountable> existing(inContext->RetainExtraData(), false);
	auto* old = dynamic_cast<VValueBag*>(existing.Get());
	// Extra data that is not a value bag leaves old null, so it is replaced even when existing
	// data is to be kept.
	if (inKeepExisting && old)
		return;
	// Works on a copy, so whoever still holds the earlier bag does not see it change; keys not set
	// below carry over.
	VRefPtr<VValueBag> bag(old ? new VValueBag(*old) : new VValueBag, false);
	VString user, host, process;
	VSystem::GetLoginUserName(user);
	VSystem::GetHostName(host);
	inProcess->GetName(process);
	SetUnlessDefault(*bag, "task_id", inProcess->GetNumber());
	SetUnlessDefault(*bag, "user_name", user);
	VRefPtr<VSecurityToken> token(inProcess->GetSecurityToken(), false); // a retained token
	// Without a token the number is 0, which removes the key.
	SetUnlessDefault(*bag, "userqz_id", token ? token->GetUserID() : 0);
	SetUnlessDefault(*bag, "host_name", host);
	SetUnlessDefault(*bag, "task_name", process);
	inContext->SetExtraData(bag.Get());
}

VDBBaseContext_dbqz::VDBBaseContext_dbqz(VQzDatabase* inDatabase, CDBQzBaseContext* inEngineContext)
	: VDBBaseContext(inDatabase)
	, fEngineContext(inEngineContext)
{
}

VDBBaseContext_dbqz::~VDBBaseContext_dbqz()
{
	// The table contexts go first: their records belong to the engine context.
	ReleaseDependencies();
}

VDBTableContext* VDBBaseContext_dbqz::CreateTableContext(VDBQzTableProxy* inTable)
{
	// The engine table is retained only to learn that it exists, and let go on return. A null
	// answer makes GetTableContext fall back to the void context.
	VRefPtr<CDBQzTable> engineTable(inTable ? inTable->RetainDBTable() : nullptr, false);
	if (!engineTable || !fEngineContext)
		return nullptr;
	return new VDBTableContext_dbqz_Table(this, inTable);
}

bool VDBBaseContext_dbqz::StartTransaction()
{
	return fEngineContext && Succeeded(fEngineContext->StartTransaction());
}

bool VDBBaseContext_dbqz::ValidateTransaction()
{
	return fEngineContext && Succeeded(fEngineContext->ValidateTransaction());
}

bool VDBBaseContext_dbqz::CancelTransaction()
{
	if (!fEngineContext)
		return false;
	// The result is kept while activity is marked, which happens for a refused cancel too.
	bool done = Succeeded(fEngineContext->CancelTransaction());
	// Records the cancel set back show the file's values again.
	MarkActivity();
	return done;
}

sLONG VDBBaseContext_dbqz::GetTransactionLevel() const
{
	return fEngineContext ? fEngineContext->GetTransactionLevel() : 0;
}

bool VDBBaseContext_dbqz::SuspendTransaction()
{
	return fEngineContext && Succeeded(fEngineContext->SuspendTransaction());
}

bool VDBBaseContext_dbqz::ResumeTransaction()
{
	return fEngineContext && Succeeded(fEngineContext->ResumeTransaction());
}

VError VDBBaseContext_dbqz::GetTransactionStatus() const
{
	return fEngineContext ? fEngineContext->GetTransactionStatus() : VE_OK;
}

uLONG VDBBaseContext_dbqz::MarkActivity()
{
	NoteActivity();
	return ActivityTick();
}

uLONG VDBBaseContext_dbqz::ActivityTick() const
{
	// The flag tells which of the two fields the last NoteActivity filled, whatever tick source is
	// set now.
	return fActivityFromSource ? fActivityTick : TicksOf(fActivityTime);
}

void VDBBaseContext_dbqz::Idle()
{
	// The comparison is strict: after activity at tick 1000, tick 1060 is still too early and 1061
	// runs the work.
	if (!fIdlePending || !fEngineContext || (fTicks ? fTicks() : CoarseTicks()) - ActivityTick() <= kIdleTicks)
		return;
	// Cleared before the work, so activity noted while it runs asks for another pass.
	fIdlePending = false;
	(void)fEngineContext->DoDeferredWork();
}

void VDBBaseContext_dbqz::EnterRelationWalk(VDBTableContext* inTable)
{
	// A context not yet in the map starts at 0, so its first walk makes the count 1.
	++fRelationWalks[inTable];
}

void VDBBaseContext_dbqz::LeaveRelationWalk(VDBTableContext* inTable)
{
	auto found = fRelationWalks.find(inTable);
	// After two enters one leave keeps the entry at 1, and the second erases it. A leave without
	// an entry does nothing.
	if (found != fRelationWalks.end() && --found->second <= 0)
		fRelationWalks.erase(found);
}

bool VDBBaseContext_dbqz::IsInRelationWalk(const VDBTableContext* inTable) const
{
	auto found = fRelationWalks.find(inTable);
	return found != fRelationWalks.end() && found->second > 0;
}
