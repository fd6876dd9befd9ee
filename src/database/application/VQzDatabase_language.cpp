#include "database/application/VQzDatabase.h"
#include "database/application/ProjectMethodsStamp.h"

#include "database/application/DatabaseLanguage.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "database/application/VMethodInfo_resource.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

VDBLanguageContext* VQzDatabase::CreateLanguageContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	return fLanguageRoot ? GetDatabaseLanguage().NewLanguageContext(fLanguageRoot, inBaseContext, inHostContext) : nullptr;
}

VQzDatabase* VQzDatabase::GetComponent(sLONG inNumber) const
{
	if (inNumber < 1 || inNumber > sLONG(fComponents.size()))
		return nullptr;
	return fComponents[size_t(inNumber - 1)];
}

void VQzDatabase::AddComponent(VQzDatabase* inComponent)
{
	if (inComponent && inComponent != this) {
		fComponents.push_back(inComponent);
		inComponent->fApplication = this;
		NoteProjectMethodsChanged();
	}
}

void VQzDatabase::SetSettings(VValueBag* inSettings)
{
	fSettings = VRefPtr<VValueBag>(inSettings);
}


sWORD VQzDatabase::ExecuteFormMethod(VDBLanguageContext* inContext, sLONG inMethodID, VDBQzTableProxy* inTable, sLONG* outResult)
{
	*outResult = 0;
	VRefPtr<VMethodInfo_resource> method(inMethodID != 0 ? GetMethodInfo(inMethodID) : nullptr, false);
	if (!inContext || !method)
		return -1;
	VLanguageParameterList cells(1, lkUndefined);
	if (cells.GetCount() != 1)
		return kErrorMemoryFull;
	sWORD error = GetDatabaseLanguage().ExecuteMethod(inContext, method.Get(), 0, reinterpret_cast<LanguageValue**>(cells.GetCells()), inTable, 0);
	int32_t result = 0;
	if (error == 0 && LanguageValueToLong(*cells.GetCell(0), &result, true))
		*outResult = result;
	return error;
}

sLONG VQzDatabase::ExecuteDatabaseMethod(VDBLanguageContext* inContext, sLONG inNumber, sLONG inCount, LanguageValue** inCells)
{
	if (!inContext)
		return 0;
	return GetDatabaseLanguage().ExecuteDatabaseMethod(inContext, this, sWORD(inNumber), GetDatabaseMethod(inNumber), inCount, inCells);
}

sWORD VQzDatabase::ExecuteProjectMethodByName(VDBLanguageContext* inContext, const VString& inName)
{
	return inContext ? GetDatabaseLanguage().ExecuteMethodByName(inContext, inName) : kErrorNoMethod;
}

void VQzDatabase::RunErrorMethod(VDBLanguageContext* inContext, sWORD inCode)
{
	GetDatabaseLanguage().RunErrorMethod(inContext, this, inCode);
}
