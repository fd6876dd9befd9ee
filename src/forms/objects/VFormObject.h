#pragma once

// A running form object: made by the form context for one object description, it keeps its
// page, its data source and what its description says, and answers the form's data-entry
// context (saisierec): identity, geometry, state, value, drawing through its widget painter,
// focus, mouse and keys, and the events it raises. The kinds (controls, drop-downs, shapes,
// texts, pictures, group boxes, page subforms, plug-in areas) derive from it; kinds whose
// behaviour comes later are plain objects that draw through their painter and take no input.

#include "forms/actions/IQzActionHandler.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "resources/MacGeometry.h"
#include "widgets/painters/FormObjectKind.h"
#include "widgets/painters/VIObj.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"
#include "platform/panes/IDropable.h"

#include <memory>

namespace ulmo {
class IIMEClient;
class VGraphicContext;
class VJSONObject;
class VJSONValue;
} // namespace ulmo
class VFormGeometry;
class VDataSource;
class VQzColor;
class VDBLanguageContext;
class VQzPointer;
struct LanguageValue;
class VFormContext;
class VQzDatabase;
class saisierec;

// A designation of form objects: by name (wildcards "@"), by the variable they show, or by
// a language pointer to their variable or field (the pointer is retained).
class VFormObjectRef : public ulmo::IRefCountable {
public:
	VFormObjectRef(const ulmo::VString& inName, bool inByVariable)
		: fName(inName)
		, fByVariable(inByVariable)
	{}
	// By pointer when inPointer is not null (the name is then kept for messages only).
	VFormObjectRef(VQzPointer* inPointer, const ulmo::VString& inName, VDBLanguageContext* inContext);
	~VFormObjectRef() override;
	const ulmo::VString& GetName() const { return fName; }
	bool IsByVariable() const { return fByVariable; }
	bool IsByPointer() const { return fPointer != nullptr; }
	VQzPointer* GetPointer() const { return fPointer; }
	VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
	void SetNameAndVariable(const ulmo::VString& inName, bool inByVariable)
	{
		fName = inName;
		fByVariable = inByVariable;
	}
	// Retains the new pointer, releases the old one.
	void SetNameAndPointer(const ulmo::VString& inName, VQzPointer* inPointer);
	// The text objects bound to the designated variable or field carry as their variable
	// name; empty when the pointer designates nothing the context can name.
	ulmo::VString GetPointedName() const;

private:
	ulmo::VString fName;
	bool fByVariable;
	VQzPointer* fPointer = nullptr;
	VDBLanguageContext* fLanguageContext = nullptr;
};

// A new reference (retained by the caller): by the pointer in inPointerCell when that is a
// pointer value, else by inName (wildcards allowed); null when neither designates anything.
VFormObjectRef* MakeFormObjectRef(const LanguageValue* inPointerCell, const ulmo::VString& inName, VDBLanguageContext* inContext);

// The settings of a duplication (VFormContext::DuplicateObject): the language context, the
// copy's name, where it goes in the tab order, its data source (null: a copy of none), its
// rectangle (null: the source's), and whether it is left inactive.
struct VDuplicateFromObjectParam {
	VDBLanguageContext* fLanguageContext = nullptr;
	ulmo::VString fNewName;
	MemHandle fTabOrderAfter = nullptr; // kTabOrderFirst: first; null: at the end
	VDataSource* fDataSource = nullptr;
	const MacRect* fRect = nullptr;
	uint8_t fDoNotActivate = 0;
	uint8_t fFlags = 0;
	static inline const MemHandle kTabOrderFirst = reinterpret_cast<MemHandle>(~uintptr_t(0));
};

// Key-down answers: move the focus forward, backward, or let the key go on; any other value
// means the object handled the key.
enum : int32_t {
	kKeyHandled = 0,
	kKeyGotoNext = 110,
	kKeyGotoPrevious = 111,
	kKeyNotHandled = 112
};

// The form events the objects raise.
enum : int32_t {
	kFormEventLoad = 1,
	kFormEventClick = 4,
	kFormEventDoubleClick = 13,
	kFormEventLosingFocus = 14,
	kFormEventGettingFocus = 15,
	kFormEventDrop = 16,
	kFormEventDataChange = 20,
	kFormEventDragOver = 21,
	kFormEventSelectionChange = 31,
	kFormEventMouseEnter = 35,
	kFormEventMouseLeave = 36,
	kFormEventMouseMove = 37,
	kFormEventAfterEdit = 45,
	kFormEventBeginDragOver = 46 // the event a drag from the object begins with
};

// The edit commands an object may answer.
enum class EFormEditCommand { kUndo, kCut, kCopy, kPaste, kClear, kSelectAll, kRedo };

// As an action handler (standard actions): it shows its own action, follows that action's
// state while it does not have the focus, and hands the chain on to its form context; the
// kinds that know actions (text inputs) override HandleAction and UpdateActionStates.
// As a drop target (VFormObject_drop.cpp) it takes the drags its "dropping" setting allows.
class VFormObject : public IQzActionHandler, public ulmo::IDropable {
public:
	// Takes a reference to the data source (may be null).
	VFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	virtual ~VFormObject();
	VFormObject(const VFormObject&) = delete;
	VFormObject& operator=(const VFormObject&) = delete;

	// --- Identity
	VFormContext* GetContext() const { return fContext; }
	MemHandle GetDescription() const { return fDescription; }
	ObjectDescriptionRecord* GetRecord() const { return GetObjectRecord(fDescription); }
	int32_t GetPage() const { return fPage; }
	// The page its description was linked into (VFormContext::LinkObjectDescription).
	void SetPage(int32_t inPage) { fPage = inPage; }
	const ulmo::VString& GetName() const;
	// The record kind (kRecordKind...).
	uint8_t GetKind() const;
	// The kind of a variable (its stored FormObjectKind: 0 input, 2 button, 3 radio ...);
	// -1 for the other kinds.
	int32_t GetVariableKind() const;
	// Whether it is a variable of the kind.
	bool IsKind(FormObjectKind inKind) const { return GetVariableKind() == StoredKind(inKind); }
	// The language's code of the object's type (object_type_get): its kind's, an input bound
	// to a picture 4, a check box whose title holds ";" 5 (a boolean input); 0 for a kind
	// without one.
	int32_t GetObjectType() const;
	// The class name of the kind, for diagnostics.
	virtual const char* GetClassName() const { return "VFormObject"; }
	// Whether the name matches the pattern ("@" any run of characters).
	bool MatchesName(const ulmo::VString& inPattern) const;
	// By name: the pattern; by variable: the expression the object shows names it.
	virtual bool MatchesRef(const VFormObjectRef& inRef) const;
	saisierec* GetSaisierec() const;
	VQzDatabase* GetDatabase() const;

	// --- Geometry (form coordinates)
	MacRect GetRect() const { return fRect; }
	void SetQDRect(const MacRect& inRect);
	MacRect GetWindowQDRect() const;
	// Shown, not marked as taking no click, and holding the point.
	virtual bool HitTest(int16_t inX, int16_t inY) const;
	// Clicks go to active objects, subforms and the area kinds; shapes, texts, pictures and
	// group boxes are passed over.
	bool IsClickTarget() const;
	bool ContainsPoint(int16_t inX, int16_t inY) const;
	// The painter's best size for the object (width and height); false when it has none.
	virtual bool ComputeBestSize(int16_t& outWidth, int16_t& outHeight);
	// Sizing flags of the description: bit 0 move x, 1 grow x, 2 move y, 3 grow y.
	uint8_t GetSizing() const;

	// --- State
	bool IsHidden() const { return fHidden; }
	bool IsShown() const { return !fHidden; }
	void SetHidden(bool inHidden);
	bool IsEnabled() const { return fEnabled; }
	void SetEnabled(bool inEnabled);
	// After the state changed: a hidden (disabled) object gives up the focus, and is redrawn.
	virtual void HiddenChanged(bool inHidden);
	virtual void EnabledChanged();
	// The display format as a length-prefixed string: UTF-8 text, or the four bytes of a coded
	// format (0, 0, number, kind). Kinds without a display format ignore it.
	virtual void SetFormatPascal(const uint8_t* /*inFormat*/) {}
	// Hidden or disabled: the object takes no click and no focus.
	bool IsInactive() const { return fHidden || !fEnabled; }
	// An active object that takes the keyboard focus by its description.
	bool IsEnterable() const;
	// The form is shown: the object reads its value. Deactivate takes it out of the window
	// (a suspended form, a page left); Activate puts it back.
	virtual void Activate();
	virtual void Deactivate();
	bool IsActivated() const { return fActivated; }
	// The form went to another page, whose objects are activated. Nothing by default.
	virtual void OnPageChanged() {}
	// The language prints the object alone: before it is drawn the object lays out the part it
	// prints this time (nothing by default), after it it goes back to the screen's look.
	virtual void BeginPrintedPart() {}
	virtual void EndPrintedPart() {}
	// The form's window became active or inactive (inFocusChange false), or took or lost the
	// keyboard focus (true). Nothing by default.
	virtual void WindowActivationChanged(bool /*inActive*/, bool /*inFocusChange*/) {}
	// What the input method composes into while the object has the focus; null for none.
	virtual ulmo::IIMEClient* GetInputMethodClient() { return nullptr; }
	// The mouse rests over the object at the form point: an object that shows a tip of its own
	// there answers true; otherwise the form shows the object's help tip.
	virtual bool UpdateTip(int16_t /*inX*/, int16_t /*inY*/) { return false; }
	const ulmo::VString& GetTitle() const { return fTitle; }
	void SetTitle(const ulmo::VString& inTitle);
	const ulmo::VString& GetAction() const;
	// The standard action becomes the name (with its "?" arguments); kinds that take only
	// some actions keep those.
	virtual void SetActionName(const ulmo::VString& inName);
	// The help tip's literal text; empty when the description has none.
	ulmo::VString GetTip() const;
	// The help tip becomes the literal text; the empty text leaves the object without one.
	void SetHelpTip(const ulmo::VString& inText);
	// The font family of the description; empty when it names none.
	ulmo::VString GetFontName() const;
	// The text alignment code of the description's font: 0 automatic, 8 left, 9 right, 11
	// centre, 100 justified (0 without a font).
	ulmo::sLONG GetHorizontalAlignment() const;
	// The vertical alignment code: 0 automatic (the top), 8 top, 11 centre, 9 bottom. A form
	// description gives none; a method sets it.
	ulmo::sLONG GetVerticalAlignment() const { return fVerticalAlignment; }
	void SetVerticalAlignment(ulmo::sLONG inCode);
	bool HasEvent(int32_t inEvent) const;

	// --- Properties a method reads and changes (VFormObject_properties.cpp). They live in the
	// object's description, which its form context owns; a change redraws the object. Kinds
	// that keep a property of their own (text inputs) override.
	virtual void SetFontName(const ulmo::VString& inName);
	// Points; 12 without a font of its own.
	uint16_t GetFontSize() const;
	virtual void SetFontSize(uint16_t inSize);
	// The Mac style byte (bold 1, italic 2, underline 4 ...).
	uint8_t GetFontStyle() const;
	virtual void SetFontStyle(uint8_t inStyle);
	// Foreground, second foreground, background and alternate background.
	void GetColors(VQzColor (&outColors)[4]) const;
	virtual void SetColors(const VQzColor (&inColors)[4]);
	// An object alignment code (0 automatic, 8 left, 9 right, 11 centre, 100 justified).
	virtual void SetHorizontalAlignment(ulmo::sLONG inCode);
	ulmo::sLONG GetBorderStyle() const;
	void SetBorderStyle(ulmo::sLONG inStyle);
	virtual ulmo::VString GetPlaceholder() const;
	virtual void SetPlaceholder(const ulmo::VString& inText);
	// Degrees: 0, 90, 180 or 270.
	ulmo::sLONG GetTextOrientation() const;
	void SetTextOrientation(ulmo::sLONG inAngle);
	bool IsFocusRingHidden() const;
	void SetFocusRingHidden(bool inHidden);
	// Per axis 0 none, 1 move, 2 grow.
	void GetResizing(uint8_t& outHorizontal, uint8_t& outVertical) const;
	void SetResizing(uint8_t inHorizontal, uint8_t inVertical);
	// Rounded rectangles' radius; 0 for other objects. A radius is kept between 0 and half
	// the smaller side, so that drawing never inverts.
	ulmo::sLONG GetCornerRadius() const;
	void SetCornerRadius(ulmo::sLONG inRadius);
	// The font's automatic style: 1 to 3 the system's automatic styles, 0 none (its own font
	// or a style sheet). Setting one leaves no style sheet.
	ulmo::sLONG GetAutomaticStyle() const;
	void SetAutomaticStyle(ulmo::sLONG inStyle);
	// The style sheet the font follows; -1 for none. Setting one leaves no automatic style.
	ulmo::sLONG GetStyleSheetID() const;
	void SetStyleSheetID(ulmo::sLONG inID);
	// The display format as a length-prefixed string, as SetFormatPascal takes it; the empty
	// string without one.
	void GetFormatPascal(uint8_t (&outFormat)[256]) const;
	// Progress indicators: 1 a bar, 2 a bar whose end is not known (it sweeps), 3 an
	// asynchronous spinner; 0 for any other object. SetIndicatorMode ignores other modes.
	ulmo::sLONG GetIndicatorMode() const;
	void SetIndicatorMode(ulmo::sLONG inMode);
	// A progress indicator's range, from its format (0 to 100 when the format gives none or
	// no range above its minimum); false for any other object. SetIndicatorMaximum keeps the
	// minimum.
	bool GetIndicatorRange(double& outMinimum, double& outMaximum) const;
	void SetIndicatorMaximum(ulmo::sLONG inMaximum);
	// A sweeping or spinning indicator moves one step on, as the screen's painter moves it,
	// and draws again; outInterval is the painter's time in milliseconds until the next step.
	// False for other objects, or when the painter does not animate.
	virtual bool AnimateIndicator(ulmo::sLONG& outInterval)
	{
		(void)outInterval;
		return false;
	}
	// Whether the object is a progress indicator (the kinds that show an indicator mode).
	bool IsProgressIndicator() const;

	// --- The lists of the entry controls (VFormObject_lists.cpp). Selector 0 the choice
	// list, 1 the required list, 2 the excluded list; other selectors have none.
	// The number of the database's choice list the object holds: -1 for none, 0 for a list
	// that is no choice list of the database.
	int32_t GetEntryListID(int32_t inSelector) const;
	// -1 removes the list; another number takes the database's choice list of that number
	// (an empty list when it has none).
	void SetEntryListID(int32_t inSelector, int32_t inID);
	// The language's reference of the list the object holds (given one when it has none); 0
	// without a list.
	int32_t GetEntryListReference(int32_t inSelector) const;
	// The list of the language's reference, shared; a reference to no list removes it.
	void SetEntryListReference(int32_t inSelector, int32_t inReference);
	virtual void SetEnterable(bool inEnterable);
	ulmo::VString GetEntryFilter() const;
	virtual void SetEntryFilter(const ulmo::VString& inFilter);
	EventSet GetEvents() const;
	void SetEvents(const EventSet& inEvents);
	// The object shows another source (retained; null: none) and reads it again.
	void SetDataSource(VDataSource* inSource);
	// The key text (empty for a named key), the named key's code (0 for none) and the
	// modifiers (0x10 Control or Command, 0x02 Shift, 0x08 Alt) of the object's shortcut.
	void GetShortcut(ulmo::VString& outKey, int32_t& outCode, uint16_t& outModifiers) const;
	void SetShortcut(const ulmo::VString& inKey, int32_t inCode, uint16_t inModifiers);
	// The next draw rebuilds what the object keeps from its value.
	virtual void InvalidateCache();
	// The form's content scrolled under the object (reason 5: the context's scroll); kinds
	// that keep parts placed in window coordinates move them here.
	virtual void NoteContentScrolled(int32_t) {}
	int32_t GetRecordState() const { return fRecordState; }
	void SetRecordState(int32_t inState) { fRecordState = inState; }
	// In a list form: the row states the object shows on (1 existing rows, 2 outside the rows,
	// 4 highlighted rows, 8 places past the last record), set by the list context.
	uint8_t GetRowStateMask() const { return fRowStateMask; }
	void SetRowStateMask(uint8_t inMask) { fRowStateMask = inMask; }
	// Whether the object draws on the row places past a list's last record, and on its rows.
	virtual bool DrawsOnEmptyPlaces() const { return false; }
	virtual bool DrawsInLists() const { return true; }

	// --- Value
	VDataSource* GetDataSource() const { return fSource.Get(); }
	// A pointer to what the object shows (its variable, field or element), retained; null
	// when its source has none.
	VQzPointer* GetVariablePointer() const;
	// The pointer a drag from the object carries, retained: by default its variable's.
	virtual VQzPointer* GetDragSourcePointer() const { return GetVariablePointer(); }
	// The value kind of the object's data source; 0 without one.
	uint8_t GetSourceValueKind() const;
	// The source's value changed (elsewhere): read it again.
	virtual void DataSourceChanged();

	// --- Drawing
	// The paint object of the description with the object's state (enabled, focus, value).
	virtual VIObj MakeWidgetPaintObject() const;
	// Draws through the object's painter, then what the painter leaves (the shapes' plain
	// pen, texts, values) and the focus ring.
	virtual void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags);
	virtual bool IsDrawable() const { return !fHidden; }
	// Overlay objects (web areas by their kind) draw in the second pass, above the others.
	bool IsOverlay() const { return fOverlay; }
	void SetOverlay(bool inOverlay) { fOverlay = inOverlay; }

	// --- Focus
	bool HasFocus() const;
	// Whether the object may take the focus now: enterable, shown, enabled and (with the page
	// check) on page 0 or the current page.
	virtual bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const;
	// Through the data-entry context (validation of the object losing it first).
	bool TakeFocus();
	bool ReleaseFocus();
	// The focus leaves: commits what was typed; false (the focus stays) when it is refused.
	virtual bool OnFocusLost();
	// What was typed is stored while the focus stays and the entry goes on; false when it is
	// refused (the text kept).
	virtual bool CommitTypedValue() { return true; }
	// Between events, for the objects that ask for it (WantsIdle).
	virtual void Idle() {}
	virtual bool WantsIdle() const { return fWantsIdle; }
	void SetWantsIdle(bool inIdle) { fWantsIdle = inIdle; }
	virtual void OnFocusGained() {}
	// A focus request's item (1-based) selected; objects without items have none to select.
	virtual void SelectItemPosition(int32_t) {}

	// --- Mouse and keys (form coordinates)
	virtual void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount);
	virtual void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers);
	virtual void MouseMove(int16_t inX, int16_t inY);
	virtual void MouseEnter();
	virtual void MouseLeave();
	// kKeyHandled, kKeyGotoNext, kKeyGotoPrevious or kKeyNotHandled.
	virtual int32_t KeyDown(uint32_t inKey, uint32_t inModifiers);
	// A wheel over the object; false when the object leaves it (to the form).
	virtual bool MouseWheel(double, double, bool) { return false; }
	// The same at the mouse's form point, for objects whose parts scroll apart.
	virtual bool MouseWheelAt(int16_t /*inX*/, int16_t /*inY*/, double inDeltaX, double inDeltaY, bool inSmooth) { return MouseWheel(inDeltaX, inDeltaY, inSmooth); }
	virtual void EndMouseTracking() { fTracking = false; }
	bool IsTracking() const { return fTracking; }
	// The shortcut the description gives: its key text (lower-case letter) and modifiers.
	bool MatchesShortcut(const ulmo::VString& inKey, uint16_t inModifiers) const;
	// The shortcut the description gives as a named key's code ("[F1]") and modifiers.
	bool MatchesShortcutCode(int32_t inCode, uint16_t inModifiers) const;
	// Whether the command was done.
	virtual bool DoEditCommand(EFormEditCommand inCommand);
	// A context click at a point of the window's content: true when the object showed its
	// context menu.
	virtual bool ShowContextMenu(const ulmo::VPoint&) { return false; }
	// A context click of the mouse: the kinds whose menu opens only by their setting decide;
	// the others show their menu.
	virtual bool PopUpContextMenu(const ulmo::VPoint& inWindowPoint) { return ShowContextMenu(inWindowPoint); }

	// --- Drops (VFormObject_drop.cpp). The object's drop interface when it is shown and the
	// point (form coordinates) is in its click area; null otherwise.
	virtual ulmo::IDropable* GetDropableAt(int16_t inX, int16_t inY);
	// A custom drop: the drag-over event decides (a result other than 0 refuses), the drop
	// event takes the drop. Automatic drops are left to the kinds that insert what is dropped.
	bool DoCanAcceptDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoDragEnter(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragOver(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoReceiveDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;

	// --- Events
	// Raises the event when the object's event set holds it: the data-entry context logs it
	// and the object method runs. The method's result (0 when nothing ran).
	int32_t SignalEvent(int32_t inEvent);
	// The user changed the value: onDataChange.
	void NotifyEdited();
	ulmo::sLONG GetMethodID() const;
	int32_t ExecuteObjectMethod(int32_t inEvent);

	// --- Standard actions
	void CollectActions(VQzActionUIStateCollection& ioCollection) override;
	// Not the current object: its action's state found in the collection enables it (a
	// determined state) or disables it (an undetermined one, unless the action is always
	// enabled). Whether its enabled state changed.
	bool ApplyActionStates(const VQzActionUIStateCollection& inCollection) override;
	bool HandleAction(const ulmo::VString& inAction) override;
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	// The handler of the object's form context.
	IQzActionHandler* GetParentActionHandler() override;

	// --- Description: name, type, rectangle and state as JSON through the writers.
	virtual void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const;

	// --- Memorized geometry (VFormObject_geometry.cpp)
	// Bit 2 of the description's flags; never for a "%password" text.
	bool MemorizesValue() const;
	// "hidden" (only when hidden) and "bounds", the current rectangle.
	void WriteBoundsJSON(ulmo::VJSONObject& ioMember) const;
	// "value": the data source's value as JSON.
	virtual void WriteValueJSON(ulmo::VJSONObject& ioMember) const;
	// The object's settings in its member: the bounds, then the value when it memorizes it.
	virtual void WriteSettingsJSON(ulmo::VJSONObject& ioMember) const;
	// The member's settings applied: its bounds.
	virtual void ReadSettingsJSON(const ulmo::VJSONObject& inMember) { ApplyGeometryJSON(inMember); }
	// The object's member (WriteSettingsJSON) into "objects" under its name; a subform's inner
	// form goes into "subforms" under it too.
	void WriteGeometry(ulmo::VJSONObject& ioObjects, ulmo::VJSONObject& ioSubforms) const;
	// The member the form's geometry holds for the object, kept (retained); "hidden": true
	// hides the object. Null forgets it.
	void KeepGeometryJSON(ulmo::VJSONObject* inMember);
	// The kept member's "value"; false (the value undefined) without one.
	bool GetSavedValue(ulmo::VJSONValue& outValue) const;
	// The member's "bounds" become the current rectangle; the description keeps its own.
	void ApplyGeometryJSON(const ulmo::VJSONObject& inMember);
	// Applies the kept member (ReadSettingsJSON), when there is one; a subform then applies
	// the geometry's child of its name to the objects of its inner form.
	virtual void ApplyStoredGeometry(VFormGeometry& inGeometry);
	// The form context a subform shows inside the object; null for other objects and while
	// the inner form is not open.
	virtual VFormContext* GetInnerFormContext() const { return nullptr; }

	// --- Duplication. A new object of the kind (the factory's) on a copy of the description,
	// under the settings' name, rectangle and data source, taking this object's state
	// (CopyFrom); in no chain, on this object's page. Null when it cannot be made.
	virtual std::unique_ptr<VFormObject> Duplicate(const VDuplicateFromObjectParam& inParams) const;
	// A copy of the description with parts of its own, in no chain; null for a record that is
	// no object description or when memory runs out.
	MemHandle DuplicateDescription() const;
	// What a copy takes of the source: the rectangle, the title, the hidden, enabled and
	// record states; kinds with state of their own add it.
	virtual void CopyFrom(const VFormObject& inSource);

	// --- Identifier: made when first asked, the object's for its life.
	const ulmo::VUUID& GetUUID() const;
	// --- Subform changes (the subform kinds act; here 0 and outRan false). The bound
	// variable's change, run as the form's event 54; the value's change since NoteDataStamp,
	// run as the object's event 20.
	// Whether the object checks a bound variable at all (the subforms).
	virtual bool ChecksBoundVariable() const { return false; }
	virtual int32_t CheckBoundVariableChange(bool& outRan)
	{
		outRan = false;
		return 0;
	}
	virtual void NoteDataStamp() {}
	virtual int32_t CheckDataChange(bool& outRan)
	{
		outRan = false;
		return 0;
	}
	// Which bars the object's area shows (subform kinds); none here.
	virtual void IsScrollBarVisible(bool& outHorizontal, bool& outVertical, int32_t inOption) const
	{
		(void)inOption;
		outHorizontal = false;
		outVertical = false;
	}

protected:
	// Redraw wanted: the object's own rectangle.
	void Invalidate();
	// A list of the entry controls changed (the kinds that keep their own copy take it).
	virtual void EntryListChanged(int32_t inSelector);
	// The object wrote its value: with a variable or field behind it, other objects may show
	// that value too and the whole form is drawn; else the object's own rectangle.
	void InvalidateWrittenValue();

	VFormContext* fContext;
	MemHandle fDescription; // owned by the form record
	int32_t fPage;
	ulmo::VRefPtr<VDataSource> fSource;
	MacRect fRect;
	ulmo::VString fTitle;
	bool fHidden = false;
	bool fEnabled = true;
	bool fTracking = false;
	bool fWantsIdle = false;
	bool fOverlay = false;
	bool fActivated = false;
	int32_t fRecordState = 0;
	uint8_t fRowStateMask = 0;
	ulmo::sLONG fVerticalAlignment = 0;
	ulmo::VJSONObject* fGeometryMember = nullptr; // retained
	mutable std::unique_ptr<ulmo::VUUID> fUUID;
	std::unique_ptr<VQzColor> fAlternateBack; // set by SetColors; the background until then
};

// The object of the kind its description asks for.
std::unique_ptr<VFormObject> MakeFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
// Kinds whose behaviour comes later (list boxes, areas, tabs, indicators ...): drawn by their
// painter, no input.
std::unique_ptr<VFormObject> MakeGenericObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
