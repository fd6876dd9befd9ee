/*
 * Gives access to one catalog field: getters copy its state under the catalog lock, and lookups
 * scan the owning database's index and relation lists. Changes are forwarded to the database,
 * whose pointer is read under the lock that is then released before the call. A field with no
 * database finds nothing in lookups and answers VE_DBQZ_FIELD_DELETED to forwarded changes.
 * Property bags are a layer over the stored bytes, encoded on the way in and decoded on the way
 * out.
 */
#include "platform/engine/CDBQzField.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzBagCoding.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

void CDBQzField::GetName(VString& outName) const
{
	DBQzCatalogLock lock;
	outName = fName;
}

VString CDBQzField::GetName() const
{
	VString name;
	GetName(name);
	return name;
}

sLONG CDBQzField::GetKind() const
{
	DBQzCatalogLock lock;
	return fDefinition.fKind;
}

sLONG CDBQzField::GetSubKind() const
{
	DBQzCatalogLock lock;
	return fDefinition.fSubKind;
}

sLONG CDBQzField::GetLimitingLength() const
{
	DBQzCatalogLock lock;
	return fDefinition.fLimitingLength;
}

uLONG CDBQzField::GetOptions() const
{
	DBQzCatalogLock lock;
	return fDefinition.fOptions;
}

uLONG CDBQzField::GetStamp() const
{
	DBQzCatalogLock lock;
	return fStamp;
}

CDBQzTable* CDBQzField::GetTable() const
{
	DBQzCatalogLock lock;
	return fTable;
}

bool CDBQzField::IsIndexed() const
{
	// RetainIndex hands over a reference; passing false makes the pointer adopt it without
	// retaining again, so it is released on return.
	VRefPtr<CDBQzIndex> index(RetainIndex(), false);
	return bool(index);
}

CDBQzIndex* CDBQzField::RetainIndex(bool inSingleFieldOnly) const
{
	DBQzCatalogLock lock;
	if (!fDatabase || !fTable)
		return nullptr;
	for (auto& index : fDatabase->GetIndexList()) {
		auto& numbers = index->GetFieldNumbers();
		// The empty test must precede front(). For an index over fields 3 and 5, field 3 matches
		// unless inSingleFieldOnly is set, and field 5 doesn't match because it isn't first.
		// Keyword indexes are passed over.
		if (index->GetTableNumber() == fTable->GetNumber() && !index->IsKeyword() && !numbers.empty() && numbers.front() == fNumber && (!inSingleFieldOnly || numbers.size() == 1))
			return RetainRefCountable(index.Get());
	}
	return nullptr;
}

CDBQzRelation* CDBQzField::RetainRelation() const
{
	DBQzCatalogLock lock;
	if (!fDatabase)
		return nullptr;
	for (auto& relation : fDatabase->GetRelationList())
		if (relation->GetKind() == DBR_MANY_TO_ONE && relation->GetStartField() == this)
			return RetainRefCountable(relation.Get());
	return nullptr;
}

// Matches on the end field, the opposite of RetainRelation, because a subtable relation arrives at
// the subtable field.
CDBQzRelation* CDBQzField::RetainSubtableRelation() const
{
	DBQzCatalogLock lock;
	if (!fDatabase)
		return nullptr;
	for (auto& relation : fDatabase->GetRelationList())
		if (relation->GetKind() == DBR_SUBTABLE && relation->GetEndField() == this)
			return RetainRefCountable(relation.Get());
	return nullptr;
}

void CDBQzField::GetIncomingRelations(std::vector<VRefPtr<CDBQzRelation>>& outRelations) const
{
	DBQzCatalogLock lock;
	// Cleared before the database test, so a detached field yields an empty list rather than the
	// caller's old content. The entries hold their own references and stay usable after the lock
	// is released.
	outRelations.clear();
	if (!fDatabase)
		return;
	for (auto& relation : fDatabase->GetRelationList())
		if (relation->GetKind() == DBR_MANY_TO_ONE && relation->GetEndField() == this)
			outRelations.push_back(relation);
}

VError CDBQzField::SetName(const VString& inName, CDBQzContext* inContext)
{
	CDBQzDatabase* database;
	{
		DBQzCatalogLock lock;
		database = fDatabase;
	}
	return database ? database->RenameField(this, inName, inContext) : VE_DBQZ_FIELD_DELETED;
}

// The kind test comes before the null test, so DBK_SUBTABLE_KEY is reported as an invalid kind
// even on a detached field.
VError CDBQzField::SetDefinition(const DBQzFieldDefinition& inDefinition, CDBQzContext* inContext)
{
	CDBQzDatabase* database;
	{
		DBQzCatalogLock lock;
		database = fDatabase;
	}
	// The owner field of a subtable's storage is the engine's own.
	if (inDefinition.fKind == DBK_SUBTABLE_KEY)
		return VE_DBQZ_INVALID_FIELD_KIND;
	return database ? database->ChangeFieldDefinition(this, inDefinition, inContext) : VE_DBQZ_FIELD_DELETED;
}

void CDBQzField::GetPropertiesData(std::vector<uBYTE>& outData) const
{
	DBQzCatalogLock lock;
	outData = fProperties;
}

VError CDBQzField::SetPropertiesData(const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	CDBQzDatabase* database;
	{
		DBQzCatalogLock lock;
		database = fDatabase;
	}
	return database ? database->StoreFieldProperties(this, inData, inContext) : VE_DBQZ_FIELD_DELETED;
}

VValueBag* CDBQzField::RetainProperties() const
{
	std::vector<uBYTE> data;
	// Takes a copy of the bytes under the lock, which is already released when the decoding
	// starts.
	GetPropertiesData(data);
	return DecodePropertyBag(data);
}

VError CDBQzField::SetProperties(const VValueBag* inBag, CDBQzContext* inContext)
{
	std::vector<uBYTE> data;
	VError err = EncodePropertyBag(inBag, data);
	// Nothing is forwarded to the database when the encoding fails, so the stored properties stay
	// unchanged.
	return err == VE_OK ? SetPropertiesData(data, inContext) : err;
}
