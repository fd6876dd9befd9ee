// The commands that start a modal run of a form in the calling process: a new record (56)
// or the current one (57) entered through the table's input form, or through a form named
// (202, 203; 361 is kept for older methods and enters nothing), a form shown as a dialog
// (40); the outside call to a process's forms (329); what the running form's methods read
// of it: its name (1298), its table (627) and its form data object (1466).

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext.h"
#include "database/application/ApplicationEvents.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/VFrameEntryContexts.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VCurrentForm.h"
#include "language/commands/CommandBodies.h"
#include "forms/commands/FormCommands.h"
#include "forms/commands/FormObjectParams.h"
#include "language/commands/TableCommandParams.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VTask.h"

using namespace ulmo;

namespace {

// Loads a record with its related records, as the navigation commands do.
constexpr sLONG kRecordInputReloadFlags = 0x03;

bool IsTaskEnding()
{
	VTask* task = VTask::GetCurrent();
	return task && task->IsDying();
}

bool IsGivenParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1];
}

// The star after the optional table: the form shows no scroll bars.
bool HasStarAfterTable(const CommandCallBlock& inBlock, bool inTableTaken)
{
	const int32_t number = inTableTaken ? 2 : 1;
	return IsGivenParam(inBlock, number) && IsParamStar(inBlock, number);
}

// The success flag cleared; false while the task ends (after a yield) and in a process state
// that allows no record input.
bool MayStartRecordInput(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	if (IsTaskEnding()) {
		VTask::YieldNow();
		return false;
	}
	return CheckCommandAllowedInProcessState(ioBlock);
}

// 56: a new record of the table entered through its input form.
void RecordAdd(CommandCallBlock& ioBlock)
{
	if (!MayStartRecordInput(ioBlock))
		return;
	bool taken = false;
	VDBQzTableProxy* table = GetLeadingTableProxy(ioBlock, &taken);
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	const bool accepted = RunRecordInput(GetCommandContext(ioBlock), table, kNewInputRecord, true, false, !HasStarAfterTable(ioBlock, taken));
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

// 57: the current record of the table's selection entered through its input form; nothing
// without a current record.
void RecordModify(CommandCallBlock& ioBlock)
{
	if (!MayStartRecordInput(ioBlock))
		return;
	bool taken = false;
	VDBQzTableProxy* table = GetLeadingTableProxy(ioBlock, &taken);
	VDBTableContext* context = table ? GetCommandTableContextOfProxy(ioBlock, table) : nullptr;
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	if (!context || !context->HasCurrentRecord())
		return;
	const bool accepted = RunRecordInput(GetCommandContext(ioBlock), table, context->GetCurrentRecordNumber(), true, false, !HasStarAfterTable(ioBlock, taken));
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

// 202 and 203: the named form of the table becomes its input form, then record input runs on
// a new record (202) or on the current one (203; nothing without one). A cancelled new record
// gives the selection's record at the earlier position back, loaded again.
void RecordInputWithForm(CommandCallBlock& ioBlock, bool inNew)
{
	if (!MayStartRecordInput(ioBlock))
		return;
	bool taken = false;
	VDBQzTableProxy* table = GetLeadingTableProxy(ioBlock, &taken);
	VDBTableContext* context = table ? GetCommandTableContextOfProxy(ioBlock, table) : nullptr;
	VQzDatabase* database = table ? table->GetDatabase() : nullptr;
	if (!table || !context || !database) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	const int32_t formParam = taken ? 2 : 1;
	VString name;
	VFormInfo form;
	if (!GetParamString(ioBlock, formParam, name) || !database->FindFormInfo(table, name, form)) {
		RaiseCommandError(kErrorFormNotFound, ioBlock);
		return;
	}
	// A form file has no number of its own: the context keeps its path's designation.
	context->SetInputFormID(form.fID != 0 ? form.fID : GetFormFileDesignation(name));
	const bool scrollBars = !(IsGivenParam(ioBlock, formParam + 1) && IsParamStar(ioBlock, formParam + 1));
	if (!inNew && !context->HasCurrentRecord())
		return;
	const sLONG position = context->GetPositionInSelection();
	const bool accepted = RunRecordInput(GetCommandContext(ioBlock), table, inNew ? kNewInputRecord : context->GetCurrentRecordNumber(), true, false, scrollBars);
	// The cancelled new record leaves the selection without a current record: the one at the
	// earlier position is loaded again (also when the position stayed).
	const sLONG now = context->GetPositionInSelection();
	if (inNew && !accepted && position >= 0 && (now == position || now < 0) && position < context->CountRecordsInSelection()) {
		(void)context->UnloadCurrentRecord(true);
		(void)context->GoToSelectedRecord(position, kRecordInputReloadFlags);
	}
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

void TableRecordAddWithForm(CommandCallBlock& ioBlock)
{
	RecordInputWithForm(ioBlock, true);
}

void TableRecordModifyWithForm(CommandCallBlock& ioBlock)
{
	RecordInputWithForm(ioBlock, false);
}

// 361: kept for older methods; it enters nothing and always fails.
void RecordInputLegacy(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
}

// 40: the form as a modal dialog with its form data object; true when accepted. With the
// star the form opens modeless in the front window and the command returns at once: true
// when it opened.
void FormDialogShow(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	if (IsTaskEnding() || !CheckCommandAllowedInProcessState(ioBlock))
		return;
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	int32_t next = GetLeadingFormParam(ioBlock, current);
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return;
	VDBQzTableProxy* table = current.GetTable();
	VRefPtr<VJSONObject> data;
	if (IsGivenParam(ioBlock, next) && GetParamKind(ioBlock, next) == lkObject) {
		data.Adopt(GetParamObject(ioBlock, next, true));
		++next;
	}
	if (IsGivenParam(ioBlock, next) && IsParamStar(ioBlock, next)) {
		SetSuccessFlag(ioBlock, OpenFormInFrontWindow(GetCommandContext(ioBlock), table, *form, data.Get()) ? 1 : 0);
		return;
	}
	IApplicationEvents& application = ApplicationEventsSlot().Get();
	application.PushProcessState();
	const bool accepted = RunFormDialog(GetCommandContext(ioBlock), table, *form, data.Get());
	application.PopProcessState();
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

// 1466: the running form's data object; null outside a form.
void FormDataGet(CommandCallBlock& ioBlock)
{
	SetResultObject(ioBlock, GetRunningFormData(GetCommandContext(ioBlock)));
}

// 1298: the current form's name; empty without one.
void FormNameCurrent(CommandCallBlock& ioBlock)
{
	VString name;
	if (VFormContext* form = GetCommandFormContext(ioBlock); form && form->HasForm())
		form->GetFormInfo().GetName(name);
	SetResultString(ioBlock, name);
}

// 627: a pointer to the current form's table; a null pointer for a project form or without
// a form.
void FormTableCurrent(CommandCallBlock& ioBlock)
{
	VFormContext* form = GetCommandFormContext(ioBlock);
	SetResultTablePointer(ioBlock, form ? form->GetTable() : nullptr);
}

// 329: the forms of a process run onOutsideCall at their next turn (-1: every form reads
// its values again).
void ProcessFormsNotify(CommandCallBlock& ioBlock)
{
	const sLONG process = IsGivenParam(ioBlock, 1) ? GetParamLong(ioBlock, 1) : 0;
	if (process == -1)
		NotifyProcessForms(-1);
	else
		(void)RequestProcessOutsideCalls(process);
}

} // namespace

const CommandRow kFormInputRows[] = {
	{ 40, &FormDialogShow, 0 },
	{ 56, &RecordAdd, 0 },
	{ 57, &RecordModify, 0 },
	{ 202, &TableRecordAddWithForm, 0 },
	{ 203, &TableRecordModifyWithForm, 0 },
	{ 329, &ProcessFormsNotify, 0 },
	{ 361, &RecordInputLegacy, 0 },
	{ 627, &FormTableCurrent, kCommandSideEffectFree },
	{ 1298, &FormNameCurrent, 0 },
	{ 1466, &FormDataGet, kCommandSideEffectFree },
};

QZ_REGISTER_COMMAND_ROWS(FormInputCommands, kFormInputRows);
