#include "language/context/VDBLanguageContext.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"

using namespace ulmo;

int16_t VDBLanguageContext::GetLanguageErrorCode()
{
	return Effective()->fErrorCode;
}

bool VDBLanguageContext::IsAborting()
{
	return Effective()->fAborting;
}

bool VDBLanguageContext::IsAbortLatched()
{
	return Effective()->fAbortLatched;
}

void VDBLanguageContext::BeginAbort(bool inLatch)
{
	VDBLanguageContext* effective = Effective();
	effective->fAborting = true;
	effective->fAbortLatched = effective->fAbortLatched || inLatch;
	if (effective->fErrorCode == 0)
		effective->fErrorCode = kErrorAborted;
	for (auto& element : effective->fAttached)
		if (element)
			element->OnAbortBegin();
}

void VDBLanguageContext::EndAbort()
{
	VDBLanguageContext* effective = Effective();
	if (effective->fErrorCode == kErrorAborted)
		effective->fErrorCode = 0;
	if (!effective->fAbortLatched) {
		effective->fAborting = false;
		for (auto& element : effective->fAttached)
			if (element)
				element->OnAbortEnd();
	}
}

void VDBLanguageContext::SetErrorMethodName(const VString& inName)
{
	GetOutermostWrapper()->fErrorMethodName = inName;
}

void VDBLanguageContext::GetErrorMethodName(VString& outName)
{
	outName = GetOutermostWrapper()->fErrorMethodName;
}

void VDBLanguageContext::SetCatchErrors(uint8_t inCatch)
{
	GetOutermostWrapper()->fCatchErrors = inCatch;
}

uint8_t VDBLanguageContext::GetCatchErrors()
{
	return GetOutermostWrapper()->fCatchErrors;
}

void VDBLanguageContext::ChangeErrorMethodDepth(bool inIncrease)
{
	WrapperOrSelf()->fErrorMethodDepth += inIncrease ? 1 : -1;
}

bool VDBLanguageContext::IsInErrorMethod()
{
	return WrapperOrSelf()->fErrorMethodDepth > 0;
}

void VDBLanguageContext::PushDeferredError(VErrorBase* inError)
{
	if (inError)
		Effective()->fDeferredErrors.emplace_back(inError);
}

void VDBLanguageContext::SetDeferredErrorFlag(bool inOn)
{
	VDBLanguageContext* effective = Effective();
	if (!inOn && !effective->fDeferredErrors.empty())
		return;
	for (auto& element : effective->fAttached)
		if (element)
			if (VDBLanguageContext* compiled = element->GetCompiledContext())
				compiled->SetPendingErrorByte(inOn);
}

size_t VDBLanguageContext::CountDeferredErrors()
{
	return Effective()->fDeferredErrors.size();
}

bool VDBLanguageContext::FlushFoundDeferredErrors()
{
	VDBLanguageContext* effective = Effective();
	if (effective->fDeferredErrors.empty() || IsInErrorMethod())
		return false;
	auto errors = std::move(effective->fDeferredErrors);
	effective->fDeferredErrors.clear();
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	for (auto& error : errors)
		task->PushError(error.Get());
	return true;
}

int32_t VDBLanguageContext::GetErrorSuppressionDepth()
{
	return Effective()->fErrorSuppressionDepth;
}

void VDBLanguageContext::ChangeErrorSuppressionDepth(bool inIncrease)
{
	Effective()->fErrorSuppressionDepth += inIncrease ? 1 : -1;
}

bool VDBLanguageContext::GetDebuggerUpdateFlag()
{
	return Effective()->fDebuggerUpdate;
}

void VDBLanguageContext::SetDebuggerUpdateFlag(bool inOn)
{
	Effective()->fDebuggerUpdate = inOn;
}

bool VDBLanguageContext::AreAssertionsEnabled()
{
	return WrapperOrSelf()->fAssertionsEnabled;
}

void VDBLanguageContext::SetAssertionsEnabled(bool inEnabled)
{
	WrapperOrSelf()->fAssertionsEnabled = inEnabled;
}

void VDBLanguageContext::EndTopLevelExecution(int32_t inLevel)
{
	ShowPendingDebugger();
	if (VWindowStack* windows = Effective()->fWindowStack.Get())
		windows->CloseWindowsDownTo(size_t(inLevel < 0 ? 0 : inLevel), true);
	if (VDBBaseContext* base = GetBaseContext())
		base->ResetTableContexts();
	EndAbort();
}

void VDBLanguageContext::ResetProcess()
{
	ShowPendingDebugger();
	if (VWindowStack* windows = Effective()->fWindowStack.Get())
		windows->CloseWindowsDownTo(0, true);
	EndAbort();
	ResetProcessState();
	VDBLanguageContext* effective = Effective();
	std::vector<VDBLanguageContext*> attached;
	for (auto& element : effective->fAttached)
		attached.push_back(element.Get());
	for (VDBLanguageContext* element : attached)
		if (element && element != this)
			element->ResetProcessState();
}

void VDBLanguageContext::ResetProcessState()
{
	if (VDBBaseContext* base = GetBaseContext())
		base->ResetProcessSelections();
	fSVGStyleSheet = nullptr;
	fNamedSets = nullptr;
	fNamedSelections = nullptr;
	fLastErrors = nullptr;
	fPluginNotifiers = nullptr;
	fUserLock = nullptr;
	fWindowStack = nullptr;
	fPHPContext = nullptr;
	fEnvironment.reset();
	fSettingsBuffers[0].clear();
	fSettingsBuffers[1].clear();
	fFormPrinting.reset();
	fXMLSettings.reset();
	fImportExport.reset();
	// The next job must not inherit this one's connections, nor leave them open.
	DropConnections();
	fHTTPClient.reset();
	fHTTPAuthInfos.reset();
	fHTTPProxyAuthInfos.reset();
	fSoapClient = nullptr;
	fSoapContext = nullptr;
	fWebRequest = nullptr;
	fErrorCode = 0;
	fDeferredErrors.clear();
	// A pooled process starts its next job without the abort of the previous one: a
	// latched abort would otherwise stop every job it runs from now on.
	if (Effective() == this) {
		fAborting = false;
		fAbortLatched = false;
	}
}
