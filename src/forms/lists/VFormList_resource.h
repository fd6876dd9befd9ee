#pragma once

// A stored form list (the project's or a table's) held in memory over its 'TFQz' block:
// lookups by name, identifier and position, the current input and output forms, and the
// editing operations, each done under the form-list lock and written back to the block's
// container. A damaged block (FormListBlock.h) is read by its whole records and refuses edits.

#include "database/application/FormServices.h"
#include "forms/lists/FormListBlock.h"

#include <memory>
#include <vector>

class CPseudoResContainer;

class VFormList_resource : public IFormList {
public:
	// The block in the list's native byte order; an id of 0 keeps it in memory only.
	VFormList_resource(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, VDBQzTableProxy* inTable, std::vector<ulmo::uBYTE> inBlock, ulmo::sLONG inID);

	// --- IFormList
	ulmo::sLONG GetID() const override { return fID; }
	CPseudoResContainer* GetContainer() const { return fContainer; }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	std::vector<VFormInfo> GetForms() const override;
	bool GetFormInfoByID(ulmo::sLONG inFormID, VFormInfo& outForm) const override;
	ulmo::sLONG GetFormIDByName(const ulmo::VString& inName) const override;
	bool AddForm(const VFormInfo& inForm, const ulmo::VString& inName) override;
	bool RemoveForm(ulmo::sLONG inFormID, VQzUserLock* inLock) override;
	bool Upgrade() override { return true; }

	// --- Lookups (no lock). Positions are 1-based; the record lookups answer -1 for none.
	int32_t CountForms() const { return fShape.fCount; }
	bool IsDamaged() const { return fShape.fDamaged; }
	int32_t GetStoredCount() const { return fShape.fStoredCount; }
	// The first record whose name matches the pattern ("@" any run), diacritics ignored.
	int32_t FindRecordByName(const ulmo::VString& inPattern) const;
	int32_t FindRecordByID(ulmo::sLONG inFormID) const;
	int32_t IndexOfFormID(ulmo::sLONG inFormID) const;
	bool GetFormInfoAt(int32_t inPosition, VFormInfo& outForm) const;
	// The first form whose name matches the pattern; false when none.
	bool GetFormInfoByName(const ulmo::VString& inPattern, VFormInfo& outForm) const;
	// The identifier at positions 2..count; 0 for position 1 and outside.
	ulmo::sLONG GetFormIDAt(int32_t inPosition) const;
	ulmo::sLONG GetInputFormID() const;
	ulmo::sLONG GetOutputFormID() const;
	int32_t GetInputPosition() const { return fShape.fInput; }
	int32_t GetOutputPosition() const { return fShape.fOutput; }
	// base1 .. base998, the first no record uses; empty when none is free.
	ulmo::VString MakeUniqueFormName(const ulmo::VString& inBase) const;
	// Whether the block still is what the container stores under its id: always for a local
	// database; for a remote one, false when the stored list was changed (or is gone) since it
	// was read.
	bool CheckStoredResource() const;
	// Creates the resource file in the folder and writes, while it is the current resource
	// file (the previous one current again after): the database's style sheets as 'StlN'
	// inStyleSheetID, then the layout of each form whose name does not begin with "unused"
	// (ExportFormLayoutToResourceFile), numbered from ioNextResource on, which ends as the
	// next free number. False when the file cannot be created or opened.
	bool ExportToResourceFile(ulmo::VFolder* inFolder, const ulmo::VString& inFileName, ulmo::sLONG inStyleSheetID, ulmo::sLONG& ioNextResource) const;
	// The stored record at the position (nullptr outside 1..count).
	const ulmo::uBYTE* GetRecordAt(int32_t inPosition) const;

	// --- Editing (lock, change, write back, unlock)
	bool AddForm(ulmo::sLONG inFormID, const ulmo::uBYTE* inRecord);
	// The stored record takes the given one but its name and method, whose name comes back in
	// it. A group of the record equal to the stored group as a form's information shows it is
	// kept as stored: the moved form is never written.
	bool UpdateFormRecord(ulmo::sLONG inFormID, ulmo::uBYTE* ioRecord);
	bool RenameFormByID(ulmo::sLONG inFormID, const ulmo::VString& inName);
	bool SetNameAt(int32_t inPosition, const ulmo::VString& inName);
	bool SetMethodIDAt(int32_t inPosition, ulmo::sLONG inMethodID);
	bool SetFormIDAt(int32_t inPosition, ulmo::sLONG inFormID);
	// Each changes the form of the information and replaces the caller's information by a
	// fresh one.
	bool RenameForm(VFormInfo& ioForm, const ulmo::VString& inName);
	bool SetMethodID(VFormInfo& ioForm, ulmo::sLONG inMethodID);
	// The design group (inDesign) or the access group, sign-extended from 16 bits.
	bool SetAccessGroup(VFormInfo& ioForm, int16_t inGroup, bool inDesign);
	// Null leaves that position; an absent identifier clears it (-1).
	bool SetDefaultForms(const ulmo::sLONG* inOutputFormID, const ulmo::sLONG* inInputFormID);
	// Names beginning with "(" are not listed; answers false.
	bool UpdateListedFlags();
	// Under both lists' locks, the other's records appended to this list; the other is left
	// empty, in memory only (no container, id 0), its stored block not written again. False
	// when a lock is refused or the block cannot grow (the other then unchanged).
	bool MergeFrom(VFormList_resource& ioOther);
	// Under both locks (the caller's for the source when given), the source's record of the
	// identifier added here and removed there; true only when both were done.
	bool MoveFormFrom(VFormList_resource& ioSource, ulmo::sLONG inFormID, VQzUserLock* inLock);
	// Under the lock, the block copied into a new resource of the container, which the list
	// uses from then on (the old resource stays); false when the copy cannot be stored.
	bool MoveToNewResource(ulmo::sLONG& outID);
	// No catalogue of design objects: records of identifier 1 are left alone; the force flag
	// comes back unchanged.
	bool RecoverFormsOfIDOne(bool inForce) { return inForce; }
	const std::vector<ulmo::uBYTE>& GetBlock() const { return fBlock; }
	int16_t GetLastResourceError() const { return fLastError; }

private:
	ulmo::uBYTE* Record(int32_t inPosition);
	VFormInfo MakeInfo(int32_t inPosition) const;
	// Takes the form-list lock (null without id, database or lock manager, or when refused).
	VQzUserLock* LockForEdit();
	// Writes the block back and drops the lock.
	bool SaveAndUnlock(VQzUserLock* inLock);
	void SetCount(int32_t inCount);
	// The lock held: a record (its identifier set) appended; false when the block cannot grow.
	bool AppendRecord(ulmo::sLONG inFormID, const ulmo::uBYTE* inRecord);
	// The lock held: the record at the position removed, the current forms following their
	// identifiers.
	void RemoveRecordAt(int32_t inPosition);

	VQzDatabase* fDatabase;
	CPseudoResContainer* fContainer;
	VDBQzTableProxy* fTable;
	std::vector<ulmo::uBYTE> fBlock;
	ulmo::sLONG fID;
	FormListShape fShape;
	int16_t fLastError = 0;
};

// The forms of a list in stored order: the current form's information, null past the end.
class VFormInfoIterator {
public:
	explicit VFormInfoIterator(const VFormList_resource* inList);
	VFormInfoIterator(const VFormInfoIterator&) = delete;
	VFormInfoIterator& operator=(const VFormInfoIterator&) = delete;

	const VFormInfo* Current() const { return fHasCurrent ? &fCurrent : nullptr; }
	void Next();

private:
	void Load();

	const VFormList_resource* fList;
	int32_t fPosition = 1;
	VFormInfo fCurrent;
	bool fHasCurrent = false;
};

// A new empty list (room for one record, count 0) stored in the database's container under a
// fresh id; null without a container or when it cannot be stored.
std::unique_ptr<VFormList_resource> CreateFormList(VQzDatabase& inDatabase, VDBQzTableProxy* inTable);

// The form list stored under the id in the database's container (swapped to native order);
// null when the id is 0 or the resource is missing.
std::unique_ptr<VFormList_resource> OpenFormList(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, ulmo::sLONG inID);
