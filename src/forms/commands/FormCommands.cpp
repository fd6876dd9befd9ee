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
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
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

} // namespace

bool GetParamFormReference(CommandCallBlock& ioBlock, VDBQzTableProxy*& outTable, VFormInfo& outForm, int32_t* outNext)
{
	bool taken = false;
	outTable = GetLeadingTableProxy(ioBlock, &taken);
	int32_t number = taken ? 2 : 1;
	if (outNext)
		*outNext = number + 1;
	if (!taken)
		outTable = nullptr; // a form named without a table is a project form
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	bool found = false;
	if (database && IsGiven(ioBlock, number)) {
		if (GetParamKind(ioBlock, number) == lkObject) {
			VRefPtr<VJSONObject> description(GetParamObject(ioBlock, number, true), false);
			VFormInfo* form = LoadFormFromJSONObject(database, outTable, nullptr, description.Get());
			if (form) {
				outForm = *form;
				form->Release();
				found = true;
			}
		} else {
			VString name;
			found = GetParamString(ioBlock, number, name) && database->FindFormInfo(outTable, name, outForm);
		}
	}
	if (!found)
		RaiseCommandError(kErrorFormNotFound, ioBlock);
	return found;
}

namespace {

// 54, 55: the table's input or output form; a form found nowhere leaves it.
void SetTableForm(CommandCallBlock& ioBlock, bool inOutput)
{
	VDBQzTableProxy* table = nullptr;
	VFormInfo form;
	if (!GetParamFormReference(ioBlock, table, form, nullptr))
		return;
	if (!table)
		table = GetLeadingTableProxy(ioBlock);
	VDBTableContext* context = GetCommandTableContextOfProxy(ioBlock, table);
	if (!context)
		return;
	// A form of a file has no number of its own: the context keeps its path's designation.
	sLONG id = form.fID;
	bool taken = false;
	(void)GetLeadingTableProxy(ioBlock, &taken);
	const int32_t number = taken ? 2 : 1;
	VString path;
	if (id == 0 && GetParamKind(ioBlock, number) != lkObject && GetParamString(ioBlock, number, path))
		id = GetFormFileDesignation(path);
	if (inOutput)
		context->SetOutputFormID(id);
	else
		context->SetInputFormID(id);
	// With "*" the output form is loaded for the process, and recorded when it loads.
	if (inOutput && IsGiven(ioBlock, number + 1) && IsParamStar(ioBlock, number + 1)) {
		VFormContext loaded(GetCommandApplicationDatabase(ioBlock), GetCommandContext(ioBlock), table, false);
		(void)loaded.LoadForm(form, VString(), true, false, 0);
		if (loaded.HasForm())
			SetProcessOutputForm(CurrentProcessNumber.load(), ProcessOutputForm{ GetTableNumber(table), id, form.fName });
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
	VDBQzTableProxy* table = nullptr;
	VFormInfo form;
	int32_t next = 0;
	if (!GetParamFormReference(ioBlock, table, form, &next))
		return;
	int32_t width = 0;
	int32_t height = 0;
	int32_t pages = 0;
	bool fixedWidth = false;
	bool fixedHeight = false;
	VString title;
	if (!ComputeFormWindowSettings(GetCommandContext(ioBlock), table, form, width, height, &pages, &fixedWidth, &fixedHeight, &title))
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
	VDBQzTableProxy* table = nullptr;
	VFormInfo form;
	int32_t next = 0;
	if (!GetParamFormReference(ioBlock, table, form, &next))
		return;
	sLONG type = IsGiven(ioBlock, next) ? GetParamLong(ioBlock, next) : kDefaultFormWindowType;
	sLONG horizontal = IsGiven(ioBlock, next + 1) ? GetParamLong(ioBlock, next + 1) : kDefaultHorizontalPosition;
	sLONG vertical = IsGiven(ioBlock, next + 2) ? GetParamLong(ioBlock, next + 2) : kDefaultVerticalPosition;
	bool restore = IsGiven(ioBlock, next + 3);
	sLONG window = FormWindowOpenerSlot().Get().OpenFormWindow(GetCommandContext(ioBlock), table, form, type, horizontal, vertical, restore);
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
