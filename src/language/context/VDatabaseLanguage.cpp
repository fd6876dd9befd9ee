// The language contexts as the database asks for them, installed when the library loads.

#include "database/application/DatabaseLanguage.h"
#include "database/application/VCodeDescriptor.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "language/context/VLanguageTransferArray.h"
#include "language/datasources/VDataSource.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VValueBag.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <cstring>

using namespace ulmo;

namespace {

void SetProcessVariable(VDBLanguageContext* inContext, const char* inName, const LanguageValue& inValue)
{
	// The name is passed as a length byte followed by its characters: "Error" becomes 5 and then
	// five letters, with no closing zero. The buffer leaves room for 31 characters and the length
	// is not checked, so callers must keep to short literals.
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
	// The number is written straight into the cell at kValueOffset, so its width has to match the
	// kind set just above.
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
	// The reports are gathered as text, one per line, in this order: errors the method's run left,
	// errors still pending, then the failure itself.
	VString reports;
	auto add = [&reports](const VErrorBase& inError) {
		reports += FormatErrorReport(inError);
		reports.AppendUniChar('\n');
	};
	TaskErrorPlace place;
	VString method;
	VErrorContext* own = inContext->GetLastErrors();
	// A context equal to the earlier one means that the run recorded nothing new. Its errors are
	// those from before the error method ran and are not reported again.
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
		// Emptied once copied into the text, so these errors are not handled a second time after
		// the dialog.
		pending->Flush();
	}
	VValueBag params;
	params.SetString("methodName", inName);
	VRefPtr<VErrorBase> failed(new VErrorBase(MakeLanguageError(kErrorErrorMethodFailed), &params), false);
	add(*failed);
	ShowRuntimeErrorReport(reports, place);
}


int32_t ExecuteDatabaseMethodIn(VDBLanguageContext* inContext, VQzDatabase* inDatabase, int16_t inNumber, int32_t inCode, int32_t inCount, LanguageValue** inCells)
{
	// Cleared first, so that both early returns leave no database method marked as current.
	inContext->SetCurrentDatabaseMethod(0);
	if (inCode == 0)
		return 0;
	// The method runs in the context that belongs to its database, while the current method number
	// and the error code stay with inContext.
	VDBLanguageContext* target = inContext->FindContextForDatabase(inDatabase);
	if (!target)
		return 0;
	inContext->SetCurrentDatabaseMethod(inNumber);
	VRefPtr<VCodeDescriptor> descriptor(new VDatabaseMethodDesc(inDatabase, inNumber, inCode), false);
	int16_t result = target->ExecuteMethodInFrame(nullptr, nullptr, 0, 0, inCount, inCells, descriptor.Get());
	inContext->SetCurrentDatabaseMethod(0);
	// The language error code goes in the upper 16 bits and the result in the lower 16. Error 3
	// with result -1 gives 0x0003FFFF. The casts to uint16_t matter: a sign-extended -1 would fill
	// the upper half and hide the error code. The early returns give 0, the same as a run without
	// any error.
	return int32_t(uint32_t(uint16_t(inContext->GetLanguageErrorCode())) << 16 | uint32_t(uint16_t(result)));
}

void RunErrorMethodOf(VDBLanguageContext* inContext, VQzDatabase* inDatabase, int16_t inCode)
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
	// The place is read before the error method starts, while the current method is still the one
	// that failed.
	inContext->GetCurrentMethodName(methodName, true, &line);
	inContext->GetCurrentLineText(lineText);
	// These four variables are set ahead of the run so that the error method can read them.
	SetProcessLong(inContext, "Error", inCode);
	SetProcessLong(inContext, "Error line", line);
	SetProcessText(inContext, "Error method", methodName);
	SetProcessText(inContext, "Error formula", lineText);
	// Held across the run, so that the address comparison in ReportErrorMethodFailure cannot be
	// misled by a new error context placed where the old one was.
	VRefPtr<VErrorContext> before(inContext->GetLastErrors());
	int16_t result = inDatabase->ExecuteProjectMethodByName(inContext, name);
	// An abort ends the method on purpose and is not reported as a failure. The report comes
	// before catching is turned on again below, so that what it handles does not start the error
	// method anew.
	if (result != 0 && result != kErrorAborted)
		ReportErrorMethodFailure(inContext, name, before.Get());
	inContext->ChangeErrorMethodDepth(false);
	// Catching is set to 1 whatever it was on entry, and the depth change above is undone. A
	// return added between the two pairs of calls would leave the process without its error
	// method.
	inContext->SetCatchErrors(1);
}

// Adapter through which the database reaches the language without knowing its classes. It has no
// fields, so one instance serves every process, and all state stays in the contexts, roots and
// data sources passed in. Except where a method tests for it, these arguments must not be null.
class VDatabaseLanguage final : public IDatabaseLanguage {
public:
	VDBLanguageContext* GetTaskContext() override { return GetTaskLanguageContext(); }
	VDBLanguageContext* GetEffectiveContext(VDBLanguageContext* inContext) override { return GetEffectiveLanguageContext(inContext); }
	VQzDatabase* GetDatabase(VDBLanguageContext* inContext) override { return inContext->GetDatabase(); }
	VDBBaseContext* GetBaseContext(VDBLanguageContext* inContext) override { return inContext->GetBaseContext(); }
	VDBLanguageContext* FindContextForDatabase(VDBLanguageContext* inContext, const VQzDatabase* inDatabase) override
	{
		return inContext->FindContextForDatabase(inDatabase);
	}
	int16_t ExecuteMethod(VDBLanguageContext* inContext, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VDBQzTableProxy* inTable, int16_t inTableNumber) override
	{
		return inContext->ExecuteMethodByRef(inMethod, inCount, ioCells, inTable, nullptr, inTableNumber, 0);
	}
	int32_t CopyVariableValue(VDBLanguageContext* inContext, uint8_t inScope, const uint8_t* inName, LanguageValue& outValue) override
	{
		return inContext->CopyVariableValue(inScope, inName, 0, outValue);
	}
	int32_t GetDateConversionMode(VDBLanguageContext* inContext) override { return inContext->GetDateConversionMode(); }
	bool WritesMillisecondTimesInJSON(VDBLanguageContext* inContext) override { return inContext->WritesMillisecondTimesInJSON(); }
	// A context without a root counts as local.
	bool IsRemote(VDBLanguageContext* inContext) override { return inContext->GetRoot() && inContext->GetRoot()->IsRemote(); }
	VNamedSetList* GetNamedSetList(VDBLanguageContext* inContext, bool inInterprocess, bool inCreate) override
	{
		// Process lists belong to the context. Interprocess lists come from the root, which hands
		// on to the outermost one, so that all databases linked to it see the same names. Without
		// a root the interprocess answer is null, even when inCreate is set.
		if (!inInterprocess)
			return inContext->GetNamedSetList(inCreate);
		return inContext->GetRoot() ? inContext->GetRoot()->GetNamedSetList(inCreate) : nullptr;
	}
	VNamedSelectionList* GetNamedSelectionList(VDBLanguageContext* inContext, bool inInterprocess, bool inCreate) override
	{
		if (!inInterprocess)
			return inContext->GetNamedSelectionList(inCreate);
		return inContext->GetRoot() ? inContext->GetRoot()->GetNamedSelectionList(inCreate) : nullptr;
	}
	bool IsUnicodeMode(VDBLanguageContext* inContext) override
	{
		// Unlike its neighbours, this accepts a null context, and answers false for it as for a
		// missing root.
		VDBLanguageRoot* root = inContext ? inContext->GetLanguageRoot() : nullptr;
		return root && root->IsUnicodeMode();
	}
	int16_t GetLanguageErrorCode(VDBLanguageContext* inContext) override { return inContext->GetLanguageErrorCode(); }
	VErrorContext* GetLastErrors(VDBLanguageContext* inContext) override { return inContext->GetLastErrors(); }
	uint32_t GetDataSourceModeFlags(VDBLanguageContext* inContext) override { return inContext->GetDataSourceModeFlags(); }
	void RetainDataSource(VDataSource* inSource) override { inSource->Retain(); }
	void ReleaseDataSource(VDataSource* inSource) override { inSource->Release(); }
	// The caller owns the returned array object.
	std::unique_ptr<ITransferArray> OpenArray(VDataSource* inSource) override { return std::make_unique<VLanguageTransferArray>(inSource); }
	uint8_t GetDataSourceKind(VDataSource* inSource, int16_t* outLength) override { return inSource->GetKind(outLength); }
	int32_t ReadDataSource(VDataSource* inSource, LanguageValue& outValue) override { return inSource->GetValue(outValue); }
	int32_t WriteDataSource(VDataSource* inSource, LanguageValue& ioValue) override
	{
		return inSource->SetValue(ioValue, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	int32_t WriteDataSourceLong(VDataSource* inSource, int32_t inValue) override { return inSource->SetLong(inValue); }
	VDBLanguageRoot* NewLanguageRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot, bool inCompiled) override
	{
		// A compiled root is refused with null and an error on the task's stack, so callers have
		// to test the result before using it. A root that is returned carries a reference, given
		// back through ReleaseLanguageRoot.
		return inCompiled ? NewCompiledRoot(inDatabase, inHostRoot) : NewInterpretedModeRoot(inDatabase, inHostRoot);
	}
	void ReleaseLanguageRoot(VDBLanguageRoot* inRoot) override { inRoot->Release(); }
	bool LinkComponents(VDBLanguageRoot* inRoot) override { return inRoot->LinkComponents(); }
	// The result carries one reference for the caller, to be given back with ReleaseContext. It is
	// null when the context cannot be made or ends up without a manager or collator.
	VDBLanguageContext* NewLanguageContext(VDBLanguageRoot* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override
	{
		// A host application's context takes the international settings of the program.
		return inRoot->CreateLanguageContext(inBaseContext, inHostContext, inHostContext ? nullptr : VIntlMgr::GetDefaultMgr());
	}
	int32_t ExecuteDatabaseMethod(VDBLanguageContext* inContext, VQzDatabase* inDatabase, int16_t inNumber, int32_t inCode, int32_t inCount, LanguageValue** inCells) override
	{
		return ExecuteDatabaseMethodIn(inContext, inDatabase, inNumber, inCode, inCount, inCells);
	}
	int16_t ExecuteMethodByName(VDBLanguageContext* inContext, const VString& inName) override
	{
		return inContext->ExecuteMethodByName(inName, -1, nullptr, nullptr, nullptr, 0, 0);
	}
	void RunErrorMethod(VDBLanguageContext* inContext, VQzDatabase* inDatabase, int16_t inCode) override { RunErrorMethodOf(inContext, inDatabase, inCode); }
	// Makes the same test as RunErrorMethodOf, so false here means that RunErrorMethod would
	// return without doing anything.
	bool HasErrorMethod(VDBLanguageContext* inContext) override
	{
		VString name;
		inContext->GetErrorMethodName(name);
		return !name.IsEmpty();
	}
	bool IsAborting(VDBLanguageContext* inContext) override { return inContext->IsAborting(); }
	// Gives the flag's address, so a long loop can poll it without a virtual call each time.
	const bool* GetAbortFlag(VDBLanguageContext* inContext) override { return inContext->GetAbortFlag(); }
	void BeginAbort(VDBLanguageContext* inContext) override { inContext->BeginAbort(false); }
	void KeepTaskContext(VDBLanguageContext* inContext) override { inContext->KeepTaskContext(); }
	void EndKeepTaskContext(VDBLanguageContext* inContext) override { inContext->EndKeepTaskContext(); }
	void SetTask(VDBLanguageContext* inContext, ulmo::VTask* inTask) override { inContext->SetTask(inTask); }
	void EndTopLevelExecution(VDBLanguageContext* inContext) override { inContext->EndTopLevelExecution(1); }
	void ReleaseContext(VDBLanguageContext* inContext) override { inContext->Release(); }
};

// The variable exists for its initializer, which installs the language while static objects are
// set up. C++ leaves the order of such set-up between source files open, so static initializers
// elsewhere must not count on the language being there.
[[maybe_unused]] const bool sDatabaseLanguageInstalled = [] {
	// A static rather than a plain local, because the slot keeps the address after this function
	// has returned.
	static VDatabaseLanguage sLanguage;
	DatabaseLanguageSlot().Install(&sLanguage);
	return true;
}();

} // namespace
