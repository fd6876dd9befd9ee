#pragma once

// One figure of the administration monitor (a user's name, a process's CPU time, free memory):
// it samples itself from the live server on a schedule, remembers the version of its last
// change, keeps an optional history of timed points with automatic coarsening levels, links
// to another value and streams itself so that a remote monitor can mirror it. Each kind of
// figure derives from it and samples, reads and writes its own current value.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <deque>
#include <vector>

namespace ulmo {
class VStream;
class VTime;
}
class VObjectController;
class VQzMonitor;

struct HistoryPoint {
	ulmo::uLONG fTime; // monitor time, milliseconds
	float fValue;
};
using HistoryPoints = std::deque<HistoryPoint>;

// One automatic history level: the period of the samples while the kept span is in [from, to].
struct VHistoryUpdateInfos {
	ulmo::uLONG fPeriod;
	ulmo::uLONG fFrom;
	ulmo::uLONG fTo;
};

class VValueController : public ulmo::IRefCountable {
public:
	enum EValueType : ulmo::sLONG {
		kTypeUnknown = -1,
		kTypeString = 0,
		kTypeReal = 1,
		kTypeLong = 2,
		kTypePicture = 3,
		kTypeDuration = 4,
		kTypeDateTime = 5,
		kTypeLongList = 6,
		kTypeRealList = 7,
	};
	// No setter keeps less history than this.
	static constexpr ulmo::uLONG kMinHistoryDuration = 60000;
	// Point counts travel as 16-bit numbers.
	static constexpr size_t kMaxHistoryPoints = 32767;

	VValueController();
	explicit VValueController(const ulmo::VString& inName);

	virtual void Reset() {}
	virtual bool Update(ulmo::uLONG inNow, ulmo::sLONG8 inStamp);
	virtual ulmo::sLONG GetKind() const = 0;
	virtual ulmo::sLONG GetValueType() const = 0;
	virtual ulmo::VString& GetString(ulmo::VString& outString) const { return outString; }
	virtual ulmo::sLONG GetLong() const { return -1; }
	virtual ulmo::Real GetReal() const { return -1.0; }
	virtual void GetTime(ulmo::VTime&) const {}
	virtual void GetLongList(std::vector<ulmo::sLONG>&) const {}
	virtual void GetRealList(std::vector<ulmo::Real>&) const {}
	virtual void AddLong(ulmo::sLONG) {}
	virtual void AddReal(ulmo::Real) {}
	void SetAutoHistoryLevels(bool inEnable);
	virtual ulmo::Real GetMinimum() const { return 0.0; }
	virtual ulmo::Real GetMaximum() const { return -1.0; }
	virtual void GetUnit(ulmo::VString&) const {}
	[[nodiscard]] virtual ulmo::VError ReadData(ulmo::VStream* inStream) = 0;
	[[nodiscard]] virtual ulmo::VError WriteData(ulmo::VStream* inStream) const = 0;
	// Re-reads the figure from its source; true when it changed.
	virtual bool Sample(ulmo::uLONG) { return false; }

	// --- Names and keys (the monitor window's variable names)
	void GetName(ulmo::VString& outName) const { outName = fName; }
	const ulmo::VString& GetName() const { return fName; }
	void SetName(const ulmo::VString& inName);
	const ulmo::VString& GetFullKey();
	const ulmo::VString& GetDateKey();
	const ulmo::VString& GetTimeKey();
	void SetHasFlagKey(bool inHasFlagKey);
	bool HasFlagKey() const { return fHasFlagKey; }
	const ulmo::VString& GetFlagKey() const { return fFlagKey; }
	// The flag key made of a value's name ("Moni_C_MNTCE_LogPath" gives "Moni_X_MNTCE_LogPath_U").
	static ulmo::VString BuildFlagKey(const ulmo::VString& inName);

	// --- Sampling and change
	void SetSamplePeriod(ulmo::sLONG inMilliseconds) { fSamplePeriod = inMilliseconds; }
	ulmo::sLONG GetSamplePeriod() const { return fSamplePeriod; }
	void RequestRefresh(bool inForce);
	void MarkStale();
	ulmo::sLONG8 GetChangeStamp() const { return fChangeStamp; }
	// A mirror's value read from an update: the version it changed at.
	void SetChangeStamp(ulmo::sLONG8 inStamp) { fChangeStamp = inStamp; }
	ulmo::sLONG GetID() const { return fID; }
	// A kind that changed its figure outside Sample reports it at the next Update.
	void SetChangedPending() { fChangedPending = true; }

	// --- History
	void EnableHistory(ulmo::uLONG inDuration);
	void ResumeHistory();
	void SuspendHistory(bool inClear);
	void ClearHistory();
	void SetHistoryDuration(ulmo::uLONG inDuration);
	void AddHistoryPoint(ulmo::uLONG inTime, ulmo::Real inValue, bool inToGroupHistory, bool inAdaptLevel);
	void AdaptHistoryLevel();
	void CopyHistory(HistoryPoints& outPoints) const;
	bool OwnerIsGroupRoot() const;
	bool IsHistoryEnabled() const { return fHistoryEnabled; }
	// Points arrived since the history was last (re)started.
	bool IsHistoryRunning() const { return fHistoryEnabled && fHistoryStart != 0 && !fHistory.empty(); }
	ulmo::uLONG GetHistoryDuration() const { return fHistoryDuration; }
	const HistoryPoints& GetHistory() const { return fHistory; }
	const HistoryPoints& GetGroupHistory() const { return fGroupHistory; }
	ulmo::sLONG GetHistoryLevel() const { return fLevelIndex; }

	// --- Owner and links
	void SetOwner(VObjectController* inOwner) { fOwner = inOwner; }
	VObjectController* GetOwner() const { return fOwner; }
	void SetMasterValue(VValueController* inMaster);
	VValueController* GetMasterValue() const { return fMasterValue.Get(); }
	// A link that would close a cycle of references is dropped instead.
	void LinkTo(VValueController* inValue);
	void SetLinkID(ulmo::sLONG inID);
	void ResolveLink();
	void DropLink();
	VValueController* GetLinkedValue() const { return fLinkedValue; }
	ulmo::sLONG GetLinkID() const { return fLinkID; }
	bool GetLinkChanged() const { return fLinkChanged; }
	void SetLinkChanged(bool inChanged) { fLinkChanged = inChanged; }

	// --- Streams
	// The whole value: the common record, then the kind's data.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream* inStream, ulmo::sLONG inParameter = 0) const;
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream* inStream, ulmo::sLONG inParameter = 0);
	// The history block with the points newer than inSince.
	[[nodiscard]] ulmo::VError WriteHistory(ulmo::VStream* inStream, ulmo::uLONG inSince) const;
	[[nodiscard]] ulmo::VError ReadHistory(ulmo::VStream* inStream);
	static void WritePoints(ulmo::VStream* inStream, const HistoryPoints& inPoints, ulmo::uLONG inSince);
	// Merges a point list into ioPoints; false (nothing changed) for counts no writer makes.
	[[nodiscard]] static bool ReadPoints(ulmo::VStream* inStream, HistoryPoints& ioPoints);

protected:
	~VValueController() override;

	VQzMonitor* GetMonitor() const { return fMonitor.Get(); }
	bool fForceChanged = false;

private:
	void ReleaseLinked();
	// Whether following the links from this value reaches inValue.
	bool LinksBackTo(const VValueController* inValue) const;

	ulmo::VRefPtr<VQzMonitor> fMonitor;
	ulmo::VRefPtr<VValueController> fMasterValue;
	ulmo::sLONG fSamplePeriod = -1;
	bool fHistoryEnabled = false;
	std::vector<VHistoryUpdateInfos> fHistoryLevels;
	ulmo::sLONG fLevelIndex = 0;
	bool fChangedPending = false;
	ulmo::VString fName;
	ulmo::VString fFullKey;
	ulmo::VString fFlagKey;
	ulmo::VString fTimeKey;
	ulmo::VString fDateKey;
	ulmo::sLONG fID;
	ulmo::uLONG fNextSampleTime = 0;
	bool fUpToDate = false;
	bool fHasFlagKey = false;
	ulmo::uLONG fHistoryDuration = kMinHistoryDuration;
	ulmo::uLONG fHistoryStart = 0;
	HistoryPoints fHistory;
	HistoryPoints fGroupHistory;
	ulmo::sLONG8 fChangeStamp = 0;
	VObjectController* fOwner = nullptr;
	VValueController* fLinkedValue = nullptr; // retained unless this
	ulmo::sLONG fLinkID = 0;
	bool fLinkChanged = false;
};

// The empty value of the class serving inKind, to be read from a stream; null for a kind no
// class serves.
VValueController* CreateValueController(ulmo::sLONG inKind);
// A value record led by its kind, read into a new value (the caller owns its reference); null,
// with the stream's error set, for a kind no class serves: the record cannot be stepped over.
VValueController* ReadValueController(ulmo::VStream* inStream);

// Empties both point lists of each value (kEmptyHistories) or releases each value and
// empties its slot (kReleaseValues).
struct ValueControllerVisitor {
	enum EAction : ulmo::sLONG { kEmptyHistories = 0, kReleaseValues = 1 };
	EAction fAction;
	void operator()(VValueController*& ioSlot) const;
};
