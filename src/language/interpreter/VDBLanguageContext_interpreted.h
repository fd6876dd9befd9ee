#pragma once

// A process's context for running a database's code with the interpreter: the process
// variables, the stack of running methods (each with its locals), a pool of scratch value
// cells and the cache of token texts. Always wrapped by an execution-mode context.

#include "database/application/ProjectMethodsStamp.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/debuglog/ReachableVariables.h"
#include "database/application/VMethodInfo_resource.h"
#include "platform/base/VAssert.h"
#include "platform/base/VTask.h"

#include <cstdint>
#include <memory>
#include <vector>

class VDBLanguageRoot_interpreted;
class VQzTokens;
class VQzTokenStringMap;
class VQzVariables;
namespace ulmo {
class VStream;
}
struct MethodExecState;

// One running interpreted method.
struct AStackEntry {
	MethodExecState* fState = nullptr; // on the stack of the run
	uint32_t fSerial = 0;
	VQzVariables* fLocals = nullptr; // borrowed from the run
	VCodeDescriptor* fDescriptor = nullptr;
	VFormObject* fFormObject = nullptr;
};

// The stack of running methods of a process, newest last; shared by the contexts of a host
// application and its components in one process.
class AStack : public ulmo::IRefCountable {
public:
	AStack() = default;
	AStack(const AStack&) = delete;
	AStack& operator=(const AStack&) = delete;

	size_t Count() const { return fEntries.size(); }
	bool IsEmpty() const { return fEntries.empty(); }
	AStackEntry* Top() { return fEntries.empty() ? nullptr : &fEntries.back(); }
	AStackEntry& At(size_t inIndex)
	{
		QZ_ASSERT(inIndex < fEntries.size());
		return fEntries[inIndex];
	}
	// The entry of a serial, null when none is running.
	AStackEntry* FindBySerial(uint32_t inSerial);
	void Push(const AStackEntry& inEntry) { fEntries.push_back(inEntry); }
	// A new empty entry on top, for the caller to fill at once.
	AStackEntry& PushEntry() { return fEntries.emplace_back(); }
	// The run that pushed the top entry ends.
	void Pop()
	{
		QZ_ASSERT(!fEntries.empty());
		fEntries.pop_back();
	}

protected:
	~AStack() override = default;

private:
	std::vector<AStackEntry> fEntries;
};

// Draws the serial of a new stack entry (process-wide, atomic; never 0).
uint32_t NextExecutionStackSerial();

struct ProjectMethodCall;
class IProjectMethodRunner;
class VDBLanguageContext_interpreted : public VDBLanguageContext, public IReachableVariables {
public:
	VDBLanguageContext_interpreted(VDBLanguageRoot_interpreted* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext, VQzVariables* inProcessVariables);

	VDBLanguageRoot* GetLanguageRoot() const override;
	// The owner id of scope 0 is an entry serial (0: the top entry).
	bool GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outDeclared, void* outCallerFlag, void* outCounter) override;
	// Flags are the table's set options; inCallerFlag points at a bool, inCounter at a uint32_t.
	int32_t SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inCallerFlag, void* inCounter) override;
	int32_t AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue) override;
	LanguageValue* GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID) override;
	bool FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound) override;
	bool MarkVariable(uint8_t inScope, const uint8_t* inPascalName) override;
	// A local is bound to the running method (its entry serial), so the pointer reaches that
	// run's variable from any other; process and interprocess variables to their holder.
	VQzPointer* MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2) override;
	// The variable a 42-byte pointer record designates: scope, Pascal name (cut to the
	// buffer) and first element index; false for an empty record or a field pointer.
	bool GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex) override;
	int32_t DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra) override;
	// Deletes the process variables kept for one form instance.
	void ClearProcessVariable(int32_t inFormNumber) override;
	bool GetCurrentMethodName(ulmo::VString& outText, bool inWithOwner, int32_t* outLine) override;
	bool GetCurrentLineText(ulmo::VString& outText) override;
	bool GetCurrentMethodRef(int32_t* outReference) override;
	VCodeDescriptor* GetCurrentMethodDescriptor(int32_t* outLine) override;
	VDBLanguageContext* GetInterpretedContext() override { return this; }
	void VisitReachableVariables(Visitor inVisit, void* inData) override;
	int16_t EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult) override;
	int16_t ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor) override;
	// A client's request to run a method of this process's database here (the server's side of
	// a remote application): the database's name, the method's number and its parameters read
	// from ioRequest; the parameters after the run, then the locals its pointer parameters
	// named and the run assigned, go to ioReply. 0, the method's error code,
	// kErrorMethodAccessDenied for a method not marked to run on the server or that the user
	// may not run, -1 when nothing could be run.
	[[nodiscard]] int16_t ExecuteServerRequest(ulmo::VStream& ioRequest, ulmo::VStream& ioReply);

	// Runs method code in the frame, as ExecuteMethod does once the code is found: a state, a
	// stack entry and locals (inLocals when given, so that the caller can read them after
	// the run; else new ones). The error code of the run.
	[[nodiscard]] int16_t ExecuteMethodTokens(calcblock& ioFrame, VQzTokens* inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, VQzVariables* inLocals = nullptr);
	// A project method called by a compiled run of this context: what RunProjectMethod does,
	// without its indirections when the method is this database's and runs here.
	[[nodiscard]] int16_t RunCalledMethod(const ProjectMethodCall& inCall);
	// A project method called by a compiled run, as RunCalledMethod finds it, for a call that
	// runs the callee's compiled form directly: ioTarget keeps what was found while the
	// methods stamp holds; inFreeStack: the bytes of stack the call has. False when the call
	// takes the general way (which raises the errors).
	struct DirectCallTarget {
		const VQzDatabase* fDatabase = nullptr;
		ulmo::uLONG fStamp = 0;
		ulmo::VRefPtr<VMethodInfo_resource> fMethod;
		ulmo::VRefPtr<VCodeDescriptor> fDescriptor;
	};
	// Inline: every direct call asks; the lookup is made again only when the methods changed.
	[[nodiscard]] bool FindDirectCallTarget(const ulmo::VString& inName, DirectCallTarget& ioTarget, ptrdiff_t inFreeStack)
	{
		VQzDatabase* database = GetRoot()->GetDatabase(); // GetDatabase, inline
		if (!ioTarget.fMethod || ioTarget.fDatabase != database || ioTarget.fStamp != GetProjectMethodsStamp()) [[unlikely]]
			FindDirectCallMethod(inName, ioTarget, database);
		// RunCalledMethod's conditions for running here; a debug log records the call where the
		// general way enters the method.
		const VMethodInfo_resource* method = ioTarget.fMethod.Get();
		return method && ioTarget.fDescriptor && !method->IsUnavailable() && method->GetDatabase() == database && !method->IsRunOnServer() && method->UserMayAccess()
			&& !(IsPreemptive() && HasCompiledRoot(database)) && inFreeStack >= kMinimumStackForMethod && !GetRoot()->IsDebugLogOn();
	}
	// Evaluates a formula as if it were written in the method of that running entry; 0 with
	// nothing evaluated when no entry has that state.
	int32_t EvaluateInEntryScope(MethodExecState* inState, MemHandle inTokens, LanguageValue* outResult);

	AStack* GetExecutionStack() const { return fStack.Get(); }
	// Scope 0 locals of an entry (0: the top one), 1 process, 2 interprocess (none in a
	// preemptive process); null for a scope without a table.
	VQzVariables* GetScopeVariables(uint8_t inScope, uint32_t inEntrySerial);
	uint32_t GetTopEntrySerial();

	// 260-byte blocks for temporary value cells; at most 20 returned blocks are kept.
	LanguageValue* TakeScratchCell();
	void ReturnScratchCell(LanguageValue* inCell);
	size_t CountPooledScratchCells() const { return fScratchPool.size(); }

	VQzTokenStringMap& GetTokenStrings() { return *fTokenStrings; }

	// When the process's running lines next yield: one budget for all its runs, so that a
	// call does not yield at its first line and a process that loops still lets others run.
	ulmo::VYieldPacer& GetYieldPacer() { return fYieldPacer; }

protected:
	~VDBLanguageContext_interpreted() override;

private:
	// FindDirectCallTarget's lookup by name, kept in ioTarget with the database and stamp.
	[[gnu::noinline]] void FindDirectCallMethod(const ulmo::VString& inName, DirectCallTarget& ioTarget, VQzDatabase* inDatabase);
	// Whether the database runs compiled code (which a preemptive process runs beside).
	static bool HasCompiledRoot(VQzDatabase* inDatabase);

	VDBLanguageRoot_interpreted* fInterpretedRoot;
	VQzVariables* fProcess; // owned
	ulmo::VRefPtr<AStack> fStack;
	std::vector<LanguageValue*> fScratchPool;
	// The line tables of runs (a MemHandle per line), reused by the next runs: a handle at
	// least as large as the run's count of lines, or null when there is no memory.
	std::vector<MemHandle> fLineTablePool;
	MemHandle TakeLineTable(int32_t inCount);
	void GiveBackLineTable(MemHandle inTable);
	// Locals tables that runs left empty and unshared, for the next runs.
	std::vector<VQzVariables*> fLocalsPool;
	VQzVariables* TakeLocals();
	void GiveBackLocals(VQzVariables* inLocals);
	std::unique_ptr<VQzTokenStringMap> fTokenStrings;
	ulmo::VYieldPacer fYieldPacer;
};

// Runs a project method called from interpreted code: found by name in the context's
// database (and its components), run by reference with the call's table, caller value
// and parameter cells.
[[nodiscard]] int16_t RunProjectMethod(const ProjectMethodCall& inCall);
// The runner that does so, which an interpreted root installs in ProjectMethodRunnerSlot.
IProjectMethodRunner& InterpretedMethodRunner();

// Nesting of formula evaluations in progress (process-wide).
int32_t GetFormulaNestingLevel();
