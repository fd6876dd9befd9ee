// The commands of the list forms: the selection of a table shown as a list of its output
// form, read-only (59) or for modification (204), and the list row whose record a display
// event shows (897); the method's cancel of an event's default action (321).

#include "forms/entry/saisierec_list.h"
#include "forms/lists/FormEventDefault.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VTask.h"

using namespace ulmo;

namespace {

bool IsGivenListParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1];
}

// 59 and 204: the table, then the selection mode (0, 1 or 2; 2 when not given) and whether
// the list shows even for one record.
void RunSelectionCommand(CommandCallBlock& ioBlock, bool inModify)
{
	SetSuccessFlag(ioBlock, 0);
	if (VTask* task = VTask::GetCurrent(); task && task->IsDying()) {
		VTask::YieldNow();
		return;
	}
	bool taken = false;
	VDBQzTableProxy* table = GetLeadingTableProxy(ioBlock, &taken);
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	int32_t next = taken ? 2 : 1;
	int32_t mode = 2;
	if (IsGivenListParam(ioBlock, next)) {
		mode = GetParamLong(ioBlock, next);
		++next;
		if (mode < 0 || mode > 2) {
			RaiseCommandError(kErrorInvalidExpression, ioBlock);
			return;
		}
	}
	bool alwaysList = false;
	if (IsGivenListParam(ioBlock, next))
		alwaysList = GetParamBoolean(ioBlock, next);
	const bool accepted = RunSelectionInput(GetCommandContext(ioBlock), table, inModify, alwaysList, true, mode, 0);
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

void SelectionDisplay(CommandCallBlock& ioBlock) { RunSelectionCommand(ioBlock, false); }

void SelectionModify(CommandCallBlock& ioBlock) { RunSelectionCommand(ioBlock, true); }

// 897: during onDisplayDetail, the 1-based row of the list being drawn; 0 otherwise.
void ListPositionInForm(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, GetListPositionInForm(GetCommandContext(ioBlock)));
}

// 321: the default action of the event being handled (a list's double-click, a text
// object's deferred click) is skipped.
void ClickDeferredActionCancel(CommandCallBlock&) { CancelEventDefault(); }

} // namespace

const CommandRow kListFormRows[] = {
	{ 59, &SelectionDisplay, 0 },
	{ 204, &SelectionModify, 0 },
	{ 321, &ClickDeferredActionCancel, 0 },
	{ 897, &ListPositionInForm, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ListFormCommands, kListFormRows);
