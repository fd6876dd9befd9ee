#include "forms/entry/StandardCommandStates.h"

#include "forms/actions/VQzUIState.h"
#include "forms/entry/saisierec.h"

#include "platform/base/VString.h"

QZ_DEFINE_SERVICE_SLOT(IStandardCommandStates, VNoStandardCommandStates, StandardCommandStatesSlot);

bool IsStandardCommandEnabled(const ulmo::VString& inAction)
{
	const uint32_t code = StandardActionCommandCode(inAction);
	return code != 0 && StandardCommandStatesSlot().Get().IsCommandEnabled(code);
}

void SyncStandardCommandStates(const VQzActionUIStateCollection& inCollection)
{
	IStandardCommandStates& states = StandardCommandStatesSlot().Get();
	for (const VQzActionUIState& state : inCollection)
		if (const uint32_t code = StandardActionCommandCode(state.GetName()); code != 0)
			states.SetCommandEnabled(code, state.GetUIState().IsEnabled());
}
