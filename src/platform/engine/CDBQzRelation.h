#pragma once

// A relation of the catalog: many-to-one from a start field to an end field. A subtable's
// relation starts at the owner field of the storage table and ends at the subtable field.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

#include <vector>

class CDBQzField;
class CDBQzContext;
class CDBQzDatabase;
class CDBQzBaseContext;
class CDBQzRecord;
class CDBQzSelection;

enum DBQzRelationKind : ulmo::sLONG {
	DBR_MANY_TO_ONE = 0,
	DBR_SUBTABLE = 1
};

class CDBQzRelation : public ulmo::IRefCountable {
public:
	ulmo::sLONG GetNumber() const { return fNumber; }
	ulmo::VUUID GetUUID() const { return fUUID; }
	ulmo::sLONG GetKind() const { return fKind; }
	void GetName(ulmo::VString& outName) const;
	// Borrowed; the fields stay alive as long as the relation.
	CDBQzField* GetStartField() const { return fStart.Get(); }
	CDBQzField* GetEndField() const { return fEnd.Get(); }
	// Loading a record also loads its one-record through this relation.
	bool IsOneAutomatic() const;
	// Loading a one-record also selects its many-records.
	bool IsManyAutomatic() const;
	[[nodiscard]] ulmo::VError SetAutomatic(bool inOne, bool inMany, CDBQzContext* inContext);
	// False once the relation was deleted.
	bool IsValid() const;

	// The property bag: a new copy, retained; null when the object has no properties.
	ulmo::VValueBag* RetainProperties() const;
	// Stores a copy of the bag (null or empty: no properties).
	[[nodiscard]] ulmo::VError SetProperties(const ulmo::VValueBag* inBag, CDBQzContext* inContext);
	// The stored form of the bag.
	void GetPropertiesData(std::vector<ulmo::uBYTE>& outData) const;
	[[nodiscard]] ulmo::VError SetPropertiesData(const std::vector<ulmo::uBYTE>& inData, CDBQzContext* inContext);

	// --- Related records (CDBQzRelation_records.cpp): start and end values compared as the
	// engine query's exact equality, through the end (or start) field's index; a null value
	// relates to nothing.
	// The one-table's records whose end value equals the many record's start value, in
	// record number order, retained; null with the error.
	CDBQzSelection* SelectOneRecords(CDBQzRecord* inManyRecord, CDBQzBaseContext* inContext, ulmo::VError* outError) const;
	// The same, a start text holding the collator's wildcard taken as a pattern (compared as
	// the engine query's like equality): the records a value typed with the wildcard finds.
	CDBQzSelection* SelectOneRecordsMatching(CDBQzRecord* inManyRecord, CDBQzBaseContext* inContext, ulmo::VError* outError) const;
	// The many-table's records whose start value equals the one record's end value.
	CDBQzSelection* SelectManyRecords(CDBQzRecord* inOneRecord, CDBQzBaseContext* inContext, ulmo::VError* outError) const;

private:
	friend class CDBQzDatabase;
	CDBQzRelation() = default;

	CDBQzDatabase* fDatabase = nullptr;
	ulmo::sLONG fNumber = 0;
	ulmo::VUUID fUUID;
	ulmo::sLONG fKind = DBR_MANY_TO_ONE;
	ulmo::VString fName;
	ulmo::VRefPtr<CDBQzField> fStart;
	ulmo::VRefPtr<CDBQzField> fEnd;
	bool fOneAutomatic = false;
	bool fManyAutomatic = false;
	std::vector<ulmo::uBYTE> fProperties;
};
