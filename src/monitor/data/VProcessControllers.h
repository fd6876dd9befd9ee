#pragma once

// The monitor's process list: one object of eight values for every running toolkit task but
// the main one (type, state, process number, name, CPU time, activity, session and client),
// sampled from the task and from the language process running in it. The list is scanned
// again whenever the task manager's stamp moves, and only while someone watches it.

#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "monitor/data/VValueController.h"
#include "platform/base/VTask.h"

class VObjectController_Process;
class VObjectController_User;
class VObjectsArrayController_Processes;
class VQzServerDataController;
class VQzServerUser;
class VQzServerUserManager;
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
	// The type of a language process by its origin kind, whether it runs preemptively and
	// whether it serves a client.
	static ulmo::sLONG TypeOfProcess(ulmo::sLONG inOrigin, bool inPreemptive, bool inForClient = false);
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

	// The language process running in the task, retained, while it is the one seen at
	// construction; null otherwise.
	VQzTask* RetainProcessRecord() const;
	// The server user whose session owns the task, retained; null for none.
	VQzServerUser* RetainServerUser() const;
	// A group's figures through this value's link: the accumulator's totals, or this value's
	// own figure when it has no link.
	ulmo::sLONG GetGroupLong(ulmo::sLONG inKind) const;
	ulmo::Real GetGroupReal(ulmo::sLONG inKind) const;
	// The change just sampled, added to the group's accumulator.
	void PropagateToGroup();
	// Whether CPU-time and activity changes go to the process's user.
	void SetHasUser(bool inHasUser) { fHasUser = inHasUser; }

private:
	~VValueController_ProcessProxy() override;

	VObjectController_Process* GetProcess() const;
	// The owning process's user found (kinds 26 and 27).
	void LookUpUser();
	// The session of the process's user is put to sleep by its client.
	bool IsClientAsleep() const;
	// Whether the server's postponed connections hold the task waiting for its client.
	bool IsTaskAwaitingResume(ulmo::VTaskID inTaskID) const;
	// Kind 28: the session name of the client whose server user owns the task.
	bool SampleSessionName();
	bool SampleKind(ulmo::uLONG inTime, VQzTask* inRecord);
	// The accumulator this value's link leads to; null when the link leads elsewhere.
	VValueController_ProcessProxy* GetAccumulator() const;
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
	ulmo::sLONG fCPUTimeDelta = 0;
	ulmo::Real fActivity = 0;
	ulmo::Real fActivityDelta = 0;
	ulmo::sLONG8 fLastSampleMicros = 0;
	ulmo::sLONG fPreviousCPUTime = 0;
	ulmo::Real fLastCPUTotal = 0;
	ulmo::VString fSessionName;
	ulmo::VString fSessionText;
	ulmo::VString fClientText;
	ulmo::sLONG fType = 0;
	// Type samples of a language process still waiting to learn whether it serves a client.
	ulmo::sLONG fTypeSamples = 0;
	bool fUserLookedUp = false;
	ulmo::sLONG fUserLookups = 0;
	bool fHasUser = false;
	// On a group's accumulator (a root's CPU-time value): the group's totals.
	ulmo::sLONG fGroupCPUTime = 0;
	ulmo::Real fGroupActivity = 0;
	ulmo::sLONG fGroupState = -1234;
};

class VObjectController_Process : public VObjectController {
public:
	VObjectController_Process();
	explicit VObjectController_Process(ulmo::VTask* inTask);

	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	void CheckEnded() override;
	void SetParent(VObjectController* inParent, bool inSilent) override;
	void ResolveParent() override;
	ulmo::sLONG GetKind() const override { return kKindProcess; }
	ulmo::sLONG GetValueCount() const override { return 8; }

	ulmo::VTask* GetTask() const { return fTask.Get(); }
	// Retained for the caller (null when the member is not set).
	ulmo::VTask* RetainTask() const;
	VValueController_ProcessProxy* RetainTypeValue() const { return Retained(fTypeValue); }
	VValueController_ProcessProxy* RetainStateValue() const { return Retained(fStateValue); }
	VValueController_ProcessProxy* RetainNumberValue() const { return Retained(fNumberValue); }
	VValueController_ProcessProxy* RetainNameValue() const { return Retained(fNameValue); }
	VValueController_ProcessProxy* RetainCPUTimeValue() const { return Retained(fCPUTimeValue); }
	VValueController_ProcessProxy* RetainActivityValue() const { return Retained(fActivityValue); }
	VValueController_ProcessProxy* RetainSessionNameValue() const { return Retained(fSessionNameValue); }
	VValueController_ProcessProxy* RetainClientValue() const { return Retained(fClientValue); }
	// A value read from a stream takes the member of its kind when that is still empty.
	void BindValue(VValueController* inValue);
	// Ended for good: out of its group, its values no longer sampled.
	void MarkEnded();
	// Its type value ("Type_L"); 0 without one.
	ulmo::sLONG GetProcessType() const;
	// The families the processes list shows by option: the users' processes, the server's own
	// and the spare workers (which are also of the server's types).
	static bool IsUserProcess(ulmo::sLONG inType);
	static bool IsServerProcess(ulmo::sLONG inType);
	static bool IsSpareProcess(ulmo::sLONG inType) { return inType == 9; }
	// The name the list shows: with inGrouped, the group root's (empty outside a group).
	void GetDisplayName(ulmo::VString& outName, bool inGrouped) const;

	// --- The user of the session that owns the task
	// Looks the user up again (unless inDetach): its object in the users list takes the
	// process's CPU time and activity changes.
	void AttachUser(bool inDetach);
	void AddUserCPUTime(ulmo::sLONG inDelta);
	void AddUserActivity(ulmo::Real inDelta);
	VObjectController_User* GetUser() const { return fUser.Get(); }

	// --- Groups: a client's language process with its engine twin
	// Places the process in its group once: the root of its own group with its twin as a
	// member, or a member of its twin's group.
	void Regroup();
	// The root's CPU-time value becomes the group's accumulator of both processes' figures.
	static void LinkGroupValues(VObjectController_Process* inRoot, VObjectController_Process* inMember);
	void UnlinkGroupValues();
	void ReinitCPUValues();
	// Out of its group; with inFreeze its values are sampled no more, else at the next update.
	void LeaveGroupAndFreeze(bool inFreeze);
	bool IsPlaced() const { return fProcessState; }

private:
	~VObjectController_Process() override;

	template <class T> static T* Retained(const ulmo::VRefPtr<T>& inMember)
	{
		if (inMember)
			inMember->Retain();
		return inMember.Get();
	}
	VObjectsArrayController_Processes* GetProcesses() const;
	// A mirror's object binds the values its stream brought.
	void BindValues();

	ulmo::VRefPtr<VValueController_ProcessProxy> fTypeValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fStateValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fNumberValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fNameValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fCPUTimeValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fActivityValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fSessionNameValue;
	ulmo::VRefPtr<VValueController_ProcessProxy> fClientValue;
	ulmo::VRefPtr<ulmo::VTask> fTask;
	bool fIsLanguageProcess = false;
	ulmo::VRefPtr<VObjectController_User> fUser;
	// Placed in its group (as root or member) by Regroup.
	bool fProcessState = false;
};

class VObjectsArrayController_Processes : public VObjectsArrayController {
public:
	// inController (borrowed: it owns the array) tells whether the list is watched; inUsers
	// (borrowed, may be null) are the server's users while the server runs.
	explicit VObjectsArrayController_Processes(VQzServerDataController* inController, VQzServerUserManager* inUsers = nullptr)
		: fController(inController)
		, fUsers(inUsers)
	{}
	bool IsWanted() const;
	VQzServerDataController* GetDataController() const { return fController; }
	VQzServerUserManager* GetServerUsers() const { return fUsers; }

	ulmo::sLONG GetArrayKind() const override { return kArrayProcesses; }
	bool Update(ulmo::uLONG inElapsed, std::vector<VValueController*>& ioChanged, ulmo::sLONG8 inVersion) override;
	void OnObjectRemoved(VObjectController* inObject) override;

	ulmo::uLONG GetTaskStamp() const { return fTaskStamp; }
	void SetTaskStamp(ulmo::uLONG inStamp) { fTaskStamp = inStamp; }
	ulmo::sLONG GetTaskCount() const { return fTaskCount; }
	void SetTaskCount(ulmo::sLONG inCount) { fTaskCount = inCount; }
	VObjectController_Process* FindProcessOfTask(const ulmo::VTask* inTask);
	// The next update scans the tasks again.
	void InvalidateTaskStamp() { fTaskStamp = 0; }
	// Whether group children show inside their group and roots show its totals (the groups
	// themselves are kept either way); a child whose setting changes starts a new history.
	void SetGroupingSwitch(bool inOn);

private:
	VQzServerDataController* fController;
	VQzServerUserManager* fUsers;
	std::vector<ulmo::VTaskID> fKnownTaskIDs;
	ulmo::uLONG fTaskStamp = 0;
	ulmo::sLONG fTaskCount = 0;
};
