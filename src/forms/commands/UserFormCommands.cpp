// The user form commands: create (808), delete (810), list (809) and edit (807) the named
// variants users keep of a form of the host database (forms/layout/UserForms.h); every error
// is raised with its code and the success flag stays false. And the form wizard's new table
// form ("_Qz CREATE TABLE FORM").

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/descriptions/TableFormWizard.h"
#include "forms/commands/FormCommands.h"
#include "forms/layout/UserForms.h"
#include "forms/layout/VCurrentForm.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/VWindowStack.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"
#include "platform/base/VRefCountable.h"

using namespace ulmo;

namespace {

bool IsUserFormParamGiven(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1];
}

// Raises the code (when not 0) and sets the success flag to whether there was none.
void FinishUserFormCommand(CommandCallBlock& ioBlock, int32_t inCode)
{
	if (inCode != kUserFormOK)
		RaiseCommandError(inCode, ioBlock);
	SetSuccessFlag(ioBlock, inCode == kUserFormOK ? 1 : 0);
}

// The designated form's user forms: kUserFormNoDesignation when the parameters name no form,
// else MakeUserFormSource's answer. *outNext is the parameter after the form.
int32_t ReadUserFormSource(CommandCallBlock& ioBlock, UserFormSource& outSource, int32_t* outNext)
{
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	const int32_t next = FindFormParam(ioBlock, 1, current);
	*outNext = next;
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return kUserFormNoDesignation;
	// A form file is named by its path; a form described by an object is not a file's.
	VString path;
	if (GetParamKind(ioBlock, next - 1) != lkObject)
		(void)GetParamString(ioBlock, next - 1, path);
	return MakeUserFormSource(*form, path, outSource);
}

// The success flag cleared; false when the command may not run in the calling component.
bool MayChangeUserForms(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	return CheckCommandAllowedInComponent(ioBlock);
}

// 808 and 810: the form's user form of the name made or deleted.
void ChangeUserForm(CommandCallBlock& ioBlock, int32_t (*inOperation)(UserFormSource&, const VString&))
{
	if (!MayChangeUserForms(ioBlock))
		return;
	UserFormSource source;
	int32_t next = 0;
	int32_t code = ReadUserFormSource(ioBlock, source, &next);
	VString name;
	(void)GetParamString(ioBlock, next, name);
	if (code == kUserFormOK)
		code = inOperation(source, name);
	FinishUserFormCommand(ioBlock, code);
}

void UserFormCreate(CommandCallBlock& ioBlock)
{
	ChangeUserForm(ioBlock, &CreateUserForm);
}

void UserFormDelete(CommandCallBlock& ioBlock)
{
	ChangeUserForm(ioBlock, &DeleteUserForm);
}

// 809: the text array gets the names of the form's current user forms, in their order.
void UserFormList(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	UserFormSource source;
	int32_t next = 0;
	int32_t code = ReadUserFormSource(ioBlock, source, &next);
	VRefPtr<VDataSource> target(GetParamDataSource(ioBlock, next, false), false);
	if (!target) {
		(void)ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkUnicodeTextArray);
		return;
	}
	VDataSource_array_link names(target.Get(), &ioBlock);
	if (!ResizeArrayChecked(names, &ioBlock, 0, lkUnicodeTextArray))
		return;
	if (code == kUserFormOK)
		code = ForEachUserForm(source, [&](const VString& inName) { (void)names.AppendString(inName); });
	if (const int32_t written = names.Flush()) {
		(void)ReportDataSourceError(ioBlock.frame, written, lkUnicodeTextArray);
		return;
	}
	FinishUserFormCommand(ioBlock, code);
}

// Refused while the process shows more than its one document or floating window.
bool HasOtherWindowsForUserForms(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
	if (!stack)
		return false;
	VWindow* front = stack->GetFrontWindow();
	return stack->GetCount() > 1 || (front && GetWindowKind(front) > kFloatingWindowKind);
}

// A path to prepare must name a file in an existing folder of the database's namespace.
bool CanPrepareUserFormPath(CommandCallBlock& ioBlock, const VString& inPath)
{
	VFilePath path;
	if (!ResolvePathText(ioBlock, inPath, path, false) || !path.IsFile())
		return false;
	VFilePath parent;
	if (!path.GetParent(parent))
		return false;
	VRefPtr<VFolder> folder(new VFolder(parent), false);
	return folder->Exists();
}

// 807: the form's user forms in the user form editor, with the path of a file to prepare.
// The editor is not part of this program: past the checks it accepts nothing, and the flag
// stays false.
void UserFormEdit(CommandCallBlock& ioBlock)
{
	if (!MayChangeUserForms(ioBlock))
		return;
	UserFormSource source;
	int32_t next = 0;
	int32_t code = ReadUserFormSource(ioBlock, source, &next);
	VString path;
	if (IsUserFormParamGiven(ioBlock, next))
		(void)GetParamString(ioBlock, next, path);
	if (code == kUserFormNoDesignation) {
		FinishUserFormCommand(ioBlock, code);
		return;
	}
	if (HasOtherWindowsForUserForms(ioBlock))
		code = kUserFormWindowsOpen;
	else if (code == kUserFormOK && !source.fContainer)
		code = kUserFormNoList;
	else if (code == kUserFormOK && !path.IsEmpty() && !CanPrepareUserFormPath(ioBlock, path))
		code = kUserFormBadPath;
	// Past the checks the editor would run; it accepts nothing and the flag stays false.
	if (code != kUserFormOK)
		FinishUserFormCommand(ioBlock, code);
}

// The fields of a pointer array, each a field of a table that is no subtable; false for any
// other element.
bool ReadTableFormFields(CommandCallBlock& ioBlock, int32_t inNumber, std::vector<TableFormField>& outFields)
{
	StParamValue array(ioBlock, inNumber);
	const LanguageValue& cell = array.Get();
	if (array.GetReadResult() != 0 || cell.fKind != lkPointerArray)
		return false;
	const int32_t size = GetLanguageArraySize(cell);
	for (int32_t i = 1; i <= size; ++i) {
		VQzPointer* pointer = nullptr;
		const bool read = GetPointerArrayElement(cell, i, &pointer) == 0 && pointer;
		VRefPtr<VQzPointer> held(pointer, false);
		VDBQzTableProxy* table = nullptr;
		int16_t field = 0;
		if (!read || !pointer->IsField() || pointer->GetField() <= 0 || !ResolveFieldDesignator(pointer, &table, &field) || !table || table->GetParent())
			return false;
		TableFormField entry;
		GetTableName(table, entry.fTable);
		GetFieldName(table, field, entry.fField);
		outFields.push_back(entry);
	}
	return true;
}

// "_Qz CREATE TABLE FORM": table; pointers to the fields; kind 1 to 4; template; form name.
// Nothing in a component or a structure that cannot change.
void TableFormCreate(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CPseudoResContainer* resources = database ? database->GetResourceContainer() : nullptr;
	if (!database || database->IsComponent() || database->IsCompiled() || !resources || resources->IsReadOnly())
		return;
	bool taken = false;
	VDBQzTableProxy* table = GetLeadingTableProxy(ioBlock, &taken);
	if (!taken || !table) {
		RaiseCommandError(kErrorTableExpected, ioBlock);
		return;
	}
	std::vector<TableFormField> fields;
	if (!ReadTableFormFields(ioBlock, 2, fields))
		return;
	const int32_t kind = GetParamLong(ioBlock, 3);
	VString templateName;
	VString name;
	(void)GetParamString(ioBlock, 4, templateName);
	(void)GetParamString(ioBlock, 5, name);
	const int32_t found = FindFormTemplate(kind, templateName);
	if (found < 0)
		return;
	VRefPtr<VFormInfo> form(CreateTableForm(database, table, fields, kind, found, name), false);
	SetSuccessFlag(ioBlock, form ? 1 : 0);
}

} // namespace

const CommandRow kUserFormRows[] = {
	{ 807, &UserFormEdit, 0 },
	{ 808, &UserFormCreate, 0 },
	{ 809, &UserFormList, 0 },
	{ 810, &UserFormDelete, 0 },
	{ 1361, &TableFormCreate, 0 },
};

QZ_REGISTER_COMMAND_ROWS(UserFormCommands, kUserFormRows);
