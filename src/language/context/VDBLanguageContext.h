#pragma once

// A process's state for running the code of one database: identity and links, the command
// table, the error and abort state, the current frame and the per-process stacks.
// Process-wide state lives on the effective context (see GetEffectiveLanguageContext), so
// the inner, wrapper and component contexts of one process share it.

#include "language/context/LanguageServices.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class calcblock;
class VCodeDescriptor;
class VDataSource_variable;
class VDBBaseContext;
class VDBLanguageRoot;
class VDBQzTableProxy;
struct CommandCallBlock;
struct CommandParamVariable;
class VQzDatabase;
class VMethodInfo_resource;
class VQzPointer;
class VFormObject;
struct LanguageValue;

namespace ulmo {
class VCollator;
class VErrorBase;
class VErrorContext;
class VIntlMgr;
class VJSONObject;
class VRegexMatcher;
class VTask;
class VTime;
class VUUID;
}

// Result of the dispatch of a variable with no context (a bad owner id).
constexpr int32_t kNoContextForVariable = -1;
// Message of the language errors raised when a method cannot be run by reference.
constexpr int32_t kMessageMethodNotRun = 63;
// Below this, a method is not started: the task would run out of stack inside it.
constexpr int32_t kMinimumStackForMethod = 0x8000;

class VDBLanguageContext;
inline void SetLanguageErrorCode(VDBLanguageContext* inContext, int16_t inCode);

class VDBLanguageContext : public ulmo::IRefCountable {
public:
	VDBLanguageContext(VDBLanguageRoot* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext);
	VDBLanguageContext(const VDBLanguageContext&) = delete;
	VDBLanguageContext& operator=(const VDBLanguageContext&) = delete;

	// --- Operations of the kinds
	virtual bool PrepareExecution(VQzDatabase* inDatabase, const std::vector<VDBLanguageContext*>& inAttached);
	virtual VDBLanguageRoot* GetLanguageRoot() const = 0;
	virtual VDBBaseContext* GetBaseContext() const { return fBaseContext; }
	// The value of a variable into outResult; false (and outError) when there is none.
	virtual bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1, void* inExtra2) = 0;
	virtual int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2) = 0;
	virtual int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) = 0;
	virtual LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID);
	// Counts a change made where the variable's cell is kept (GetVariableCell) as a write that
	// always counts; false when there is no such variable (the base keeps none).
	virtual bool CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID);
	// The variable where a table of this context keeps it (the record GetVariableCell's cell
	// belongs to), with its table and the table's generation; false for a variable kept
	// elsewhere or missing (the base keeps none).
	virtual bool FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound);
	// Declares a variable of a kind in the scope's table: 0, -3, -5, or -1 when the scope has
	// no table (the base has none).
	virtual int32_t DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra);
	// A pointer (one reference) to a variable of this context; null when there is none.
	virtual VQzPointer* MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2);
	// Scope, Pascal name (cut to the buffer) and element index of a 42-byte pointer record;
	// false for an empty record or one this kind cannot name.
	virtual bool GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex);
	// Removes the process variables of a form instance; the interpreted side keeps them.
	virtual void ClearProcessVariable(int32_t inFormNumber);
	virtual void NotifyDebugContext(int32_t, void*) {}
	// Copies the Pascal name of a name-form reference, cut to the buffer (room for the length byte included).
	virtual bool GetVariableName(const uint8_t* inReference, uint8_t* outName, size_t inBufferSize);
	virtual bool ResolveVariableReference(uint8_t inScope, const uint8_t* inReference, VDBLanguageContext** outOwner);
	// The same question as the variable sources ask it: whether the variable was found, its
	// owner given (the compiled context resolves process and interprocess variables).
	bool ResolveVariable(uint8_t inScope, const uint8_t* inName, VDBLanguageContext** outOwner) { return ResolveVariableReference(inScope, inName, outOwner); }
	// Scope byte then Pascal name; false (nothing written) when the buffer is short.
	virtual bool EncodeVariableReference(uint8_t inScope, const uint8_t* inPascalName, uint8_t* outBuffer, size_t inBufferSize, size_t* outLength);
	virtual bool DecodeVariableReference(const uint8_t* inData, size_t inLength, size_t* outConsumed, uint8_t* outScope, uint8_t* outName, size_t inBufferSize);
	// Marks a variable as one the process keeps (system variables).
	virtual bool MarkVariable(uint8_t inScope, const uint8_t* inPascalName) = 0;
	virtual void ClearDebugBreakRequest() {}
	virtual bool HasBreakPointInCurrentMethod() { return false; }
	virtual bool IsCurrentMethodTraced() { return false; }
	virtual void BeginAbort(bool inLatch);
	virtual void EndAbort();
	virtual void ShowPendingDebugger() {}
	virtual void ShowPendingDebuggerAfterDelay() {}
	virtual bool GetCurrentMethodName(ulmo::VString& outText, bool inWithOwner, int32_t* outLine);
	virtual bool GetCurrentLineText(ulmo::VString& outText);
	// The running method's reference; 0 and false when none runs.
	virtual bool GetCurrentMethodRef(int32_t* outReference);
	// The running method's descriptor (one reference) and line; null when none runs.
	virtual VCodeDescriptor* GetCurrentMethodDescriptor(int32_t* outLine);
	virtual VDBLanguageContext* GetInterpretedContext() { return nullptr; }
	virtual VDBLanguageContext* GetCompiledContext() { return nullptr; }
	virtual VDBLanguageContext* GetReservedObject() { return nullptr; }
	virtual void SetRangeChecking(uint8_t inRangeChecking);
	// The compiled kind keeps a pending-error byte in its process block.
	virtual void SetPendingErrorByte(bool) {}
	virtual void OnAbortBegin() {}
	virtual void OnAbortEnd() {}
	// Runs tokens of a formula in the frame; the kind swaps the frame in itself for methods.
	[[nodiscard]] virtual int16_t EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult) = 0;
	// Runs the method the descriptor names in the frame.
	[[nodiscard]] virtual int16_t ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor) = 0;

	// --- Identity and links
	uint32_t GetID() const { return fID; }
	VDBLanguageRoot* GetRoot() const { return fRoot; }
	VQzDatabase* GetDatabase() const;
	VDBLanguageContext* GetWrapper() const { return fWrapper; }
	VDBLanguageContext* GetHost() const { return fHost; }
	// Set once by the wrapper's constructor.
	void SetWrapper(VDBLanguageContext* inWrapper)
	{
		fWrapper = inWrapper;
		fSerial = NextContextSerial();
	}
	// Given when the context is made, and again when it is wrapped, from one process-wide
	// count: it tells this context (as wrapped) from any other, made before or after at the
	// same address.
	uint64_t GetSerial() const { return fSerial; }
	VDBLanguageContext* GetOutermostWrapper();
	bool IsPreemptive() const { return fPreemptive; }
	uint8_t GetRangeChecking() const { return fRangeChecking; }

	// --- Component contexts (held on the effective context; element 0 the host context)
	bool AttachComponentContexts();
	void DetachComponentContexts();
	VDBLanguageContext* GetAttachedContext(int32_t inIndex);
	int32_t CountAttachedContexts();
	bool IsAttachedComponentContext(const VDBLanguageContext* inContext);
	VDBLanguageContext* FindContextForDatabase(const VQzDatabase* inDatabase);
	VDBLanguageContext* FindContextById(uint32_t inOwnerID, bool inByRootSerial);

	// --- International settings of the process (effective context)
	ulmo::VIntlMgr* GetIntlManager();
	void SetIntlManager(ulmo::VIntlMgr* inManager);
	ulmo::VCollator* GetCollator();
	// A collator of the intl manager is borrowed; one made for the process is given (inAdopt).
	void SetCollator(ulmo::VCollator* inCollator, bool inAdopt);
	// The last regular expression the process compiled (kept for the next match with the same
	// pattern); the setter retains the new one and releases the old one.
	ulmo::VRegexMatcher* GetRegexMatcher();
	void SetRegexMatcher(ulmo::VRegexMatcher* inMatcher);
	// How the method commands take design locks: 0 fail at once, 1 wait, 2 ask (effective
	// context; the caller asks the effective context).
	int32_t GetMethodLockMode() const { return fMethodLockMode; }
	void SetMethodLockMode(int32_t inMode) { fMethodLockMode = inMode; }

	// --- Running code
	int16_t CallCommand(CommandCallBlock& ioBlock);
	// CallCommand in its steps: the body alone (no debug log entry: only while
	// CanRunCommandBodyAlone), then, when HasErrorsAfterCommand, CheckErrorsAfterCommand.
	bool CanRunCommandBodyAlone();
	// The body this context runs for command inNumber; null for none.
	LanguageCommandProc GetCommandBody(int32_t inNumber) const
	{
		return inNumber >= 1 && inNumber <= fCommands.fCount && fCommands.fHandlers ? fCommands.fHandlers[inNumber - 1] : nullptr;
	}
	// The table's entry for the number (null when there is none): it stays at that place for the
	// context's life, and its body may change.
	const LanguageCommandProc* GetCommandBodyEntry(int32_t inNumber) const
	{
		return inNumber >= 1 && inNumber <= fCommands.fCount && fCommands.fHandlers ? &fCommands.fHandlers[inNumber - 1] : nullptr;
	}
	void RunCommandBody(CommandCallBlock& ioBlock);
	bool HasErrorsAfterCommand();
	int16_t CheckErrorsAfterCommand(bool inHandleErrors);
	int16_t RecordLastErrors();
	ulmo::VErrorContext* GetLastErrors();
	// The method (its name with its owner) and line running when the last errors were recorded;
	// false when none was known.
	bool GetLastErrorPlace(ulmo::VString& outMethod, int32_t& outLine);
	void YieldPoint();
	// The same, calling inBefore(inArgument) (when given) once before anything else may run: a
	// message of the process's, another task, or the start of an abort.
	void YieldPoint(void (*inBefore)(void*), void* inArgument);
	[[nodiscard]] int16_t ExecuteInFrame(MemHandle inTokens, VDBQzTableProxy* inDefaultTable, void* inHostData, int32_t inCallerValue, LanguageValue* outResult, int32_t inParameterCount, LanguageValue** inParameters);
	// Runs a method in a new frame; -9996 (nothing run) when the task's stack is nearly used up.
	[[nodiscard]] int16_t ExecuteMethodInFrame(VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor);
	// Runs a project method in the process's context for the method's database. Errors are
	// raised on this context and returned: -10508 no method or unavailable, -9991 the user
	// may not run it, -10529 compiled and not for a preemptive process, -1 (not raised) no
	// context of the process for the method's database. inParameters: the result cell, then
	// the parameter cells (inParameterCount of them). inDescriptor: the method's, when the
	// caller keeps one from call to call (else one is made for the run).
	[[nodiscard]] int16_t ExecuteMethodByRef(VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue, VCodeDescriptor* inDescriptor = nullptr);
	// Looks the name up in the database's methods, then its components', then its named
	// internal commands.
	[[nodiscard]] int16_t ExecuteMethodByName(const ulmo::VString& inName, int32_t inParameterCount, LanguageValue** inParameters, VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue);
	// Runs a named internal command with the cells of a method call (the result, then the
	// parameters) in a frame of this context; the error it raised, 0 without.
	[[nodiscard]] int16_t RunInternalCommand(void (*inHandler)(CommandCallBlock&), int32_t inParameterCount, LanguageValue** inParameters, void* inHostData);
	// Runs a method of a remote application on the server; the result and parameters come
	// back into the caller's cells. The request's error code.
	[[nodiscard]] int16_t RunMethodOnServer(int32_t inMethodID, int32_t inParameterCount, LanguageValue** inParameters);
	calcblock* SwapCurrentFrame(calcblock* inFrame);
	// SwapCurrentFrame for a run's frame and then its end, folded: the end uses the effective
	// context and the task the start found (a run stays on its task, and contexts keep their
	// wrapper and host while code runs).
	struct RunFrameSwap {
		VDBLanguageContext* fEffective = nullptr;
		ulmo::VTask* fTask = nullptr;
		calcblock* fPrevious = nullptr;
	};
	// Inline in RunFrameSwap.h.
	void EnterRunFrame(calcblock* inFrame, RunFrameSwap& outSwap);
	void LeaveRunFrame(const RunFrameSwap& inSwap);
	// While kept (a process serving a batch of calls), the end of the outermost frame leaves
	// the context the task's, so the next run finds it there; the last end of a keep clears
	// it as a frame's end would, unless a frame still runs. Keeps nest.
	void KeepTaskContext();
	void EndKeepTaskContext();
	// The same between two frames of runs in progress, when the process's context is already
	// the task's (a run's frame is current): the frame only.
	calcblock* SwapRunningFrame(calcblock* inFrame);
	// The context that holds the process's state (the one the calls above read and set): a
	// run that calls methods often finds it once, as contexts keep their wrapper and host
	// while code runs, and uses the Own calls below on it.
	VDBLanguageContext* GetEffectiveContext() { return Effective(); }
	calcblock* SwapOwnRunningFrame(calcblock* inFrame)
	{
		calcblock* previous = fCurrentFrame;
		fCurrentFrame = inFrame;
		return previous;
	}
	void SetOwnErrorCode(int16_t inCode) { fErrorCode = inCode; }
	bool HasOwnDeferredErrors() const { return !fDeferredErrors.empty(); }
	VFormObject* GetOwnCurrentFormObject() const { return fCurrentObjects.empty() ? nullptr : fCurrentObjects.back().second; }
	calcblock* GetCurrentFrame();
	VDBLanguageContext* GetContextForCode(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID);
	bool EvaluateTokens(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outError, void* inExtra1 = nullptr, void* inExtra2 = nullptr);
	int32_t ExecuteTokens(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1 = nullptr, void* inExtra2 = nullptr);
	LanguageValue* GetVariableCellFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID);
	bool CountVariableChangeFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID);
	bool FindVariableRecordFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound);
	// A copy of the variable's value that the caller owns (EvaluateTokens may hand out a view of
	// storage the variable keeps): 0; kNoContextForVariable (kind 5) when there is no such
	// variable; -108 (kind 5) when memory runs out.
	int32_t CopyVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outValue);
	int32_t AssignVariableFor(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue);
	uint32_t GetCodeModeFlags();
	uint32_t GetDataSourceModeFlags();
	int16_t GetDefaultTableNumber();
	void SetDefaultTableNumber(int16_t inNumber);
	int16_t GetCurrentDatabaseMethod();
	void SetCurrentDatabaseMethod(int16_t inNumber);
	// 1, or 2 when dates go to JSON as dates; 0 for the older form.
	int32_t GetDateConversionMode() const { return fDateConversionMode; }
	void SetDateConversionMode(int32_t inMode) { fDateConversionMode = inMode; }
	// Settings read when values are written as JSON text (read on the effective context):
	// dates as local dates rather than UTC, times in milliseconds rather than seconds.
	bool WritesLocalDatesInJSON() const { return fJSONLocalDates; }
	void SetWritesLocalDatesInJSON(bool inLocal) { fJSONLocalDates = inLocal; }
	bool WritesMillisecondTimesInJSON() const { return fJSONMillisecondTimes; }
	void SetWritesMillisecondTimesInJSON(bool inMilliseconds) { fJSONMillisecondTimes = inMilliseconds; }
	bool IsDatabaseCompiled() const;
	void SetTask(ulmo::VTask* inTask) { fTask = inTask; }
	ulmo::VTask* GetTask() const { return fTask; }
	// Written by the user-change command.
	uint8_t GetLoginFlag() const { return fLoginFlag; }
	void SetLoginFlag(uint8_t inFlag) { fLoginFlag = inFlag; }
	// The two settings of the ODBC import and export (index 0 or 1; 7 until set).
	int32_t GetODBCImportSetting(int32_t inIndex) const { return inIndex == 0 || inIndex == 1 ? fODBCImportSettings[inIndex] : 0; }
	void SetODBCImportSetting(int32_t inIndex, int32_t inValue)
	{
		if (inIndex == 0 || inIndex == 1)
			fODBCImportSettings[inIndex] = inValue;
	}
	int32_t GetSQLDepth();
	void ChangeSQLDepth(bool inIncrease);

	// --- Web session of the process (effective context)
	// Copies the id; true when it is not empty.
	bool GetWebSessionId(ulmo::VString& outID);
	void SetWebSessionId(const ulmo::VString& inID);
	// The UUID's text, or no id for the null UUID.
	void SetWebSessionIdFromUUID(const ulmo::VUUID& inUUID);
	void SetWebSessionTime(const ulmo::VTime& inTime);
	void CopyWebSessionTime(ulmo::VTime& outTime);

	// --- Error state and abort (effective context unless said)
	int16_t GetLanguageErrorCode();
	// The same, inline: for the interpreter's tests after every token and line.
	int16_t PeekLanguageErrorCode() const { return GetErrorStateHolder()->fErrorCode; }
	bool IsAborting();
	// The same, inline, for the compiled runs' test after every line.
	bool PeekAborting() const { return GetErrorStateHolder()->fAborting; }
	// Where PeekAborting reads, while the context keeps its wrapper and host.
	const bool* GetAbortFlag() const { return &GetErrorStateHolder()->fAborting; }
	// The context whose error code and abort flag the two above read. A run that tests them at
	// every line finds it once: contexts keep their wrapper and host while code runs.
	const VDBLanguageContext* GetErrorStateHolder() const
	{
		const VDBLanguageContext* wrapper = fWrapper ? fWrapper : this;
		const VDBLanguageContext* host = wrapper->fHost ? wrapper->fHost : wrapper;
		return host->fWrapper ? host->fWrapper : host;
	}
	int16_t PeekOwnErrorCode() const { return fErrorCode; }
	// Where PeekOwnErrorCode reads.
	const int16_t* GetOwnErrorCodeFlag() const { return &fErrorCode; }
	bool PeekOwnAborting() const { return fAborting; }
	// The collator GetCollator answers, read on the effective context itself.
	ulmo::VCollator* PeekOwnCollator() const { return fCollator; }
	bool IsAbortLatched();
	void SetErrorMethodName(const ulmo::VString& inName); // outermost wrapper
	void GetErrorMethodName(ulmo::VString& outName);
	void SetCatchErrors(uint8_t inCatch); // outermost wrapper
	uint8_t GetCatchErrors();
	void ChangeErrorMethodDepth(bool inIncrease); // the wrapper, or this context
	bool IsInErrorMethod();
	void PushDeferredError(ulmo::VErrorBase* inError);
	// On: the compiled side of every attached context learns that errors wait; off: it
	// forgets only once no deferred error is left.
	void SetDeferredErrorFlag(bool inOn);
	size_t CountDeferredErrors();
	bool FlushDeferredErrors(); // inline: every call asks, and there is seldom any
	// Error disablers alive in the process: while above 0, pending task errors show no
	// dialog and run no error method (they are dropped with the disabler's error context).
	int32_t GetErrorSuppressionDepth();
	void ChangeErrorSuppressionDepth(bool inIncrease);
	// While set, the command executor updates the debugger window after each command.
	bool GetDebuggerUpdateFlag();
	void SetDebuggerUpdateFlag(bool inOn);
	// Assertions, kept on the wrapper (the database-level context) when there is one.
	bool AreAssertionsEnabled();
	void SetAssertionsEnabled(bool inEnabled);
	void EndTopLevelExecution(int32_t inLevel);
	// Code running once for each record of a selection (a formula applied to it): counted on
	// the effective context; no dialog may show meanwhile.
	void BeginPerRecordExecution() { ++Effective()->fPerRecordExecutions; }
	void EndPerRecordExecution() { --Effective()->fPerRecordExecutions; }
	bool IsInPerRecordExecution() { return Effective()->fPerRecordExecutions > 0; }
	void ResetProcess();
	void ResetProcessState();

	// --- System variables
	// "OK", "Document", "FldDelimit", "RecDelimit" and "Error" of a new process.
	void InitSystemVariables();
	bool IsOKSet();
	void SetOK(bool inOK);
	void SetDocument(const ulmo::VString& inPath);
	// The low bytes of "FldDelimit" (9 when unset) and "RecDelimit" (13 when unset).
	void GetTextDelimiters(int16_t* outFieldDelimiter, int16_t* outRecordDelimiter);
	void MakeUniqueFormVariableName(int32_t inFormNumber, ulmo::VString& outName);

	// --- Objects of the process, made on first use (borrowed results). Held on the
	// effective context unless said.
	VWindowStack* GetWindowStack();
	void SetWindowStack(VWindowStack* inStack);
	// Null when missing and not asked to make one.
	VNamedSetList* GetNamedSetList(bool inCreate);
	VNamedSelectionList* GetNamedSelectionList(bool inCreate);
	// The XML settings the xml area keeps for the process; null until it sets them.
	IContextAttachment* GetXMLSettingsSlot();
	void SetXMLSettingsSlot(std::unique_ptr<IContextAttachment> inSettings);
	// The form the process prints object by object (form_printing_begin); null without one.
	IContextAttachment* GetFormPrintingSlot();
	void SetFormPrintingSlot(std::unique_ptr<IContextAttachment> inForm);
	// The import/export area's state of the process (its filter tables).
	IContextAttachment* GetImportExportSlot();
	void SetImportExportSlot(std::unique_ptr<IContextAttachment> inState);
	VEnvironmentVariables* GetEnvironmentVariables();
	VQRControllerFactory* GetQRControllerFactory();
	void SetQRControllerFactory(VQRControllerFactory* inFactory);
	// Made on the outermost wrapper only.
	VGraphSVG_xsl* GetSVGStyleSheet();
	// A preemptive process's own manager; the outermost root's for cooperative processes.
	VQzFileManager* GetFileManager();
	// The XML documents' manager (the xml area's), made by inMake when there is none yet.
	ulmo::IRefCountable* GetXMLManager(ProcessObjectMaker inMake);
	// The outermost root's.
	VTreeCommands* GetTreeCommands();
	// On this context.
	VAuthInfos* GetHTTPAuthInfos();
	VAuthInfos* GetHTTPProxyAuthInfos();
	VHTTPClient* GetHTTPClient() { return fHTTPClient.get(); }
	// Takes the client over; the previous one is deleted.
	void SetHTTPClient(VHTTPClient* inClient);
	// The token buffer of a formula text from the process's cache (kept in step with the
	// root's cache size); null when the size is 0 or the text does not parse. Filtered: parsed
	// under the program's formula command filter (see VQzFormulaCache::GetFormula).
	MemHandle GetCachedFormula(VDBQzTableProxy* inTable, const ulmo::VString& inText, bool inOption = false, bool inFiltered = false);
	bool HasFormulaCache();

	// Objects set by their layers. Setters retain the new object and release the old one;
	// getters named "retained" hand out a reference.
	VQzUserLock* GetUserLock();
	void SetUserLock(VQzUserLock* inLock);
	VSOAPRequestContext* GetSoapContext(); // retained
	bool HasSoapContext();
	void SetSoapContext(VSOAPRequestContext* inContext);
	VSOAPClientObject* GetSoapClient(); // retained
	void SetSoapClient(VSOAPClientObject* inClient);
	VBeginEndSQLSession* GetSQLSession(); // retained
	void SetSQLSession(VBeginEndSQLSession* inSession);
	VSQLConnection* GetSQLConnection(); // retained
	void SetSQLConnection(VSQLConnection* inConnection);
	VDirectoryConnection* GetDirectoryConnection(); // retained
	void SetDirectoryConnection(VDirectoryConnection* inConnection);
	VPHPContext* GetPHPContext();
	void SetPHPContext(VPHPContext* inContext);
	ulmo::IHTTPResponse* RetainWebRequest();
	void SetWebRequest(ulmo::IHTTPResponse* inRequest);
	VPluginNotifierList* GetPluginNotifierList();
	void SetPluginNotifierList(VPluginNotifierList* inList);
	// On this context: the statement context of the SQL and ODBC commands (the connection
	// manager is told when one is dropped) and their statement object.
	VEngineSQLContext* GetEngineSQLContext() const { return fEngineSQLContext.Get(); }
	void SetEngineSQLContext(VEngineSQLContext* inContext);
	VODBCStatement* GetODBCConnection() const { return fODBCStatement.Get(); }
	void SetODBCConnection(VODBCStatement* inStatement);
	// The connection of the ODBC commands, owned by this context.
	VODBCLink* GetODBCLink() const { return fODBCConnection.get(); }
	void AdoptODBCLink(VODBCLink* inConnection);
	// The two buffers of the database settings command (index 0 or 1), owned by this context.
	void SetSettingsBuffer(int32_t inIndex, const void* inData, size_t inSize);
	const std::vector<uint8_t>* GetSettingsBuffer(int32_t inIndex) const;

	// --- Per-process stacks (effective context)
	// Current object: (pointer to the object whose code runs, form object); pushed by the
	// code that starts a trigger or an object method, popped when it ends.
	void PushCurrentObject(VQzPointer* inPointer, VFormObject* inObject);
	// A trigger of the table runs: a pointer to the table, no form object.
	void PushTableObject(VDBQzTableProxy* inTable);
	// A database method or form event method: no object.
	void PushNoObject() { PushCurrentObject(nullptr, nullptr); }
	// Removes the innermost entry; false (nothing done) on an empty stack.
	bool PopCurrentObject();
	VFormObject* GetCurrentFormObject(); // inline: every call asks
	VQzPointer* GetCurrentObjectPointer();
	size_t CountCurrentObjects();
	// This of the running formula (list box rows).
	void PushThisObject(ulmo::VJSONObject* inObject);
	void PopThisObject();
	void ReplaceThisObject(ulmo::VJSONObject* inObject);
	ulmo::VJSONObject* GetThisObject();
	size_t CountThisObjects();
	// Menu reference: menu bar number in the high 16 bits, item in the low 16 bits.
	void PushMenuSelection(int32_t inMenuReference, uint8_t inFlag);
	void PopMenuSelection();
	// 0 (flag untouched) when no menu item's method runs.
	int32_t GetMenuSelection(uint8_t* outFlag = nullptr);
	// Debug log: the stack keeps one reference to each entry (null entries too).
	void PushDebugLogEntry(VDebugLoggerInfo* inEntry);
	// The innermost entry with the stack's reference handed to the caller; null when empty.
	VDebugLoggerInfo* PopDebugLogEntry();
	size_t CountDebugLogEntries();

protected:
	virtual ~VDBLanguageContext();

private:
	friend void SetLanguageErrorCode(VDBLanguageContext* inContext, int16_t inCode);
	VDBLanguageContext* Effective();
	bool FlushFoundDeferredErrors(); // FlushDeferredErrors once some are found
	// ExecuteMethodInFrame's body, inline where a call by reference runs it.
	int16_t RunMethodInFrame(VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor);
	VDBLanguageContext* WrapperOrSelf() { return fWrapper ? fWrapper : this; }
	// Closes the connections this context opened alone, then drops every connection object.
	void DropConnections();

	static uint64_t NextContextSerial();

	uint32_t fID = 0;
	uint64_t fSerial = NextContextSerial();
	VDBLanguageRoot* fRoot;
	VDBBaseContext* fBaseContext; // retained
	VDBLanguageContext* fWrapper = nullptr;
	VDBLanguageContext* fHost;
	std::vector<ulmo::VRefPtr<VDBLanguageContext>> fAttached;
	LanguageCommandTable fCommands;
	ulmo::VString fErrorMethodName;
	uint8_t fCatchErrors = 0;
	ulmo::VRefPtr<ulmo::VErrorContext> fLastErrors;
	ulmo::VString fLastErrorMethod;
	int32_t fLastErrorLine = 0;
	int16_t fErrorCode = 0;
	int32_t fErrorMethodDepth = 0;
	std::vector<ulmo::VRefPtr<ulmo::VErrorBase>> fDeferredErrors;
	int32_t fErrorSuppressionDepth = 0;
	bool fDebuggerUpdate = false;
	bool fAssertionsEnabled = true;
	bool fAborting = false;
	bool fAbortLatched = false;
	int32_t fSQLDepth = 0;
	int16_t fCurrentDatabaseMethod = 0;
	calcblock* fCurrentFrame = nullptr;
	int32_t fTaskContextKeeps = 0;
	std::deque<std::pair<ulmo::VRefPtr<VQzPointer>, VFormObject*>> fCurrentObjects;
	int16_t fDefaultTableNumber = 0;
	ulmo::VRefPtr<ulmo::VIntlMgr> fIntlManager;
	ulmo::VCollator* fCollator = nullptr;
	std::unique_ptr<ulmo::VCollator> fOwnCollator;
	ulmo::VRefPtr<ulmo::VRegexMatcher> fRegexMatcher;
	ulmo::VRefPtr<VDataSource_variable> fOKVariable;
	ulmo::VRefPtr<VDataSource_variable> fDocumentVariable;
	uint8_t fPrintFlag = 1;
	uint8_t fLoginFlag = 0;
	int32_t fODBCImportSettings[2] = { 7, 7 };
	uint8_t fRangeChecking;
	bool fPreemptive;
	ulmo::VTask* fTask = nullptr;
	int32_t fDateConversionMode = 1;
	bool fJSONLocalDates = false;
	int32_t fMethodLockMode = 0;
	int32_t fPerRecordExecutions = 0;
	bool fJSONMillisecondTimes = false;
	int32_t fFormVariableCounter = 0;
	ulmo::VString fWebSessionID;
	std::unique_ptr<ulmo::VTime> fWebSessionTime;
	std::deque<std::pair<int32_t, uint8_t>> fMenuSelections;
	std::deque<ulmo::VRefPtr<ulmo::VJSONObject>> fThisStack;
	std::vector<ulmo::VRefPtr<VDebugLoggerInfo>> fDebugLogStack;
	// Objects of the process.
	ulmo::VRefPtr<VWindowStack> fWindowStack;
	ulmo::VRefPtr<VNamedSetList> fNamedSets;
	ulmo::VRefPtr<VNamedSelectionList> fNamedSelections;
	ulmo::VRefPtr<VGraphSVG_xsl> fSVGStyleSheet;
	ulmo::VRefPtr<VPluginNotifierList> fPluginNotifiers;
	ulmo::VRefPtr<VQzUserLock> fUserLock;
	std::unique_ptr<VODBCLink> fODBCConnection;
	ulmo::VRefPtr<VSQLConnection> fSQLConnection;
	ulmo::VRefPtr<VBeginEndSQLSession> fSQLSession;
	ulmo::VRefPtr<VDirectoryConnection> fDirectoryConnection;
	ulmo::VRefPtr<VPHPContext> fPHPContext;
	std::unique_ptr<IContextAttachment> fXMLSettings;
	std::unique_ptr<IContextAttachment> fFormPrinting;
	std::unique_ptr<IContextAttachment> fImportExport;
	std::vector<uint8_t> fSettingsBuffers[2];
	ulmo::VRefPtr<VEngineSQLContext> fEngineSQLContext;
	ulmo::VRefPtr<VODBCStatement> fODBCStatement;
	std::unique_ptr<VEnvironmentVariables> fEnvironment;
	std::unique_ptr<VHTTPClient> fHTTPClient;
	std::unique_ptr<VAuthInfos> fHTTPAuthInfos;
	std::unique_ptr<VAuthInfos> fHTTPProxyAuthInfos;
	ulmo::VRefPtr<VQRControllerFactory> fQRControllerFactory;
	std::unique_ptr<VQzFormulaCache> fFormulaCache;
	// A preemptive process's own managers, made once by compare-exchange.
	std::atomic<VQzFileManager*> fPreemptiveFileManager{ nullptr };
	std::atomic<ulmo::IRefCountable*> fPreemptiveXMLManager{ nullptr };
	ulmo::VRefPtr<VSOAPClientObject> fSoapClient;
	ulmo::VRefPtr<VSOAPRequestContext> fSoapContext;
	ulmo::VRefPtr<ulmo::IHTTPResponse> fWebRequest;
};

// Wrapper, then host, then the host's wrapper: the context that holds the process's state.
// Inline: every run and call asks for it several times.
inline VDBLanguageContext* GetEffectiveLanguageContext(VDBLanguageContext* inContext)
{
	if (!inContext)
		return nullptr;
	VDBLanguageContext* wrapper = inContext->GetWrapper() ? inContext->GetWrapper() : inContext;
	VDBLanguageContext* host = wrapper->GetHost() ? wrapper->GetHost() : wrapper;
	return host->GetWrapper() ? host->GetWrapper() : host;
}

inline VDBLanguageContext* VDBLanguageContext::Effective()
{
	return GetEffectiveLanguageContext(this);
}

// Inline: every run of a method reads it.
inline ulmo::VCollator* VDBLanguageContext::GetCollator()
{
	return Effective()->fCollator;
}

// Inline: every text comparison reads it.
inline ulmo::VIntlMgr* VDBLanguageContext::GetIntlManager()
{
	return Effective()->fIntlManager.Get();
}

inline void SetLanguageErrorCode(VDBLanguageContext* inContext, int16_t inCode)
{
	if (VDBLanguageContext* effective = GetEffectiveLanguageContext(inContext))
		effective->fErrorCode = inCode;
}

inline bool VDBLanguageContext::FlushDeferredErrors()
{
	return !Effective()->fDeferredErrors.empty() && FlushFoundDeferredErrors();
}

inline VFormObject* VDBLanguageContext::GetCurrentFormObject()
{
	auto& stack = Effective()->fCurrentObjects;
	return stack.empty() ? nullptr : stack.back().second;
}

inline calcblock* VDBLanguageContext::SwapRunningFrame(calcblock* inFrame)
{
	VDBLanguageContext* effective = Effective();
	calcblock* previous = effective->fCurrentFrame;
	effective->fCurrentFrame = inFrame;
	return previous;
}
// The effective context of the process whose code runs in the current task (a frame of it
// is current), or null.
VDBLanguageContext* GetTaskLanguageContext();

// The language code of a list of errors: its last error's when that is the language's,
// else its first error's when that is, else -1; 0 for an empty list.
int16_t LanguageErrorCodeOf(const ulmo::VErrorContext& inErrors);

// A 42-byte pointer record that designates nothing: a variable without name, or field 0 of table 0.
bool IsEmptyPointerRecord(const uint8_t* inRecord);

// The name the language gives the kind of a value ("String", "Number", ... or an object's class).
void GetValueTypeName(const LanguageValue& inValue, ulmo::VString& outName);
bool ValueHasTypeName(const LanguageValue& inValue, const ulmo::VString& inName);
// "$form_" and the form number in hexadecimal, then "_".
void MakeFormVariableName(int32_t inFormNumber, ulmo::VString& outName);
