/*
 * Runs commands, formulas and methods for a language context and turns the errors they raise into
 * a code, a report or an abort. A command goes through its handler and then an error check; a
 * formula or method gets a calcblock on the C++ stack for the length of its run. Variable
 * operations first choose the context that can answer, by the form of the reference, the scope and
 * the owner, and then call it. Error codes, the current frame and web session data sit on the
 * context Effective() returns, while the task's data slot tells which context is running.
 */
#include "language/context/VDBLanguageContext.h"
#include "language/context/RunFrameSwap.h"
#include "language/context/WebErrorPage.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <cstdint>
#include <new>

using namespace ulmo;

namespace {

inline VTaskDataKey TaskContextKey() { return LanguageTaskContextKey(); }

// A compiled reference starts with a byte of 5 or more and has a second byte of 7 or less.
bool IsReferenceForm(const uint8_t* inReference)
{
	// Bytes 5, 7 pass, while 4, 7 and 5, 8 do not. The second byte is read only once the first has
	// passed, and null is no reference.
	return inReference && inReference[0] >= 5 && inReference[1] <= 7;
}

// Raising makes an error object, which may fail too while memory is short: the code is then
// set without one.
void RaiseMemoryFullAfterCommand(VDBLanguageContext* inContext, CommandCallBlock& ioBlock)
{
	try {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
	} catch (const std::bad_alloc&) {
		SetLanguageErrorCode(inContext, kErrorMemoryFull);
	}
}

} // namespace

// The last error wins, then the first; those between are not looked at. If neither comes from
// kCOMPONENT_QZRT the result is -1, so a non-empty context with only foreign errors at its ends
// still gives a nonzero code.
int16_t LanguageErrorCodeOf(const VErrorContext& inErrors)
{
	if (inErrors.IsEmpty())
		return 0;
	if (inErrors.GetLast()->GetComponentSignature() == kCOMPONENT_QZRT)
		return int16_t(inErrors.GetLast()->GetErrorNumber());
	if (inErrors.GetFirst()->GetComponentSignature() == kCOMPONENT_QZRT)
		return int16_t(inErrors.GetFirst()->GetErrorNumber());
	return -1;
}

int16_t VDBLanguageContext::CallCommand(CommandCallBlock& ioBlock)
{
	VRefPtr<VDebugLogger> logger(fRoot->RetainDebugLogger(), false);
	if (logger) {
		VRefPtr<VDebugLoggerInfo> entry(logger->MakeCommandRecord(this, ioBlock), false);
		// Counted before the push, so the depth leaves out this command's own entry.
		if (entry)
			entry->fStartDepth = int32_t(CountDebugLogEntries());
		// Pushed even when no record could be made, because the pop after the body depends on the
		// logger alone and must have its match.
		PushDebugLogEntry(entry.Get());
		logger->WriteStartRecord(entry.Get());
	}
	RunCommandBody(ioBlock);
	if (logger) {
		VRefPtr<VDebugLoggerInfo> entry(PopDebugLogEntry(), false);
		if (entry) {
			entry->CopyStartToEnd();
			logger->WriteRecord(entry.Get());
		}
	}
	// With false the error method is not run from here: a recorded code is stored in fErrorCode
	// and handed back for the caller to deal with.
	return CheckErrorsAfterCommand(false);
}

// While the log is on, a command has to go through CallCommand, or its start and end records would
// be lost.
bool VDBLanguageContext::CanRunCommandBodyAlone()
{
	return !fRoot->IsDebugLogOn();
}

void VDBLanguageContext::RunCommandBody(CommandCallBlock& ioBlock)
{
	int32_t number = ioBlock.commandNumber;
	// Command numbers start at 1: number 1 uses slot 0 and number fCount the last slot. Zero,
	// negative or larger numbers and empty slots raise the unknown command error.
	if (number >= 1 && number <= fCommands.fCount && fCommands.fHandlers && fCommands.fHandlers[number - 1]) {
		// A body whose texts or containers run out of memory ends with the memory error, as a
		// body that tests its allocations does; the program goes on.
		try {
			fCommands.fHandlers[number - 1](ioBlock);
		} catch (const std::bad_alloc&) {
			RaiseMemoryFullAfterCommand(this, ioBlock);
		}
	} else
		RaiseCommandError(kErrorUnknownCommand, ioBlock);
}

// Only looks, and leaves both the stored code and the raised errors in place.
// CheckErrorsAfterCommand is the one that clears them.
bool VDBLanguageContext::HasErrorsAfterCommand()
{
	return Effective()->fErrorCode != 0 || !VErrorTaskContext::IsCurrentContextEmpty();
}

int16_t VDBLanguageContext::CheckErrorsAfterCommand(bool inHandleErrors)
{
	VDBLanguageContext* effective = Effective();
	// The usual case, told by a count of the errors raised.
	if (effective->fErrorCode == 0 && VErrorTaskContext::IsCurrentContextEmpty())
		return 0;
	VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
	const bool raised = errors && !errors->IsEmpty();
	// The usual case: nothing raised and no code to clear, so the catch setting and the task
	// change nothing.
	if (!raised && effective->fErrorCode == 0)
		return 0;
	VTask* task = VTask::GetCurrent();
	bool catching = GetCatchErrors() != 0;
	// Silent means that errors are not caught and the task is not dying. Further down it decides
	// whether a zero code may replace the stored one.
	bool silent = !catching && !task->IsDying();
	int16_t code = 0;
	if (raised) {
		if (silent && effective->fTask && !IsInErrorMethod()) {
			// A process's errors go to the error dialog where they were raised; the error
			// method's own failure is reported once it ends, which ends that method only.
			// The report names the method and line as the dialog does.
			VString method;
			TaskErrorPlace place;
			if (GetCurrentMethodName(method, true, &place.fLine))
				place.fMethod = &method;
			// Code serving a web request answers it with the error page instead, and ends.
			if (SendErrorsAsWebPage(this, *errors, method, place.fLine))
				BeginAbort(false);
			// The error dialog's continue lets the code go on.
			else if (ReportTaskErrors(&place) == TaskErrorsOutcome::kAbort)
				BeginAbort(false);
			// Reads the flag and not the branch taken, so an abort that was already under way
			// gives kErrorAborted too. After a continue the code is 0.
			code = effective->fAborting ? kErrorAborted : 0;
		} else {
			silent = false;
			code = RecordLastErrors();
		}
		// The errors have been reported or copied by now. Left in place, they would be handled
		// again at the next check.
		errors->Flush();
	}
	// Zero is stored only in the silent case. With nothing raised and an old fErrorCode of 54, a
	// silent check resets it to 0, while a catching or dying one leaves 54 for the code to read.
	if (code == 0 && !silent)
		return 0;
	effective->fErrorCode = code;
	if (code == 0 || !inHandleErrors)
		return code;
	// The error method runs only while errors are caught and no abort is under way. The code was
	// stored before it starts, and the 0 returned afterwards lets the caller go on. Other cases
	// end in an abort.
	if (GetCatchErrors() != 0 && !effective->fAborting) {
		if (VQzDatabase* database = GetDatabase())
			database->RunErrorMethod(this, code);
		return 0;
	}
	BeginAbort(false);
	return kErrorAborted;
}

// Replaces the last errors and their place on the effective context and returns the language code.
// With nothing raised it empties them and returns 0.
int16_t VDBLanguageContext::RecordLastErrors()
{
	VDBLanguageContext* effective = Effective();
	VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
	VRefPtr<VErrorContext> copy;
	int16_t code = 0;
	if (errors && !errors->IsEmpty()) {
		// A copy is needed because CheckErrorsAfterCommand flushes the task's own error context
		// right after this call.
		copy = VRefPtr<VErrorContext>(new VErrorContext(*errors), false);
		code = LanguageErrorCodeOf(*copy);
	}
	effective->fLastErrors = copy;
	// Where they were raised, for the report of a method that ends with them.
	effective->fLastErrorLine = 0;
	// Without errors the method name is not even asked for. The line was zeroed first, so no line
	// of an earlier error stays behind when there is no current method.
	if (!copy || !GetCurrentMethodName(effective->fLastErrorMethod, true, &effective->fLastErrorLine))
		effective->fLastErrorMethod.Clear();
	return code;
}

// Both outputs are overwritten even when the result is false, which means no method name was
// recorded.
bool VDBLanguageContext::GetLastErrorPlace(VString& outMethod, int32_t& outLine)
{
	VDBLanguageContext* effective = Effective();
	outMethod = effective->fLastErrorMethod;
	outLine = effective->fLastErrorLine;
	return !outMethod.IsEmpty();
}

// The pointer is borrowed: the next RecordLastErrors drops the reference behind it.
VErrorContext* VDBLanguageContext::GetLastErrors()
{
	return Effective()->fLastErrors.Get();
}

void VDBLanguageContext::YieldPoint()
{
	YieldPoint(nullptr, nullptr);
}

// Lets pending messages and other tasks run, then turns a kill into an abort. inBefore is for work
// that must precede such an interruption; it runs at most once per call, whichever of the three
// steps needs it first.
void VDBLanguageContext::YieldPoint(void (*inBefore)(void*), void* inArgument)
{
	struct Once {
		void (*fBefore)(void*);
		void* fArgument;
		bool fDone = false;
		static void Call(void* inOnce)
		{
			Once& once = *static_cast<Once*>(inOnce);
			if (!once.fDone && once.fBefore) {
				// Set before the call, so that a callback which leads back here does not run
				// twice.
				once.fDone = true;
				once.fBefore(once.fArgument);
			}
		}
	} once{ inBefore, inArgument };
	if (fTask) {
		if (fTask->IsAnyMessagePending()) {
			Once::Call(&once);
			fTask->ExecuteMessages(true);
		}
	} else {
		// The task is picked up from the effective context on the first call that finds none; its
		// messages are looked at from the next call on.
		fTask = Effective()->fTask;
	}
	if (!fPreemptive)
		VTask::Yield(&Once::Call, &once);
	// A killed process stops its code here: the statement loop ends at its next check.
	if (VTask::GetCurrent()->IsDying() && !IsAborting()) {
		Once::Call(&once);
		BeginAbort(false);
	}
}

int16_t VDBLanguageContext::ExecuteInFrame(MemHandle inTokens, VDBQzTableProxy* inDefaultTable, void* inHostData, int32_t inCallerValue, LanguageValue* outResult, int32_t inParameterCount, LanguageValue** inParameters)
{
	calcblock frame(this, inHostData, inParameterCount, inParameters);
	frame.SetDefaultTable(inDefaultTable, inDefaultTable ? int16_t(inDefaultTable->GetNumber()) : int16_t(0));
	frame.SetCallerValue(inCallerValue);
	// The frame lives on this function's stack, so the previous one must be put back before
	// returning, or fCurrentFrame would point at dead memory.
	calcblock* previous = SwapCurrentFrame(&frame);
	int16_t code = EvaluateFormula(frame, inTokens, outResult);
	SwapCurrentFrame(previous);
	return code;
}

// ExecuteMethodInFrame's body, inline in ExecuteMethodByRef: every call by reference runs it.
[[gnu::always_inline]] inline int16_t VDBLanguageContext::RunMethodInFrame(VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor)
{
	// Tested before the frame is built, so runaway recursion ends with an error code while there
	// is still stack to handle it.
	if (VTask::GetCurrentFreeStackSize() < kMinimumStackForMethod) {
		SetLanguageErrorCode(this, kErrorStackOverflow);
		return kErrorStackOverflow;
	}
	// Negative numbers come from callers that mark the table; -32768 has no positive twin.
	int16_t table = inTableNumber < 0 ? int16_t(inTableNumber == INT16_MIN ? INT16_MAX : -inTableNumber) : inTableNumber;
	calcblock frame(this, inHostData);
	// A table number of -12 arrives here as 12, and -32768 as 32767.
	frame.SetDefaultTable(inDefaultTable, table);
	frame.SetCallerValue(inCallerValue);
	frame.SetParameters(inParameterCount, inParameters);
	int16_t code = ExecuteMethod(frame, inDescriptor);
	// Runs whatever code the method ended with; that code is already saved and is not changed by
	// it.
	FlushDeferredErrors();
	return code;
}

int16_t VDBLanguageContext::ExecuteMethodInFrame(VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor)
{
	return RunMethodInFrame(inDefaultTable, inHostData, inTableNumber, inCallerValue, inParameterCount, inParameters, inDescriptor);
}

// Checks the method, the user's access, the target context and the place of execution before it
// builds a frame. The target may be another context than this one when the method belongs to
// another database.
int16_t VDBLanguageContext::ExecuteMethodByRef(VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue, VCodeDescriptor* inDescriptor)
{
	// Errors are raised on the calling context, not on the target, and the code is returned as
	// well.
	auto raise = [this](int16_t inCode) {
		ThrowLanguageError(this, kMessageMethodNotRun, inCode);
		return inCode;
	};
	if (!inMethod || inMethod->IsUnavailable())
		return raise(kErrorNoMethod);
	VQzDatabase* database = inMethod->GetDatabase();
	VDBLanguageContext* target = FindContextForDatabase(database);
	if (!inMethod->UserMayAccess())
		return raise(kErrorMethodAccessDenied);
	// Tested after the access right, so a refused user gets the access error even where no context
	// exists. This case returns its code without raising an error.
	if (!target)
		return int16_t(kNoContextForVariable);
	if (inMethod->IsRunOnServer() && database && database->IsApplicationRemote()) {
		// Only the method's ID and parameters go to the server; the default table, host data,
		// caller value and descriptor are not sent. The interpreted side makes the call if there
		// is one, otherwise the target itself.
		VDBLanguageContext* interpreted = target->GetInterpretedContext();
		int16_t code = (interpreted ? interpreted : target)->RunMethodOnServer(inMethod->GetMethodID(), inParameterCount, inParameters);
		return code != 0 ? raise(code) : code;
	}
	VDBLanguageRoot* root = database ? database->GetLanguageRoot() : nullptr;
	// The cast gives null for a missing root or one of another kind, and the preemptive test is
	// then skipped.
	if (auto* compiled = dynamic_cast<VDBLanguageRoot_compiled*>(root ? root->GetCompiledRoot() : nullptr))
		if (target->IsPreemptive() && !compiled->IsRoutinePreemptiveCapable(inMethod->GetMethodID()))
			return raise(kErrorNotPreemptiveCapable);
	// Holds the descriptor until the run is over, whether the caller supplied it or it is made
	// here from the method's ID.
	VRefPtr<VCodeDescriptor> descriptor(inDescriptor);
	if (!descriptor)
		descriptor = VRefPtr<VCodeDescriptor>(new VProjectMethodDesc(database, inMethod->GetMethodID()), false);
	return target->RunMethodInFrame(inDefaultTable, inHostData, inTableNumber, inCallerValue, inParameterCount, inParameters, descriptor.Get());
}

// Returns the previous frame, which the caller must swap back in. For nested frames A and B the
// calls are A, B, A, null: the first puts the context in the task's slot and the last takes it
// out.
calcblock* VDBLanguageContext::SwapCurrentFrame(calcblock* inFrame)
{
	VDBLanguageContext* effective = Effective();
	calcblock* previous = effective->fCurrentFrame;
	effective->fCurrentFrame = inFrame;
	// The task and the key read once: a run swaps its frame in and out on every method call.
	VTask* const task = VTask::GetCurrent();
	const VTaskDataKey key = TaskContextKey();
	void* const held = task->GetData(key);
	// The slot is emptied only if it still holds this context and no KeepTaskContext is open, so
	// another context's entry is left alone.
	if (inFrame) {
		if (held != effective)
			task->SetData(key, effective);
	} else if (held == effective && effective->fTaskContextKeeps == 0)
		task->SetData(key, nullptr);
	return previous;
}

// Only counts; the slot itself is filled by SwapCurrentFrame. Each call needs its
// EndKeepTaskContext.
void VDBLanguageContext::KeepTaskContext()
{
	++Effective()->fTaskContextKeeps;
}

void VDBLanguageContext::EndKeepTaskContext()
{
	VDBLanguageContext* effective = Effective();
	// An end without a keep changes nothing. With two keeps the first end goes from 2 to 1 and
	// stops; the second reaches 0 and empties the slot, unless a frame is still current, whose own
	// swap out will do it.
	if (effective->fTaskContextKeeps <= 0 || --effective->fTaskContextKeeps > 0 || effective->fCurrentFrame)
		return;
	VTask* const task = VTask::GetCurrent();
	if (task->GetData(TaskContextKey()) == effective)
		task->SetData(TaskContextKey(), nullptr);
}

// Null when the running task's slot is empty. The slot holds no reference, so neither does the
// caller.
VDBLanguageContext* GetTaskLanguageContext()
{
	return static_cast<VDBLanguageContext*>(VTask::GetCurrentData(TaskContextKey()));
}

calcblock* VDBLanguageContext::GetCurrentFrame()
{
	return Effective()->fCurrentFrame;
}

// Chooses the context that answers for a variable. Coded references with owner 0 go to the
// compiled side; for other forms, scope 0 goes to the interpreted side and owner 0 to the wrapper.
// A foreign owner ID is looked up. Null means no context can answer, and the callers turn it into
// their own failure value.
VDBLanguageContext* VDBLanguageContext::GetContextForCode(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	VDBLanguageContext* wrapper = fWrapper;
	if (!IsReferenceForm(inReference)) {
		if (inScope == 0)
			return wrapper ? wrapper->GetInterpretedContext() : this;
		if (inOwnerID == fID)
			return this;
		if (inOwnerID == 0)
			return wrapper ? wrapper : this;
		return FindContextById(inOwnerID, inScope == 2);
	}
	// A preemptive context refuses coded references of scope 2 even when they are its own.
	if (inOwnerID == fID)
		return inScope == 2 && fPreemptive ? nullptr : this;
	if (inOwnerID == 0)
		return wrapper ? wrapper->GetCompiledContext() : this;
	if (inScope == 2)
		return FindContextById(inOwnerID, true);
	VDBLanguageContext* found = FindContextById(inOwnerID, false);
	// A scope 0 variable found under another ID counts only if that context shares this one's
	// effective context.
	if (found && inScope == 0 && GetEffectiveLanguageContext(found) != Effective())
		return nullptr;
	return found;
}

// Reads a variable's value through the chosen context; ExecuteTokens is the writing counterpart.
bool VDBLanguageContext::EvaluateTokens(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1, void* inExtra2)
{
	VDBLanguageContext* context = GetContextForCode(inScope, inReference, inOwnerID);
	if (!context) {
		outResult.fKind = lkUndefined;
		outError = true;
		return false;
	}
	return context->GetVariableValue(inScope, inReference, inOwnerID, outResult, outError, inExtra1, inExtra2);
}

int32_t VDBLanguageContext::ExecuteTokens(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2)
{
	VDBLanguageContext* context = GetContextForCode(inScope, inReference, inOwnerID);
	if (!context)
		return kNoContextForVariable;
	return context->SetVariableValue(inScope, inReference, inOwnerID, inValue, inFlags, inExtra1, inExtra2);
}

LanguageValue* VDBLanguageContext::GetVariableCellFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	VDBLanguageContext* context = GetContextForCode(inScope, inReference, inOwnerID);
	return context ? context->GetVariableCell(inScope, inReference, inOwnerID) : nullptr;
}

bool VDBLanguageContext::CountVariableChangeFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	VDBLanguageContext* context = GetContextForCode(inScope, inReference, inOwnerID);
	return context && context->CountVariableChange(inScope, inReference, inOwnerID);
}

bool VDBLanguageContext::FindVariableRecordFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound)
{
	VDBLanguageContext* context = GetContextForCode(inScope, inReference, inOwnerID);
	return context && context->FindVariableRecord(inScope, inReference, inOwnerID, outFound);
}

int32_t VDBLanguageContext::CopyVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outValue)
{
	// The kind is overwritten without releasing anything, so outValue must not own data on entry.
	outValue.fKind = lkUndefined;
	// A context that keeps its variables in cells hands out views of them: copy the cell.
	if (const LanguageValue* stored = GetVariableCellFor(inScope, inReference, inOwnerID)) {
		if (!AssignLanguageValue(*stored, outValue)) {
			outValue.fKind = lkUndefined;
			return kErrorMemoryFull;
		}
		// Both successful paths reset fMode, so the caller gets the same form from a copied cell
		// and from a value read.
		outValue.fMode = 0;
		return 0;
	}
	// The others hand out copies of their own.
	bool error = false;
	// A true result with the error flag set also counts as failure. Whatever was filled in is
	// released before returning.
	if (!EvaluateTokens(inScope, inReference, inOwnerID, outValue, error) || error) {
		ClearLanguageValue(outValue);
		return kNoContextForVariable;
	}
	outValue.fMode = 0;
	return 0;
}

int32_t VDBLanguageContext::AssignVariableFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue)
{
	VDBLanguageContext* context = GetContextForCode(inScope, inReference, inOwnerID);
	return context ? context->AssignVariable(inScope, inReference, inOwnerID, inValue) : kNoContextForVariable;
}

// Mode 0 gives 2, mode 1 gives 3 and others 0; legacy value forms add 4. Mode 1 with legacy forms
// is therefore 7.
uint32_t VDBLanguageContext::GetCodeModeFlags()
{
	int32_t mode = WrapperOrSelf()->fDateConversionMode;
	uint32_t flags = mode == 0 ? 2
		: mode == 1            ? 3
							   : 0;
	VQzDatabase* database = GetDatabase();
	if (database && database->UsesLegacyValueForms())
		flags += 4;
	return flags;
}

// Built from the same two settings with other bits: mode 1 with legacy forms gives 0x620, and a
// mode other than 0 or 1 with them gives 0x404.
uint32_t VDBLanguageContext::GetDataSourceModeFlags()
{
	int32_t mode = WrapperOrSelf()->fDateConversionMode;
	uint32_t flags = mode == 0 ? 0x200
		: mode == 1            ? 0x220
							   : 4;
	VQzDatabase* database = GetDatabase();
	if (database && database->UsesLegacyValueForms())
		flags += 0x400;
	return flags;
}

// Kept on the outermost wrapper, so the wrapper and the contexts inside it share one number.
int16_t VDBLanguageContext::GetDefaultTableNumber()
{
	return GetOutermostWrapper()->fDefaultTableNumber;
}

void VDBLanguageContext::SetDefaultTableNumber(int16_t inNumber)
{
	GetOutermostWrapper()->fDefaultTableNumber = inNumber;
}

int16_t VDBLanguageContext::GetCurrentDatabaseMethod()
{
	return Effective()->fCurrentDatabaseMethod;
}

void VDBLanguageContext::SetCurrentDatabaseMethod(int16_t inNumber)
{
	Effective()->fCurrentDatabaseMethod = inNumber;
}

bool VDBLanguageContext::IsDatabaseCompiled() const
{
	VQzDatabase* database = GetDatabase();
	return database && database->IsCompiled();
}

int32_t VDBLanguageContext::GetSQLDepth()
{
	return fSQLDepth;
}

// The count belongs to this very context, not the effective one, so each increase needs its
// decrease on the same object. Nothing stops it from going below zero.
void VDBLanguageContext::ChangeSQLDepth(bool inIncrease)
{
	fSQLDepth += inIncrease ? 1 : -1;
}

bool VDBLanguageContext::GetWebSessionId(VString& outID)
{
	outID = Effective()->fWebSessionID;
	return !outID.IsEmpty();
}

void VDBLanguageContext::SetWebSessionId(const VString& inID)
{
	Effective()->fWebSessionID = inID;
}

void VDBLanguageContext::SetWebSessionIdFromUUID(const VUUID& inUUID)
{
	VString id;
	// A null UUID stores an empty text, after which GetWebSessionId returns false.
	if (!inUUID.IsNull() && !inUUID.IsNullUUID())
		inUUID.GetString(id);
	Effective()->fWebSessionID = id;
}

void VDBLanguageContext::SetWebSessionTime(const VTime& inTime)
{
	VDBLanguageContext* effective = Effective();
	effective->fWebSessionTime = std::make_unique<VTime>(inTime);
}

void VDBLanguageContext::CopyWebSessionTime(VTime& outTime)
{
	VDBLanguageContext* effective = Effective();
	// Before a time has been set, the caller gets a default VTime.
	outTime = effective->fWebSessionTime ? *effective->fWebSessionTime : VTime();
}
