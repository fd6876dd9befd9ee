#include "database/application/VQzDatabase.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

bool VQzDatabase::TableHasTrigger(VDBQzTableProxy* inTable, sLONG inEvent) const
{
	return inTable && inEvent >= 1 && inEvent <= 4 && inTable->HasTriggerFlag(inEvent) && HasTriggerMethod(inTable);
}

void VQzDatabase::GetTriggerMethodName(const VDBQzTableProxy* inTable, VString& outName)
{
	VString table;
	GetTableName(inTable, table);
	outName = VString("[trigger]/");
	outName += table;
}

VMethodInfo_resource* VQzDatabase::RetainTriggerMethod(const VDBQzTableProxy* inTable) const
{
	if (!inTable)
		return nullptr;
	VString name;
	GetTriggerMethodName(inTable, name);
	return FindOwnMethodByName(name);
}

bool VQzDatabase::HasTriggerMethod(VDBQzTableProxy* inTable) const
{
	VRefPtr<VMethodInfo_resource> method(RetainTriggerMethod(inTable), false);
	return bool(method);
}

sWORD VQzDatabase::ExecuteTrigger(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, sLONG, LanguageValue& ioResult)
{
	VRefPtr<VMethodInfo_resource> method(RetainTriggerMethod(inTable), false);
	if (!inContext || !method)
		return 0;
	// The event is the trigger call's, which the method asks the database context for.
	VLanguageParameterList cells(1, lkUndefined);
	if (cells.GetCount() != 1)
		return kErrorMemoryFull;
	sWORD code = GetDatabaseLanguage().ExecuteMethod(inContext, method.Get(), 0, reinterpret_cast<LanguageValue**>(cells.GetCells()), inTable, inTable->GetNumber());
	if (code == 0 && !AssignLanguageValue(*cells.GetCell(0), ioResult))
		return kErrorMemoryFull;
	return code;
}
