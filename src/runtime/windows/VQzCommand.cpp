/*
 * Copies a command into an event and back, field by field. The long parameter travels in fMessage
 * and the window reference in fWindowRef, so a field added to one function must be added to the
 * other.
 */
#include "runtime/windows/VQzCommand.h"

using namespace ulmo;

VQzEvent MakeCommandEvent(const VQzCommand& inCommand)
{
	VQzEvent event;
	event.fKind = sLONG(kCommandEventKind);
	event.fCommand = inCommand.fCode;
	event.fShortParameter = inCommand.fShortParameter;
	event.fMessage = inCommand.fLongParameter;
	event.fText = inCommand.fText;
	event.fWindowRef = inCommand.fWindowReference;
	return event;
}

VQzCommand GetEventCommand(const VQzEvent& inEvent)
{
	VQzCommand command;
	if (inEvent.fKind != sLONG(kCommandEventKind))
		return command;
	command.fCode = inEvent.fCommand;
	command.fShortParameter = inEvent.fShortParameter;
	command.fLongParameter = inEvent.fMessage;
	command.fText = inEvent.fText;
	command.fWindowReference = inEvent.fWindowRef;
	return command;
}
