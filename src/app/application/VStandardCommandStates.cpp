#include "app/application/VStandardCommandStates.h"

#include "app/application/VQzApplication.h"
#include "forms/menus/ProcessMenuBars.h"

using namespace ulmo;

namespace {

VQzApplication* CommandStatesApplication() { return dynamic_cast<VQzApplication*>(VQzCoreApplication::Get()); }

} // namespace

bool VStandardCommandStates::IsCommandEnabled(uint32_t inCode)
{
	VQzApplication* application = CommandStatesApplication();
	const sLONG command = application ? application->GetStandardCommandMenuItem(OsType(inCode)) : 0;
	return command != 0 && ::IsCommandEnabled(command);
}

void VStandardCommandStates::SetCommandEnabled(uint32_t inCode, bool inEnable)
{
	bool handled = false;
	if (VQzApplication* application = CommandStatesApplication())
		application->SetStandardCommandState(OsType(inCode), inEnable, handled);
}
