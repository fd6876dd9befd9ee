#pragma once

// A project method as the method list describes it: its id (the id of its code resource),
// name, owning database and marks. The least the running of methods by reference needs;
// the method list of the command registry grows from here.

#include "database/application/MethodListEntry.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "resources/CodeSourcesEpoch.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>

class VQzDatabase;

class VMethodInfo_resource : public ulmo::IRefCountable {
public:
	VMethodInfo_resource(VQzDatabase* inDatabase, int32_t inMethodID, const ulmo::VString& inName)
		: fDatabase(inDatabase)
		, fMethodID(inMethodID)
		, fName(inName)
	{}
	// A copy of a method list entry: its access group, translated (TranslateGroupIdentifier),
	// guards the running.
	VMethodInfo_resource(VQzDatabase* inDatabase, const MethodListEntry& inEntry);
	// The same, with the entry's name already decoded.
	VMethodInfo_resource(VQzDatabase* inDatabase, const MethodListEntry& inEntry, const ulmo::VString& inName);

	VQzDatabase* GetDatabase() const { return fDatabase; }
	int32_t GetMethodID() const { return fMethodID; }
	void GetName(ulmo::VString& outName) const { outName = fName; }
	const ulmo::VString& GetName() const { return fName; }

	// What decides whether a caller may run the method moves the code sources' epoch when it
	// changes: a call site that found it runnable trusts that while the epoch is the same.
	bool IsUnavailable() const { return fUnavailable; }
	void SetUnavailable(bool inUnavailable)
	{
		fUnavailable = inUnavailable;
		NoteCodeSourcesChanged();
	}
	bool IsRunOnServer() const { return fRunOnServer; }
	void SetRunOnServer(bool inOnServer)
	{
		fRunOnServer = inOnServer;
		NoteCodeSourcesChanged();
	}
	// Offered to SQL queries and to web requests.
	bool IsPublishedSql() const { return fPublishedSql; }
	void SetPublishedSql(bool inPublished) { fPublishedSql = inPublished; }
	bool IsPublishedWeb() const { return fPublishedWeb; }
	void SetPublishedWeb(bool inPublished) { fPublishedWeb = inPublished; }
	// 0: every user may run the method.
	int32_t GetOwnerGroup() const { return fOwnerGroup; }
	void SetOwnerGroup(int32_t inGroup)
	{
		fOwnerGroup = inGroup;
		NoteCodeSourcesChanged();
	}
	// Whether the current user belongs to the owner group (an unset group grants access).
	bool UserMayAccess() const { return fOwnerGroup == 0 || UserInOwnerGroup(); }

	// The list entry the method came from (zero for a method made by name).
	const MethodListEntry& GetEntry() const { return fEntry; }
	// A copy of every attribute the list entry carries (name and code id included), which
	// VMethodList_resource::UpdateMethodInfo writes back.
	void GetAttributes(MethodListEntry& outRecord) const { outRecord = fEntry; }
	bool IsInvisible() const { return fEntry.Flag(kEntryInvisible); }
	bool IsShared() const { return fEntry.Flag(kEntryShared); }
	bool HasParenthesisedName() const { return fEntry.Flag(kEntryParenthesised); }
	// Not parenthesised and, unless asked, not invisible.
	bool IsVisible(bool inAllowInvisible) const { return !HasParenthesisedName() && (inAllowInvisible || !IsInvisible()); }
	bool IsCompilerMethod() const;
	// The method's icon in lists: 613 published for SOAP and in WSDL, 611 for SOAP only, 612
	// for the web; else 618 when the user may not reach it, its name is parenthesised or it is
	// invisible; else 602.
	int32_t GetIconId() const;

private:
	bool UserInOwnerGroup() const;

	VQzDatabase* fDatabase;
	int32_t fMethodID;
	ulmo::VString fName;
	bool fUnavailable = false;
	bool fRunOnServer = false;
	bool fPublishedSql = false;
	bool fPublishedWeb = false;
	int32_t fOwnerGroup = 0;
	MethodListEntry fEntry;
};

// What the users and groups answer of groups: whether the current process's user belongs to
// one (nested groups included), and whether a stored group identifier names a group they know
// (one they do not know becomes 0, no group). The program's start installs the answers of the
// process's security token; without it (a library used alone) the user is a member of no
// group, so only methods without an owner group may run, and every group is known, so that an
// owner group is never dropped into "no group".
class IGroupMembership {
public:
	virtual bool UserInGroup(int32_t inGroup) = 0;
	virtual bool IsKnownGroup(int32_t inGroup) = 0;

protected:
	~IGroupMembership() = default;
};
class VNoUsersAndGroups : public IGroupMembership {
public:
	bool UserInGroup(int32_t) override { return false; }
	bool IsKnownGroup(int32_t) override { return true; }
};
VServiceSlot<IGroupMembership>& GroupMembershipSlot();

// Group identifiers of stored entries: a magnitude of 1 to 15000 moves away from zero by
// 15000; an identifier the users and groups layer does not know becomes 0.
int32_t TranslateGroupIdentifier(int32_t inGroup);
