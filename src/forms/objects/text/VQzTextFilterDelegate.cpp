/*
 * Stands between a text edit view and an entry filter mask. SetFilter swaps the mask, whose
 * reference this object holds until the next swap or its own destruction, and the other calls work
 * on whatever mask is then current. Without a mask, ApplyTypedText leaves text and selection as
 * they were and AdjustSelection answers false.
 */
#include "forms/objects/text/VQzTextFilterDelegate.h"

using namespace ulmo;

namespace {

sBYTE DirectionOfMovement(sLONG inMovement)
{
	if (inMovement == kTextFilterMoveForward)
		return 1;
	if (inMovement == kTextFilterMoveBackward)
		return -1;
	return 0;
}

} // namespace

VQzTextFilterDelegate::~VQzTextFilterDelegate()
{
	if (fMask)
		fMask->Release();
}

const VString& VQzTextFilterDelegate::SetFilter(const VString& inFilterText, VDBLanguageContext* inContext, sLONG inValueKind)
{
	// Nulled as well as released: an empty filter makes no new mask, and the destructor would
	// otherwise release the old one twice.
	if (fMask) {
		fMask->Release();
		fMask = nullptr;
	}
	if (!inFilterText.IsEmpty()) {
		fTemplate.Clear();
		fMask = CreateEntryFilterMask(inFilterText, inContext, fTemplate, inValueKind);
	}
	return fTemplate;
}

VEntryFilterMask* VQzTextFilterDelegate::RetainMask() const
{
	if (fMask)
		fMask->Retain();
	return fMask;
}

sLONG VQzTextFilterDelegate::ExtractEnteredText(const VString& inDisplayText, VString& outText)
{
	outText.Clear();
	VRefPtr<VEntryFilterMask> mask(fMask);
	return ::ExtractEnteredText(mask.Get(), inDisplayText, outText);
}

void VQzTextFilterDelegate::ApplyTypedText(VString& ioDisplayText, sLONG& ioSelStart, sLONG& ioSelEnd, const VString& inTypedText, sLONG inMovement)
{
	// The mask stays alive through the call though a handler replaces the filter.
	VRefPtr<VEntryFilterMask> mask(fMask);
	if (mask)
		mask->ApplyTypedText(ioDisplayText, ioSelStart, ioSelEnd, inTypedText, DirectionOfMovement(inMovement));
}

bool VQzTextFilterDelegate::AdjustSelection(sLONG& ioSelStart, sLONG& ioSelEnd, sLONG inMovement)
{
	VRefPtr<VEntryFilterMask> mask(fMask);
	return mask ? mask->AdjustSelection(ioSelStart, ioSelEnd, DirectionOfMovement(inMovement)) : false;
}

bool VQzTextFilterDelegate::IsFilterEmpty()
{
	return !fMask || fMask->IsEmpty();
}

bool VQzTextFilterDelegate::HasTemplate()
{
	// IsFilterEmpty is asked first, so ::HasTemplate never gets a null mask.
	return !IsFilterEmpty() && ::HasTemplate(fMask);
}
