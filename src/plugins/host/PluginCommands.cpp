// The plug-in commands of the language: a plug-in's access group, set and read by the plug-in's
// id, and the list of the application's plug-ins.

#include "plugins/host/VApplicationPlugins.h"

#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_array.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

VSecurityManager* GetHostSecurityManager()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database ? database->GetSecurityManager() : nullptr;
}

VQzPlugin* FindPluginOfParameter(CommandCallBlock& ioBlock)
{
	VQzPluginList* list = GetApplicationPluginList();
	return list ? list->FindPluginById(GetParamLong(ioBlock, 1)) : nullptr;
}

// The group of the name (0 for an empty name) is recorded for the plug-in and becomes its
// access group; an unknown plug-in or group changes nothing and fails.
void SetPluginAccessGroup(CommandCallBlock& ioBlock)
{
	VQzPlugin* plugin = FindPluginOfParameter(ioBlock);
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	VSecurityManager* security = GetHostSecurityManager();
	if (!plugin) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	int32_t group = 0;
	if (!name.IsEmpty()) {
		VRefPtr<VGroup> found = security ? security->FindGroupByName(name) : VRefPtr<VGroup>();
		if (!found) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		group = found->GetID();
	}
	if (security)
		security->SetAccessGranterGroup(plugin->fId, group, &plugin->fName);
	plugin->fAccessGroup = group;
	SetSuccessFlag(ioBlock, 1);
}

void GetPluginAccessGroup(CommandCallBlock& ioBlock)
{
	const VQzPlugin* plugin = FindPluginOfParameter(ioBlock);
	VString name;
	if (!plugin) {
		SetResultString(ioBlock, name);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (VSecurityManager* security = GetHostSecurityManager(); security && plugin->fAccessGroup != 0)
		(void)security->GetNameOfID(plugin->fAccessGroup, name);
	SetResultString(ioBlock, name);
	SetSuccessFlag(ioBlock, 1);
}

// Every plug-in of the list: its id and its name.
void GetPluginList(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> numbersSource(GetParamDataSource(ioBlock, 1, false), false);
	VRefPtr<VDataSource> namesSource(GetParamDataSource(ioBlock, 2, false), false);
	if (!numbersSource || !namesSource)
		return;
	VDataSource_array numbers(numbersSource.Get()), names(namesSource.Get());
	if (numbers.Resize(0, lkLongArray, 0, true) != kDsOK || names.Resize(0, lkTextArray, 0, true) != kDsOK)
		return;
	if (const VQzPluginList* list = GetApplicationPluginList())
		for (int32_t n = 1; n <= list->CountPlugins(); ++n) {
			const VQzPlugin* plugin = list->GetPlugin(n);
			if (numbers.AppendLong8(plugin->fId) != kDsOK || names.AppendString(plugin->fName) != kDsOK)
				break;
		}
	(void)numbers.Flush();
	(void)names.Flush();
}

const CommandRow kPluginCommandRows[] = {
	{ 845, &SetPluginAccessGroup, 0 },
	{ 846, &GetPluginAccessGroup, 0 },
	{ 847, &GetPluginList, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(PluginCommandRows, kPluginCommandRows);
