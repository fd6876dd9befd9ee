// The Explorer's folders from the language: their names (1206), and the folder tree handed
// out (1522) and taken in (1523) as a JSON object.

#include "database/application/ObjectQzGroupManager.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/TextCommandBodies.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

// Text array; optional pattern; optional star. Folders in the trash are not listed; a
// component lists none.
void ExplorerFoldersGet(CommandCallBlock& ioBlock)
{
	std::unique_ptr<VDataSource_array_link> array(OpenResultArray(ioBlock, 1));
	if (!array)
		return;
	VString pattern;
	const bool filtered = ioBlock.count >= 2 && GetParamStringIfText(ioBlock, 2, pattern);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, ioBlock.count >= 2 && IsStarParam(ioBlock, ioBlock.count));
	ObjectQzGroupManager* manager = database && !database->IsComponent() ? database->GetGroupManager() : nullptr;
	if (!manager)
		return;
	for (const auto& [id, folder] : manager->GetFolderList()) {
		if (folder->GetState() & ObjectQzGroup::kInTrashState)
			continue;
		if (filtered && !folder->GetName().EqualToString_Like(pattern, false))
			continue;
		if (int32_t code = array->AppendString(folder->GetName()); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
	}
}

// The host application's folder tree as a new object.
void ExportExplorerGroupsCommand(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	ObjectQzGroupManager* manager = database ? database->GetGroupManager() : nullptr;
	if (!manager)
		return;
	VRefPtr<VJSONObject> groups(manager->ExportExplorerGroups(), false);
	SetResultObject(ioBlock, groups.Get());
}

// Object: the folders it names are made and nested; refused (-9762) while the application
// runs compiled code.
void ImportExplorerGroupsCommand(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> groups(GetParamObject(ioBlock, 1, false), false);
	if (!groups)
		return;
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	if (!database)
		return;
	if (database->IsCompiled()) {
		ThrowGenericError(GetCommandContext(ioBlock), kErrorStructureLocked);
		return;
	}
	if (ObjectQzGroupManager* manager = database->GetGroupManager())
		manager->ImportExplorerGroups(groups.Get());
}

} // namespace

const CommandRow kExplorerFolderRows[] = {
	{ 1206, &ExplorerFoldersGet, 0 },
	{ 1522, &ExportExplorerGroupsCommand, 0 },
	{ 1523, &ImportExplorerGroupsCommand, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ExplorerFolderCommands, kExplorerFolderRows);
