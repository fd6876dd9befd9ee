#pragma once

// A designation of a form: a table's form or a project form, by database, table, form
// identifier and name, with a change stamp and the form information looked up cached.

#include "platform/base/VString.h"

#include <cstdint>

class VDBQzTableProxy;
class VQzDatabase;
struct VFormInfo;

class VCurrentForm {
public:
	explicit VCurrentForm(VQzDatabase* inDatabase);
	// The table's form; its database is the table's.
	explicit VCurrentForm(VDBQzTableProxy* inTable);
	// Copies all but the stamp, which starts at 0.
	VCurrentForm(const VCurrentForm& inOther);
	VCurrentForm& operator=(const VCurrentForm& inOther);
	~VCurrentForm();

	bool IsDefined() const { return fHasFormID || fFormInfo; }
	// The cached information, else the database's lookup by table and identifier; retained
	// for the caller, null without a database or a form.
	VFormInfo* GetFormInfo() const;
	// With an identifier (the form's id in its form list) the name too (cleared without one);
	// without, both cleared. The cached information is dropped.
	void SetForm(const ulmo::sLONG* inFormID, const ulmo::VString* inName);
	// The identifier and table of the information (null without it); the name cleared.
	void SetFromFormInfo(VFormInfo* inInfo);
	void SetTable(VDBQzTableProxy* inTable);
	// Takes identifier, name and information when both designate forms of the same table of
	// the same database.
	void AssignIfSameTable(const VCurrentForm& inOther);

	VQzDatabase* GetDatabase() const { return fDatabase; }
	VDBQzTableProxy* GetTable() const { return fTable; }
	bool HasFormID() const { return fHasFormID; }
	ulmo::sLONG GetFormID() const { return fFormID; }
	const ulmo::VString& GetFormName() const { return fFormName; }
	uint32_t GetStamp() const { return fStamp; }

private:
	void TakeInfo(VFormInfo* inInfo);

	VQzDatabase* fDatabase = nullptr;
	VDBQzTableProxy* fTable = nullptr;
	ulmo::sLONG fFormID = 0;
	bool fHasFormID = false;
	ulmo::VString fFormName;
	uint32_t fStamp = 0;
	VFormInfo* fFormInfo = nullptr; // retained
};
