#pragma once

// The database object's side of the calls that come from outside threads: project methods
// found by name (the host first, then the components) or database methods by slot, run with
// the call's values in the current process, and the result handed back as a toolkit value.
// Also the calls queued to workers: a method by reference or a database method, with its
// parameters.

#include "database/application/VCodeDescriptor.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VUUID.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/tasks/VQzWorker.h"

#include <cstring>
#include <memory>

class VKeptMethodRun;
class VMethodInfo_resource;
class VQzDatabase;

class VLanguageBridgeMethods : public IBridgeMethods {
public:
	static VLanguageBridgeMethods& Get();

	ulmo::VError RunCall(VBridgeMethodCall& ioCall, bool inBypass) override;
	bool HasDatabaseMethod(ulmo::sWORD inSlot) override;

	// The language type of a result for the engine's value kind.
	static uint8_t MapResultKind(ulmo::sWORD inEngineKind);
};

// A worker's call: a method by reference (retained) or a database-method slot, with its
// parameters, taken over from the caller. The method's code descriptor (retained, may be
// null) is one the worker's runs of the method share.
class VQzMethodWorkerMessage : public VQzWorkerMessage {
public:
	VQzMethodWorkerMessage(VQzDatabase* inDatabase, ulmo::sWORD inSlot);
	VQzMethodWorkerMessage(ulmo::IRefCountable* inMethod, VLanguageParameterList& ioParameters, bool inDebug);
	VQzMethodWorkerMessage(VMethodInfo_resource* inMethod, VLanguageParameterList& ioParameters, bool inDebug, VCodeDescriptor* inDescriptor);
	// A message without a call that its worker may hand back for another (Recycle): set the
	// call and fill the parameters before each post. The block of inCells cells lies in the
	// message's own memory, one allocation for both.
	static VQzMethodWorkerMessage* NewReusable(int32_t inCells);
	// The usual deallocation for messages made with room.
	static void operator delete(void* inMemory) { ::operator delete(inMemory); }
	// The spare as a reusable method call, else null.
	static VQzMethodWorkerMessage* FromSpare(VQzWorkerMessage* inSpare)
	{
		return inSpare && inSpare->GetReuseKind() == &sReusableKind ? static_cast<VQzMethodWorkerMessage*>(inSpare) : nullptr;
	}

	// The call of a method by reference, or of a method of the list with the shared code
	// descriptor (retained, may be null); the parameters are left as they are.
	void SetCall(ulmo::IRefCountable* inMethod, bool inDebug);
	void SetCall(VMethodInfo_resource* inMethod, bool inDebug, VCodeDescriptor* inDescriptor)
	{
		// The usual call names the method and descriptor of the message's last: a recycled
		// message keeps them, with their database.
		if (inDescriptor && fMethodInfo == inMethod && fDescriptor.Get() == inDescriptor && fSlot == 0)
			SetDebug(inDebug);
		else
			SetOtherCall(inMethod, inDebug, inDescriptor);
	}
	VLanguageParameterList& GetParameters() { return fParameters; }

	// A row: the calls after the message's own, of its method and descriptor and as many
	// parameters, each run as a message of its own would run it, each a record of its cells
	// (the result, then the parameters) laid out one after the other. The most a row holds.
	static constexpr uint32_t kMaxRowCalls = 64;
	static constexpr size_t kMaxRowBytes = size_t(64) << 10;
	// Takes the values of inCount cells (moved, the cells left to be dropped unread) as the
	// row's next call when it is a call of this message's method (inMethod with inDescriptor,
	// not stopping in the debugger), of its count, and the row has room; false, the cells
	// left as they are, else. Only under the worker's queue lock while the message waits in
	// its queue (VQzWorker::AppendToOpenRow).
	[[gnu::always_inline]] bool JoinRow(const VMethodInfo_resource* inMethod, const VCodeDescriptor* inDescriptor, LanguageValue* ioCells, int32_t inCount)
	{
		return JoinRow(inMethod, inDescriptor, inCount, [ioCells, inCount](LanguageValue* outCells) __attribute__((always_inline)) {
			for (int32_t n = 0; n < inCount; ++n)
				MoveCellValue(ioCells[n], outCells[n]);
		});
	}
	// The same, the call's inCount cells written by inFill(cells), which must neither fail nor
	// wait.
	template <class Fill>
	[[gnu::always_inline]] bool JoinRow(const VMethodInfo_resource* inMethod, const VCodeDescriptor* inDescriptor, int32_t inCount, Fill&& inFill)
	{
		// Only the usual call of a message not yet served, with its descriptor, joins. A row
		// opens on a message found so: what it calls stays while it waits (only a spare's next
		// call sets it, once its row is dropped), and it is no longer open once the worker
		// takes it, so a call joining an open row only checks what it calls and the room
		// left after the row's cursor.
		const size_t stride = size_t(inCount) + 1;
		if (fRowWrite) [[likely]] {
			if (fDescriptor.Get() != inDescriptor || fMethodInfo != inMethod || fRowCellsPerCall != inCount)
				return false;
			if (fRowWrite > fRowLast && !MakeRowRoom(stride)) [[unlikely]]
				return false;
		} else {
			if (fDescriptor.Get() != inDescriptor || fMethodInfo != inMethod || !inDescriptor || fSlot != 0 || IsDebug() || fRowNext != 0)
				return false;
			if (fParameters.GetCount() != inCount + 1 || inCount < 0)
				return false;
			fRowCellsPerCall = inCount;
			if (!MakeRowRoom(stride))
				return false;
		}
		LanguageValue* const record = fRowWrite;
		fRowWrite = record + stride;
		record[0].fKind = lkUndefined;
		record[0].fMode = 0;
		inFill(record + 1);
		SetCallsLeft(++fRowCalls + 1);
		return true;
	}

	ulmo::sWORD Execute(VDBLanguageContext* inContext, void* inFormContext) override;
	// Consecutive calls of one method of the list with its descriptor keep its run's set-up
	// (VKeptMethodRun) from one call to the next.
	ulmo::sWORD ExecuteInBatch(VDBLanguageContext* inContext, std::unique_ptr<VQzWorkerBatchState>& ioKept, const VQzWorkerStopCheck& inStop) override;
	// A reusable message of no more than a few cells drops its values; it keeps its method
	// for the next call (SetCall). It keeps the message with its room, and the cells' block
	// when it grew out of the room.
	size_t Recycle() override;

	~VQzMethodWorkerMessage() override;

	// A value moved from one cell to another, the source left holding nothing.
	[[gnu::always_inline]] static void MoveCellValue(LanguageValue& ioFrom, LanguageValue& outTo)
	{
		if (IsValueInCellKind(ioFrom.fKind))
			CopyValueInCell(ioFrom, outTo);
		else
			CopyLanguageValue(ioFrom, outTo);
		outTo.fMode = 0;
		ioFrom.fKind = lkUndefined;
	}
	// A value held whole in its cell (IsValueInCellKind) copied, the mode left as it is.
	[[gnu::always_inline]] static void CopyValueInCell(const LanguageValue& inFrom, LanguageValue& outTo)
	{
		// A number, date, time or boolean lies in the payload's first bytes.
		constexpr size_t kInCellBytes = 16;
		std::memcpy(&outTo, &inFrom, kInCellBytes);
	}

private:
	VQzMethodWorkerMessage() noexcept = default;
	// The row's block made to hold inCells cells; false when memory ran out.
	bool GrowRow(size_t inCells);
	// Room for the row's next record of inStride cells, the cursor set on it (the block grown
	// when it must); false when the row is full or memory ran out.
	[[gnu::noinline]] bool MakeRowRoom(size_t inStride);
	// The row's next call into the parameters, the last call's values released; false when
	// memory ran out.
	[[gnu::always_inline]] bool LoadRowCall()
	{
		const int32_t count = fRowCellsPerCall;
		// The method may have left its cells of another count.
		if (fParameters.GetCount() != count + 1) [[unlikely]]
			return LoadResizedRowCall();
		auto* cells = reinterpret_cast<LanguageValue*>(*fParameters.GetCells());
		LanguageValue* from = RowRecord(fRowNext - 1) + 1;
		// The last call's values and result go, as a message of its own would drop them.
		if (!IsValueInCellKind(cells[0].fKind)) [[unlikely]]
			ClearLanguageValue(cells[0]);
		cells[0].fKind = lkUndefined;
		cells[0].fMode = 0;
		for (int32_t n = 0; n < count; ++n) {
			LanguageValue& cell = cells[n + 1];
			if (!IsValueInCellKind(cell.fKind)) [[unlikely]]
				ClearLanguageValue(cell);
			MoveCellValue(from[n], cell);
		}
		return true;
	}
	bool LoadResizedRowCall();
	// The record of the row's call of that index (the message's own call not counted).
	LanguageValue* RowRecord(uint32_t inIndex) const { return fRow.get() + size_t(inIndex) * (size_t(fRowCellsPerCall) + 1); }
	// Releases what the row's calls not run hold; the row is empty after, its block kept.
	void DropRowCalls();
	// Before each call: a row's next call into the parameters (its first is there); false
	// with the code when it could not be.
	[[gnu::always_inline]] bool StartNextCall(ulmo::sWORD& outCode)
	{
		outCode = 0;
		if (fRowCalls == 0)
			return true;
		if (fRowNext != 0 && !LoadRowCall()) [[unlikely]]
			return RowCallFailed(outCode);
		++fRowNext;
		SetCallsLeft(fRowCalls + 1 - fRowNext);
		return true;
	}
	[[gnu::noinline]] bool RowCallFailed(ulmo::sWORD& outCode);
	void SetOtherCall(VMethodInfo_resource* inMethod, bool inDebug, VCodeDescriptor* inDescriptor);
	// What reusable method calls answer for their kind: its address tells them apart.
	static const char sReusableKind;
	// Execute's body; with ioKept, the method's run through what the batch keeps.
	ulmo::sWORD RunCall(VDBLanguageContext* inContext, VKeptMethodRun* ioKept);
	// A row's calls for the kept run (IWorkerMethodRuns::RunKeptRow).
	class KeptRowCalls;
	// RunCall's end for a call that left an error: the error method's turn, else the code.
	[[gnu::noinline]] ulmo::sWORD CallFailed(VDBLanguageContext* inContext, ulmo::sWORD inPending, VKeptMethodRun* ioKept);

	bool fReusable = false;
	int32_t fRoomCells = 0; // the cells the message's own memory holds
	size_t fRoomBytes = sizeof(VQzMethodWorkerMessage); // that memory, the object's included
	VQzDatabase* fDatabase = nullptr;
	ulmo::VRefPtr<ulmo::IRefCountable> fMethod;
	VMethodInfo_resource* fMethodInfo = nullptr; // fMethod as a method of the list, with fDescriptor
	ulmo::VRefPtr<VCodeDescriptor> fDescriptor;
	ulmo::sWORD fSlot = 0;
	VLanguageParameterList fParameters{ 0, 0 };
	// The row's calls after the first, records of fRowCellsPerCall + 1 cells each, in a block
	// of fRowRoom cells; fRowNext counts the calls of the message loaded to run (the first
	// included). The records of the calls loaded hold nothing. While the row is open (fRowCalls
	// != 0), fRowWrite is where the next call's record goes and fRowLast where the last record
	// the room holds goes (at most kMaxRowCalls); both null else.
	std::unique_ptr<LanguageValue[]> fRow;
	LanguageValue* fRowWrite = nullptr;
	LanguageValue* fRowLast = nullptr;
	uint32_t fRowRoom = 0;
	uint32_t fRowCalls = 0;
	uint32_t fRowNext = 0;
	int32_t fRowCellsPerCall = 0;
};

// Starts a process that runs one call of the method (a VMethodInfo_resource, retained by the
// call) with the parameters (cell 0 the result; taken over): a one-shot worker carries the
// call, the process serves it (inEntry, else the workers' routine) and ends. The options are
// the flags over the current database. The new number, or -1 (outUniqueID 0).
ulmo::sLONG NewMethodProcess(ulmo::IRefCountable* inMethod, ulmo::VSize inStackSize, const ulmo::VString& inName, ulmo::sLONG inType, ulmo::sLONG inOptionFlags, VLanguageParameterList& ioParameters, ulmo::sLONG* outUniqueID, ProcessEntryRoutine inEntry = nullptr, const ulmo::VUUID& inLogID = ulmo::VUUID());
