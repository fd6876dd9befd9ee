#pragma once

// The monitor's data: the standalone values of the server pages and the objects arrays. Every
// change is stamped with a version, so that a remote monitor asks for what changed since the
// version it last received (WriteUpdate) and applies the answer (ReadUpdate); the history of
// additions and removals is trimmed once every client has seen it (Compact).

#include "monitor/data/VObjectsArrayController.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"

#include <functional>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ulmo {
class VStream;
}
class VObjectController;
class VObjectsArrayController_Console;
class VObjectsArrayController_Processes;
class VObjectsArrayController_Users;
class VQzServerUserManager;
class VValueController;
class VValueController_ProgressIndicator;

class VQzServerDataController : public ulmo::IRefCountable {
public:
	// The version a packet carries when the server has nothing to say (its application quits).
	static constexpr ulmo::sLONG8 kNoUpdateMark = 0x7FFFFFFFFFFFFFFFLL;
	// The users and processes lists count as shown this long after they were hidden.
	static constexpr ulmo::uLONG kWantedGrace = 10000;

	VQzServerDataController();

	// Makes the arrays and, on the server (not remote), the catalogue of values; inUsers
	// (borrowed, may be null) are the users of the server this program runs.
	bool Init(bool inRemote, VQzServerUserManager* inUsers = nullptr);
	bool Reset();
	bool IsInitialized() const { return fInitialized; }
	// The server's tick: samples every value and array at the elapsed time since Init.
	void Update();
	void UpdateAt(ulmo::uLONG inElapsed);
	void Compact();
	void SetCompactionBound(ulmo::sLONG8 inBound) { fCompactionBound = inBound; }
	ulmo::sLONG8 GetVersion();
	ulmo::uLONG GetLastChangeElapsed();

	// inSince 0 writes a full snapshot; inHistoryBound goes to each value's WriteHistory.
	[[nodiscard]] ulmo::VError WriteUpdate(ulmo::VStream* inStream, ulmo::sLONG8 inSince, ulmo::sLONG inHistoryBound);
	// Stops at the first record it cannot resolve, keeping what it applied.
	[[nodiscard]] ulmo::VError ReadUpdate(ulmo::VStream* inStream);

	void RegisterArray(VObjectsArrayController* inArray);
	void RegisterValue(VValueController* inValue, ulmo::sLONG inVersion);
	// Retained for the caller, or null.
	VObjectsArrayController* FindArrayRetained(ulmo::sLONG inID);
	VObjectController* FindObjectRetained(ulmo::sLONG inID);
	VValueController* FindValueByID(ulmo::sLONG inID);
	VValueController* FindValueByKind(ulmo::sLONG inKind);
	// The progress value (retained), or null before Init (or before a remote monitor read it).
	VValueController_ProgressIndicator* GetProgressIndicator();
	void RequestValueRefresh(ulmo::sLONG inKind);
	void RequestValuesRefresh(const std::vector<ulmo::sLONG>& inKinds);
	void RequestAllValuesRefresh();
	// The values changed at inSince or later (standalone) or after it (of objects), each once,
	// by identifier. inObjectIDs, when given, gets the objects owning changed values.
	void CollectChangesSince(ulmo::sLONG8 inSince, std::vector<ulmo::sLONG>& ioValueIDs, std::vector<ulmo::sLONG>* ioObjectIDs);
	// The values changed since inVersion, each retained with its owner; answers the version.
	ulmo::sLONG8 GetChangedValuesSince(ulmo::sLONG8 inVersion, std::vector<VValueController*>& ioValues);
	static void ReleaseValueList(std::vector<VValueController*>& ioValues);
	static void ReleaseValues(std::vector<VValueController*>& ioValues);
	void CollectObjectChangesSince(ulmo::sLONG8 inVersion, IDToVersionMap& outAdded, IDToVersionMap& outRemoved);
	std::vector<ulmo::VString> GetRemovedKeys(ulmo::sLONG inID);
	ulmo::sLONG GetValueCount();
	void ResolveAllLinks(bool inForce);

	void SetUsersWanted(bool inWanted) { SetWanted(fUsersWanted, fUsersWantedUntil, inWanted); }
	bool IsUsersWanted() { return IsWanted(fUsersWanted, fUsersWantedUntil); }
	void SetProcessesWanted(bool inWanted) { SetWanted(fProcessesWanted, fProcessesWantedUntil, inWanted); }
	bool IsProcessesWanted() { return IsWanted(fProcessesWanted, fProcessesWantedUntil); }

	void StartHistories();
	void StopHistories(bool inClear);

	VObjectsArrayController_Console* GetConsoleArray() const { return fConsoleArray; }
	VObjectsArrayController_Processes* GetProcessesArray() const { return fProcessesArray; }
	VObjectsArrayController_Users* GetUsersArray() const { return fUsersArray; }
	const std::vector<VValueController*>& GetValues() const { return fValues; }
	// The version of a value's last change known to this controller, or -1.
	ulmo::sLONG8 GetValueVersion(ulmo::sLONG inID);
	size_t CountValueVersions();

private:
	~VQzServerDataController() override;

	static void SetWanted(bool& ioWanted, ulmo::uLONG& ioUntil, bool inWanted);
	static bool IsWanted(bool inWanted, ulmo::uLONG& ioUntil);
	void MakeCatalogue();
	// The values whose history the pages graph: memory, virtual memory, processors, network.
	void VisitHistoryValues(const std::function<void(VValueController&)>& inVisit);
	void AddValue(VValueController* inValue, bool inFlagKey, bool inHistory);
	void RecordVersion(ulmo::sLONG8 inVersion, ulmo::sLONG inID);
	// Through a packet's read or write the arrays' locks are held after the controller's own,
	// so that its many lookups take none: the peeks find a value or an object (not retained)
	// only while they are held.
	class StArraysLocked {
	public:
		explicit StArraysLocked(const std::list<VObjectsArrayController*>& inArrays);
		~StArraysLocked();
		StArraysLocked(const StArraysLocked&) = delete;
		StArraysLocked& operator=(const StArraysLocked&) = delete;

	private:
		std::vector<VObjectsArrayController*> fArrays;
	};
	VValueController* PeekValueByID(ulmo::sLONG inID) const;
	VObjectController* PeekObject(ulmo::sLONG inID) const;
	// What CollectChangesSince names, the values themselves (those still here), retained, and
	// their objects.
	void CollectChangedValues(ulmo::sLONG8 inSince, std::vector<ulmo::VRefPtr<VValueController>>& outValues, std::vector<VObjectController*>* outOwners);
	void WriteChanges(ulmo::VStream* inStream, ulmo::sLONG8 inSince, ulmo::sLONG inHistoryBound);
	void ReadSnapshot(ulmo::VStream* inStream);
	// inVersion: the packet's, at which the objects' values it carries changed.
	void ReadChanges(ulmo::VStream* inStream, ulmo::sLONG8 inVersion);
	VObjectsArrayController* ArrayOfKind(ulmo::sLONG inKind) const;

	bool fInitialized = false;
	bool fRemote = false;
	std::vector<VValueController*> fValues; // one reference each
	std::list<VObjectsArrayController*> fArrays; // one reference each
	std::unordered_map<ulmo::sLONG, VValueController*> fValuesByID;
	std::map<ulmo::sLONG, VObjectsArrayController*> fArraysByID;
	// Each value once, at the version it last changed: ordered by version, then identifier.
	using ValueVersions = std::set<std::pair<ulmo::sLONG8, ulmo::sLONG>>;
	ValueVersions fValueVersions;
	// Each value's entry there.
	std::unordered_map<ulmo::sLONG, ValueVersions::iterator> fVersionOfValue;
	ulmo::uLONG fStartTick = 0;
	ulmo::uLONG fLastChangeElapsed = 0;
	ulmo::sLONG8 fVersion = 0;
	ulmo::sLONG8 fCompactionBound = 0;
	ulmo::sLONG8 fLastCompacted = 0;
	bool fUsersWanted = false;
	ulmo::uLONG fUsersWantedUntil = 0;
	bool fProcessesWanted = false;
	ulmo::uLONG fProcessesWantedUntil = 0;
	bool fReceivedChange = false;
	ulmo::VCriticalSection fLock;
	VObjectsArrayController_Users* fUsersArray = nullptr; // one reference
	VObjectsArrayController_Processes* fProcessesArray = nullptr; // one reference
	VObjectsArrayController_Console* fConsoleArray = nullptr; // one reference
};
