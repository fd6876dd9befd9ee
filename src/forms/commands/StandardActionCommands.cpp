// Standard actions from the language: 1439 runs one through the application's action manager,
// 1442 describes its state as an object; both with the current form as target unless told
// otherwise.

#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/entry/saisierec.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VJSONObject.h"

using namespace ulmo;

namespace {

// The action text of parameter 1; an empty one names no action and raises -9851 (false).
bool GetActionParam(CommandCallBlock& ioBlock, VString& outAction)
{
	(void)GetParamString(ioBlock, 1, outAction);
	if (!outAction.IsEmpty())
		return true;
	RaiseCommandError(kErrorUnknownFileKind, ioBlock);
	return false;
}

// The current form's entry when parameter 2 is 1 or absent; else none.
IQzDataEntryContext* ActionTarget(CommandCallBlock& ioBlock)
{
	int32_t target = 1;
	(void)GetOptionalParamLong(ioBlock, 2, target);
	return target == 1 && ioBlock.frame ? ioBlock.frame->GetEntryContext() : nullptr;
}

void StandardActionRun(CommandCallBlock& ioBlock)
{
	VString action;
	if (!GetActionParam(ioBlock, action))
		return;
	if (VQzActionManager* manager = VQzActionManager::Get())
		(void)manager->RouteStandardAction(action, ActionTarget(ioBlock));
}

// 1442: "enabled", "visible", "status" and "title" (the default title when the handler gave
// none), and "value" when the state has one and is not mixed; an action no handler answered
// is neither enabled nor visible, and unchecked.
void StandardActionState(CommandCallBlock& ioBlock)
{
	VString action;
	if (!GetActionParam(ioBlock, action))
		return;
	VQzActionUIStateCollection states;
	(void)states.AddAction(action);
	if (VQzActionManager* manager = VQzActionManager::Get())
		manager->RefreshActionUIStates(states, ActionTarget(ioBlock));
	VString defaultTitle;
	(void)VQzActionManager::GetStandardActionTitle(action, defaultTitle);
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	auto found = states.Find(action);
	const bool answered = found != states.end() && !found->GetUIState().IsUndetermined();
	if (answered) {
		const VQzUIState& state = found->GetUIState();
		result->SetPropertyAsBool(VString("enabled"), state.IsEnabled());
		result->SetPropertyAsBool(VString("visible"), state.IsVisible());
		result->SetPropertyAsString(VString("status"), VString(state.IsMixed() ? "mixed" : state.IsChecked() ? "checked" : "unchecked"));
		result->SetPropertyAsString(VString("title"), found->GetTitle().IsEmpty() ? defaultTitle : found->GetTitle());
		if (!state.IsMixed() && !found->GetValue().IsEmpty())
			result->SetPropertyAsString(VString("value"), found->GetValue());
	} else {
		result->SetPropertyAsBool(VString("enabled"), false);
		result->SetPropertyAsBool(VString("visible"), false);
		result->SetPropertyAsString(VString("status"), VString("unchecked"));
		result->SetPropertyAsString(VString("title"), defaultTitle);
	}
	SetResultObject(ioBlock, result.Get());
}

} // namespace

const CommandRow kStandardActionRows[] = {
	{ 1439, &StandardActionRun, 0 },
	{ 1442, &StandardActionState, 0 },
};

QZ_REGISTER_COMMAND_ROWS(StandardActionCommands, kStandardActionRows);
