#pragma once

// What consecutive runs of one method by reference keep from one run to the next: the checks
// the first run passed (the method, its context, its rights), its current code and the
// compiled form's working state, taken once. A worker serving a batch of calls of the same
// method keeps one; each later run checks only what can change between calls (the code's
// currency, the method's availability) and lets go of it all when anything differs.

#include "database/application/WorkerMethodRuns.h"
#include "values/LanguageValue.h"
#include "platform/base/VRefCountable.h"

#include <cstdint>
#include <memory>

class CompiledMethod;
class VCodeDescriptor;
class VDBLanguageContext;
class VDBLanguageContext_interpreted;
class VMethodInfo_resource;
class VQzDatabase;
class VQzTokens;
struct CompiledRunScratch;

class VKeptMethodRun {
public:
	VKeptMethodRun();
	~VKeptMethodRun();
	VKeptMethodRun(const VKeptMethodRun&) = delete;
	VKeptMethodRun& operator=(const VKeptMethodRun&) = delete;

	// Gives the working state back to its method and forgets the rest.
	void Clear();
	bool IsKept() const { return fScratch != nullptr; }
	// Kept for a run of the method with the descriptor, called from the context.
	bool IsKeptFor(const VMethodInfo_resource* inMethod, const VCodeDescriptor* inDescriptor, const VDBLanguageContext* inCaller) const
	{
		return fScratch && fMethod.Get() == inMethod && fDescriptor.Get() == inDescriptor && fCaller == inCaller;
	}

private:
	friend bool RunKeptMethod(VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, int16_t& outCode);
	friend bool RunKeptMethodRow(VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, IKeptRowCalls& ioRow, int16_t& outCode);
	friend int16_t ExecuteMethodByRefAndKeep(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept);

	ulmo::VRefPtr<VMethodInfo_resource> fMethod;
	ulmo::VRefPtr<VCodeDescriptor> fDescriptor;
	const VDBLanguageContext* fCaller = nullptr;
	VDBLanguageContext* fTarget = nullptr; // the context the method runs in, for the frame
	VDBLanguageContext_interpreted* fInterpreted = nullptr; // the one its ExecuteMethod runs in
	// The effective contexts of fInterpreted (its error code) and of fTarget (its deferred
	// errors): a context's wrapper and host are set when the contexts are made, never after.
	VDBLanguageContext* fEffective = nullptr;
	VDBLanguageContext* fTargetEffective = nullptr;
	VQzDatabase* fDatabase = nullptr;
	int32_t fMethodRef = 0;
	// The code sources' epoch the checks were made under: a move redoes them.
	uint64_t fEpoch = 0;
	ulmo::VRefPtr<VQzTokens> fCode;
	std::shared_ptr<const CompiledMethod> fCompiled;
	std::unique_ptr<CompiledRunScratch> fScratch;
	// The last run in fScratch was a kept run of this method that ended without an error: the
	// next one sets its run again only for what changes from call to call.
	bool fRowGoesOn = false;
};

// ExecuteMethodByRefKept's road for a run ioKept is kept for (IsKeptFor): true, the method run
// in the kept working state and its error code in outCode, while what can change between two
// calls has not; else false, nothing run and ioKept cleared.
[[nodiscard]] bool RunKeptMethod(VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, int16_t& outCode);
// RunKeptMethod for the calls of a row, one after the other while each succeeds (see
// IKeptRowCalls, the database's), in a run ioKept is kept for (IsKeptFor) and armed once for
// them all: each call checks only what can change between two calls. True once the row ended
// there, outCode the last call's code; false when a call could not run kept: that call (the
// current one in the list) not run, the calls before it run, and ioKept cleared.
[[nodiscard]] bool RunKeptMethodRow(VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, IKeptRowCalls& ioRow, int16_t& outCode);
// ExecuteMethodByRefKept's general road: what ioKept held let go of, the run made the general
// way, then what it found kept for the next run of the method.
[[nodiscard]] int16_t ExecuteMethodByRefAndKeep(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept);

// ExecuteMethodByRef in ioCaller for one of consecutive runs of a method with no default
// table, host data nor caller value: kept for the same method, descriptor and caller, ioKept
// lets the run skip what the first one checked and set up; else the run goes the general way
// and ioKept keeps what the next run of the method can reuse. Inline: a row's call goes from
// its message to the kept run in one call.
[[nodiscard]] inline int16_t ExecuteMethodByRefKept(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept)
{
	if (ioKept.IsKeptFor(inMethod, inDescriptor, &ioCaller)) {
		int16_t code = 0;
		if (RunKeptMethod(inMethod, inParameterCount, inParameters, inDescriptor, ioKept, code)) [[likely]]
			return code;
	}
	return ExecuteMethodByRefAndKeep(ioCaller, inMethod, inParameterCount, inParameters, inDescriptor, ioKept);
}
