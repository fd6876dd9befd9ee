#pragma once

// The web server's side of opening a database (IOpeningWebServer): its settings applied,
// the web services settings read, the settings of older structure formats converted.

#include "database/opening/OpeningWebServer.h"

class VWebOpeningServices : public IOpeningWebServer {
public:
	static VWebOpeningServices& Get();

	ulmo::VError ApplySettingsAtOpen(VQzDatabase& inDatabase) override;
	void LoadServicesSettings(const ulmo::VValueBag* inSettings) override;
	void ConvertOldSettings(CPseudoResContainer* inResources, ulmo::sLONG inStructureVersion, ulmo::sLONG inDataVersion, ulmo::VValueBag* ioSettings) override;
};
