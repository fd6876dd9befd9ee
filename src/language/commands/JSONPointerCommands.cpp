// JSON references and schemas from the language: the references inside an object are
// replaced by what they designate (1478), files read only under the root folder (by default
// the database's "Resources" folder) as the resolver confines them; a value is validated
// against a schema whose references to files are resolved first, those to its own parts
// left to the validator (1456). Each answers a status object.

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONPointerResolver.h"
#include "platform/base/VJSONValidator.h"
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
	if (inOptions && inOptions->GetPropertyAsString(VString("rootFolder"), root) && !root.IsEmpty())
		return MakeFolderFromPathText(ioBlock, root, false);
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

// Value; schema. {success, errors}; false (error 59) when either is no object.
void JSONSchemaValidate(CommandCallBlock& ioBlock)
{
	VJSONValue value, schema;
	GetParamJSON(ioBlock, 1, value);
	GetParamJSON(ioBlock, 2, schema);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (!value.IsObject() || !schema.IsObject()) {
		constexpr int32_t kNotObject = -5;
		ReportDataSourceError(ioBlock.frame, kNotObject, lkObject);
		SetResultBoolean(ioBlock, false);
		return;
	}
	VRefPtr<VFolder> folder(RetainRootFolder(ioBlock, nullptr), false);
	VQzDatabase* database = GetJSONCommandDatabase(ioBlock);
	VJSONPointerResolver resolver(schema, folder.Get(), database ? database->GetFileSystemNamespace() : nullptr);
	// The validator follows the schema's references to itself (recursive ones too).
	resolver.KeepRootReferences(true);
	resolver.ResolveRecursively(schema, true);
	VRefPtr<VJSONArray> errors(new VJSONArray, false);
	bool success = false;
	if (resolver.GetErrors().empty())
		success = VJSONValidator(value, schema).Validate(errors.Get());
	else {
		VRefPtr<VJSONObject> error(new VJSONObject, false);
		error->SetProperty(VString(VJSONValidator::ErrorInfo_jsonPath), VJSONValue());
		error->SetPropertyAsLong(VString(VJSONValidator::ErrorInfo_code), 1);
		error->SetPropertyAsString(VString(VJSONValidator::ErrorInfo_message), VString("the schema's references cannot be resolved"));
		error->SetProperty(VString(VJSONValidator::ErrorInfo_schemaPaths), VJSONValue());
		errors->Push(VJSONValue(error.Get()));
	}
	VRefPtr<VJSONObject> status(new VJSONObject, false);
	status->SetPropertyAsBool(VString(VJSONValidator::ErrorInfo_success), success);
	status->SetProperty(VString(VJSONValidator::ErrorInfo_errors), VJSONValue(errors.Get()));
	SetResultObject(ioBlock, status.Get());
}

} // namespace

const CommandRow kJSONPointerRows[] = {
	{ 1478, &JSONPointersResolve, kCommandPreemptive },
	{ 1456, &JSONSchemaValidate, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(JSONPointerCommands, kJSONPointerRows);
