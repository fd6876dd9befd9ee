/*
 * Gives access to a relation's name, automatic flags and property bag under the catalog lock. Both
 * setters go through the database's StoreRelationProperties, which takes properties and flags
 * together, so each passes the half it does not change as it stands. A relation without a database
 * refuses them.
 */
#include "platform/engine/CDBQzRelation.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzBagCoding.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

void CDBQzRelation::GetName(VString& outName) const
{
	DBQzCatalogLock lock;
	outName = fName;
}

bool CDBQzRelation::IsOneAutomatic() const
{
	DBQzCatalogLock lock;
	return fOneAutomatic;
}

bool CDBQzRelation::IsManyAutomatic() const
{
	DBQzCatalogLock lock;
	return fManyAutomatic;
}

bool CDBQzRelation::IsValid() const
{
	DBQzCatalogLock lock;
	return fDatabase != nullptr;
}

VError CDBQzRelation::SetAutomatic(bool inOne, bool inMany, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	if (!fDatabase)
		return VE_DBQZ_INVALID_ARGUMENT;
	// The lock is still held here, so fDatabase and fProperties cannot change between the test and
	// the store.
	return fDatabase->StoreRelationProperties(this, fProperties, inOne, inMany, inContext);
}

void CDBQzRelation::GetPropertiesData(std::vector<uBYTE>& outData) const
{
	DBQzCatalogLock lock;
	outData = fProperties;
}

VError CDBQzRelation::SetPropertiesData(const std::vector<uBYTE>& inData, CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	if (!fDatabase)
		return VE_DBQZ_INVALID_ARGUMENT;
	return fDatabase->StoreRelationProperties(this, inData, fOneAutomatic, fManyAutomatic, inContext);
}

VValueBag* CDBQzRelation::RetainProperties() const
{
	// Works on a copy, so the bag is decoded after the catalog lock is released.
	std::vector<uBYTE> data;
	GetPropertiesData(data);
	return DecodePropertyBag(data);
}

VError CDBQzRelation::SetProperties(const VValueBag* inBag, CDBQzContext* inContext)
{
	std::vector<uBYTE> data;
	VError err = EncodePropertyBag(inBag, data);
	// A bag that fails to encode leaves the stored properties as they were.
	return err == VE_OK ? SetPropertiesData(data, inContext) : err;
}
