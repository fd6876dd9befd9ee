#include "forms/context/FormObjectMoves.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

int16_t HoldToShort(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); }

uint8_t DirectionOf(const MacRect& inRect)
{
	return uint8_t((inRect.fRight < inRect.fLeft ? kLineRightToLeft : 0) | (inRect.fBottom < inRect.fTop ? kLineBottomToTop : 0));
}

} // namespace

void ForEachMatchingFormObject(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, const std::function<void(VFormObject&, bool, const VFormObjectRef&)>& inCallback)
{
	if (!inContext)
		return;
	VRefPtr<VFormObjectRef> reference(inPointer ? new VFormObjectRef(inPointer, inName, inContext->GetLanguageContext()) : new VFormObjectRef(inName, false), false);
	for (VFormObject* object : inContext->GetAllObjects())
		if (object->MatchesRef(*reference))
			inCallback(*object, object->IsShown(), *reference);
}

bool MoveResizeObject(VFormObject& ioObject, const FormGeometryRequest& inRequest, bool inAbsolute)
{
	const MacRect old = ioObject.GetRect();
	ObjectDescriptionRecord* record = ioObject.GetRecord();
	const bool line = ioObject.GetKind() == kRecordKindLine && record;
	MacRect rect = old;
	if (inAbsolute) {
		rect = inRequest.fRect;
		if (line)
			record->fLineDirection = uint8_t((record->fLineDirection & ~(kLineRightToLeft | kLineBottomToTop | kLineReadBottomLeft)) | DirectionOf(rect));
	} else if (!line) {
		rect.fTop = HoldToShort(int32_t(old.fTop) + inRequest.fVerticalMove);
		rect.fBottom = HoldToShort(int32_t(old.fBottom) + inRequest.fVerticalMove + inRequest.fHeightChange);
		rect.fLeft = HoldToShort(int32_t(old.fLeft) + inRequest.fHorizontalMove);
		rect.fRight = HoldToShort(int32_t(old.fRight) + inRequest.fHorizontalMove + inRequest.fWidthChange);
	} else {
		// The line starts at the corner its direction bits name and ends at the other one.
		const bool rightToLeft = IsLineRightToLeft(record->fLineDirection);
		const bool bottomToTop = IsLineBottomToTop(record->fLineDirection);
		int32_t startX = rightToLeft ? old.fRight : old.fLeft;
		int32_t endX = rightToLeft ? old.fLeft : old.fRight;
		int32_t startY = bottomToTop ? old.fBottom : old.fTop;
		int32_t endY = bottomToTop ? old.fTop : old.fBottom;
		startX += inRequest.fHorizontalMove;
		startY += inRequest.fVerticalMove;
		endX += inRequest.fHorizontalMove + inRequest.fWidthChange;
		endY += inRequest.fVerticalMove + inRequest.fHeightChange;
		rect = { HoldToShort(startY), HoldToShort(startX), HoldToShort(endY), HoldToShort(endX) };
		record->fLineDirection = uint8_t((record->fLineDirection & ~(kLineRightToLeft | kLineBottomToTop | kLineReadBottomLeft)) | DirectionOf(rect));
	}
	if (rect.fRight < rect.fLeft)
		std::swap(rect.fLeft, rect.fRight);
	if (rect.fBottom < rect.fTop)
		std::swap(rect.fTop, rect.fBottom);
	if (rect == old)
		return false;
	ioObject.SetQDRect(rect);
	return ioObject.GetRect() == rect;
}

bool MoveObjectsByReference(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, const FormGeometryRequest& inRequest, bool inAbsolute)
{
	bool changed = false;
	ForEachMatchingFormObject(inContext, inPointer, inName, [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
		changed |= MoveResizeObject(ioObject, inRequest, inAbsolute);
	});
	if (changed && inContext)
		inContext->MarkExtentChanged();
	return changed;
}
