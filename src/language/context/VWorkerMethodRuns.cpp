// The worker's method calls as the database asks for them, installed when the library loads.

#include "database/application/WorkerMethodRuns.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VKeptMethodRun.h"
#include "runtime/tasks/VQzWorker.h"

namespace {

// A batch's state that keeps a method's run; its address is the kind.
const char kKeptRunState = 0;
// The kind's constant is private to this source file, so no state made elsewhere can carry its
// address.
struct VKeptRunState final : VQzWorkerBatchState {
	VKeptRunState()
		: VQzWorkerBatchState(&kKeptRunState)
	{}
	VKeptMethodRun fRun;
};

class VWorkerMethodRuns final : public IWorkerMethodRuns {
public:
	// The returned run lives inside ioState: the pointer is good only until that state is reset or
	// replaced.
	VKeptMethodRun* TakeKeptRun(std::unique_ptr<VQzWorkerBatchState>& ioState) override
	{
		// An empty state or one of another kind is replaced, which destroys the other kind's
		// state; a state of this kind keeps its run for the next call.
		if (!ioState || ioState->GetKind() != &kKeptRunState)
			ioState = std::make_unique<VKeptRunState>();
		// The cast needs no run-time check, as the kind was compared just above.
		return &static_cast<VKeptRunState&>(*ioState).fRun;
	}
	bool IsKeptFor(const VKeptMethodRun& inKept, const VMethodInfo_resource* inMethod, const VCodeDescriptor* inDescriptor, const VDBLanguageContext* inCaller) override
	{
		return inKept.IsKeptFor(inMethod, inDescriptor, inCaller);
	}
	void ClearKeptRun(VKeptMethodRun& ioKept) override { ioKept.Clear(); }
	int16_t RunKept(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept) override
	{
		return ExecuteMethodByRefKept(ioCaller, inMethod, inCount, ioCells, inDescriptor, ioKept);
	}
	bool RunKeptRow(VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, IKeptRowCalls& ioRow, int16_t& outCode) override
	{
		return RunKeptMethodRow(inMethod, inDescriptor, ioKept, ioRow, outCode);
	}
	// Takes no kept run, so nothing passes through ioState here as it does for RunKept.
	int16_t RunMethod(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VCodeDescriptor* inDescriptor) override
	{
		return ioCaller.ExecuteMethodByRef(inMethod, inCount, ioCells, nullptr, nullptr, 0, 0, inDescriptor);
	}
	const VDBLanguageContext* GetErrorStateHolder(const VDBLanguageContext& inContext, const int16_t*& outErrorCode) override
	{
		// The holder is used without a null check: the context must always name one. The caller
		// receives a pointer to the holder's flag, not a copy of the code.
		const VDBLanguageContext* holder = inContext.GetErrorStateHolder();
		outErrorCode = holder->GetOwnErrorCodeFlag();
		return holder;
	}
};

[[maybe_unused]] const bool sWorkerMethodRunsInstalled = [] {
	// Built when the lambda runs and kept to the end of the program, so the slot never holds a
	// dangling address.
	static VWorkerMethodRuns sRuns;
	WorkerMethodRunsSlot().Install(&sRuns);
	return true;
}();

} // namespace
