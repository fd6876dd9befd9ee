#include "monitor/data/VObjectsArrayController.h"

#include "monitor/data/VObjectController.h"
#include "monitor/data/VValueController.h"
#include "monitor/model/MonitorErrors.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

#include <algorithm>

using namespace ulmo;

using Lock = StLocker<VCriticalSection>;

// --- Version multimap

void VVersionToIDMultimap::Insert(sLONG8 inVersion, sLONG inID)
{
	fEntries.emplace(inVersion, inID);
	++fCount;
	fChanged = true;
}

bool VVersionToIDMultimap::EraseID(sLONG inID, bool inFirstOnly)
{
	bool erased = false;
	for (auto it = fEntries.begin(); it != fEntries.end();) {
		if (it->second != inID) {
			++it;
			continue;
		}
		it = fEntries.erase(it);
		--fCount;
		fChanged = true;
		erased = true;
		if (inFirstOnly)
			break;
	}
	return erased;
}

void VVersionToIDMultimap::CollectNewerThan(sLONG8 inVersion, IDToVersionMap& ioOut) const
{
	for (auto it = fEntries.rbegin(); it != fEntries.rend() && it->first > inVersion; ++it)
		ioOut.emplace(it->second, it->first);
}

void VVersionToIDMultimap::TakePairedUpTo(sLONG8 inVersion, VVersionToIDMultimap& ioOther, std::vector<sLONG>& ioIDs, bool inFirstOnly)
{
	if (fEntries.empty() || ioOther.fEntries.empty())
		return;
	for (auto it = fEntries.begin(); it != fEntries.end() && it->first <= inVersion;) {
		if (!ioOther.EraseID(it->second, inFirstOnly)) {
			++it;
			continue;
		}
		ioIDs.push_back(it->second);
		it = fEntries.erase(it);
		--fCount;
		fChanged = true;
	}
}

void VVersionToIDMultimap::Clear()
{
	fEntries.clear();
	if (fCount != 0)
		fChanged = true;
	fCount = 0;
}

VError VVersionToIDMultimap::WriteToStream(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	inStream->PutLong(fCount);
	if (fCount > 0) {
		for (const auto& [version, id] : fEntries) {
			inStream->PutLong8(version);
			inStream->PutLong(id);
		}
	}
	return inStream->GetLastError();
}

VError VVersionToIDMultimap::ReadFromStream(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	fEntries.clear();
	sLONG count = inStream->GetLong();
	sLONG read = 0;
	// Twelve bytes an entry: a count past the stream's end stops at its first short read.
	for (; read < count && inStream->GetLastError() == VE_OK; ++read) {
		sLONG8 version = inStream->GetLong8();
		sLONG id = inStream->GetLong();
		if (inStream->GetLastError() != VE_OK)
			break;
		fEntries.emplace(version, id);
	}
	fCount = sLONG(fEntries.size());
	fChanged = true;
	return inStream->GetLastError();
}

// --- The array

VObjectsArrayController::VObjectsArrayController()
	: fID(NextMonitorObjectID())
{}

VObjectsArrayController::~VObjectsArrayController()
{
	Clear();
}

void VObjectsArrayController::Clear()
{
	Lock lock(fLock);
	std::vector<VObjectController*> objects = std::move(fObjects);
	fObjects.clear();
	fObjectsByID.clear();
	fObjectOfValue.clear();
	fRemovedKeys.clear();
	fRemoved.Clear();
	fAdded.Clear();
	fEndedObjects.clear();
	// Objects released here call back into the groups; they go first.
	for (VObjectController* object : objects)
		object->Release();
	fGroups.clear();
}

void VObjectsArrayController::AddObject(VObjectController* inObject, sLONG8 inVersion)
{
	if (!inObject || inVersion == 0)
		return;
	Lock lock(fLock);
	inObject->Retain();
	inObject->SetArray(this);
	fObjectsByID[inObject->GetID()] = inObject;
	IndexValuesLocked(*inObject, true);
	if (inVersion > 0)
		fAdded.Insert(inVersion, inObject->GetID());
	fObjects.push_back(inObject);
}

void VObjectsArrayController::IndexValuesLocked(VObjectController& inObject, bool inAdd)
{
	std::vector<VValueController*> values;
	inObject.GetValues(values, false);
	for (VValueController* value : values) {
		if (inAdd)
			fObjectOfValue[value->GetID()] = &inObject;
		else if (auto found = fObjectOfValue.find(value->GetID()); found != fObjectOfValue.end() && found->second == &inObject)
			fObjectOfValue.erase(found);
	}
}

void VObjectsArrayController::RemoveLocked(sLONG inID, sLONG8 inVersion)
{
	auto found = fObjectsByID.find(inID);
	if (found == fObjectsByID.end())
		return;
	VObjectController* object = found->second;
	auto inList = std::find(fObjects.begin(), fObjects.end(), object);
	if (inList != fObjects.end())
		fObjects.erase(inList);
	auto ended = std::find(fEndedObjects.begin(), fEndedObjects.end(), object);
	if (ended != fEndedObjects.end())
		fEndedObjects.erase(ended);
	fObjectsByID.erase(found);
	IndexValuesLocked(*object, false);
	fRemoved.Insert(inVersion, inID);
	std::vector<VString> keys;
	object->CollectKeys(keys);
	fRemovedKeys[inID] = std::move(keys);
	OnObjectRemoved(object);
	object->Release();
}

void VObjectsArrayController::RemoveObject(sLONG inID, sLONG8 inVersion)
{
	if (inVersion <= 0)
		return;
	Lock lock(fLock);
	RemoveLocked(inID, inVersion);
}

void VObjectsArrayController::AddEnded(VObjectController* inObject)
{
	if (!inObject)
		return;
	Lock lock(fLock);
	if (std::find(fEndedObjects.begin(), fEndedObjects.end(), inObject) == fEndedObjects.end())
		fEndedObjects.push_back(inObject);
}

void VObjectsArrayController::RemoveEnded(VObjectController* inObject)
{
	if (!inObject)
		return;
	Lock lock(fLock);
	auto found = std::find(fEndedObjects.begin(), fEndedObjects.end(), inObject);
	if (found != fEndedObjects.end())
		fEndedObjects.erase(found);
}

bool VObjectsArrayController::Purge(sLONG8 inVersion)
{
	Lock lock(fLock);
	if (fEndedObjects.empty())
		return false;
	std::vector<sLONG> ids;
	for (VObjectController* object : fEndedObjects)
		ids.push_back(object->GetID());
	if (inVersion > 0) {
		for (sLONG id : ids)
			RemoveLocked(id, inVersion);
	}
	fEndedObjects.clear();
	return true;
}

bool VObjectsArrayController::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	Lock lock(fLock);
	bool changed = Purge(inVersion);
	// An object may end or be removed while the list is walked: walk a retained copy.
	std::vector<VObjectController*> objects = GetObjectsRetained();
	for (VObjectController* object : objects) {
		if (object->Update(inElapsed, ioChanged, inVersion))
			changed = true;
		object->Release();
	}
	if (Purge(inVersion))
		changed = true;
	return changed;
}

void VObjectsArrayController::Compact(sLONG8 inVersion)
{
	Lock lock(fLock);
	if (!fRemoved.IsChanged() && !fAdded.IsChanged())
		return;
	std::vector<sLONG> noted;
	fRemoved.TakePairedUpTo(inVersion, fAdded, noted, true);
	for (sLONG id : noted)
		fRemovedKeys.erase(id);
	fRemoved.SetChanged(false);
	fAdded.SetChanged(false);
}

void VObjectsArrayController::GetChangesSince(sLONG8 inVersion, IDToVersionMap& outAdded, IDToVersionMap& outRemoved)
{
	{
		Lock lock(fLock);
		fAdded.CollectNewerThan(inVersion, outAdded);
		fRemoved.CollectNewerThan(inVersion, outRemoved);
	}
	if (outAdded.empty() || outRemoved.empty())
		return;
	for (auto it = outAdded.begin(); it != outAdded.end();) {
		if (outRemoved.erase(it->first))
			it = outAdded.erase(it);
		else
			++it;
	}
}

std::vector<VString> VObjectsArrayController::GetRemovedKeys(sLONG inID)
{
	Lock lock(fLock);
	auto found = fRemovedKeys.find(inID);
	return found == fRemovedKeys.end() ? std::vector<VString>() : found->second;
}

std::vector<VObjectController*> VObjectsArrayController::GetObjects()
{
	Lock lock(fLock);
	return fObjects;
}

std::vector<VObjectController*> VObjectsArrayController::GetObjectsRetained()
{
	Lock lock(fLock);
	std::vector<VObjectController*> objects;
	objects.reserve(fObjects.size());
	for (VObjectController* object : fObjects) {
		if (object) {
			object->Retain();
			objects.push_back(object);
		}
	}
	return objects;
}

VObjectController* VObjectsArrayController::FindObject(sLONG inID)
{
	Lock lock(fLock);
	auto found = fObjectsByID.find(inID);
	return found == fObjectsByID.end() ? nullptr : found->second;
}

VObjectController* VObjectsArrayController::FindObjectRetained(sLONG inID)
{
	Lock lock(fLock);
	VObjectController* object = FindObject(inID);
	if (object)
		object->Retain();
	return object;
}

sLONG VObjectsArrayController::CountGroupedChildren()
{
	Lock lock(fLock);
	return sLONG(std::count_if(fObjects.begin(), fObjects.end(), [](VObjectController* inObject) { return inObject->IsGroupedChild(); }));
}

void VObjectsArrayController::CollectChangedValues(sLONG8 inVersion, std::vector<sLONG>& ioValueIDs, std::vector<sLONG>& ioObjectIDs)
{
	Lock lock(fLock);
	for (VObjectController* object : fObjects) {
		bool found = false;
		object->CollectChangedValueIDs(inVersion, ioValueIDs, &found);
		if (found)
			ioObjectIDs.push_back(object->GetID());
	}
}

void VObjectsArrayController::CollectAllValues(std::vector<VValueController*>& outValues)
{
	Lock lock(fLock);
	outValues.clear();
	for (VObjectController* object : fObjects) {
		std::vector<VValueController*> values;
		object->GetValues(values, true);
		outValues.insert(outValues.end(), values.begin(), values.end());
	}
}

VValueController* VObjectsArrayController::PeekValueByID(sLONG inID) const
{
	auto found = fObjectOfValue.find(inID);
	return found == fObjectOfValue.end() ? nullptr : found->second->PeekValueByID(inID);
}

VObjectController* VObjectsArrayController::PeekObject(sLONG inID) const
{
	auto found = fObjectsByID.find(inID);
	return found == fObjectsByID.end() ? nullptr : found->second;
}

VValueController* VObjectsArrayController::FindValueByID(sLONG inID)
{
	Lock lock(fLock);
	auto found = fObjectOfValue.find(inID);
	return found == fObjectOfValue.end() ? nullptr : found->second->FindValueByID(inID);
}

VValueController* VObjectsArrayController::FindValueByKind(sLONG inKind)
{
	for (VObjectController* object : fObjects) {
		if (VValueController* value = object->FindValueByKind(inKind))
			return value;
	}
	return nullptr;
}

sLONG VObjectsArrayController::GetValueCellCount()
{
	return fObjects.empty() ? 0 : sLONG(fObjects.size()) * fObjects.front()->GetValueCount();
}

void VObjectsArrayController::ResolveAllLinks(bool inForce)
{
	std::vector<VObjectController*> objects = fObjects;
	for (VObjectController* object : objects) {
		if (inForce || object->GetLinksChanged()) {
			object->ResolveParent();
			object->ClearLinksChanged();
		}
	}
}

void VObjectsArrayController::ResolveAllValueLinks()
{
	for (VObjectController* object : fObjects)
		object->ResolveValueLinks(false);
}

// --- Groups

void VObjectsArrayController::AddChild(VObjectController* inParent, VObjectController* inChild)
{
	if (!inParent)
		return;
	Lock lock(fLock);
	std::vector<VObjectController*>& children = fGroups[inParent];
	if (inChild && std::find(children.begin(), children.end(), inChild) == children.end())
		children.push_back(inChild);
}

void VObjectsArrayController::RemoveChild(VObjectController* inParent, VObjectController* inChild)
{
	if (!inParent || !inChild)
		return;
	Lock lock(fLock);
	auto group = fGroups.find(inParent);
	if (group == fGroups.end())
		return;
	std::vector<VObjectController*>& children = group->second;
	auto found = std::find(children.begin(), children.end(), inChild);
	if (found != children.end())
		children.erase(found);
	if (children.empty() || (children.size() == 1 && children.front() == inParent))
		DissolveGroup(inParent);
}

void VObjectsArrayController::DissolveGroup(VObjectController* inParent)
{
	if (!inParent)
		return;
	Lock lock(fLock);
	auto group = fGroups.find(inParent);
	if (group == fGroups.end())
		return;
	// Taken out first: a child's release may come back here.
	std::vector<VObjectController*> children = std::move(group->second);
	fGroups.erase(group);
	for (VObjectController* child : children)
		child->SetParent(nullptr, true);
}

void VObjectsArrayController::GetGroup(VObjectController* inObject, std::vector<VObjectController*>& outGroup, bool inIncludeParent)
{
	outGroup.clear();
	Lock lock(fLock);
	if (!inObject || fGroups.empty())
		return;
	for (const auto& [parent, children] : fGroups) {
		if (parent != inObject && std::find(children.begin(), children.end(), inObject) == children.end())
			continue;
		if (inIncludeParent)
			outGroup.push_back(parent);
		outGroup.insert(outGroup.end(), children.begin(), children.end());
		return;
	}
}

void VObjectsArrayController::SetName(const VString& inName)
{
	if (!inName.IsEmpty())
		fName = inName;
}

void VObjectsArrayController::SetListKey(const VString& inKey)
{
	Lock lock(fLock);
	if (!inKey.IsEmpty())
		fListKey = inKey;
}

void VObjectsArrayController::SetSortKey(const VString& inKey)
{
	Lock lock(fLock);
	if (!inKey.IsEmpty())
		fSortKey = inKey;
}

VString VObjectsArrayController::GetListKey()
{
	Lock lock(fLock);
	return fListKey;
}

VString VObjectsArrayController::GetSortKey()
{
	Lock lock(fLock);
	return fSortKey;
}

// --- Records

VError VObjectsArrayController::WriteToStream(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	Lock lock(fLock);
	inStream->PutValue(fName, false);
	inStream->PutValue(fListKey, false);
	inStream->PutLong(fID);
	(void)fRemoved.WriteToStream(inStream);
	(void)fAdded.WriteToStream(inStream);
	inStream->PutLong(sLONG(fObjects.size()));
	for (VObjectController* object : fObjects) {
		inStream->PutLong(object->GetKind());
		(void)object->WriteToStream(inStream);
	}
	return inStream->GetLastError();
}

VError VObjectsArrayController::ReadFromStream(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	Lock lock(fLock);
	VString name, listKey;
	inStream->GetValue(name);
	inStream->GetValue(listKey);
	SetName(name);
	if (!listKey.IsEmpty())
		fListKey = listKey;
	fID = inStream->GetLong();
	(void)fRemoved.ReadFromStream(inStream);
	(void)fAdded.ReadFromStream(inStream);
	sLONG count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		VObjectController* object = CreateObjectController(inStream->GetLong());
		if (!object) {
			if (inStream->GetLastError() == VE_OK)
				inStream->SetError(VE_MONITOR_BAD_RECORD);
			break;
		}
		if (object->ReadFromStream(inStream) == VE_OK) {
			object->Retain();
			object->SetArray(this);
			fObjectsByID[object->GetID()] = object;
			IndexValuesLocked(*object, true);
			fObjects.push_back(object);
			object->ResolveParent();
		}
		object->Release();
	}
	return inStream->GetLastError();
}

VError VObjectsArrayController::WriteLinksToStream(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	Lock lock(fLock);
	inStream->PutLong(sLONG(fObjects.size()));
	for (VObjectController* object : fObjects) {
		inStream->PutLong(object->GetID());
		inStream->PutLong(object->GetParentID());
	}
	return inStream->GetLastError();
}

VError VObjectsArrayController::ReadLinksFromStream(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	Lock lock(fLock);
	sLONG count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		sLONG childID = inStream->GetLong();
		sLONG parentID = inStream->GetLong();
		if (inStream->GetLastError() != VE_OK)
			break;
		if (VObjectController* child = FindObject(childID))
			child->SetParent(FindObject(parentID), false);
	}
	return inStream->GetLastError();
}
