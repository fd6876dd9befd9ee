#pragma once

// A project method as the method list describes it: its id (the id of its code resource),
// name, owning database and marks. The least the running of methods by reference needs;
// the method list of the command registry grows from here.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>

class VQzDatabase;

class VMethodInfo_resource : public ulmo::IRefCountable {
public:
	VMethodInfo_resource(VQzDatabase* inDatabase, int32_t inMethodID, const ulmo::VString& inName)
	: fDatabase(inDatabase), fMethodID(inMethodID), fName(inName) {}

	VQzDatabase* GetDatabase() const { return fDatabase; }
	int32_t GetMethodID() const { return fMethodID; }
	void GetName(ulmo::VString& outName) const { outName = fName; }
	const ulmo::VString& GetName() const { return fName; }

	bool IsUnavailable() const { return fUnavailable; }
	void SetUnavailable(bool inUnavailable) { fUnavailable = inUnavailable; }
	bool IsRunOnServer() const { return fRunOnServer; }
	void SetRunOnServer(bool inOnServer) { fRunOnServer = inOnServer; }
	// Offered to SQL queries and to web requests.
	bool IsPublishedSql() const { return fPublishedSql; }
	void SetPublishedSql(bool inPublished) { fPublishedSql = inPublished; }
	bool IsPublishedWeb() const { return fPublishedWeb; }
	void SetPublishedWeb(bool inPublished) { fPublishedWeb = inPublished; }
	// 0: every user may run the method.
	int32_t GetOwnerGroup() const { return fOwnerGroup; }
	void SetOwnerGroup(int32_t inGroup) { fOwnerGroup = inGroup; }
	// Whether the current user belongs to the owner group (an unset group grants access).
	bool UserMayAccess() const;

private:
	VQzDatabase* fDatabase;
	int32_t fMethodID;
	ulmo::VString fName;
	bool fUnavailable = false;
	bool fRunOnServer = false;
	bool fPublishedSql = false;
	bool fPublishedWeb = false;
	int32_t fOwnerGroup = 0;
};

// Answers whether the current process's user belongs to a group. Installed by the users
// and groups layer; without it there is no user to refuse.
using GroupAccessChecker = bool (*)(int32_t inGroup);
void SetGroupAccessChecker(GroupAccessChecker inChecker);
