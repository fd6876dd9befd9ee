#include "database/application/VProcessContexts.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/VBridgeMethods.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/tasks/VQzTask.h"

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

bool VProcessContexts::IsAborting(VDBLanguageContext* inContext) { return inContext && inContext->IsAborting(); }

void VProcessContexts::StartAborting(VDBLanguageContext* inContext)
{
	// Beginning the abort sets the abort code unless an error is already pending.
	if (inContext)
		inContext->BeginAbort(false);
}

bool VProcessContexts::NewBaseContext(VQzDatabase* inDatabase, VQzTask* inProcess)
{
	if (!inDatabase || !inProcess)
		return false;
	if (!inProcess->GetBaseContext())
		inProcess->SetBaseContext(new VDBBaseContext(inDatabase));
	return true;
}

bool VProcessContexts::AttachToMainProcess(VQzDatabase* inDatabase, VQzTask* inProcess)
{
	if (!NewBaseContext(inDatabase, inProcess))
		return false;
	if (inProcess->GetOwnLanguageContext())
		return true;
	VDBLanguageContext* context = inDatabase->CreateLanguageContext(inProcess->GetBaseContext(), nullptr);
	if (!context)
		return false;
	inProcess->SetLanguageContext(context);
	return true;
}

void VProcessContexts::CleanUpTopLevel(VQzTask* inProcess)
{
	if (VDBLanguageContext* context = inProcess->GetOwnLanguageContext())
		context->EndTopLevelExecution(1);
}

void VProcessContexts::CloseContexts(VQzTask* inProcess)
{
	// The language context first: it refers to the database context.
	if (VDBLanguageContext* context = inProcess->GetOwnLanguageContext()) {
		inProcess->SetLanguageContext(nullptr);
		context->Release();
	}
	if (VDBBaseContext* base = inProcess->GetBaseContext()) {
		inProcess->SetBaseContext(nullptr);
		base->Release();
	}
}
