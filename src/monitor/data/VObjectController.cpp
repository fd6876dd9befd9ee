#include "monitor/data/VObjectController.h"

#include "monitor/data/VObjectsArrayController.h"
#include "monitor/data/VValueController.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

using namespace ulmo;

VObjectController::VObjectController()
	: fID(NextMonitorObjectID())
{}

VObjectController::VObjectController(const VString& inName)
	: VObjectController()
{
	fName = inName;
}

VObjectController::~VObjectController()
{
	for (VValueController* value : fValues)
		value->Release();
	fValues.clear();
	if (fParent && fArray) {
		if (fParent == this)
			fArray->DissolveGroup(this);
		else
			fArray->RemoveChild(fParent, this);
	}
	if (fParent && fParent != this)
		fParent->Release();
}

bool VObjectController::Update(uLONG inElapsed, std::vector<VValueController*>& ioChanged, sLONG8 inVersion)
{
	bool changed = false;
	for (VValueController* value : fValues) {
		if (value->Update(inElapsed, inVersion)) {
			value->Retain();
			ioChanged.push_back(value);
			changed = true;
		}
	}
	fUpdatedOnce = true;
	return changed;
}

const VString& VObjectController::GetFullKey()
{
	if (fFullKeyDirty && fArray) {
		fFullKey = fArray->GetName();
		fFullKey += "_";
		fFullKey += fName;
		fFullKeyDirty = false;
	}
	return fFullKey;
}

const VString& VObjectController::GetIDKey()
{
	if (fIDKey.IsEmpty()) {
		fIDKey = GetFullKey();
		fIDKey += "_ID";
	}
	return fIDKey;
}

void VObjectController::SetArray(VObjectsArrayController* inArray)
{
	fArray = inArray;
	fFullKeyDirty = true;
}

void VObjectController::AddValue(VValueController* inValue)
{
	if (!inValue || inValue->GetName().IsEmpty())
		return;
	inValue->Retain();
	fValues.push_back(inValue);
	fValuesByKey[inValue->GetName()] = inValue;
	fValuesByID[inValue->GetID()] = inValue;
	inValue->SetOwner(this);
}

VValueController* VObjectController::PeekValueByID(sLONG inID) const
{
	auto found = fValuesByID.find(inID);
	return found == fValuesByID.end() ? nullptr : found->second;
}

VValueController* VObjectController::FindValueByID(sLONG inID) const
{
	auto found = fValuesByID.find(inID);
	if (found == fValuesByID.end())
		return nullptr;
	found->second->Retain();
	return found->second;
}

VValueController* VObjectController::FindValueByKind(sLONG inKind) const
{
	for (VValueController* value : fValues) {
		if (value->GetKind() == inKind) {
			value->Retain();
			return value;
		}
	}
	return nullptr;
}

void VObjectController::GetValues(std::vector<VValueController*>& outValues, bool inRetain) const
{
	outValues = fValues;
	if (inRetain) {
		for (VValueController* value : outValues)
			value->Retain();
	}
}

void VObjectController::CollectChangedValueIDs(sLONG8 inVersion, std::vector<sLONG>& ioIDs, bool* outFound) const
{
	bool found = false;
	for (VValueController* value : fValues) {
		if (value->GetChangeStamp() > inVersion) {
			ioIDs.push_back(value->GetID());
			found = true;
		}
	}
	if (outFound)
		*outFound = found;
}

void VObjectController::CollectKeys(std::vector<VString>& ioKeys)
{
	ioKeys.push_back(GetIDKey());
	for (VValueController* value : fValues) {
		if (value->GetValueType() == VValueController::kTypeDateTime) {
			ioKeys.push_back(value->GetDateKey());
			ioKeys.push_back(value->GetTimeKey());
		} else {
			ioKeys.push_back(value->GetFullKey());
		}
	}
}

void VObjectController::RequestValuesRefresh(bool inForce)
{
	for (VValueController* value : fValues)
		value->RequestRefresh(inForce);
}

void VObjectController::SetEnded(bool inEnded)
{
	fEnded = inEnded;
	if (!fArray)
		return;
	if (inEnded)
		fArray->AddEnded(this);
	else
		fArray->RemoveEnded(this);
}

bool VObjectController::HasAncestor(const VObjectController* inObject) const
{
	// A chain ends at a group root (its own parent) or at an object without one.
	for (const VObjectController* parent = this; parent; parent = parent->fParent == parent ? nullptr : parent->fParent) {
		if (parent == inObject)
			return true;
	}
	return false;
}

void VObjectController::SetParent(VObjectController* inParent, bool inSilent)
{
	// Two objects holding each other would never be freed: such a parent is not taken.
	if (inParent && inParent != this && inParent->HasAncestor(this))
		inParent = nullptr;
	if (inParent == fParent)
		return;
	if (!inSilent && fArray && fParent && fParent != this)
		fArray->RemoveChild(fParent, this);
	VObjectController* old = std::exchange(fParent, nullptr);
	if (old && old != this)
		old->Release();
	if (inParent && inParent != this)
		inParent->Retain();
	fParent = inParent;
	fParentID = inParent ? inParent->GetID() : 0;
	if (!inSilent && fArray && inParent)
		fArray->AddChild(inParent, inParent == this ? nullptr : this);
	UpdateGrouping();
	fLinksChanged = true;
}

void VObjectController::SetParentID(sLONG inID)
{
	if (inID == fParentID)
		return;
	fParentID = inID;
	if (inID != 0 && fArray) {
		VObjectController* found = fArray->FindObjectRetained(inID);
		SetParent(found, false);
		if (found)
			found->Release();
	} else if (inID == 0) {
		SetParent(nullptr, false);
	}
	fLinksChanged = true;
}

void VObjectController::ResolveParent()
{
	if (fParentID == 0) {
		if (fParent)
			SetParent(nullptr, false);
		return;
	}
	if (!fParent || fParent->GetID() != fParentID) {
		sLONG wanted = fParentID;
		fParentID = 0;
		SetParentID(wanted);
	}
}

void VObjectController::SetGrouped(bool inGrouped)
{
	if (inGrouped != fGrouped) {
		ValueControllerVisitor empty{ ValueControllerVisitor::kEmptyHistories };
		for (VValueController*& value : fValues)
			empty(value);
	}
	fGrouped = inGrouped;
}

void VObjectController::UpdateGrouping()
{
	SetGrouped(fArray && fArray->GetGrouping());
}

void VObjectController::ResolveValueLinks(bool inForce)
{
	for (VValueController* value : fValues) {
		if (inForce || value->GetLinkChanged()) {
			value->ResolveLink();
			value->SetLinkChanged(true);
		}
	}
}

// --- Object record

VError VObjectController::WriteToStream(VStream* inStream, sLONG) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	inStream->PutValue(fName, false);
	inStream->PutLong(fID);
	inStream->PutLong(fParentID);
	inStream->PutByte(fEnded ? 1 : 0);
	inStream->PutLong(sLONG(fValues.size()));
	for (VValueController* value : fValues) {
		inStream->PutLong(value->GetKind());
		(void)value->WriteToStream(inStream);
	}
	return inStream->GetLastError();
}

VError VObjectController::ReadFromStream(VStream* inStream, sLONG)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	VString name;
	inStream->GetValue(name);
	if (!name.IsEmpty())
		fName = name;
	fID = inStream->GetLong();
	SetParentID(inStream->GetLong());
	fEnded = inStream->GetByte() != 0;
	sLONG count = inStream->GetLong();
	for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
		VValueController* value = ReadValueController(inStream);
		if (!value)
			break;
		AddValue(value);
		value->ResolveLink();
		value->Release();
	}
	return inStream->GetLastError();
}
