// The subforms of the current form and the one that hosts it: 1139 a subform object's table
// and forms, 1148 the size of the area the current form shows in, 1086 the position the
// hosting subform goes to when its page is shown next.

#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VFormObject_Subform.h"
#include "database/access/StructureAccess.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/VQzPointer.h"

#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// The form whose method runs: a subform's list while its methods run, else the running entry's.
VFormContext* GetHostedFormContext(CommandCallBlock& ioBlock)
{
	if (VFormListContext* list = StRunningList::Find(GetCommandContext(ioBlock)))
		return list;
	return GetCommandFormContext(ioBlock);
}

bool IsGiven(const CommandCallBlock& inBlock, int32_t inNumber) { return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1]; }

// 1139: for the first subform object the designation matches, a pointer to its table, its
// detail and its list form's names, each written when its parameter is there; any other
// object (or none) writes a null pointer and empty names.
void SubformPropertiesGet(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	auto* subform = dynamic_cast<VFormObject_Subform*>(GetParamFormObject(ioBlock, index));
	if (HasPendingLanguageError(ioBlock))
		return;
	const int32_t next = index + 1;
	if (IsGiven(ioBlock, next)) {
		VDBQzTableProxy* table = subform ? subform->GetOwnFormTable() : nullptr;
		VQzPointer* pointer = table ? VQzPointer::MakeField(GetTableNumber(table), 0) : nullptr;
		SetParamPointer(ioBlock, next, pointer);
		if (pointer)
			pointer->Release();
	}
	if (IsGiven(ioBlock, next + 1))
		SetParamString(ioBlock, next + 1, subform ? subform->GetDetailFormName() : VString());
	if (IsGiven(ioBlock, next + 2))
		SetParamString(ioBlock, next + 2, subform ? subform->GetListFormName() : VString());
}

// 1148: the hosting subform object's size when the current form shows inside one, else the
// content size of the data-entry window; nothing without either.
void SubformContainerSizeGet(CommandCallBlock& ioBlock)
{
	VFormContext* form = GetHostedFormContext(ioBlock);
	int32_t width = 0;
	int32_t height = 0;
	if (VFormObject* host = form ? form->GetEnclosingObject() : nullptr) {
		const MacRect rect = host->GetRect();
		width = rect.fRight - rect.fLeft;
		height = rect.fBottom - rect.fTop;
	} else {
		VDBLanguageContext* context = GetCommandContext(ioBlock);
		saisierec* entry = saisierec::GetRunningEntry(context);
		if (!entry)
			entry = GetModalEntry(context);
		VWindow* window = entry ? entry->GetWindow() : nullptr;
		if (!window)
			return;
		width = int32_t(window->GetContentRect().GetWidth());
		height = int32_t(window->GetContentRect().GetHeight());
	}
	SetParamLong(ioBlock, 1, width);
	SetParamLong(ioBlock, 2, height);
}

// 1086: the value kept by the subform that hosts the current form; nothing without one.
void HostSubformPositionSet(CommandCallBlock& ioBlock)
{
	const int32_t position = GetParamLong(ioBlock, 1);
	VFormContext* form = GetHostedFormContext(ioBlock);
	if (HasPendingLanguageError(ioBlock) || !form)
		return;
	if (auto* host = dynamic_cast<VFormObject_Subform*>(form->GetEnclosingObject()))
		host->SetPendingPosition(position);
}

} // namespace

const CommandRow kSubformHostRows[] = {
	{ 1086, &HostSubformPositionSet, 0 },
	{ 1139, &SubformPropertiesGet, 0 },
	{ 1148, &SubformContainerSizeGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SubformHostCommands, kSubformHostRows);
