// What methods ask of the data-entry context while they run: focus requests (an object by
// its designation or a field), carried out once the outermost action ends, the rejection of
// the entry or of a field, and the keystroke text of onBeforeKeystroke.

#include "forms/entry/saisierec.h"

#include "database/access/StructureAccess.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource_field.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"

#include "platform/panes/VPaneEvent.h"

using namespace ulmo;

namespace {

constexpr int32_t kFocusCauseProgram = 3;

// The keys without a character and the control codes that stand for them.
constexpr std::pair<uint32_t, UniChar> kControlCodes[] = { { kKeyHome, 1 }, { kKeyEnd, 4 }, { kKeyHelp, 5 }, { 8, 8 }, { 9, 9 }, { kKeyPageUp, 11 },
	{ kKeyPageDown, 12 }, { 13, 13 }, { 27, 27 }, { kKeyLeftArrow, 28 }, { kKeyRightArrow, 29 }, { kKeyUpArrow, 30 }, { kKeyDownArrow, 31 }, { 127, 127 } };

} // namespace

int32_t saisierec::RequestGotoObject(VFormObjectRef* inReference, int32_t inContextSerial)
{
	fPendingFocusRef = VRefPtr<VFormObjectRef>(inReference);
	fPendingFocusContextId = inContextSerial;
	fPendingFocusHasPosition = false;
	fPendingFocusPosition = -1;
	fPendingSelectStart = fPendingSelectEnd = -1;
	fPendingRequest = PendingRequest::kReference;
	if (fActionDepth == 0 && fEventDepth == 0)
		AfterAction();
	return inContextSerial;
}

void saisierec::RequestGotoObjectSelecting(VFormObjectRef* inReference, int32_t inStart, int32_t inEnd)
{
	fPendingFocusRef = VRefPtr<VFormObjectRef>(inReference);
	fPendingFocusContextId = 0;
	fPendingFocusHasPosition = false;
	fPendingFocusPosition = -1;
	fPendingSelectStart = inStart;
	fPendingSelectEnd = inEnd;
	fPendingRequest = PendingRequest::kReference;
	if (fActionDepth == 0 && fEventDepth == 0)
		AfterAction();
}

void saisierec::RunPendingFocusRequest(VFormObject* inFallback)
{
	if (!fContext || fClosed)
		return;
	const bool requested = fPendingRequest != PendingRequest::kNone;
	const VRefPtr<VFormObjectRef> reference = fPendingFocusRef;
	const bool hasPosition = fPendingFocusHasPosition;
	const int32_t position = fPendingFocusPosition;
	VFormObject* chosen = nullptr;
	if (requested) {
		if (reference)
			for (VFormObject* object : fContext->GetCurrentObjects())
				if (object->MatchesRef(*reference) && object->CanTakeFocus(0, -1, nullptr, true)) {
					chosen = object;
					break;
				}
		if (!chosen)
			chosen = inFallback;
		fPendingRequest = PendingRequest::kNone;
		fPendingFocusRef = nullptr;
		fPendingFocusContextId = 0;
		fPendingFocusHasPosition = false;
		fPendingFocusPosition = -1;
		fPendingSelectStart = fPendingSelectEnd = -1;
		fPendingFieldTable = fPendingFieldNumber = 0;
	}
	if (!chosen) {
		if (requested && (!reference || (reference->GetName().IsEmpty() && !reference->IsByPointer())))
			return;
		chosen = FirstEnterableObject();
		if (!chosen)
			return;
	}
	// The first object of a page is entered as a Tab would enter it.
	if (GotoObject(chosen, requested ? kFocusByProgram : kFocusByKeyboard) && hasPosition && reference && chosen->MatchesRef(*reference))
		RequestGotoObjectAt(reference.Get(), position, 0);
}

bool saisierec::CommitCurrentValue()
{
	if (fCloseValidationGuard != 0)
		return true;
	++fCloseValidationGuard;
	// The focus stays: the object goes on taking what is typed.
	const bool committed = !fCurrent || fCurrent->CommitTypedValue();
	--fCloseValidationGuard;
	return committed;
}

void saisierec::RequestFullWindowEdit(VFormObject* inObject)
{
	fPendingFullWindowObject = inObject;
	fPendingFullWindowContext = inObject && inObject->GetContext() ? inObject->GetContext()->GetSerial() : 0;
}

void saisierec::RequestGotoObjectAt(VFormObjectRef* inReference, int32_t inPosition, int32_t inContextSerial)
{
	fPendingFocusRef = VRefPtr<VFormObjectRef>(inReference);
	fPendingFocusContextId = inContextSerial;
	fPendingFocusHasPosition = true;
	fPendingFocusPosition = inPosition;
	fPendingSelectStart = fPendingSelectEnd = -1;
	fPendingRequest = PendingRequest::kReference;
	if (fActionDepth == 0 && fEventDepth == 0)
		AfterAction();
}

void saisierec::RequestFieldFocus(int16_t inTable, int16_t inField, const VString& inDesignation)
{
	fPendingFieldTable = inTable;
	fPendingFieldNumber = inField;
	// A field object carries its field's designation ("[Table]Field") as its source.
	RequestGotoObject(VRefPtr<VFormObjectRef>(new VFormObjectRef(inDesignation, true), false).Get(), 0);
}

void saisierec::RunFocusRequestAfterAction()
{
	if (fFocusMoveDepth > 0)
		return;
	const PendingRequest request = std::exchange(fPendingRequest, PendingRequest::kNone);
	const VRefPtr<VFormObjectRef> reference = std::move(fPendingFocusRef);
	fPendingFocusRef = nullptr;
	fPendingFieldTable = fPendingFieldNumber = 0;
	const bool hasPosition = std::exchange(fPendingFocusHasPosition, false);
	const int32_t position = std::exchange(fPendingFocusPosition, -1);
	const int32_t selectStart = std::exchange(fPendingSelectStart, -1);
	const int32_t selectEnd = std::exchange(fPendingSelectEnd, -1);
	if (request == PendingRequest::kNone || !fContext || fClosed)
		return;
	// The field whose entry a method rejected keeps the focus.
	if (fCurrent && IsRejectedField(fCurrent))
		return;
	if (!reference || (reference->GetName().IsEmpty() && !reference->IsByPointer())) {
		// A request that names no object: the current object commits, keeping the focus.
		if (fCurrent)
			(void)fCurrent->OnFocusLost();
		return;
	}
	// Subforms' contexts are not entered here: the page's own objects are searched.
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (object->MatchesRef(*reference) && object->CanTakeFocus(kFocusCauseProgram, -1, nullptr, true)) {
			// Once it has the focus, the object selects the request's item.
			if (!GotoObject(object) || fCurrent != object)
				return;
			if (hasPosition)
				object->SelectItemPosition(position);
			if (auto* control = dynamic_cast<VFormObject_Control*>(object); control && selectStart >= 0)
				control->SelectRange(selectStart, selectEnd);
			return;
		}
}

void saisierec::GetKeyText(uint32_t inKey, VString& outText)
{
	outText.Clear();
	for (const auto& [key, code] : kControlCodes)
		if (key == inKey) {
			outText = VString(code);
			return;
		}
	if (inKey >= 0x20 && inKey < 0x10000 && inKey != 127)
		outText = VString(UniChar(inKey));
}

std::vector<saisierec::FilteredKey> saisierec::MakeFilteredKeyEvent(uint32_t inKey, uint32_t inModifiers) const
{
	std::vector<FilteredKey> keys;
	VString own;
	GetKeyText(inKey, own);
	if (fKeystrokeText == own) {
		keys.push_back({ inKey, inModifiers });
		return keys;
	}
	if (fKeystrokeText.IsEmpty())
		return keys;
	const UniChar first = fKeystrokeText.GetUniChar(1);
	if (first < 0x20 || first == 127) {
		for (const auto& [key, code] : kControlCodes)
			if (code == first)
				keys.push_back({ key, inModifiers });
		return keys;
	}
	for (VIndex i = 1; i <= fKeystrokeText.GetLength(); ++i) {
		const UniChar c = fKeystrokeText.GetUniChar(i);
		if (c >= 0x20 && c != 127)
			keys.push_back({ c, 0 });
	}
	return keys;
}

bool saisierec::IsRejectedField(const VFormObject* inObject) const
{
	if (!inObject || fRejectedField == 0 || !fContext)
		return false;
	const auto* source = dynamic_cast<const VDataSource_field*>(inObject->GetDataSource());
	const int16_t formTable = fContext->GetTable() ? GetTableNumber(fContext->GetTable()) : 0;
	const int16_t table = fRejectedTable == 0 ? formTable : fRejectedTable;
	return source && source->GetFieldNumber() == fRejectedField && table == formTable;
}
