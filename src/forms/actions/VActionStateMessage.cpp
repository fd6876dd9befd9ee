/*
 * Gets action states from the process that owns a window. PostActionStatesToWindowProcess copies
 * the group into a message, posts it and waits; DoExecute refreshes the copy over there, and the
 * sender merges it back only after a completed answer.
 */
#include "forms/actions/VActionStateMessage.h"

#include "forms/actions/VQzActionManager.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"


using namespace ulmo;

namespace {

constexpr sLONG kActionStateTimeout = 200;

} // namespace

QZ_DEFINE_SERVICE_SLOT(IWindowEntryContexts, VNoWindowEntryContexts, WindowEntryContextsSlot);

IQzDataEntryContext* FindWindowEntryContext(const VWindow* inWindow)
{
	return inWindow ? WindowEntryContextsSlot().Get().FindWindowEntryContext(inWindow) : nullptr;
}

VActionStateMessage::VActionStateMessage(const VQzActionUIStateCollection& inCollection) { fCollection.CopyEntriesFrom(inCollection); }

void VActionStateMessage::DoExecute()
{
	if (!fWindow)
		return;
	// Looked up at execution, not when posting, because the window may have lost its form while
	// the message was queued. The copy then stays unrefreshed.
	IQzDataEntryContext* context = FindWindowEntryContext(fWindow);
	VQzActionManager* manager = VQzActionManager::Get();
	if (context && manager)
		manager->RefreshActionUIStates(fCollection, context);
}

void PostActionStatesToWindowProcess(VWindow* inWindow, VQzActionUIStateCollection& ioCollection)
{
	// A null window gives -1, which skips the process lookup and ends in the early return below.
	const sLONG number = inWindow ? GetWindowProcess(inWindow) : -1;
	VRefPtr<VQzTask> process(number > 0 ? FindProcessByNumber(number) : nullptr, false);
	VTask* task = process ? process->GetTask() : nullptr;
	if (!task || !task->IsResponding())
		return;
	VRefPtr<VActionStateMessage> message(new VActionStateMessage(ioCollection), false);
	message->SetWindow(inWindow);
	// Unanswered in time: the group keeps its states (a late answer goes into the message's
	// own copy only).
	if (message->PostToAndWaitExecutingMessages(task, kActionStateTimeout) != VE_OK || !message->IsExecuted())
		return;
	// The answered copy is complete now: nobody writes into it any more.
	ioCollection.Merge(message->GetCollection().begin(), message->GetCollection().end());
}
