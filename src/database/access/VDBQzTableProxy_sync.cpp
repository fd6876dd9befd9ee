// Keeping a proxy in step with the engine's structure after tables and fields changed.

#include "database/access/VDBQzTableProxy.h"

#include "database/application/VQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>

using namespace ulmo;

// The engine's structure stamp decides whether the slots are walked. With inForce they are walked
// even when it has not moved, and unchanged fields are installed again.
void VDBQzTableProxy::SyncFields(bool inForce, bool* outChanged, sLONG* ioChangeCount, VReleaseVector& ioRelease)
{
	VStructureLocker lock(fDatabase);
	if (outChanged)
		*outChanged = false;
	if (!fTable)
		return;
	uLONG stamp = fTable->GetStructureStamp();
	bool changed = stamp != fStructureStamp;
	if (outChanged)
		*outChanged = changed;
	if (!changed && !inForce)
		return;
	ReadTableProperties();

	std::vector<uLONG> stamps;
	fTable->GetFieldStamps(stamps);
	// Covers the longer of the two lists, so slots the engine no longer has are visited too: with
	// 3 stamps and 5 entries, slots 4 and 5 get stamp 0 and are emptied.
	size_t n = std::max(stamps.size(), fEntries.size());
	for (size_t i = 1; i <= n; ++i) {
		uLONG newStamp = i <= stamps.size() ? stamps[i - 1] : 0;
		// Entries may grow while fields are installed: look the old one up each time.
		CDBQzField* oldField = i <= fEntries.size() ? fEntries[i - 1].fField.Get() : nullptr;
		uLONG oldStamp = i <= fEntries.size() ? fEntries[i - 1].fStamp : 0;
		VRefPtr<CDBQzField> field(fTable->RetainField(sLONG(i)), false);
		if (oldField) {
			VUUID oldUUID = oldField->GetUUID();
			if (newStamp != 0 && field) {
				if (field->GetUUID() != oldUUID) {
					// The number now belongs to another field.
					ReleaseFieldByUUID(oldUUID, ioRelease);
					// No counter is passed: the release has set the slot's type to undefined, so
					// the install would see a type change and count the same replacement twice.
					InstallField(field.Get(), nullptr, ioRelease);
					if (ioChangeCount)
						++*ioChangeCount;
				} else if (newStamp != oldStamp || inForce) {
					InstallField(field.Get(), ioChangeCount, ioRelease);
				}
			} else {
				ReleaseFieldByUUID(oldUUID, ioRelease);
				if (ioChangeCount)
					++*ioChangeCount;
			}
		} else if (newStamp != 0 && field) {
			InstallField(field.Get(), nullptr, ioRelease);
		}
	}
	// Keeps the stamp read before the walk, so a structure stamp that moved meanwhile still
	// differs on the next call.
	fStructureStamp = stamp;
}

void VDBQzTableProxy::InstallField(CDBQzField* inField, sLONG* ioChangeCount, VReleaseVector& ioRelease)
{
	InstallFieldHere(inField, ioChangeCount, ioRelease);
	// The subtable proxy of a storage table copies its entries.
	if (!fParent && fLink)
		fLink->InstallFieldHere(inField, nullptr, ioRelease);
}

void VDBQzTableProxy::InstallFieldHere(CDBQzField* inField, sLONG* ioChangeCount, VReleaseVector& ioRelease)
{
	if (!inField)
		return;
	sWORD number = inField->GetNumber();
	uBYTE type = GetFieldType(inField, nullptr, false);
	// Growing leaves default entries between the old end and the new field: with 3 entries, field
	// 6 leaves slots 4 and 5 without a field and makes the field count 6.
	if (number > sWORD(fEntries.size())) {
		fEntries.resize(size_t(number));
		FieldEntry& entry = fEntries[size_t(number - 1)];
		entry.fType = type;
		entry.fStamp = inField->GetStamp();
		entry.fField = VRefPtr<CDBQzField>(inField);
		fFieldCount = number;
		return;
	}
	if (number < 1)
		return;
	FieldEntry& entry = fEntries[size_t(number - 1)];
	uBYTE oldType = entry.fType;
	entry.fType = type;
	entry.fStamp = inField->GetStamp();
	if (entry.fField.Get() != inField) {
		if (entry.fField)
			ioRelease.push_back(std::move(entry.fField));
		entry.fField = VRefPtr<CDBQzField>(inField);
	}
	if (type != LFT_SUBTABLE && entry.fSubtable)
		DetachEntrySubtable(entry, ioRelease);
	if (type != oldType && ioChangeCount)
		++*ioChangeCount;
}

// The proxy moves to fDetached instead of being destroyed, so pointers to it stay valid. When
// DetachFromParent refuses, the entry keeps its subtable; the release methods test for that before
// they empty the entry.
void VDBQzTableProxy::DetachEntrySubtable(FieldEntry& ioEntry, VReleaseVector& ioRelease)
{
	if (!ioEntry.fSubtable || !ioEntry.fSubtable->DetachFromParent(this, ioRelease))
		return;
	auto same = [&](auto& detached) { return detached.get() == ioEntry.fSubtable.get(); };
	if (std::none_of(fDetached.begin(), fDetached.end(), same))
		fDetached.push_back(std::move(ioEntry.fSubtable));
	ioEntry.fSubtable.reset();
}

// The slot itself stays in fEntries, since an entry's position is its field number; erasing it
// would renumber the fields after it.
void VDBQzTableProxy::EmptyEntry(FieldEntry& ioEntry, VReleaseVector& ioRelease)
{
	if (ioEntry.fField)
		ioRelease.push_back(std::move(ioEntry.fField));
	ioEntry.fField = nullptr;
	ioEntry.fType = LFT_UNDEFINED;
	ioEntry.fStamp = 0;
}

void VDBQzTableProxy::ReleaseFieldByUUID(const VUUID& inFieldUUID, VReleaseVector& ioRelease)
{
	for (auto& entry : fEntries) {
		if (!entry.fField || entry.fField->GetUUID() != inFieldUUID)
			continue;
		if (entry.fSubtable)
			DetachEntrySubtable(entry, ioRelease);
		if (!entry.fSubtable)
			EmptyEntry(entry, ioRelease);
		return;
	}
}

// Clears the link on both sides but keeps fParent, so a second call with the same parent finds no
// table and just returns true.
bool VDBQzTableProxy::DetachFromParent(VDBQzTableProxy* inParent, VReleaseVector& ioRelease)
{
	if (fParent != inParent)
		return false;
	// The storage table can be linked again.
	if (fLink && fLink->fLink == this)
		fLink->fLink = nullptr;
	fLink = nullptr;
	if (!fTable)
		return true;
	for (auto& entry : fEntries)
		EmptyEntry(entry, ioRelease);
	fVisible = false;
	fTrashed = true;
	fTable = nullptr;
	return true;
}

// Once fTable is dropped, HasTableUUID answers false and SyncFields returns without work.
bool VDBQzTableProxy::ReleaseIfTableUUID(const VUUID& inTableUUID, VReleaseVector& ioRelease)
{
	VStructureLocker lock(fDatabase);
	if (!fTable || fTable->GetUUID() != inTableUUID)
		return false;
	for (auto& entry : fEntries) {
		if (!entry.fField)
			continue;
		if (entry.fSubtable)
			DetachEntrySubtable(entry, ioRelease);
		if (!entry.fSubtable)
			EmptyEntry(entry, ioRelease);
	}
	fVisible = false;
	fTrashed = true;
	fTable = nullptr;
	return true;
}

bool VDBQzTableProxy::HasTableUUID(const VUUID& inTableUUID) const
{
	VStructureLocker lock(fDatabase);
	return fTable && fTable->GetUUID() == inTableUUID;
}
