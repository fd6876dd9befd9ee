/*
 * Samples a monitor figure on its schedule, keeps its timed points and carries the whole as a
 * stream record. Update decides when to call the derived kind's Sample and stamps a change with
 * the caller's version. AddHistoryPoint trims the points and can move the value to a coarser
 * automatic level, which changes the period Update uses. A link is both a number and a reference,
 * so a number can wait until ResolveLink finds its value through the owner. The write and read
 * methods mirror each other field by field, with the kind's own data last.
 */
#include "monitor/data/VValueController.h"

#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "monitor/model/MonitorErrors.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

#include <cstring>

using namespace ulmo;

namespace {

// Each row is period, from, to, in milliseconds. The upper bounds must rise from row to row,
// because the level search takes the first one large enough. A span of 300000 falls in the second
// row and is sampled every 10000.
const VHistoryUpdateInfos kAutoHistoryLevels[] = {
	{ 1000, 0, 60000 },
	{ 10000, 60000, 900000 },
	{ 30000, 900000, 1800000 },
	{ 60000, 1800000, 3600000 },
	{ 60000, 3600000, 7200000 },
	{ 60000, 7200000, 10800000 },
	{ 60000, 10800000, 14400000 },
};

uLONG AtLeastMinimum(uLONG inDuration)
{
	return std::max(inDuration, VValueController::kMinHistoryDuration);
}

// The 16- and 32-bit fields of a point list are raw words, swapped when the stream swaps.
void PutWord16(VStream* inStream, uWORD inValue)
{
	if (inStream->NeedSwap())
		inValue = SwapWord(inValue);
	inStream->PutData(&inValue, sizeof(inValue));
}

void PutWord32(VStream* inStream, uLONG inValue)
{
	if (inStream->NeedSwap())
		inValue = SwapLong(inValue);
	inStream->PutData(&inValue, sizeof(inValue));
}

// A failed read yields 0, which looks like a real zero, so ReadPoints also checks the stream's
// last error.
uWORD GetWord16(VStream* inStream)
{
	uWORD value = 0;
	if (inStream->GetData(&value, sizeof(value)) != VE_OK)
		return 0;
	return inStream->NeedSwap() ? SwapWord(value) : value;
}

uLONG GetWord32(VStream* inStream)
{
	uLONG value = 0;
	if (inStream->GetData(&value, sizeof(value)) != VE_OK)
		return 0;
	return inStream->NeedSwap() ? SwapLong(value) : value;
}

// The float travels as its 32-bit pattern, so it goes through the same swap as the integers.
void PutFloat(VStream* inStream, float inValue)
{
	uLONG bits;
	std::memcpy(&bits, &inValue, sizeof(bits));
	PutWord32(inStream, bits);
}

float GetFloat(VStream* inStream)
{
	uLONG bits = GetWord32(inStream);
	float value;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

} // namespace

VValueController::VValueController()
	: fMonitor(::GetMonitor())
	, fID(NextMonitorObjectID())
{}

VValueController::VValueController(const VString& inName)
	: VValueController()
{
	fName = inName;
}

VValueController::~VValueController()
{
	ReleaseLinked();
}

// A value linked to itself holds no reference, so nothing is released then. The link number is
// left alone; callers reset it where needed.
void VValueController::ReleaseLinked()
{
	VValueController* linked = std::exchange(fLinkedValue, nullptr);
	if (linked && linked != this)
		linked->Release();
}

// --- Sampling

bool VValueController::Update(uLONG inNow, sLONG8 inStamp)
{
	bool changed = false;
	// The comparison is strict: sampled at 5000 with a period of 1000, the value is next due after
	// 6000, not at it. Without a positive period it is sampled only when marked out of date.
	if ((fSamplePeriod > 0 && fNextSampleTime < inNow) || !fUpToDate) {
		// An out-of-date value counts as changed even if Sample finds nothing new, so the first
		// Update always reports one.
		changed = Sample(inNow) || !fUpToDate;
		if (fSamplePeriod > 0)
			fNextSampleTime = inNow + uLONG(fSamplePeriod);
	}
	if (!changed) {
		if (!fChangedPending)
			return false;
	}
	fChangeStamp = inStamp;
	fUpToDate = true;
	fChangedPending = false;
	return true;
}

void VValueController::RequestRefresh(bool inForce)
{
	fUpToDate = false;
	if (inForce)
		fForceChanged = true;
}

// Unlike RequestRefresh, this also withdraws a forced change asked for earlier.
void VValueController::MarkStale()
{
	fUpToDate = false;
	fForceChanged = false;
}

// --- Names and keys

void VValueController::SetName(const VString& inName)
{
	if (inName.IsEmpty())
		return;
	fName = inName;
	if (fHasFlagKey)
		fFlagKey = BuildFlagKey(fName);
}

// Built at the first call and kept, from the owner's key and the name as they are then. The date
// and time keys extend it and are kept likewise.
const VString& VValueController::GetFullKey()
{
	if (fFullKey.IsEmpty()) {
		if (fOwner) {
			fFullKey = fOwner->GetFullKey();
			fFullKey += "_";
			fFullKey += fName;
		} else {
			fFullKey = fName;
		}
	}
	return fFullKey;
}

const VString& VValueController::GetDateKey()
{
	if (fDateKey.IsEmpty()) {
		fDateKey = GetFullKey();
		fDateKey += "_D";
	}
	return fDateKey;
}

const VString& VValueController::GetTimeKey()
{
	if (fTimeKey.IsEmpty()) {
		fTimeKey = GetFullKey();
		fTimeKey += "_H";
	}
	return fTimeKey;
}

void VValueController::SetHasFlagKey(bool inHasFlagKey)
{
	fHasFlagKey = inHasFlagKey;
	if (fHasFlagKey)
		fFlagKey = BuildFlagKey(fName);
}

VString VValueController::BuildFlagKey(const VString& inName)
{
	VString key = inName;
	if (key.BeginsWith(VString("_"), true))
		key.Remove(1, 1);
	static const char* const kMarks[] = { "_C_", "_W_", "_R_" };
	bool rewritten = false;
	// The marks are tried in table order, not by position, and only one is replaced: "A_W_B_C_D"
	// becomes "A_W_B_X_D".
	for (const char* mark : kMarks) {
		if (key.Find(VString(mark), 1, true) > 0) {
			key.Exchange(VString(mark), VString("_X_"), 1, 1);
			rewritten = true;
			break;
		}
	}
	// With no mark at all, the first underscore takes its place: "_Users_Name" loses its leading
	// underscore, then becomes "Users_X_Name_U". A name without underscores, such as "Load", just
	// becomes "Load_U".
	if (!rewritten && key.Find(VString("_X_"), 1, true) == 0 && key.Find(VString("_"), 1, true) > 0)
		key.Exchange(VString("_"), VString("_X_"), 1, 1);
	key += "_U";
	return key;
}

// --- History

void VValueController::EnableHistory(uLONG inDuration)
{
	fHistoryEnabled = true;
	// Zero means not started: the next point added sets the start again. Points already held stay.
	fHistoryStart = 0;
	fHistoryDuration = AtLeastMinimum(inDuration);
}

void VValueController::ResumeHistory()
{
	fHistoryEnabled = true;
	fHistoryStart = 0;
}

void VValueController::SuspendHistory(bool inClear)
{
	fHistoryEnabled = false;
	fHistoryStart = 0;
	if (inClear)
		ClearHistory();
}

void VValueController::ClearHistory()
{
	fHistory.clear();
	fGroupHistory.clear();
}

void VValueController::SetHistoryDuration(uLONG inDuration)
{
	fHistoryDuration = AtLeastMinimum(inDuration);
}

void VValueController::AddHistoryPoint(uLONG inTime, Real inValue, bool inToGroupHistory, bool inAdaptLevel)
{
	HistoryPoints& points = inToGroupHistory ? fGroupHistory : fHistory;
	// With a duration of 60000 and a new point at 100000, points before 40000 go and one at 40000
	// stays.
	while (!points.empty() && uLONG(points.front().fTime + fHistoryDuration) < inTime)
		points.pop_front();
	// The counts travel on 16 bits: the oldest points give way past that.
	while (points.size() >= kMaxHistoryPoints)
		points.pop_front();
	points.push_back(HistoryPoint{ inTime, float(inValue) });
	if (fHistoryStart == 0)
		fHistoryStart = points.front().fTime;
	if (inAdaptLevel)
		AdaptHistoryLevel();
}

void VValueController::AdaptHistoryLevel()
{
	sLONG levelCount = sLONG(fHistoryLevels.size());
	if (levelCount <= 0 || fLevelIndex >= levelCount - 1 || fHistory.empty())
		return;
	// The age runs from the recorded start, not from the oldest point held: trimming keeps the
	// held span within the level's bound, so that span could never exceed it.
	uLONG age = fHistory.back().fTime - fHistoryStart;
	if (age <= fHistoryLevels[size_t(fLevelIndex)].fTo)
		return;
	sLONG index = fLevelIndex;
	while (true) {
		++index;
		if (index >= levelCount)
			return;
		if (fHistoryLevels[size_t(index)].fTo >= age)
			break;
	}
	// Levels only move up here. At the first level an age of 60001 selects the second, so the
	// period goes from 1000 to 10000 and the duration to 900000.
	fLevelIndex = index;
	fSamplePeriod = sLONG(fHistoryLevels[size_t(index)].fPeriod);
	fHistoryDuration = fHistoryLevels[size_t(index)].fTo;
}

void VValueController::SetAutoHistoryLevels(bool inEnable)
{
	// Turning the levels off leaves the current period and duration as they are.
	fHistoryLevels.clear();
	fLevelIndex = 0;
	if (!inEnable)
		return;
	fHistoryLevels.assign(std::begin(kAutoHistoryLevels), std::end(kAutoHistoryLevels));
	size_t selected = 0;
	if (fHistoryEnabled && fHistory.size() > 1) {
		uLONG span = fHistory.back().fTime - fHistory.front().fTime;
		bool matched = false;
		for (size_t i = 0; i < fHistoryLevels.size(); ++i) {
			// Both bounds are inclusive and neighbouring rows share one, so a span of exactly
			// 60000 stays in the first row.
			if (fHistoryLevels[i].fFrom <= span && span <= fHistoryLevels[i].fTo) {
				selected = i;
				matched = true;
				break;
			}
		}
		if (!matched && span > fHistoryLevels.back().fTo)
			selected = fHistoryLevels.size() - 1;
	}
	fLevelIndex = sLONG(selected);
	fSamplePeriod = sLONG(fHistoryLevels[selected].fPeriod);
	fHistoryDuration = AtLeastMinimum(fHistoryLevels[selected].fTo);
}

void VValueController::CopyHistory(HistoryPoints& outPoints) const
{
	// A value of the object that heads a group in a grouped array shows the group's points instead
	// of its own.
	outPoints = OwnerIsGroupRoot() ? fGroupHistory : fHistory;
}

bool VValueController::OwnerIsGroupRoot() const
{
	return fOwner && fOwner->IsOwnParent() && fOwner->GetArray() && fOwner->GetArray()->GetGrouping();
}

// --- Owner and links

void VValueController::SetMasterValue(VValueController* inMaster)
{
	fMasterValue.Set(inMaster);
}

bool VValueController::LinksBackTo(const VValueController* inValue) const
{
	// A chain ends at a value linked to itself or to nothing; links never make a longer cycle.
	for (const VValueController* link = this; link; link = link->fLinkedValue == link ? nullptr : link->fLinkedValue) {
		if (link == inValue)
			return true;
	}
	return false;
}

void VValueController::LinkTo(VValueController* inValue)
{
	if (inValue == fLinkedValue)
		return;
	// Two values holding each other would never be freed: such a link is not made.
	if (inValue && inValue != this && inValue->LinksBackTo(this))
		inValue = nullptr;
	ReleaseLinked();
	if (inValue && inValue != this)
		inValue->Retain();
	fLinkedValue = inValue;
	// The number follows the link actually made, so a refused link also ends up with 0.
	fLinkID = inValue ? inValue->GetID() : 0;
	fLinkChanged = true;
}

void VValueController::SetLinkID(sLONG inID)
{
	if (inID == fLinkID)
		return;
	fLinkID = inID;
	if (inID != 0 && fOwner) {
		// Unknown to the owner, an unbound link stays pending under the wanted identifier.
		VValueController* found = fOwner->FindValueByID(inID);
		LinkTo(found);
		// The search hands back a retained value; LinkTo took its own reference, so this one is
		// given up.
		if (found)
			found->Release();
	} else if (inID == 0) {
		ReleaseLinked();
		fLinkID = 0;
	}
	fLinkChanged = true;
}

void VValueController::ResolveLink()
{
	if (fLinkID == 0) {
		if (fLinkedValue) {
			ReleaseLinked();
			fLinkChanged = true;
		}
		return;
	}
	if (!fLinkedValue || fLinkedValue->GetID() != fLinkID) {
		sLONG wanted = fLinkID;
		// SetLinkID returns at once for an unchanged number, so it is cleared first to make the
		// search run again.
		fLinkID = 0;
		SetLinkID(wanted);
	}
}

void VValueController::DropLink()
{
	// Must be worked out before the release, which empties the pointer it tests.
	fLinkChanged = fLinkedValue != nullptr || fLinkID != 0;
	ReleaseLinked();
	fLinkID = 0;
}

// --- Streams

VError VValueController::WriteToStream(VStream* inStream, sLONG) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	inStream->PutValue(fName, false);
	inStream->PutLong(fID);
	inStream->PutLong(fLinkID);
	inStream->PutLong(fSamplePeriod);
	inStream->PutByte(fHasFlagKey ? 1 : 0);
	(void)WriteHistory(inStream, 0);
	return WriteData(inStream);
}

VError VValueController::ReadFromStream(VStream* inStream, sLONG)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	VString name;
	inStream->GetValue(name);
	fID = inStream->GetLong();
	sLONG link = inStream->GetLong();
	// The number is read in every case to keep the stream in step, but it is used only when there
	// is an owner to search.
	if (fOwner)
		SetLinkID(link);
	fSamplePeriod = inStream->GetLong();
	fHasFlagKey = sBYTE(inStream->GetByte()) > 0;
	if (!name.IsEmpty()) {
		fName = name;
		if (fHasFlagKey)
			fFlagKey = BuildFlagKey(fName);
	}
	if (ReadHistory(inStream) != VE_OK)
		return inStream->GetLastError();
	return ReadData(inStream);
}

VError VValueController::WriteHistory(VStream* inStream, uLONG inSince) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	if (!fHistoryEnabled) {
		// A disabled history is this single byte. The reader then turns its history off but keeps
		// its points.
		inStream->PutByte(0);
		return inStream->GetLastError();
	}
	inStream->PutByte(1);
	inStream->PutLong(sLONG(fHistoryDuration));
	WritePoints(inStream, fHistory, inSince);
	if (!fGroupHistory.empty()) {
		inStream->PutByte(1);
		WritePoints(inStream, fGroupHistory, inSince);
	} else {
		inStream->PutByte(0);
	}
	return inStream->GetLastError();
}

VError VValueController::ReadHistory(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	uBYTE enabled = inStream->GetByte();
	if (inStream->GetLastError() != VE_OK)
		return inStream->GetLastError();
	fHistoryEnabled = enabled == 1;
	if (fHistoryEnabled) {
		fHistoryDuration = uLONG(inStream->GetLong());
		if (!ReadPoints(inStream, fHistory))
			return inStream->SetError(VE_STREAM_BAD_DATA);
		if (inStream->GetByte() == 1 && !ReadPoints(inStream, fGroupHistory))
			return inStream->SetError(VE_STREAM_BAD_DATA);
	}
	return inStream->GetLastError();
}

void VValueController::WritePoints(VStream* inStream, const HistoryPoints& inPoints, uLONG inSince)
{
	size_t fresh = 0;
	// Counting back from the newest stops at the first old point, which relies on points being
	// stored in time order.
	for (auto it = inPoints.rbegin(); it != inPoints.rend() && it->fTime > inSince; ++it)
		++fresh;
	PutWord16(inStream, uWORD(fresh));
	// The total lets the reader drop what the writer has dropped. With 5 points of which 2 are
	// new, it keeps its last 3 and appends 2.
	PutWord16(inStream, uWORD(inPoints.size()));
	if (fresh == 0)
		return;
	size_t first = inPoints.size() - fresh;
	uLONG base = inPoints[first].fTime;
	// Offsets from the first point sent fit 16 bits up to a span of 65535; beyond that, full times
	// are sent.
	bool compact = inPoints.back().fTime - base <= 65535;
	PutWord32(inStream, base);
	inStream->PutByte(compact ? 1 : 0);
	for (size_t i = first; i < inPoints.size(); ++i) {
		if (compact)
			PutWord16(inStream, uWORD(inPoints[i].fTime - base));
		else
			PutWord32(inStream, inPoints[i].fTime);
		PutFloat(inStream, inPoints[i].fValue);
	}
}

bool VValueController::ReadPoints(VStream* inStream, HistoryPoints& ioPoints)
{
	// Read as signed: a count above 32767 turns negative, which is why writers cap their lists at
	// kMaxHistoryPoints.
	sLONG fresh = sWORD(GetWord16(inStream));
	sLONG total = sWORD(GetWord16(inStream));
	// With nothing new the writer stops after the counts, so nothing more may be read. A stream
	// error is left for the caller to report.
	if (inStream->GetLastError() != VE_OK || fresh <= 0)
		return true;
	if (total < fresh)
		return false;
	size_t keep = size_t(total - fresh);
	if (ioPoints.size() > keep)
		ioPoints.erase(ioPoints.begin(), ioPoints.begin() + std::ptrdiff_t(ioPoints.size() - keep));
	// A list shorter than the kept part is padded with zero points. Holding 1 point for a keep of
	// 3 and a total of 5, entries 1 and 2 are zero and 3 and 4 are read.
	ioPoints.resize(size_t(total), HistoryPoint{ 0, 0.0f });
	uLONG base = GetWord32(inStream);
	bool compact = inStream->GetByte() == 1;
	for (size_t i = keep; i < ioPoints.size() && inStream->GetLastError() == VE_OK; ++i) {
		ioPoints[i].fTime = compact ? base + GetWord16(inStream) : GetWord32(inStream);
		ioPoints[i].fValue = GetFloat(inStream);
	}
	return true;
}

VValueController* ReadValueController(VStream* inStream)
{
	VValueController* value = CreateValueController(inStream->GetLong());
	if (!value) {
		// An error already set by reading the kind is kept rather than replaced.
		if (inStream->GetLastError() == VE_OK)
			inStream->SetError(VE_MONITOR_BAD_RECORD);
		return nullptr;
	}
	(void)value->ReadFromStream(inStream);
	// The value is returned even if its record failed to read; only the stream's error tells.
	return value;
}

void ValueControllerVisitor::operator()(VValueController*& ioSlot) const
{
	if (!ioSlot)
		return;
	if (fAction == kEmptyHistories)
		ioSlot->ClearHistory();
	else if (fAction == kReleaseValues)
		std::exchange(ioSlot, nullptr)->Release();
}
