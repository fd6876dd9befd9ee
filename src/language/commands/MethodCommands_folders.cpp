// Explorer folders from the language: the folder names (1206), and the folder tree exported
// (1522) and imported (1523) as an object. No Explorer group manager is kept for a database
// yet, so a database has no folder: 1206 gives an empty text array, 1522 no object, and 1523
// imports nothing once its argument and the database have passed their checks.

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/TextCommands.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/LanguageValue.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <memory>

using namespace ulmo;

namespace {

// Text array; optional pattern; optional "*".
void ExplorerFoldersGet(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, false), false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -1, lkUnicodeTextArray);
		return;
	}
	VDataSource_array_link array(source.Get());
	int32_t code = array.EnsureArrayKind(lkUnicodeTextArray);
	if (code == 0)
		code = array.Resize(0);
	if (code != 0) {
		ReportDataSourceError(ioBlock.frame, code, lkUnicodeTextArray);
		return;
	}
	// The database's folders are those of its group manager, which is not kept yet: the
	// emptied array is the list.
	(void)SelectCommandDatabase(ioBlock, ioBlock.count >= 2 && IsStarParam(ioBlock, ioBlock.count));
}

// No group manager, no folder tree: the result is a null object.
void ExplorerGroupsExport(CommandCallBlock& ioBlock)
{
	(void)GetCommandApplicationDatabase(ioBlock);
	SetResultObject(ioBlock, nullptr);
}

void ExplorerGroupsImport(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> groups(GetParamObject(ioBlock, 1, false), false);
	if (!groups)
		return;
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	if (database && database->IsCompiled())
		ThrowGenericError(GetCommandContext(ioBlock), kErrorStructureLocked);
	// Otherwise the groups go to the database's group manager, not kept yet.
}

} // namespace

void RegisterExplorerFolderCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 1206, &ExplorerFoldersGet, 0 },
		{ 1522, &ExplorerGroupsExport, 0 },
		{ 1523, &ExplorerGroupsImport, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
