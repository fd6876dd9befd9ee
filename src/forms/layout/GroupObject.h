#pragma once

// A grouping made in the form editor: its members hang below it (FORM "OBJG" after its chunk),
// its rectangle is the union of theirs. Its chunk is the one shapes have, without counts.

#include "forms/layout/LayoutObject.h"

class GroupObject : public LayoutObject {
public:
	using LayoutObject::LayoutObject;

	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	// Nothing for a group without members.
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	// An older record: the rectangle (read when more than 8 bytes are left), 8 bytes; the
	// members are the records that follow (ReadLegacyObjectChain).
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	// Kind 18: the rectangle, name, painter, border and layout flags.
	MemHandle BuildRuntimeObject() const override;
	// The union of the members' rectangles (nothing without members).
	void RecomputeBounds();
	// The same size moves every member by the displacement; another size maps each member's
	// offset and size proportionally (an empty old width or height counts as 1).
	void ResizeTo(const MacRect& inRect);
	void OffsetBy(int16_t inH, int16_t inV);
	// The level of the group and of every member; values above 9 are ignored.
	void SetLevel(uint8_t inLevel);
	// Every property but 221 and 517 goes to each member first (nested groups spread it on),
	// then the bounds are recomputed; 210 to 215 then move or size the group and its members
	// (212 and 213 refused when not past the left or top), others go to the group itself.
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;
	// A group has no border style of its own to offer.
	int32_t HasProperty(int32_t inNumber) const override { return inNumber == 221 ? 0 : LayoutObject::HasProperty(inNumber); }
};

// The run-time kind of a group record.
constexpr uint8_t kRecordKindGroup = 18;
