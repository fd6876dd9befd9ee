#pragma once

// The numbered view of one table of the open database: the engine table, and one entry
// per field slot with the engine field, its language type and, for subtable fields, the
// proxy of the subtable. Subtable proxies link the table that holds the subtable field
// (the parent) and the table that stores the subrecords (the storage table).
// Entries change only under the owning database's structure lock.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <memory>
#include <vector>

class CDBQzContext;
class CDBQzField;
class CDBQzTable;
class VQzDatabase;

// Language types of fields.
enum LanguageFieldType : ulmo::uBYTE {
	LFT_ALPHA = 0,
	LFT_REAL = 1,
	LFT_TEXT = 2,
	LFT_PICTURE = 3,
	LFT_DATE = 4,
	LFT_UNDEFINED = 5,
	LFT_BOOLEAN = 6,
	LFT_SUBTABLE = 7,
	LFT_INTEGER = 8,
	LFT_LONG = 9,
	LFT_PICTURE_VALUE = 10, // value-cell kind of a picture
	LFT_TIME = 11,
	LFT_LONG8 = 25,
	LFT_BLOB = 30,
	LFT_UNICODE_TEXT = 33, // value-cell kind of alpha and text
	LFT_FLOAT = 35,
	LFT_OBJECT = 38
};

// Engine field objects that a structure change drops; released by the caller once the
// structure lock is left.
using VReleaseVector = std::vector<ulmo::VRefPtr<CDBQzField>>;

class VDBQzTableProxy {
public:
	// A main-table proxy over an engine table.
	VDBQzTableProxy(VQzDatabase* inDatabase, CDBQzTable* inTable);
	~VDBQzTableProxy();
	VDBQzTableProxy(const VDBQzTableProxy&) = delete;
	VDBQzTableProxy& operator=(const VDBQzTableProxy&) = delete;

	struct FieldEntry {
		ulmo::uBYTE fType = LFT_UNDEFINED;
		ulmo::VRefPtr<CDBQzField> fField;
		std::unique_ptr<VDBQzTableProxy> fSubtable;
		ulmo::uLONG fStamp = 0;
	};

	// Makes the subtable proxies of this table's subtable fields; false when one of them
	// has no relation, no storage table or cannot be made.
	bool LinkSubtables(VQzDatabase* inDatabase);
	// On a storage table's proxy: a new subtable proxy for the given parent (owned by the
	// caller's entry), null when this proxy has a parent or is linked already.
	VDBQzTableProxy* MakeSubtableProxy(VDBQzTableProxy* inParent);

	VQzDatabase* GetDatabase() const { return fDatabase; }
	ulmo::sWORD GetNumber() const { return fTableNumber; }
	ulmo::sWORD GetFieldCount() const { return fFieldCount; }
	VDBQzTableProxy* GetParent() const { return fParent; }
	VDBQzTableProxy* GetLink() const { return fLink; }
	bool IsVisible() const { return fVisible; }
	bool IsTrashed() const { return fTrashed; }
	bool IsValid() const { return fValid; }
	ulmo::uLONG GetStructureStamp() const { return fStructureStamp; }
	// Trigger flags by event: 1 insert, 2 update, 3 delete, 4 load.
	bool HasTriggerFlag(ulmo::sLONG inEvent) const;

	// Borrowed engine objects.
	CDBQzTable* GetEngineTable() const { return fTable.Get(); }
	CDBQzField* GetFieldObject(ulmo::sWORD inField) const;
	// Retained; RetainDBTable on a proxy whose table was deleted answers null.
	CDBQzTable* RetainDBTable() const;
	CDBQzField* RetainField(ulmo::sWORD inField) const;
	// The entry of a slot, null out of range.
	const FieldEntry* GetEntry(ulmo::sWORD inField) const;

	// Under the structure lock.
	void GetFieldNumbers(std::vector<ulmo::sWORD>& outNumbers) const;
	void CollectFieldStamps(std::vector<ulmo::uLONG>& outStamps) const;
	VDBQzTableProxy* GetSubtableProxyOfField(ulmo::sWORD inField) const;
	ulmo::sWORD FindSubtableFieldIndex(const VDBQzTableProxy* inSubtable) const;

	// --- Keeping in step with the engine
	// Changed: the engine's structure stamp differed. The count grows for every slot
	// emptied, taken by another field, or whose type changed.
	void SyncFields(bool inForce, bool* outChanged, ulmo::sLONG* ioChangeCount, VReleaseVector& ioRelease);
	void InstallField(CDBQzField* inField, ulmo::sLONG* ioChangeCount, VReleaseVector& ioRelease);
	// On a main-table proxy: the trigger flags, "visible" and "trashed" from the table's properties.
	void ReadTableProperties();
	void ReleaseFieldByUUID(const ulmo::VUUID& inFieldUUID, VReleaseVector& ioRelease);
	bool DetachFromParent(VDBQzTableProxy* inParent, VReleaseVector& ioRelease);
	bool ReleaseIfTableUUID(const ulmo::VUUID& inTableUUID, VReleaseVector& ioRelease);
	bool HasTableUUID(const ulmo::VUUID& inTableUUID) const;
	const std::vector<std::unique_ptr<VDBQzTableProxy>>& GetDetachedSubtables() const { return fDetached; }

	// Moves the table to the trash or out of it; true when the engine stored the property.
	bool SetTrashed(bool inTrashed, CDBQzContext* inContext);

private:
	// A subtable proxy, made by MakeSubtableProxy.
	VDBQzTableProxy(VDBQzTableProxy* inParent, VDBQzTableProxy* inStorage);

	void InstallFieldHere(CDBQzField* inField, ulmo::sLONG* ioChangeCount, VReleaseVector& ioRelease);
	void DetachEntrySubtable(FieldEntry& ioEntry, VReleaseVector& ioRelease);
	void EmptyEntry(FieldEntry& ioEntry, VReleaseVector& ioRelease);

	VQzDatabase* fDatabase = nullptr;
	ulmo::sWORD fTableNumber = 0;
	bool fTriggers[4] = { false, false, false, false };
	bool fValid = false;
	VDBQzTableProxy* fParent = nullptr;
	VDBQzTableProxy* fLink = nullptr;
	ulmo::VRefPtr<CDBQzTable> fTable;
	ulmo::uLONG fStructureStamp = 0;
	std::vector<FieldEntry> fEntries; // entry i-1 describes field i
	bool fVisible = true;
	bool fTrashed = false;
	std::vector<std::unique_ptr<VDBQzTableProxy>> fDetached;
	ulmo::sWORD fFieldCount = 0;
};

// Language type of an engine field (5 without a field); the length is set for alpha
// fields. With inValueCell, the kinds of value cells (33 for texts, 10 for pictures).
ulmo::uBYTE GetFieldType(CDBQzField* inField, ulmo::sWORD* outLength, bool inValueCell);
