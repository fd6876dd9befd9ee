// "_Qz Compile" (1404): the interpreter's compile of the application's code, or of another
// structure's opened as a library when a path names one. Every project
// method, trigger, database method and form method is checked as the interpreter would check
// it before running it (each line it would refuse is an error); a variable whose name object
// notation reads otherwise is a warning. The list is written beside the structure as
// "NAME_errors.xml" (deleted when there is nothing to show), and its records go into the
// errors variable; the result is true when no error was found.

#include "database/application/VCodeDescriptor.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_Library.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/interpreter/MethodTextCheck.h"
#include "language/interpreter/MethodTokenVerification.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/registry/VMethodPath.h"
#include "language/tools/VCompilerErrorList.h"
#include "values/LanguageValue.h"
#include "values/tokens/VQzTokens.h"

#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <filesystem>
#include <memory>

using namespace ulmo;

namespace {

constexpr char kCannotOpen[] = "Can't open database to compile.";
constexpr int32_t kEveryKind = 31;

// The problems of one code into the list.
void CheckCode(VQzDatabase* inDatabase, const VString& inName, int32_t inCodeID, VCompilerErrorList& ioList)
{
	sWORD error = 0;
	VRefPtr<VQzTokens> tokens(inDatabase->RetainMethodTokens(inCodeID, &error), false);
	if (!tokens)
		return;
	for (const MethodTextProblem& problem : CheckMethodTokens(tokens.Get()))
		ioList.AddPending(VCompilerError{ inCodeID, problem.fLine, problem.fMessage, inName, true });
	VerifyNameList names;
	(void)VerifyTokens(nullptr, 0, tokens.Get(), names);
	for (const auto& [name, line] : names) {
		VString message;
		message.FromUTF8("The variable " + name + " is read as object notation.");
		ioList.AddPending(VCompilerError{ inCodeID, line, message, inName, false });
	}
}

// Every code of the database into the list; false when the paths could not be listed.
bool CompileDatabase(CommandCallBlock& ioBlock, VQzDatabase* inDatabase, VCompilerErrorList& ioList)
{
	VDataSource_array paths(lkUnicodeTextArray, 0);
	if (!CollectMethodPaths(ioBlock, inDatabase, kEveryKind, VMethodPathSearchContext(inDatabase, kEveryKind), paths))
		return false;
	VCodeDescriptorSearchContext search(inDatabase, kEveryKind, true, true);
	for (int32_t i = 1; i <= paths.GetArraySize(); ++i) {
		VString text;
		if (paths.GetElementString(i, text) != 0)
			continue;
		VError ignored = 0;
		VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(text), search, &ignored), false);
		if (!descriptor || descriptor->GetCodeResourceID() == 0)
			continue;
		// Named by its own name (a path text encodes some characters).
		VString name;
		descriptor->GetName(name, true);
		CheckCode(inDatabase, name.IsEmpty() ? text : name, descriptor->GetCodeResourceID(), ioList);
	}
	return true;
}

// The database a path names: the application's own structure, or another structure opened
// as a library for the compile (held in ioLibrary).
VQzDatabase* DatabaseOfPath(CommandCallBlock& ioBlock, const VString& inPath, std::unique_ptr<VQzDatabase_Library>& ioLibrary)
{
	VRefPtr<VFile> file(MakeFileFromPathText(ioBlock, inPath), false);
	VQzDatabase* application = GetCommandApplicationDatabase(ioBlock);
	if (!file || !file->Exists())
		return nullptr;
	std::error_code error;
	if (application && std::filesystem::equivalent(file->GetPath().GetPath().ToUTF8(), application->GetStructureFilePath().ToUTF8(), error) && !error)
		return application;
	ioLibrary = OpenLibrary(file->GetPath());
	return ioLibrary.get();
}

// "warningLevel" 0 hides the warnings.
bool ShowsWarnings(VJSONObject* inOptions)
{
	if (!inOptions)
		return true;
	const VJSONValue level = inOptions->GetProperty(VString("warningLevel"));
	return level.IsUndefined() || level.IsNull() || level.GetNumber() != 0;
}

void Compile(CommandCallBlock& ioBlock)
{
	VString path;
	const bool withPath = GetParamStringIfText(ioBlock, 1, path);
	const int32_t optionsAt = withPath ? 2 : 1;
	VRefPtr<VJSONObject> options(GetParamObject(ioBlock, optionsAt, true), false);
	std::unique_ptr<VQzDatabase_Library> library;
	VQzDatabase* database = withPath ? DatabaseOfPath(ioBlock, path, library) : GetCommandApplicationDatabase(ioBlock);
	VRefPtr<VJSONArray> errors(ioBlock.count > optionsAt ? new VJSONArray() : nullptr, false);
	bool succeeded = false;
	if (database) {
		VCompilerErrorList list;
		list.SetShowWarnings(ShowsWarnings(options.Get()));
		if (CompileDatabase(ioBlock, database, list)) {
			VString name;
			database->GetName(name);
			VFilePath folder;
			if (VFilePath(database->GetStructureFilePath()).GetParent(folder))
				(void)list.WriteErrorFile(folder.GetPath(), name);
			succeeded = list.CountErrors() == 0;
		}
		if (errors)
			list.AppendJSON(*errors);
	} else if (errors) {
		VRefPtr<VJSONObject> record(new VJSONObject(), false);
		record->SetProperty(VString("message"), VJSONValue(VString(kCannotOpen)));
		record->SetProperty(VString("isError"), VJSONValue(true));
		errors->Push(VJSONValue(record.Get()));
	}
	if (errors) {
		VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, optionsAt + 1, false), false);
		const int32_t code = source ? source->SetCollection(errors.Get()) : -1;
		if (!ReportDataSourceError(ioBlock.frame, code, lkCollection))
			return;
	}
	SetResultBoolean(ioBlock, succeeded);
}

} // namespace

const CommandRow kCompileRows[] = {
	{ 1404, &Compile, 0 },
};

QZ_REGISTER_COMMAND_ROWS(CompileCommands, kCompileRows);
