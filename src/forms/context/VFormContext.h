#pragma once

// A running form: the form record loaded from a form's information, one runtime object per
// object description of every page, the current page and its object list (page 0's objects
// followed by the page's own), the form method, the table's record state, the scroll extent
// and the timer. Form events reach the objects' and the form's methods in a fixed order.
// A context belongs to its language process and runs its methods in its language context.

#include "database/application/FormServices.h"
#include "forms/actions/IQzActionHandler.h"
#include "forms/objects/VFormObject.h"
#include "forms/context/VFormScroller.h"
#include "forms/descriptions/VFormGeometry.h"

#include "platform/base/IWatchable.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VRegion.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPseudoResContainer;
class VDBBaseContext;
class VFormListContext;
class DialQzRec;
class VCurrentForm;
class VDBLanguageContext;
class VDBTableContext;
class VFOLinkManager;
class VFormComposition;
class VQzDatabase;
class VTabOrderManager;
class saisierec;
struct LanguageValue;
namespace ulmo {
class VCollator;
class VFrame;
class VGraphicContext;
class VJSONObject;
struct VPaneEvent;
class VPicture;
class VUUID;
class VWindow;
} // namespace ulmo

// Which objects a draw takes; null takes every object.
using VFormObjectFilter = std::function<bool(const VFormObject&)>;

// Description flags of the object marks (the header's flag byte).
constexpr uint8_t kRecordFlagMarkBlue = 0x08;
constexpr uint8_t kRecordFlagMarkRed = 0x10;

// One method a context ran: the object's name (empty for the form method), the event and
// the method's result.
struct FormMethodRun {
	ulmo::VString fObject;
	int32_t fEvent = 0;
	int32_t fResult = 0;
};

class VFormContext : public ulmo::IWatchable_Base, public IQzActionHandler {
public:
	VFormContext(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable, bool inIsList);
	virtual ~VFormContext();
	VFormContext(const VFormContext&) = delete;
	VFormContext& operator=(const VFormContext&) = delete;

	// --- Loading
	// Loads the form once (later calls only refresh the current list): its record, one
	// object per description, the method when asked. Whether there is a current list.
	bool LoadForm(const VFormInfo& inForm, const ulmo::VString& inVariantName, bool inResolveInheritance, bool inWithMethod, int32_t inObjectFlag);
	// The form the reference designates, loaded with the reference's form name as the variant
	// name; false, nothing changed, when it designates none.
	bool LoadFormByReference(const VCurrentForm& inReference, bool inResolveInheritance, bool inWithMethod, int32_t inObjectFlag);
	// Builds the form again from its information, with new objects (flag 0) and a new tab
	// order; without a record the context is left without form. Whether there is a current
	// list; false for a context that has no form.
	bool ReloadForm();
	// Without a form yet: the form record built from the layout the resources hold
	// (BuildFormFromLayout), its objects made (flag 0), with an empty form information.
	// Whether a form is loaded.
	bool LoadFormFromLayout(CPseudoResContainer* inResources);
	// Links the object's description (in no chain yet) into a page of the form: first of the
	// object's page (kLinkFirst), right after another object's description in that object's
	// page, or after the last of the object's page (null). The object takes the page used; the
	// current list is rebuilt. False without a form or a page of that number.
	static inline VFormObject* const kLinkFirst = reinterpret_cast<VFormObject*>(~uintptr_t(0));
	bool LinkObjectDescription(VFormObject* inObject, VFormObject* inAfter);
	// The context's own file-system roots ("form": the loaded form's folder), the others its
	// database's.
	ulmo::VFileSystemNamespace* GetFileSystemNamespace() const { return fFileSystems.Get(); }
	// The variant the form was loaded with (0: the form itself).
	ulmo::sLONG GetVariantID() const { return fVariantID; }
	const ulmo::VString& GetVariantName() const { return fVariantName; }
	bool HasForm() const { return fForm != nullptr; }
	MemHandle GetFormRecord() const { return fForm; }
	const VFormInfo& GetFormInfo() const { return fFormInfo; }
	int32_t GetPageCount() const;
	int32_t GetCurrentPage() const { return fCurrentPage; }
	// Nothing when already current; else the page's object list becomes current.
	void SetCurrentPage(int32_t inPage);
	// Every object is given the table's record state.
	void InitObjects();
	// Once at a time: every object's data source lets its frame go and the object takes the
	// record state again; then the extent when it is outdated.
	void UpdateObjects();
	// The object's source evaluates again at its next read, for the record current now; a
	// field's (read from the record each time) and a list box's (which follows its arrays'
	// change counts) are left alone.
	static void RereadForCurrentRecord(VFormObject& ioObject);
	int32_t GetTableRecordState() const;

	// The context as a list form's context; null for another kind.
	VFormListContext* AsListContext();
	// The language context's database context and its table contexts (made when missing);
	// null without a database context.
	VDBBaseContext* GetDatabaseContext() const;
	VDBTableContext* GetTableContextOf(VDBQzTableProxy* inTable) const;
	VDBTableContext* GetTableContextByNumber(ulmo::sWORD inTable) const;
	// The table number of the form's table context (a subtable's parent table), 0 without
	// one; whether that table context is a subtable's.
	ulmo::sWORD GetFormTableNumber() const;
	bool IsSubtableForm() const;
	// The form's data object: null puts a new empty object in its place; another one is
	// retained in place of the old.
	void SetFormData(ulmo::VJSONObject* inData);
	ulmo::VJSONObject* GetFormData() const { return fFormData.Get(); }
	// The form method's identifier (0: none, or the form was loaded without it).
	ulmo::sLONG GetFormMethod() const { return fFormMethod; }
	// The record of a dialog built as a form; none for a form context of its own.
	virtual DialQzRec* GetDialQzRec() const { return nullptr; }

	// --- Watched by the debugger's explorer: "nb page", "Current Page", "Is DialQz", "Is List"
	// after the class's heading, kind 501.
	static constexpr ulmo::sLONG kFormContextWatchKind = 501;
	ulmo::sLONG GetWatchablePropertyCount() const override { return 5; }
	void GetWatchablePropertyName(ulmo::sLONG inIndex, ulmo::VString& outName) const override;
	void GetWatchablePropertyValue(ulmo::sLONG inIndex, ulmo::IWatchValueSink& ioSink) const override;
	ulmo::sLONG GetWatchKind() const override { return kFormContextWatchKind; }

	// --- Standard actions: every object shows its action and follows its state; the states
	// asked are the current object's; the parent is the enclosing form's (none at top level).
	void CollectActions(VQzActionUIStateCollection& ioCollection) override;
	bool ApplyActionStates(const VQzActionUIStateCollection& inCollection) override;
	bool HandleAction(const ulmo::VString& inAction) override;
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	IQzActionHandler* GetParentActionHandler() override;

	// --- Objects
	// Every object of the form, page by page from page 0, in chain order.
	std::vector<VFormObject*> GetAllObjects() const;
	// The current list: page 0's objects, then the current page's.
	std::vector<VFormObject*> GetCurrentObjects() const;
	// The same into a vector whose storage is kept (the draws' list).
	void CollectCurrentObjects(std::vector<VFormObject*>& outObjects) const;
	// The objects of the current list that check a bound variable (the subforms), in its
	// order; whether the list ends with one.
	std::vector<VFormObject*> GetCurrentSubforms(bool* outLastIsSubform) const;
	// An object of the context is made or goes: the current list is walked again.
	void NoteObjectsChanged() { ++fObjectsStamp; }
	VFormObject* GetObjectOf(MemHandle inDescription) const;
	// Whether some object of the form (all pages) is a plug-in area, or the form a subform
	// shows contains one.
	bool ContainsPluginArea() const;
	// The first object (all pages) whose identifier is that one; null when none.
	VFormObject* FindObjectByUUID(const ulmo::VUUID& inID) const;
	// The first object (all pages) whose name matches ("@" any run).
	VFormObject* FindReferencedFormObject(const ulmo::VString& inName) const;
	// The last object of the current list that is shown and holds the point (and takes the
	// focus when asked): the one drawn last.
	VFormObject* TopmostObjectAt(int16_t inX, int16_t inY, bool inEnterableOnly) const;
	// The click target at the point (form coordinates): the topmost shown object holding it
	// that takes clicks (active objects but sub-kind 7 ones without a splitter action or
	// options 0x38, subforms, the area kinds). A list subform hands the question to its list
	// (outRow its row), and is the answer itself when the list finds none. Answers 0.
	int32_t FindClickTargetAt(int16_t inX, int16_t inY, bool inEnterableOnly, VFormObject** outObject, int32_t* outRow) const;
	// Whether the topmost enterable object at the point (inside a list subform: the list's)
	// accepts the focus for a click; false when there is none.
	bool AcceptsFocusAt(int16_t inX, int16_t inY) const;
	// Whether some shown object of the current list holds the point.
	bool HasObjectAt(int16_t inX, int16_t inY) const;
	// Whether the object of the description accepts the focus for the cause (1 a click);
	// false for a null description.
	bool DescriptionAcceptsFocus(MemHandle inDescription, int32_t inCause) const;
	// The current list walked: the description after (before) one, the first (last) for
	// null; with inWrap the walk goes round, except from the first description to itself.
	MemHandle NextDescription(MemHandle inDescription, bool inWrap) const;
	MemHandle PreviousDescription(MemHandle inDescription, bool inWrap) const;
	// The object after the given one (the first for null), null at the end; the object before
	// it (the last for null), round to the last with inWrap.
	VFormObject* NextObject(VFormObject* inObject) const;
	VFormObject* PreviousObject(VFormObject* inObject, bool inWrap) const;
	// The drop interface of the topmost object at the point (window coordinates) that may be
	// entered; null when there is none.
	ulmo::IDropable* GetDropableAt(int16_t inX, int16_t inY) const;
	// The first shown active object of the current list whose shortcut is the key.
	VFormObject* FindObjectByShortcut(const ulmo::VString& inKey, uint16_t inModifiers) const;
	// ... whose shortcut is the named key of the code.
	VFormObject* FindObjectByShortcutCode(int32_t inCode, uint16_t inModifiers) const;
	// The tab order of the current page: the manager's entries that take the focus, from the
	// first one round to the last.
	std::vector<VFormObject*> GetTabOrder() const;
	// The tab order manager's entry of the current page after (before) a description: the
	// first (last) one without a description; inWrap goes round the ring. Null when none.
	MemHandle NextInTabOrder(MemHandle inDescription, bool inWrap) const;
	MemHandle PreviousInTabOrder(MemHandle inDescription, bool inWrap) const;
	// The same for objects: the object of the entry found.
	VFormObject* NextTabObject(VFormObject* inObject, bool inWrap = false) const;
	VFormObject* PreviousTabObject(VFormObject* inObject, bool inWrap = false) const;
	// The tab order of every page, made with the context.
	VTabOrderManager& GetTabOrderManager() const { return *fTabOrder; }
	// The data-entry context running the form, else the one of the enclosing form (a list
	// subform's is the outer form's); null for an outermost form without one.
	saisierec* GetSaisierec() const;
	// The data-entry context of this form itself; null inside a subform.
	saisierec* GetOwnSaisierec() const { return fSaisierec; }
	void SetSaisierec(saisierec* inEntry) { fSaisierec = inEntry; }
	// The process that made the context; the resource number of the form loaded.
	ulmo::sLONG GetProcessNumber() const { return fProcessNumber; }
	int16_t GetFormResourceNumber() const { return fFormResourceNumber; }
	// --- Kind questions. Whether an action of the kind may go on once the row editing it
	// needs has ended (list kinds end it for kind 1): true.
	virtual bool EndRowEditingBefore(int32_t inKind)
	{
		(void)inKind;
		return true;
	}
	// Whether the context shows a record display; false.
	virtual bool IsRecordDisplay() const { return false; }
	// Not a dialog, the main frame laid out right to left, the form not kept left to right.
	bool IsRightToLeft() const;
	// The width of the window whose content is laid out right to left (its layout style bit)
	// when this outermost context, not a list form's, shows in it, else 0. The objects then take the mirrored
	// places of theirs, each drawn as it is (its text readable), and their text aligned left
	// shows aligned right and the other way round.
	int32_t GetMirrorWidth() const;
	bool IsMirroredInWindow() const { return GetMirrorWidth() > 0; }
	// A horizontal alignment code as a mirrored window shows it: left (8) and right (9)
	// swapped, any other as it is.
	static int32_t MirrorAlignment(int32_t inAlignment) { return inAlignment == 8 ? 9 : inAlignment == 9 ? 8 : inAlignment; }
	// --- Enclosing form. The subform object that shows this context inside an outer form
	// (a list subform's list); null for an outermost form.
	virtual VFormObject* GetEnclosingObject() const;
	// The context that owns the enclosing object; null without one.
	VFormContext* GetEnclosingContext() const;
	// The outermost context's data-entry window: active (the active managed window), focused
	// (the window server's focus window); true without data-entry context or window.
	bool IsOutermostWindowActive() const;
	bool IsOutermostWindowFocused() const;
	// The context of that serial: this one, or none (no subform contexts yet).
	VFormContext* FindContextBySerial(int32_t inSerial) { return inSerial == fSerial ? this : nullptr; }

	// A copy of the source object under the new name (false, nothing changed, when an object
	// has that name), on the data source and in the rectangle given (null: the source's).
	// In the tab order and the page's chain after the object of inAfterName, first for
	// ";FirstObject", at the end for an empty name (or one no object has); activated when it
	// can be drawn, then its onLoad method. Whether an object was made.
	bool DuplicateObject(VFormObject* inSource, const ulmo::VString& inNewName, VDataSource* inDataSource, const ulmo::VString& inAfterName, const MacRect* inRect);
	// base with its trailing digits taken as the start n: base n+1, n+2, ... the first that no
	// object has; empty for an empty base.
	ulmo::VString MakeUniqueObjectName(const ulmo::VString& inBase) const;
	// The number stored for the base plus 1 (1 for a new base, stored); the caller stores the
	// number it uses.
	int32_t GetNextNameSuffix(const ulmo::VString& inBase);
	void SetNameSuffix(const ulmo::VString& inBase, int32_t inNumber) { fNameSuffixes[inBase] = inNumber; }
	// The form's unnamed variables, named by the stem's counter; the context keeps their values
	// for its lifetime.
	static constexpr const char* kDynamicVariableStem = "_dynamic_var_";
	int32_t GetDynamicVariableCount() const { return int32_t(fDynamicVariables.size()); }
	// The value of the dynamic variable of that name; null when there is none.
	LanguageValue* FindDynamicVariable(const ulmo::VString& inName) const;
	// The list settings of a list form (break and header levels, the marker block), copied from
	// the form's information at load when the context is a list; the first four markers ordered.
	const int16_t* GetListMarkers() const { return fListMarkers; }
	// The numbers of break levels and of header levels.
	const int16_t* GetListLevels() const { return fListLevels; }
	// Orders the list markers after the form loads; kinds of list add their own rules.
	virtual void AdjustListSettings();

	// --- Events
	// The form method for the event; 0 without one or while methods are suspended.
	int32_t ExecuteFormMethod(int32_t inEvent);
	// Over the current list, each object's method for the event, up to the first non-zero
	// result.
	int32_t CallObjectMethods(int32_t inEvent);
	// The same over the objects of the current list whose description's top and bottom meet
	// the band from inTop to inBottom (a band of a printed form).
	int32_t CallObjectMethodsInBand(int32_t inEvent, int32_t inTop, int32_t inBottom);
	// Every object of the current list checks its bound-variable change; the last one's
	// answer, outRan whether any ran an event.
	int32_t CheckBoundVariableChanges(bool& outRan);
	// The subform object checks its data change, and while it ran an event so does the
	// subform that encloses its form, up: the first non-zero method result, else 0.
	int32_t NotifyEnclosingSubforms(VFormObject* inSubform);
	// Every object of every page while the result is 0, then the form method while it is
	// still 0; nothing when the form's event mask lacks the event.
	int32_t CallFormEventMethods(int32_t inEvent);
	void SetMethodsSuspended(bool inSuspended) { fMethodsSuspended = inSuspended; }
	bool AreMethodsAllowed() const { return !fMethodsSuspended; }
	// Runs a method by id for the event in the context's language context (the event is the
	// one the method reads as the current form event); its result.
	int32_t RunMethod(ulmo::sLONG inMethodID, int32_t inEvent, const ulmo::VString& inObjectName);
	const std::vector<FormMethodRun>& GetMethodRuns() const { return fMethodRuns; }

	// --- Geometry
	// The form's size by its size settings, the largest over its pages (each measured with
	// page 0's objects), less the bars' thickness of an outermost form.
	virtual void GetContentExtent(int32_t& outWidth, int32_t& outHeight);
	int32_t UpdateExtent(bool inForce);
	void MarkExtentChanged() { ++fExtentWanted; }
	bool IsExtentOutdated() const { return fExtentStamp != fExtentWanted; }
	int32_t GetContentWidth() const { return fContentWidth; }
	int32_t GetContentHeight() const { return fContentHeight; }
	// 0 for a negative value.
	void SetContentWidth(int32_t inWidth) { fContentWidth = std::max(inWidth, 0); }
	void SetContentHeight(int32_t inHeight) { fContentHeight = std::max(inHeight, 0); }
	// The scroller's steps: a line of 10 pixels (list kinds: a row), a page of the form
	// frame's width or height.
	virtual int32_t GetHorizontalLineStep() const { return 10; }
	virtual int32_t GetVerticalLineStep() const { return 10; }
	int32_t GetHorizontalPageStep() const;
	int32_t GetVerticalPageStep() const;
	// The thickness of the scroller's bar in that direction; 0 without one (windows carry no
	// scroll bars of their own).
	int32_t GetVerticalBarThickness() const;
	int32_t GetHorizontalBarThickness() const;
	void SetWindowSize(int16_t inWidth, int16_t inHeight);
	void SetWindowWidth(int16_t inWidth) { fWindowWidth = inWidth; }
	void SetWindowHeight(int16_t inHeight) { fWindowHeight = inHeight; }
	// The form area's size; with inWithBars each bar's thickness added where the scroller
	// shows it (both without scroller).
	void GetWindowSize(int32_t& outWidth, int32_t& outHeight, bool inWithBars) const;
	// The area the content scrolls in, for the axes asked: the form frame.
	virtual MacRect GetContentRect(bool inHorizontal, bool inVertical) const;
	int32_t GetMaxScrollX() const;
	int32_t GetMaxScrollY() const;
	// The position kept between 0 and the maximum; whether it changed. With inRedraw a pending
	// update of the window is drawn first; with inUpdateScroller the scroller's bar follows.
	// Vertically, every object of the current list drops its cached values first.
	bool ScrollHorizontallyTo(int32_t inX, bool inUpdateScroller = true, bool inRedraw = false);
	bool ScrollVerticallyTo(int32_t inY, bool inUpdateScroller = true, bool inRedraw = false);
	// The content moved by (dx, dy): each object of the current list is told, the content is
	// invalidated on the axes that moved; with inRedraw, UpdateNow's answer (else false).
	virtual bool ScrollContentBy(int32_t inDX, int32_t inDY, bool inRedraw);
	// The event's global point in the local coordinates of the context's window (the point as
	// it is without a window).
	ulmo::VPoint GetLocalMousePosition(const ulmo::VPaneEvent& inEvent) const;
	ulmo::VPoint GetLocalWheelPosition(const ulmo::VPaneEvent& inEvent) const;
	int32_t GetScrollX() const { return fScrollX; }
	int32_t GetScrollY() const { return fScrollY; }
	// The form area: at the origin, of the window size. An enclosed context is placed by its
	// kind in its enclosing form's coordinates.
	MacRect GetFormFrameRect() const;
	void SetOrigin(int16_t inX, int16_t inY);
	// Form coordinates to window coordinates and back, by the frame and the scroll position.
	MacRect ConvertRectToWindow(const MacRect& inRect) const;
	virtual void ConvertPointFromWindow(int16_t& ioX, int16_t& ioY) const;
	// Scrolls the least that shows the rectangle (form coordinates), with a margin of 10
	// pixels on an axis where it is smaller than the frame; whether anything scrolled.
	bool ScrollToShow(const MacRect& inRect);
	// The bar modes (0 by default; 1 by the form's option byte; 3 also needs the dialog
	// window not maximized); whether the bar of the direction is hidden.
	void SetScrollBarModes(uint8_t inHorizontal, uint8_t inVertical);
	bool IsScrollBarHidden(bool inHorizontal) const;
	// The form record's scroll-bar option byte (0 without form).
	uint8_t GetFormScrollBarOption() const;
	void SetScroller(VFormScroller* inScroller);
	VFormScroller* GetScroller() const { return fScroller.Get(); }

	// --- Memorized geometry (FormWindowGeometry.cpp). The geometry is retained (null drops
	// it); a loaded form takes it at once, else when it loads: the size rules into its header,
	// the page shown (1 when outside the form's pages) and each object's member (rectangle,
	// hidden state, memorized value).
	void SetGeometry(VFormGeometry* inGeometry);
	VFormGeometry* GetGeometry() const { return fGeometry.Get(); }
	// Whether the window's closing saves the geometry.
	void SetSavesGeometry(bool inSaves) { fSavesGeometry = inSaves; }
	bool SavesGeometry() const { return fSavesGeometry; }

	// --- Timer (ticks of 1/60 s; 0 none, -1 due at every check)
	void SetTimerPeriod(int32_t inTicks) { fTimerPeriod = inTicks; }
	int32_t GetTimerPeriod() const { return fTimerPeriod; }
	bool PeekTimerDue(uint32_t inTick) const;
	bool IsTimerDue(uint32_t inTick);
	void SetLastTimerTick(uint32_t inTick) { fLastTimerTick = inTick; }

	// --- Drawing (VFormContext_drawing.cpp). Regions and rectangles are in window
	// coordinates; objects draw in form coordinates, so the contexts are moved by the frame
	// and the scroll position while they draw.
	// The first pass draws the background and every object but the overlays (left out of the
	// region), through the composition when there is one; the second draws the overlays.
	virtual void Draw(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion);
	void DrawPass(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion, bool inClip);
	void DrawObjects(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion, ulmo::sLONG inDrawFlag, const VFormObjectFilter* inFilter, bool inClip);
	void DrawObjectsInRect(ulmo::VGraphicContext* inContext, const MacRect& inRect, ulmo::sLONG inDrawFlag, const VFormObjectFilter* inFilter, bool inClip);
	// The form's painter fills the rectangle; with clip, the overlays are left out.
	void DrawBackground(ulmo::VGraphicContext* inContext, const MacRect& inRect, bool inClip, bool inErase);
	bool IsDrawingAbove() const { return fDrawingAbove; }
	void SetNoBackground(bool inNone) { fNoBackground = inNone; }
	// The union of the overlay objects' window rectangles (kept as the object region).
	const ulmo::VRegion& GetOverlayRegion(bool inIncludeWebAreas);
	const ulmo::VRegion& GetObjectRegion() const { return fObjectRegion; }
	bool GetPluginAreasRegion(ulmo::VRegion& outRegion, bool inSkipOptioned, bool inIncludeOverlays) const;
	bool GetWebAreasRegion(ulmo::VRegion& outRegion) const;
	// Takes the window's size grip out of the region (window coordinates).
	void ExcludeSizeGrip(ulmo::VRegion& ioRegion) const;
	// Marked objects (flags 0x08 blue, 0x10 red) filled where they meet the rectangle, else
	// pointed at by a line inside it.
	void DrawObjectMarks(ulmo::VGraphicContext* inContext, const MacRect& inRect);
	void ClearObjectMarks(bool inEntering);
	int32_t GetMarkNesting() const { return fMarkNesting; }
	// A drawing context set from outside (not owned): it stays until released.
	void SetDrawingContext(ulmo::VGraphicContext* inContext) { fDrawingContext = inContext; }
	void BeginDrawingContext(ulmo::VGraphicContext* inContext);
	void EndDrawingContext();
	void ReleaseDrawingContext() { fDrawingContext = nullptr; }
	// The outermost context's drawing context; null when none is set.
	ulmo::VGraphicContext* GetSetDrawingContext() const;
	// The drawing context set (not owned: outMade stays empty); without one, a new metrics
	// context (owned by outMade).
	ulmo::VGraphicContext* GetDrawingContext(std::unique_ptr<ulmo::VGraphicContext>& outMade) const;
	// The data-entry context's picture of the form; null while a drawing context is set, or
	// without a data-entry context.
	std::unique_ptr<ulmo::VPicture> GetPictureUnlessDrawing();
	// Saves the clip and narrows it to the region; false for a null context.
	static bool ClipGraphicContext(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion);
	static void RestoreGraphicContextClip(ulmo::VGraphicContext* inContext);
	// The window's disable count, around a draw of the data-entry context.
	void AdjustContextWindowDisableCount(bool inRemove);
	int32_t GetWindowDisableCount() const { return fWindowDisableCount; }
	// The window the form shows in: the data-entry context's, else the enclosing context's;
	// null when none.
	ulmo::VWindow* GetWindow() const;
	// The view the form shows in: the data-entry context's content view, else the enclosing
	// context's; null when none.
	ulmo::VFrame* GetView() const;
	// Invalidation in window coordinates: into the data-entry context's window, else forwarded
	// to the enclosing context (an enclosed context's rectangles converted by it); nothing
	// without either. InvalidateAll takes the frame with the scroller's visible bars.
	virtual void InvalidateAll();
	void InvalidateContent(bool inHorizontal, bool inVertical);
	void InvalidateRect(const MacRect& inRect);
	void InvalidateRegion(const ulmo::VRegion& inRegion);
	// Pending updates drawn at once, by the data-entry context or the enclosing one; false.
	bool UpdateNow();
	// The composition a form on screen draws through; made once, deleted with the context.
	VFormComposition* PrepareComposition(bool inUseBackBuffer);
	VFormComposition* GetComposition() const { return fComposition.get(); }
	// The current list, taken once for a whole draw.
	const std::vector<VFormObject*>& GetDrawList();

	// --- Growth (FormObjectMoves.cpp): the objects of a page follow its area growing by the
	// amount at the position (form coordinates), by their sizing modes.
	void ApplyHorizontalGrowth(int32_t inX, int32_t inPage, int32_t inAmount, const VFormObjectFilter* inFilter, int32_t inOption);
	void ApplyVerticalGrowth(int32_t inY, int32_t inPage, int32_t inAmount, int32_t inOption);
	// A list box asks for the amount more room at its far edge (the position): taller than wide
	// it grows sideways, else downwards (never in a list context); the amount is cut to the
	// form's room and the objects in the way, then the objects after it are pushed.
	void GrowListBox(VFormObject* inListBox, int32_t inPosition, int32_t inAmount);
	// The objects after the band of the object from the position on (a splitter's whole
	// rectangle; a list box's far edge) follow it by the amount, and those lying inside the band
	// move with it; cut so that the band stays within the limit. The extent is refreshed.
	void PushObjectsAfter(int32_t inLimit, VFormObject* inListBox, bool inHorizontalAxis, int32_t inPosition, int32_t inAmount);
	// The objects of the current list, then unless the band's object is one of page 0 those of
	// every other page, follow the band by the amount on the sides the flags name. Only a
	// splitter takes the objects before it along.
	void ShiftObjectsOfPages(VFormObject* inListBox, bool inHorizontalAxis, int32_t inPosition, int32_t inAmount, bool inMoveBefore, bool inMoveAfter);

	// --- List box links (VFOLinkManager.cpp): one manager per key, owned by the context.
	// The manager of the key, made and appended when there is none.
	VFOLinkManager* GetLinkManager(int32_t inKey);
	VFOLinkManager* FindLinkManager(int32_t inKey) const;
	// Every manager's list boxes synchronised, in order.
	void SyncAllLinks();
	const std::vector<std::unique_ptr<VFOLinkManager>>& GetLinkManagers() const { return fLinkManagers; }

	int32_t GetSerial() const { return fSerial; }
	bool IsList() const { return fIsList; }
	// Query mode (set before the form loads): the objects bound to a field of the form's table
	// take a criterion for it (VDataSource_field_qbe) instead of the record's value.
	void SetQueryMode(bool inQueryMode) { fQueryMode = inQueryMode; }
	bool IsQueryMode() const { return fQueryMode; }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
	VDBQzTableProxy* GetTable() const { return fTable; }
	VDBTableContext* GetTableContext() const { return fTableContext; }

protected:
	void SetListMarker(int32_t inIndex, int16_t inValue) { fListMarkers[inIndex] = inValue; }

private:
	void CreateFormObjects(int32_t inObjectFlag);
	void CreateFormObject(MemHandle inDescription, int32_t inPage, int32_t inObjectFlag);
	VDataSource* MakeDataSource(MemHandle inDescription);
	void ForEachDescription(int32_t inPage, const std::function<void(MemHandle)>& inVisit) const;
	// The form size the settings give for an object list.
	void ComputeListSize(MemHandle inFirst, int32_t& outWidth, int32_t& outHeight) const;
	void ApplyGeometry();

	VQzDatabase* fDatabase;
	VDBLanguageContext* fLanguageContext;
	VDBQzTableProxy* fTable;
	VDBTableContext* fTableContext = nullptr; // retained
	ulmo::VRefPtr<ulmo::VFileSystemNamespace> fFileSystems;
	ulmo::VRefPtr<ulmo::VJSONObject> fFormData;
	bool fIsList;
	bool fQueryMode = false;
	ulmo::sLONG fProcessNumber;
	int32_t fSerial;
	int16_t fFormResourceNumber = 0;
	uint8_t fHorizontalBarMode = 0;
	uint8_t fVerticalBarMode = 0;
	MemHandle fForm = nullptr; // owned
	VFormInfo fFormInfo;
	bool fHasFormInfo = false;
	ulmo::VString fVariantName;
	ulmo::sLONG fVariantID = 0;
	ulmo::sLONG fFormMethod = 0;
	int32_t fCurrentPage = 0;
	MemHandle fPageObjects = nullptr;
	// Before the objects: a list box leaves its link when it goes.
	std::vector<std::unique_ptr<VFOLinkManager>> fLinkManagers;
	std::map<MemHandle, std::unique_ptr<VFormObject>> fObjects;
	std::unique_ptr<VTabOrderManager> fTabOrder;
	saisierec* fSaisierec = nullptr;
	int16_t fOriginX = 0;
	int16_t fOriginY = 0;
	int16_t fWindowWidth = 32767;
	int16_t fWindowHeight = 32767;
	int32_t fScrollX = 0;
	int32_t fScrollY = 0;
	int32_t fContentWidth = 0;
	int32_t fContentHeight = 0;
	int32_t fExtentStamp = 0;
	int32_t fExtentWanted = -1;
	ulmo::VRefPtr<VFormScroller> fScroller;
	ulmo::VRefPtr<VFormGeometry> fGeometry;
	bool fSavesGeometry = false;
	bool fMethodsSuspended = false;
	int32_t fTimerPeriod = 0;
	uint32_t fLastTimerTick = 0;
	std::vector<FormMethodRun> fMethodRuns;
	uint8_t fUpdating = 0;
	std::map<ulmo::VString, int32_t> fNameSuffixes;
	// Owned cells, freed after the objects that read them.
	std::vector<std::pair<ulmo::VString, LanguageValue*>> fDynamicVariables;
	friend VDataSource* MakeFormDynamicVariable(VFormContext* inContext, uint8_t inValueKind, bool inMakeArray);
	int16_t fListLevels[2] = { 0, 0 };
	int16_t fListMarkers[23] = {};
	// Drawing
	bool fDrawingAbove = false;
	bool fInDraw = false; // the object region and list are those of the draw in progress
	std::vector<VFormObject*> fDrawList;
	bool fNoBackground = false;
	ulmo::VRegion fObjectRegion;
	int32_t fMarkNesting = 0;
	int32_t fWindowDisableCount = 0;
	ulmo::VGraphicContext* fDrawingContext = nullptr;
	std::unique_ptr<VFormComposition> fComposition;
	// The current list as last walked, with what it depends on: the objects (their stamp),
	// the chain's head and where page 0's chain went on.
	int32_t fObjectsStamp = 0;
	mutable std::vector<VFormObject*> fCurrentList;
	mutable int32_t fCurrentListStamp = -1;
	mutable MemHandle fCurrentListHead = nullptr;
	mutable MemHandle fCurrentListLink = nullptr;
	mutable bool fCurrentListHasPlugins = false;
	mutable std::vector<VFormObject*> fCurrentSubforms;
	// The current list walked again when what it depends on changed.
	const std::vector<VFormObject*>& RefreshCurrentList() const;
	// Primary collation keys of the names to the first object of each, as of the objects'
	// stamp and the collator it was made with.
	mutable std::unordered_map<std::string, VFormObject*> fNameIndex;
	mutable int32_t fNameIndexStamp = -1;
	mutable int32_t fNameLookupStamp = -1;
	mutable const ulmo::VCollator* fNameIndexCollator = nullptr;
	bool fDrawListHasPlugins = true; // of the list the draw in progress took
};

// Orders the first four values of a list-settings block: the second is at least 0, the third
// at least the second plus 1 when below it, the fourth at least the third, the first at least
// the fourth.
void AdjustListSettings(int16_t* ioBlock);

// The form size its settings give for an object list (10.177): a width or height above 0 as
// it is; 0 or below the objects' extent plus its magnitude; with a size-anchor object, that
// object's right or bottom edge plus the margin (the extent plus 5 when no object matches);
// then the limits on an axis that is not fixed. Both 5 for a record of another kind.
void ComputeFormSizeFromProperties(MemHandle inFormRecord, MemHandle inObjectList, int32_t& outWidth, int32_t& outHeight);
// The same under the form commands' name (674).
inline void ComputeFormSize(MemHandle inFormRecord, MemHandle inObjectList, int32_t& outWidth, int32_t& outHeight)
{
	ComputeFormSizeFromProperties(inFormRecord, inObjectList, outWidth, outHeight);
}

// A new unnamed variable of the form context (one reference), named by the context's counter
// of its stem: an empty value of the kind, or an empty array of it when asked or when the
// kind is an array kind (a kind no array holds gives a text array; fixed texts are 80
// characters wide). Null without a context.
VDataSource* MakeFormDynamicVariable(VFormContext* inContext, uint8_t inValueKind, bool inMakeArray);

// A new context for computing metrics for the form context (its kind: 0 where Direct2D is
// allowed, else 4); null for none.
std::unique_ptr<ulmo::VGraphicContext> CreateMetricsContext(const VFormContext& inContext);

// The form event the innermost method run of the language context reads (0 outside one).
int32_t GetCurrentFormEvent(VDBLanguageContext* inContext);
