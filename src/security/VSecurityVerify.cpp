/*
 * Checks the users and groups of two security providers and, when asked, removes or recreates what
 * breaks the rules. VerifySecurity takes the steps in a fixed order: built-in users, ID ranges,
 * names present in both providers, then group members. VVerifyRun carries the repair mode, the log
 * and the found flag through them. Members come last because the earlier steps can remove or
 * restore the items that groups refer to.
 */
#include "security/VSecurityManager.h"

#include <limits>

using namespace ulmo;

namespace {

VString Number(sLONG inValue) { return VString::Printf("%d", int(inValue)); }

class VVerifyRun {
public:
	VVerifyRun(bool inRepair, ISecurityVerifyLog* inLog)
		: fRepair(inRepair)
		, fLog(inLog)
	{}
	void Fault(sLONG inReported, sLONG inRepaired, const VString& inName, const VString& inName2 = VString())
	{
		// Set even without a log, since the result of VerifySecurity depends on it.
		fFound = true;
		if (fLog)
			fLog->WriteEntry({ fRepair ? inRepaired : inReported, fRepair, inName, inName2 });
	}
	bool Repair() const { return fRepair; }
	bool Found() const { return fFound; }

private:
	const bool fRepair;
	ISecurityVerifyLog* const fLog;
	bool fFound = false;
};

// Items of an index outside [inLow, inHigh], each with the suffix that says which side.
template <class T>
void CheckRange(VVerifyRun& ioRun, VItemsIndex<T>& ioIndex, sLONG inLow, sLONG inHigh, sLONG inMessage, const char* inBelow, const char* inAbove)
{
	// The IDs are copied out first, so removing an item does not disturb the loop.
	std::vector<VSecurityID> items;
	ioIndex.GetIDList(items);
	for (const VSecurityID& item : items) {
		if (item.fID >= inLow && item.fID <= inHigh)
			continue;
		ioRun.Fault(inMessage, inMessage, Number(item.fID), item.fName + VString(item.fID < inLow ? inBelow : inAbove));
		if (ioRun.Repair())
			ioIndex.Remove(item.fID);
	}
}

// Names of one kind in both providers: the provider 1 item goes.
template <class T>
void CheckNames(VVerifyRun& ioRun, VItemsIndex<T>& ioIndex0, VItemsIndex<T>& ioIndex1, sLONG inReported, sLONG inRepaired)
{
	// The shorter list is walked and its names looked up in the other: 3 items against 50 need 3
	// lookups. The IDs are then put back in provider order, so the item removed is from provider 1
	// either way.
	const bool listFirst1 = ioIndex1.GetCount() <= ioIndex0.GetCount();
	std::vector<VSecurityID> items;
	(listFirst1 ? ioIndex1 : ioIndex0).GetIDList(items);
	for (const VSecurityID& item : items) {
		const sLONG other = (listFirst1 ? ioIndex0 : ioIndex1).GetIDByName(item.fName);
		if (other == 0)
			continue;
		const sLONG id1 = listFirst1 ? item.fID : other;
		const sLONG id0 = listFirst1 ? other : item.fID;
		ioRun.Fault(inReported, inRepaired, Number(id1), Number(id0));
		if (ioRun.Repair())
			ioIndex1.Remove(id1);
	}
}

void CheckMembers(VVerifyRun& ioRun, VSecurityProvider& ioProvider, VSecurityProvider* inProvider0, VSecurityProvider* inProvider1)
{
	std::vector<VSecurityID> groups;
	ioProvider.Groups().GetIDList(groups);
	for (const VSecurityID& entry : groups) {
		VRefPtr<VGroup> group = ioProvider.GetGroupByID(entry.fID);
		if (!group)
			continue;
		std::set<sLONG> members;
		group->GetMemberIDs(members);
		for (sLONG member : members) {
			// The sign of the ID picks the provider. A member is at fault when it is the group
			// itself, when its provider is absent or when that provider does not know the ID.
			VSecurityProvider* owner = IsPositiveID(member) ? inProvider0 : inProvider1;
			if (member != entry.fID && owner && owner->Exists(member))
				continue;
			ioRun.Fault(6, 10, Number(member), Number(entry.fID));
			if (ioRun.Repair() && group->RemoveMember(member))
				ioProvider.SetModified();
		}
	}
}

} // namespace

sLONG VerifySecurity(VSecurityProvider* inProvider0, VSecurityProvider* inProvider1, bool inRepair, ISecurityVerifyLog* inLog)
{
	VVerifyRun run(inRepair, inLog);
	if (!inProvider0 || inProvider0->GetKind() != 0) {
		run.Fault(1, 1, GetBuiltInUserName(kFirstUserID));
		return -1;
	}
	for (sLONG id : { kFirstUserID, kSecondUserID }) {
		if (inProvider0->Users().HasID(id))
			continue;
		run.Fault(2, 7, GetBuiltInUserName(id));
		// Restored before the member check, which could otherwise drop these users from their
		// groups as unknown.
		if (inRepair) {
			VRefPtr<VUser> user(new VUser(id, GetBuiltInUserName(id)), false);
			(void)inProvider0->Users().AddItem(user.Get());
		}
	}
	// This bound splits users from groups: in provider 0 users run from 1 to maxUser and groups
	// start at maxUser + 1, while provider 1 uses negative IDs, with users ending at -11.
	const sLONG maxUser = kMaxUserMagnitude;
	if (inProvider1)
		CheckRange(run, inProvider1->Users(), -maxUser, -11, 11, "<-15000", ">-11");
	CheckRange(run, inProvider0->Users(), 1, maxUser, 13, "<1", ">15000");
	if (inProvider1)
		CheckRange(run, inProvider1->Groups(), std::numeric_limits<sLONG>::min(), -maxUser - 1, 12, "", ">=-15000");
	CheckRange(run, inProvider0->Groups(), maxUser + 1, std::numeric_limits<sLONG>::max(), 14, "<=15000", "");
	if (inProvider1) {
		CheckNames(run, inProvider0->Users(), inProvider1->Users(), 4, 8);
		CheckNames(run, inProvider0->Groups(), inProvider1->Groups(), 5, 9);
	}
	CheckMembers(run, *inProvider0, inProvider0, inProvider1);
	if (inProvider1)
		CheckMembers(run, *inProvider1, inProvider0, inProvider1);
	// Free IDs are rebuilt just when no fault was recorded. A repairing run that found faults
	// still returns 1.
	if (!run.Found()) {
		inProvider0->RebuildFreeIDs();
		if (inProvider1)
			inProvider1->RebuildFreeIDs();
	}
	return run.Found() ? 1 : 0;
}

sLONG VSecurityManager::VerifyAndRepair(bool inRepair, ISecurityVerifyLog* inLog)
{
	// Held for the whole run, because the steps work from copied ID lists while they change the
	// indexes.
	StLocker<VCriticalSection> lock(fLock);
	return VerifySecurity(fProvider0.Get(), fProvider1.Get(), inRepair, inLog);
}
