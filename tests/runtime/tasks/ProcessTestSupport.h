#pragma once

// Helpers of the process tests: waits that let the fibers run, and messages that record
// where and in which order they ran.

#include "platform/base/VTask.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorker.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace processtest {

// Lets fibers and threads run, and executes the caller's messages, until the condition
// holds; false after 10 s.
inline bool WaitUntil(const std::function<bool()>& inCondition)
{
	for (int i = 0; i < 10000; ++i) {
		if (inCondition())
			return true;
		ulmo::VTask::GetCurrent()->ExecuteMessages(true);
		ulmo::VTask::Sleep(1);
	}
	return inCondition();
}

// Aborts every process and waits for each to end; false when one outlives 10 s.
inline bool AbortAllProcesses()
{
	std::vector<ulmo::VRefPtr<ulmo::VTask>> tasks;
	for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
		tasks.emplace_back(it.GetCurrentTask()->GetTask());
		it.GetCurrentTask()->Abort();
	}
	bool allEnded = true;
	for (auto& task : tasks)
		allEnded = task->WaitForDeath(10000) && allEnded;
	return allEnded;
}

// What the calls of a test did, in order: (call id, process number).
struct CallLog {
	std::mutex fMutex;
	std::vector<std::pair<int, ulmo::sLONG>> fEntries;

	void Add(int inID)
	{
		VQzTask* process = GetCurrentProcessContext();
		std::lock_guard<std::mutex> lock(fMutex);
		fEntries.emplace_back(inID, process ? process->GetNumber() : -1);
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fEntries.size();
	}
	std::vector<std::pair<int, ulmo::sLONG>> Get()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fEntries;
	}
};

// A call that logs its id, optionally waits for a gate first, and answers a code.
class LoggedCall : public VQzWorkerMessage {
public:
	LoggedCall(CallLog& ioLog, int inID, ulmo::sWORD inResult = 0, std::atomic<int>* inGate = nullptr)
		: fLog(ioLog)
		, fID(inID)
		, fResult(inResult)
		, fGate(inGate)
	{}
	ulmo::sWORD Execute(VDBLanguageContext*, void*) override
	{
		fLog.Add(fID);
		while (fGate && fGate->load() == 0)
			ulmo::VTask::Sleep(1);
		fLog.Add(-fID); // the call's end
		return fResult;
	}

private:
	CallLog& fLog;
	const int fID;
	const ulmo::sWORD fResult;
	std::atomic<int>* fGate;
};

// Any method reference: workers only hand it on.
class MethodToken : public ulmo::IRefCountable {};

} // namespace processtest
