// Lookups of the database object: its database-method slots, its project methods, its
// components by name, its localized strings and the settings its host decides.

#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstring>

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

sLONG VQzDatabase::GetMethodHandleByName(const VString& inName) const
{
	return fMethodList ? fMethodList->GetCodeIdByName(inName) : -1;
}

bool VQzDatabase::GetMethodSourceValue(sLONG inMethodID, VString& outValue) const
{
	if (!fMethodList) {
		outValue.Clear();
		return false;
	}
	return fMethodList->GetNameById(inMethodID, outValue);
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

bool VQzDatabase::UsesModernTextRendering() const
{
	if (fTextRenderingOverride != 0)
		return fTextRenderingOverride == 1;
	if (fStructureResource.size() < 12)
		return false;
	sLONG created;
	std::memcpy(&created, fStructureResource.data() + 8, sizeof(created));
	return created >= 22;
}

bool ReadBagTime(const VValueBag::StKey& inKey, const VValueBag* inBag, VTime& outTime)
{
	if (inBag && inBag->GetTime(inKey, outTime))
		return true;
	outTime.Clear();
	return false;
}

bool ReadBagUUID(const VValueBag::StKey& inKey, const VValueBag* inBag, VUUID& outUUID)
{
	if (inBag && inBag->GetVUUID(inKey, outUUID))
		return true;
	outUUID.Clear();
	return false;
}
