#include "database/application/VQzDatabase.h"
#include "database/application/ProjectMethodsStamp.h"

#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "database/application/VMethodInfo_resource.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <cstring>

using namespace ulmo;

VDBLanguageContext* VQzDatabase::CreateLanguageContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	if (!fLanguageRoot)
		return nullptr;
	// A host application's context takes the international settings of the program.
	return fLanguageRoot->CreateLanguageContext(inBaseContext, inHostContext, inHostContext ? nullptr : VIntlMgr::GetDefaultMgr());
}

VQzDatabase* VQzDatabase::GetComponent(sLONG inNumber) const
{
	if (inNumber < 1 || inNumber > sLONG(fComponents.size()))
		return nullptr;
	return fComponents[size_t(inNumber - 1)];
}

void VQzDatabase::AddComponent(VQzDatabase* inComponent)
{
	if (inComponent && inComponent != this) {
		fComponents.push_back(inComponent);
		inComponent->fApplication = this;
		NoteProjectMethodsChanged();
	}
}

void VQzDatabase::SetSettings(VValueBag* inSettings)
{
	fSettings = VRefPtr<VValueBag>(inSettings);
}

namespace {

void SetProcessVariable(VDBLanguageContext* inContext, const char* inName, const LanguageValue& inValue)
{
	uBYTE name[32];
	size_t length = strlen(inName);
	name[0] = uBYTE(length);
	memcpy(name + 1, inName, length);
	inContext->ExecuteTokens(1, name, 0, inValue, 0);
}

void SetProcessLong(VDBLanguageContext* inContext, const char* inName, sLONG inValue)
{
	StLanguageValue cell;
	cell->fKind = lkLongInteger;
	CellSet<int32_t>(&cell.Get(), kValueOffset, inValue);
	SetProcessVariable(inContext, inName, cell.Get());
}

void SetProcessText(VDBLanguageContext* inContext, const char* inName, const VString& inText)
{
	StLanguageValue cell;
	SetLanguageValueFromString(inText, cell.Get());
	SetProcessVariable(inContext, inName, cell.Get());
}

// The errors a failing error method ended with, then its failure (-10532), reach the error
// dialog with the place they were raised in, before errors are caught again: left pending, the
// failure would run the error method once more. Only the error method ends; its caller goes on.
void ReportErrorMethodFailure(VDBLanguageContext* inContext, const VString& inName, const VErrorContext* inEarlier)
{
	VString reports;
	auto add = [&reports](const VErrorBase& inError) {
		reports += FormatErrorReport(inError);
		reports.AppendUniChar('\n');
	};
	TaskErrorPlace place;
	VString method;
	VErrorContext* own = inContext->GetLastErrors();
	if (own && own != inEarlier) {
		for (const auto& error : own->GetErrorStack())
			add(*error);
		if (inContext->GetLastErrorPlace(method, place.fLine))
			place.fMethod = &method;
	}
	// Errors still pending, as a method that is not found leaves them.
	if (VErrorContext* pending = VErrorTaskContext::GetCurrent()->GetContext()) {
		for (const auto& error : pending->GetErrorStack())
			add(*error);
		pending->Flush();
	}
	VValueBag params;
	params.SetString("methodName", inName);
	VRefPtr<VErrorBase> failed(new VErrorBase(MakeLanguageError(kErrorErrorMethodFailed), &params), false);
	add(*failed);
	ShowRuntimeErrorReport(reports, place);
}

} // namespace

sWORD VQzDatabase::ExecuteFormMethod(VDBLanguageContext* inContext, sLONG inMethodID, VDBQzTableProxy* inTable, sLONG* outResult)
{
	*outResult = 0;
	VRefPtr<VMethodInfo_resource> method(inMethodID != 0 ? GetMethodInfo(inMethodID) : nullptr, false);
	if (!inContext || !method)
		return -1;
	VLanguageParameterList cells(1, lkUndefined);
	if (cells.GetCount() != 1)
		return kErrorMemoryFull;
	sWORD error = inContext->ExecuteMethodByRef(method.Get(), 0, reinterpret_cast<LanguageValue**>(cells.GetCells()), inTable, nullptr, 0, 0);
	int32_t result = 0;
	if (error == 0 && LanguageValueToLong(*cells.GetCell(0), &result, true))
		*outResult = result;
	return error;
}

sLONG VQzDatabase::ExecuteDatabaseMethod(VDBLanguageContext* inContext, sLONG inNumber, sLONG inCount, LanguageValue** inCells)
{
	if (!inContext)
		return 0;
	inContext->SetCurrentDatabaseMethod(0);
	sLONG code = GetDatabaseMethod(inNumber);
	if (code == 0)
		return 0;
	VDBLanguageContext* target = inContext->FindContextForDatabase(this);
	if (!target)
		return 0;
	inContext->SetCurrentDatabaseMethod(sWORD(inNumber));
	VRefPtr<VCodeDescriptor> descriptor(new VDatabaseMethodDesc(this, sWORD(inNumber), code), false);
	int16_t result = target->ExecuteMethodInFrame(nullptr, nullptr, 0, 0, inCount, inCells, descriptor.Get());
	inContext->SetCurrentDatabaseMethod(0);
	return sLONG(uLONG(uint16_t(inContext->GetLanguageErrorCode())) << 16 | uLONG(uint16_t(result)));
}

sWORD VQzDatabase::ExecuteProjectMethodByName(VDBLanguageContext* inContext, const VString& inName)
{
	return inContext ? inContext->ExecuteMethodByName(inName, -1, nullptr, nullptr, nullptr, 0, 0) : kErrorNoMethod;
}

void VQzDatabase::RunErrorMethod(VDBLanguageContext* inContext, sWORD inCode)
{
	VString name;
	inContext->GetErrorMethodName(name);
	if (name.IsEmpty())
		return;
	// Not re-entered: a failure inside the method is handled the default way.
	inContext->ChangeErrorMethodDepth(true);
	inContext->SetCatchErrors(0);
	VString methodName, lineText;
	int32_t line = 0;
	inContext->GetCurrentMethodName(methodName, true, &line);
	inContext->GetCurrentLineText(lineText);
	SetProcessLong(inContext, "Error", inCode);
	SetProcessLong(inContext, "Error line", line);
	SetProcessText(inContext, "Error method", methodName);
	SetProcessText(inContext, "Error formula", lineText);
	VRefPtr<VErrorContext> before(inContext->GetLastErrors());
	sWORD result = ExecuteProjectMethodByName(inContext, name);
	if (result != 0 && result != kErrorAborted)
		ReportErrorMethodFailure(inContext, name, before.Get());
	inContext->ChangeErrorMethodDepth(false);
	inContext->SetCatchErrors(1);
}
