#include "database/application/VBridgeMethods.h"

#include "database/application/DatabaseLanguage.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "database/application/WorkerMethodRuns.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueHooks.h"
#include "values/_qzMethodRunner.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/VBridgeMethodCall.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/memory/MemHandleRooms.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/windows/ModelessFormSeams.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

using namespace ulmo;

VLanguageBridgeMethods& VLanguageBridgeMethods::Get()
{
	static VLanguageBridgeMethods methods;
	return methods;
}

uint8_t VLanguageBridgeMethods::MapResultKind(sWORD inEngineKind)
{
	switch (inEngineKind) {
		case 1:
			return 6;
		case 2:
		case 3:
			return 8;
		case 4:
		case 5:
			return 9;
		case 6:
		case 7:
			return 1;
		case 8:
			return 4;
		case 9:
			return 11;
		case 10:
			return 33;
		case 11:
			return 30;
		case 14:
			return 2;
		default:
			return 12;
	}
}

bool VLanguageBridgeMethods::HasDatabaseMethod(sWORD inSlot)
{
	_qzMethodRunner runner;
	return inSlot > 0 && runner.SetDatabaseMethod(uint16_t(inSlot));
}

VError VLanguageBridgeMethods::RunCall(VBridgeMethodCall& ioCall, bool inBypass)
{
	_qzMethodRunner runner(ioCall.fComponentName ? *ioCall.fComponentName : VString());
	if (ioCall.fDatabaseMethod < 0) {
		if (!ioCall.fMethodName || !runner.SetMethodName(*ioCall.fMethodName))
			return kBridgeNoSuchMethod;
		auto* method = dynamic_cast<VMethodInfo_resource*>(runner.GetMethod());
		if (!inBypass && !(method && (method->IsPublishedSql() || method->IsPublishedWeb())))
			return kBridgeMethodNotPublished;
	} else if (!runner.SetDatabaseMethod(uint16_t(ioCall.fDatabaseMethod)))
		return kBridgeNoSuchMethod;

	const size_t count = ioCall.fParameters ? ioCall.fParameters->size() : 0;
	VLanguageParameterList parameters(int32_t(count + 1), MapResultKind(ioCall.fResultKind));
	for (size_t i = 0; i < count; ++i) {
		const VValueSingle* value = (*ioCall.fParameters)[i];
		if (!value)
			return kBridgeBadParameter; // nothing runs
		if (VError err = parameters.SetVValue(int32_t(i + 1), *value); err != 0)
			return err;
	}

	// The context the method runs in: the caller's, or the serving process's own.
	VDBLanguageContext* context = GetLanguageMethodDatabases().GetDatabaseLanguageContext(GetHostDatabaseForMethods());
	bool ran = runner.Run(parameters);
	IDatabaseLanguage& language = GetDatabaseLanguage();
	int16_t pending = context ? language.GetLanguageErrorCode(context) : 0;
	if (pending != 0) {
		// Every error the method raised fails the call, and its text goes with it: a call
		// that failed is never answered as a success.
		VErrorBase* last = VErrorTaskContext::GetCurrent()->GetContext()->GetLast();
		if (VErrorContext* errors = last ? nullptr : language.GetLastErrors(context))
			last = errors->GetLast();
		if (last)
			last->GetErrorDescription(ioCall.fErrorText);
		GetRuntimeLanguage().SetLanguageErrorCode(context, 0);
		// The error as the method raised it (a thrown 77 of the application's component is
		// that, not the -1 the language keeps for errors of other components).
		return last && last->GetError() != 0 ? last->GetError() : MakeLanguageError(pending);
	}
	if (!ran)
		return kBridgeMethodNotRun;
	VValueSingle* result = nullptr;
	if (const LanguageValue* cell = parameters.GetCell(0); cell && MakeVValueFromLanguageValue(*cell, &result) == 0)
		ioCall.fResult = result;
	return 0;
}

// --- Worker calls

VQzMethodWorkerMessage::VQzMethodWorkerMessage(VQzDatabase* inDatabase, sWORD inSlot)
	: fDatabase(inDatabase)
	, fSlot(inSlot)
	, fParameters(1, lkUndefined)
{}

VQzMethodWorkerMessage::VQzMethodWorkerMessage(IRefCountable* inMethod, VLanguageParameterList& ioParameters, bool inDebug)
	: VQzWorkerMessage(inDebug)
	, fDatabase(nullptr)
	, fMethod(inMethod)
{
	if (auto* method = dynamic_cast<VMethodInfo_resource*>(inMethod))
		fDatabase = method->GetDatabase();
	fParameters.Swap(ioParameters);
}

VQzMethodWorkerMessage::VQzMethodWorkerMessage(VMethodInfo_resource* inMethod, VLanguageParameterList& ioParameters, bool inDebug, VCodeDescriptor* inDescriptor)
	: VQzWorkerMessage(inDebug)
	, fDatabase(inMethod ? inMethod->GetDatabase() : nullptr)
	, fMethod(inMethod)
	, fMethodInfo(inDescriptor ? inMethod : nullptr)
	, fDescriptor(inDescriptor)
{
	fParameters.Swap(ioParameters);
}

const char VQzMethodWorkerMessage::sReusableKind = 0;

namespace {
// Where the room for a reusable message's cells begins, past the object.
constexpr size_t kRoomOffset = (sizeof(VQzMethodWorkerMessage) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
} // namespace

VQzMethodWorkerMessage* VQzMethodWorkerMessage::NewReusable(int32_t inCells)
{
	// Calls of many parameters make their block apart, as a list does.
	constexpr int32_t kMaxRoomCells = 4;
	const int32_t cells = std::clamp(inCells, 1, kMaxRoomCells);
	const size_t room = size_t(MemHandleRoomSize(cells * int32_t(sizeof(LanguageValue))));
	void* memory = ::operator new(kRoomOffset + room);
	auto* message = new (memory) VQzMethodWorkerMessage();
	message->fReusable = true;
	message->SetReuseKind(&sReusableKind);
	message->fRoomCells = cells;
	message->fRoomBytes = kRoomOffset + room;
	(void)message->fParameters.PlaceInRoom(static_cast<char*>(memory) + kRoomOffset, cells, lkUndefined);
	return message;
}

void VQzMethodWorkerMessage::SetCall(IRefCountable* inMethod, bool inDebug)
{
	SetDebug(inDebug);
	fMethod.Set(inMethod);
	auto* method = dynamic_cast<VMethodInfo_resource*>(inMethod);
	fDatabase = method ? method->GetDatabase() : nullptr;
	fMethodInfo = nullptr;
	fDescriptor = nullptr;
	fSlot = 0;
}

void VQzMethodWorkerMessage::SetOtherCall(VMethodInfo_resource* inMethod, bool inDebug, VCodeDescriptor* inDescriptor)
{
	SetDebug(inDebug);
	// A spare whose last call named the same method keeps holding it.
	if (fMethod.Get() != inMethod)
		fMethod.Set(inMethod);
	fDatabase = inMethod ? inMethod->GetDatabase() : nullptr;
	fMethodInfo = inDescriptor ? inMethod : nullptr;
	if (fDescriptor.Get() != inDescriptor)
		fDescriptor.Set(inDescriptor);
	fSlot = 0;
}

VQzMethodWorkerMessage::~VQzMethodWorkerMessage() { DropRowCalls(); }

bool VQzMethodWorkerMessage::GrowRow(size_t inCells)
{
	// Doubled up to the bound: under the queue's lock, and rarely once the spares serve.
	const size_t room = std::max(inCells, std::min(size_t(fRowRoom) * 2 + 4, kMaxRowBytes / sizeof(LanguageValue)));
	std::unique_ptr<LanguageValue[]> block(new (std::nothrow) LanguageValue[room]);
	if (!block)
		return false;
	const size_t used = size_t(fRowCalls) * (size_t(fRowCellsPerCall) + 1);
	for (size_t n = 0; n < used; ++n)
		MoveCellValue(fRow[n], block[n]);
	fRow = std::move(block);
	fRowRoom = uint32_t(room);
	return true;
}

bool VQzMethodWorkerMessage::MakeRowRoom(size_t inStride)
{
	if (fRowCalls >= kMaxRowCalls)
		return false;
	const size_t used = size_t(fRowCalls) * inStride;
	const size_t needed = used + inStride;
	if (needed > fRowRoom && (needed * sizeof(LanguageValue) > kMaxRowBytes || !GrowRow(needed)))
		return false;
	fRowWrite = fRow.get() + used;
	fRowLast = fRow.get() + (std::min(size_t(fRowRoom) / inStride, size_t(kMaxRowCalls)) - 1) * inStride;
	return true;
}

bool VQzMethodWorkerMessage::LoadResizedRowCall()
{
	fParameters.ClearValues();
	const int32_t count = fRowCellsPerCall;
	if (!fParameters.ResetEmpty(count + 1, lkUndefined))
		return false;
	auto* cells = reinterpret_cast<LanguageValue*>(*fParameters.GetCells());
	LanguageValue* from = RowRecord(fRowNext - 1) + 1;
	for (int32_t n = 0; n < count; ++n)
		MoveCellValue(from[n], cells[n + 1]);
	return true;
}

void VQzMethodWorkerMessage::DropRowCalls()
{
	// The calls loaded left their records empty.
	const size_t stride = size_t(fRowCellsPerCall) + 1;
	const size_t first = fRowNext > 1 ? size_t(fRowNext - 1) * stride : 0;
	const size_t end = size_t(fRowCalls) * stride;
	for (size_t n = first; n < end; ++n)
		if (!IsValueInCellKind(fRow[n].fKind))
			ClearLanguageValue(fRow[n]);
	fRowCalls = 0;
	fRowNext = 0;
	fRowWrite = fRowLast = nullptr;
	SetCallsLeft(0);
}

size_t VQzMethodWorkerMessage::Recycle()
{
	// Larger blocks are not kept: a spare holds at most this many cells' memory.
	constexpr int32_t kMaxKeptCells = 4;
	const int32_t count = fParameters.GetCount();
	if (!fReusable || count > kMaxKeptCells)
		return 0;
	// Objects, texts and pointers the call held go now, not with a later call. The method
	// and its descriptor stay for the next call, which most often names them again; the
	// worker's spares go with the worker, or once it waited with nothing queued.
	fParameters.ClearValues();
	if (fRowCalls != 0)
		DropRowCalls();
	SetDebug(false);
	fSlot = 0;
	// A row's block stays for the next row.
	const size_t rowBytes = size_t(fRowRoom) * sizeof(LanguageValue);
	// Grown past the room, the block lives apart and the room stays.
	if (count <= fRoomCells)
		return fRoomBytes + rowBytes;
	return fRoomBytes + rowBytes + size_t(MemHandleRoomSize(count * int32_t(sizeof(LanguageValue))));
}

// Inline in both callers: a row's calls go through it one after the other; what a failed
// call does is apart.
[[gnu::always_inline]] inline sWORD VQzMethodWorkerMessage::RunCall(VDBLanguageContext* inContext, VKeptMethodRun* ioKept)
{
	if (!inContext)
		return kErrorNoMethod;
	// Cell 0 receives the result: a list given without one gets it.
	if (fParameters.GetCount() < 1) [[unlikely]] {
		VLanguageParameterList result(1, lkUndefined);
		fParameters.Swap(result);
	}
	MemHandle cells = fParameters.GetCells();
	const int32_t count = fParameters.GetCount() - 1;
	LockMemHandleInLine(cells);
	int16_t code = 0;
	IWorkerMethodRuns& runs = GetWorkerMethodRuns();
	// A method of the list with its descriptor, the usual call, runs without the databases' service.
	if (fMethodInfo && fSlot == 0 && ioKept)
		code = runs.RunKept(*inContext, fMethodInfo, count, reinterpret_cast<LanguageValue**>(cells), fDescriptor.Get(), *ioKept);
	else if (fMethodInfo && fSlot == 0)
		code = runs.RunMethod(*inContext, fMethodInfo, count, reinterpret_cast<LanguageValue**>(cells), fDescriptor.Get());
	else if (fSlot != 0)
		code = LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteDatabaseMethod(fDatabase, inContext, uint16_t(fSlot), count, cells).GetError());
	else
		code = LanguageErrorNumberOf(GetLanguageMethodDatabases().ExecuteMethodByRef(inContext, fMethod.Get(), count, cells, 0).GetError());
	UnlockMemHandleInLine(cells);
	// The forms the method left shown modeless take the process's events until they end.
	ServeModelessFormsIfAny();
	const int16_t* errorCode = nullptr;
	runs.GetErrorStateHolder(*inContext, errorCode);
	int16_t pending = *errorCode;
	if (pending == 0)
		pending = code;
	if (pending == 0) [[likely]]
		return 0;
	return CallFailed(inContext, pending, ioKept);
}

bool VQzMethodWorkerMessage::RowCallFailed(sWORD& outCode)
{
	// Out of memory: the row's calls left go.
	DropRowCalls();
	outCode = kErrorMemoryFull;
	return false;
}

sWORD VQzMethodWorkerMessage::Execute(VDBLanguageContext* inContext, void*)
{
	// A row's calls in order, up to the first that fails.
	sWORD code = 0;
	do {
		if (!StartNextCall(code))
			return code;
		code = RunCall(inContext, nullptr);
	} while (code == 0 && CountCallsLeft() != 0);
	return code;
}

// The message's calls for RunKeptMethodRow: the row's records placed after the current call,
// stepped through by the row itself (IKeptRowCalls) in a window over the row's block; between
// two calls, what RunCall does after a call and the stop check of ExecuteInBatch's loop. The
// list's cells stay locked from one call to the next unless they are made again. Finish tells
// the message where the row stopped.
class VQzMethodWorkerMessage::KeptRowCalls final : public IKeptRowCalls {
public:
	KeptRowCalls(VQzMethodWorkerMessage& ioMessage, VDBLanguageContext* inContext, const VQzWorkerStopCheck& inStop)
		: fMessage(ioMessage)
		, fWindowHandle(nullptr, int32_t((size_t(ioMessage.fRowCellsPerCall) + 1) * sizeof(LanguageValue)))
	{
		fErrors = GetWorkerMethodRuns().GetErrorStateHolder(*inContext, fErrorCode);
		fStop = &inStop;
		Lock();
		// The records of the calls not loaded, of the list's count: the row steps through them.
		if (fMessage.fRowCalls != 0 && fCount == fMessage.fRowCellsPerCall) {
			fInPlace = true;
			fFirstPlaced = fMessage.RowRecord(fMessage.fRowNext - 1);
			fNextPlaced = fFirstPlaced;
			fPlacedEnd = fMessage.RowRecord(fMessage.fRowCalls);
			fWindow = fWindowHandle.Get();
		}
	}
	~KeptRowCalls() { UnlockMemHandleInLine(fLocked); }
	KeptRowCalls(const KeptRowCalls&) = delete;
	KeptRowCalls& operator=(const KeptRowCalls&) = delete;

	bool NextCall(int16_t& ioCode) override
	{
		ServeModelessFormsIfAny();
		int16_t pending = *fErrorCode;
		if (pending == 0)
			pending = ioCode;
		ioCode = pending;
		if (pending != 0 || (fInPlace ? fNextPlaced == fPlacedEnd : fMessage.CountCallsLeft() == 0) || (*fStop)()) [[unlikely]]
			return false;
		if (fInPlace) {
			TakePlaced();
			return true;
		}
		// The method may have left its cells of another count: they are made again.
		const bool remade = fMessage.fParameters.GetCount() != fMessage.fRowCellsPerCall + 1;
		if (remade) [[unlikely]]
			UnlockMemHandleInLine(fLocked);
		sWORD code = 0;
		if (!fMessage.StartNextCall(code)) [[unlikely]] {
			fLoadFailed = true;
			ioCode = code;
			if (remade)
				Lock();
			return false;
		}
		if (remade) [[unlikely]]
			Lock();
		return true;
	}
	// The row ended on a call that could not be loaded: its code is the message's, with no
	// error method's turn.
	bool LoadFailed() const { return fLoadFailed; }
	// The row over, the current call run (inRan) or not: the message counts the placed calls
	// loaded; the current one, placed, lets go of its values once run, else it moves to the
	// list for the general road.
	void Finish(bool inRan)
	{
		if (fNextPlaced == fFirstPlaced)
			return;
		LanguageValue* const current = *fCells;
		auto* cells = reinterpret_cast<LanguageValue*>(*fLocked); // emptied when the first placed call was loaded
		for (int32_t n = 0; n <= fCount; ++n) {
			if (inRan || n == 0) {
				if (!IsValueInCellKind(current[n].fKind)) [[unlikely]]
					ClearLanguageValue(current[n]);
				current[n].fKind = lkUndefined;
			} else
				MoveCellValue(current[n], cells[n]);
		}
		fCells = reinterpret_cast<LanguageValue**>(fLocked);
		fMessage.fRowNext += uint32_t(size_t(fNextPlaced - fFirstPlaced) / (size_t(fCount) + 1));
		fMessage.SetCallsLeft(fMessage.fRowCalls + 1 - fMessage.fRowNext);
		fFirstPlaced = fNextPlaced;
	}

private:
	void Lock()
	{
		fLocked = fMessage.fParameters.GetCells();
		LockMemHandleInLine(fLocked);
		fCells = reinterpret_cast<LanguageValue**>(fLocked);
		fCount = fMessage.fParameters.GetCount() - 1;
	}

	VQzMethodWorkerMessage& fMessage;
	VMemHandleWindow fWindowHandle;
	const int16_t* fErrorCode = nullptr; // fErrors' pending error code
	MemHandle fLocked = nullptr;
	LanguageValue* fFirstPlaced = nullptr; // the first placed call's record
	bool fInPlace = false;
	bool fLoadFailed = false;
};

sWORD VQzMethodWorkerMessage::ExecuteInBatch(VDBLanguageContext* inContext, std::unique_ptr<VQzWorkerBatchState>& ioKept, const VQzWorkerStopCheck& inStop)
{
	sWORD code = 0;
	// Only the usual call keeps anything: a database method, a method without its descriptor
	// or one stopping in the debugger runs as a lone call.
	IWorkerMethodRuns& runs = GetWorkerMethodRuns();
	VKeptMethodRun* const run = inContext && fMethodInfo && fSlot == 0 && !IsDebug() ? runs.TakeKeptRun(ioKept) : nullptr;
	if (!run) {
		ioKept.reset();
		do {
			if (!StartNextCall(code))
				return code;
			code = RunCall(inContext, nullptr);
		} while (code == 0 && CountCallsLeft() != 0 && !inStop());
		return code;
	}
	// A row's calls share the kept run: a failed call clears it, the next sets it up again.
	do {
		if (!StartNextCall(code)) [[unlikely]]
			return code;
		if (runs.IsKeptFor(*run, fMethodInfo, fDescriptor.Get(), inContext) && fParameters.GetCount() >= 1) [[likely]] {
			// The calls from here on go through the kept run, armed once for them, while they
			// succeed and the loop goes on.
			int16_t rowCode = 0;
			bool ran = false;
			bool loadFailed = false;
			{
				KeptRowCalls calls(*this, inContext, inStop);
				ran = runs.RunKeptRow(fMethodInfo, fDescriptor.Get(), *run, calls, rowCode);
				calls.Finish(ran);
				loadFailed = calls.LoadFailed();
			}
			if (loadFailed) [[unlikely]]
				return rowCode;
			if (ran) {
				code = rowCode == 0 ? 0 : CallFailed(inContext, rowCode, run);
				continue;
			}
			// The current call could not run kept: it runs the general way.
		}
		code = RunCall(inContext, run);
	} while (code == 0 && CountCallsLeft() != 0 && !inStop());
	return code;
}

sWORD VQzMethodWorkerMessage::CallFailed(VDBLanguageContext* inContext, sWORD inPending, VKeptMethodRun* ioKept)
{
	// A failed call's set-up is not the next call's: it starts again from the checks.
	if (ioKept)
		GetWorkerMethodRuns().ClearKeptRun(*ioKept);
	IDatabaseLanguage& language = GetDatabaseLanguage();
	if (language.HasErrorMethod(inContext) && !language.IsAborting(inContext) && fDatabase) {
		fDatabase->RunErrorMethod(inContext, inPending);
		return 0;
	}
	return inPending;
}

sLONG NewMethodProcess(IRefCountable* inMethod, VSize inStackSize, const VString& inName, sLONG inType, sLONG inOptionFlags, VLanguageParameterList& ioParameters, sLONG* outUniqueID, ProcessEntryRoutine inEntry, const VUUID& inLogID)
{
	if (outUniqueID)
		*outUniqueID = 0;
	if (!inMethod)
		return -1;
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(inOptionFlags, GetRuntimeDatabases().GetContextDatabase(nullptr), VUUID(), inLogID), false);
	VRefPtr<VQzWorker> worker(NewOneShotWorker(inName, inMethod), false);
	if (!worker)
		return -1;
	// No debugger asks to stop in the next new process.
	VRefPtr<VQzMethodWorkerMessage> message(new VQzMethodWorkerMessage(inMethod, ioParameters, false), false);
	worker->Post(message.Get());
	VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false);
	ProcessEntryRoutine entry = inEntry ? inEntry : ProcessEntryRoutine(&VQzWorker::RunWorkerProcess);
	return NewProcessWithOptions(entry, inStackSize, inName, inType, options.Get(), token.Get(), worker.Get(), outUniqueID);
}
