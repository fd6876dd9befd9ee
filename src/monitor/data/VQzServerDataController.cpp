/*
 * Keeps the monitor's standalone values and its arrays of users, processes and console objects,
 * and numbers their changes with a version that grows by one at each tick that changed something.
 * On the server, Init builds the catalogue, UpdateAt samples it, and WriteUpdate sends either
 * everything or what changed since a given version. A remote monitor is a mirror: it starts empty
 * and is filled by ReadUpdate, which must see the parts in the order WriteUpdate puts them. Both
 * sides share an index of the version at which each value last changed. The lock has to be one
 * that a task can enter again, since methods holding it call others that take it.
 */
#include "monitor/data/VQzServerDataController.h"

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/data/VObjectController.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VServiceInfoControllers.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/data/VValueController.h"
#include "monitor/model/MonitorErrors.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VProcess.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace ulmo;

using Lock = StLocker<VCriticalSection>;

namespace {

// The packet's markers: each part of an update opens with its own.
enum EMarker : uBYTE {
	// Writer and reader share these numbers, and ExpectMarkers compares them one by one. A part
	// that was read too short or too long therefore shows up at the next marker instead of being
	// taken for data.
	kMarkerAdded = 1,
	kMarkerValues = 2,
	kMarkerRemoved = 3,
	kMarkerStandalone = 4,
	kMarkerObjects = 5,
	kMarkerArrays = 6,
	kMarkerTrailer = 7,
};
enum EForm : uBYTE { kFormSnapshot = 0, kFormChanges = 1 };

bool ApplicationQuits()
{
	VProcess* process = VProcess::Get();
	return process && process->IsQuitting();
}

// Reads two markers; false (and the stream's error set) when they are not the expected pair.
bool ExpectMarkers(VStream* inStream, uBYTE inFirst, uBYTE inSecond)
{
	uBYTE first = inStream->GetByte();
	// A second marker of 0 means that only one is expected, and no byte is read for it; reading
	// one anyway would eat the first byte of the part that follows.
	uBYTE second = inSecond ? inStream->GetByte() : 0;
	if (inStream->GetLastError() != VE_OK)
		return false;
	if (first == inFirst && second == inSecond)
		return true;
	inStream->SetError(VE_MONITOR_BAD_RECORD);
	return false;
}

} // namespace

VQzServerDataController::VQzServerDataController() = default;

VQzServerDataController::~VQzServerDataController()
{
	Reset();
}

// Must come before ReadUpdate, which refuses to run otherwise. A second call changes nothing and
// still returns true, even with other arguments. A mirror gets its three arrays here, but without
// the users manager, and registers them later as ReadSnapshot meets them.
bool VQzServerDataController::Init(bool inRemote, VQzServerUserManager* inUsers)
{
	Lock lock(fLock);
	if (fInitialized)
		return true;
	fRemote = inRemote;
	fUsersArray = new VObjectsArrayController_Users(this, inRemote ? nullptr : inUsers);
	fUsersArray->SetName(VString("_Moni_US"));
	fUsersArray->SetListKey(VString("Moni_X_User_List_U"));
	fUsersArray->SetSortKey(VString("Moni_X_User_Sort_U"));
	fProcessesArray = new VObjectsArrayController_Processes(this, inRemote ? nullptr : inUsers);
	fProcessesArray->SetName(VString("_Moni_PS"));
	fProcessesArray->SetListKey(VString("Moni_X_Process_List_U"));
	fProcessesArray->SetSortKey(VString("Moni_X_Process_Sort_U"));
	fConsoleArray = new VObjectsArrayController_Console;
	fConsoleArray->SetName(VString("_Moni_CO"));
	fConsoleArray->SetListKey(VString("Moni_X_Console_List_U"));
	fConsoleArray->SetSortKey(VString("Moni_X_Console_Sort_U"));
	if (!inRemote) {
		// The member pointer keeps the reference from new, and RegisterArray takes another for the
		// list. Reset gives back both.
		RegisterArray(fUsersArray);
		RegisterArray(fProcessesArray);
		RegisterArray(fConsoleArray);
		fStartTick = VSystem::GetTickCount();
		MakeCatalogue();
	}
	fInitialized = true;
	return true;
}

// Takes over the caller's reference: RegisterValue does not retain, so a value fresh from new
// belongs to the list afterwards. The flag key and the history are set before registration, so the
// value is complete once it can be found.
void VQzServerDataController::AddValue(VValueController* inValue, bool inFlagKey, bool inHistory)
{
	if (inFlagKey)
		inValue->SetHasFlagKey(true);
	if (inHistory)
		inValue->EnableHistory(60000);
	RegisterValue(inValue, 0);
}

// Called by Init for a local monitor. The order here is the order of the list, which is also the
// order of sampling and of the values in a snapshot. Where two values share a kind,
// FindValueByKind returns the earlier one.
void VQzServerDataController::MakeCatalogue()
{
	using Machine = VValueController_MachineInfoProxy;
	using Memory = VValueController_Memory;
	AddValue(new VValueController_ProgressIndicator, false, false);
	AddValue(new VValueController_LocalTime(VString("Moni_LocalTime")), false, false);
	static const struct {
		const char* fName;
		sLONG fKind;
		bool fFlagKey;
	} kMachine[] = {
		{ "Moni_C_Machine", Machine::kKindHostName, false },
		{ "Moni_C_System", Machine::kKindSystem, false },
		{ "Moni_C_Processor", Machine::kKindProcessor, false },
		{ "Moni_C_IPaddress", Machine::kKindAddresses, false },
		{ "Moni_W_Administrator", Machine::kKindSystemInfoAllowed, true },
		{ "MONI_W_SQzInfo_Service", Machine::kKindRunsAsService, true },
		{ "MONI_W_VolumeShadowCopy", Machine::kKindVolumeShadowCopy, true },
	};
	// The tables hold only names and kinds; each row becomes its own value object, so a new figure
	// of an existing class needs one more row and no other change here.
	for (const auto& value : kMachine)
		AddValue(new Machine(VString(value.fName), value.fKind), value.fFlagKey, false);
	AddValue(new VValueController_HardDrive(VString("_Moni_C_HardDriveTable")), true, false);
	using Database = VValueController_DatabaseInfoProxy;
	static const struct {
		const char* fName;
		sLONG fKind;
	} kDatabase[] = {
		{ "Moni_C_SQzInfo_Structure", Database::kKindStructure },
		{ "Moni_C_SQzInfo_Data", Database::kKindData },
		{ "Moni_C_SQzInfo_Log", Database::kKindJournal },
		{ "Moni_W_SQzInfo_StartingDate", Database::kKindStartingDate },
		{ "Moni_W_SQzInfo_Uptime", Database::kKindUptime },
		{ "Moni_C_SQzInfo_IP", Database::kKindAddresses },
		{ "Moni_C_SQzInfo_Port", Database::kKindPort },
		{ "Moni_W_SQzInfo_SSLEnabled", Database::kKindSecure },
		{ "Moni_W_SQzInfo_State", Database::kKindState },
		{ "Moni_W_SQzInfo_PublishState", Database::kKindPublishing },
		{ "Moni_C_Info_Version", Database::kKindVersion },
		{ "Moni_C_Context_Compiled", Database::kKindCompiled },
	};
	for (const auto& value : kDatabase)
		AddValue(new Database(VString(value.fName), value.fKind), false, false);
	AddValue(new Database(VString("_Moni_C_SQzInfo_CacheMemory"), Database::kKindCacheMemory), true, true);
	using Web = VValueController_WebServerProxy;
	static const struct {
		const char* fName;
		sLONG fKind;
	} kWeb[] = {
		{ "Moni_W_HTTPInfo_State", Web::kKindState },
		{ "Moni_W_HTTPInfo_StartingDate", Web::kKindStartingDate },
		{ "Moni_W_HTTPInfo_Uptime", Web::kKindUptime },
		{ "Moni_C_HTTPInfo_TotalHTTPHits", Web::kKindTotalHits },
		{ "Moni_C_WEBInfo_TotalWebSHits", Web::kKindWebServiceHits },
		{ "Moni_C_HTTPInfo_Processes", Web::kKindProcesses },
		{ "Moni_C_HTTPInfo_CacheMemory", Web::kKindCacheMemory },
		{ "Moni_C_HTTPInfo_LogFile", Web::kKindLogFile },
		{ "Moni_C_HTTPInfo_LogFormat", Web::kKindLogFormat },
		{ "Moni_W_HTTPInfo_NextLogBackup", Web::kKindNextLogBackup },
		{ "Moni_W_HTTPInfo_LaunchAtStart", Web::kKindLaunchAtStart },
		{ "Moni_C_HTTPInfo_IP", Web::kKindAddresses },
		{ "Moni_C_HTTPInfo_Port", Web::kKindPort },
		{ "Moni_W_HTTPInfo_SSLEnabled", Web::kKindSecure },
		{ "Moni_C_HTTPInfo_HTTPSPort", Web::kKindSecurePort },
	};
	for (const auto& value : kWeb)
		AddValue(new Web(VString(value.fName), value.fKind), false, false);
	AddValue(new VValueController_WebServicesServerProxy(VString("Moni_W_SOAPInfo_State")), false, false);
	using Maintenance = VValueController_MaintenanceInfoProxy;
	static const struct {
		const char* fName;
		sLONG fKind;
	} kMaintenance[] = {
		{ "Moni_W_MNTCE_LastVerification", Maintenance::kKindLastVerification },
		{ "Moni_W_MNTCE_LastVerifStatus", Maintenance::kKindLastVerificationStatus },
		{ "Moni_W_MNTCE_LastCompacting", Maintenance::kKindLastCompaction },
		{ "Moni_W_MNTCE_LastCompactStatus", Maintenance::kKindLastCompactionStatus },
		{ "Moni_W_MNTCE_Uptime", Maintenance::kKindUptime },
		{ "Moni_W_MNTCE_LastBackup", Maintenance::kKindLastBackup },
		{ "Moni_W_MNTCE_LastBackupStatus", Maintenance::kKindLastBackupStatus },
		{ "Moni_W_MNTCE_NextBackup", Maintenance::kKindNextBackup },
		{ "Moni_W_MNTCE_BackupNeededSpace", Maintenance::kKindBackupNeededSpace },
		{ "Moni_W_MNTCE_BackupAvailSpace", Maintenance::kKindBackupAvailableSpace },
		{ "Moni_W_MNTCE_RequestLog", Maintenance::kKindRequestLog },
		{ "Moni_W_MNTCE_RequestLogUptime", Maintenance::kKindRequestLogUptime },
		{ "Moni_W_MNTCE_RequestLogStatus", Maintenance::kKindRequestLogStatus },
	};
	for (const auto& value : kMaintenance)
		AddValue(new Maintenance(VString(value.fName), value.fKind), false, false);
	// These four values keep a history, and VisitHistoryValues finds them again by kind. A further
	// value that should pause with them has to be added there as well.
	AddValue(new Memory(VString("_Moni_C_MemoryTable"), Memory::kKindPhysical), true, true);
	AddValue(new Memory(VString("_Moni_C_VirtualMemory"), Memory::kKindVirtual), true, true);
	AddValue(new VValueController_Processors(VString("_Moni_C_ProcessorsTable")), true, true);
	AddValue(new VValueController_Network(VString("_Moni_C_NetworkTable")), true, true);
}

// Does nothing before Init or on a second call, so the destructor can run it after an explicit
// Reset. Afterwards Init can build the lists anew.
bool VQzServerDataController::Reset()
{
	Lock lock(fLock);
	if (!fInitialized)
		return true;
	ValueControllerVisitor release{ ValueControllerVisitor::kReleaseValues };
	for (VValueController*& value : fValues)
		release(value);
	fValues.clear();
	// This gives back the list's references; the three members are released after it. In a mirror
	// that has read no snapshot the list is empty and only the members hold the arrays.
	for (VObjectsArrayController* array : fArrays)
		array->Release();
	fArrays.clear();
	if (fUsersArray)
		std::exchange(fUsersArray, nullptr)->Release();
	if (fProcessesArray)
		std::exchange(fProcessesArray, nullptr)->Release();
	if (fConsoleArray)
		std::exchange(fConsoleArray, nullptr)->Release();
	// The maps stay as they were, pointing at nothing: they are read only while initialized.
	fValuesByID.clear();
	fArraysByID.clear();
	fInitialized = false;
	return true;
}

sLONG8 VQzServerDataController::GetVersion()
{
	Lock lock(fLock);
	return fVersion;
}

uLONG VQzServerDataController::GetLastChangeElapsed()
{
	Lock lock(fLock);
	return fLastChangeElapsed;
}

// --- The tick

void VQzServerDataController::Update()
{
	uLONG now = VSystem::GetTickCount();
	UpdateAt(now >= fStartTick ? now - fStartTick : fStartTick - now);
}

void VQzServerDataController::UpdateAt(uLONG inElapsed)
{
	Lock lock(fLock);
	// The next version is only proposed here: values and arrays stamp their changes with it, but
	// it becomes current only if something changed. At version 7 a quiet tick leaves 7, and the
	// next tick offers 8 again.
	sLONG8 next = fVersion + 1;
	std::vector<VValueController*> changed;
	for (VValueController* value : fValues) {
		if (value->Update(inElapsed, next)) {
			// The arrays append to the same list below, and the last loop releases each entry
			// once, so an entry must carry a reference of its own whoever adds it. It keeps the
			// value alive until its version is recorded.
			value->Retain();
			changed.push_back(value);
		}
	}
	bool arraysChanged = false;
	for (VObjectsArrayController* array : fArrays) {
		if (array->Update(inElapsed, changed, next))
			arraysChanged = true;
	}
	// An array can change without a changed value, as when an object is removed; the version must
	// move then too, or a client asking by version would not learn of it.
	if (!changed.empty() || arraysChanged) {
		fVersion = next;
		fLastChangeElapsed = inElapsed;
	}
	for (VValueController* value : changed) {
		RecordVersion(fVersion, value->GetID());
		value->Release();
	}
}

// Keeps one entry per value in two indexes that point at each other: fValueVersions sorted by
// version, and fVersionOfValue leading from an ID to its entry there. When value 12 moves from
// version 7 to 9, the entry for 7 is erased and one for 9 added. Whoever erases from one index
// must erase from the other, or an ID would lead to a dead entry. The caller holds the lock.
void VQzServerDataController::RecordVersion(sLONG8 inVersion, sLONG inID)
{
	auto known = fVersionOfValue.find(inID);
	if (known != fVersionOfValue.end()) {
		if (known->second->first == inVersion)
			return;
		fValueVersions.erase(known->second);
	}
	// Versions grow: the new entry is most often the last.
	auto entry = fValueVersions.emplace_hint(fValueVersions.end(), inVersion, inID);
	if (known != fVersionOfValue.end())
		known->second = entry;
	else
		fVersionOfValue.emplace(inID, entry);
}

// Returns -1 for a value without a record, which differs from the 0 of a catalogue value that has
// not changed since it was registered.
sLONG8 VQzServerDataController::GetValueVersion(sLONG inID)
{
	Lock lock(fLock);
	auto known = fVersionOfValue.find(inID);
	return known == fVersionOfValue.end() ? -1 : known->second->first;
}

size_t VQzServerDataController::CountValueVersions()
{
	Lock lock(fLock);
	return fValueVersions.size();
}

// Forgets changes up to fCompactionBound, and does nothing while that bound has not passed the
// last one used. The arrays drop their own old records first, with the same bound.
void VQzServerDataController::Compact()
{
	Lock lock(fLock);
	if (fCompactionBound <= fLastCompacted)
		return;
	for (VObjectsArrayController* array : fArrays)
		array->Compact(fCompactionBound);
	for (auto it = fValueVersions.begin(); it != fValueVersions.end() && it->first <= fCompactionBound;) {
		// Standalone values keep their entry however old it is; values of objects lose theirs.
		// With a bound of 50, a standalone value recorded at 40 stays, an object's value recorded
		// at 40 goes, and the loop stops at the first entry of 51 or more.
		if (fValuesByID.count(it->second)) {
			++it;
			continue;
		}
		// The ID is read from the entry, so the index by ID must be cleared before the entry
		// itself is erased. The erase then returns the next entry to look at.
		fVersionOfValue.erase(it->second);
		it = fValueVersions.erase(it);
	}
	fLastCompacted = fCompactionBound;
}

// --- Registration and lookups

void VQzServerDataController::RegisterArray(VObjectsArrayController* inArray)
{
	if (!inArray)
		return;
	// Unlike RegisterValue this takes a reference of its own, because the array is also held by
	// its member pointer.
	inArray->Retain();
	fArrays.push_back(inArray);
	fArraysByID[inArray->GetID()] = inArray;
}

void VQzServerDataController::RegisterValue(VValueController* inValue, sLONG inVersion)
{
	if (!inValue)
		return;
	fValues.push_back(inValue);
	fValuesByID[inValue->GetID()] = inValue;
	// A negative version registers the value without a record, so GetValueVersion answers -1 for
	// it until a change is recorded.
	if (inVersion >= 0)
		RecordVersion(inVersion, inValue->GetID());
}

// Locks a copy of the list, so the destructor unlocks exactly these arrays even if the list has
// changed meanwhile. Arrays are locked in list order and unlocked in reverse; the reference taken
// before each lock keeps the array alive until it is unlocked.
VQzServerDataController::StArraysLocked::StArraysLocked(const std::list<VObjectsArrayController*>& inArrays)
	: fArrays(inArrays.begin(), inArrays.end())
{
	for (VObjectsArrayController* array : fArrays) {
		array->Retain();
		array->LockArray();
	}
}

VQzServerDataController::StArraysLocked::~StArraysLocked()
{
	for (auto it = fArrays.rbegin(); it != fArrays.rend(); ++it) {
		(*it)->UnlockArray();
		(*it)->Release();
	}
}

// Returns a pointer without a reference. The caller holds the lock and, for values inside objects,
// the array locks for as long as it uses the result, as CollectChangedValues and ReadChanges do
// through StArraysLocked. Standalone values are tried first, then each array in turn.
VValueController* VQzServerDataController::PeekValueByID(sLONG inID) const
{
	auto found = fValuesByID.find(inID);
	if (found != fValuesByID.end())
		return found->second;
	for (VObjectsArrayController* array : fArrays) {
		if (VValueController* value = array->PeekValueByID(inID))
			return value;
	}
	return nullptr;
}

VObjectController* VQzServerDataController::PeekObject(sLONG inID) const
{
	for (VObjectsArrayController* array : fArrays) {
		if (VObjectController* object = array->PeekObject(inID))
			return object;
	}
	return nullptr;
}

VObjectsArrayController* VQzServerDataController::FindArrayRetained(sLONG inID)
{
	Lock lock(fLock);
	auto found = fArraysByID.find(inID);
	if (found == fArraysByID.end())
		return nullptr;
	// Retained while the lock is still held, so the array can't go away between the lookup and the
	// caller's use of it. The caller must release it.
	found->second->Retain();
	return found->second;
}

VObjectController* VQzServerDataController::FindObjectRetained(sLONG inID)
{
	Lock lock(fLock);
	for (VObjectsArrayController* array : fArrays) {
		if (VObjectController* object = array->FindObjectRetained(inID))
			return object;
	}
	return nullptr;
}

// The counterpart of PeekValueByID for callers without the locks: the result carries a reference
// that the caller must release, and null means that no value has this ID.
VValueController* VQzServerDataController::FindValueByID(sLONG inID)
{
	Lock lock(fLock);
	auto found = fValuesByID.find(inID);
	if (found != fValuesByID.end()) {
		found->second->Retain();
		return found->second;
	}
	for (VObjectsArrayController* array : fArrays) {
		if (VValueController* value = array->FindValueByID(inID))
			return value;
	}
	return nullptr;
}

VValueController* VQzServerDataController::FindValueByKind(sLONG inKind)
{
	Lock lock(fLock);
	for (VValueController* value : fValues) {
		if (value->GetKind() == inKind) {
			value->Retain();
			return value;
		}
	}
	for (VObjectsArrayController* array : fArrays) {
		if (VValueController* value = array->FindValueByKind(inKind))
			return value;
	}
	return nullptr;
}

// The result is retained by the lookup, so the caller must release it; it is null while no such
// value is registered, as in a mirror before its first snapshot.
VValueController_ProgressIndicator* VQzServerDataController::GetProgressIndicator()
{
	// Only the progress class serves its kind (the factory makes it for a remote monitor).
	return static_cast<VValueController_ProgressIndicator*>(FindValueByKind(VValueController_ProgressIndicator::kKind));
}

// Does nothing when the kind is not found. Only the first value of the kind is refreshed, which
// for a kind used inside objects means one object's value and not all of them.
void VQzServerDataController::RequestValueRefresh(sLONG inKind)
{
	if (VValueController* value = FindValueByKind(inKind)) {
		value->RequestRefresh(false);
		value->Release();
	}
}

void VQzServerDataController::RequestValuesRefresh(const std::vector<sLONG>& inKinds)
{
	for (sLONG kind : inKinds) {
		// An entry of -1 is an empty slot and is passed over.
		if (kind != -1)
			RequestValueRefresh(kind);
	}
}

void VQzServerDataController::RequestAllValuesRefresh()
{
	Lock lock(fLock);
	for (VValueController* value : fValues)
		value->RequestRefresh(false);
}

void VQzServerDataController::CollectChangesSince(sLONG8 inSince, std::vector<sLONG>& ioValueIDs, std::vector<sLONG>* ioObjectIDs)
{
	Lock lock(fLock);
	std::vector<VRefPtr<VValueController>> values;
	std::vector<VObjectController*> owners;
	// The owners are gathered only when the caller asks for object IDs; a null list saves that
	// work.
	CollectChangedValues(inSince, values, ioObjectIDs ? &owners : nullptr);
	for (const VRefPtr<VValueController>& value : values)
		ioValueIDs.push_back(value->GetID());
	if (ioObjectIDs)
		for (VObjectController* owner : owners)
			ioObjectIDs->push_back(owner->GetID());
}

// The common source for all questions about changed values. It first gathers IDs, then turns them
// into retained values, and lists each owner once if wanted. The caller must hold the lock, since
// the version indexes are read directly.
void VQzServerDataController::CollectChangedValues(sLONG8 inSince, std::vector<VRefPtr<VValueController>>& outValues, std::vector<VObjectController*>* outOwners)
{
	std::vector<sLONG> ids, objects;
	// The server's ticks record every value's last change, its objects' values too, and only a
	// compaction forgets some, at its bound or below: after the last bound the record is the
	// whole answer, and no object need be asked. A mirror records what the packets named.
	const bool recorded = !fRemote && inSince >= fLastCompacted;
	// The index is sorted by version, so walking back from its end meets the newest changes first
	// and can stop at the first older one. The cost follows the number of changes, not the number
	// of values.
	for (auto it = fValueVersions.rbegin(); it != fValueVersions.rend() && it->first >= inSince; ++it)
		ids.push_back(it->second);
	if (!recorded)
		for (VObjectsArrayController* array : fArrays)
			array->CollectChangedValues(inSince, ids, objects);
	// Each value once: a second record of the same points would be merged as newer ones.
	std::sort(ids.begin(), ids.end());
	// Removing neighbours that are equal works only on sorted IDs: 5, 9, 5 becomes 5, 5, 9 and
	// then 5, 9.
	ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
	outValues.reserve(outValues.size() + ids.size());
	// From here to the end of the method the arrays can't change, which the unretained results of
	// PeekValueByID depend on.
	StArraysLocked arrays(fArrays);
	for (sLONG id : ids) {
		// The values of a removed object stay recorded until a compaction.
		VValueController* value = PeekValueByID(id);
		if (!value)
			continue;
		outValues.emplace_back(value);
		// A standalone value has no owner and adds nothing here. An object's value adds its owner
		// only if its own stamp is later than the version asked for.
		if (outOwners && value->GetOwner() && value->GetChangeStamp() > inSince)
			outOwners->push_back(value->GetOwner());
	}
	if (outOwners) {
		std::sort(outOwners->begin(), outOwners->end(), [](VObjectController* inA, VObjectController* inB) { return inA->GetID() < inB->GetID(); });
		// Several changed values of one object each add the same owner; sorting by ID puts those
		// next to each other so that one is left.
		outOwners->erase(std::unique(outOwners->begin(), outOwners->end()), outOwners->end());
	}
}

// Returns the current version, which the caller passes in at the next call; asking with 8 while
// the version is 8 adds no values. Each value comes with a reference to itself and one to its
// owner, if it has one, and the list must go back through ReleaseValueList.
sLONG8 VQzServerDataController::GetChangedValuesSince(sLONG8 inVersion, std::vector<VValueController*>& ioValues)
{
	Lock lock(fLock);
	if (fVersion > inVersion) {
		std::vector<VRefPtr<VValueController>> values;
		CollectChangedValues(inVersion, values, nullptr);
		for (VRefPtr<VValueController>& value : values) {
			if (value->GetOwner())
				value->GetOwner()->Retain();
			// Forget hands the reference over to the list, so it is not dropped when the local
			// vector ends.
			ioValues.push_back(value.Forget());
		}
	}
	return fVersion;
}

void VQzServerDataController::ReleaseValueList(std::vector<VValueController*>& ioValues)
{
	for (VValueController* value : ioValues) {
		if (!value)
			continue;
		// The owner is read before the value is released, because that release may be the last one
		// and destroy the value.
		VObjectController* owner = value->GetOwner();
		value->Release();
		if (owner)
			owner->Release();
	}
	ioValues.clear();
}

// Releases the values only: it gives back no owner references and leaves the vector's size as it
// was. Lists from GetChangedValuesSince belong to ReleaseValueList instead.
void VQzServerDataController::ReleaseValues(std::vector<VValueController*>& ioValues)
{
	ValueControllerVisitor release{ ValueControllerVisitor::kReleaseValues };
	for (VValueController*& value : ioValues)
		release(value);
}

void VQzServerDataController::CollectObjectChangesSince(sLONG8 inVersion, IDToVersionMap& outAdded, IDToVersionMap& outRemoved)
{
	Lock lock(fLock);
	if (fVersion <= inVersion)
		return;
	for (VObjectsArrayController* array : fArrays) {
		IDToVersionMap added, removed;
		// Each array answers into fresh maps, which are then merged, so no array sees or alters
		// what another has reported.
		array->GetChangesSince(inVersion, added, removed);
		outAdded.insert(added.begin(), added.end());
		outRemoved.insert(removed.begin(), removed.end());
	}
}

std::vector<VString> VQzServerDataController::GetRemovedKeys(sLONG inID)
{
	Lock lock(fLock);
	for (VObjectsArrayController* array : fArrays) {
		// The packet and the callers name a removed object by ID alone, so each array is asked
		// until one knows its keys. An empty result means that none does.
		std::vector<VString> keys = array->GetRemovedKeys(inID);
		if (!keys.empty())
			return keys;
	}
	return {};
}

sLONG VQzServerDataController::GetValueCount()
{
	sLONG count = sLONG(fValues.size());
	for (VObjectsArrayController* array : fArrays)
		count += array->GetValueCellCount();
	return count;
}

void VQzServerDataController::ResolveAllLinks(bool inForce)
{
	Lock lock(fLock);
	for (VObjectsArrayController* array : fArrays) {
		array->ResolveAllLinks(inForce);
		array->ResolveAllValueLinks();
	}
}

// Starts the grace period only when the state goes from wanted to not wanted. Repeating the same
// state returns early, so it can't push the deadline further away.
void VQzServerDataController::SetWanted(bool& ioWanted, uLONG& ioUntil, bool inWanted)
{
	if (inWanted == ioWanted)
		return;
	ioWanted = inWanted;
	// 0 means no grace: a deadline that wraps to 0 is moved on by a tick.
	ioUntil = inWanted ? 0 : (VSystem::GetTickCount() + kWantedGrace) | 1;
}

// True while someone watches and, after that, until the deadline has passed. With a deadline of 5
// and a count of 0xFFFFFFF0, just before the wrap, the difference is 21 and the answer is still
// yes; a plain comparison would call the deadline past.
bool VQzServerDataController::IsWanted(bool inWanted, uLONG& ioUntil)
{
	if (inWanted)
		return true;
	// The count wraps after 49.7 days of the machine's uptime: compare by difference.
	if (ioUntil != 0 && sLONG(ioUntil - VSystem::GetTickCount()) >= 0)
		return true;
	// A passed deadline is cleared, because the signed difference would turn positive again once
	// the count had moved on by half its range.
	ioUntil = 0;
	return false;
}

void VQzServerDataController::VisitHistoryValues(const std::function<void(VValueController&)>& inVisit)
{
	static const sLONG kKinds[] = { VValueController_Memory::kKindPhysical, VValueController_Memory::kKindVirtual, VValueController_Processors::kKind, VValueController_Network::kKind };
	for (sLONG kind : kKinds) {
		// The false argument makes the pointer take over the reference that FindValueByKind
		// already added, instead of adding a second one. A kind that is not registered is skipped.
		if (VRefPtr<VValueController> value(FindValueByKind(kind), false); value)
			inVisit(*value);
	}
}

void VQzServerDataController::StartHistories()
{
	VisitHistoryValues([](VValueController& ioValue) { ioValue.ResumeHistory(); });
}

void VQzServerDataController::StopHistories(bool inClear)
{
	VisitHistoryValues([inClear](VValueController& ioValue) { ioValue.SuspendHistory(inClear); });
}

// --- The update stream

VObjectsArrayController* VQzServerDataController::ArrayOfKind(sLONG inKind) const
{
	if (inKind == VObjectsArrayController::kArrayUsers)
		return fUsersArray;
	if (inKind == VObjectsArrayController::kArrayProcesses)
		return fProcessesArray;
	// An unknown kind gives null, which ReadSnapshot turns into a bad record.
	return inKind == VObjectsArrayController::kArrayConsole ? fConsoleArray : nullptr;
}

VError VQzServerDataController::WriteUpdate(VStream* inStream, sLONG8 inSince, sLONG inHistoryBound)
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	Lock lock(fLock);
	if (ApplicationQuits()) {
		// The mark stands in the version's place and nothing follows it, so ReadUpdate must stop
		// after it and keep what it has.
		inStream->PutLong8(kNoUpdateMark);
		return inStream->GetLastError();
	}
	inStream->PutLong8(fVersion);
	inStream->PutLong(sLONG(fLastChangeElapsed));
	// A version of 0 asks for everything, which is how a mirror with nothing yet gets its first
	// state. Any other value asks for the changes since then.
	inStream->PutByte(inSince == 0 ? kFormSnapshot : kFormChanges);
	if (inSince == 0) {
		inStream->PutByte(kMarkerStandalone);
		inStream->PutLong(sLONG(fValues.size()));
		for (VValueController* value : fValues) {
			// The kind goes ahead of the value because the reader must know which class to create
			// before it can read the rest.
			inStream->PutLong(value->GetKind());
			(void)value->WriteToStream(inStream);
			auto known = fVersionOfValue.find(value->GetID());
			// The flag byte tells the reader whether a version follows. The same pair closes each
			// value in WriteChanges.
			inStream->PutByte(known != fVersionOfValue.end() ? 1 : 0);
			if (known != fVersionOfValue.end())
				inStream->PutLong8(known->second->first);
		}
		inStream->PutByte(kMarkerArrays);
		inStream->PutLong(sLONG(fArrays.size()));
		for (VObjectsArrayController* array : fArrays) {
			inStream->PutLong(array->GetArrayKind());
			(void)array->WriteToStream(inStream);
		}
	} else {
		WriteChanges(inStream, inSince, inHistoryBound);
	}
	// No SQL process is grouped here.
	inStream->PutByte(kMarkerTrailer);
	inStream->PutLong(0);
	return inStream->GetLastError();
}

// The order of the parts is the order in which a mirror can apply them: new objects first, so that
// their values can be found by ID, then removals, then values, and last the parents, which may be
// objects added in the same packet.
void VQzServerDataController::WriteChanges(VStream* inStream, sLONG8 inSince, sLONG inHistoryBound)
{
	IDToVersionMap added, removed;
	CollectObjectChangesSince(inSince, added, removed);
	inStream->PutByte(kMarkerAdded);
	inStream->PutByte(kMarkerObjects);
	inStream->PutLong(sLONG(added.size()));
	for (const auto& [id, version] : added) {
		VRefPtr<VObjectController> object(FindObjectRetained(id), false);
		// The count was written before the lookups, so an object that is gone by now still needs
		// its byte. Three added objects with one missing give three flags and two records.
		inStream->PutByte(object ? 1 : 0);
		if (!object)
			continue;
		inStream->PutLong(object->GetArray()->GetID());
		inStream->PutLong(object->GetKind());
		inStream->PutLong8(version);
		(void)object->WriteToStream(inStream);
	}
	inStream->PutByte(kMarkerRemoved);
	inStream->PutByte(kMarkerObjects);
	inStream->PutLong(sLONG(removed.size()));
	for (const auto& [id, version] : removed) {
		inStream->PutLong(id);
		inStream->PutLong8(version);
	}
	std::vector<VRefPtr<VValueController>> values;
	std::vector<VObjectController*> owners;
	CollectChangedValues(inSince, values, &owners);
	inStream->PutByte(kMarkerValues);
	inStream->PutByte(kMarkerStandalone);
	inStream->PutLong(sLONG(values.size()));
	for (const VRefPtr<VValueController>& value : values) {
		const sLONG id = value->GetID();
		inStream->PutLong(id);
		inStream->PutLong(value->GetLinkID());
		(void)value->WriteHistory(inStream, uLONG(inHistoryBound));
		(void)value->WriteData(inStream);
		auto known = fVersionOfValue.find(id);
		inStream->PutByte(known != fVersionOfValue.end() ? 1 : 0);
		if (known != fVersionOfValue.end())
			inStream->PutLong8(known->second->first);
	}
	inStream->PutByte(kMarkerObjects);
	// The task stamp and count travel with every change packet, even when no object is listed;
	// without a processes array two zeros keep the layout the same.
	inStream->PutLong(sLONG(fProcessesArray ? fProcessesArray->GetTaskStamp() : 0));
	inStream->PutLong(fProcessesArray ? fProcessesArray->GetTaskCount() : 0);
	inStream->PutLong(sLONG(owners.size()));
	for (VObjectController* owner : owners) {
		inStream->PutLong(owner->GetID());
		inStream->PutLong(owner->GetParentID());
	}
}

VError VQzServerDataController::ReadUpdate(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	Lock lock(fLock);
	if (!fInitialized)
		return VE_MONITOR_NOT_INITIALIZED;
	sLONG8 version = inStream->GetLong8();
	// The mark is not an error: the call returns VE_OK and leaves values, version and elapsed time
	// untouched.
	if (inStream->GetLastError() != VE_OK || version == kNoUpdateMark)
		return inStream->GetLastError();
	uLONG elapsed = uLONG(inStream->GetLong());
	uBYTE form = inStream->GetByte();
	fReceivedChange = false;
	if (inStream->GetLastError() != VE_OK)
		return inStream->GetLastError();
	if (form == kFormSnapshot)
		ReadSnapshot(inStream);
	else if (form == kFormChanges)
		ReadChanges(inStream, version);
	else
		inStream->SetError(VE_MONITOR_BAD_RECORD);
	// The new version is adopted only after the body was read without error. Had it moved before,
	// the next request would ask for changes later than ones that never arrived.
	if (inStream->GetLastError() != VE_OK)
		return inStream->GetLastError();
	if (ExpectMarkers(inStream, kMarkerTrailer, 0))
		(void)inStream->GetLong();
	if (fReceivedChange)
		ResolveAllLinks(true);
	fVersion = version;
	fLastChangeElapsed = elapsed;
	fReceivedChange = false;
	return inStream->GetLastError();
}

void VQzServerDataController::ReadSnapshot(VStream* inStream)
{
	fValuesByID.clear();
	// Both version indexes are cleared together because the entries of one are reached through the
	// other.
	fValueVersions.clear();
	fVersionOfValue.clear();
	if (!ExpectMarkers(inStream, kMarkerStandalone, 0))
		return;
	sLONG count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		VValueController* value = ReadValueController(inStream);
		// Without a value the position in the stream is unknown, so reading ends here instead of
		// going on with the next count.
		if (!value)
			return;
		fValues.push_back(value);
		fValuesByID[value->GetID()] = value;
		if (inStream->GetByte() == 1) {
			const sLONG8 version = inStream->GetLong8();
			RecordVersion(version, value->GetID());
		}
	}
	if (!ExpectMarkers(inStream, kMarkerArrays, 0))
		return;
	count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		// The array is not created from the stream: its kind picks one of the three made by Init,
		// whose contents are then read in place.
		VObjectsArrayController* array = ArrayOfKind(inStream->GetLong());
		if (!array) {
			if (inStream->GetLastError() == VE_OK)
				inStream->SetError(VE_MONITOR_BAD_RECORD);
			return;
		}
		(void)array->ReadFromStream(inStream);
		// Registered after its contents are read, since the map uses the ID it has at that moment,
		// and ReadChanges later looks arrays up by the ID the server wrote.
		RegisterArray(array);
	}
	fReceivedChange = true;
}

void VQzServerDataController::ReadChanges(VStream* inStream, sLONG8 inVersion)
{
	// Held for the whole packet, so other tasks never see objects whose values or parents are
	// still to come, and the pointers from PeekValueByID stay valid.
	StArraysLocked arrays(fArrays);
	if (!ExpectMarkers(inStream, kMarkerAdded, kMarkerObjects))
		return;
	sLONG count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		fReceivedChange = true;
		// A 0 stands for an object that was gone when the packet was written; nothing more was
		// written for it, so the next entry follows at once.
		if (inStream->GetByte() != 1)
			continue;
		sLONG arrayID = inStream->GetLong();
		sLONG kind = inStream->GetLong();
		sLONG8 version = inStream->GetLong8();
		if (inStream->GetLastError() != VE_OK)
			return;
		// Both results already carry a reference, which the false argument takes over. They are
		// released at the end of each turn, and on the early returns as well.
		VRefPtr<VObjectsArrayController> array(FindArrayRetained(arrayID), false);
		VRefPtr<VObjectController> object(CreateObjectController(kind), false);
		if (!array || !object) {
			inStream->SetError(VE_MONITOR_BAD_RECORD);
			return;
		}
		if (object->ReadFromStream(inStream) == VE_OK)
			array->AddObject(object.Get(), version);
	}
	if (!ExpectMarkers(inStream, kMarkerRemoved, kMarkerObjects))
		return;
	count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		sLONG id = inStream->GetLong();
		sLONG8 version = inStream->GetLong8();
		if (inStream->GetLastError() != VE_OK)
			return;
		for (VObjectsArrayController* array : fArrays)
			array->RemoveObject(id, version);
		fReceivedChange = true;
	}
	if (!ExpectMarkers(inStream, kMarkerValues, kMarkerStandalone))
		return;
	count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		sLONG id = inStream->GetLong();
		if (id == 0 || inStream->GetLastError() != VE_OK)
			continue;
		VValueController* value = PeekValueByID(id);
		// The value's record has no length: an unknown one cannot be stepped over.
		if (!value) {
			inStream->SetError(VE_MONITOR_BAD_RECORD);
			return;
		}
		// The link is set before the history and data are read, because that is its place in the
		// record. A link that changed makes ReadUpdate resolve links again.
		value->SetLinkID(inStream->GetLong());
		if (value->GetLinkChanged())
			fReceivedChange = true;
		if (value->ReadHistory(inStream) != VE_OK || value->ReadData(inStream) != VE_OK)
			return;
		// An object's value changed at the packet's version, which a window asks by.
		if (value->GetOwner())
			value->SetChangeStamp(inVersion);
		if (inStream->GetByte() == 1) {
			const sLONG8 version = inStream->GetLong8();
			RecordVersion(version, id);
		}
	}
	if (!ExpectMarkers(inStream, kMarkerObjects, 0))
		return;
	uLONG taskStamp = uLONG(inStream->GetLong());
	sLONG taskCount = inStream->GetLong();
	if (fProcessesArray) {
		// A mirror has no tasks of its own to scan, so the stamp and the count are taken from the
		// server as they are.
		fProcessesArray->SetTaskStamp(taskStamp);
		fProcessesArray->SetTaskCount(taskCount);
	}
	count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		sLONG id = inStream->GetLong();
		sLONG parentID = inStream->GetLong();
		if (id == 0 || inStream->GetLastError() != VE_OK)
			continue;
		// An unknown object is skipped without an error here: its record is just two numbers, both
		// already read, so the stream stands at the next entry.
		if (VObjectController* object = PeekObject(id)) {
			object->SetParentID(parentID);
			if (object->GetLinksChanged())
				fReceivedChange = true;
		}
	}
}
