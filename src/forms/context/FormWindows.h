#pragma once

// Opening the window of a form for a language process: the application's host windows
// install the service at start-up; until then no window opens (reference 0).

#include "database/application/FormServices.h"
#include "resources/MacGeometry.h"
#include "runtime/ServiceSlot.h"

class VDBLanguageContext;
namespace ulmo {
class VPicture;
}

class IFormWindowOpener {
public:
	// The window reference of a new window for the form (its title, its size), 0 when none
	// opens. The type, the positions and the restore flag are the language's.
	virtual ulmo::sLONG OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRestore) = 0;
	// A plain window on the process's stack, of the open-window command: the Mac rectangle of
	// its content, the definition code, the window kind, whether it floats, the creation
	// flags, the title and the close-box method; its reference, 0 when none opens.
	virtual ulmo::sLONG OpenLanguageWindow(VDBLanguageContext* inContext, const MacRect& inRect, int16_t inDefinitionCode, ulmo::sLONG inKind, bool inFloating, uint32_t inFlags, const ulmo::VString& inTitle, const ulmo::VString& inCloseMethod) = 0;

protected:
	~IFormWindowOpener() = default;
};

class VNoFormWindowOpener : public IFormWindowOpener {
public:
	ulmo::sLONG OpenFormWindow(VDBLanguageContext*, VDBQzTableProxy*, const VFormInfo&, ulmo::sLONG, ulmo::sLONG, ulmo::sLONG, bool) override { return 0; }
	ulmo::sLONG OpenLanguageWindow(VDBLanguageContext*, const MacRect&, int16_t, ulmo::sLONG, bool, uint32_t, const ulmo::VString&, const ulmo::VString&) override { return 0; }
};

VServiceSlot<IFormWindowOpener>& FormWindowOpenerSlot();

// The size a form's size settings give (the largest over its pages) and its window title, by
// loading it into a form context of the language context; false when it does not load.
bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, ulmo::VString* outTitle);
// What a form window's geometry memory needs of the form besides: its memorize-geometry flag
// and the stamp its geometry files carry.
struct VFormGeometrySettings {
	bool fMemorizeGeometry = false;
	ulmo::uLONG fGeometryStamp = 0;
};
bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, ulmo::VString* outTitle, VFormGeometrySettings* outGeometry);

// A picture of one page of the form (0: the objects every page shares) at the form's size,
// drawn as a window shows it; false when the form does not load, the page is past the page
// count or the size is past the image limits.
bool MakeFormPagePicture(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t inPage, ulmo::VPicture& outPicture);
