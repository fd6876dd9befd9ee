#pragma once

// The choice lists kept in the structure's pseudo-resource container: the index as 'LEQz' 0
// (a bag with one "Enum" element per list, "ID" and "Name"), each list as 'List' ID in the
// list BLOB form. The manager installs itself as the factory of every database's choice-list
// manager when the library loads. Main task only.

#include "database/application/VEnumManager.h"
#include "runtime/memory/MemHandles.h"

namespace ulmo {
class VValueSingle;
}

class CPseudoResContainer;

class VEnumManager_resource : public VEnumManager {
public:
	// inDatabase null: a manager of a legacy index during conversion.
	explicit VEnumManager_resource(VQzDatabase* inDatabase);

	bool Reload() override;
	bool DeleteList(int32_t inID, VQzUserLock* inHeldLock) override;
	int16_t SaveList(const VTree& inList, const ulmo::VString& inName, VQzUserLock* inHeldLock, int32_t* outID) override;
	int16_t SaveListContent(const VTree& inList, int32_t inID, VQzUserLock* inHeldLock) override;
	void RenameList(int32_t inID, const ulmo::VString& inName, VQzUserLock* inHeldLock) override;
	// The "enumerations" lock asked interactively: the holder is told in the locked dialog.
	VQzUserLock* LockForEditing(ulmo::VWindow* inWindow, VQzUserLock* inHeldLock) override;
	VTree* LoadListTree(int32_t inID) override;
	bool ChooseFromList(ulmo::VWindow* inWindow, int32_t inID, ulmo::VString& outText, int32_t& outReference) override;
	VQzDatabase* GetDatabase() const override { return fDatabase; }
	void AddOrphanList(int32_t inID) override;
	bool SaveIndex() override;

	// False when the stored index cannot be read (the map is then empty); a missing one is none.
	[[nodiscard]] bool ReadIndex();
	// Empties the value, then sets the name with its FromString; false without the list.
	bool GetListName(int32_t inID, ulmo::VValueSingle& outName) const;
	// The index entries of a legacy index handle (16-bit count at 0, then 34-byte entries
	// from offset 6: a Pascal name of up to 31 bytes and a 16-bit ID).
	void ReadLegacyIndex(MemHandle inHandle);
	void WriteIndexBag(ulmo::VValueBag& ioBag) const;

protected:
	~VEnumManager_resource() override = default;

private:
	CPseudoResContainer* GetContainer() const;
	// The "enumerations" lock for a change, waited for while another editor holds it (the held
	// lock handed back retained); false when it cannot be had. A manager without a database
	// (a legacy index being converted) changes without one.
	bool LockForChange(VQzUserLock* inHeldLock, ulmo::VRefPtr<VQzUserLock>& outLock) const;

	VQzDatabase* fDatabase; // not retained
};

// A manager with no database filled from a legacy index (one reference).
VEnumManager* NewChoiceListManagerFromLegacyIndex(MemHandle inHandle);
