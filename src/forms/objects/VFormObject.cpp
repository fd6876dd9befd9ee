/*
 * Gives form objects their shared behaviour: identity, geometry, state, focus, events and JSON
 * description. The rectangle, title and hidden flag are copied from the description at
 * construction and then change in the object alone, while the action and the tip are read from and
 * written to the description itself. Focus, redraws and events go through the context's saisierec;
 * without one, redraws are dropped and an event runs the object's own method directly. Setters
 * that change the look return early when nothing changes, so handlers behind them run for real
 * changes only.
 */
#include "forms/objects/VFormObject.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/JSONPropertyWriters.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/records/VTipRef.h"
#include "forms/records/WidgetPaintObject.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "values/VQzPointer.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VDragAndDrop.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"

using namespace ulmo;

namespace {

// The name of an object whose description has none.
const VString kNoName;

} // namespace

// The source comes with a reference that the object takes over (false: no further retain). Header
// and record are tested separately, so a missing description leaves the fields at their defaults.
VFormObject::VFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: fContext(inContext)
	, fDescription(inDescription)
	, fPage(inPage)
	, fSource(inSource, false)
{
	if (fContext)
		fContext->NoteObjectsChanged();
	if (RecordHeader* header = GetRecordHeader(fDescription)) {
		fHidden = (header->fFlags & kRecordFlagHidden) != 0;
		fOverlay = header->fKind == kRecordKindWebArea;
	}
	if (ObjectDescriptionRecord* record = GetRecord()) {
		fRect = record->fRect;
		if (record->fParts)
			fTitle = record->fParts->fText;
	}
}

// Made at the first request and kept, so later calls give the same identifier; the reference is
// good for the object's lifetime.
const VUUID& VFormObject::GetUUID() const
{
	if (!fUUID)
		fUUID = std::make_unique<VUUID>(true);
	return *fUUID;
}

VFormObject::~VFormObject()
{
	if (fContext)
		fContext->NoteObjectsChanged();
	// A drag over the object goes on over nothing.
	if (VSystemDragAndDrop* drag = VSystemDragAndDrop::GetTracking())
		drag->ForgetTarget(this);
	// A counted raw pointer, so it has to be released by hand.
	ReleaseRefCountable(&fGeometryMember);
}

// --- Identity

const VString& VFormObject::GetName() const
{
	// The reference points into the description or at the shared kNoName; a caller that outlives
	// the description needs a copy.
	RecordHeader* header = GetRecordHeader(fDescription);
	return header && header->fName ? *header->fName : kNoName;
}

uint8_t VFormObject::GetKind() const
{
	RecordHeader* header = GetRecordHeader(fDescription);
	return header ? header->fKind : 0;
}

int32_t VFormObject::GetVariableKind() const
{
	// Other kinds answer -1, which GetObjectType passes to the kind lookup as it is.
	ObjectDescriptionRecord* record = GetRecord();
	return record && GetKind() == kRecordKindVariable ? record->fObjectType : -1;
}

int32_t VFormObject::GetObjectType() const
{
	// The kind table gives the type first; the two tests below then refine text inputs and check
	// boxes.
	const FormObjectKindRow* row = FindFormObjectKind(GetKind(), GetVariableKind());
	const int32_t type = row ? row->fObjectType : 0;
	// Bound to a picture: by its source's kind, else (no source yet) by its description's.
	const ObjectDescriptionRecord* record = GetRecord();
	// A source, when there is one, decides alone: a description of the picture kind bound to a
	// text source stays a text input.
	if (type == kObjectTypeTextInput && (GetDataSource() ? GetSourceValueKind() == lkPicture : record && record->fValueKind == kValueKindPicture))
		return kObjectTypePictureInput;
	// Positions count from 1 and 0 means not found: the title "Yes;No" gives 4, so the check box
	// is reported as a boolean input.
	if (type == kObjectTypeCheckBox && GetTitle().FindUniChar(';') > 0)
		return kObjectTypeBooleanInput;
	return type;
}

bool VFormObject::MatchesName(const VString& inPattern) const
{
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	const VString& name = GetName();
	// The collator's "like" comparison lets the pattern hold wildcards; without a collator only
	// the exact name matches.
	return collator ? collator->EqualString_Like(name.View(), inPattern.View(), false) : name == inPattern;
}

// The pointer is retained here and released by the destructor, so the caller keeps its own
// reference. The language context is not retained.
VFormObjectRef::VFormObjectRef(VQzPointer* inPointer, const VString& inName, VDBLanguageContext* inContext)
	: fName(inName)
	, fByVariable(inPointer != nullptr)
	, fPointer(RetainRefCountable(inPointer))
	, fLanguageContext(inContext)
{}

VFormObjectRef::~VFormObjectRef() { ReleaseRefCountable(&fPointer); }

void VFormObjectRef::SetNameAndPointer(const VString& inName, VQzPointer* inPointer)
{
	VQzPointer* old = fPointer;
	// The new pointer is retained before the old one is released, so passing the pointer already
	// held cannot destroy it in between.
	fPointer = RetainRefCountable(inPointer);
	ReleaseRefCountable(&old);
	fName = inName;
	fByVariable = fPointer != nullptr;
}

VString VFormObjectRef::GetPointedName() const
{
	VString name;
	if (!fPointer)
		return name;
	// A field gives its name through its text; a variable or array element has to be resolved
	// first.
	if (fPointer->IsField()) {
		fPointer->GetText(fLanguageContext, name, false);
		return name;
	}
	uint8_t kind = 0;
	int32_t index1 = -1, index2 = -1;
	uint32_t owner = 0;
	// Cleared so that a failed resolution leaves no partial name; MatchesRef takes an empty name
	// as no match.
	if (!fPointer->Resolve(fLanguageContext, &kind, name, &index1, &index2, &owner))
		name.Clear();
	// The indexes are left out: an element designates the objects of its array.
	return name;
}

// A usable pointer wins over the name when both are given. Without one, the name makes the
// reference, and an empty name gives null.
VFormObjectRef* MakeFormObjectRef(const LanguageValue* inPointerCell, const VString& inName, VDBLanguageContext* inContext)
{
	VQzPointer* pointer = nullptr;
	if (inPointerCell && LanguageValueToPointer(*inPointerCell, &pointer) && pointer) {
		auto* ref = new VFormObjectRef(pointer, inName, inContext);
		// The conversion handed over a reference and the new object retained its own, so this one
		// is given back.
		pointer->Release();
		return ref;
	}
	ReleaseRefCountable(&pointer);
	return inName.IsEmpty() ? nullptr : new VFormObjectRef(inName, false);
}

// Three ways to match: by what the pointer designates, by variable name, or by object name, where
// wildcards count. The first two refuse an empty name, since otherwise it would equal the empty
// variable name of each object that has no variable.
bool VFormObject::MatchesRef(const VFormObjectRef& inRef) const
{
	if (inRef.IsByPointer()) {
		ObjectDescriptionRecord* record = GetRecord();
		const VString pointed = inRef.GetPointedName();
		return record && record->fParts && !pointed.IsEmpty() && record->fParts->fVariableName == pointed;
	}
	if (!inRef.IsByVariable())
		return MatchesName(inRef.GetName());
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts && !inRef.GetName().IsEmpty() && record->fParts->fVariableName == inRef.GetName();
}

saisierec* VFormObject::GetSaisierec() const { return fContext ? fContext->GetSaisierec() : nullptr; }

VQzDatabase* VFormObject::GetDatabase() const { return fContext ? fContext->GetDatabase() : nullptr; }

// --- Geometry

void VFormObject::SetQDRect(const MacRect& inRect)
{
	if (inRect == fRect)
		return;
	// Invalidated twice on purpose: first at the old rectangle, to clear what was drawn there,
	// then at the new one.
	Invalidate();
	fRect = inRect;
	InvalidateCache();
	Invalidate();
}

// Without a context the form's coordinates stand in for the window's.
MacRect VFormObject::GetWindowQDRect() const { return fContext ? fContext->ConvertRectToWindow(fRect) : fRect; }

bool VFormObject::ContainsPoint(int16_t inX, int16_t inY) const
{
	// Right and bottom edges are outside: a rectangle from 10 to 20 holds 10 to 19, so two objects
	// that touch do not share a point.
	return inX >= fRect.fLeft && inX < fRect.fRight && inY >= fRect.fTop && inY < fRect.fBottom;
}

bool VFormObject::HitTest(int16_t inX, int16_t inY) const { return IsShown() && ContainsPoint(inX, inY); }

bool VFormObject::IsClickTarget() const
{
	const uint8_t kind = GetKind();
	// The last test relies on the order of the kind numbers: a new kind numbered above
	// kRecordKindListBox becomes a click target without a change here.
	return kind == 1 || kind == kRecordKindVariable || kind == kRecordKindSubform || kind >= kRecordKindListBox;
}

bool VFormObject::ComputeBestSize(int16_t& outWidth, int16_t& outHeight)
{
	VIObj object = MakeWidgetPaintObject();
	// An object without a painter of its own is measured by painter 0. When no size can be had the
	// answer is false and the outputs stay untouched.
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	VRect size;
	if (!painter || !painter->GetBestSize(object, size, 0))
		return false;
	outWidth = int16_t(size.GetWidth());
	outHeight = int16_t(size.GetHeight());
	return true;
}

uint8_t VFormObject::GetSourceValueKind() const
{
	VDataSource* source = GetDataSource();
	int16_t length = 0;
	return source ? source->GetKind(&length) : 0;
}

uint8_t VFormObject::GetSizing() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record ? record->fSizing : 0;
}

// --- State

void VFormObject::SetHidden(bool inHidden)
{
	if (inHidden == fHidden)
		return;
	fHidden = inHidden;
	HiddenChanged(inHidden);
}

// HasFocus is true only when there is a data-entry context, so GetSaisierec needs no null test
// after it.
void VFormObject::HiddenChanged(bool inHidden)
{
	// A hidden object keeps no focus.
	if (inHidden && HasFocus())
		(void)GetSaisierec()->GotoObject(nullptr);
	Invalidate();
}

void VFormObject::SetEnabled(bool inEnabled)
{
	if (inEnabled == fEnabled)
		return;
	fEnabled = inEnabled;
	EnabledChanged();
}

void VFormObject::EnabledChanged()
{
	// A disabled object gives the focus to the next that can take it, else to none.
	if (!fEnabled && HasFocus()) {
		saisierec* entry = GetSaisierec();
		// The search can fail, or come round to this same object; in both cases the focus goes to
		// none.
		if (!entry->GotoNextObject(true, 3) || entry->GetCurrentObject() == this)
			(void)entry->GotoObject(nullptr);
	}
	Invalidate();
}

// Looks at the description only; CanTakeFocus adds the object's present state and its page.
bool VFormObject::IsEnterable() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && GetKind() == kRecordKindVariable && (record->fOptions & kObjectOptionFocusable) != 0;
}

void VFormObject::Activate()
{
	fActivated = true;
	// The value may have changed while the object was not active, so the cache is dropped and the
	// object drawn again.
	DataSourceChanged();
}

void VFormObject::Deactivate() { fActivated = false; }

void VFormObject::SetTitle(const VString& inTitle)
{
	if (inTitle == fTitle)
		return;
	fTitle = inTitle;
	InvalidateCache();
	Invalidate();
}

const VString& VFormObject::GetAction() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->GetAction() : kNoName;
}

void VFormObject::SetActionName(const VString& inName)
{
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts) {
		record->fParts->SetAction(inName);
		InvalidateCache();
	}
}

VString VFormObject::GetTip() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts && record->fParts->GetTip() ? record->fParts->GetTip()->GetTipText() : VString();
}

void VFormObject::SetHelpTip(const VString& inText)
{
	// An empty text removes the tip, and GetTip then answers an empty string.
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts)
		record->fParts->SetTip(inText.IsEmpty() ? VRefPtr<VTipRef>() : VRefPtr<VTipRef>(new VTipRef(0, 0, 0, inText), false));
}

VString VFormObject::GetFontName() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts && record->fParts->fFontSpec ? record->fParts->fFontSpec->GetFontName() : VString();
}

sLONG VFormObject::GetHorizontalAlignment() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts && record->fParts->fFontSpec ? record->fParts->fFontSpec->fJustification : 0;
}

bool VFormObject::HasEvent(int32_t inEvent) const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && IsEventInSet(record->fEvents, inEvent);
}

// Nothing is cached at this level; setters call it before Invalidate so that the redraw does not
// use stale data.
void VFormObject::InvalidateCache() {}

// The caller owns the pointer and must release it; ExecuteObjectMethod does so through its
// VRefPtr.
VQzPointer* VFormObject::GetVariablePointer() const
{
	return fSource ? fSource->MakePointer() : nullptr;
}

void VFormObject::DataSourceChanged()
{
	InvalidateCache();
	Invalidate();
}

void VFormObject::Invalidate()
{
	if (saisierec* entry = GetSaisierec())
		entry->InvalidateObject(*this);
}

// Other objects may show the same source, so a written value redraws the whole entry when the
// object is bound, and just the object otherwise.
void VFormObject::InvalidateWrittenValue()
{
	saisierec* entry = GetSaisierec();
	if (entry && fSource)
		entry->Invalidate();
	else
		Invalidate();
}

// --- Drawing

VIObj VFormObject::MakeWidgetPaintObject() const
{
	ObjectDescriptionRecord* record = GetRecord();
	// The leading "::" is needed: the member of the same name would hide the global function. The
	// description gives the base, and the object's present rectangle, title and state are laid
	// over it.
	VIObj object = record ? ::MakeWidgetPaintObject(*record) : VIObj();
	object.SetRect({ double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) });
	object.fTitle = fTitle;
	if (fContext && fContext->IsMirroredInWindow())
		object.fTextAlign = sWORD(VFormContext::MirrorAlignment(object.fTextAlign));
	if (!fEnabled)
		object.fFlags &= uBYTE(~kVIObjEnabled);
	if (HasFocus()) {
		object.fFlags |= kVIObjCurrent;
		// The option hides only the ring: the object is still marked as current. Without a record
		// the ring is shown.
		if (!record || (record->fOptions & kObjectOptionHideFocusRing) == 0)
			object.fFlags |= kVIObjShowFocus | kVIObjFocusRing;
	}
	return object;
}

void VFormObject::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	(void)object.Draw(inContext, inFlags, nullptr);
}

// --- Focus

bool VFormObject::HasFocus() const
{
	saisierec* entry = GetSaisierec();
	return entry && entry->GetCurrentObject() == this;
}

bool VFormObject::CanTakeFocus(int32_t, int32_t, const void*, bool inPageCheck) const
{
	if (!IsEnterable() || IsInactive())
		return false;
	// Page 0 passes on whatever page is current; an object of page 2 is refused while page 1 is
	// shown, unless the caller skips the page check.
	return !inPageCheck || fPage == 0 || !fContext || fPage == fContext->GetCurrentPage();
}

bool VFormObject::TakeFocus()
{
	saisierec* entry = GetSaisierec();
	return entry && CanTakeFocus(1, -1, nullptr, true) && entry->GotoObject(this);
}

bool VFormObject::ReleaseFocus()
{
	saisierec* entry = GetSaisierec();
	// Not having the focus counts as success; past that test the entry cannot be null.
	return !HasFocus() || entry->GotoObject(nullptr);
}

bool VFormObject::OnFocusLost() { return true; }

// --- Mouse and keys

void VFormObject::MouseDown(int16_t, int16_t, uint32_t, int32_t inClickCount)
{
	fTracking = true;
	// A third click in a row raises the double-click event again.
	if (inClickCount >= 2)
		SignalEvent(kFormEventDoubleClick);
}

void VFormObject::MouseUp(int16_t, int16_t, uint32_t) { fTracking = false; }

void VFormObject::MouseMove(int16_t, int16_t) { SignalEvent(kFormEventMouseMove); }

void VFormObject::MouseEnter() { SignalEvent(kFormEventMouseEnter); }

void VFormObject::MouseLeave() { SignalEvent(kFormEventMouseLeave); }

int32_t VFormObject::KeyDown(uint32_t, uint32_t) { return kKeyNotHandled; }

// Both keys are lowered on copies before they are compared, so "S" in the description answers to
// "s". Only the first character is changed, and only A to Z. The modifiers must be equal as a
// whole: one too many fails the match.
bool VFormObject::MatchesShortcut(const VString& inKey, uint16_t inModifiers) const
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || GetKind() != kRecordKindVariable || !record->fParts || inKey.IsEmpty())
		return false;
	VString key = record->fParts->GetShortcutKey();
	if (key.IsEmpty())
		return false;
	VString wanted = inKey;
	// An upper-case letter stands for its lower-case key.
	auto lower = [](VString& ioText) {
		if (!ioText.IsEmpty() && ioText.GetUniChar(1) >= 'A' && ioText.GetUniChar(1) <= 'Z')
			ioText.SetUniChar(1, UniChar(ioText.GetUniChar(1) + ('a' - 'A')));
	};
	lower(key);
	lower(wanted);
	return key == wanted && record->fShortcutModifiers == inModifiers;
}

bool VFormObject::MatchesShortcutCode(int32_t inCode, uint16_t inModifiers) const
{
	ObjectDescriptionRecord* record = GetRecord();
	// Code 0 is refused, since it would otherwise match each variable object whose shortcut code
	// is 0.
	return record && GetKind() == kRecordKindVariable && inCode != 0 && record->fShortcutCode == inCode && record->fShortcutModifiers == inModifiers;
}

bool VFormObject::DoEditCommand(EFormEditCommand) { return false; }

// --- Events

int32_t VFormObject::SignalEvent(int32_t inEvent)
{
	// Through the data-entry context: the object's method, else the form's.
	if (saisierec* entry = GetSaisierec())
		return entry->ObjectEventRaised(this, inEvent);
	// Without a data-entry context only the object's own method can run, and 0 is the answer when
	// it has none for this event.
	return HasEvent(inEvent) ? ExecuteObjectMethod(inEvent) : 0;
}

void VFormObject::NotifyEdited() { SignalEvent(kFormEventDataChange); }

sLONG VFormObject::GetMethodID() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record ? record->fMethodReference : 0;
}

// Answers 0 without running anything when the object has no method, does not list the event or has
// no context.
int32_t VFormObject::ExecuteObjectMethod(int32_t inEvent)
{
	sLONG method = GetMethodID();
	if (method == 0 || !HasEvent(inEvent) || !fContext)
		return 0;
	// While its method runs the object is the current object, with a pointer to its data.
	VDBLanguageContext* language = fContext->GetLanguageContext();
	// Takes over the reference from GetVariablePointer and holds it past the pop, so the pointer
	// stays valid for the whole run.
	VRefPtr<VQzPointer> pointer(language ? GetVariablePointer() : nullptr, false);
	if (language)
		language->PushCurrentObject(pointer.Get(), this);
	int32_t result = fContext->RunMethod(method, inEvent, GetName());
	// Same test as for the push, so the stack of current objects stays balanced.
	if (language)
		language->PopCurrentObject();
	return result;
}

// --- Description

void VFormObject::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	ioJSON.SetPropertyAsString(VString("name"), GetName());
	ioJSON.SetPropertyAsString(VString("class"), VString(GetClassName()));
	ioJSON.SetProperty(VString("left"), VJSONValue(sLONG(fRect.fLeft)));
	ioJSON.SetProperty(VString("top"), VJSONValue(sLONG(fRect.fTop)));
	// Sizes come from the object's present rectangle, not the record's: left 10 and right 110 give
	// a width of 100.
	ioJSON.SetProperty(VString("width"), VJSONValue(sLONG(fRect.fRight - fRect.fLeft)));
	ioJSON.SetProperty(VString("height"), VJSONValue(sLONG(fRect.fBottom - fRect.fTop)));
	// Only what departs from the usual state is written: a visible, enabled object has neither
	// "visibility" nor "enabled", and empty texts are left out in the same way.
	if (fHidden)
		ioJSON.SetPropertyAsString(VString("visibility"), VString("hidden"));
	if (!fEnabled)
		ioJSON.SetProperty(VString("enabled"), VJSONValue(false));
	if (ObjectDescriptionRecord* record = GetRecord()) {
		WriteEvents(record->fEvents, ioJSON);
		if (record->fParts && !record->fParts->fVariableName.IsEmpty())
			ioJSON.SetPropertyAsString(VString("dataSource"), record->fParts->fVariableName);
		if (record->fParts && !record->fParts->GetAction().IsEmpty())
			ioJSON.SetPropertyAsString(VString("action"), record->fParts->GetAction());
	}
	if (!fTitle.IsEmpty())
		ioJSON.SetPropertyAsString(VString("text"), fTitle);
	if (VString tip = GetTip(); !tip.IsEmpty())
		ioJSON.SetPropertyAsString(VString("tooltip"), tip);
}
