/*
 * Copies a method list entry into a description of the method, translating its stored group
 * identifiers, then answers icon and access questions from that copy and the installed group
 * membership service.
 */
#include "database/application/VMethodInfo_resource.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IGroupMembership, VNoUsersAndGroups, GroupMembershipSlot);

int32_t TranslateGroupIdentifier(int32_t inGroup)
{
	if (inGroup == 0)
		return 0;
	int32_t group = inGroup;
	// The sign is kept: 5 becomes 15005 and -5 becomes -15005. An identifier already beyond 15000
	// passes through unmoved.
	if (group >= 1 && group <= 15000)
		group += 15000;
	else if (group <= -1 && group >= -15000)
		group -= 15000;
	return GroupMembershipSlot().Get().IsKnownGroup(group) ? group : 0;
}

VMethodInfo_resource::VMethodInfo_resource(VQzDatabase* inDatabase, const MethodListEntry& inEntry)
	: VMethodInfo_resource(inDatabase, inEntry, VString())
{
	inEntry.GetName(fName);
}

VMethodInfo_resource::VMethodInfo_resource(VQzDatabase* inDatabase, const MethodListEntry& inEntry, const VString& inName)
	: fDatabase(inDatabase)
	, fMethodID(inEntry.GetCodeID())
	, fName(inName)
	, fEntry(inEntry)
{
	fRunOnServer = inEntry.Flag(kEntryOnServer);
	fPublishedWeb = inEntry.Flag(kEntryWeb);
	fOwnerGroup = TranslateGroupIdentifier(inEntry.GetAccess());
	// The kept entry carries translated groups too. Since 15005 lies outside the moved range,
	// writing the entry back and loading it again does not shift a known group twice.
	fEntry.SetOwner(TranslateGroupIdentifier(inEntry.GetOwner()));
	fEntry.SetAccess(fOwnerGroup);
}

int32_t VMethodInfo_resource::GetIconId() const
{
	const bool soap = fEntry.Flag(kEntrySoap);
	if (soap)
		return fEntry.Flag(kEntryWsdl) ? 613 : 611;
	// SOAP is tested before this, so a method published both ways shows its SOAP icon.
	if (fPublishedWeb || fEntry.Flag(kEntryWeb))
		return 612;
	if (!UserMayAccess() || HasParenthesisedName() || IsInvisible())
		return 618;
	return 602;
}

bool VMethodInfo_resource::IsCompilerMethod() const
{
	return fName.BeginsWith(VString("Compiler"));
}

bool VMethodInfo_resource::UserInOwnerGroup() const
{
	// Without a users and groups layer the user belongs to no group: a method with an owner
	// group is refused, never allowed by default.
	return GroupMembershipSlot().Get().UserInGroup(fOwnerGroup);
}
