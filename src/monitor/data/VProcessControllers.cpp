#include "monitor/data/VProcessControllers.h"

#include "monitor/data/VQzServerDataController.h"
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

constexpr sLONG kNoGroupState = -1234;

// What a language process record is while a sample looks at it.
VRefPtr<VQzTask> RecordOf(bool inHasRecord, sLONG inNumber, sLONG inSerial)
{
	return inHasRecord ? VRefPtr<VQzTask>(FindRunningProcess(inNumber, inSerial), false) : VRefPtr<VQzTask>();
}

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
	sLONG number = VQzTaskManager::GetTaskProcessNumber(inTask);
	if (number > 0) {
		if (VRefPtr<VQzTask> record(FindProcessByNumber(number), false); record) {
			fHasProcessRecord = true;
			fRecordNumber = fNumber = record->GetNumber();
			fRecordSerial = record->GetUniqueID();
		}
	}
	InitValue();
}

VValueController_ProcessProxy::VValueController_ProcessProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_ProcessProxy::~VValueController_ProcessProxy() = default;

void VValueController_ProcessProxy::InitValue()
{
	sLONG period = 1000;
	switch (fKind) {
	case kKindType:
	case kKindName: {
		// A language process keeps its type and name, but a spare worker's may change.
		VRefPtr<VQzTask> record = RecordOf(fHasProcessRecord, fRecordNumber, fRecordSerial);
		if (fTask && fTask->GetKind() == kProcessTaskKind && record && record->GetType() != -3 && record->GetType() != -32)
			period = -1;
		break;
	}
	case kKindState: fState = -101; break;
	case kKindCPUTime: fCPUTime = 0; break;
	case kKindActivity:
		fLastSampleMicros = 0;
		fActivity = fLastCPUTotal = 0;
		break;
	case kKindSessionName:
		fSessionText = "-";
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
	case kKindState: return fState;
	case kKindNumber: return fNumber;
	case kKindCPUTime: return fCPUTime;
	default: return 0;
	}
}

Real VValueController_ProcessProxy::GetReal() const
{
	return fKind == kKindActivity ? fActivity : 0.0;
}

void VValueController_ProcessProxy::GetUnit(VString& outUnit) const
{
	if (fKind == kKindActivity)
		outUnit = "%";
}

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

sLONG VValueController_ProcessProxy::TypeOfProcess(sLONG inOrigin, bool inPreemptive)
{
	// Processes here run for no client of their own: no client address.
	switch (inOrigin) {
	case 5: return inPreemptive ? 39 : 29;
	case -3: return inPreemptive ? 33 : 23;
	case -32: return 9;
	default: return 1;
	}
}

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
	VRefPtr<VQzTask> record = RecordOf(fHasProcessRecord, fRecordNumber, fRecordSerial);
	bool runs = fHasProcessRecord ? record.Get() != nullptr : !IsGone(fTask.Get());
	bool changed = false;
	if (!runs) {
		if (auto* process = dynamic_cast<VObjectController_Process*>(GetOwner()))
			process->MarkEnded();
	} else {
		changed = SampleKind(inTime, record.Get());
	}
	if (fForceChanged) {
		fForceChanged = false;
		changed = true;
	}
	return changed;
}

bool VValueController_ProcessProxy::SampleKind(uLONG inTime, VQzTask* inRecord)
{
	switch (fKind) {
	case kKindType: {
		sLONG type = 0;
		if (fTask && fTask->GetKind() == kProcessTaskKind)
			type = inRecord ? TypeOfProcess(inRecord->GetType(), inRecord->IsPreemptive()) : 0;
		else if (fTask)
			type = TypeOfTaskKind(fTask->GetKind());
		if (type == fType)
			return false;
		fType = type;
		return true;
	}
	case kKindState: {
		sLONG state = fState;
		if (fHasProcessRecord) {
			state = inRecord && inRecord->GetTask() ? MapTaskStateToProcessState(inRecord->GetTask()->GetUserState()) : -100;
		} else if (fTask) {
			static const sLONG kStates[] = { 7, 8, 9, 10, -1 };
			sLONG taskState = fTask->GetState();
			if (taskState >= 0 && taskState <= 4)
				state = kStates[taskState];
		}
		if (state == fState)
			return false;
		fState = state;
		return true;
	}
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
		sLONG seconds = RoundCPUSeconds(ReadCPUTotal());
		if (seconds == fCPUTime)
			return false;
		fCPUTime = seconds;
		return true;
	}
	case kKindActivity: {
		Real total = ReadCPUTotal();
		sLONG8 now = VSystem::GetCurrentMicroseconds();
		Real elapsed = Real(now - fLastSampleMicros) / 1000.0;
		Real used = total - fLastCPUTotal;
		Real activity = elapsed <= 0 ? 100.0 : std::clamp(used * 1000.0 / elapsed * 100.0, 0.0, 100.0);
		fLastSampleMicros = now;
		fLastCPUTotal = total;
		bool changed = activity != fActivity;
		fActivity = activity;
		// A point holds its figure until the next one: an idle process adds none and reports
		// no change until its share moves, so an update carries only the processes that
		// worked, and a mirror that received every change holds the same points (a point
		// dated before a sample already sent would never reach it).
		if (IsHistoryEnabled() && (changed || !IsHistoryRunning())) {
			AddHistoryPoint(inTime, fActivity, false, false);
			changed = true;
		}
		return changed;
	}
	case kKindClient: {
		if (!inRecord)
			return false;
		VRefPtr<VSecurityToken> token(inRecord->GetSecurityToken(), false);
		if (!token || token->GetUserName() == fClientText)
			return false;
		fClientText = token->GetUserName();
		return true;
	}
	default:
		// The session of a client: no client runs processes here.
		return false;
	}
}

VError VValueController_ProcessProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	switch (fKind) {
	case kKindType: fType = inStream->GetLong(); break;
	case kKindState: fState = inStream->GetLong(); break;
	case kKindNumber: fNumber = inStream->GetLong(); break;
	case kKindName: inStream->GetValue(fName); break;
	case kKindCPUTime:
		fCPUTime = inStream->GetLong();
		// The group's totals: no groups are kept here.
		(void)inStream->GetLong();
		(void)inStream->GetReal();
		(void)inStream->GetLong();
		break;
	case kKindActivity: fActivity = inStream->GetReal(); break;
	case kKindSessionName: {
		VString sessionName;
		inStream->GetValue(sessionName);
		inStream->GetValue(fSessionText);
		break;
	}
	case kKindClient: inStream->GetValue(fClientText); break;
	default: break;
	}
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
		// No group accumulates here: its totals stay as they start.
		inStream->PutLong(fCPUTime);
		inStream->PutLong(0);
		inStream->PutReal(0);
		inStream->PutLong(kNoGroupState);
		break;
	case kKindActivity: inStream->PutReal(fActivity); break;
	case kKindSessionName:
		inStream->PutValue(fSessionText, false);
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
	VRefPtr<VValueController> type(FindValueByKind(VValueController_ProcessProxy::kKindType), false);
	return type ? type->GetLong() : 0;
}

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
	static const struct {
		const char* fName;
		sLONG fKind;
	} kValues[] = {
		{ "Type_L", Proxy::kKindType }, { "State_L", Proxy::kKindState }, { "Num", Proxy::kKindNumber }, { "Name", Proxy::kKindName },
		{ "CPUTime_L", Proxy::kKindCPUTime }, { "RTActivity", Proxy::kKindActivity }, { "SessionName", Proxy::kKindSessionName }, { "ClientType", Proxy::kKindClient },
	};
	for (const auto& made : kValues) {
		VRefPtr<VValueController> value(new Proxy(VString(made.fName), made.fKind, inTask), false);
		if (made.fKind == Proxy::kKindActivity)
			value->EnableHistory(60000);
		AddValue(value.Get());
	}
	fTask = VRefPtr<VTask>(inTask);
	sLONG number = VQzTaskManager::GetTaskProcessNumber(inTask);
	fIsLanguageProcess = number > 0 && ProcessExists(number);
}

bool VObjectController_Process::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	auto* array = dynamic_cast<VObjectsArrayController_Processes*>(GetArray());
	if ((array && !array->IsWanted()) || IsEnded())
		return false;
	return VObjectController::Update(inElapsed, ioChanged, inVersion);
}

void VObjectController_Process::CheckEnded()
{
	if (IsEnded() || !fTask)
		return;
	bool ended = IsGone(fTask.Get());
	if (!ended && fIsLanguageProcess) {
		VRefPtr<VQzTask> record(FindProcessOfTask(fTask.Get()), false);
		ended = !record;
	}
	if (ended)
		MarkEnded();
}

void VObjectController_Process::MarkEnded()
{
	if (IsEnded())
		return;
	std::vector<VValueController*> values;
	GetValues(values, false);
	for (VValueController* value : values) {
		value->DropLink();
		value->MarkStale();
		value->SetSamplePeriod(-1);
	}
	SetEnded(true);
}

// --- The list

bool VObjectsArrayController_Processes::IsWanted() const
{
	return fController && fController->IsProcessesWanted();
}

VObjectController_Process* VObjectsArrayController_Processes::FindProcessOfTask(VTask* inTask)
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
	fKnownTaskIDs.erase(std::remove(fKnownTaskIDs.begin(), fKnownTaskIDs.end(), process->GetTask()->GetID()), fKnownTaskIDs.end());
}

bool VObjectsArrayController_Processes::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	VTaskMgr* manager = VTaskMgr::Get();
	fTaskCount = manager->GetTaskCount() - 1;
	if (!IsWanted())
		return false;
	bool changed = false;
	uLONG stamp = manager->GetStamp();
	if (stamp != fTaskStamp) {
		StLocker<VCriticalSection> lock(fLock);
		std::vector<VRefPtr<VTask>> tasks;
		manager->GetTasks(tasks);
		VTask* main = manager->GetMainTask();
		std::vector<VTaskID> seen;
		for (const VRefPtr<VTask>& task : tasks) {
			if ((main && task->GetID() == main->GetID()) || task->GetState() >= TS_DYING)
				continue;
			if (std::find(fKnownTaskIDs.begin(), fKnownTaskIDs.end(), task->GetID()) == fKnownTaskIDs.end()) {
				VRefPtr<VObjectController> process(new VObjectController_Process(task.Get()), false);
				AddObject(process.Get(), inVersion);
				fKnownTaskIDs.push_back(task->GetID());
				changed = true;
			}
			seen.push_back(task->GetID());
		}
		fKnownTaskIDs = std::move(seen);
		fTaskStamp = stamp;
	}
	// Tasks gone since the last tick end their objects, purged below.
	for (VObjectController* object : GetObjects())
		object->CheckEnded();
	if (VObjectsArrayController::Update(inElapsed, ioChanged, inVersion))
		changed = true;
	return changed;
}

void VObjectsArrayController_Processes::SetGroupingSwitch(bool inOn)
{
	StLocker<VCriticalSection> lock(fLock);
	ResolveAllLinks(false);
	ResolveAllValueLinks();
	for (auto& [root, children] : fGroups)
		for (VObjectController* child : children)
			child->SetGrouped(inOn);
	fGrouping = inOn;
}
