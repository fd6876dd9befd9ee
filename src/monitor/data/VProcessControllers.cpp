/*
 * Turns the server's running tasks into monitored process objects, each with eight values that are
 * sampled on the server or filled from a stream. The list's Update looks for new tasks when the
 * task manager's stamp moves, marks ended ones, then lets the base class sample the values. A
 * value's Sample reaches SampleKind, which passes differences in CPU time and activity on to the
 * process's user and to its group. The totals of a group live in one place, the CPU time value of
 * its root, which is linked to itself and to which the members' values link. A change of type
 * drives the rest: it groups the process, resets its CPU values and looks up its user.
 */
#include "monitor/data/VProcessControllers.h"

#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/VQzMonitor.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTaskMgr.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VSecurityToken.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// A null task counts as gone, so a value made without a task is treated as ended if it is ever
// sampled.
bool IsGone(VTask* inTask)
{
	return !inTask || inTask->GetState() == TS_DYING || inTask->GetState() == TS_DEAD;
}

} // namespace

// --- Values

VValueController_ProcessProxy::VValueController_ProcessProxy(const VString& inName, sLONG inKind, VTask* inTask)
	: VValueController(inName)
	, fKind(inKind)
	, fTask(inTask)
{
	// Only a positive process number can have a record. Its number and serial are kept rather than
	// a reference, and each sample looks the record up again with both.
	sLONG number = VQzTaskManager::GetTaskProcessNumber(inTask);
	if (number > 0) {
		if (VRefPtr<VQzTask> record(FindProcessByNumber(number), false); record) {
			fHasProcessRecord = true;
			fRecordNumber = fNumber = record->GetNumber();
			fRecordSerial = record->GetUniqueID();
		}
	}
	// This comes after the record lookup because InitValue calls RetainProcessRecord, which
	// answers null until fHasProcessRecord is set.
	InitValue();
}

// No task is attached here, so the figures come from ReadData.
VValueController_ProcessProxy::VValueController_ProcessProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_ProcessProxy::~VValueController_ProcessProxy() = default;

// A period of 1000 keeps a value sampled; -1 has it read once, until something asks for a refresh.
void VValueController_ProcessProxy::InitValue()
{
	sLONG period = 1000;
	switch (fKind) {
	case kKindType:
	case kKindName: {
		// A language process keeps its type and name, but a spare worker's may change.
		VRefPtr<VQzTask> record(RetainProcessRecord(), false);
		if (fTask && fTask->GetKind() == kProcessTaskKind && record && record->GetType() != -3 && record->GetType() != -32)
			period = -1;
		break;
	}
	// The state starts at a figure that SampleKind does not assign itself (it uses -100 for a
	// record without a task), so the first real state normally counts as a change.
	case kKindState: fState = fGroupState = -101; break;
	case kKindCPUTime: fCPUTime = fPreviousCPUTime = fGroupCPUTime = 0; break;
	case kKindActivity:
		// With the last sample at zero, the first activity spreads the task's whole CPU time over
		// the whole clock reading, which gives a small share rather than a burst.
		fLastSampleMicros = 0;
		fActivity = fActivityDelta = fLastCPUTotal = fGroupActivity = 0;
		break;
	case kKindSessionName:
		fSessionName = fSessionText = "-";
		if (fTask && fTask->GetKind() == kProcessTaskKind)
			period = -1;
		break;
	case kKindClient: fClientText = "-"; break;
	default: break;
	}
	SetSamplePeriod(period);
}

sLONG VValueController_ProcessProxy::GetValueType() const
{
	switch (fKind) {
	case kKindType:
	case kKindState:
	case kKindNumber:
	case kKindCPUTime: return kTypeLong;
	case kKindName:
	case kKindSessionName:
	case kKindClient: return kTypeString;
	case kKindActivity: return kTypeReal;
	default: return kTypeUnknown;
	}
}

// Kinds that are not text leave the string empty, and the returned reference is the caller's own
// outString.
VString& VValueController_ProcessProxy::GetString(VString& outString) const
{
	outString.Clear();
	if (fKind == kKindName)
		outString = fName;
	else if (fKind == kKindSessionName)
		outString = fSessionText;
	else if (fKind == kKindClient)
		outString = fClientText;
	return outString;
}

sLONG VValueController_ProcessProxy::GetLong() const
{
	switch (fKind) {
	case kKindType: return fType;
	// A group root shows the group's figure from the accumulator, while the other processes show
	// their own.
	case kKindState: return OwnerIsGroupRoot() ? GetGroupLong(kKindState) : fState;
	case kKindNumber: return fNumber;
	case kKindCPUTime:
		if (!OwnerIsGroupRoot())
			return fCPUTime;
		// The accumulator is linked to itself and reads its total directly. Another value, or one
		// whose link was dropped, goes through GetGroupLong.
		return GetLinkedValue() == this ? fGroupCPUTime : GetGroupLong(kKindCPUTime);
	default: return 0;
	}
}

Real VValueController_ProcessProxy::GetReal() const
{
	if (fKind != kKindActivity)
		return 0.0;
	if (!OwnerIsGroupRoot())
		return fActivity;
	// A total that drifted below a hundredth (sums of differences) reads as none.
	const Real total = GetLinkedValue() == this ? fGroupActivity : GetGroupReal(kKindActivity);
	// The test also covers negative totals: 0.004 and -1 both read as 0, while 0.02 is kept.
	return total < 0.01 ? 0.0 : total;
}

// Only a value linked to itself is an accumulator. If the root has dropped its own link, a member
// still pointing to it gets null here and adds nothing to the group.
VValueController_ProcessProxy* VValueController_ProcessProxy::GetAccumulator() const
{
	auto* linked = dynamic_cast<VValueController_ProcessProxy*>(GetLinkedValue());
	return linked && linked->GetLinkedValue() == linked ? linked : nullptr;
}

// Three cases: without a link the value's own figure is returned, with a valid accumulator the
// group's total, and with a link that leads to no accumulator 0.
sLONG VValueController_ProcessProxy::GetGroupLong(sLONG inKind) const
{
	const VValueController* linked = GetLinkedValue();
	const auto* from = linked ? GetAccumulator() : this;
	if (!from)
		return 0;
	const bool totals = linked != nullptr;
	switch (inKind) {
	case kKindState: return totals ? from->fGroupState : from->fState;
	case kKindCPUTime: return totals ? from->fGroupCPUTime : from->fCPUTime;
	default: return 0;
	}
}

Real VValueController_ProcessProxy::GetGroupReal(sLONG inKind) const
{
	const VValueController* linked = GetLinkedValue();
	const auto* from = linked ? GetAccumulator() : this;
	if (!from || inKind != kKindActivity)
		return 0.0;
	return linked ? from->fGroupActivity : from->fActivity;
}

// Adds the last difference, not the figure itself, so it must run exactly once per change and
// after the delta is set. When a member's CPU time goes from 3 to 5, the group gains 2; a second
// call would add 2 again.
void VValueController_ProcessProxy::PropagateToGroup()
{
	VValueController_ProcessProxy* accumulator = GetAccumulator();
	if (!accumulator)
		return;
	switch (fKind) {
	case kKindState:
		// A state cannot be summed: the group takes the state of the member that changed last.
		if (fState != accumulator->fGroupState) {
			accumulator->fGroupState = fState;
			accumulator->SetChangedPending();
		}
		break;
	case kKindCPUTime:
		accumulator->fGroupCPUTime += fCPUTimeDelta;
		accumulator->SetChangedPending();
		break;
	case kKindActivity:
		accumulator->fGroupActivity += fActivityDelta;
		accumulator->SetChangedPending();
		break;
	default: break;
	}
}

void VValueController_ProcessProxy::LookUpUser()
{
	// A client's task registers with the server just after its process starts: a process
	// without a user looks again at its first few samples.
	VObjectController_Process* process = GetProcess();
	// The first call goes through; later ones do so only while the process has no user and fewer
	// than four lookups were made.
	if (!process || (fUserLookedUp && (process->GetUser() || fUserLookups >= 4)))
		return;
	++fUserLookups;
	process->AttachUser(false);
	fUserLookedUp = true;
}

// Answers false while any step is absent, so a process whose user is not attached yet counts as
// awake.
bool VValueController_ProcessProxy::IsClientAsleep() const
{
	VObjectController_Process* process = GetProcess();
	VObjectController_User* user = process ? process->GetUser() : nullptr;
	return user && user->GetServerUser() && user->GetServerUser()->IsSleeping();
}

VObjectController_Process* VValueController_ProcessProxy::GetProcess() const
{
	return dynamic_cast<VObjectController_Process*>(GetOwner());
}

// The caller owns the returned reference, which is why the callers wrap it in a VRefPtr with
// false.
VQzTask* VValueController_ProcessProxy::RetainProcessRecord() const
{
	return fHasProcessRecord ? FindRunningProcess(fRecordNumber, fRecordSerial) : nullptr;
}

VQzServerUser* VValueController_ProcessProxy::RetainServerUser() const
{
	VObjectController_Process* process = GetProcess();
	auto* processes = process ? dynamic_cast<VObjectsArrayController_Processes*>(process->GetArray()) : nullptr;
	VQzServerUserManager* users = processes ? processes->GetServerUsers() : nullptr;
	if (!users || !fTask)
		return nullptr;
	VRefPtr<VQzServerUser> user = users->FindServerUserOfTask(fTask.Get());
	// The local pointer gives up its reference on return, so one more is taken for the caller to
	// release.
	if (user)
		user->Retain();
	return user.Get();
}

void VValueController_ProcessProxy::GetUnit(VString& outUnit) const
{
	if (fKind == kKindActivity)
		outUnit = "%";
}

// Compares four-character task kinds: "HTTP" gives 13, and a kind that is not in the table gives
// 28.
sLONG VValueController_ProcessProxy::TypeOfTaskKind(OsType inKind)
{
	static const struct {
		const char fCode[5];
		sLONG fType;
	} kTypes[] = {
		{ "SQLS", 10 }, { "SQLL", 10 }, { "SQLN", 2 }, { "WKPL", 0 }, { "WKPS", 9 }, { "SNET", 26 }, { "SNSM", 27 },
		{ "LOGG", 25 }, { "HTTP", 13 }, { "HTLS", 4 }, { "DBQU", 8 }, { "DBQC", 3 }, { "DBQF", 3 }, { "DBQG", 3 },
		{ "DBQI", 3 }, { "DBQL", 3 }, { "DBQM", 3 },
	};
	for (const auto& entry : kTypes) {
		if (MakeOsType(entry.fCode) == inKind)
			return entry.fType;
	}
	return 28;
}

// The same origin gives different types depending on who it runs for. Origin 5 is 6 for a client,
// whether preemptive or not; otherwise it is 39 when preemptive and 29 when not. Origin -1 is 6
// for a client and 1 without one.
sLONG VValueController_ProcessProxy::TypeOfProcess(sLONG inOrigin, bool inPreemptive, bool inForClient)
{
	if (inForClient) {
		switch (inOrigin) {
		case 5: case -1: case -2: case -4: case -5: case -9: case -13: case -24: case -25: return 6;
		default: return inPreemptive ? 31 : 21;
		}
	}
	switch (inOrigin) {
	case 5: return inPreemptive ? 39 : 29;
	case -3: return inPreemptive ? 33 : 23;
	case -32: return 9;
	default: return 1;
	}
}

// Rounds up, so any use of the processor shows: 0.2 gives 1, 3.0 gives 3 and 3.1 gives 4. The
// negated test also sends NaN to 0, and the cap is applied before the conversion because a larger
// figure would not fit an sLONG.
sLONG VValueController_ProcessProxy::RoundCPUSeconds(Real inSeconds)
{
	if (!(inSeconds > 0))
		return 0;
	return sLONG(std::min(std::ceil(inSeconds), 2147483647.0));
}

Real VValueController_ProcessProxy::ReadCPUTotal() const
{
	return fTask ? fTask->GetCPUTime() : 0;
}

bool VValueController_ProcessProxy::Sample(uLONG inTime)
{
	VRefPtr<VQzTask> record(RetainProcessRecord(), false);
	// A language process runs as long as its record is found, whatever the state of its task; the
	// other tasks are judged by their state alone.
	bool runs = fHasProcessRecord ? record.Get() != nullptr : !IsGone(fTask.Get());
	bool changed = false;
	// One value finding the process gone is enough to end the whole object, and MarkEnded then
	// stops the sampling of its other values.
	if (!runs) {
		if (auto* process = dynamic_cast<VObjectController_Process*>(GetOwner()))
			process->MarkEnded();
	} else {
		changed = SampleKind(inTime, record.Get());
	}
	// A forced change is reported once, even when the figure is the same or the process has just
	// ended.
	if (fForceChanged) {
		fForceChanged = false;
		changed = true;
	}
	return changed;
}

bool VValueController_ProcessProxy::SampleKind(uLONG inTime, VQzTask* inRecord)
{
	VObjectController_Process* process = GetProcess();
	switch (fKind) {
	case kKindType: {
		sLONG type = 0;
		if (fTask && fTask->GetKind() == kProcessTaskKind) {
			if (inRecord) {
				VRefPtr<VQzServerUser> user(RetainServerUser(), false);
				auto* processes = process ? dynamic_cast<VObjectsArrayController_Processes*>(process->GetArray()) : nullptr;
				VQzServerUserManager* users = processes ? processes->GetServerUsers() : nullptr;
				// A user can only come from the manager that RetainServerUser asked, so forClient
				// implies that users is not null in the next lookup.
				const bool forClient = user && user->GetClientContext() == 0;
				// A client's engine twin is the second task of its client process.
				VRefPtr<VQzServerTaskInfo> info = forClient ? users->FindTaskInfoByTask(fTask.Get()) : nullptr;
				// The count below rises only while no user is found: at 1, 2 and 3 the type is
				// sampled again, at 4 the period becomes -1.
				type = info && info->GetTask(true) == fTask.Get() ? 8 : TypeOfProcess(inRecord->GetType(), inRecord->IsPreemptive(), forClient);
				// A client's task registers with the server just after its process starts: a
				// type that does not change is read again a few times until its user is known.
				if (inRecord->GetType() != -3 && inRecord->GetType() != -32)
					SetSamplePeriod(users && !user && ++fTypeSamples < 4 ? 1000 : -1);
			}
		} else if (fTask) {
			type = TypeOfTaskKind(fTask->GetKind());
		}
		if (type == fType)
			return false;
		// The type must be stored before the calls below, since Regroup and AttachUser read it
		// back through GetProcessType. Regroup would otherwise act on the old type.
		fType = type;
		if (process) {
			process->Regroup();
			process->ReinitCPUValues();
			process->AttachUser(false);
		}
		return true;
	}
	case kKindState: {
		// Starting from the current state means that a task state outside the table changes
		// nothing.
		sLONG state = fState;
		if (fHasProcessRecord) {
			VTask* task = inRecord ? inRecord->GetTask() : nullptr;
			state = task ? MapTaskStateToProcessState(task->GetUserState()) : -100;
			// A sleeping client or a task awaiting resume shows 11, whatever its task reports.
			if (IsClientAsleep() || (task && IsTaskAwaitingResume(task->GetID())))
				state = 11;
		} else if (fTask) {
			// Indexed by the raw task state: 0 gives 7, 3 gives 10 and 4 gives -1.
			static const sLONG kStates[] = { 7, 8, 9, 10, -1 };
			sLONG taskState = fTask->GetState();
			if (taskState >= 0 && taskState <= 4)
				state = kStates[taskState];
		}
		if (state == fState)
			return false;
		// PropagateToGroup copies fState, so it is set first.
		fState = state;
		PropagateToGroup();
		return true;
	}
	// The constructor already took the number from the record; it is read once more, then sampling
	// stops and no change is reported.
	case kKindNumber:
		if (fHasProcessRecord && inRecord)
			fNumber = inRecord->GetNumber();
		SetSamplePeriod(-1);
		return false;
	case kKindName: {
		VString name;
		if (fTask)
			fTask->GetName(name);
		if (name == fName)
			return false;
		fName = name;
		return true;
	}
	case kKindCPUTime: {
		// The lookup comes before the reading so that a user found now already receives this
		// sample's difference.
		LookUpUser();
		sLONG seconds = RoundCPUSeconds(ReadCPUTotal());
		// Figures are whole seconds, so a process that used less than the next full second reports
		// nothing.
		if (seconds == fCPUTime)
			return false;
		fCPUTime = seconds;
		// The difference is taken before fPreviousCPUTime moves, and both the user and the group
		// receive it. With 3 before and a total of 4.2 now, the figure is 5 and the difference 2.
		fCPUTimeDelta = fCPUTime - fPreviousCPUTime;
		if (fHasUser && process)
			process->AddUserCPUTime(fCPUTimeDelta);
		fPreviousCPUTime = fCPUTime;
		PropagateToGroup();
		return true;
	}
	case kKindActivity: {
		LookUpUser();
		Real total = ReadCPUTotal();
		sLONG8 now = VSystem::GetCurrentMicroseconds();
		Real elapsed = Real(now - fLastSampleMicros) / 1000.0;
		Real used = total - fLastCPUTotal;
		// CPU seconds are turned into milliseconds and divided by the elapsed milliseconds: 0.25 s
		// used over 1000 ms gives 25. The clamp holds a task to 100 even if its counter advances
		// faster than the clock, and to 0 if the counter went back. No elapsed time gives 100.
		Real activity = elapsed <= 0 ? 100.0 : std::clamp(used * 1000.0 / elapsed * 100.0, 0.0, 100.0);
		fLastSampleMicros = now;
		fLastCPUTotal = total;
		// -1 marks a sleeping client. The time and CPU baselines were moved above all the same, so
		// the first sample after waking measures only the last interval.
		if (fHasProcessRecord && IsClientAsleep())
			activity = -1;
		bool changed = activity != fActivity;
		if (changed) {
			// Computed before fActivity is overwritten, because the user and the group are given
			// only the difference.
			fActivityDelta = activity - fActivity;
			if (fHasUser && process)
				process->AddUserActivity(fActivityDelta);
			fActivity = activity;
			PropagateToGroup();
		}
		// A point holds its figure until the next one: an idle process adds none and reports
		// no change until its share moves, so an update carries only the processes that
		// worked, and a mirror that received every change holds the same points (a point
		// dated before a sample already sent would never reach it).
		if (IsHistoryEnabled() && (changed || !IsHistoryRunning())) {
			// The point of the process goes in first; a group root adds a second one with the
			// total, which PropagateToGroup has already brought up to date with this sample.
			AddHistoryPoint(inTime, fActivity, false, false);
			if (process && process->IsOwnParent())
				AddHistoryPoint(inTime, GetGroupReal(kKindActivity), true, false);
			// The first point counts as a change even when the figure did not move, so that it is
			// sent.
			changed = true;
		}
		return changed;
	}
	case kKindClient: {
		// Without a record or a token the client text keeps its last value, at first a dash.
		if (!inRecord)
			return false;
		VRefPtr<VSecurityToken> token(inRecord->GetSecurityToken(), false);
		if (!token || token->GetUserName() == fClientText)
			return false;
		fClientText = token->GetUserName();
		return true;
	}
	case kKindSessionName: return SampleSessionName();
	default: return false;
	}
}

bool VValueController_ProcessProxy::SampleSessionName()
{
	VRefPtr<VQzServerUser> user(RetainServerUser(), false);
	// Without a user nothing is touched, so the initial dash stays until AttachUser finds one and
	// asks for a refresh.
	if (!user)
		return false;
	// The method processes the server starts for its clients have no client of their own.
	VString name;
	// For that context the name stays empty, which still replaces the dash and counts as a change
	// the first time.
	if (user->GetClientContext() != kMethodProcessesContext)
		name.FromUTF8(user->GetSessionName());
	if (name == fSessionName)
		return false;
	fSessionName = name;
	fSessionText = name;
	return true;
}

bool VValueController_ProcessProxy::IsTaskAwaitingResume(VTaskID inTaskID) const
{
	VQzMonitor* monitor = GetMonitor();
	IMonitorServer* server = monitor ? monitor->GetServer() : nullptr;
	return server && server->IsTaskAwaitingResume(inTaskID);
}

// Reads the fields in exactly the order WriteData puts them; a change to one needs the same change
// in the other, or the rest of the stream is misread.
VError VValueController_ProcessProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	switch (fKind) {
	case kKindType: fType = inStream->GetLong(); break;
	case kKindState: fState = inStream->GetLong(); break;
	case kKindNumber: fNumber = inStream->GetLong(); break;
	case kKindName: inStream->GetValue(fName); break;
	// The CPU time value is the one that can be an accumulator, so it also carries the group's
	// activity and state. The activity and state values of a root read them from it through their
	// links.
	case kKindCPUTime:
		fCPUTime = inStream->GetLong();
		fGroupCPUTime = inStream->GetLong();
		fGroupActivity = inStream->GetReal();
		fGroupState = inStream->GetLong();
		break;
	case kKindActivity: fActivity = inStream->GetReal(); break;
	case kKindSessionName:
		inStream->GetValue(fSessionName);
		inStream->GetValue(fSessionText);
		break;
	case kKindClient: inStream->GetValue(fClientText); break;
	default: break;
	}
	// The fields are assigned before the error is known, so after a failure they may not hold
	// usable figures.
	return inStream->GetLastError();
}

VError VValueController_ProcessProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	switch (fKind) {
	case kKindType: inStream->PutLong(fType); break;
	case kKindState: inStream->PutLong(fState); break;
	case kKindNumber: inStream->PutLong(fNumber); break;
	case kKindName: inStream->PutValue(fName, false); break;
	case kKindCPUTime:
		inStream->PutLong(fCPUTime);
		inStream->PutLong(fGroupCPUTime);
		inStream->PutReal(fGroupActivity);
		inStream->PutLong(fGroupState);
		break;
	case kKindActivity: inStream->PutReal(fActivity); break;
	case kKindSessionName:
		inStream->PutValue(fSessionName, false);
		inStream->PutValue(fSessionText, false);
		break;
	case kKindClient: inStream->PutValue(fClientText, false); break;
	default: break;
	}
	return inStream->GetLastError();
}

// --- Process objects

sLONG VObjectController_Process::GetProcessType() const
{
	// Answers 0 when there is no type value; Regroup treats 0 as a type not known yet.
	VRefPtr<VValueController> type(FindValueByKind(VValueController_ProcessProxy::kKindType), false);
	return type ? type->GetLong() : 0;
}

// This is not the opposite of IsServerProcess: types 0, 28 and 31, for example, belong to neither.
bool VObjectController_Process::IsUserProcess(sLONG inType)
{
	switch (inType) {
	case 6: case 7: case 8: case 21: case 22: case 23: case 24: case 29: case 32: case 33: case 39: return true;
	default: return false;
	}
}

bool VObjectController_Process::IsServerProcess(sLONG inType)
{
	switch (inType) {
	case 1: case 2: case 3: case 4: case 5: case 9: case 10: case 13: case 25: case 26: case 27: return true;
	default: return false;
	}
}

VObjectController_Process::VObjectController_Process()
	: VObjectController(VString("Process"))
{}

VObjectController_Process::VObjectController_Process(VTask* inTask)
	: VObjectController_Process()
{
	using Proxy = VValueController_ProcessProxy;
	// Each row ties a stream name and a kind to the member that gives direct access to the value.
	// A new kind needs a row here and a case in BindValue.
	static const struct {
		const char* fName;
		sLONG fKind;
		VRefPtr<Proxy> VObjectController_Process::*fMember;
	} kValues[] = {
		{ "Type_L", Proxy::kKindType, &VObjectController_Process::fTypeValue },
		{ "State_L", Proxy::kKindState, &VObjectController_Process::fStateValue },
		{ "Num", Proxy::kKindNumber, &VObjectController_Process::fNumberValue },
		{ "Name", Proxy::kKindName, &VObjectController_Process::fNameValue },
		{ "CPUTime_L", Proxy::kKindCPUTime, &VObjectController_Process::fCPUTimeValue },
		{ "RTActivity", Proxy::kKindActivity, &VObjectController_Process::fActivityValue },
		{ "SessionName", Proxy::kKindSessionName, &VObjectController_Process::fSessionNameValue },
		{ "ClientType", Proxy::kKindClient, &VObjectController_Process::fClientValue },
	};
	for (const auto& made : kValues) {
		VRefPtr<Proxy> value(new Proxy(VString(made.fName), made.fKind, inTask), false);
		// Only the activity keeps a history.
		if (made.fKind == Proxy::kKindActivity)
			value->EnableHistory(60000);
		this->*made.fMember = value;
		AddValue(value.Get());
	}
	fTask = VRefPtr<VTask>(inTask);
	sLONG number = VQzTaskManager::GetTaskProcessNumber(inTask);
	// CheckEnded uses this flag to decide whether the loss of the process record ends the object.
	fIsLanguageProcess = number > 0 && ProcessExists(number);
}

VObjectController_Process::~VObjectController_Process()
{
	// The links go first so that GetLong and GetReal below give the process's own figures, even
	// for a group root. With the links in place a root would read the group's totals and take the
	// members' share from its user as well.
	UnlinkGroupValues();
	// The user takes back what the process gave it.
	if (fUser) {
		if (fCPUTimeValue)
			fUser->AddProcessorTime(-fCPUTimeValue->GetLong());
		if (fActivityValue)
			fUser->AddActivity(-fActivityValue->GetReal());
	}
}

VTask* VObjectController_Process::RetainTask() const
{
	return Retained(fTask);
}

VObjectsArrayController_Processes* VObjectController_Process::GetProcesses() const
{
	return dynamic_cast<VObjectsArrayController_Processes*>(GetArray());
}

void VObjectController_Process::BindValue(VValueController* inValue)
{
	auto* value = dynamic_cast<VValueController_ProcessProxy*>(inValue);
	if (!value)
		return;
	using Proxy = VValueController_ProcessProxy;
	VRefPtr<Proxy>* member = nullptr;
	switch (value->GetKind()) {
	case Proxy::kKindType: member = &fTypeValue; break;
	case Proxy::kKindState: member = &fStateValue; break;
	case Proxy::kKindNumber: member = &fNumberValue; break;
	case Proxy::kKindName: member = &fNameValue; break;
	case Proxy::kKindCPUTime: member = &fCPUTimeValue; break;
	case Proxy::kKindActivity: member = &fActivityValue; break;
	case Proxy::kKindSessionName: member = &fSessionNameValue; break;
	case Proxy::kKindClient: member = &fClientValue; break;
	default: return;
	}
	// The first value of a kind wins; a later one does not replace it.
	if (!*member)
		*member = VRefPtr<Proxy>(value);
}

void VObjectController_Process::BindValues()
{
	// An object built without a task has empty members even when its list holds values. Once the
	// four used for grouping and user lookup are set, the list is not walked again.
	if (fTypeValue && fStateValue && fCPUTimeValue && fActivityValue)
		return;
	std::vector<VValueController*> values;
	GetValues(values, false);
	for (VValueController* value : values)
		BindValue(value);
}

void VObjectController_Process::GetDisplayName(VString& outName, bool inGrouped) const
{
	outName.Clear();
	const VObjectController* from = this;
	// A root is its own parent and so gives its own name; a process outside a group gives an empty
	// one.
	if (inGrouped) {
		if (!GetParent())
			return;
		from = GetParent();
	}
	VRefPtr<VValueController> name(from->FindValueByKind(VValueController_ProcessProxy::kKindName), false);
	if (name)
		name->GetString(outName);
}

bool VObjectController_Process::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	auto* array = GetProcesses();
	// An ended process is not sampled again, and neither is one whose list nobody wants. Without a
	// list the values are still updated.
	if ((array && !array->IsWanted()) || IsEnded())
		return false;
	return VObjectController::Update(inElapsed, ioChanged, inVersion);
}

void VObjectController_Process::CheckEnded()
{
	// An object without a task, such as one filled from a stream, is not ended here.
	if (IsEnded() || !fTask)
		return;
	bool ended = IsGone(fTask.Get());
	// The task of a language process can outlive the process, so its record is looked up too.
	if (!ended && fIsLanguageProcess) {
		VRefPtr<VQzTask> record(FindProcessOfTask(fTask.Get()), false);
		ended = !record;
	}
	if (ended)
		MarkEnded();
}

// Reached from both Sample and CheckEnded; the test lets only the first call leave the group and
// freeze the values.
void VObjectController_Process::MarkEnded()
{
	if (IsEnded())
		return;
	LeaveGroupAndFreeze(true);
	SetEnded(true);
}

void VObjectController_Process::SetParent(VObjectController* inParent, bool inSilent)
{
	if (inParent == GetParent())
		return;
	// The base class changes the parent first, since the linking below reads the new one. A root
	// given itself as parent links its values to its own accumulator.
	VObjectController::SetParent(inParent, inSilent);
	if (GetParent())
		LinkGroupValues(dynamic_cast<VObjectController_Process*>(GetParent()), this);
	else
		UnlinkGroupValues();
}

void VObjectController_Process::ResolveParent()
{
	VObjectController::ResolveParent();
	// A root is left alone here: each member that resolves its parent also links the root's
	// values.
	if (!GetParent())
		UnlinkGroupValues();
	else if (GetParent() != this)
		LinkGroupValues(dynamic_cast<VObjectController_Process*>(GetParent()), this);
}

void VObjectController_Process::LinkGroupValues(VObjectController_Process* inRoot, VObjectController_Process* inMember)
{
	if (!inRoot || !inMember)
		return;
	inRoot->BindValues();
	inMember->BindValues();
	if (!inRoot->fCPUTimeValue)
		return;
	VValueController_ProcessProxy* accumulator = inRoot->fCPUTimeValue.Get();
	// The accumulator is linked to itself first, which is what GetAccumulator recognizes. The
	// root's activity and state join it, then the member's three values. Setting the same links
	// again for each further member changes nothing.
	for (VValueController_ProcessProxy* value : { accumulator, inRoot->fActivityValue.Get(), inRoot->fStateValue.Get(), inMember->fCPUTimeValue.Get(), inMember->fActivityValue.Get(), inMember->fStateValue.Get() })
		if (value)
			value->LinkTo(accumulator);
}

// Drops only this process's links. For a root that includes the accumulator's link to itself,
// after which the group no longer has a place for totals.
void VObjectController_Process::UnlinkGroupValues()
{
	BindValues();
	for (VValueController_ProcessProxy* value : { fCPUTimeValue.Get(), fActivityValue.Get(), fStateValue.Get() })
		if (value)
			value->DropLink();
}

void VObjectController_Process::ReinitCPUValues()
{
	for (VValueController_ProcessProxy* value : { fCPUTimeValue.Get(), fActivityValue.Get() })
		if (value)
			value->Reset();
}

void VObjectController_Process::LeaveGroupAndFreeze(bool inFreeze)
{
	if (GetParent() && GetArray()) {
		// A root leaving takes the whole group apart, while a child leaves the others grouped.
		if (GetParent() == this)
			GetArray()->DissolveGroup(this);
		else
			GetArray()->RemoveChild(GetParent(), this);
	}
	std::vector<VValueController*> values;
	GetValues(values, false);
	for (VValueController* value : values) {
		value->DropLink();
		// Frozen values keep their last figures and are no longer sampled; otherwise they are
		// asked to refresh, as they now stand alone.
		if (inFreeze) {
			value->MarkStale();
			value->SetSamplePeriod(-1);
		} else {
			value->RequestRefresh(false);
		}
	}
	// The base version is called on purpose: the links are already dropped, and the parent had to
	// stay readable until the group was left.
	VObjectController::SetParent(nullptr, true);
}

void VObjectController_Process::AttachUser(bool inDetach)
{
	// Any former user is let go first, so a detach, or a lookup that finds nobody, leaves the
	// process without one.
	fUser = nullptr;
	// Type 9, the spare workers, gets no user. The state value serves only as a way to
	// RetainServerUser, which depends on the task and not on the kind.
	if (!inDetach && GetProcessType() != 9 && fStateValue) {
		VRefPtr<VQzServerUser> serverUser(fStateValue->RetainServerUser(), false);
		auto* processes = GetProcesses();
		VQzServerDataController* data = processes ? processes->GetDataController() : nullptr;
		VObjectsArrayController_Users* users = data ? data->GetUsersArray() : nullptr;
		if (serverUser && users)
			fUser = VRefPtr<VObjectController_User>(users->FindUserObject(serverUser.Get()), false);
		// A client's task registers just after its process starts: its session name, read once,
		// is read again once its user is known.
		if (serverUser && fSessionNameValue)
			fSessionNameValue->RequestRefresh(false);
	}
	// The two values that report differences test this flag before they add to the user.
	for (VValueController_ProcessProxy* value : { fCPUTimeValue.Get(), fActivityValue.Get() })
		if (value)
			value->SetHasUser(fUser.Get() != nullptr);
}

void VObjectController_Process::AddUserCPUTime(sLONG inDelta)
{
	if (fUser)
		fUser->AddProcessorTime(inDelta);
}

void VObjectController_Process::AddUserActivity(Real inDelta)
{
	if (fUser)
		fUser->AddActivity(inDelta);
}

void VObjectController_Process::Regroup()
{
	VObjectsArrayController_Processes* processes = GetProcesses();
	// fProcessState means the process has been placed: grouping is decided once, and a process
	// that already has a parent is left as it is.
	if (!processes || !fTypeValue || GetParent() || fProcessState)
		return;
	VQzServerUserManager* users = processes->GetServerUsers();
	const sLONG type = GetProcessType();
	if (!users || type == 0)
		return;
	bool placed = false;
	// Null when the task has no partner; FindProcessOfTask then answers null and no group is made.
	VTask* paired = fTask ? users->GetPairedTask(fTask.Get()) : nullptr;
	VRefPtr<VQzTask> record(fTypeValue->RetainProcessRecord(), false);
	if (type == 8) {
		// A client's engine twin: a member of its client process's group.
		if (VObjectController_Process* root = processes->FindProcessOfTask(paired)) {
			// The client process becomes a root by being its own parent, before the twin joins it.
			// Marking it placed makes its own Regroup return early.
			root->SetParent(root, false);
			root->fProcessState = true;
			SetParent(root, false);
			LinkGroupValues(root, this);
			placed = true;
		}
	} else if (record) {
		// A language process roots a group only with a member: a group of one would show
		// its own figures as totals and send its accumulator at every change of them.
		VObjectController_Process* member = processes->FindProcessOfTask(paired);
		// A partner that was already placed keeps its position. Otherwise this process becomes the
		// root first, so that the partner joins a group with an accumulator.
		if (member && !member->fProcessState) {
			SetParent(this, false);
			member->SetParent(this, false);
			member->fProcessState = true;
		}
		// Placed even without a member; a twin that appears later can still make it a root through
		// the branch above.
		placed = true;
	}
	// A twin whose client process is not listed yet stays unplaced, so a later call can try again.
	fProcessState = placed;
	RequestValuesRefresh(true);
}

// --- The list

bool VObjectsArrayController_Processes::IsWanted() const
{
	return fController && fController->IsProcessesWanted();
}

// Matches by task pointer and skips ended objects, so a process about to be purged is not grouped
// again. The result is not retained.
VObjectController_Process* VObjectsArrayController_Processes::FindProcessOfTask(const VTask* inTask)
{
	if (!inTask)
		return nullptr;
	StLocker<VCriticalSection> lock(fLock);
	for (VObjectController* object : GetObjects()) {
		auto* process = dynamic_cast<VObjectController_Process*>(object);
		if (process && process->GetTask() == inTask && !process->IsEnded())
			return process;
	}
	return nullptr;
}

void VObjectsArrayController_Processes::OnObjectRemoved(VObjectController* inObject)
{
	auto* process = dynamic_cast<VObjectController_Process*>(inObject);
	if (!process || !process->GetTask())
		return;
	StLocker<VCriticalSection> lock(fLock);
	// Once the ID is forgotten, a task that still runs is given a new object the next time Update
	// goes through the tasks.
	fKnownTaskIDs.erase(std::remove(fKnownTaskIDs.begin(), fKnownTaskIDs.end(), process->GetTask()->GetID()), fKnownTaskIDs.end());
}

bool VObjectsArrayController_Processes::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	VTaskMgr* manager = VTaskMgr::Get();
	// Kept up to date even when the list is not wanted, hence before the test.
	fTaskCount = manager->GetTaskCount() - 1;
	if (!IsWanted())
		return false;
	bool changed = false;
	// The stamp is read before the tasks are listed: if it moves in between, the older one is
	// stored and the next tick lists them again.
	uLONG stamp = manager->GetStamp();
	if (stamp != fTaskStamp) {
		StLocker<VCriticalSection> lock(fLock);
		std::vector<VRefPtr<VTask>> tasks;
		manager->GetTasks(tasks);
		VTask* main = manager->GetMainTask();
		std::vector<VTaskID> seen;
		for (const VRefPtr<VTask>& task : tasks) {
			// The main task is not shown, and a task already dying would end at once.
			if ((main && task->GetID() == main->GetID()) || task->GetState() >= TS_DYING)
				continue;
			if (std::find(fKnownTaskIDs.begin(), fKnownTaskIDs.end(), task->GetID()) == fKnownTaskIDs.end()) {
				VRefPtr<VObjectController> process(new VObjectController_Process(task.Get()), false);
				AddObject(process.Get(), inVersion);
				// Only IDs not yet known get an object. With 3 and 5 known and tasks 5 and 8
				// running, 8 is added and the known list becomes 5 and 8.
				fKnownTaskIDs.push_back(task->GetID());
				changed = true;
			}
			seen.push_back(task->GetID());
		}
		// Replacing the list drops the IDs of finished tasks, so that a new task given the same ID
		// is not taken for the old one.
		fKnownTaskIDs = std::move(seen);
		fTaskStamp = stamp;
	}
	// Tasks gone since the last tick end their objects, purged below.
	for (VObjectController* object : GetObjects())
		object->CheckEnded();
	// Runs last so that it samples the objects just added and deals with those just ended in the
	// same tick.
	if (VObjectsArrayController::Update(inElapsed, ioChanged, inVersion))
		changed = true;
	return changed;
}

void VObjectsArrayController_Processes::SetGroupingSwitch(bool inOn)
{
	StLocker<VCriticalSection> lock(fLock);
	// Links are resolved before the walk, because fGroups must hold the children for the switch to
	// reach them.
	ResolveAllLinks(false);
	ResolveAllValueLinks();
	for (auto& [root, children] : fGroups)
		for (VObjectController* child : children)
			child->SetGrouped(inOn);
	// Set under the same lock as the children's flags, so that code holding the lock sees both
	// agree.
	fGrouping = inOn;
}
