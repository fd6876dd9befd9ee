#pragma once

// Memory faults made on purpose through whole operations: each run makes its Nth allocation of
// a memory handle, or of a text buffer, fail (once, then for good), for every N up to the first
// run that meets no fault. Every run ends with the right answer or an error, never a crash, and
// leaves no handle behind (and, under the sanitizers, no leak or bad access).

#include "platform/base/VErrorContext.h"
#include "platform/base/VStringFaults.h"
#include "runtime/memory/MemHandles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qztest {

inline constexpr int64_t kMaxFaultRuns = 20000;

enum class FaultKind { kHandles, kTexts };

inline void ArmFault(FaultKind inKind, int64_t inNth, bool inPersistent)
{
	if (inKind == FaultKind::kHandles)
		EmuFailNthAllocation(inNth, inPersistent);
	else
		ulmo::VStringFailNthAllocation(inNth, inPersistent);
}

inline bool FaultFired(FaultKind inKind)
{
	return inKind == FaultKind::kHandles ? EmuAllocationFaultFired() : ulmo::VStringAllocationFaultFired();
}

struct FaultsOff {
	~FaultsOff()
	{
		EmuFailNthAllocation(0);
		ulmo::VStringFailNthAllocation(0);
	}
};

// inRun arms the fault through its argument once its input is made, and answers whether the
// operation succeeded (checking its answer after disarming). Answers the runs the fault hit.
inline int64_t WalkEveryFault(const char* inWhat, FaultKind inKind, const std::function<bool(const std::function<void()>& inArm)>& inRun)
{
	FaultsOff off;
	// A first run without a fault makes what the operation keeps for good (a table's buffers,
	// caches), so that the walk counts only what each run must give back.
	{
		ulmo::StErrorContextInstaller errors(false);
		EXPECT_TRUE(inRun([] {})) << inWhat << " fails without a fault";
	}
	int64_t hit = 0;
	for (bool persistent : { false, true }) {
		for (int64_t n = 1;; ++n) {
			if (n >= kMaxFaultRuns) {
				ADD_FAILURE() << inWhat << ": more than " << kMaxFaultRuns << " allocations";
				break;
			}
			SCOPED_TRACE(std::string(inWhat) + " failing allocation " + std::to_string(n) + (persistent ? " for good" : ""));
			const int64_t handlesBefore = EmuLiveHandleCount();
			ulmo::StErrorContextInstaller errors(false);
			const bool succeeded = inRun([&] { ArmFault(inKind, n, persistent); });
			const bool fired = FaultFired(inKind);
			ArmFault(inKind, 0, false);
			EXPECT_EQ(EmuLiveHandleCount(), handlesBefore) << "a handle left behind";
			if (!fired) {
				EXPECT_TRUE(succeeded) << "no fault and still a failure";
				break;
			}
			++hit;
		}
	}
	return hit;
}

// Both walks, handles first; the runs each one faulted.
struct FaultedRuns {
	int64_t fHandles = 0;
	int64_t fTexts = 0;
};
inline FaultedRuns WalkHandleAndTextFaults(const char* inWhat, const std::function<bool(FaultKind inKind, const std::function<void()>& inArm)>& inRun)
{
	FaultedRuns runs;
	runs.fHandles = WalkEveryFault(inWhat, FaultKind::kHandles, [&](const std::function<void()>& inArm) { return inRun(FaultKind::kHandles, inArm); });
	runs.fTexts = WalkEveryFault(inWhat, FaultKind::kTexts, [&](const std::function<void()>& inArm) { return inRun(FaultKind::kTexts, inArm); });
	return runs;
}

} // namespace qztest
