// The factories of the values and objects a remote monitor reads from the update stream.

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VProgressIndicatorValue.h"
#include "monitor/data/VServiceInfoControllers.h"
#include "monitor/data/VUserControllers.h"

using namespace ulmo;

VValueController* CreateValueController(sLONG inKind)
{
	if (inKind == VValueController_ProgressIndicator::kKind)
		return new VValueController_ProgressIndicator;
	if (inKind == VValueController_LocalTime::kKind)
		return new VValueController_LocalTime;
	if (VValueController_MachineInfoProxy::ServesKind(inKind))
		return new VValueController_MachineInfoProxy(inKind);
	if (inKind == VValueController_Memory::kKindPhysical || inKind == VValueController_Memory::kKindVirtual)
		return new VValueController_Memory(inKind);
	if (inKind == VValueController_HardDrive::kKind)
		return new VValueController_HardDrive;
	if (inKind == VValueController_Processors::kKind)
		return new VValueController_Processors;
	if (inKind == VValueController_Network::kKind)
		return new VValueController_Network;
	if (VValueController_DatabaseInfoProxy::ServesKind(inKind))
		return new VValueController_DatabaseInfoProxy(inKind);
	if (VValueController_WebServerProxy::ServesKind(inKind))
		return new VValueController_WebServerProxy(inKind);
	if (inKind == VValueController_WebServicesServerProxy::kKind)
		return new VValueController_WebServicesServerProxy;
	if (VValueController_MaintenanceInfoProxy::ServesKind(inKind))
		return new VValueController_MaintenanceInfoProxy(inKind);
	if (VValueController_UserProxy::ServesKind(inKind))
		return new VValueController_UserProxy(inKind);
	if (VValueController_ProcessProxy::ServesKind(inKind))
		return new VValueController_ProcessProxy(inKind);
	if (VValueController_ConsoleProxy::ServesKind(inKind))
		return new VValueController_ConsoleProxy(inKind);
	return nullptr;
}

VObjectController* CreateObjectController(sLONG inKind)
{
	if (inKind == VObjectController::kKindUser)
		return new VObjectController_User;
	if (inKind == VObjectController::kKindProcess)
		return new VObjectController_Process;
	if (inKind == VObjectController::kKindConsole)
		return new VObjectController_Console;
	return nullptr;
}
