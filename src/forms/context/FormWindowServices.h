#pragma once

// Opening the window of a form for a language process: the application's host windows
// install the service at start-up; until then no window opens (reference 0).

#include "database/application/FormServices.h"
#include "resources/MacGeometry.h"
#include "runtime/ServiceSlot.h"
#include "runtime/windows/VQzWindowPlacement.h"

class VDBLanguageContext;
namespace ulmo {
class VPicture;
class VValueBag;
class VWindow;
} // namespace ulmo
struct VBagKeyLong;

class IFormWindowOpener {
public:
	// The window reference of a new window for the form (its title, its size), 0 when none
	// opens. The type, the positions and the restore flag are the language's.
	virtual ulmo::sLONG OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRestore) = 0;
	// A plain window on the process's stack, of the open-window command: the Mac rectangle of
	// its content, the definition code, the window kind, whether it floats, the creation
	// flags, the title and the close-box method; its reference, 0 when none opens.
	virtual ulmo::sLONG OpenLanguageWindow(VDBLanguageContext* inContext, const MacRect& inRect, int16_t inDefinitionCode, ulmo::sLONG inKind, bool inFloating, uint32_t inFlags, const ulmo::VString& inTitle, const ulmo::VString& inCloseMethod) = 0;
	// Moves a window placed after its creation (a dialog at its stored bounds) back onto the
	// screens as a new window is fitted: a place saved on a screen that is gone or larger
	// would leave it out of reach.
	virtual void FitWindowToScreen(ulmo::VWindow* inWindow) = 0;
	// Sizes a window to the placement's width and height when it has both, places it on the
	// screen by its codes and offsets and, with inFit, pulls it back onto a screen.
	virtual void PlaceWindow(ulmo::VWindow* inWindow, const VQzWindowPlacement& inPlacement, bool inFit) = 0;

protected:
	~IFormWindowOpener() = default;
};

class VNoFormWindowOpener : public IFormWindowOpener {
public:
	ulmo::sLONG OpenFormWindow(VDBLanguageContext*, VDBQzTableProxy*, const VFormInfo&, ulmo::sLONG, ulmo::sLONG, ulmo::sLONG, bool) override { return 0; }
	ulmo::sLONG OpenLanguageWindow(VDBLanguageContext*, const MacRect&, int16_t, ulmo::sLONG, bool, uint32_t, const ulmo::VString&, const ulmo::VString&) override { return 0; }
	void FitWindowToScreen(ulmo::VWindow*) override {}
	void PlaceWindow(ulmo::VWindow*, const VQzWindowPlacement&, bool) override {}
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
// All of them at once. A form the program ships (ShippedDialogForms.h) without a table is
// loaded for them once per read of its file: they are kept with what was read.
struct VFormWindowSettings {
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	int32_t fPages = 0;
	bool fFixedWidth = false;
	bool fFixedHeight = false;
	ulmo::VString fTitle;
	VFormGeometrySettings fGeometry;
};
bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, VFormWindowSettings& outSettings);

// A picture of one page of the form (0: the objects every page shares) at the form's size,
// drawn as a window shows it; false when the form does not load, the page is past the page
// count or the size is past the image limits.
bool MakeFormPagePicture(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t inPage, ulmo::VPicture& outPicture);

// --- The size limits of the form a window shows, and maximizing within them. The limits are
// content sizes under "minWidth", "maxWidth", "minHeight" and "maxHeight" (an attribute at
// its default, 0 or 32767, is left out).
extern const VBagKeyLong kFormLimitMinWidth;
extern const VBagKeyLong kFormLimitMaxWidth;
extern const VBagKeyLong kFormLimitMinHeight;
extern const VBagKeyLong kFormLimitMaxHeight;
// The limits of the form running in the window into the bag; false (bag untouched) when the
// window shows none.
bool GetFormSizeLimits(const ulmo::VWindow* inWindow, ulmo::VValueBag* ioLimits);
// True without limits, or when their maximums hold the window's content.
bool FitsFormSizeLimits(const ulmo::VWindow* inWindow, const ulmo::VValueBag* inLimits);
// True without limits, or when their maximums hold the window's whole available area.
bool MaximumSizeCoversScreen(const ulmo::VWindow* inWindow, const ulmo::VValueBag* inLimits);
// Maximizes the window: to its whole available area without limits or when they cover it;
// else to the size the limits allow within the area, grown around the window's centre and
// pushed back inside the area. The form shown in the window follows its new size. Whether
// the window was maximized.
bool MaximizeWithinFormLimits(ulmo::VWindow* inWindow, const ulmo::VValueBag* inLimits);
// A maximized window back to the frame it had, its form following; false when the window was
// not maximized.
bool RestoreFormWindow(ulmo::VWindow* inWindow);
