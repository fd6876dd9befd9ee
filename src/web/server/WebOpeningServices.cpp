/*
 * Forwards the steps of opening a database to the web server's functions through one shared
 * object; it keeps no state of its own.
 */
#include "web/server/WebOpeningServices.h"

#include "web/server/VWebServer.h"
#include "web/server/WebServerState.h"
#include "web/server/WebSettingsConversion.h"
#include "web/soap/VProcInfoManager.h"

using namespace ulmo;

VWebOpeningServices& VWebOpeningServices::Get()
{
	// Built at the first call and kept until the program ends, so callers may hold the reference.
	static VWebOpeningServices services;
	return services;
}

VError VWebOpeningServices::ApplySettingsAtOpen(VQzDatabase& inDatabase)
{
	// The methods offered as web services, for the SOAP server.
	VProcInfoManager::CreatePublishedMethodRegistry(&inDatabase);
	// Only this step's error is returned.
	return ApplyWebSettingsAtOpen(inDatabase);
}

void VWebOpeningServices::LoadServicesSettings(const VValueBag* inSettings)
{
	LoadWebServicesSettings(inSettings);
}

void VWebOpeningServices::ConvertOldSettings(CPseudoResContainer* inResources, sLONG inStructureVersion, sLONG inDataVersion, VValueBag* ioSettings)
{
	ConvertOldWebLogSettings(inResources, inStructureVersion, inDataVersion, ioSettings);
	ConvertOldWebSettings(inResources, inStructureVersion, inDataVersion, ioSettings);
}
