/*
 * Decides which group guards an access id and which groups may read, write or fully use a schema.
 * Access granters live in part 2 and are made on demand, even by a read, while schema granters
 * live in part 3 and are made by an explicit call or as the default schema. A setter that edits a
 * granter directly marks the part modified, and the bytes are written by a later
 * RefreshModifiedParts. The methods take fLock and call each other while holding it, so the lock
 * must be re-entrant for one thread.
 */
#include "security/VSecurityManager.h"

#include "platform/base/VErrorCodes.h"

using namespace ulmo;

namespace {

// The granters answer the toolkit's 401 for a refusal (no schema part, a refused change) and
// its 100 for a granter missing or memory failing.
constexpr VError kGranterRefused = VE_PROPERTY_NOT_FOUND;
constexpr VError kGranterMissing = VE_VALUE_CANNOT_BE_SERIALIZED;

} // namespace

// The returned pointer is borrowed from the index, so callers use it while they still hold fLock.
// Null means the granter is unknown and inCreate is false, or AddItem refused the new one.
VSecurityGranter* VSecurityManager::FindOrCreateAccessGranter(sLONG inID, const VString* inName, bool inCreate)
{
	StLocker<VCriticalSection> lock(fLock);
	// CreateEmptyPart(2) sets the index in each case, and the lookup below depends on that.
	if (!fAccessGranters)
		(void)CreateEmptyPart(2);
	if (VRefPtr<VSecurityGranter> granter = fAccessGranters->GetByID(inID)) {
		// A granter made without a name is called "#" plus its id, such as "#12" for id 12. The
		// first call that brings a real name replaces it; a name without the leading "#" is kept.
		if (inName && !inName->IsEmpty() && granter->GetName().GetLength() > 0 && granter->GetName()[0] == '#')
			(void)fAccessGranters->Rename(inID, *inName);
		return granter.Get(); // held by the index
	}
	if (!inCreate)
		return nullptr;
	const VString name = inName && !inName->IsEmpty() ? *inName : VString::Printf("#%d", int(inID));
	VRefPtr<VSecurityGranter> granter(new VSecurityGranter(inID, name), false);
	granter->ClearGroup();
	return fAccessGranters->AddItem(granter.Get()) ? granter.Get() : nullptr;
}

// Answers 0, 1 or the id of a group that exists. A failure to get the granter reads as 1.
sLONG VSecurityManager::GetAccessGranterGroup(sLONG inID, const VString* inName)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityGranter* granter = FindOrCreateAccessGranter(inID, inName, true);
	if (!granter)
		return 1;
	const sLONG group = granter->GetGroupID();
	// The stored id is checked again at each read because the group may have been removed since it
	// was set. A removed group, or a nonzero id in the user range, reads as 1, while 0 passes
	// through.
	if (group != 0 && (IDMagnitude(group) < kMaxUserMagnitude + 1 || !ItemExists(group)))
		return 1;
	return group;
}

void VSecurityManager::SetAccessGranterGroup(sLONG inID, sLONG inGroup, const VString* inName)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityGranter* granter = FindOrCreateAccessGranter(inID, inName, true);
	if (!granter)
		return;
	// 0 and 1 are stored as given; another id must exist or it becomes 1.
	const sLONG group = inGroup != 0 && inGroup != 1 && !ItemExists(inGroup) ? 1 : inGroup;
	if (granter->SetGroupID(group))
		fAccessGranters->SetModified();
}

// An existing part is left alone, since CreateEmptyPart would replace its index and bag.
void VSecurityManager::EnsureAccessGranterPart()
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fAccessGranters && IsDatabaseLocal())
		(void)CreateEmptyPart(2);
}

VError VSecurityManager::CreateSchemaGranter(sLONG inID, const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fSchemaGranters)
		return kGranterRefused;
	VRefPtr<VSchemaGranter> granter(new VSchemaGranter(inID, inName), false);
	return fSchemaGranters->AddItem(granter.Get()) ? VE_OK : kGranterRefused;
}

// Removing an id that has no granter also gives VE_OK.
VError VSecurityManager::DeleteSchemaGranter(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fSchemaGranters)
		return kGranterRefused;
	fSchemaGranters->Remove(inID);
	return VE_OK;
}

VError VSecurityManager::RenameSchemaGranter(sLONG inID, const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	return fSchemaGranters && fSchemaGranters->Rename(inID, inName) ? VE_OK : kGranterRefused;
}

VError VSecurityManager::RenameSchemaGranterByName(const VString& inOldName, const VString& inNewName)
{
	StLocker<VCriticalSection> lock(fLock);
	// An unknown name or a missing part becomes id 0, and RenameSchemaGranter then decides the
	// result.
	return RenameSchemaGranter(fSchemaGranters ? fSchemaGranters->GetIDByName(inOldName) : 0, inNewName);
}

bool VSecurityManager::SchemaGranterExists(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	return fSchemaGranters && fSchemaGranters->HasID(inID);
}

bool VSecurityManager::SchemaGranterExistsByName(const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	return fSchemaGranters && fSchemaGranters->GetIDByName(inName) != 0;
}

VError VSecurityManager::GetSchemaGroups(sLONG inID, sLONG* outReadOnly, sLONG* outReadWrite, sLONG* outFull)
{
	StLocker<VCriticalSection> lock(fLock);
	// A missing part and an unknown id both end as a null granter and give the same error, with
	// the out values untouched.
	VRefPtr<VSchemaGranter> granter = fSchemaGranters ? fSchemaGranters->GetByID(inID) : VRefPtr<VSchemaGranter>();
	if (!granter)
		return kGranterRefused;
	if (outReadOnly)
		*outReadOnly = granter->GetGroup(kSchemaReadOnly);
	if (outReadWrite)
		*outReadWrite = granter->GetGroup(kSchemaReadWrite);
	if (outFull)
		*outFull = granter->GetGroup(kSchemaFull);
	return VE_OK;
}

VError VSecurityManager::SetSchemaGroup(sLONG inType, sLONG inID, sLONG inGroup)
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fSchemaGranters)
		return kGranterRefused;
	VRefPtr<VSchemaGranter> granter = fSchemaGranters->GetByID(inID);
	if (!granter)
		return kGranterMissing;
	granter->SetGroup(inType, inGroup);
	// The group is changed on the granter itself, so the index has to be told that its part needs
	// saving.
	fSchemaGranters->SetModified();
	return VE_OK;
}

// True when the user holds the needed access to each listed schema. For example, a member of only
// the read-write group of schema 5 passes with 5 in inRead or inWrite and fails with 5 in inFull.
// Empty sets ask for nothing and pass, provided that the schema part exists.
bool VSecurityManager::CheckSchemaAccess(sLONG inUserID, const std::set<sLONG>& inRead, const std::set<sLONG>& inWrite, const std::set<sLONG>& inFull)
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fSchemaGranters)
		return false;
	// Each set lists the access types that grant it, the strongest first.
	auto granted = [&](const std::set<sLONG>& inSchemas, std::initializer_list<sLONG> inTypes) {
		for (sLONG id : inSchemas) {
			// One schema without a granter refuses the whole request.
			VRefPtr<VSchemaGranter> granter = fSchemaGranters->GetByID(id);
			if (!granter)
				return false;
			bool member = false;
			for (sLONG type : inTypes)
				if ((member = IsMemberOfGroup(granter->GetGroup(type), inUserID)))
					break;
			if (!member)
				return false;
		}
		return true;
	};
	return granted(inFull, { kSchemaFull }) && granted(inWrite, { kSchemaFull, kSchemaReadWrite }) && granted(inRead, { kSchemaFull, kSchemaReadWrite, kSchemaReadOnly });
}

void VSecurityManager::EnsureDefaultSchema()
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fSchemaGranters)
		(void)CreateEmptyPart(3);
	if (!fSchemaGranters->HasID(kDefaultSchemaID))
		(void)CreateSchemaGranter(kDefaultSchemaID, VString("DEFAULT_SCHEMA"));
}

void VSecurityManager::UpgradeSecurityVersion(const VValueBag* inSettings)
{
	StLocker<VCriticalSection> lock(fLock);
	// A store without a "version" counts as 0 and is upgraded; from 2 on nothing is touched.
	if (!fProvider0 || fProvider0->GetVersion() >= 2)
		return;
	if (inSettings) {
		EnsureDefaultSchema();
		const VValueBag* access = inSettings->GetUniqueElementByPath(VString("com.qz/sql/access"));
		// Without the access element the defaults apply: 0 for both data groups and 1 for full.
		auto group = [access](const char* inKey, sLONG inDefault) { return access ? access->GetLongOrDefault(inKey, inDefault) : inDefault; };
		(void)SetSchemaGroup(kSchemaReadOnly, kDefaultSchemaID, group("data_read_only", 0));
		(void)SetSchemaGroup(kSchemaReadWrite, kDefaultSchemaID, group("data_read_write", 0));
		(void)SetSchemaGroup(kSchemaFull, kDefaultSchemaID, group("full", 1));
	}
	// Raising the version marks provider 0 modified, so the refresh below saves it together with
	// the schema part.
	fProvider0->SetVersion(2);
	(void)RefreshModifiedParts();
}
