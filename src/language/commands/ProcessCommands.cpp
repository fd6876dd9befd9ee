// Processes: starting, finding, inspecting, pausing, delaying, hiding and listing language
// processes; calls posted to workers and to the forms of windows; variables of another process; semaphores; the client
// commands, which keep their local behaviour without a server; and the application's
// event-call method (190 installs or stops it, 705 names it), one method that runs in a
// process of its own for every mouse-down and key-down of the application.
//
// Index of this file (sections marked "// ---"):
//  - Ticks and milliseconds
//  - Workers
//  - Finding and inspecting processes
//  - Acting on processes
//  - Variables of another process
//  - Semaphores
//  - Client commands

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VBridgeMethods.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VClientToClientRemote.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/LanguageValue.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/TextCommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DirectBodies.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "database/application/ServerRequests.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "language/objects/VariableReferenceCells.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/VOnEventCallBackController.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorker.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageRoot.h"
#include "values/LanguageConversions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/panes/VWindow.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

// The message of the refused install.
constexpr sLONG kMessageEventCallNotStarted = 93;
// The default process name: item 4 of the application's string list 170.
constexpr sLONG kProcessNameList = 170;
constexpr sLONG kProcessNameItem = 4;
const char kDefaultProcessName[] = "Event call";

// The frame's database (its context's), read inline: every worker call compares it.
[[gnu::always_inline]] inline VQzDatabase* GetCallingDatabase(const calcblock* inFrame)
{
	if (!inFrame)
		return VQzDatabase::GetHostDatabase();
	const VDBLanguageContext* const context = inFrame->GetLanguageContext();
	return context ? context->GetRoot()->GetDatabase() : nullptr;
}

VQzDatabase* GetCallingDatabase(const CommandCallBlock& inBlock)
{
	return GetCallingDatabase(inBlock.frame);
}

// The options of a process the language starts: a database and a language context, a window
// and an engine context unless the name begins with "$", and its start awaited.
constexpr sLONG kNewProcessOptions = kProcessEngineContextOption | kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart;

bool GetParamMethod(CommandCallBlock& ioBlock, int32_t inNumber, VRefPtr<VMethodInfo_resource>& outMethod, bool inAllowEmpty);

// Method name; stack bytes (0: the type's); process name; the method's parameters; a last "*"
// answers the process already of that name rather than starting another. The new number, 0
// when the method cannot be run (error 21 or -9991 raised) or no process could be made.
void StartNewProcess(CommandCallBlock& ioBlock)
{
	const bool stepInto = TakeStepIntoProcessRequest();
	sLONG stack = GetParamLong(ioBlock, 2);
	const bool unique = ioBlock.count >= 3 && IsStarParam(ioBlock, ioBlock.count);
	const int32_t last = unique ? ioBlock.count - 1 : ioBlock.count;
	VString name;
	if (last >= 3)
		GetParamString(ioBlock, 3, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (unique && !name.IsEmpty()) {
		if (sLONG running = FindProcessByName(name)) {
			SetResultLong(ioBlock, running);
			return;
		}
	}
	VRefPtr<VMethodInfo_resource> method;
	if (!GetParamMethod(ioBlock, 1, method, false)) {
		SetResultLong(ioBlock, 0);
		return;
	}
	const int32_t count = last > 3 ? last - 3 : 0;
	VLanguageParameterList parameters(count + 1, lkUndefined);
	if (parameters.GetCount() != count + 1) {
		SetResultLong(ioBlock, 0);
		return;
	}
	for (int32_t n = 1; n <= count; ++n) {
		LanguageValue cell {};
		cell.fKind = lkUndefined;
		GetParamValue(ioBlock, 3 + n, cell);
		parameters.SetValue(n, cell);
	}
	sLONG options = kNewProcessOptions;
	if (name.GetLength() > 0 && name[0] == '$')
		options &= ~kProcessEngineContextOption;
	if (stepInto)
		options |= kProcessDebugFirstStatement;
	sLONG number = NewMethodProcess(method.Get(), VSize(NewProcessStackSize(stack)), name, kNewProcessType, options, parameters, nullptr);
	SetResultLong(ioBlock, number > 0 ? number : 0);
}

} // namespace

sLONG NewProcessStackSize(sLONG inRequested)
{
	constexpr sLONG kMinimumStack = 16384;
	if (inRequested <= 0)
		return 0;
	return inRequested < kMinimumStack ? kMinimumStack : inRequested;
}

namespace {

// 0 in the main task, -1 in a task that is no language process.
void GetCurrentProcess(CommandCallBlock& ioBlock)
{
	if (VQzTask* process = GetCurrentProcessContext())
		SetResultLong(ioBlock, process->GetNumber());
	else
		SetResultLong(ioBlock, VTask::IsCurrentMain() ? 0 : -1);
}

void EventCallMethodSet(CommandCallBlock& ioBlock)
{
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VString method;
	GetParamString(ioBlock, 1, method);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database)
		return;
	VOnEventCallBackController* controller = database->GetEventCallController();
	if (method.IsEmpty()) {
		controller->Stop();
		return;
	}
	VString process;
	if (ioBlock.count >= 2) {
		GetParamString(ioBlock, 2, process);
		if (HasPendingLanguageError(ioBlock))
			return;
	} else if (!GetRuntimeDatabases().GetDatabaseListString(database, kProcessNameList, kProcessNameItem, process) || process.IsEmpty())
		process = VString(kDefaultProcessName);
	if (!controller->Install(database, process, method))
		ThrowLanguageError(GetCommandContext(ioBlock), kMessageEventCallNotStarted, kErrorEventCallNotStarted);
}

void EventCallMethodGet(CommandCallBlock& ioBlock)
{
	VString method;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	// A component that may not install one learns of none.
	bool allowed = !database || !database->IsComponent() || database->IsOpenToStructureCommands();
	if (database && allowed)
		database->GetEventCallController()->GetRunningMethodName(method);
	SetResultString(ioBlock, method);
}

// --- Ticks and milliseconds

// Ticks (1/60 s) as milliseconds, truncated; NaN gives 0, and the result stays within
// 0 .. 2^31 - 1 whatever the size of the count.
sLONG TicksToMilliseconds(double inTicks)
{
	if (std::isnan(inTicks) || inTicks <= 0)
		return 0;
	double milliseconds = std::trunc(inTicks * 1000.0 / 60.0);
	if (milliseconds >= double(std::numeric_limits<sLONG>::max()))
		return std::numeric_limits<sLONG>::max();
	return sLONG(milliseconds);
}

// --- Workers

// The method of parameter N: null with no error when the name is empty and that is allowed;
// an empty or unknown name raises error 21, a method the user may not run -9991.
bool GetParamMethod(CommandCallBlock& ioBlock, int32_t inNumber, VRefPtr<VMethodInfo_resource>& outMethod, bool inAllowEmpty)
{
	VString name;
	GetParamString(ioBlock, inNumber, name);
	if (HasPendingLanguageError(ioBlock))
		return false;
	if (name.IsEmpty() && inAllowEmpty)
		return true;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	outMethod.Adopt(database && !name.IsEmpty() ? database->FindMethodByName(name) : nullptr);
	if (!outMethod) {
		ThrowSyntaxError(GetCommandContext(ioBlock), kErrorNoSuchDatabaseMethod, 0);
		return false;
	}
	if (!outMethod->UserMayAccess()) {
		outMethod = nullptr;
		ThrowLanguageError(GetCommandContext(ioBlock), kMessageMethodNotRun, kErrorMethodAccessDenied);
		return false;
	}
	return true;
}

// The bytes of a cell that hold a value of a kind whose cell holds the whole value, as a move
// copies them: the kind, the mode and the payload up to the end of an inline string record.
constexpr size_t kCellValueBytes = size_t(kInlineStringOffset) + VInlineString::kSize;

// Parameter N's value into an empty cell as CopyParamsToParameterList puts it, apart from the
// usual value, a number the call evaluated (inline: copied whole, nothing to take).
[[gnu::noinline]] bool PutParamValueInCell(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& outCell, bool inDeep)
{
	outCell.fKind = lkUndefined;
	outCell.fMode = 0;
	LanguageValue* param = ioBlock.params ? ioBlock.params[inNumber - 1] : nullptr;
	if (param && param->fMode == kPassLiteral && IsParamLent(ioBlock, inNumber)) {
		if (!AssignLanguageValue(*param, outCell))
			return false;
		outCell.fMode = 0;
	} else if (param && param->fMode == kPassLiteral) {
		CopyLanguageValue(*param, outCell); // takes its storage
		param->fKind = lkUndefined;
	} else {
		GetParamValue(ioBlock, inNumber, outCell);
		outCell.fMode = 0;
	}
	// A text holds no object: its buffer may be shared with any process (its count is atomic).
	if (inDeep && !IsValueInCellKind(outCell.fKind) && outCell.fKind != lkUnicodeText) {
		LanguageValue copy {};
		copy.fKind = lkUndefined;
		const bool copied = DeepCopyLanguageValue(outCell, copy, 0);
		ClearLanguageValue(outCell);
		if (!copied) {
			ClearLanguageValue(copy);
			return false;
		}
		CopyLanguageValue(copy, outCell);
	}
	return true;
}

[[gnu::always_inline]] inline bool TakeParamValue(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& outCell, bool inDeep)
{
	// A number, date, time or undefined value the call evaluated holds nothing to take or copy
	// deep: lent or not, its cell is left as it is.
	if (const LanguageValue* param = ioBlock.params ? ioBlock.params[inNumber - 1] : nullptr; param && param->fMode == kPassLiteral && IsValueInCellKind(param->fKind)) {
		std::memcpy(&outCell, param, kCellValueBytes);
		outCell.fMode = 0;
		return true;
	}
	return PutParamValueInCell(ioBlock, inNumber, outCell, inDeep);
}

// Parameters from inFirst on into the list (cell 0 the result), in the block it has when that
// can take them; with none, the result cell alone. inEmpty: the list's cells hold nothing yet
// (ResetEmpty). A value the call evaluated (a literal cell, the call's own, released after it)
// is moved in; a lent value is shared; a variable, field or writable cell is read. False with
// the list empty when memory ran out or a copy failed. With inDeep each value also has the
// objects, collections and pointers it holds duplicated, for a call that another process runs.
[[gnu::always_inline]] inline bool CopyParamsToParameterList(CommandCallBlock& ioBlock, int32_t inFirst, VLanguageParameterList& ioList, bool inDeep, bool inEmpty = false)
{
	const int32_t count = ioBlock.count >= inFirst ? ioBlock.count - inFirst + 1 : 0;
	// Empty cells of the count wanted (a recycled message's for a call like its last) are
	// each written whole.
	const bool kept = inEmpty && ioList.fCells && ioList.GetCount() == count + 1;
	if (!kept && !(inEmpty ? ioList.ResetEmpty(count + 1, lkUndefined) : ioList.Reset(count + 1, lkUndefined)))
		return false;
	LanguageValue* const cells = reinterpret_cast<LanguageValue*>(*ioList.GetCells());
	cells[0].fKind = lkUndefined;
	cells[0].fMode = 0;
	for (int32_t n = 1; n <= count; ++n)
		if (!TakeParamValue(ioBlock, inFirst + n - 1, cells[n], inDeep)) {
			ioList.Clear();
			return false;
		}
	return true;
}

// The worker of a process number (retained), or null.
VQzWorker* RetainWorkerOfProcess(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	return process ? process->RetainWorker() : nullptr;
}

// Whether the current process serves the named worker and was asked to end: it sends
// nothing more to itself. Only named workers end, and their processes are of the worker type.
bool IsOwnEndingWorker(const VString& inName)
{
	VQzTask* current = GetCurrentProcessContext();
	if (!current || current->GetType() != kWorkerProcessType)
		return false;
	VRefPtr<VQzWorker> own(current->RetainWorker(), false);
	return own && own->IsKilled() && own->GetName().EqualToStringRaw(inName);
}

// Parameter N's text: a view of a text cell passed by value, else a copy read through the
// parameter (outCopy holds it). False, the error raised, when it cannot be read as a text.
bool ReadParamText(CommandCallBlock& ioBlock, int32_t inNumber, VString& outCopy, std::u16string_view& outText)
{
	const LanguageValue* cell = inNumber >= 1 && inNumber <= ioBlock.count ? ioBlock.params[inNumber - 1] : nullptr;
	if (cell && cell->fMode != kPassReference && cell->fKind == lkUnicodeText) {
		outText = VInlineString::View(CellBytes(*cell) + kInlineStringOffset);
		return true;
	}
	GetParamString(ioBlock, inNumber, outCopy);
	if (HasPendingLanguageError(ioBlock))
		return false;
	outText = outCopy.View();
	return true;
}

// The method of a worker call (inName, parameter 2, may be empty): the one the worker's calls
// last named while the project methods are unchanged, else GetParamMethod's. With it the code
// descriptor the worker's runs of it share.
bool GetWorkerCallMethod(CommandCallBlock& ioBlock, VQzWorker* inWorker, const VString& inName, VRefPtr<VMethodInfo_resource>& outMethod, VRefPtr<IRefCountable>& outDescriptor)
{
	if (inName.IsEmpty())
		return true;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	const uLONG stamp = GetProjectMethodsStamp();
	if (inWorker) {
		VRefPtr<IRefCountable> cached(inWorker->RetainCachedMethod(inName, database, stamp, &outDescriptor), false);
		// Only this function fills the cache, with a method of the list.
		if (auto* method = static_cast<VMethodInfo_resource*>(cached.Get()); method && method->UserMayAccess()) {
			outMethod.Set(method);
			return true;
		}
		outDescriptor = nullptr;
	}
	if (!GetParamMethod(ioBlock, 2, outMethod, true))
		return false;
	if (inWorker && outMethod) {
		outDescriptor = VRefPtr<IRefCountable>(new VProjectMethodDesc(outMethod->GetDatabase(), outMethod->GetMethodID()), false);
		inWorker->CacheMethod(inName, database, stamp, outMethod.Get(), outDescriptor.Get());
	}
	return true;
}

// A parameter's cell's inline text record when it is a text passed as a value, else null.
[[gnu::always_inline]] inline const uBYTE* TextValueRecord(const LanguageValue& inCell)
{
	return inCell.fMode != kPassReference && inCell.fKind == lkUnicodeText ? CellBytes(inCell) + kInlineStringOffset : nullptr;
}

// A parameter that is a text passed as a value, else null.
const uBYTE* TextValueRecord(const CommandCallBlock& inBlock, int32_t inNumber)
{
	const LanguageValue* cell = inNumber >= 1 && inNumber <= inBlock.count && inBlock.params ? inBlock.params[inNumber - 1] : nullptr;
	return cell ? TextValueRecord(*cell) : nullptr;
}

// Whether the text record holds the cached text: at once when it shares the cache's buffer (a
// line's constant, a variable unchanged since), else by its characters.
[[gnu::always_inline]] inline bool IsCachedText(const uBYTE* inRecord, const VString& inCached)
{
	if (VIndex(VInlineString::GetLength(inRecord)) != inCached.GetLength())
		return false;
	return VInlineString::GetBuffer(inRecord) == inCached.GetCPointer() || VInlineString::View(inRecord) == inCached.View();
}

// The cache's copy of a name: the parameter's own buffer shared when it is a text value, so
// that the next call passing the same text is told by its buffer.
void KeepCachedName(const CommandCallBlock& inBlock, int32_t inNumber, const VString& inName, VString& outCached)
{
	if (const uBYTE* record = TextValueRecord(inBlock, inNumber); record && VInlineString::View(record) == inName.View())
		VInlineString::GetString(record, outCached);
	else
		outCached = inName;
}

// The worker, method and descriptor of one of the process's last calls when the names, the
// calling database, the project methods and the workers are as they were then; the cache
// holds them, and the entry becomes the last call's.
bool TakeCachedWorkerCall(VQzWorkerCallCache& ioCache, std::u16string_view inWorkerName, std::u16string_view inMethodName, const void* inDatabase, uLONG inStamp, VQzWorker*& outWorker, VMethodInfo_resource*& outMethod, IRefCountable*& outDescriptor)
{
	const uLONG generation = GetWorkersGeneration();
	for (size_t n = 0; n < VQzWorkerCallCache::kEntries; ++n) {
		const VQzWorkerCallCache::Entry& entry = ioCache.fEntries[n];
		if (!entry.fWorker || entry.fGeneration != generation || entry.fDatabase != inDatabase || entry.fStamp != inStamp)
			continue;
		if (entry.fWorkerName.View() != inWorkerName || entry.fMethodName.View() != inMethodName)
			continue;
		// The cache holds methods of the list, as GetWorkerCallMethod finds them.
		auto* method = static_cast<VMethodInfo_resource*>(entry.fMethod.Get());
		if (!method->UserMayAccess())
			return false;
		ioCache.fLast = n;
		outWorker = entry.fWorker.Get();
		outMethod = method;
		outDescriptor = entry.fDescriptor.Get();
		return true;
	}
	return false;
}

// Whether the entry holds the call of these text records (worker, method), as the cache keeps
// it for the current workers, project methods and calling database.
[[gnu::always_inline]] inline bool IsCachedCall(const VQzWorkerCallCache::Entry& inEntry, const uBYTE* inWorkerRecord, const uBYTE* inMethodRecord, const CommandCallBlock& inBlock)
{
	return inEntry.fWorker && IsCachedText(inWorkerRecord, inEntry.fWorkerName) && IsCachedText(inMethodRecord, inEntry.fMethodName) && inEntry.fGeneration == GetWorkersGeneration()
		&& inEntry.fStamp == GetProjectMethodsStamp() && inEntry.fDatabase == GetCallingDatabase(inBlock);
}

// The entry other than the last call's that holds the call, else null; apart from the usual
// call, which the last call's entry answers.
[[gnu::noinline]] VQzWorkerCallCache::Entry* FindOtherCachedCall(VQzWorkerCallCache& ioCache, const uBYTE* inWorkerRecord, const uBYTE* inMethodRecord, const CommandCallBlock& inBlock)
{
	for (size_t n = 0; n < VQzWorkerCallCache::kEntries; ++n)
		if (n != ioCache.fLast && IsCachedCall(ioCache.fEntries[n], inWorkerRecord, inMethodRecord, inBlock)) {
			ioCache.fLast = n;
			return &ioCache.fEntries[n];
		}
	return nullptr;
}

// The most values a call joining a row carries: a message's own room holds as many cells.
constexpr int32_t kMaxRowCallValues = 3;

// A message for the next call to the worker: the spare the process's last call left (its
// reference moving to the answer), else a new one.
[[gnu::always_inline]] inline VQzMethodWorkerMessage* TakeSpareMessage(VRefPtr<VQzWorkerMessage>* ioSpare, int32_t inCells)
{
	if (ioSpare && *ioSpare) {
		if (VQzMethodWorkerMessage* reusable = VQzMethodWorkerMessage::FromSpare(ioSpare->Get())) {
			(void)ioSpare->Forget();
			return reusable;
		}
		*ioSpare = nullptr;
	}
	return VQzMethodWorkerMessage::NewReusable(inCells);
}

// Whether the call's inCount values (parameters 3 on, at most kMaxRowCallValues) each go into a
// row's cell with neither an allocation nor a failure, whichever process the worker serves: a
// value held whole in its cell (a number, a date...), copied; a text passed as a value, its
// buffer shared when lent, else moved (a text holds no object to copy deep).
// inValues: the call's cells from parameter 3 on.
[[gnu::always_inline]] inline bool ValuesJoinAsTheyStand(LanguageValue* const* inValues, int32_t inCount)
{
	if (inCount > kMaxRowCallValues)
		return false;
	for (int32_t n = 0; n < inCount; ++n)
		if (const LanguageValue* param = inValues[n]; !param || param->fMode != kPassLiteral || !(IsValueInCellKind(param->fKind) || param->fKind == lkUnicodeText))
			return false;
	return true;
}
[[gnu::always_inline]] inline bool ValuesJoinAsTheyStand(const CommandCallBlock& ioBlock, int32_t inCount)
{
	return ioBlock.params && ValuesJoinAsTheyStand(ioBlock.params + 2, inCount);
}

// The call of a method of the list with its descriptor and such values (inValues, lent a bit
// each in inLent) joining the row the worker's last message holds, the values going straight
// from the call's cells to the row's; false, nothing done, when no row took it. outGiveWay as
// AppendToOpenRow's.
[[gnu::always_inline]] inline bool JoinRowWithValuesAsTheyStand(LanguageValue* const* inValues, uint32_t inLent, VQzWorker& ioWorker, VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, int32_t inCount, bool& outGiveWay)
{
	LanguageValue* const* const params = inValues;
	const uint32_t lent = inLent;
	return ioWorker.AppendToOpenRow(
		[&](VQzWorkerMessage& ioLast) __attribute__((always_inline)) {
			VQzMethodWorkerMessage* row = VQzMethodWorkerMessage::FromSpare(&ioLast);
			return row && row->JoinRow(inMethod, inDescriptor, inCount, [params, lent, inCount](LanguageValue* outCells) __attribute__((always_inline)) {
				for (int32_t n = 0; n < inCount; ++n) {
					LanguageValue& param = *params[n];
					LanguageValue& cell = outCells[n];
					if (param.fKind != lkUnicodeText) [[likely]] {
						VQzMethodWorkerMessage::CopyValueInCell(param, cell);
					} else if ((lent >> n & 1u) != 0) {
						cell.fKind = lkUnicodeText;
						VInlineString::InitCopy(CellBytes(cell) + kInlineStringOffset, CellBytes(param) + kInlineStringOffset);
					} else {
						std::memcpy(&cell, &param, kCellValueBytes); // the call's own: its storage taken
						param.fKind = lkUndefined;
					}
					cell.fMode = 0;
				}
			});
		},
		&outGiveWay);
}
[[gnu::always_inline]] inline bool JoinRowWithValuesAsTheyStand(CommandCallBlock& ioBlock, VQzWorker& ioWorker, VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, int32_t inCount)
{
	bool giveWay = false;
	const bool joined = JoinRowWithValuesAsTheyStand(ioBlock.params + 2, ioBlock.lent >> 2, ioWorker, inMethod, inDescriptor, inCount, giveWay);
	if (joined && giveWay)
		VTask::YieldNow(); // the worker serves what waits and hands its messages back
	return joined;
}

// The call of a method of the list with its descriptor and inCount values (parameters 3 on):
// handed to the row the worker's last message holds, as posting them next would (values that
// do not join as they stand taken first: their copies may allocate, which the queue's lock
// does not wait for); else to a message of their own, which opens a row.
[[gnu::always_inline]] inline void PostRowCall(CommandCallBlock& ioBlock, VQzWorkerCallCache& ioCache, VQzWorker& ioWorker, VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, int32_t inCount, bool inOwn)
{
	const bool asTheyStand = ValuesJoinAsTheyStand(ioBlock, inCount);
	if (asTheyStand && JoinRowWithValuesAsTheyStand(ioBlock, ioWorker, inMethod, inDescriptor, inCount)) [[likely]]
		return;
	LanguageValue values[kMaxRowCallValues];
	auto dropValues = [&](int32_t inTaken) {
		for (int32_t n = 0; n < inTaken; ++n)
			ClearLanguageValue(values[n]);
	};
	for (int32_t n = 0; n < inCount; ++n)
		if (!TakeParamValue(ioBlock, 3 + n, values[n], !inOwn)) {
			// A call whose values could not be copied is not posted: the caller gets the memory error.
			dropValues(n + 1);
			RaiseCommandError(kErrorMemoryFull, ioBlock);
			return;
		}
	bool giveWay = false;
	const bool joined = !asTheyStand && ioWorker.AppendToOpenRow(
		[&](VQzWorkerMessage& ioLast) __attribute__((always_inline)) {
			VQzMethodWorkerMessage* row = VQzMethodWorkerMessage::FromSpare(&ioLast);
			return row && row->JoinRow(inMethod, inDescriptor, values, inCount);
		},
		&giveWay);
	if (!joined) {
		VRefPtr<VQzMethodWorkerMessage> message(TakeSpareMessage(&ioCache.fSpare, inCount + 1), false);
		VLanguageParameterList& list = message->GetParameters();
		// A spare's values went when it was recycled, a new message has none.
		if (!(list.fCells && list.GetCount() == inCount + 1) && !list.ResetEmpty(inCount + 1, lkUndefined)) {
			dropValues(inCount);
			RaiseCommandError(kErrorMemoryFull, ioBlock);
			return;
		}
		message->SetCall(inMethod, false, inDescriptor);
		auto* cells = reinterpret_cast<LanguageValue*>(*list.GetCells());
		cells[0].fKind = lkUndefined;
		cells[0].fMode = 0;
		for (int32_t n = 0; n < inCount; ++n)
			VQzMethodWorkerMessage::MoveCellValue(values[n], cells[n + 1]);
		VRefPtr<VQzWorkerMessage> posted(message.Forget(), false);
		if (ioWorker.Post(std::move(posted), &ioCache.fSpare, &giveWay, true)) {
			ioWorker.StartIfNeeded();
			return;
		}
	}
	if (giveWay)
		VTask::YieldNow(); // the worker serves what waits and hands its messages back
}

// The call posted: its method (target, with the shared descriptor of a method of the list,
// else null) and the values from parameter 3 on, in the message the current process's last
// call left for reuse (ioCache, null without a process), else a new one.
[[gnu::always_inline]] inline void PostMethodCall(CommandCallBlock& ioBlock, VQzTask* inCurrent, VQzWorkerCallCache* ioCache, VQzWorker& ioWorker, IRefCountable* inTarget, VMethodInfo_resource* inMethod, IRefCountable* inDescriptor, bool inStepInto)
{
	// Only the worker the current process serves (its own, or the named one it runs) shares
	// the caller's objects.
	const bool own = ioWorker.IsServedBy(inCurrent);
	// The cache holds descriptors this file made.
	auto* const shared = static_cast<VCodeDescriptor*>(inDescriptor);
	// The usual call, of a method with its descriptor and a few values, joins the row of
	// calls the worker's last message holds, else opens one.
	const int32_t count = ioBlock.count >= 3 ? ioBlock.count - 2 : 0;
	if (ioCache && shared && !inStepInto && count <= kMaxRowCallValues) {
		PostRowCall(ioBlock, *ioCache, ioWorker, inMethod, shared, count, own);
		return;
	}
	VRefPtr<VQzWorkerMessage>* spare = ioCache ? &ioCache->fSpare : nullptr;
	// The spare's reference moves to the message, and the message's to the queue.
	VRefPtr<VQzMethodWorkerMessage> message;
	if (spare && *spare) {
		if (VQzMethodWorkerMessage* reusable = VQzMethodWorkerMessage::FromSpare(spare->Get())) {
			message.Adopt(reusable);
			(void)spare->Forget();
		} else {
			*spare = nullptr;
		}
	}
	if (!message)
		message.Adopt(VQzMethodWorkerMessage::NewReusable(ioBlock.count >= 3 ? ioBlock.count - 1 : 1));
	if (shared)
		message->SetCall(inMethod, inStepInto, shared);
	else
		message->SetCall(inTarget, inStepInto);
	// A call whose values could not be copied is not posted: the caller gets the memory error.
	// A spare's values went when it was recycled, a new message has none.
	if (!CopyParamsToParameterList(ioBlock, 3, message->GetParameters(), !own, true)) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	bool giveWay = false;
	VRefPtr<VQzWorkerMessage> posted(message.Forget(), false);
	if (ioWorker.Post(std::move(posted), spare, &giveWay))
		ioWorker.StartIfNeeded();
	else if (giveWay)
		VTask::YieldNow(); // the worker serves what waits and hands its messages back
}

// A worker call the process's cache does not answer: found by name or number, remembered when
// made by name to a method.
[[gnu::noinline]] void PostUncachedCall(CommandCallBlock& ioBlock, VQzTask* inCurrent, bool inStepInto)
{
	const bool byName = IsTextKind(GetParamKind(ioBlock, 1));
	VString workerCopy, methodCopy;
	std::u16string_view workerName, methodName;
	sLONG number = 0;
	if (byName) {
		if (!ReadParamText(ioBlock, 1, workerCopy, workerName))
			return;
	} else {
		number = GetParamLong(ioBlock, 1);
		if (HasPendingLanguageError(ioBlock))
			return;
	}
	if (!ReadParamText(ioBlock, 2, methodCopy, methodName))
		return;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	const uLONG stamp = GetProjectMethodsStamp();
	// A process's calls by name to a method remember what they found.
	VQzWorkerCallCache* cache = inCurrent && byName && !methodName.empty() ? &inCurrent->GetWorkerCallCache() : nullptr;
	// Held by the cache when found there (only this process changes it), else by these.
	VRefPtr<VQzWorker> workerFound;
	VRefPtr<VMethodInfo_resource> methodFound;
	VRefPtr<IRefCountable> descriptorFound;
	VQzWorker* worker = nullptr;
	VMethodInfo_resource* method = nullptr;
	IRefCountable* descriptor = nullptr;
	if (!cache || !TakeCachedWorkerCall(*cache, workerName, methodName, database, stamp, worker, method, descriptor)) {
		// Read first, and again where the worker is found or made: a change after that makes
		// the next call look again.
		uLONG generation = GetWorkersGeneration();
		const VString name(workerName.data(), VIndex(workerName.size()));
		bool refused = false;
		if (!byName)
			workerFound.Adopt(RetainWorkerOfProcess(number));
		else if (IsOwnEndingWorker(name))
			refused = true;
		else
			workerFound.Adopt(FindWorker(name, &generation));
		const VString methodText(methodName.data(), VIndex(methodName.size()));
		if (!GetWorkerCallMethod(ioBlock, workerFound.Get(), methodText, methodFound, descriptorFound) || refused)
			return;
		if (!workerFound) {
			// A new name with a method makes its worker (the successor of a dying one).
			if (name.IsEmpty() || !methodFound)
				return;
			workerFound.Adopt(GetOrCreateWorker(name, methodFound.Get(), &generation));
			if (!workerFound)
				return;
		}
		if (cache && methodFound && descriptorFound) {
			VQzWorkerCallCache::Entry& entry = cache->TakeEntry(name.View(), methodText.View());
			entry.fGeneration = generation;
			KeepCachedName(ioBlock, 1, name, entry.fWorkerName);
			entry.fWorker = workerFound;
			KeepCachedName(ioBlock, 2, methodText, entry.fMethodName);
			entry.fDatabase = database;
			entry.fStamp = stamp;
			entry.fMethod.Set(methodFound.Get());
			entry.fDescriptor = descriptorFound;
		}
	}
	if (!worker) {
		worker = workerFound.Get();
		method = methodFound.Get();
		descriptor = descriptorFound.Get();
	}
	// The worker holds its start-up method while it lives.
	IRefCountable* target = method;
	if (!target) {
		target = worker->GetStartupMethod();
		descriptor = nullptr;
	}
	if (!target)
		return;
	PostMethodCall(ioBlock, inCurrent, inCurrent ? &inCurrent->GetWorkerCallCache() : nullptr, *worker, target, method, descriptor, inStepInto);
}

void PostCallToWorker(CommandCallBlock& ioBlock);
CommandSiteMemo::QuickResult QuickCallToWorker(CommandSiteMemo& ioMemo, LanguageValue* const* ioCells, int32_t inCount, uint32_t inLent, calcblock* inFrame, LanguageValue& ioResult);

// What a line calling a worker keeps: the worker, the method and the descriptor its process's
// cache last answered for the names the line passed (texts whose records it shares, so that
// the same texts are told by their buffers), held while the workers' generation, the project
// methods' stamp and the calling database are the ones the cache found them under.
class VWorkerCallSiteMemo final : public CommandSiteMemo {
public:
	VWorkerCallSiteMemo()
		: CommandSiteMemo(&PostCallToWorker, &QuickCallToWorker)
	{}
	// Whether the memo holds the call of these text records (worker, method) from the frame now.
	[[gnu::always_inline]] bool Holds(const uBYTE* inWorkerRecord, const uBYTE* inMethodRecord, const calcblock* inFrame) const
	{
		return VInlineString::GetBuffer(inWorkerRecord) == fWorkerBuffer && VInlineString::GetBuffer(inMethodRecord) == fMethodBuffer
			&& VInlineString::GetLength(inWorkerRecord) == fWorkerLength && VInlineString::GetLength(inMethodRecord) == fMethodLength && HoldsFound(inFrame);
	}
	// Whether what the names found holds for a call from the frame now.
	[[gnu::always_inline]] bool HoldsFound(const calcblock* inFrame) const
	{
		return fGeneration == GetWorkersGeneration() && fStamp == GetProjectMethodsStamp() && fDatabase == GetCallingDatabase(inFrame);
	}
	// Takes the entry the cache answered with for these records, which the call lent when
	// inLent: a compiled line lends its constants alone, the same texts at each of its calls.
	void Keep(const VQzWorkerCallCache::Entry& inEntry, const uBYTE* inWorkerRecord, const uBYTE* inMethodRecord, bool inLent)
	{
		fNamesLent = inLent;
		VInlineString::GetString(inWorkerRecord, fWorkerName);
		VInlineString::GetString(inMethodRecord, fMethodName);
		fWorkerBuffer = VInlineString::GetBuffer(inWorkerRecord);
		fMethodBuffer = VInlineString::GetBuffer(inMethodRecord);
		fWorkerLength = VInlineString::GetLength(inWorkerRecord);
		fMethodLength = VInlineString::GetLength(inMethodRecord);
		fGeneration = inEntry.fGeneration;
		fStamp = inEntry.fStamp;
		fDatabase = inEntry.fDatabase;
		fWorker = inEntry.fWorker;
		fMethod = inEntry.fMethod;
		fDescriptor = inEntry.fDescriptor;
	}

	// Held for the buffers, whose addresses tell the texts while they are held.
	VString fWorkerName;
	VString fMethodName;
	const UniChar* fWorkerBuffer = nullptr;
	const UniChar* fMethodBuffer = nullptr;
	sLONG fWorkerLength = 0;
	sLONG fMethodLength = 0;
	bool fNamesLent = false; // the names are the site's constants
	uLONG fGeneration = 0;
	uLONG fStamp = 0;
	const void* fDatabase = nullptr;
	VRefPtr<VQzWorker> fWorker;
	VRefPtr<IRefCountable> fMethod;
	VRefPtr<IRefCountable> fDescriptor;
};

// The call of these text records (worker, method) posted when the process's cache answers
// for it, the last call's entry looked at first; the call site's memo (ioMemo, null when it
// has none yet) then takes the entry. False, nothing done, else.
[[gnu::noinline]] bool PostProcessCachedCall(CommandCallBlock& ioBlock, VQzTask* inCurrent, VQzWorkerCallCache& ioCache, const uBYTE* inWorkerRecord, const uBYTE* inMethodRecord, VWorkerCallSiteMemo* ioMemo, bool inStepInto)
{
	const VQzWorkerCallCache::Entry* entry = &ioCache.fEntries[ioCache.fLast];
	if (!IsCachedCall(*entry, inWorkerRecord, inMethodRecord, ioBlock))
		entry = FindOtherCachedCall(ioCache, inWorkerRecord, inMethodRecord, ioBlock);
	auto* method = entry ? static_cast<VMethodInfo_resource*>(entry->fMethod.Get()) : nullptr;
	if (!method || !method->UserMayAccess())
		return false;
	if (ioBlock.site) {
		if (!ioMemo)
			ioBlock.site->reset(ioMemo = new VWorkerCallSiteMemo);
		ioMemo->Keep(*entry, inWorkerRecord, inMethodRecord, (ioBlock.lent & 3u) == 3u);
	}
	PostMethodCall(ioBlock, inCurrent, &ioCache, *entry->fWorker, method, method, entry->fDescriptor.Get(), inStepInto);
	return true;
}

// Worker name or process number; method name (empty: the worker's start-up method); the
// call's values.
void PostCallToWorker(CommandCallBlock& ioBlock)
{
	const bool stepInto = TakeStepIntoProcessRequest();
	// The usual call names the worker and the method of one of the process's last calls, as
	// texts: the call site's memo, else the process's cache, answers while the workers, the
	// calling database and the project methods are the ones they were found under.
	const uBYTE* workerRecord = nullptr;
	const uBYTE* methodRecord = nullptr;
	if (ioBlock.count >= 2 && ioBlock.params) {
		const LanguageValue* const workerCell = ioBlock.params[0];
		const LanguageValue* const methodCell = ioBlock.params[1];
		workerRecord = workerCell ? TextValueRecord(*workerCell) : nullptr;
		methodRecord = workerRecord && methodCell ? TextValueRecord(*methodCell) : nullptr;
	}
	// The memo and the cache hold methods of the list, as GetWorkerCallMethod finds them.
	VWorkerCallSiteMemo* memo = nullptr;
	VMethodInfo_resource* held = nullptr;
	if (methodRecord && ioBlock.site) {
		CommandSiteMemo* const kept = ioBlock.site->get();
		memo = kept && kept->GetMaker() == &PostCallToWorker ? static_cast<VWorkerCallSiteMemo*>(kept) : nullptr;
		if (memo && memo->Holds(workerRecord, methodRecord, ioBlock.frame)) [[likely]] {
			held = static_cast<VMethodInfo_resource*>(memo->fMethod.Get());
			if (!held->UserMayAccess())
				held = nullptr;
		}
		// Its usual call, of values that join as they stand, joins the worker's open row as the
		// process's would: the process is not looked for.
		const int32_t count = ioBlock.count - 2;
		if (held && !stepInto && ValuesJoinAsTheyStand(ioBlock, count)
			&& JoinRowWithValuesAsTheyStand(ioBlock, *memo->fWorker, held, static_cast<VCodeDescriptor*>(memo->fDescriptor.Get()), count)) [[likely]]
			return;
	}
	VQzTask* current = GetCurrentProcessContext();
	VQzWorkerCallCache* cache = current ? current->FindWorkerCallCache() : nullptr;
	if (cache && methodRecord) {
		if (held) {
			PostMethodCall(ioBlock, current, cache, *memo->fWorker, held, held, memo->fDescriptor.Get(), stepInto);
			return;
		}
		if (PostProcessCachedCall(ioBlock, current, *cache, workerRecord, methodRecord, memo, stepInto))
			return;
	}
	PostUncachedCall(ioBlock, current, stepInto);
}

// The call's inCount values (inValues, lent a bit each in inLent) joining the open row of the
// memo's worker when they join as they stand.
template <int32_t inCount>
[[gnu::always_inline]] inline CommandSiteMemo::QuickResult QuickJoinRow(VWorkerCallSiteMemo& ioMemo, VMethodInfo_resource* inMethod, LanguageValue* const* inValues, uint32_t inLent)
{
	using Result = CommandSiteMemo::QuickResult;
	bool giveWay = false;
	if (!ValuesJoinAsTheyStand(inValues, inCount)
		|| !JoinRowWithValuesAsTheyStand(inValues, inLent, *ioMemo.fWorker, inMethod, static_cast<VCodeDescriptor*>(ioMemo.fDescriptor.Get()), inCount, giveWay))
		return Result::kDeclined;
	return giveWay ? Result::kDoneGiveWay : Result::kDone;
}

// The quick road of a site whose memo holds its call: the usual call, of values that join
// as they stand, joins the worker's open row as PostCallToWorker would have it join. A
// debugger's step-into request is the body's to take.
CommandSiteMemo::QuickResult QuickCallToWorker(CommandSiteMemo& ioMemo, LanguageValue* const* ioCells, int32_t inCount, uint32_t inLent, calcblock* inFrame, LanguageValue&)
{
	using Result = CommandSiteMemo::QuickResult;
	auto& memo = static_cast<VWorkerCallSiteMemo&>(ioMemo);
	if (inCount < 2 || StepIntoProcessRequest().load(std::memory_order_relaxed))
		return Result::kDeclined;
	// Names that are the site's constants are the texts the memo kept.
	if (!memo.fNamesLent) {
		const uBYTE* const workerRecord = ioCells[0] ? TextValueRecord(*ioCells[0]) : nullptr;
		const uBYTE* const methodRecord = ioCells[1] ? TextValueRecord(*ioCells[1]) : nullptr;
		if (!workerRecord || !methodRecord || !memo.Holds(workerRecord, methodRecord, inFrame))
			return Result::kDeclined;
	} else if (!memo.HoldsFound(inFrame)) {
		return Result::kDeclined;
	}
	// The memo holds methods of the list, as GetWorkerCallMethod finds them.
	auto* const method = static_cast<VMethodInfo_resource*>(memo.fMethod.Get());
	if (!(method->GetOwnerGroup() == 0 || method->UserMayAccess()))
		return Result::kDeclined;
	// The values' count a constant of the join: its loops and the row's sizes unrolled.
	switch (inCount - 2) {
		case 0:
			return QuickJoinRow<0>(memo, method, ioCells + 2, inLent >> 2);
		case 1:
			return QuickJoinRow<1>(memo, method, ioCells + 2, inLent >> 2);
		case 2:
			return QuickJoinRow<2>(memo, method, ioCells + 2, inLent >> 2);
		case 3:
			return QuickJoinRow<3>(memo, method, ioCells + 2, inLent >> 2);
		default:
			return Result::kDeclined;
	}
}

// Without a parameter the current process's worker; only workers made by name end.
void KillWorker(CommandCallBlock& ioBlock)
{
	VRefPtr<VQzWorker> worker;
	if (ioBlock.count == 0) {
		if (VQzTask* current = GetCurrentProcessContext())
			worker.Adopt(current->RetainWorker());
	} else if (!IsTextKind(GetParamKind(ioBlock, 1)))
		worker.Adopt(RetainWorkerOfProcess(GetParamLong(ioBlock, 1)));
	else {
		VString name;
		GetParamString(ioBlock, 1, name);
		if (HasPendingLanguageError(ioBlock))
			return;
		worker.Adopt(FindWorker(name));
	}
	if (worker && worker->IsNamed())
		::KillWorker(worker.Get());
}

// Window reference; method name; the call's values.
void PostCallToForm(CommandCallBlock& ioBlock)
{
	const bool stepInto = TakeStepIntoProcessRequest();
	const sLONG reference = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	const VQzTask* current = GetCurrentProcessContext();
	const sLONG number = current ? current->GetNumber() : (VTask::IsCurrentMain() ? 0 : -1);
	const bool local = manager && !(context && context->IsPreemptive()) && number >= 0 && manager->GetProcessOfReference(reference) == number;
	VLanguageParameterList parameters(0, 0); // the copy makes its block
	if (!CopyParamsToParameterList(ioBlock, 3, parameters, !local)) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	VRefPtr<VMethodInfo_resource> method;
	if (!GetParamMethod(ioBlock, 2, method, false) || !manager)
		return;
	VRefPtr<VQzWorkerMessage> message(new VQzMethodWorkerMessage(method.Get(), parameters, stepInto), false);
	DeliverCallToForm(*manager, reference, message.Get(), context ? context->GetWindowStack() : nullptr, local);
}

// --- Finding and inspecting processes

void GetCurrentTaskName(CommandCallBlock& ioBlock)
{
	VString name;
	VTask::GetCurrent()->GetName(name);
	SetResultString(ioBlock, name);
}

void IsProcessAborting(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, VTask::GetCurrent()->IsDying());
}

void CountTasks(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, CountProcesses());
}

// The request of the code on the calling process's connection when its database is remote
// (one reference); null for a local database or a process without a connection, which then
// keeps the local behaviour.
VQzRequest* MakeRemoteRequest(CommandCallBlock& ioBlock, int32_t inCode)
{
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database || !database->IsApplicationRemote())
		return nullptr;
	return MakeServerRequest(GetCommandContext(ioBlock), inCode);
}

// Sends the request; its reply stream when it came back with status 0, else null (the
// status in outStatus).
VStream* SendRemoteRequest(VQzRequest& ioRequest, int16_t& outStatus)
{
	ioRequest.Send();
	outStatus = ioRequest.GetErrorCode();
	return outStatus == 0 ? ioRequest.GetReplyStream() : nullptr;
}

// The network errors of a request whose connection was lost, refused or timed out.
constexpr int16_t kFirstNetworkError = -10001;
constexpr int16_t kLastNetworkError = -10099;

// Sends a request whose answer the command returns: its reply stream, or null, so that no
// failure passes for a count of 0. A connection lost or timed out stops the calling code, as
// a failed request stops it (the application tells the user of the lost server once, whatever
// the requests that failed); any other failure (the server refused) is raised as the error.
VStream* SendAnsweringRequest(CommandCallBlock& ioBlock, VQzRequest& ioRequest)
{
	int16_t status = 0;
	VStream* reply = SendRemoteRequest(ioRequest, status);
	if (status <= kFirstNetworkError && status >= kLastNetworkError) {
		if (VDBLanguageContext* context = GetCommandContext(ioBlock))
			context->BeginAbort(false);
	} else if (status != 0) {
		RaiseCommandError(status, ioBlock);
	}
	return reply;
}

void CountUserProcesses(CommandCallBlock& ioBlock)
{
	if (VRefPtr<VQzRequest> request(MakeRemoteRequest(ioBlock, kRequestCountUserProcesses), false); request) {
		VStream* reply = SendAnsweringRequest(ioBlock, *request);
		SetResultLong(ioBlock, reply ? reply->GetWord() : 0);
		return;
	}
	SetResultLong(ioBlock, ::CountUserProcesses());
}

// Without a server there is one user.
void CountUsers(CommandCallBlock& ioBlock)
{
	if (VRefPtr<VQzRequest> request(MakeRemoteRequest(ioBlock, kRequestCountUsers), false); request) {
		VStream* reply = SendAnsweringRequest(ioBlock, *request);
		SetResultLong(ioBlock, reply ? reply->GetLong() : 0);
		return;
	}
	SetResultLong(ioBlock, 1);
}

// Name; with a second parameter on a remote database the server's process of that name,
// negated.
void FindProcessNumberByName(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (ioBlock.count >= 2) {
		if (VRefPtr<VQzRequest> request(MakeRemoteRequest(ioBlock, kRequestFindServerProcess), false); request) {
			VStream* output = request->GetOutputStream();
			VStream* reply = nullptr;
			if (!output || output->PutValue(name, false) != VE_OK)
				RaiseCommandError(kErrorMemoryFull, ioBlock);
			else
				reply = SendAnsweringRequest(ioBlock, *request);
			SetResultLong(ioBlock, reply ? -sLONG(reply->GetWord()) : 0);
			return;
		}
	}
	SetResultLong(ioBlock, FindProcessByName(name));
}

constexpr sLONG kProcessStateUnknown = -100;
constexpr sLONG kProcessStateEnded = -1;

// A live process's state; -1 for an ended one within the count, -100 beyond it.
sLONG GetProcessStateOf(sLONG inNumber, VRefPtr<VQzTask>& outProcess)
{
	if (inNumber < 1)
		return kProcessStateUnknown;
	outProcess.Adopt(FindProcessByNumber(inNumber));
	if (outProcess)
		return MapTaskStateToProcessState(outProcess->GetTask()->GetUserState());
	return inNumber <= CountProcesses() ? kProcessStateEnded : kProcessStateUnknown;
}

void GetProcessState(CommandCallBlock& ioBlock)
{
	VRefPtr<VQzTask> process;
	SetResultLong(ioBlock, GetProcessStateOf(GetParamLong(ioBlock, 1), process));
}

// Number; name, state, time in ticks; optional visible flags (a boolean, or a long of bit 0
// visible and bit 1 preemptive), unique ID and origin.
void GetProcessProperties(CommandCallBlock& ioBlock)
{
	const sLONG number = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VQzTask> process;
	const sLONG state = GetProcessStateOf(number, process);
	VString name;
	sLONG time = 0;
	bool visible = false;
	bool preemptive = false;
	sLONG uniqueID = 0;
	if (process) {
		process->GetName(name);
		Real user = 0, system = 0;
		process->GetTask()->GetCPUTimes(user, system);
		double ticks = (user + system) * 60.0;
		time = std::isfinite(ticks) && ticks > 0 ? sLONG(std::min(ticks, double(std::numeric_limits<sLONG>::max()))) : 0;
		visible = !process->IsHidden();
		preemptive = process->IsPreemptive();
		uniqueID = process->GetUniqueID();
	} else if (state == kProcessStateEnded) {
		GetProcessName(number, name);
		visible = true;
	}
	SetParamString(ioBlock, 2, name);
	SetParamLong(ioBlock, 3, state);
	SetParamLong(ioBlock, 4, time);
	if (ioBlock.count >= 5) {
		if (GetParamKind(ioBlock, 5) == lkBoolean)
			SetParamBoolean(ioBlock, 5, visible);
		else
			SetParamLong(ioBlock, 5, (visible ? 1 : 0) | (preemptive ? 2 : 0));
	}
	if (ioBlock.count >= 6)
		SetParamLong(ioBlock, 6, uniqueID);
	if (ioBlock.count >= 7)
		SetParamLong(ioBlock, 7, process ? process->GetType() : 0);
}

// {"processes": [...]}; an option other than 0 or 1 gives a null object.
void GetProcessListObject(CommandCallBlock& ioBlock)
{
	if (ioBlock.count >= 1) {
		sLONG option = GetParamLong(ioBlock, 1);
		if (HasPendingLanguageError(ioBlock))
			return;
		if (option != 0 && option != 1) {
			SetResultObject(ioBlock, nullptr);
			return;
		}
	}
	VRefPtr<VJSONArray> list(GetProcessesAsJSON(), false);
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	result->SetProperty(VString("processes"), VJSONValue(list.Get()));
	SetResultObject(ioBlock, result.Get());
}

// Window levels the front-most queries read: documents (1), modal forms (4), palettes (3).
constexpr sLONG kDocumentWindowLevel = 1;
constexpr sLONG kModalWindowLevel = 4;
constexpr sLONG kPaletteWindowLevel = 3;

// With "*" the front document window's process, without the front window's that is no
// palette; -1 when there is none.
void GetFrontmostProcess(CommandCallBlock& ioBlock)
{
	const bool documents = ioBlock.count >= 1;
	sLONG result = -1;
	if (VQzWindowManager* manager = VQzWindowManager::GetApplicationManager()) {
		for (VWindow* window : VWindowMgr::Get().GetWindows()) {
			VQzWindowState* state = window->IsVisible() ? manager->GetWindowState(window) : nullptr;
			if (!state)
				continue;
			const sLONG level = state->GetLevel();
			if (documents ? (level == kDocumentWindowLevel || level == kModalWindowLevel) : level != kPaletteWindowLevel) {
				result = state->GetProcess();
				break;
			}
		}
	}
	SetResultLong(ioBlock, result);
}

// --- Acting on processes

void PauseProcess(CommandCallBlock& ioBlock)
{
	sLONG number = GetParamLong(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		::PauseProcess(number);
}

void ResumeProcess(CommandCallBlock& ioBlock)
{
	sLONG number = GetParamLong(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		::ResumeProcess(number);
}

// Number; ticks. A positive delay waits (letting the others run); 0 yields, or resumes
// another process; a negative one does nothing.
void DelayProcess(CommandCallBlock& ioBlock)
{
	const sLONG number = GetParamLong(ioBlock, 1);
	const double ticks = GetParamReal(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock) || ticks < 0)
		return;
	const sLONG milliseconds = TicksToMilliseconds(ticks);
	VQzTask* current = GetCurrentProcessContext();
	const bool self = current ? current->GetNumber() == number : number == 0 && VTask::IsCurrentMain();
	if (milliseconds > 0)
		::DelayProcess(number, milliseconds);
	else if (self)
		VTask::YieldNow();
	else
		::ResumeProcess(number);
}

void HideProcess(CommandCallBlock& ioBlock)
{
	sLONG number = GetParamLong(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		(void)::HideProcess(number);
}

void ShowProcess(CommandCallBlock& ioBlock)
{
	sLONG number = GetParamLong(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		::ShowProcess(number);
}

// The windows of the process's window stack come to the front bottom to top, then its other
// windows, each group keeping its order.
void BringProcessToFront(CommandCallBlock& ioBlock)
{
	const sLONG number = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	if (!process || process->IsHidden() || !VQzWindowManager::GetApplicationManager())
		return;
	std::vector<VWindow*> stacked;
	if (VDBLanguageContext* context = process->GetOwnLanguageContext()) {
		VWindowStack* stack = context->GetWindowStack();
		for (size_t index = 0; stack && index < stack->GetCount(); ++index)
			if (VWindow* window = stack->GetEntry(index)->fWindow.Get())
				stacked.push_back(window);
	}
	BringProcessWindowsToFrontInStackOrder(number, stacked);
}

// --- Variables of another process

// Number; pairs of (variable of the target, value or variable of the caller). A variable
// local to the caller's method is only reached in the caller's own process.
// The variables of a server process (its number negated) of a remote application, through
// request 68 or 69: the pairs' variable records (with the values to write) in one block; a
// read's answer brings a status, then a record with each value.
void TransferServerProcessVariables(CommandCallBlock& ioBlock, sLONG inNumber, bool inWrite)
{
	VDBLanguageContext* caller = GetCommandContext(ioBlock);
	const int32_t pairs = (ioBlock.count - 1) / 2;
	VPtrStream block;
	(void)block.OpenWriting();
	block.PutWord(sWORD(inNumber));
	block.PutWord(sWORD(pairs));
	VError err = VE_OK;
	for (int32_t k = 1; k <= pairs && err == VE_OK; ++k) {
		VariableDescriptor descriptor;
		if (!GetParamVariableDescriptor(ioBlock, 2 * k, descriptor, true))
			return;
		if (inWrite) {
			StParamValue value(ioBlock, 2 * k + 1);
			err = value.GetReadResult() == 0 ? WriteVariableToHandleStream(block, descriptor, &value.Get(), caller) : VE_INVALID_PARAMETER;
		} else {
			err = WriteVariableToHandleStream(block, descriptor, nullptr, caller);
		}
	}
	(void)block.CloseWriting();
	VRefPtr<VQzRequest> request(err == VE_OK ? MakeRemoteRequest(ioBlock, inWrite ? kRequestSetServerProcessVariables : kRequestGetServerProcessVariables) : nullptr, false);
	VStream* output = request ? request->GetOutputStream() : nullptr;
	VString component;
	if (VQzDatabase* database = GetCallingDatabase(ioBlock))
		database->GetComponentName(component);
	// The transfer's text, as the local transfer reports it.
	constexpr int32_t kTransferTextIndex = 29;
	if (!output || component.WriteToStream(output) != VE_OK || output->PutLong(sLONG(block.GetDataSize())) != VE_OK || output->PutData(block.GetDataPtr(), block.GetDataSize()) != VE_OK) {
		ReportDataSourceError(ioBlock.frame, -108, lkUndefined, kTransferTextIndex);
		return;
	}
	int16_t status = 0;
	VStream* reply = SendRemoteRequest(*request, status);
	if (status != 0) {
		ReportDataSourceError(ioBlock.frame, status, lkUndefined, kTransferTextIndex);
		return;
	}
	if (inWrite || !reply)
		return;
	sLONG length = reply->GetLong();
	if (reply->GetLastError() != VE_OK || length < 2 || reply->GetAvailableBytes() < length || reply->GetWord() != 0)
		return;
	for (int32_t k = 1; k <= pairs; ++k) {
		VariableDescriptor descriptor;
		StLanguageValue value;
		VRefPtr<VDataSource> local(GetParamDataSource(ioBlock, 2 * k + 1, false), false);
		if (!ReadParameterFromHandleStream(*reply, descriptor, &value.Get(), caller) || !local)
			break;
		(void)local->SetValue(*value, VDataSource::kHandOver);
	}
}

void TransferProcessVariables(CommandCallBlock& ioBlock, bool inWrite)
{
	sLONG number = GetParamInteger(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (number < 0 && database && database->IsApplicationRemote()) {
		TransferServerProcessVariables(ioBlock, -number, inWrite);
		return;
	}
	if (number < 0)
		number = -number;
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	VDBLanguageContext* caller = GetCommandContext(ioBlock);
	// The calling process's variables are those of the context its code runs in.
	VDBLanguageContext* target = !process ? nullptr : process.Get() == GetCurrentProcessContext() ? caller : process->GetOwnLanguageContext();
	if (!target)
		return;
	int32_t code = 0;
	for (int32_t k = 1; 2 * k + 1 <= ioBlock.count && code == 0 && !HasPendingLanguageError(ioBlock); ++k) {
		VariableDescriptor descriptor;
		if (!GetParamVariableDescriptor(ioBlock, 2 * k, descriptor, true) || (descriptor.fScope == 0 && target != caller)) {
			code = -1;
			break;
		}
		VRefPtr<VDataSource_variable> remote(new VDataSource_variable(target, descriptor.fScope, descriptor.fName, VDataSource::kConvert, descriptor.fIndex1, descriptor.fIndex2), false);
		StLanguageValue copy;
		if (inWrite) {
			StParamValue value(ioBlock, 2 * k + 1);
			code = value.GetReadResult();
			if (code == 0)
				code = DeepCopyLanguageValue(value.Get(), *copy, 0) ? remote->SetValue(*copy, VDataSource::kHandOver) : -108;
		} else {
			StLanguageValue read;
			code = remote->GetValue(*read);
			if (code == 0) {
				VRefPtr<VDataSource> local(GetParamDataSource(ioBlock, 2 * k + 1, false), false);
				if (!local)
					code = -1;
				else
					code = DeepCopyLanguageValue(*read, *copy, 0) ? local->SetValue(*copy, VDataSource::kHandOver) : -108;
			}
		}
	}
	constexpr uint8_t kAnyKind = lkUndefined;
	constexpr int32_t kTransferTextIndex = 29;
	if (code != 0 && (inWrite || code != -1))
		ReportDataSourceError(ioBlock.frame, code == -1 ? 48 : code, kAnyKind, kTransferTextIndex);
}

void SetProcessVariables(CommandCallBlock& ioBlock)
{
	TransferProcessVariables(ioBlock, true);
}

void GetProcessVariables(CommandCallBlock& ioBlock)
{
	TransferProcessVariables(ioBlock, false);
}

// --- Semaphores, on the calling code's root, owned by the current process's number

VQzSemaphoreList* GetCommandSemaphores(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
	if (!root)
		return nullptr;
	root->CreateSemaphoreList();
	return root->GetSemaphoreList();
}

sLONG GetSemaphoreKey()
{
	VQzTask* process = GetCurrentProcessContext();
	return process ? process->GetNumber() : 0;
}

// Name; optional wait in ticks. True when the semaphore could not be taken.
void TakeSemaphore(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	const double ticks = ioBlock.count >= 2 ? double(GetParamLong(ioBlock, 2)) : 0;
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzSemaphoreList* list = GetCommandSemaphores(ioBlock);
	bool taken = false;
	if (list) {
		const sLONG milliseconds = TicksToMilliseconds(ticks);
		taken = milliseconds > 0 ? list->LockWithTimeout(name, GetSemaphoreKey(), milliseconds) : list->TryLock(name, GetSemaphoreKey());
	}
	SetResultBoolean(ioBlock, !taken);
}

void ClearSemaphore(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (VQzSemaphoreList* list = GetCommandSemaphores(ioBlock))
		(void)list->Clear(name, GetSemaphoreKey());
}

void TestSemaphore(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	sLONG owner = 0;
	VQzSemaphoreList* list = GetCommandSemaphores(ioBlock);
	SetResultBoolean(ioBlock, list && list->Test(name, owner) && owner != 0);
}

// --- Client commands: without a server each keeps its local behaviour

// Runs the method in a new local process, as process_start does; on a remote application in
// a new process on the server (request 65), whose number is answered negated.
void ExecuteOnServer(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database || !database->IsApplicationRemote()) {
		StartNewProcess(ioBlock);
		return;
	}
	VString method, name;
	GetParamString(ioBlock, 1, method);
	const sLONG stack = GetParamLong(ioBlock, 2);
	bool unique = false;
	VDBLanguageContext* caller = GetCommandContext(ioBlock);
	VPtrStream values;
	(void)values.OpenWriting();
	sWORD count = 0;
	VError err = VE_OK;
	if (ioBlock.count >= 3) {
		if (IsStarParam(ioBlock, 3))
			unique = true;
		else
			GetParamString(ioBlock, 3, name);
		for (int32_t n = 4; !unique && n <= ioBlock.count && err == VE_OK; ++n) {
			if (IsStarParam(ioBlock, n)) {
				unique = true;
				continue;
			}
			VariableDescriptor anonymous;
			anonymous.fScope = kAnonymousValueRecord;
			StParamValue value(ioBlock, n);
			err = value.GetReadResult() == 0 ? WriteVariableToHandleStream(values, anonymous, &value.Get(), caller) : VE_INVALID_PARAMETER;
			++count;
		}
	}
	(void)values.CloseWriting();
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VQzRequest> request(err == VE_OK ? MakeProcessServerRequest(caller, kRequestStartServerProcess) : nullptr, false);
	VStream* output = request ? request->GetOutputStream() : nullptr;
	if (!output) {
		SetResultLong(ioBlock, 0);
		return;
	}
	(void)method.WriteToStream(output);
	(void)name.WriteToStream(output);
	output->PutLong(stack);
	output->PutLong(1);
	output->PutWord(count);
	output->PutByte(unique ? 1 : 0);
	output->PutLong(sLONG(values.GetDataSize()));
	if (values.GetDataSize() > 0)
		(void)output->PutData(values.GetDataPtr(), values.GetDataSize());
	int16_t status = 0;
	VStream* reply = output->GetLastError() == VE_OK ? SendRemoteRequest(*request, status) : nullptr;
	sLONG number = reply ? reply->GetLong() : 0;
	if (status != 0)
		RaiseCommandError(status, ioBlock);
	SetResultLong(ioBlock, reply && reply->GetLastError() == VE_OK ? -number : 0);
}

// Client name; method name; the call's values. Locally nothing is asked: not done.
void ExecuteOnClient(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database || !database->IsApplicationRemote()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString client, method;
	GetParamString(ioBlock, 1, client);
	GetParamString(ioBlock, 2, method);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* caller = GetCommandContext(ioBlock);
	VPtrStream values;
	(void)values.OpenWriting();
	for (int32_t n = 3; n <= ioBlock.count; ++n) {
		VariableDescriptor anonymous;
		anonymous.fScope = kAnonymousValueRecord;
		StParamValue value(ioBlock, n);
		// A value that cannot be written stops the call.
		if (value.GetReadResult() != 0 || WriteVariableToHandleStream(values, anonymous, &value.Get(), caller) != VE_OK) {
			(void)values.CloseWriting();
			SetSuccessFlag(ioBlock, 0);
			return;
		}
	}
	(void)values.CloseWriting();
	VRefPtr<VQzRequest> request(MakeRemoteRequest(ioBlock, kRequestExecuteOnClient), false);
	VStream* output = request ? request->GetOutputStream() : nullptr;
	if (!output) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString user, host;
	VSystem::GetLoginUserName(user);
	VSystem::GetHostName(host);
	(void)output->PutValue(client, false);
	(void)output->PutValue(method, false);
	output->PutLong(sLONG(std::max<int32_t>(ioBlock.count - 2, 0)));
	output->PutLong(sLONG(values.GetDataSize()));
	if (values.GetDataSize() > 0)
		(void)output->PutData(values.GetDataPtr(), values.GetDataSize());
	(void)output->PutValue(user + VString("@") + host, false);
	(void)output->PutValue(VString(GetFirstLocalAddress()), false);
	int16_t status = -1;
	if (output->GetLastError() == VE_OK)
		(void)SendRemoteRequest(*request, status);
	SetSuccessFlag(ioBlock, status == 0 ? 1 : 0);
}

// Optional name; optional period in seconds or `*`; optional `*`: the client registers for
// client-to-client calls, "$" before its name with the `*` (a local registration). Only a
// remote application registers. The polling period is not kept: the registration process
// waits on the server's notices.
void RegisterClient(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database || !database->IsApplicationRemote())
		return;
	VString name;
	if (ioBlock.count >= 1)
		GetParamString(ioBlock, 1, name);
	const bool local = (ioBlock.count == 2 && IsStarParam(ioBlock, 2)) || (ioBlock.count >= 3 && IsStarParam(ioBlock, 3));
	if (ioBlock.count == 2 && !local)
		(void)GetParamLong(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	SetSuccessFlag(ioBlock, VClientToClientRemote::Get().Register(ioBlock.count >= 1 ? &name : nullptr, local) ? 1 : 0);
}

// Stops the client's registration process and waits for its end: done when one ran.
void UnregisterClient(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (database && database->IsApplicationRemote())
		SetSuccessFlag(ioBlock, VClientToClientRemote::Get().Unregister() ? 1 : 0);
}

// Text array (out); long array (out): the clients the server lists.
void GetRegisteredClients(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database || !database->IsApplicationRemote())
		return;
	bool done = false;
	if (VRefPtr<VQzRequest> request(MakeRemoteRequest(ioBlock, kRequestListClients), false); request) {
		int16_t status = 0;
		if (VStream* reply = SendRemoteRequest(*request, status))
			done = ReadClientListAnswer(ioBlock, *reply);
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

} // namespace

bool ReadClientListAnswer(CommandCallBlock& ioBlock, VStream& inAnswer)
{
	VRefPtr<VDataSource> nameSource(GetParamDataSource(ioBlock, 1, false), false);
	VRefPtr<VDataSource> numberSource(nameSource ? GetParamDataSource(ioBlock, 2, false) : nullptr, false);
	if (!numberSource)
		return false;
	VDataSource_array_link names(nameSource.Get());
	VDataSource_array_link numbers(numberSource.Get());
	if (names.Resize(0, lkUnicodeText, 0, true) != 0 || numbers.Resize(0, lkLongInteger, 0, true) != 0)
		return false;
	uBYTE more = 0;
	while (inAnswer.GetByte(more) == VE_OK && more == 1) {
		VString name;
		sLONG number = 0;
		if (inAnswer.GetValue(name) != VE_OK || inAnswer.GetLong(number) != VE_OK)
			break;
		if (names.AppendString(name) != 0 || numbers.AppendNumber(number) != 0)
			break;
	}
	return true;
}

VMessage_CallForm::VMessage_CallForm(sLONG inWindowReference, VQzWorkerMessage* inMessage)
	: fWindowReference(inWindowReference)
	, fMessage(inMessage)
{
	if (fMessage)
		fMessage->Retain();
}

VMessage_CallForm::~VMessage_CallForm()
{
	if (fMessage)
		fMessage->Release();
}

void VMessage_CallForm::DoExecute()
{
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	VWindow* window = manager ? manager->GetWindowOfReference(fWindowReference) : nullptr;
	if (VQzFormRecord* form = window ? manager->GetFormContext(window) : nullptr)
		form->AppendPendingCall(fMessage);
}

void DeliverCallToForm(VQzWindowManager& inManager, sLONG inWindowReference, VQzWorkerMessage* inMessage, VWindowStack* inStack, bool inLocal)
{
	if (!inMessage)
		return;
	if (!inLocal) {
		VRefPtr<VMessage_CallForm> post(new VMessage_CallForm(inWindowReference, inMessage), false);
		(void)post->PostTo(VTask::GetMain());
		return;
	}
	VWindow* window = inManager.GetWindowOfReference(inWindowReference);
	if (!window || !VWindowMgr::Get().IsWindow(window))
		return;
	if (VQzFormRecord* form = inManager.GetFormContext(window))
		form->AppendPendingCall(inMessage);
	else if (inStack && inStack->GetFrontWindow() == window)
		inStack->AppendToTopEntry(window, inMessage);
}

const CommandRow kProcessRows[] = {
	{ 317, &StartNewProcess, kCommandPreemptive },
	{ 322, &GetCurrentProcess, kCommandPreemptive | kCommandSideEffectFree },
	{ 1391, &PostCallToForm, kCommandPreemptive | kCommandDirectBody },
	{ 1389, &PostCallToWorker, kCommandPreemptive | kCommandDirectBody },
	{ 1390, &KillWorker, kCommandPreemptive },
	{ 373, &ExecuteOnServer, 0 },
	{ 651, &ExecuteOnClient, 0 },
	{ 648, &RegisterClient, 0 },
	{ 649, &UnregisterClient, 0 },
	{ 650, &GetRegisteredClients, 0 },
	{ 1392, &GetCurrentTaskName, kCommandPreemptive },
	{ 672, &IsProcessAborting, kCommandPreemptive },
	{ 335, &CountTasks, kCommandPreemptive | kCommandSideEffectFree },
	{ 343, &CountUserProcesses, kCommandSideEffectFree },
	{ 342, &CountUsers, kCommandSideEffectFree },
	{ 372, &FindProcessNumberByName, kCommandPreemptive | kCommandSideEffectFree },
	{ 330, &GetProcessState, kCommandSideEffectFree },
	{ 336, &GetProcessProperties, kCommandPreemptive },
	{ 1495, &GetProcessListObject, kCommandPreemptive },
	{ 327, &GetFrontmostProcess, kCommandSideEffectFree },
	{ 319, &PauseProcess, kCommandPreemptive },
	{ 320, &ResumeProcess, kCommandPreemptive },
	{ 323, &DelayProcess, kCommandPreemptive | kCommandDirectBody },
	{ 324, &HideProcess, 0 },
	{ 325, &ShowProcess, 0 },
	{ 326, &BringProcessToFront, 0 },
	{ 370, &SetProcessVariables, 0 },
	{ 635, &SetProcessVariables, 0 },
	{ 371, &GetProcessVariables, 0 },
	{ 143, &TakeSemaphore, kCommandPreemptive },
	{ 144, &ClearSemaphore, kCommandPreemptive | kCommandDirectBody },
	{ 652, &TestSemaphore, kCommandPreemptive },
	{ 190, &EventCallMethodSet, 0 },
	{ 705, &EventCallMethodGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ProcessCommands, kProcessRows);

