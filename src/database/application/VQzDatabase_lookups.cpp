// Lookups of the database object: its database-method slots, its project methods, its
// components by name, its localized strings and the settings its host decides.

#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

VQzDatabase* VQzDatabase::FindDatabaseInListByName(const VQzDatabase* inHost, const VString& inName)
{
	if (!inHost || inName.IsEmpty())
		return nullptr;
	for (sLONG i = 1; i <= inHost->CountComponents(); ++i) {
		VQzDatabase* component = inHost->GetComponent(i);
		if (!component)
			continue;
		VString name;
		component->GetComponentName(name);
		if (name.EqualToString(inName))
			return component;
	}
	return nullptr;
}

bool VQzDatabase::AllowsNestedTransactions() const
{
	const VQzDatabase* host = GetHostDatabase();
	const VValueBag* settings = host && host != this ? host->GetSettings() : GetSettings();
	const VValueBag* misc = settings ? settings->GetUniqueElementByPath(VString("com.qz/database/misc")) : nullptr;
	return !misc || misc->GetBoolOrDefault("allow_nested_transactions", true);
}

sLONG VQzDatabase::FindDatabaseMethodIndex(sLONG inValue) const
{
	for (size_t i = 0; i < fDatabaseMethods.size(); ++i) {
		if (fDatabaseMethods[i] == inValue)
			return sLONG(i + 1);
	}
	return 0;
}

sLONG VQzDatabase::CountProjectMethods() const
{
	return fMethodList ? fMethodList->CountMethods() : 0;
}

bool VQzDatabase::GetLocalizedString(sLONG inList, sLONG inIndex, VString& outString) const
{
	outString.Clear();
	if (!fLocalization || !fLocalization->GetListString(inList, inIndex, outString)) {
		outString.Clear();
		return false;
	}
	return true;
}
