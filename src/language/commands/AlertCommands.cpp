// The alert, the confirmation and the text request of the language (41, 162, 163): the
// runtime's standard dialogs, shown as internal dialogs when the run shows dialogs.

#include "language/commands/CommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/dialogs/StandardDialogs.h"

using namespace ulmo;

namespace {

VString OptionalText(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	if (inNumber <= ioBlock.count && ioBlock.params && ioBlock.params[inNumber - 1])
		(void)GetParamString(ioBlock, inNumber, text);
	return text;
}

// 41: the message, its button titled as given.
void AlertShow(CommandCallBlock& ioBlock)
{
	VString message;
	if (!GetParamString(ioBlock, 1, message))
		return;
	StandardDialogsSlot().Get().ShowAlertWithButtonTitle(message, OptionalText(ioBlock, 2));
}

// 162: OK 1 when confirmed.
void ConfirmationShow(CommandCallBlock& ioBlock)
{
	VString message;
	if (!GetParamString(ioBlock, 1, message))
		return;
	const bool accepted = StandardDialogsSlot().Get().ShowConfirmDialogWithTitles(message, OptionalText(ioBlock, 2), OptionalText(ioBlock, 3));
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

// 163: the text entered (empty when cancelled), OK 1 when accepted.
void UserTextRequest(CommandCallBlock& ioBlock)
{
	VString message;
	if (!GetParamString(ioBlock, 1, message))
		return;
	VString text = OptionalText(ioBlock, 2);
	const bool accepted = StandardDialogsSlot().Get().RequestTextDialog(message, text, OptionalText(ioBlock, 3), OptionalText(ioBlock, 4));
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
	SetResultString(ioBlock, accepted ? text : VString());
}

} // namespace

const CommandRow kAlertRows[] = {
	{ 41, &AlertShow, kCommandPreemptive },
	{ 162, &ConfirmationShow, kCommandPreemptive },
	{ 163, &UserTextRequest, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(AlertCommands, kAlertRows);
