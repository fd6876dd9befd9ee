/*
 * Keeps the rectangle of a group and those of its members in step while the group is read, moved,
 * resized, levelled or given properties. Changes travel downwards: the methods walk the member
 * list, recurse into members that are groups themselves and set the others directly.
 * RecomputeBounds works the other way and derives the group's rectangle from its members.
 * SetProperty joins the two, handing a value to the members, recomputing the bounds and then, for
 * a position or size, going through ResizeTo, which leaves a pure move to OffsetBy.
 */
#include "forms/layout/GroupObject.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <algorithm>

int32_t GroupObject::ReadIFF(IFFContext& ioContext)
{
	return ReadStandardChunk(ioContext);
}

int32_t GroupObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	if (GetMembers().empty())
		return 0;
	std::vector<uint8_t> data = MakeStandardChunk();
	int32_t err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

int32_t GroupObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	constexpr int32_t kLegacyGroupLength = 8;
	if (inRemaining > kLegacyGroupLength) {
		const bool swapped = IsForeignOrder();
		SetRect({ BinaryWord(inData, swapped), BinaryWord(inData + 2, swapped), BinaryWord(inData + 4, swapped), BinaryWord(inData + 6, swapped) });
	}
	return kLegacyGroupLength;
}

MemHandle GroupObject::BuildRuntimeObject() const
{
	MemHandle h = NewPlacedRecord(kRecordKindGroup);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fBorder = GetBorderStyle();
	record.fPainterLook = GetLookCode();
	return h;
}

// Takes a nested group's rectangle as it stands, without recursing, so a nested group must have
// current bounds before its parent is recomputed.
void GroupObject::RecomputeBounds()
{
	if (GetMembers().empty())
		return;
	// Starting from a member instead of a zero rectangle keeps the origin from being drawn into
	// the union.
	MacRect bounds = GetMembers().front()->GetRect();
	for (const auto& member : GetMembers()) {
		const MacRect& r = member->GetRect();
		bounds.fTop = std::min(bounds.fTop, r.fTop);
		bounds.fLeft = std::min(bounds.fLeft, r.fLeft);
		bounds.fBottom = std::max(bounds.fBottom, r.fBottom);
		bounds.fRight = std::max(bounds.fRight, r.fRight);
	}
	SetRect(bounds);
}

void GroupObject::OffsetBy(int16_t inH, int16_t inV)
{
	auto offset = [&](LayoutObject& ioObject) {
		MacRect r = ioObject.GetRect();
		r.fLeft = int16_t(r.fLeft + inH);
		r.fRight = int16_t(r.fRight + inH);
		r.fTop = int16_t(r.fTop + inV);
		r.fBottom = int16_t(r.fBottom + inV);
		ioObject.SetRect(r);
	};
	offset(*this);
	for (const auto& member : GetMembers()) {
		// A nested group moves its own rectangle in its own call; offsetting it here as well would
		// move it twice.
		if (auto* group = dynamic_cast<GroupObject*>(member.get()))
			group->OffsetBy(inH, inV);
		else
			offset(*member);
	}
}

void GroupObject::ResizeTo(const MacRect& inRect)
{
	const MacRect old = GetRect();
	// The floor of 1 serves the divisions below; the test for an unchanged size uses the real
	// differences.
	const int32_t oldWidth = std::max(old.fRight - old.fLeft, 1), oldHeight = std::max(old.fBottom - old.fTop, 1);
	const int32_t newWidth = inRect.fRight - inRect.fLeft, newHeight = inRect.fBottom - inRect.fTop;
	if (newWidth == old.fRight - old.fLeft && newHeight == old.fBottom - old.fTop) {
		OffsetBy(int16_t(inRect.fLeft - old.fLeft), int16_t(inRect.fTop - old.fTop));
		return;
	}
	for (const auto& member : GetMembers()) {
		const MacRect r = member->GetRect();
		MacRect mapped;
		mapped.fLeft = int16_t(inRect.fLeft + (r.fLeft - old.fLeft) * newWidth / oldWidth);
		// The right edge comes from the mapped left plus the scaled width. With an old left of 10
		// and width of 100 going to left 20 and width 50, a member from 30 to 70 gets left 20 + 20
		// * 50 / 100 = 40 - 10 = 30 and right 30 + 20 = 50.
		mapped.fRight = int16_t(mapped.fLeft + (r.fRight - r.fLeft) * newWidth / oldWidth);
		mapped.fTop = int16_t(inRect.fTop + (r.fTop - old.fTop) * newHeight / oldHeight);
		mapped.fBottom = int16_t(mapped.fTop + (r.fBottom - r.fTop) * newHeight / oldHeight);
		if (auto* group = dynamic_cast<GroupObject*>(member.get()))
			group->ResizeTo(mapped);
		else
			member->SetRect(mapped);
	}
	// Set last, and to the requested rectangle, since the truncating divisions can leave the
	// members' union slightly different.
	SetRect(inRect);
}

void GroupObject::SetLevel(uint8_t inLevel)
{
	if (inLevel > 9)
		return;
	SetLayer(inLevel);
	for (const auto& member : GetMembers()) {
		if (auto* group = dynamic_cast<GroupObject*>(member.get()))
			group->SetLevel(inLevel);
		else
			member->SetLayer(inLevel);
	}
}

bool GroupObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	if (inNumber == 221 || inNumber == 517)
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	bool changed = false;
	// The members' relayout and refresh answers stay local; what the caller sees is set further
	// down.
	for (const auto& member : GetMembers()) {
		// Each member takes its own copy: a setter may answer through the value.
		VLayoutPropertyValue value = ioValue;
		bool relayout = false, refresh = false;
		changed |= member->SetProperty(inNumber, value, relayout, refresh);
	}
	if (changed)
		RecomputeBounds();
	if (inNumber < 210 || inNumber > 215)
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	MacRect r = GetRect();
	const int16_t value = int16_t(ioValue.fLong);
	switch (inNumber) {
	case 210:
		// The right edge must be moved before the left is overwritten. With left 10, right 60 and
		// value 30, right becomes 80 and left 30: the width stays 50, so ResizeTo treats it as a
		// move.
		r.fRight = int16_t(r.fRight + value - r.fLeft);
		r.fLeft = value;
		break;
	case 211:
		r.fBottom = int16_t(r.fBottom + value - r.fTop);
		r.fTop = value;
		break;
	case 212:
		if (ioValue.fLong <= r.fLeft)
			return false;
		r.fRight = value;
		break;
	case 213:
		if (ioValue.fLong <= r.fTop)
			return false;
		r.fBottom = value;
		break;
	case 214:
		r.fRight = int16_t(r.fLeft + value);
		break;
	default:
		r.fBottom = int16_t(r.fTop + value);
		break;
	}
	ResizeTo(r);
	TouchDocument();
	outRelayout = outRefresh = true;
	return true;
}
