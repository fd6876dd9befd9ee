/*
 * Holds which form is meant and resolves it to a VFormInfo on request. GetFormInfo prefers the
 * information held in fFormInfo and otherwise asks the database's form list, without keeping what
 * it finds. Changes to the held pointer go through TakeInfo, which balances the reference counts,
 * and fStamp rises with a change so that a holder can compare stamps.
 */
#include "forms/layout/VCurrentForm.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"

using namespace ulmo;

VCurrentForm::VCurrentForm(VQzDatabase* inDatabase)
: fDatabase(inDatabase)
{
}

VCurrentForm::VCurrentForm(VDBQzTableProxy* inTable)
: fDatabase(inTable ? inTable->GetDatabase() : nullptr)
, fTable(inTable)
{
}

VCurrentForm::VCurrentForm(const VCurrentForm& inOther)
: fDatabase(inOther.fDatabase)
, fTable(inOther.fTable)
, fFormID(inOther.fFormID)
, fHasFormID(inOther.fHasFormID)
, fFormName(inOther.fFormName)
{
	TakeInfo(inOther.fFormInfo);
}

VCurrentForm& VCurrentForm::operator=(const VCurrentForm& inOther)
{
	if (this != &inOther) {
		++fStamp;
		fDatabase = inOther.fDatabase;
		fTable = inOther.fTable;
		fFormID = inOther.fFormID;
		fHasFormID = inOther.fHasFormID;
		fFormName = inOther.fFormName;
		TakeInfo(inOther.fFormInfo);
	}
	return *this;
}

VCurrentForm::~VCurrentForm()
{
	TakeInfo(nullptr);
}

void VCurrentForm::TakeInfo(VFormInfo* inInfo)
{
	// Retaining before releasing matters when inInfo is the information already held: releasing
	// first could destroy it while it is still needed.
	if (inInfo)
		inInfo->Retain();
	if (fFormInfo)
		fFormInfo->Release();
	fFormInfo = inInfo;
}

VFormInfo* VCurrentForm::GetFormInfo() const
{
	if (!fDatabase)
		return nullptr;
	if (fFormInfo) {
		fFormInfo->Retain();
		return fFormInfo;
	}
	if (!fHasFormID)
		return nullptr;
	// A null table means a project form, so the identifier is looked up in the project list
	// instead.
	IFormList* list = fTable ? fDatabase->GetTableFormList(fTable->GetNumber()) : fDatabase->GetProjectFormList();
	auto* info = new VFormInfo;
	if (!list || !list->GetFormInfoByID(fFormID, *info)) {
		info->Release();
		return nullptr;
	}
	return info;
}

void VCurrentForm::SetForm(const sLONG* inFormID, const VString* inName)
{
	TakeInfo(nullptr);
	fHasFormID = inFormID != nullptr;
	fFormID = inFormID ? *inFormID : 0;
	if (inFormID && inName)
		fFormName = *inName;
	else
		fFormName.Clear();
	++fStamp;
}

void VCurrentForm::SetFromFormInfo(VFormInfo* inInfo)
{
	// The database is not taken from the information, so GetFormInfo still answers null if none
	// was set before.
	fHasFormID = inInfo != nullptr;
	fFormID = inInfo ? inInfo->fID : 0;
	fTable = inInfo ? inInfo->fTable : nullptr;
	fFormName.Clear();
	TakeInfo(inInfo);
	++fStamp;
}

void VCurrentForm::SetTable(VDBQzTableProxy* inTable)
{
	if (inTable == fTable)
		return;
	fTable = inTable;
	// A null table leaves the database in place, and the designation then means a project form of
	// it.
	if (inTable)
		fDatabase = inTable->GetDatabase();
	++fStamp;
}

void VCurrentForm::AssignIfSameTable(const VCurrentForm& inOther)
{
	// Two project forms of one database match as well, since both tables are null.
	if (fTable != inOther.fTable || fDatabase != inOther.fDatabase)
		return;
	++fStamp;
	fFormID = inOther.fFormID;
	fHasFormID = inOther.fHasFormID;
	fFormName = inOther.fFormName;
	TakeInfo(inOther.fFormInfo);
}
