#pragma once

// What a worker's method calls ask of the language: a method of the list run with its code
// descriptor, and the run's set-up kept from one call of a batch to the next (the language's
// VKeptMethodRun, which the database holds only by reference), for a lone call or for the
// calls of a row. The language installs it when the library loads; without a language nothing
// is kept and a call runs the general way, which has no context to run in.

#include "values/LanguageValue.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <memory>

class VCodeDescriptor;
class VDBLanguageContext;
class VKeptMethodRun;
class VMethodInfo_resource;
class VQzWorkerBatchState;
struct VQzWorkerStopCheck;

// The calls of a row that the kept run runs one after the other (RunKeptRow), each in the
// cells it reads from here before each call. The calls may lie in place after the current one
// (placed: records of fCount + 1 cells, the result first, from fNextPlaced to fPlacedEnd): the
// row steps to the next itself, fCells then being fWindow, a handle whose master pointer it
// moves to each record, the values of the call that ran released, while that call succeeded,
// nothing is pending on fErrors, no modeless form is open and fStop does not stop; NextCall
// does the rest.
class IKeptRowCalls {
public:
	// After a call of the row ran, ioCode its error code: what follows each call done, and the
	// row's next call loaded (TakePlaced, for a placed one); false, with the row's code in ioCode,
	// when the row ends there (an error, no call left, the loop stopping).
	virtual bool NextCall(int16_t& ioCode) = 0;

	// The call's cells, cell 0 the result; at each call they hold fCount + 1 cells at least.
	LanguageValue** fCells = nullptr;
	int32_t fCount = 0; // its parameters
	LanguageValue* fNextPlaced = nullptr;
	LanguageValue* fPlacedEnd = nullptr; // past the last placed record
	char** fWindow = nullptr; // a handle of fCount + 1 cells' size, locked
	// The context whose error code the row reads after each call (its error state's holder).
	const VDBLanguageContext* fErrors = nullptr;
	const VQzWorkerStopCheck* fStop = nullptr;

	// The next placed call loaded, the values of the one that ran released as a call of its own
	// would release them.
	[[gnu::always_inline]] void TakePlaced()
	{
		LanguageValue* const ran = *fCells;
		LanguageValue* const next = fNextPlaced;
		const size_t cells = size_t(fCount) + 1;
		for (LanguageValue* cell = ran; cell != ran + cells; ++cell) {
			if (!IsValueInCellKind(cell->fKind)) [[unlikely]]
				ClearLanguageValue(*cell);
			cell->fKind = lkUndefined;
			cell->fMode = 0;
		}
		*fWindow = reinterpret_cast<char*>(next);
		fCells = reinterpret_cast<LanguageValue**>(fWindow);
		fNextPlaced = next + cells;
	}

protected:
	~IKeptRowCalls() = default;
};

class IWorkerMethodRuns {
public:
	// The kept run a batch's state holds, the state made anew when it holds none; null
	// without a language (the calls then run alone).
	virtual VKeptMethodRun* TakeKeptRun(std::unique_ptr<VQzWorkerBatchState>& ioState) = 0;
	// Kept for a run of the method with the descriptor, called from the context.
	virtual bool IsKeptFor(const VKeptMethodRun& inKept, const VMethodInfo_resource* inMethod, const VCodeDescriptor* inDescriptor, const VDBLanguageContext* inCaller) = 0;
	// Gives the working state back to its method and forgets the rest.
	virtual void ClearKeptRun(VKeptMethodRun& ioKept) = 0;
	// Runs the method in ioCaller (parameters in ioCells[1..inCount], result into ioCells[0]),
	// through ioKept when it is kept for the same method, descriptor and caller, else the
	// general way, ioKept then keeping what the next run can reuse. 0, or the language error.
	[[nodiscard]] virtual int16_t RunKept(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept) = 0;
	// The calls of ioRow one after the other while each succeeds, in a run ioKept is kept for
	// (IsKeptFor), armed once for them all. True once the row ended there, outCode the last
	// call's code; false when a call could not run kept: that call (the current one) not run,
	// the calls before it run, and ioKept cleared.
	[[nodiscard]] virtual bool RunKeptRow(VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, IKeptRowCalls& ioRow, int16_t& outCode) = 0;
	// The method run the general way with its descriptor, nothing kept. 0, or the language error.
	[[nodiscard]] virtual int16_t RunMethod(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VCodeDescriptor* inDescriptor) = 0;
	// The context that holds inContext's error state (its wrapper's, its host's), and where
	// that state's pending error code lies: both stay while code runs, since a context keeps
	// its wrapper and host, so a batch reads the code after each call without asking again.
	virtual const VDBLanguageContext* GetErrorStateHolder(const VDBLanguageContext& inContext, const int16_t*& outErrorCode) = 0;

protected:
	~IWorkerMethodRuns() = default;
};

class VNoWorkerMethodRuns : public IWorkerMethodRuns {
public:
	VKeptMethodRun* TakeKeptRun(std::unique_ptr<VQzWorkerBatchState>&) override { return nullptr; }
	bool IsKeptFor(const VKeptMethodRun&, const VMethodInfo_resource*, const VCodeDescriptor*, const VDBLanguageContext*) override { return false; }
	void ClearKeptRun(VKeptMethodRun&) override {}
	// No language runs them: unavailable.
	int16_t RunKept(VDBLanguageContext&, VMethodInfo_resource*, int32_t, LanguageValue**, VCodeDescriptor*, VKeptMethodRun&) override;
	bool RunKeptRow(VMethodInfo_resource*, VCodeDescriptor*, VKeptMethodRun&, IKeptRowCalls&, int16_t& outCode) override;
	int16_t RunMethod(VDBLanguageContext&, VMethodInfo_resource*, int32_t, LanguageValue**, VCodeDescriptor*) override;
	const VDBLanguageContext* GetErrorStateHolder(const VDBLanguageContext& inContext, const int16_t*& outErrorCode) override;
};

VServiceSlot<IWorkerMethodRuns>& WorkerMethodRunsSlot();

inline IWorkerMethodRuns& GetWorkerMethodRuns()
{
	return WorkerMethodRunsSlot().Get();
}
