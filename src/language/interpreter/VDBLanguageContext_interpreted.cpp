#include "language/interpreter/VDBLanguageContext_interpreted.h"

#include "language/context/debuglog/VDebugLogFile.h"

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/objects/VQzTokenStringMap.h"
#include "language/objects/VQzVariables.h"
#include "language/registry/CommandCallBlock.h"
#include "language/context/RunFrameSwap.h"
#include "database/application/VCodeDescriptor.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/StatementLoop.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/parser/CTokens2Text.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "platform/base/VCollator.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>

using namespace ulmo;

namespace {

std::atomic<uint32_t> sEntrySerial{ 0 };
constexpr size_t kMaxPooledScratchCells = 20;
constexpr size_t kMaxPooledLineTables = 32;
constexpr size_t kMaxPooledLocals = 32;

} // namespace

uint32_t NextExecutionStackSerial()
{
	uint32_t serial = sEntrySerial.fetch_add(1, std::memory_order_relaxed) + 1;
	// 0 means "the top entry" to the variable operations: skip it when the counter wraps.
	return serial != 0 ? serial : sEntrySerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

AStackEntry* AStack::FindBySerial(uint32_t inSerial)
{
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
		if (it->fSerial == inSerial)
			return &*it;
	return nullptr;
}

// --- Root

VDBLanguageRoot_interpreted::VDBLanguageRoot_interpreted(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot, bool inUnicodeMode, VQzVariables* inInterprocess)
	: VDBLanguageRoot(inDatabase, inHostRoot, inUnicodeMode)
	, fInterprocess(inInterprocess)
{
}

VDBLanguageRoot_interpreted::~VDBLanguageRoot_interpreted()
{
	if (fInterprocess)
		fInterprocess->Release();
}

VDBLanguageContext* VDBLanguageRoot_interpreted::NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	VQzVariables* process = new (std::nothrow) VQzVariables(IsUnicodeMode());
	if (!process)
		return nullptr;
	VDBLanguageContext_interpreted* context = new (std::nothrow) VDBLanguageContext_interpreted(this, inBaseContext, inHostContext, process);
	if (!context)
		process->Release();
	return context;
}

VDBLanguageRoot* NewInterpretedRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot)
{
	ProjectMethodRunnerSlot().Install(&InterpretedMethodRunner());
	bool unicode = inDatabase ? inDatabase->IsUnicodeMode() : true;
	VQzVariables* interprocess = new (std::nothrow) VQzVariables(unicode);
	if (!interprocess)
		return nullptr;
	VDBLanguageRoot* root = new (std::nothrow) VDBLanguageRoot_interpreted(inDatabase, inHostRoot, unicode, interprocess);
	if (!root)
		interprocess->Release();
	return root;
}

// --- Context

VDBLanguageContext_interpreted::VDBLanguageContext_interpreted(VDBLanguageRoot_interpreted* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext, VQzVariables* inProcessVariables)
	: VDBLanguageContext(inRoot, inBaseContext, inHostContext)
	, fInterpretedRoot(inRoot)
	, fProcess(inProcessVariables)
	, fTokenStrings(std::make_unique<VQzTokenStringMap>())
{
	// A component's methods run on the execution stack of the host application's process.
	VDBLanguageContext* hostInterpreted = inHostContext ? inHostContext->GetInterpretedContext() : nullptr;
	if (auto* host = dynamic_cast<VDBLanguageContext_interpreted*>(hostInterpreted))
		fStack = host->fStack;
	else
		fStack = VRefPtr<AStack>(new AStack, false);
	fScratchPool.reserve(kMaxPooledScratchCells);
}

VDBLanguageContext_interpreted::~VDBLanguageContext_interpreted()
{
	for (LanguageValue* cell : fScratchPool)
		std::free(cell);
	for (MemHandle table : fLineTablePool)
		DisposeMemHandle(table);
	for (VQzVariables* locals : fLocalsPool)
		locals->Release();
	if (fProcess)
		fProcess->Release();
}

VDBLanguageRoot* VDBLanguageContext_interpreted::GetLanguageRoot() const
{
	return fInterpretedRoot;
}

VQzVariables* VDBLanguageContext_interpreted::GetScopeVariables(uint8_t inScope, uint32_t inEntrySerial)
{
	switch (inScope) {
		case kLocalScope: {
			AStackEntry* entry = inEntrySerial != 0 ? fStack->FindBySerial(inEntrySerial) : fStack->Top();
			return entry ? entry->fLocals : nullptr;
		}
		case kProcessScope:
			return fProcess;
		case kInterprocessScope:
			// Only cooperative processes, which never run at the same time, share them.
			return IsPreemptive() ? nullptr : fInterpretedRoot->GetInterprocessVariables();
		default:
			return nullptr;
	}
}

void VDBLanguageContext_interpreted::VisitReachableVariables(Visitor inVisit, void* inData)
{
	const auto visitTable = [&](const VQzVariables* inTable) {
		for (size_t i = 0; inTable && i < inTable->GetCount(); ++i) {
			const VQzVariable* variable = inTable->GetVariableAt(i);
			inVisit(inData, variable->GetName(), variable->GetCell());
		}
	};
	for (size_t i = fStack->Count(); i > 0; --i)
		visitTable(fStack->At(i - 1).fLocals);
	visitTable(fProcess);
	visitTable(GetScopeVariables(kInterprocessScope, 0));
}

uint32_t VDBLanguageContext_interpreted::GetTopEntrySerial()
{
	AStackEntry* top = fStack->Top();
	return top ? top->fSerial : 0;
}

int32_t VDBLanguageContext_interpreted::DeclareVariable(uint8_t inScope, const uint8_t* inPascalName, uint8_t inKind, int32_t inExtra)
{
	VQzVariables* table = GetScopeVariables(inScope, 0);
	if (!table)
		return kVariableMissing;
	return table->DeclareVariable(GetCollator(), inPascalName, inKind, inExtra);
}

bool VDBLanguageContext_interpreted::GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, LanguageValue& outResult, bool& outDeclared, void* outCallerFlag, void* outCounter)
{
	VQzVariables* table = GetScopeVariables(inScope, inOwnerID);
	if (!table) {
		outResult.fKind = lkUndefined;
		outDeclared = true;
		return false;
	}
	// An indexed name is found without the collator.
	if (const VQzVariable* indexed = table->FindIndexedVariable(inReference)) {
		VQzVariables::ReadFound(*indexed, outResult, &outDeclared, static_cast<bool*>(outCallerFlag), static_cast<uint32_t*>(outCounter));
		return true;
	}
	return table->GetVariable(GetCollator(), inReference, outResult, &outDeclared, static_cast<bool*>(outCallerFlag), static_cast<uint32_t*>(outCounter));
}

int32_t VDBLanguageContext_interpreted::SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inCallerFlag, void* inCounter)
{
	VQzVariables* table = GetScopeVariables(inScope, inOwnerID);
	if (!table)
		return kVariableMissing;
	std::optional<bool> callerFlag;
	std::optional<uint32_t> counter;
	if (inCallerFlag)
		callerFlag = *static_cast<const bool*>(inCallerFlag);
	if (inCounter)
		counter = *static_cast<const uint32_t*>(inCounter);
	// With the hand-over flag the caller gives the cell's contents away; otherwise the table copies.
	return table->SetVariable(GetCollator(), inReference, const_cast<LanguageValue*>(&inValue), inFlags, callerFlag, counter);
}

int32_t VDBLanguageContext_interpreted::AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue)
{
	VQzVariables* table = GetScopeVariables(inScope, inOwnerID);
	if (!table)
		return kVariableMissing;
	// The table takes over what it stores: give it a copy, the caller keeps its value.
	StLanguageValue copy;
	if (IsPlainKind(inValue.fKind))
		CopyLanguageValue(inValue, copy.Get());
	else if (!AssignLanguageValue(inValue, copy.Get()))
		return kVariableFailed;
	return table->StoreVariable(GetCollator(), inReference, &copy.Get());
}

LanguageValue* VDBLanguageContext_interpreted::GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	VQzVariables* table = GetScopeVariables(inScope, inOwnerID);
	if (!table)
		return nullptr;
	VariableRecord* record = table->GetCellRecord(GetCollator(), inReference);
	return record ? &record->fCell : nullptr;
}

bool VDBLanguageContext_interpreted::CountVariableChange(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID)
{
	VQzVariables* table = GetScopeVariables(inScope, inOwnerID);
	return table && table->SetVariable(GetCollator(), inReference, nullptr, kSetVariableCountAlways) == kVariableOK;
}

bool VDBLanguageContext_interpreted::FindVariableRecord(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, CommandParamVariable& outFound)
{
	VQzVariables* table = GetScopeVariables(inScope, inOwnerID);
	VQzVariable* variable = table ? table->FindVariable(GetCollator(), inReference) : nullptr;
	if (!variable)
		return false;
	outFound = { variable, table, table->GetGeneration() };
	return true;
}

VQzPointer* VDBLanguageContext_interpreted::MakeVariablePointer(uint8_t inScope, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2)
{
	if (inScope != kPointerLocal)
		return MakeVariablePointerInContext(this, inScope, inPascalName, inIndex1, inIndex2);
	AStackEntry* top = fStack->Top();
	if (top && top->fState)
		top->fState->fLocalsPointed = true;
	return MakeBoundVariablePointer(inScope, inPascalName, inIndex1, inIndex2, top ? top->fSerial : 0);
}

bool VDBLanguageContext_interpreted::MarkVariable(uint8_t inScope, const uint8_t* inPascalName)
{
	VQzVariables* table = GetScopeVariables(inScope, 0);
	return table && table->MarkVariable(GetCollator(), inPascalName);
}

bool VDBLanguageContext_interpreted::GetPointerVariableName(const uint8_t* inRecord, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex)
{
	if (IsEmptyPointerRecord(inRecord) || inRecord[0] == 0)
		return VDBLanguageContext::GetPointerVariableName(inRecord, outScope, outName, inBufferSize, outIndex);
	// Variable record: scope at 1, Pascal name of at most 31 bytes at 2, first index at 34.
	constexpr size_t kNameOffset = 2;
	constexpr size_t kMaxNameLength = 31;
	constexpr size_t kIndexOffset = 34;
	if (outScope)
		*outScope = inRecord[1];
	if (outIndex)
		*outIndex = CellGet<int32_t>(inRecord, int(kIndexOffset));
	if (outName && inBufferSize > 0) {
		size_t length = std::min<size_t>({ inRecord[kNameOffset], kMaxNameLength, inBufferSize - 1 });
		outName[0] = uint8_t(length);
		std::memcpy(outName + 1, inRecord + kNameOffset + 1, length);
	}
	return true;
}

void VDBLanguageContext_interpreted::ClearProcessVariable(int32_t inFormNumber)
{
	// "$form_", the number in hexadecimal, "_": the "_" keeps form 1A's variables apart from
	// form 1A2's. The names are matched here and removed one by one by their exact bytes: a
	// pattern match would read the "_" as a wildcard.
	VString prefix;
	MakeFormVariableName(inFormNumber, prefix);
	const VCollator* collator = GetCollator();
	std::vector<VString> names;
	fProcess->ListNames(names);
	for (const VString& name : names) {
		if (name.GetLength() < prefix.GetLength())
			continue;
		std::u16string_view start = name.View().substr(0, size_t(prefix.GetLength()));
		bool matches = collator ? collator->EqualString(start, prefix.View(), true) : start == prefix.View();
		if (!matches)
			continue;
		uBYTE pascal[256];
		MakeVariableName(name, pascal);
		fProcess->RemoveVariables(nullptr, pascal);
	}
}

LanguageValue* VDBLanguageContext_interpreted::TakeScratchCell()
{
	if (!fScratchPool.empty()) {
		LanguageValue* cell = fScratchPool.back();
		fScratchPool.pop_back();
		return cell;
	}
	return static_cast<LanguageValue*>(std::malloc(sizeof(LanguageValue)));
}

void VDBLanguageContext_interpreted::ReturnScratchCell(LanguageValue* inCell)
{
	if (!inCell)
		return;
	if (fScratchPool.size() < kMaxPooledScratchCells)
		fScratchPool.push_back(inCell); // room reserved at construction
	else
		std::free(inCell);
}

MemHandle VDBLanguageContext_interpreted::TakeLineTable(int32_t inCount)
{
	int32_t size = int32_t(inCount * sizeof(MemHandle));
	if (fLineTablePool.empty())
		return NewMemHandle(size);
	MemHandle table = fLineTablePool.back();
	fLineTablePool.pop_back();
	if (GetMemHandleSize(table) < size && SetMemHandleSize(table, size) != 0) {
		DisposeMemHandle(table);
		return nullptr;
	}
	return table;
}

void VDBLanguageContext_interpreted::GiveBackLineTable(MemHandle inTable)
{
	if (!inTable)
		return;
	if (fLineTablePool.size() < kMaxPooledLineTables)
		fLineTablePool.push_back(inTable);
	else
		DisposeMemHandle(inTable);
}

VQzVariables* VDBLanguageContext_interpreted::TakeLocals()
{
	if (fLocalsPool.empty())
		return new (std::nothrow) VQzVariables(fInterpretedRoot->IsUnicodeMode());
	VQzVariables* locals = fLocalsPool.back();
	fLocalsPool.pop_back();
	return locals;
}

// Only a table that nothing else holds and that has no variable is as good as a new one.
void VDBLanguageContext_interpreted::GiveBackLocals(VQzVariables* inLocals)
{
	if (inLocals->GetRefCount() == 1 && inLocals->GetCount() == 0 && inLocals->IsUnicodeMode() == fInterpretedRoot->IsUnicodeMode() && fLocalsPool.size() < kMaxPooledLocals)
		fLocalsPool.push_back(inLocals);
	else
		inLocals->Release();
}

// --- Running code

namespace {

std::atomic<int32_t> sFormulaNesting{ 0 };

struct FormulaNesting {
	FormulaNesting() { sFormulaNesting.fetch_add(1, std::memory_order_relaxed); }
	~FormulaNesting() { sFormulaNesting.fetch_sub(1, std::memory_order_relaxed); }
};

} // namespace

int32_t GetFormulaNestingLevel()
{
	return sFormulaNesting.load(std::memory_order_relaxed);
}

int16_t VDBLanguageContext_interpreted::ExecuteMethodTokens(calcblock& ioFrame, VQzTokens* inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, VQzVariables* inLocals)
{
	StDebugLogMethod logged(this, inDescriptor, ioFrame.GetParameters(), ioFrame.GetParameterCount());
	// A run with locals of its own whose code has a compiled form runs in its working state.
	if (!inLocals && inCode) {
		int16_t code = 0;
		if (RunCompiledMethodInFrame(*this, ioFrame, *inCode, inDescriptor, inMethodRef, code))
			return code;
	}
	int32_t count = inCode ? inCode->GetCount() : 0;
	// The caller's locals stay the caller's, held for the run; the run's own come from the pool,
	// held by the run alone, and go back to it after.
	VRefPtr<VQzVariables> callersLocals(inLocals);
	VQzVariables* locals = inLocals ? inLocals : TakeLocals();
	if (!locals) {
		SetLanguageErrorCode(this, kErrorMemoryFull);
		return kErrorMemoryFull;
	}

	// No line table yet: a compiled run has its own, the walk takes one below.
	MethodExecState state;
	state.InitFromFrame(ioFrame);
	state.fContext = this;
	state.fLine = 0;
	state.fLines = nullptr;
	state.fLineCount = count;
	state.fMethodReference = inMethodRef;
	state.fLocals = locals;
	state.fCode = inCode;
	state.fInterpreted = this;

	// A component's context shares the host's stack: keep it alive for the run.
	VRefPtr<AStack> stack = fStack;
	AStackEntry& entry = stack->PushEntry();
	entry.fState = &state;
	entry.fSerial = NextExecutionStackSerial();
	entry.fLocals = locals;
	entry.fDescriptor = inDescriptor;
	entry.fFormObject = GetCurrentFormObject();
	const size_t depth = stack->Count();
	RunFrameSwap swap;
	EnterRunFrame(&ioFrame, swap);
	SetLanguageErrorCode(this, 0);
	int16_t code;
	if (RunCompiledMethod(state)) {
		code = PeekLanguageErrorCode();
	} else {
		MemHandle lines = count > 0 ? TakeLineTable(count) : nullptr;
		if (count > 0 && !lines) {
			SetLanguageErrorCode(this, kErrorMemoryFull);
			code = kErrorMemoryFull;
		} else {
			if (count > 0)
				std::memcpy(*lines, inCode->GetBuffers(), size_t(count) * sizeof(MemHandle));
			state.fLines = lines;
			code = WalkMethodLines(state);
		}
		GiveBackLineTable(lines);
	}
	LeaveRunFrame(swap);
	// The runs this one made have taken their entries off: its own is on top.
	QZ_ASSERT(stack->Count() == depth && stack->Top()->fState == &state);
	stack->Pop();
	if (!inLocals)
		GiveBackLocals(locals);
	return code;
}

int16_t VDBLanguageContext_interpreted::EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult)
{
	ShowPendingDebuggerAfterDelay();
	int16_t code;
	{
		FormulaNesting nesting;
		AStackEntry* top = fStack->Top();
		// In the frame of the running method, a formula sees its locals, parameters and table.
		if (top && top->fState && top->fState->fFrame == &ioFrame) {
			calculLink cursor(*top->fState, inTokens);
			code = cursor.Run(outResult);
		} else if (fStack->IsEmpty()) {
			calculLink cursor(ioFrame, inTokens);
			code = cursor.Run(outResult);
		} else {
			// Another frame does not see the running method's locals: no entry while it runs.
			VRefPtr<AStack> running = fStack;
			fStack = VRefPtr<AStack>(new AStack, false);
			calculLink cursor(ioFrame, inTokens);
			code = cursor.Run(outResult);
			fStack = running;
		}
	}
	if (code != 0 && GetCatchErrors() != 0 && !IsAborting() && !VTask::GetCurrent()->IsDying()) {
		if (VQzDatabase* database = GetDatabase())
			database->RunErrorMethod(GetWrapper() ? GetWrapper() : this, code);
	}
	return code;
}

int32_t VDBLanguageContext_interpreted::EvaluateInEntryScope(MethodExecState* inState, MemHandle inTokens, LanguageValue* outResult)
{
	VRefPtr<AStack> copy(new AStack, false);
	bool found = false;
	for (size_t i = 0; i < fStack->Count() && !found; ++i) {
		copy->Push(fStack->At(i));
		found = fStack->At(i).fState == inState;
	}
	if (!found || !inState->fFrame)
		return 0;
	VRefPtr<AStack> installed = fStack;
	fStack = copy;
	int16_t code;
	{
		FormulaNesting nesting;
		calculLink cursor(*inState->fFrame, inTokens);
		code = cursor.Run(outResult);
	}
	fStack = installed;
	return code;
}

int16_t VDBLanguageContext_interpreted::ExecuteMethod(calcblock& ioFrame, VCodeDescriptor* inDescriptor)
{
	VQzDatabase* database = inDescriptor ? inDescriptor->GetDatabase() : nullptr;
	int32_t methodRef = inDescriptor ? inDescriptor->GetCodeResourceID() : 0;
	// The code the descriptor's last run ran while the database still answers it (then holding
	// it), else read: an edit between runs runs on the next.
	VRefPtr<VQzTokens> code;
	const VQzTokens* last = inDescriptor ? inDescriptor->PeekLastCode() : nullptr;
	if (last && database && database->IsMethodCodeCurrent(methodRef, last)) {
		code = VRefPtr<VQzTokens>(const_cast<VQzTokens*>(last));
	} else {
		sWORD error = kErrorNoMethod;
		code = VRefPtr<VQzTokens>(database ? database->RetainMethodCode(methodRef, &error) : nullptr, false);
		if (!code) {
			SetLanguageErrorCode(this, 0);
			return error;
		}
		inDescriptor->NoteLastCode(code.Get());
	}
	return ExecuteMethodTokens(ioFrame, code.Get(), inDescriptor, methodRef);
}

namespace {

// The methods calls found by name, so that a call does not search the database's methods
// again: a small table indexed by a hash of the name, each entry good while the methods stamp
// is the one it was found under.
struct FoundMethod {
	const VQzDatabase* fDatabase = nullptr;
	uLONG fStamp = 0;
	VString fName;
	VRefPtr<VMethodInfo_resource> fMethod;
	VRefPtr<VCodeDescriptor> fDescriptor; // the method's, shared by the calls of this thread
};
constexpr size_t kFoundMethodSlots = 64;
struct FoundMethods;
// Reached through a plain initial-exec pointer: a thread-local with a destructor needs a guard
// that only the general model (a __tls_get_addr call) reaches.
__attribute__((tls_model("initial-exec"))) thread_local FoundMethods* tFoundMethods = nullptr;
struct FoundMethods {
	std::array<FoundMethod, kFoundMethodSlots> fSlots;
	~FoundMethods() { tFoundMethods = nullptr; }
};

// The thread's table; null once it is gone (in other thread-locals' destructors).
FoundMethods* FoundMethodsOfThread()
{
	if (FoundMethods* found = tFoundMethods)
		return found;
	static __attribute__((tls_model("initial-exec"))) thread_local bool tMade = false;
	if (tMade)
		return nullptr;
	tMade = true;
	static thread_local FoundMethods tHolder;
	tFoundMethods = &tHolder;
	return &tHolder;
}

// What database->FindMethodByName(inName) answers (one reference, or null), with the
// descriptor its runs may share (not retained; null when none could be made).
VMethodInfo_resource* FindMethodForCall(const VQzDatabase* inDatabase, const VString& inName, VCodeDescriptor*& outDescriptor)
{
	outDescriptor = nullptr;
	if (!inDatabase)
		return nullptr;
	std::u16string_view name = inName.View();
	uint32_t hash = 2166136261u;
	for (char16_t unit : name)
		hash = (hash ^ unit) * 16777619u;
	FoundMethods* table = FoundMethodsOfThread();
	if (!table)
		return inDatabase->FindMethodByName(inName);
	FoundMethod& entry = table->fSlots[hash % kFoundMethodSlots];
	uLONG stamp = GetProjectMethodsStamp();
	if (entry.fMethod && entry.fDatabase == inDatabase && entry.fStamp == stamp && entry.fName.View() == name) {
		entry.fMethod->Retain();
		outDescriptor = entry.fDescriptor.Get();
		return entry.fMethod.Get();
	}
	VMethodInfo_resource* method = inDatabase->FindMethodByName(inName);
	if (method) {
		entry.fDatabase = inDatabase;
		entry.fStamp = stamp;
		entry.fName = inName;
		entry.fMethod = VRefPtr<VMethodInfo_resource>(method);
		entry.fDescriptor = VRefPtr<VCodeDescriptor>(new (std::nothrow) VProjectMethodDesc(method->GetDatabase(), method->GetMethodID()), false);
		outDescriptor = entry.fDescriptor.Get();
	}
	return method;
}

} // namespace

int16_t RunProjectMethod(const ProjectMethodCall& inCall)
{
	if (!inCall.fContext || !inCall.fName)
		return kErrorNoMethod;
	// ExecuteMethodByName, with the lookup kept from call to call.
	VCodeDescriptor* descriptor = nullptr;
	VRefPtr<VMethodInfo_resource> method(FindMethodForCall(inCall.fContext->GetDatabase(), *inCall.fName, descriptor), false);
	return inCall.fContext->ExecuteMethodByRef(method.Get(), inCall.fCount, inCall.fCells, inCall.fTable, inCall.fHostData, inCall.fTableNumber, inCall.fCallerValue, descriptor);
}

IProjectMethodRunner& InterpretedMethodRunner()
{
	class VInterpretedMethodRunner final : public IProjectMethodRunner {
	public:
		int16_t RunProjectMethod(const ProjectMethodCall& inCall) override { return ::RunProjectMethod(inCall); }
	};
	static VInterpretedMethodRunner sRunner;
	return sRunner;
}

int16_t VDBLanguageContext_interpreted::RunCalledMethod(const ProjectMethodCall& inCall)
{
	// RunProjectMethod with ExecuteMethodByRef, ExecuteMethodInFrame and ExecuteMethod inline
	// for a method of this context's own database that runs here; every other case (unknown,
	// unavailable or refused methods, another database, the server, a preemptive process
	// beside compiled code, too little stack) goes the general way, which raises its errors.
	VCodeDescriptor* found = nullptr;
	VQzDatabase* database = GetDatabase();
	VRefPtr<VMethodInfo_resource> method(FindMethodForCall(database, *inCall.fName, found), false);
	// Held for the run: a nested call may replace the lookup that keeps it.
	VRefPtr<VCodeDescriptor> descriptor(found);
	if (!method || !descriptor || method->IsUnavailable() || method->GetDatabase() != database || method->IsRunOnServer() || !method->UserMayAccess()
		|| (IsPreemptive() && database->GetLanguageRoot() && database->GetLanguageRoot()->GetCompiledRoot())
		|| VTask::GetCurrentFreeStackSize() < kMinimumStackForMethod)
		return ExecuteMethodByRef(method.Get(), inCall.fCount, inCall.fCells, inCall.fTable, inCall.fHostData, inCall.fTableNumber, inCall.fCallerValue, descriptor.Get());
	const int16_t table = inCall.fTableNumber < 0 ? int16_t(inCall.fTableNumber == INT16_MIN ? INT16_MAX : -inCall.fTableNumber) : inCall.fTableNumber;
	calcblock frame(this, inCall.fHostData);
	frame.SetDefaultTable(inCall.fTable, table);
	frame.SetCallerValue(inCall.fCallerValue);
	frame.SetParameters(inCall.fCount, inCall.fCells);
	int16_t code = VDBLanguageContext_interpreted::ExecuteMethod(frame, descriptor.Get());
	FlushDeferredErrors();
	return code;
}

void VDBLanguageContext_interpreted::FindDirectCallMethod(const VString& inName, DirectCallTarget& ioTarget, VQzDatabase* inDatabase)
{
	const uLONG stamp = GetProjectMethodsStamp();
	VCodeDescriptor* found = nullptr;
	ioTarget.fMethod = VRefPtr<VMethodInfo_resource>(FindMethodForCall(inDatabase, inName, found), false);
	ioTarget.fDescriptor = VRefPtr<VCodeDescriptor>(found);
	ioTarget.fDatabase = inDatabase;
	ioTarget.fStamp = stamp;
}

bool VDBLanguageContext_interpreted::HasCompiledRoot(VQzDatabase* inDatabase)
{
	return inDatabase->GetLanguageRoot() && inDatabase->GetLanguageRoot()->GetCompiledRoot();
}

bool VDBLanguageContext_interpreted::GetCurrentMethodName(VString& outText, bool inWithOwner, int32_t* outLine)
{
	AStackEntry* top = fStack->Top();
	outText.Clear();
	if (outLine)
		*outLine = top && top->fState ? top->fState->fLine : 0;
	if (!top)
		return false;
	if (top->fDescriptor)
		top->fDescriptor->GetName(outText, inWithOwner);
	return true;
}

bool VDBLanguageContext_interpreted::GetCurrentMethodRef(int32_t* outReference)
{
	AStackEntry* top = fStack->Top();
	if (outReference)
		*outReference = top && top->fState ? top->fState->fMethodReference : 0;
	return top != nullptr;
}

VCodeDescriptor* VDBLanguageContext_interpreted::GetCurrentMethodDescriptor(int32_t* outLine)
{
	AStackEntry* top = fStack->Top();
	if (outLine)
		*outLine = top && top->fState ? top->fState->fLine : 0;
	if (!top || !top->fDescriptor)
		return nullptr;
	top->fDescriptor->Retain();
	return top->fDescriptor;
}

bool VDBLanguageContext_interpreted::GetCurrentLineText(VString& outText)
{
	outText.Clear();
	MemHandle line = nullptr;
	calcblock* frame = GetCurrentFrame();
	if (frame)
		line = frame->GetCurrentTokens();
	if (!line) {
		AStackEntry* top = fStack->Top();
		MethodExecState* state = top ? top->fState : nullptr;
		if (state && state->fLine >= 1)
			line = state->GetLineTokens(state->fLine);
	}
	if (!line)
		return false;
	CTokens2Text renderer(line, 0, false, false);
	renderer.GetText(outText);
	return true;
}
