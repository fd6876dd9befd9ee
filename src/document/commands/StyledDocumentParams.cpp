/*
 * Turns a command's parameters into what it works on: a document object, an area of the form, a
 * text range and an insertion mode. Both area searches end in the same attach step, so their
 * callers learn in one way whether the view is attached. For an insertion, ReadInsertionMode comes
 * first, GetStretch then gives the text to replace, and MoveRange needs the range as it was before
 * the insertion plus the inserted length.
 */
#include "document/commands/StyledDocumentParams.h"

#include "document/VQuillonComponent.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Quillon.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>

using namespace ulmo;

VRefPtr<VQuillonDocumentObject> GetDocumentObjectParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, inNumber, true), false);
	// Built without the false flag, this pointer takes its own reference, so the document stays
	// valid once the JSON object is released on return.
	VRefPtr<VQuillonDocumentObject> document(VQuillonComponent::GetDocumentObject(object.Get()));
	if (!document)
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
	return document;
}

void SetResultDocumentObject(CommandCallBlock& ioBlock, VQuillonDocumentObject* inAdopted)
{
	if (!inAdopted) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	VRefPtr<VQuillonDocumentObject> document(inAdopted, false);
	VRefPtr<VJSONObject> object(document->NewJSONObject(), false);
	SetResultObject(ioBlock, object.Get());
}

stQuillonGetDocumentInterface::stQuillonGetDocumentInterface(VQuillonDocumentObject* inDocument, VQuillonDocumentLayout*& outLayout, bool inReadOnly)
	: fDocument(inDocument)
{
	outLayout = fDocument ? fDocument->AcquireLayout(inReadOnly) : nullptr;
	// A non-null fDocument also means that a layout is held; clearing it here keeps the destructor
	// from releasing one that was never acquired.
	if (!outLayout)
		fDocument = nullptr;
}

stQuillonGetDocumentInterface::~stQuillonGetDocumentInterface()
{
	if (fDocument)
		fDocument->ReleaseLayout();
}

void ResolveDocumentRangeParams(VQuillonDocumentObject& inDocument, sLONG& ioStart, sLONG& ioEnd)
{
	// The shift turns the language's 0 into -1, the mark for the end of the text. With 10
	// characters, (3, 0) becomes (2, -1) and then (2, 10). The marks must be resolved before the
	// clamping below, which would turn -1 into 0.
	--ioStart;
	--ioEnd;
	if (ioStart == -1 || ioEnd == -1) {
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(&inDocument, layout, true);
		const sLONG length = layout ? layout->GetTextLength() : 0;
		if (ioStart == -1)
			ioStart = length;
		if (ioEnd == -1)
			ioEnd = length;
	}
	ioStart = std::max(ioStart, sLONG(0));
	// An end before the start gives an empty range: (5, 2) becomes (4, 1), then (4, 4).
	ioEnd = std::max(ioEnd, ioStart);
}

VRefPtr<VQuillonDocumentObject> GetAreaDocumentObject(VFormObject_Quillon& inArea)
{
	(void)inArea.GetView(); // the variable read
	return VRefPtr<VQuillonDocumentObject>(VQuillonComponent::GetDocumentObject(inArea.GetDocumentObject()));
}

namespace {

// Among the form's shown areas the reference matches (the focused object first when it does)
// and that pass the test, the first whose document is attached to its own view, else the first.
template <class Test>
VFormObject_Quillon* FindArea(CommandCallBlock& ioBlock, const VFormObjectRef* inReference, Test&& inTest)
{
	auto candidate = [&](VFormObject* inObject) -> VFormObject_Quillon* {
		// The cast gives null for a null object as well as for another type, so callers need not
		// test first.
		auto* area = dynamic_cast<VFormObject_Quillon*>(inObject);
		return area && !area->IsHidden() && (!inReference || area->MatchesRef(*inReference)) && inTest(*area) ? area : nullptr;
	};
	saisierec* entry = GetCommandEntryContext(ioBlock);
	// The focused area wins even when its view is not attached.
	if (VFormObject_Quillon* current = candidate(entry ? entry->GetCurrentObject() : nullptr))
		return current;
	VFormContext* form = GetCommandFormContext(ioBlock);
	VFormObject_Quillon* first = nullptr;
	for (VFormObject* object : form ? form->GetCurrentObjects() : std::vector<VFormObject*>()) {
		VFormObject_Quillon* area = candidate(object);
		if (area && area->IsViewAttached())
			return area;
		// Only a fallback: the loop goes on, since a later area with an attached view is
		// preferred.
		if (area && !first)
			first = area;
	}
	return first;
}

// The area found asked to attach its view when its document is not attached to it.
VFormObject_Quillon* Attached(VFormObject_Quillon* inArea, bool& outAttached)
{
	outAttached = false;
	if (!inArea || !GetAreaDocumentObject(*inArea))
		return inArea;
	if (!inArea->IsViewAttached())
		(void)inArea->AttachView();
	// Asked again because the result of AttachView is dropped; the area is returned even if
	// attaching failed.
	outAttached = inArea->IsViewAttached();
	return inArea;
}

} // namespace

VFormObject_Quillon* FindQuillonAreaByRef(CommandCallBlock& ioBlock, const VFormObjectRef& inReference, bool& outAttached)
{
	outAttached = false;
	VFormObject_Quillon* area = nullptr;
	if (!inReference.IsByPointer()) {
		saisierec* entry = GetCommandEntryContext(ioBlock);
		VFormObject* current = entry ? entry->GetCurrentObject() : nullptr;
		VFormContext* form = GetCommandFormContext(ioBlock);
		// By name a single object is chosen before its type is looked at, so if it is no
		// styled-document area the result is null and no other object is tried.
		VFormObject* named = current && current->MatchesRef(inReference) ? current : form ? FindFirstDesignatedFormObject(form, inReference) : nullptr;
		area = dynamic_cast<VFormObject_Quillon*>(named);
	} else {
		area = FindArea(ioBlock, &inReference, [](VFormObject_Quillon&) { return true; });
	}
	return Attached(area, outAttached);
}

VFormObject_Quillon* FindQuillonAreaByObjectParam(CommandCallBlock& ioBlock, int32_t inNumber, bool& outAttached, VRefPtr<VQuillonDocumentObject>& outDocument)
{
	outAttached = false;
	outDocument = GetDocumentObjectParam(ioBlock, inNumber);
	if (!outDocument)
		return nullptr;
	const VDocText& document = outDocument->GetOwnerDocument();
	VFormObject_Quillon* area = FindArea(ioBlock, nullptr, [&](VFormObject_Quillon& inArea) {
		VRefPtr<VQuillonDocumentObject> shown = GetAreaDocumentObject(inArea);
		// Documents are compared by address: two objects on the same document match, while equal
		// text in another document does not.
		return shown && &shown->GetOwnerDocument() == &document;
	});
	return Attached(area, outAttached);
}

// For the range 5 to 9, modes 1 and 8 give 5 to 5, modes 2 and 16 give 9 to 9, and the others 5 to
// 9.
void InsertionMode::GetStretch(sLONG inStart, sLONG inEnd, sLONG& outStart, sLONG& outEnd) const
{
	switch (fMode) {
	case 1:
	case 8:
		outStart = outEnd = inStart;
		break;
	case 2:
	case 16:
		outStart = outEnd = inEnd;
		break;
	default:
		outStart = inStart;
		outEnd = inEnd;
		break;
	}
}

// With the range 5 to 9 and 3 positions inserted, mode 0 gives 5 to 8, mode 4 gives 8 to 8, modes
// 1 and 2 give 5 to 12, mode 8 gives 8 to 12, and mode 16 leaves 5 to 9.
void InsertionMode::MoveRange(VQuillonDocumentObject& ioRange, sLONG inStart, sLONG inEnd, sLONG inInserted) const
{
	switch (fMode) {
	case 0:
		ioRange.SetRange(inStart, inStart + inInserted);
		break;
	case 4:
		ioRange.SetRange(inStart + inInserted, inStart + inInserted);
		break;
	case 1:
	case 2:
		ioRange.SetRange(inStart, inEnd + inInserted);
		break;
	case 8:
		ioRange.SetRange(inStart + inInserted, inEnd + inInserted);
		break;
	default:
		ioRange.SetRange(inStart, inEnd);
		break;
	}
}

bool ReadInsertionMode(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inFlags, InsertionMode& outMode)
{
	int32_t mode = 0, option = 0;
	(void)GetOptionalParamLong(ioBlock, inNumber, mode);
	(void)GetOptionalParamLong(ioBlock, inNumber + 1, option);
	bool valid = option == 0 || option == 1;
	// Only the low two bits select the change, so flag bits survive it: 65 (64 + 1) becomes 72 (64
	// + 8).
	if (option == 1) {
		// The second form: replace becomes replace-and-follow, start and end their moving kinds.
		switch (mode & 3) {
		case 0:
			mode += 4;
			break;
		case 1:
			mode += 8 - 1;
			break;
		case 2:
			mode += 16 - 2;
			break;
		default:
			break;
		}
	}
	const int32_t flags = mode & inFlags;
	// Bits the command does not take stay in the placement and make it fail the test below: 64 is
	// refused when inFlags is 0.
	const int32_t placement = mode & ~inFlags;
	valid = valid && (placement == 0 || placement == 1 || placement == 2 || placement == 4 || placement == 8 || placement == 16);
	if (!valid) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return false;
	}
	// Written only on success; after a refusal the caller's mode is unchanged.
	outMode = { placement, flags };
	return true;
}
