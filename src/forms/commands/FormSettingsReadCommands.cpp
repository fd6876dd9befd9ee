// What a form's settings say: 969 whether a form shows left to right, 1077 and 1078 the
// current form's window sizing on each axis.

#include "forms/commands/FormCommands.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/records/FormRecords.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

bool IsGiven(const CommandCallBlock& inBlock, int32_t inNumber) { return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1]; }

bool IsNumericKind(uint8_t inKind) { return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64 || inKind == lkUndefined; }

// 969: selector 0 writes 1 when the form shows left to right, 0 when right to left; another
// selector writes nothing. A variable that holds no number raises 7.
void FormDirectionGet(CommandCallBlock& ioBlock)
{
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	const int32_t next = GetLeadingFormParam(ioBlock, current);
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return;
	const int32_t selector = GetParamLong(ioBlock, next);
	if (!IsNumericKind(GetParamKind(ioBlock, next + 1))) {
		RaiseCommandError(kErrorNumberExpected, ioBlock);
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VFormContext loaded(context ? context->GetDatabase() : nullptr, context, current.GetTable(), false);
	if (!loaded.LoadForm(*form, VString(), true, false, 0) && !loaded.HasForm())
		return;
	if (selector == 0)
		SetParamLong(ioBlock, next + 1, loaded.IsRightToLeft() ? 0 : 1);
}

// 1077 and 1078: whether the axis is resizable, then its minimum and maximum when asked.
void FormResizingGet(CommandCallBlock& ioBlock, bool inHorizontal)
{
	VFormContext* context = GetCommandFormContext(ioBlock);
	const FormHeaderRecord* form = context ? GetFormHeader(context->GetFormRecord()) : nullptr;
	if (!form)
		return;
	SetParamBoolean(ioBlock, 1, (inHorizontal ? form->fFixedWidth : form->fFixedHeight) == 0);
	if (IsGiven(ioBlock, 2))
		SetParamLong(ioBlock, 2, inHorizontal ? form->fMinWidth : form->fMinHeight);
	if (IsGiven(ioBlock, 3))
		SetParamLong(ioBlock, 3, inHorizontal ? form->fMaxWidth : form->fMaxHeight);
}

void FormHorizontalResizingGet(CommandCallBlock& ioBlock) { FormResizingGet(ioBlock, true); }
void FormVerticalResizingGet(CommandCallBlock& ioBlock) { FormResizingGet(ioBlock, false); }

} // namespace

const CommandRow kFormSettingsReadRows[] = {
	{ 969, &FormDirectionGet, 0 },
	{ 1077, &FormHorizontalResizingGet, 0 },
	{ 1078, &FormVerticalResizingGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormSettingsReadCommands, kFormSettingsReadRows);
