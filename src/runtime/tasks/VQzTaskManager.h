#pragma once

// The registry of language processes: hands out numbers (lowest free first, 0 being the main
// task), makes each process's task and VQzTask, finds processes by number, keeps the names
// of ended processes and counts processes. VQzTaskIterator walks them in number order.

#include "runtime/tasks/VQzTask.h"

#include <memory>
#include <vector>

class VQzWorkerRegistry;

class VQzTaskManager {
public:
	VQzTaskManager();
	~VQzTaskManager();
	VQzTaskManager(const VQzTaskManager&) = delete;
	VQzTaskManager& operator=(const VQzTaskManager&) = delete;

	// The process-wide manager (not owned), null until the application makes one.
	static VQzTaskManager* Get();
	static void Set(VQzTaskManager* inManager);

	// Makes and starts a process; retained, or null. A stack size of 0 takes the type's.
	VQzTask* NewProcess(ProcessEntryRoutine inEntry, ulmo::VSize inStackSize, const ulmo::VString& inName, ulmo::sLONG inType, VTaskStartupOptions* inOptions, VSecurityToken* inToken, ulmo::IRefCountable* inParameters, ulmo::sLONG* outUniqueID);
	// Retained, or null. Finding a dead process frees its number and keeps its name.
	VQzTask* FindProcess(ulmo::sLONG inNumber);
	// The process's task name; for an ended process the name kept for the number; else empty.
	void GetProcessName(ulmo::sLONG inNumber, ulmo::VString& outName);
	// The number's entry is in use (an ended process not yet freed counts).
	bool ProcessExists(ulmo::sLONG inNumber);
	// The highest number the table has room for (freed entries count).
	ulmo::sLONG CountProcesses();
	ulmo::sLONG CountAliveProcesses();
	bool IsAnyProcessAlive();
	// 0 for the main task, the kind data of a process task, -1 for other tasks or none.
	static ulmo::sLONG GetTaskProcessNumber(ulmo::VTask* inTask);
	// The per-task data key under which each process task keeps its VQzTask.
	ulmo::VTaskDataKey GetDataKey() const { return fDataKey; }
	// The live and dying workers by name, under the worker lock (taken before a worker's
	// own lock, never with the process lock).
	VQzWorkerRegistry& GetWorkers() const { return *fWorkers; }

private:
	// Under the lock.
	void PurgeEndedProcesses();
	void RememberEndedProcessName(ulmo::sLONG inNumber, const VQzTask* inProcess);
	void FreeNumber(ulmo::sLONG inNumber, VQzTask* inProcess);

	std::vector<ulmo::VRefPtr<VQzTask>> fProcesses; // index = number; entry 0 stays empty
	const ulmo::VTaskDataKey fDataKey;
	ulmo::VCriticalSection fLock; // the table and the ended names
	std::vector<ulmo::VString> fEndedNames; // index = number
	const std::unique_ptr<VQzWorkerRegistry> fWorkers;
};

class VQzTaskIterator {
public:
	VQzTaskIterator();
	VQzTaskIterator(const VQzTaskIterator&) = delete;
	VQzTaskIterator& operator=(const VQzTaskIterator&) = delete;

	// Moves to the next process by number; answers the count of processes read at the start.
	ulmo::sLONG Next();
	// Not retained; null at the end.
	VQzTask* GetCurrentTask() const { return fCurrent.Get(); }
	// -1 at the end.
	ulmo::sLONG GetCurrentNumber() const { return fNumber; }

private:
	ulmo::sLONG fNumber = 0;
	ulmo::VRefPtr<VQzTask> fCurrent;
};
