#pragma once

// What opening a database asks of the web server: the structure's web settings applied (the
// server itself starts later, in the database-opened sequence, when they say so), its web
// services settings read, and the web settings an older structure format kept as resources
// or under older keys converted. The web area installs its implementation at start-up; until
// then a database opens with no web server: nothing is applied, read or converted.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

namespace ulmo {
class VValueBag;
}
class CPseudoResContainer;
class VQzDatabase;

class IOpeningWebServer {
public:
	virtual ~IOpeningWebServer() = default;
	virtual ulmo::VError ApplySettingsAtOpen(VQzDatabase& inDatabase) = 0;
	virtual void LoadServicesSettings(const ulmo::VValueBag* inSettings) = 0;
	// The old log settings, then the keys whose meaning changed, into ioSettings.
	virtual void ConvertOldSettings(CPseudoResContainer* inResources, ulmo::sLONG inStructureVersion, ulmo::sLONG inDataVersion, ulmo::VValueBag* ioSettings) = 0;
};

class VNoOpeningWebServer : public IOpeningWebServer {
public:
	ulmo::VError ApplySettingsAtOpen(VQzDatabase&) override { return ulmo::VE_OK; }
	void LoadServicesSettings(const ulmo::VValueBag*) override {}
	void ConvertOldSettings(CPseudoResContainer*, ulmo::sLONG, ulmo::sLONG, ulmo::VValueBag*) override {}
};

VServiceSlot<IOpeningWebServer>& OpeningWebServerSlot();
