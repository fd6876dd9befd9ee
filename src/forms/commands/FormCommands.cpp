// The form commands: a table's input and output forms (54, 55), a form's properties (674)
// and its window (675).

#include "forms/commands/FormCommands.h"

#include "database/application/VQzDatabase.h"
#include "database/access/VDBTableContext.h"
#include "database/access/StructureAccess.h"
#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/layout/VCurrentForm.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/DesignationParameters.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "resources/ProcessOutputForms.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VJSONObject.h"

using namespace ulmo;

namespace {

// The language's default window type and positions of a form window.
constexpr sLONG kDefaultFormWindowType = 8;
constexpr sLONG kDefaultHorizontalPosition = 0x10000;
constexpr sLONG kDefaultVerticalPosition = 0x40000;

bool IsGiven(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1];
}

// A form by name: with a table given, among its forms, the project's and the project's form
// files (for that table); without, among the default table's forms, then the project's and
// its form files (for no table).
bool FindNamedForm(VQzDatabase& ioDatabase, bool inTableGiven, VDBQzTableProxy* inTable, const VString& inName, VFormInfo& outForm)
{
	if (inTableGiven)
		return ioDatabase.FindFormInfo(inTable, inName, outForm);
	IFormList* list = inTable ? ioDatabase.GetTableFormList(GetTableNumber(inTable)) : nullptr;
	if (const sLONG id = list && !inName.IsEmpty() ? list->GetFormIDByName(inName) : 0; id != 0 && list->GetFormInfoByID(id, outForm))
		return true;
	return ioDatabase.FindFormInfo(nullptr, inName, outForm);
}

} // namespace

int32_t FindFormParam(CommandCallBlock& ioBlock, int32_t inNumber, VCurrentForm& ioForm)
{
	int16_t tableNumber = 0;
	const int32_t position = GetTableParam(ioBlock, inNumber, tableNumber, false);
	const bool tableGiven = position != inNumber;
	ioForm.SetFromFormInfo(nullptr);
	VDBQzTableProxy* table = tableNumber > 0 ? GetTableProxy(tableNumber) : nullptr;
	VQzDatabase* database = table ? table->GetDatabase() : GetCommandApplicationDatabase(ioBlock);
	VRefPtr<VFormInfo> found;
	if (database && IsGiven(ioBlock, position)) {
		if (GetParamKind(ioBlock, position) == lkObject) {
			VRefPtr<VJSONObject> description(GetParamObject(ioBlock, position, true), false);
			found.Adopt(LoadFormFromJSONObject(database, tableGiven ? table : nullptr, nullptr, description.Get()));
		} else {
			VString name;
			found.Adopt(new VFormInfo);
			if (!GetParamString(ioBlock, position, name) || !FindNamedForm(*database, tableGiven, table, name, *found))
				found = nullptr;
		}
	}
	ioForm.SetFromFormInfo(found.Get());
	if (found && tableGiven && !ioForm.GetTable())
		ioForm.SetTable(table); // a project form shown for the table given
	return position + 1;
}

int32_t GetFormParam(CommandCallBlock& ioBlock, int32_t inNumber, VCurrentForm& ioForm)
{
	const int32_t next = FindFormParam(ioBlock, inNumber, ioForm);
	if (!ioForm.IsDefined())
		RaiseCommandError(kErrorFormNotFound, ioBlock);
	return next;
}

int32_t GetLeadingFormParam(CommandCallBlock& ioBlock, VCurrentForm& ioForm)
{
	return GetFormParam(ioBlock, 1, ioForm);
}

namespace {

// 54, 55: the table's input or output form; a form found nowhere leaves it.
void SetTableForm(CommandCallBlock& ioBlock, bool inOutput)
{
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	const int32_t next = GetLeadingFormParam(ioBlock, current);
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return;
	VDBQzTableProxy* table = current.GetTable() ? current.GetTable() : GetLeadingTableProxy(ioBlock);
	VDBTableContext* context = GetCommandTableContextOfProxy(ioBlock, table);
	if (!context)
		return;
	// A form of a file has no number of its own: the context keeps its path's designation.
	sLONG id = form->fID;
	VString path;
	if (id == 0 && GetParamKind(ioBlock, next - 1) != lkObject && GetParamString(ioBlock, next - 1, path))
		id = GetFormFileDesignation(path);
	if (inOutput)
		context->SetOutputFormID(id);
	else
		context->SetInputFormID(id);
	// With "*" the output form is loaded for the process, and recorded when it loads.
	if (inOutput && IsGiven(ioBlock, next) && IsParamStar(ioBlock, next)) {
		VFormContext loaded(GetCommandApplicationDatabase(ioBlock), GetCommandContext(ioBlock), table, false);
		(void)loaded.LoadForm(*form, VString(), true, false, 0);
		if (loaded.HasForm())
			SetProcessOutputForm(CurrentProcessNumber.load(), ProcessOutputForm{ GetTableNumber(table), id, form->fName });
	}
}

void SetInputForm(CommandCallBlock& ioBlock)
{
	SetTableForm(ioBlock, false);
}

void SetOutputForm(CommandCallBlock& ioBlock)
{
	SetTableForm(ioBlock, true);
}

// 674: the form's size, then, while parameters follow, its page count, whether its window is
// fixed in width and in height, and its title. Nothing when the form does not load.
void GetFormProperties(CommandCallBlock& ioBlock)
{
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	const int32_t next = GetLeadingFormParam(ioBlock, current);
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return;
	int32_t width = 0;
	int32_t height = 0;
	int32_t pages = 0;
	bool fixedWidth = false;
	bool fixedHeight = false;
	VString title;
	if (!ComputeFormWindowSettings(GetCommandContext(ioBlock), current.GetTable(), *form, width, height, &pages, &fixedWidth, &fixedHeight, &title))
		return;
	SetParamLong(ioBlock, next, width);
	SetParamLong(ioBlock, next + 1, height);
	if (IsGiven(ioBlock, next + 2))
		SetParamLong(ioBlock, next + 2, pages);
	if (IsGiven(ioBlock, next + 3))
		SetParamBoolean(ioBlock, next + 3, fixedWidth);
	if (IsGiven(ioBlock, next + 4))
		SetParamBoolean(ioBlock, next + 4, fixedHeight);
	if (IsGiven(ioBlock, next + 5))
		SetParamString(ioBlock, next + 5, title);
}

// 675: a window for the form; its reference (0 when none opens).
void OpenFormWindowCommand(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	const int32_t next = GetLeadingFormParam(ioBlock, current);
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return;
	sLONG type = IsGiven(ioBlock, next) ? GetParamLong(ioBlock, next) : kDefaultFormWindowType;
	sLONG horizontal = IsGiven(ioBlock, next + 1) ? GetParamLong(ioBlock, next + 1) : kDefaultHorizontalPosition;
	sLONG vertical = IsGiven(ioBlock, next + 2) ? GetParamLong(ioBlock, next + 2) : kDefaultVerticalPosition;
	bool restore = IsGiven(ioBlock, next + 3);
	sLONG window = FormWindowOpenerSlot().Get().OpenFormWindow(GetCommandContext(ioBlock), current.GetTable(), *form, type, horizontal, vertical, restore);
	SetResultWindowReference(ioBlock, window != 0 ? GetWindowByReference(window) : nullptr);
}

} // namespace

const CommandRow kFormRows[] = {
	{ 54, &SetInputForm, 0 },
	{ 55, &SetOutputForm, 0 },
	{ 674, &GetFormProperties, 0 },
	{ 675, &OpenFormWindowCommand, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormCommands, kFormRows);
