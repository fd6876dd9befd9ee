#pragma once

// A field of the catalog: one column "f<number>" of its table's SQL table. The object
// stays valid after the field is deleted (its table pointer becomes null), so that
// holders can still read its number and UUID to notice the change.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

#include <vector>

class CDBQzTable;
class CDBQzRelation;
class CDBQzIndex;
class CDBQzContext;
class CDBQzDatabase;

struct DBQzFieldDefinition {
	ulmo::sLONG fKind = DBK_LONG;
	ulmo::sLONG fSubKind = 0;
	ulmo::sLONG fLimitingLength = 0; // alpha fields: 1 to 255; 0 for unlimited text
	ulmo::uLONG fOptions = 0; // DBQzFieldOption bits
};

class CDBQzField : public ulmo::IRefCountable {
public:
	ulmo::sWORD GetNumber() const { return fNumber; }
	void GetName(ulmo::VString& outName) const;
	ulmo::VString GetName() const;
	ulmo::VUUID GetUUID() const { return fUUID; }
	ulmo::sLONG GetKind() const;
	ulmo::sLONG GetSubKind() const;
	ulmo::sLONG GetLimitingLength() const;
	ulmo::uLONG GetOptions() const;
	// Changes each time the field's definition or properties change.
	ulmo::uLONG GetStamp() const;
	// The owning table (borrowed); null once the field was deleted.
	CDBQzTable* GetTable() const;

	bool IsUnique() const { return (GetOptions() & DBF_UNIQUE) != 0; }
	bool GetOptionA() const { return (GetOptions() & DBF_NEVER_NULL) != 0; }
	bool GetOptionB() const { return (GetOptions() & DBF_AUTO_SEQUENCE) != 0; }
	bool GetTextOption() const { return (GetOptions() & DBF_STYLED_TEXT) != 0; }
	// True when an index has this field as its first (or only) field.
	bool IsIndexed() const;
	// The first index that starts with this field, retained; null when none. With
	// inSingleFieldOnly, composite indexes are skipped.
	CDBQzIndex* RetainIndex(bool inSingleFieldOnly = false) const;

	// The many-to-one relation that leaves this field, retained; null when none.
	CDBQzRelation* RetainRelation() const;
	// For a subtable field: the relation whose end is this field and whose start is the
	// owner field of the storage table, retained.
	CDBQzRelation* RetainSubtableRelation() const;
	// Relations that arrive at this field.
	void GetIncomingRelations(std::vector<ulmo::VRefPtr<CDBQzRelation>>& outRelations) const;

	// Renames: only the catalog changes, never the SQL schema.
	[[nodiscard]] ulmo::VError SetName(const ulmo::VString& inName, CDBQzContext* inContext);
	// Changes the kind; the column's values are converted by SQLite's casts.
	[[nodiscard]] ulmo::VError SetDefinition(const DBQzFieldDefinition& inDefinition, CDBQzContext* inContext);

	// The property bag: a new copy, retained; null when the object has no properties.
	ulmo::VValueBag* RetainProperties() const;
	// Stores a copy of the bag (null or empty: no properties).
	[[nodiscard]] ulmo::VError SetProperties(const ulmo::VValueBag* inBag, CDBQzContext* inContext);
	// The stored form of the bag.
	void GetPropertiesData(std::vector<ulmo::uBYTE>& outData) const;
	[[nodiscard]] ulmo::VError SetPropertiesData(const std::vector<ulmo::uBYTE>& inData, CDBQzContext* inContext);

private:
	friend class CDBQzDatabase;
	friend class CDBQzTable;
	CDBQzField() = default;

	CDBQzDatabase* fDatabase = nullptr; // null once detached
	CDBQzTable* fTable = nullptr;
	ulmo::sWORD fNumber = 0;
	ulmo::VUUID fUUID;
	ulmo::VString fName;
	DBQzFieldDefinition fDefinition;
	ulmo::uLONG fStamp = 1;
	std::vector<ulmo::uBYTE> fProperties;
};
