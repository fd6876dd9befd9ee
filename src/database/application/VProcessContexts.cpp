#include "database/application/VProcessContexts.h"

#include "database/access/CDBQzContextOwner.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VBridgeMethods.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VSystem.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// The owner information on the process's engine context, null without an engine.
CDBQzContextOwner* OwnerOf(VDBBaseContext* inBase)
{
	CDBQzBaseContext* engine = inBase ? inBase->GetEngineContext() : nullptr;
	return engine ? CDBQzContextOwner::Of(engine->GetOwner()) : nullptr;
}

} // namespace

VDBBaseContext* NewProcessBaseContext(VQzDatabase* inDatabase, VQzTask* inProcess)
{
	CDBQzDatabase* engine = inDatabase ? inDatabase->GetEngineDatabase() : nullptr;
	// Without a data file there are no records to reach: the tables stay void. A server's
	// records are reached through the remote base.
	if (!engine || !engine->IsOpen() || (!engine->HasDataFile() && !engine->IsRemote()))
		return new VDBBaseContext(inDatabase);
	VRefPtr<CDBQzContext> owner(engine->NewContext(), false);
	if (!owner)
		return nullptr;
	VString user, process;
	VSystem::GetLoginUserName(user);
	if (inProcess)
		inProcess->GetName(process);
	owner->SetDescription(user, process);
	VRefPtr<CDBQzBaseContext> base(owner->OpenBaseContext(), false);
	if (!base)
		return nullptr;
	SetEngineContextExtraData(base.Get(), inDatabase, inProcess, true);
	return new VDBBaseContext_dbqz(inDatabase, base.Get());
}

VProcessContexts& VProcessContexts::Get()
{
	static VProcessContexts contexts;
	return contexts;
}

void VProcessContexts::Install()
{
	ProcessContextsSlot().Install(&Get());
	ProcessLanguageControlSlot().Install(&Get());
	BridgeMethodsSlot().Install(&VLanguageBridgeMethods::Get());
}

bool VProcessContexts::IsAborting(VDBLanguageContext* inContext) { return inContext && GetDatabaseLanguage().IsAborting(inContext); }

const bool* VProcessContexts::GetAbortFlag(VDBLanguageContext* inContext)
{
	static const bool sNever = false;
	return inContext ? GetDatabaseLanguage().GetAbortFlag(inContext) : &sNever;
}

void VProcessContexts::StartAborting(VDBLanguageContext* inContext)
{
	// Beginning the abort sets the abort code unless an error is already pending.
	if (inContext)
		GetDatabaseLanguage().BeginAbort(inContext);
}

void VProcessContexts::BeginServingCalls(VDBLanguageContext* inContext)
{
	if (inContext)
		GetDatabaseLanguage().KeepTaskContext(inContext);
}

void VProcessContexts::EndServingCalls(VDBLanguageContext* inContext)
{
	if (inContext)
		GetDatabaseLanguage().EndKeepTaskContext(inContext);
}

bool VProcessContexts::NewBaseContext(VQzDatabase* inDatabase, VQzTask* inProcess)
{
	if (!inDatabase || !inProcess)
		return false;
	if (!inProcess->GetBaseContext()) {
		VDBBaseContext* base = NewProcessBaseContext(inDatabase, inProcess);
		if (!base)
			return false;
		inProcess->SetBaseContext(base);
	}
	return true;
}

bool VProcessContexts::AttachToMainProcess(VQzDatabase* inDatabase, VQzTask* inProcess)
{
	if (!NewBaseContext(inDatabase, inProcess))
		return false;
	if (inProcess->GetOwnLanguageContext())
		return true;
	VDBBaseContext* base = inProcess->GetBaseContext();
	VDBLanguageContext* context = inDatabase->CreateLanguageContext(base, nullptr);
	if (!context)
		return false;
	inProcess->SetLanguageContext(context);
	// Its task answers for the errors its code raises (the error dialog at the command that
	// raised them) and serves the messages posted to the process at its yield points. A
	// bridge process, and a server's process running a client's requests, answer their
	// errors to the caller instead.
	if (inProcess->GetType() != kBridgeProcessType && inProcess->GetType() != kClientTaskProcessType)
		GetDatabaseLanguage().SetTask(context, inProcess->GetTask());
	// The engine hands the process's language context back to the code it runs for it.
	if (CDBQzBaseContext* engine = base->GetEngineContext())
		CDBQzContextOwner::Install(engine->GetOwner(), context);
	return true;
}

void VProcessContexts::CleanUpTopLevel(VQzTask* inProcess)
{
	if (VDBLanguageContext* context = inProcess->GetOwnLanguageContext())
		GetDatabaseLanguage().EndTopLevelExecution(context);
}

void VProcessContexts::FlushEngineContext(VQzTask* inProcess)
{
	VDBBaseContext* base = inProcess ? inProcess->GetBaseContext() : nullptr;
	if (CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr)
		(void)engine->DoDeferredWork();
}

void VProcessContexts::CloseContexts(VQzTask* inProcess)
{
	VDBBaseContext* base = inProcess->GetBaseContext();
	// The engine context may outlive the language context (records still hold it): it must
	// not lead back to it.
	if (CDBQzContextOwner* owner = OwnerOf(base))
		owner->Detach();
	// The language context first: it refers to the database context.
	if (VDBLanguageContext* context = inProcess->GetOwnLanguageContext()) {
		inProcess->SetLanguageContext(nullptr);
		GetDatabaseLanguage().ReleaseContext(context);
	}
	if (base) {
		inProcess->SetBaseContext(nullptr);
		// The table contexts go with their records and locks even when something else
		// still holds the database context.
		base->ReleaseDependencies();
		base->Release();
	}
}
