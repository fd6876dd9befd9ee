/*
 * Caches what a database table says about itself: one entry per field slot with the field, its
 * language type and its stamp, plus trigger, visible and trashed flags. A table proxy is built
 * from the engine's table; a subtable proxy is built from the proxy of the table that stores its
 * records, and is owned by the entry of the subtable field in its parent. LinkSubtables makes
 * those second proxies, and needs the storage tables' proxies to be available from the database.
 * Field numbers count from 1 and entries from 0, so field n is entry n - 1.
 */
#include "database/access/VDBQzTableProxy.h"

#include "database/access/BagKeys.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

uBYTE GetFieldType(CDBQzField* inField, sWORD* outLength, bool inValueCell)
{
	if (outLength)
		*outLength = 0;
	if (!inField)
		return LFT_UNDEFINED;
	switch (inField->GetKind()) {
		case DBK_BOOLEAN:
			return LFT_BOOLEAN;
		case DBK_BYTE:
		case DBK_LONG:
		case DBK_SUBTABLE_KEY:
			return LFT_LONG;
		case DBK_WORD:
			return LFT_INTEGER;
		case DBK_LONG8:
			return LFT_LONG8;
		case DBK_REAL:
			return LFT_REAL;
		case DBK_FLOAT:
			return inValueCell ? LFT_REAL : LFT_FLOAT;
		case DBK_DATE:
			return LFT_DATE;
		case DBK_DURATION:
			return LFT_TIME;
		case DBK_STRING:
		case DBK_TEXT: {
			// A UUID string leaves before the length is looked at, so outLength stays 0 for it.
			if (inField->GetKind() == DBK_STRING && inField->GetSubKind() == DBK_SUBKIND_UUID)
				return inValueCell ? LFT_UNICODE_TEXT : LFT_ALPHA;
			sLONG length = inField->GetLimitingLength();
			// Only limits from 1 to 255 make a fixed-length text: 80 gives LFT_ALPHA with length
			// 80, while 0 or 256 gives LFT_TEXT with length 0. For a value cell both become
			// Unicode text, but the length is still reported.
			if (length >= 1 && length <= 255) {
				if (outLength)
					*outLength = sWORD(length);
				return inValueCell ? LFT_UNICODE_TEXT : LFT_ALPHA;
			}
			return inValueCell ? LFT_UNICODE_TEXT : LFT_TEXT;
		}
		case DBK_PICTURE:
			return inValueCell ? LFT_PICTURE_VALUE : LFT_PICTURE;
		case DBK_SUBTABLE:
			return LFT_SUBTABLE;
		case DBK_BLOB:
			return LFT_BLOB;
		case DBK_OBJECT:
			return LFT_OBJECT;
		default:
			return LFT_UNDEFINED;
	}
}

VDBQzTableProxy::VDBQzTableProxy(VQzDatabase* inDatabase, CDBQzTable* inTable)
	: fDatabase(inDatabase)
	, fTable(inTable)
{
	fFieldCount = inTable->CountFieldSlots();
	fTableNumber = inTable->GetNumber();
	fStructureStamp = inTable->GetStructureStamp();
	ReadTableProperties();
	fValid = true;
	fEntries.resize(size_t(fFieldCount));
	for (sWORD i = 1; i <= fFieldCount; ++i) {
		FieldEntry& entry = fEntries[size_t(i - 1)];
		// An empty slot keeps its entry, with a null field, LFT_UNDEFINED and stamp 0, so that the
		// following fields stay at their own numbers.
		entry.fField.Adopt(inTable->RetainField(i));
		entry.fType = GetFieldType(entry.fField.Get(), nullptr, false);
		entry.fStamp = entry.fField ? entry.fField->GetStamp() : 0;
	}
}

// Shares the storage table and its fields but copies no subtable proxies from the entries: those
// belong to the proxy that owns them.
VDBQzTableProxy::VDBQzTableProxy(VDBQzTableProxy* inParent, VDBQzTableProxy* inStorage)
	: fDatabase(inParent->fDatabase)
	, fParent(inParent)
	, fLink(inStorage)
	, fTable(inStorage->fTable)
	, fFieldCount(inStorage->fFieldCount)
{
	fEntries.resize(inStorage->fEntries.size());
	for (size_t i = 0; i < fEntries.size(); ++i) {
		fEntries[i].fType = inStorage->fEntries[i].fType;
		fEntries[i].fField = inStorage->fEntries[i].fField;
		fEntries[i].fStamp = inStorage->fEntries[i].fStamp;
	}
}

// Entries release their fields and delete their subtable proxies; detached subtable
// proxies go with their owner.
VDBQzTableProxy::~VDBQzTableProxy() = default;

bool VDBQzTableProxy::LinkSubtables(VQzDatabase* inDatabase)
{
	for (auto& entry : fEntries) {
		// Entries linked before (the database links again after structure changes) keep theirs.
		if (entry.fType != LFT_SUBTABLE || !entry.fField || entry.fSubtable)
			continue;
		VRefPtr<CDBQzRelation> relation(entry.fField->RetainSubtableRelation(), false);
		CDBQzField* start = relation ? relation->GetStartField() : nullptr;
		CDBQzTable* storageTable = start ? start->GetTable() : nullptr;
		sWORD number = storageTable ? storageTable->GetNumber() : 0;
		// Stops at the first subtable that cannot be linked. Entries linked so far keep their
		// proxies, so a later call takes up only the rest.
		if (number == 0)
			return false;
		VDBQzTableProxy* storage = inDatabase->GetTableProxy(number);
		VDBQzTableProxy* subtable = storage ? storage->MakeSubtableProxy(this) : nullptr;
		if (!subtable)
			return false;
		entry.fSubtable.reset(subtable);
	}
	return true;
}

VDBQzTableProxy* VDBQzTableProxy::MakeSubtableProxy(VDBQzTableProxy* inParent)
{
	// Only a plain table proxy can be storage, and only for one subtable: once fLink is set, a
	// second request gets null.
	if (fParent || fLink || !inParent)
		return nullptr;
	auto* subtable = new VDBQzTableProxy(inParent, this);
	// The link runs both ways, as the new proxy already points back to this one. Neither direction
	// owns; the caller must take the returned pointer.
	fLink = subtable;
	return subtable;
}

void VDBQzTableProxy::ReadTableProperties()
{
	// A subtable proxy does not read the properties of its storage table.
	if (fParent || !fTable)
		return;
	VRefPtr<VValueBag> bag(fTable->RetainProperties(), false);
	fTriggers[0] = GetBagBool(bag.Get(), PropertyKeys::trigger_insert);
	fTriggers[1] = GetBagBool(bag.Get(), PropertyKeys::trigger_update);
	fTriggers[2] = GetBagBool(bag.Get(), PropertyKeys::trigger_delete);
	fTriggers[3] = GetBagBool(bag.Get(), PropertyKeys::trigger_load);
	fVisible = GetBagBool(bag.Get(), PropertyKeys::visible);
	fTrashed = GetBagBool(bag.Get(), PropertyKeys::trashed);
}

bool VDBQzTableProxy::SetTrashed(bool inTrashed, CDBQzContext* inContext)
{
	if (!fTable)
		return false;
	VRefPtr<VValueBag> bag(fTable->RetainProperties(), false);
	if (!bag)
		bag.Adopt(new VValueBag);
	SetBagBoolOrRemoveDefault(PropertyKeys::trashed, bag.Get(), inTrashed);
	if (fTable->SetProperties(bag.Get(), inContext) != VE_OK)
		return false;
	// The cached flag follows only after the engine has accepted the properties, so a failure
	// leaves both as they were.
	fTrashed = inTrashed;
	return true;
}

bool VDBQzTableProxy::HasTriggerFlag(sLONG inEvent) const
{
	// Events 1 to 4 map to slots 0 to 3 as ReadTableProperties fills them: 1 is insert, 2 update,
	// 3 delete and 4 load. Any other number gives false.
	return inEvent >= 1 && inEvent <= 4 && fTriggers[inEvent - 1];
}

CDBQzField* VDBQzTableProxy::GetFieldObject(sWORD inField) const
{
	const FieldEntry* entry = GetEntry(inField);
	return entry ? entry->fField.Get() : nullptr;
}

CDBQzTable* VDBQzTableProxy::RetainDBTable() const
{
	return RetainRefCountable(fTable.Get());
}

CDBQzField* VDBQzTableProxy::RetainField(sWORD inField) const
{
	return RetainRefCountable(GetFieldObject(inField));
}

const VDBQzTableProxy::FieldEntry* VDBQzTableProxy::GetEntry(sWORD inField) const
{
	if (inField < 1 || inField > sWORD(fEntries.size()))
		return nullptr;
	return &fEntries[size_t(inField - 1)];
}

void VDBQzTableProxy::GetFieldNumbers(std::vector<sWORD>& outNumbers) const
{
	outNumbers.clear();
	VStructureLocker lock(fDatabase);
	for (size_t i = 0; i < fEntries.size(); ++i)
		if (fEntries[i].fField)
			outNumbers.push_back(sWORD(i + 1));
}

void VDBQzTableProxy::CollectFieldStamps(std::vector<uLONG>& outStamps) const
{
	outStamps.clear();
	VStructureLocker lock(fDatabase);
	// Empty slots give 0 instead of being left out, so position i is always field i + 1;
	// GetFieldNumbers, in contrast, skips them.
	for (auto& entry : fEntries)
		outStamps.push_back(entry.fField ? entry.fStamp : 0);
}

VDBQzTableProxy* VDBQzTableProxy::GetSubtableProxyOfField(sWORD inField) const
{
	VStructureLocker lock(fDatabase);
	const FieldEntry* entry = GetEntry(inField);
	return entry ? entry->fSubtable.get() : nullptr;
}

sWORD VDBQzTableProxy::FindSubtableFieldIndex(const VDBQzTableProxy* inSubtable) const
{
	VStructureLocker lock(fDatabase);
	// The null test is needed because entries without a subtable hold null and would match. Since
	// fields count from 1, 0 can mean not found.
	for (size_t i = 0; i < fEntries.size(); ++i)
		if (inSubtable && fEntries[i].fSubtable.get() == inSubtable)
			return sWORD(i + 1);
	return 0;
}
