// JSON references from the language (1478): the references inside an object are replaced by
// what they designate, files read only under the root folder (by default the database's
// "Resources" folder) as the resolver confines them; the answer is a status object.

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONPointerResolver.h"
#include "resources/SpecialFolders.h"

using namespace ulmo;

namespace {

// The "Resources" folder beside the structure file.
constexpr sLONG kResourcesFolderKind = 40;

VQzDatabase* GetJSONCommandDatabase(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetDatabase() : VQzDatabase::GetHostDatabase();
}

// The folder of "rootFolder" (relative to the database's folder), else the Resources folder.
VFolder* RetainRootFolder(CommandCallBlock& ioBlock, const VJSONObject* inOptions)
{
	VString root;
	if (inOptions && inOptions->GetPropertyAsString(VString("rootFolder"), root) && !root.IsEmpty()) {
		VFilePath path;
		return ResolveDocumentPath(ioBlock, root, path, true) ? new VFolder(path) : nullptr;
	}
	const ISpecialFolderDatabase* database = dynamic_cast<const ISpecialFolderDatabase*>(GetJSONCommandDatabase(ioBlock));
	if (!database)
		database = GetCurrentFolderDatabase();
	if (VFolder* folder = database ? RetainSpecialFolder(kResourcesFolderKind, false, database) : nullptr)
		return folder;
	// A database that knows no special folders: "Resources" beside its structure file.
	VFilePath path;
	if (!GetCommandDatabaseFolder(ioBlock, path))
		return nullptr;
	VRefPtr<VFolder> folder(new VFolder(path.ToSubFolder(VString("Resources"))), false);
	return folder->Exists() ? folder.Forget() : nullptr;
}

// Object; optional options {"rootFolder", "merge"}. {"success", "value", "errors"}.
void JSONPointersResolve(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	VRefPtr<VJSONObject> options(ioBlock.count >= 2 ? GetParamObject(ioBlock, 2, false) : nullptr, false);
	VRefPtr<VFolder> folder(RetainRootFolder(ioBlock, options.Get()), false);
	VJSONValue merge = options ? options->GetProperty(VString("merge")) : VJSONValue();
	VRefPtr<VJSONObject> status(new VJSONObject, false);
	if (object && folder) {
		VJSONValue value(object.Get());
		VQzDatabase* database = GetJSONCommandDatabase(ioBlock);
		VJSONPointerResolver resolver(value, folder.Get(), database ? database->GetFileSystemNamespace() : nullptr);
		resolver.ResolveRecursively(value, merge.IsBool() && merge.GetBool());
		const std::vector<VString>& errors = resolver.GetErrors();
		status->SetPropertyAsBool(VString("success"), errors.empty());
		if (!errors.empty()) {
			VRefPtr<VJSONArray> list(new VJSONArray, false);
			for (const VString& error : errors)
				list->Push(VJSONValue(error));
			status->SetProperty(VString("errors"), VJSONValue(list.Get()));
		}
		status->SetProperty(VString("value"), value);
	} else
		status->SetPropertyAsBool(VString("success"), false);
	SetResultObject(ioBlock, status.Get());
}

} // namespace

void RegisterJSONPointerCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 1478, &JSONPointersResolve, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
