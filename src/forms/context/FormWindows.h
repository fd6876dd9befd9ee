#pragma once

// Opening the window of a form for a language process: the application's host windows
// install the service at start-up; until then no window opens (reference 0).

#include "database/application/FormServices.h"
#include "runtime/ServiceSlot.h"

class VDBLanguageContext;

class IFormWindowOpener {
public:
	// The window reference of a new window for the form (its title, its size), 0 when none
	// opens. The type, the positions and the restore flag are the language's.
	virtual ulmo::sLONG OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRestore) = 0;

protected:
	~IFormWindowOpener() = default;
};

class VNoFormWindowOpener : public IFormWindowOpener {
public:
	ulmo::sLONG OpenFormWindow(VDBLanguageContext*, VDBQzTableProxy*, const VFormInfo&, ulmo::sLONG, ulmo::sLONG, ulmo::sLONG, bool) override { return 0; }
};

VServiceSlot<IFormWindowOpener>& FormWindowOpenerSlot();

// The size a form's size settings give (the largest over its pages) and its window title, by
// loading it into a form context of the language context; false when it does not load.
bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, ulmo::VString* outTitle);
