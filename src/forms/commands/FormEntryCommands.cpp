// The commands a form's methods drive the data-entry context with: the form event tests (29
// to 31, 328, 346, 347) and code (388), the pages (247 to 251, 276), accepting and cancelling
// the entry (269, 270), the form timer (645), focus requests (38, 206), the focused object's
// variable (278), the current and the focused object's name (1087) and the keystroke text of onBeforeKeystroke (389, 390).

#include "database/access/StructureAccess.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_variable.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "forms/commands/FormObjectParams.h"
#include "language/commands/TableCommandParams.h"
#include "values/VQzPointer.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VSystem.h"

#include <algorithm>

using namespace ulmo;

namespace {

int32_t CurrentEvent(CommandCallBlock& ioBlock) { return GetCurrentFormEvent(GetCommandContext(ioBlock)); }

VFormContext* RunningEntryForm(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	return entry ? entry->GetFormContext() : nullptr;
}

// --- Event tests
void EventIsBefore(CommandCallBlock& ioBlock)
{
	const int32_t event = CurrentEvent(ioBlock);
	SetResultBoolean(ioBlock, event == 1 || event == 8);
}

void EventIsDuring(CommandCallBlock& ioBlock)
{
	static constexpr int32_t kDuring[] = { 2, 4, 8, 13, 14, 15, 18, 19, 20, 22, 23, 25, 26 };
	const int32_t event = CurrentEvent(ioBlock);
	SetResultBoolean(ioBlock, std::find(std::begin(kDuring), std::end(kDuring), event) != std::end(kDuring));
}

void EventIsAfter(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 3); }
void EventIsHeader(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 5); }
void EventIsBreak(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 6); }
void EventIsFooter(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 7); }
void EventIsOutsideCall(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 10); }
void EventIsActivated(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 11); }
void EventIsDeactivated(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentEvent(ioBlock) == 12); }
void CurrentEventCode(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, CurrentEvent(ioBlock)); }

// --- Pages: the request waits for the end of the running action.
int32_t RequestedOrCurrentPage(saisierec& inEntry)
{
	return inEntry.GetPendingPage() > 0 ? inEntry.GetPendingPage() : inEntry.GetFormContext()->GetCurrentPage();
}

void PageGoto(CommandCallBlock& ioBlock)
{
	int32_t page = GetParamLong(ioBlock, 1);
	saisierec* entry = GetCommandEntryContext(ioBlock);
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	if (!form)
		return;
	page = std::max(std::min(page, form->GetPageCount()), 1);
	if (page == form->GetCurrentPage() && entry->GetPendingPage() <= 0)
		return;
	entry->RequestPage(page);
}

void PageNext(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = GetCommandEntryContext(ioBlock); entry && entry->GetFormContext()) {
		const int32_t page = RequestedOrCurrentPage(*entry);
		if (page < entry->GetFormContext()->GetPageCount())
			entry->RequestPage(page + 1);
	}
}

void PagePrevious(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = GetCommandEntryContext(ioBlock); entry && entry->GetFormContext()) {
		const int32_t page = RequestedOrCurrentPage(*entry);
		if (page > 1)
			entry->RequestPage(page - 1);
	}
}

void PageFirst(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = GetCommandEntryContext(ioBlock); entry && entry->GetFormContext())
		entry->RequestPage(1);
}

void PageLast(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = GetCommandEntryContext(ioBlock); entry && entry->GetFormContext() && entry->GetFormContext()->GetPageCount() > 0)
		entry->RequestPage(entry->GetFormContext()->GetPageCount());
}

void PageCurrent(CommandCallBlock& ioBlock)
{
	VFormContext* form = RunningEntryForm(ioBlock);
	SetResultLong(ioBlock, form ? form->GetCurrentPage() : 0);
}

// --- The entry's end
void EntryAccept(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = GetCommandEntryContext(ioBlock))
		(void)entry->HandleAction(VString("accept"));
}

void EntryCancel(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = GetCommandEntryContext(ioBlock))
		(void)entry->HandleAction(VString("cancel"));
}

// 645: the form's timer in ticks (0 stops it); the period counts from now.
void TimerSet(CommandCallBlock& ioBlock)
{
	const int32_t ticks = GetParamLong(ioBlock, 1);
	saisierec* entry = GetCommandEntryContext(ioBlock);
	// A subform's list running its method sets its own timer and joins the entry's timers.
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	if (VFormListContext* list = entry ? StRunningList::Find(GetCommandContext(ioBlock)) : nullptr; list && list != form) {
		form = list;
		entry->AddTimerContext(list);
	}
	if (form) {
		form->SetTimerPeriod(ticks);
		form->SetLastTimerTick(VSystem::GetCurrentTicks());
	}
}

// --- Focus and keystrokes asked by a method: carried out when the running action ends.

// 38: the entry is rejected (an accept whose validation this is goes on); with a field, that
// field's entry is: its object takes the focus and keeps it. Outside a record-entry form:
// syntax error 1004.
void FieldFocusRequest(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	if (!entry || !entry->GetFormContext()) {
		(void)ThrowSyntaxError(GetCommandContext(ioBlock), kErrorOutsideEntryForm, 0);
		return;
	}
	if (ioBlock.count < 1) {
		entry->RejectEntry();
		return;
	}
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &table, &field, true))
		return;
	VString tableName, fieldName;
	GetTableName(table, tableName);
	GetFieldName(table, field, fieldName);
	VString designation("[");
	designation.AppendString(tableName);
	designation.AppendString(VString("]"));
	designation.AppendString(fieldName);
	entry->RejectEntry();
	entry->RejectField(GetTableNumber(table), field);
	entry->RequestFieldFocus(GetTableNumber(table), field, designation);
}

// 206: the designated object takes the focus (a star and a name, or a variable or field);
// an empty name only validates the current object.
void ObjectFocusGoto(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	if (!reference)
		return;
	if (entry && entry->GetFormContext())
		entry->RequestGotoObject(reference.Get(), entry->GetFormContext()->GetSerial());
}

// 389: the keystroke that onBeforeKeystroke hands to the method is replaced; 390 reads it.
void KeystrokeTextSet(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	if (saisierec* entry = GetCommandEntryContext(ioBlock))
		entry->SetKeystrokeText(text);
}

void KeystrokeTextGet(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	SetResultString(ioBlock, entry ? entry->GetKeystrokeText() : VString());
}

// 278: a pointer to what the focused object of the running entry shows; a null pointer
// without one.
void FocusedObjectVariable(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	VFormObject* object = entry ? entry->GetCurrentObject() : nullptr;
	VRefPtr<VQzPointer> pointer(object ? object->GetVariablePointer() : nullptr, false);
	SetResultPointer(ioBlock, pointer.Get());
}

// 1087, WHICH 0: the form object whose code runs (the top of the current-object stack); 1: the
// object that holds the focus in the running record entry. Any other WHICH, or no such
// object, gives the empty text.
void CurrentObjectName(CommandCallBlock& ioBlock)
{
	int32_t which = 0;
	GetOptionalParamLong(ioBlock, 1, which);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	const VFormObject* object = nullptr;
	if (which == 0 && context)
		object = context->GetCurrentFormObject();
	else if (which == 1 && ioBlock.frame) {
		if (const saisierec* entry = ioBlock.frame->GetEntryContext())
			object = entry->GetCurrentObject();
	}
	SetResultString(ioBlock, object ? object->GetName() : VString());
}

} // namespace

const CommandRow kFormEntryRows[] = {
	{ 29, &EventIsBefore, kCommandSideEffectFree },
	{ 38, &FieldFocusRequest, 0 },
	{ 30, &EventIsDuring, kCommandSideEffectFree },
	{ 31, &EventIsAfter, kCommandSideEffectFree },
	{ 112, &EventIsHeader, kCommandSideEffectFree },
	{ 113, &EventIsBreak, kCommandSideEffectFree },
	{ 191, &EventIsFooter, kCommandSideEffectFree },
	{ 247, &PageGoto, 0 },
	{ 248, &PageNext, 0 },
	{ 249, &PagePrevious, 0 },
	{ 250, &PageFirst, 0 },
	{ 251, &PageLast, 0 },
	{ 269, &EntryAccept, 0 },
	{ 270, &EntryCancel, 0 },
	{ 206, &ObjectFocusGoto, 0 },
	{ 276, &PageCurrent, kCommandSideEffectFree },
	{ 278, &FocusedObjectVariable, kCommandSideEffectFree },
	{ 328, &EventIsOutsideCall, kCommandSideEffectFree },
	{ 346, &EventIsActivated, kCommandSideEffectFree },
	{ 347, &EventIsDeactivated, kCommandSideEffectFree },
	{ 388, &CurrentEventCode, kCommandSideEffectFree },
	{ 389, &KeystrokeTextSet, 0 },
	{ 390, &KeystrokeTextGet, kCommandSideEffectFree },
	{ 645, &TimerSet, 0 },
	{ 1087, &CurrentObjectName, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormEntryCommands, kFormEntryRows);
