// VFormInfo's members that hold the JSON form (declared with the form lists).

#include "database/application/FormServices.h"

#include "forms/descriptions/VJSONForm.h"
#include "runtime/text/MacText.h"

#include <utility>

using namespace ulmo;

VFormInfo::VFormInfo() = default;

VFormInfo::VFormInfo(IFormList* inList, VDBQzTableProxy* inTable, const FormInfoRecord& inRecord, VJSONForm* inForm)
	: fMethodID(inRecord.fMethodID)
	, fFormList(inList)
	, fTable(inTable)
	, fRecord(inRecord)
	, fJSONForm(inForm)
{
	CopyMacTextToString(inRecord.fName + 1, inRecord.fName[0], fName);
	if (fJSONForm)
		fJSONForm->Retain();
}

VFormInfo::VFormInfo(const VFormInfo& inOther)
	: IRefCountable()
	, fName(inOther.fName)
	, fID(inOther.fID)
	, fMethodID(inOther.fMethodID)
	, fFormList(inOther.fFormList)
	, fTable(inOther.fTable)
	, fRecord(inOther.fRecord)
	, fDesignGroup(inOther.fDesignGroup)
	, fAccessGroup(inOther.fAccessGroup)
	, fListed(inOther.fListed)
	, fJSONForm(inOther.fJSONForm)
{
	if (fJSONForm)
		fJSONForm->Retain();
}

VFormInfo& VFormInfo::operator=(const VFormInfo& inOther)
{
	if (this != &inOther) {
		if (inOther.fJSONForm)
			inOther.fJSONForm->Retain();
		if (fJSONForm)
			fJSONForm->Release();
		fJSONForm = inOther.fJSONForm;
		fName = inOther.fName;
		fID = inOther.fID;
		fMethodID = inOther.fMethodID;
		fFormList = inOther.fFormList;
		fTable = inOther.fTable;
		fRecord = inOther.fRecord;
		fDesignGroup = inOther.fDesignGroup;
		fAccessGroup = inOther.fAccessGroup;
		fListed = inOther.fListed;
	}
	return *this;
}

VFormInfo::~VFormInfo()
{
	if (fJSONForm)
		fJSONForm->Release();
}

VJSONForm* VFormInfo::GetJSONForm() const
{
	return fJSONForm;
}

MemHandle VFormInfo::BuildFormHeader() const
{
	return fJSONForm ? fJSONForm->BuildFormHeader() : nullptr;
}
