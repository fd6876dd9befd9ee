/*
 * Answers questions about a table's definition from its in-memory state and forwards changes to
 * the database that owns it. Names, field slots, stamps, properties and relations are read under
 * the catalog lock into the caller's own storage or as retained references, so results stay usable
 * after the lock is released. Changes take the database pointer first, and a detached table
 * answers VE_DBQZ_TABLE_DELETED instead of changing anything.
 */
#include "platform/engine/CDBQzTable.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzBagCoding.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

CDBQzTable::~CDBQzTable()
{
	// Fields may outlive their table in their holders' hands.
	for (auto& field : fFields)
		if (field && field->fTable == this)
			field->fTable = nullptr;
}

void CDBQzTable::GetName(VString& outName) const
{
	DBQzCatalogLock lock;
	outName = fName;
}

VString CDBQzTable::GetName() const
{
	VString name;
	GetName(name);
	return name;
}

sWORD CDBQzTable::CountFieldSlots() const
{
	DBQzCatalogLock lock;
	return sWORD(fFields.size());
}

// Field numbers start at 1 and the vector at 0, so number 3 reads fFields[2]. The number is
// range-checked at its full width before it becomes an index, and the reference is added while the
// lock is still held.
CDBQzField* CDBQzTable::RetainField(sLONG inNumber) const
{
	DBQzCatalogLock lock;
	if (inNumber < 1 || inNumber > sLONG(fFields.size()))
		return nullptr;
	return RetainRefCountable(fFields[size_t(inNumber - 1)].Get());
}

void CDBQzTable::GetFields(std::vector<VRefPtr<CDBQzField>>& outFields) const
{
	DBQzCatalogLock lock;
	outFields.clear();
	for (const auto& field : fFields) {
		if (field)
			outFields.push_back(field);
	}
}

void CDBQzTable::GetFieldShapes(std::vector<FieldShape>& outShapes) const
{
	DBQzCatalogLock lock;
	// Starts each slot at kind 0 with no options, so an empty slot keeps its position and index i
	// still describes field i + 1.
	outShapes.assign(fFields.size(), FieldShape());
	for (size_t i = 0; i < fFields.size(); ++i) {
		if (fFields[i]) {
			outShapes[i].fKind = fFields[i]->fDefinition.fKind;
			outShapes[i].fOptions = fFields[i]->fDefinition.fOptions;
		}
	}
}

uLONG CDBQzTable::GetStructureStamp() const
{
	DBQzCatalogLock lock;
	return fStamp;
}

// With fields 1 and 3 stamped 5 and 2 and slot 2 empty, the result is {5, 0, 2}.
void CDBQzTable::GetFieldStamps(std::vector<uLONG>& outStamps) const
{
	DBQzCatalogLock lock;
	outStamps.clear();
	outStamps.reserve(fFields.size());
	for (auto& field : fFields)
		outStamps.push_back(field ? field->fStamp : 0);
}

void CDBQzTable::GetOutgoingRelations(std::vector<VRefPtr<CDBQzRelation>>& outRelations) const
{
	DBQzCatalogLock lock;
	outRelations.clear();
	// A detached table has no relation list to walk; the caller gets an empty vector. A relation
	// from the table to itself shows up here and in GetIncomingRelations.
	if (!fDatabase)
		return;
	for (auto& relation : fDatabase.load()->GetRelationList())
		if (relation->GetStartField()->GetTable() == this)
			outRelations.push_back(relation);
}

void CDBQzTable::GetIncomingRelations(std::vector<VRefPtr<CDBQzRelation>>& outRelations) const
{
	DBQzCatalogLock lock;
	outRelations.clear();
	if (!fDatabase)
		return;
	for (auto& relation : fDatabase.load()->GetRelationList())
		if (relation->GetEndField()->GetTable() == this)
			outRelations.push_back(relation);
}

VError CDBQzTable::SetName(const VString& inName, CDBQzContext* inContext)
{
	CDBQzDatabase* database = GetDatabase();
	return database ? database->RenameTable(this, inName, inContext) : VE_DBQZ_TABLE_DELETED;
}

CDBQzField* CDBQzTable::CreateField(CDBQzContext* inContext, const VString& inName, const DBQzFieldDefinition& inDefinition, sWORD inNumber, VError* outError, const VString* inStorageName, const VUUID* inUUID)
{
	CDBQzDatabase* database = GetDatabase();
	if (!database) {
		if (outError)
			*outError = VE_DBQZ_TABLE_DELETED;
		return nullptr;
	}
	return database->AddField(inContext, this, inName, inDefinition, inNumber, inStorageName, outError, inUUID);
}

VError CDBQzTable::DeleteField(CDBQzContext* inContext, CDBQzField* inField)
{
	CDBQzDatabase* database = GetDatabase();
	if (!database)
		return VE_DBQZ_TABLE_DELETED;
	// Null and a field of another table get the same error, so RemoveField is only called with a
	// field of this table.
	if (!inField || inField->GetTable() != this)
		return VE_DBQZ_FIELD_DELETED;
	return database->RemoveField(inContext, inField);
}

void CDBQzTable::GetPropertiesData(std::vector<uBYTE>& outData) const
{
	DBQzCatalogLock lock;
	outData = fProperties;
}

VError CDBQzTable::SetPropertiesData(const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	CDBQzDatabase* database = GetDatabase();
	return database ? database->StoreTableProperties(this, inData, inContext) : VE_DBQZ_TABLE_DELETED;
}

VValueBag* CDBQzTable::RetainProperties() const
{
	std::vector<uBYTE> data;
	GetPropertiesData(data);
	return DecodePropertyBag(data);
}

VError CDBQzTable::SetProperties(const VValueBag* inBag, CDBQzContext* inContext)
{
	std::vector<uBYTE> data;
	// Encoding comes first: when it fails, the stored properties are left as they were.
	VError err = EncodePropertyBag(inBag, data);
	return err == VE_OK ? SetPropertiesData(data, inContext) : err;
}
