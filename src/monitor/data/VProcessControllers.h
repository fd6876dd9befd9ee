#pragma once

// The monitor's process list: one object of eight values for every running toolkit task but
// the main one (type, state, process number, name, CPU time, activity, session and client),
// sampled from the task and from the language process running in it. The list is scanned
// again whenever the task manager's stamp moves, and only while someone watches it.

#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "monitor/data/VValueController.h"
#include "platform/base/VTask.h"

class VQzServerDataController;
class VQzTask;

class VValueController_ProcessProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindType = 22,
		kKindState = 23,
		kKindNumber = 24,
		kKindName = 25,
		kKindCPUTime = 26,
		kKindActivity = 27,
		kKindSessionName = 28,
		kKindClient = 29,
	};
	static bool ServesKind(ulmo::sLONG inKind) { return inKind >= kKindType && inKind <= kKindClient; }
	// The type of a task that runs no language process, by its kind code.
	static ulmo::sLONG TypeOfTaskKind(ulmo::OsType inKind);
	// The type of a language process by its origin kind and whether it runs preemptively.
	static ulmo::sLONG TypeOfProcess(ulmo::sLONG inOrigin, bool inPreemptive);
	// Whole seconds, rounded up; 0 for a negative or unreadable time.
	static ulmo::sLONG RoundCPUSeconds(ulmo::Real inSeconds);

	VValueController_ProcessProxy(const ulmo::VString& inName, ulmo::sLONG inKind, ulmo::VTask* inTask);
	explicit VValueController_ProcessProxy(ulmo::sLONG inKind);

	void Reset() override { InitValue(); }
	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	ulmo::Real GetReal() const override;
	ulmo::Real GetMinimum() const override { return 0.0; }
	ulmo::Real GetMaximum() const override { return fKind == kKindActivity ? 100.0 : -1.0; }
	void GetUnit(ulmo::VString& outUnit) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	~VValueController_ProcessProxy() override;

	bool SampleKind(ulmo::uLONG inTime, VQzTask* inRecord);
	// The sum of the task's user and system times, seconds; 0 without a task.
	ulmo::Real ReadCPUTotal() const;

	ulmo::sLONG fKind;
	ulmo::VRefPtr<ulmo::VTask> fTask;
	bool fHasProcessRecord = false;
	ulmo::sLONG fRecordNumber = 0;
	ulmo::sLONG fRecordSerial = 0;
	ulmo::sLONG fState = 0;
	ulmo::sLONG fNumber = 0;
	ulmo::VString fName;
	ulmo::sLONG fCPUTime = 0;
	ulmo::Real fActivity = 0;
	ulmo::sLONG8 fLastSampleMicros = 0;
	ulmo::Real fLastCPUTotal = 0;
	ulmo::VString fSessionText;
	ulmo::VString fClientText;
	ulmo::sLONG fType = 0;
};

class VObjectController_Process : public VObjectController {
public:
	VObjectController_Process();
	explicit VObjectController_Process(ulmo::VTask* inTask);

	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	void CheckEnded() override;
	ulmo::sLONG GetKind() const override { return kKindProcess; }
	ulmo::sLONG GetValueCount() const override { return 8; }

	ulmo::VTask* GetTask() const { return fTask.Get(); }
	// Ended for good: its values are no longer sampled.
	void MarkEnded();
	// Its type value ("Type_L"); 0 without one.
	ulmo::sLONG GetProcessType() const;
	// The families the processes list shows by option: the users' processes, the server's own
	// and the spare workers (which are also of the server's types).
	static bool IsUserProcess(ulmo::sLONG inType);
	static bool IsServerProcess(ulmo::sLONG inType);
	static bool IsSpareProcess(ulmo::sLONG inType) { return inType == 9; }

private:
	ulmo::VRefPtr<ulmo::VTask> fTask;
	bool fIsLanguageProcess = false;
};

class VObjectsArrayController_Processes : public VObjectsArrayController {
public:
	// inController (borrowed: it owns the array) tells whether the list is watched.
	explicit VObjectsArrayController_Processes(VQzServerDataController* inController)
		: fController(inController)
	{}
	bool IsWanted() const;

	ulmo::sLONG GetArrayKind() const override { return kArrayProcesses; }
	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	void OnObjectRemoved(VObjectController* inObject) override;

	ulmo::uLONG GetTaskStamp() const { return fTaskStamp; }
	void SetTaskStamp(ulmo::uLONG inStamp) { fTaskStamp = inStamp; }
	ulmo::sLONG GetTaskCount() const { return fTaskCount; }
	void SetTaskCount(ulmo::sLONG inCount) { fTaskCount = inCount; }
	VObjectController_Process* FindProcessOfTask(ulmo::VTask* inTask);
	// Whether group children show inside their group and roots show its totals (the groups
	// themselves are kept either way); a child whose setting changes starts a new history.
	void SetGroupingSwitch(bool inOn);

private:
	VQzServerDataController* fController;
	std::vector<ulmo::VTaskID> fKnownTaskIDs;
	ulmo::uLONG fTaskStamp = 0;
	ulmo::sLONG fTaskCount = 0;
};
