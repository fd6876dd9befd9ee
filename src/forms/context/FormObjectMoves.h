#pragma once

// Moving and resizing the objects of a running form by reference: the move command's
// requests, absolute or relative, with lines keeping their direction.

#include "resources/MacGeometry.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <functional>

class VFormContext;
class VFormObject;
class VFormObjectRef;
class VQzPointer;

// Every object of the form (all pages) that matches the reference made from the pointer (when
// not null) or the name; the callback gets the object, whether it is activated and the
// reference. Nothing without a context.
void ForEachMatchingFormObject(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName,
	const std::function<void(VFormObject&, bool, const VFormObjectRef&)>& inCallback);
// The first object of the form, page 0 first, that the reference matches; null for none or
// without a context.
VFormObject* FindFirstDesignatedFormObject(VFormContext* inContext, const VFormObjectRef& inReference);

// A geometry request: the new rectangle (absolute), or the moves and changes (relative).
struct FormGeometryRequest {
	MacRect fRect; // absolute
	int32_t fVerticalMove = 0;
	int32_t fHorizontalMove = 0;
	int32_t fHeightChange = 0;
	int32_t fWidthChange = 0;
};

// Direction bits of a line's description: it runs right to left, bottom to top.
constexpr uint8_t kLineRightToLeft = 0x02;
constexpr uint8_t kLineBottomToTop = 0x04;
// The form reader stores a line starting at the bottom left as 1: it runs bottom to top.
constexpr uint8_t kLineReadBottomLeft = 0x01;
inline bool IsLineBottomToTop(uint8_t inDirection) { return (inDirection & (kLineBottomToTop | kLineReadBottomLeft)) != 0; }
inline bool IsLineRightToLeft(uint8_t inDirection) { return (inDirection & kLineRightToLeft) != 0; }

// The object's new rectangle, put in order. Relative moves are added in 32 bits and each edge
// held to -32768..32767: an object never wraps to the far side of the form. Whether the object
// took a changed rectangle.
bool MoveResizeObject(VFormObject& ioObject, const FormGeometryRequest& inRequest, bool inAbsolute);
// Every matching object moved; whether any changed.
bool MoveObjectsByReference(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, const FormGeometryRequest& inRequest, bool inAbsolute);

// A splitter: an active object of sub-kind 29, or a button of sub-kind 2, 7, 8, 18, 27 or 28
// whose action is "automaticSplitter". Vertical (it moves horizontally) when narrower than tall.
bool IsSplitterObject(const VFormObject& inObject, bool* outVertical);
// The sizing mode of an axis: 1 moves with a growing area, 2 grows, 0 neither.
int32_t GetHorizontalSizingMode(const VFormObject& inObject);
int32_t GetVerticalSizingMode(const VFormObject& inObject);

// A free area between splitters and form edges: its rectangle and, per side, the tag of the
// splitter or form edge that bounds it.
struct FreeAreaPane {
	MacRect fRect;
	int32_t fTopTag = 0;
	int32_t fLeftTag = 0;
	int32_t fBottomTag = 0;
	int32_t fRightTag = 0;
};
// Bits of the moved edges of AdjustAttachedEdges' target.
constexpr uint8_t kMovedLeftEdge = 0x01;
constexpr uint8_t kMovedRightEdge = 0x02;
constexpr uint8_t kMovedTopEdge = 0x04;
constexpr uint8_t kMovedBottomEdge = 0x08;
// The edges of the target that follow the pane's edge of the tag moved by the delta: the side
// values tell for the target's top, bottom, left and right edges on which side of the pane each
// lies (1 or 0). An edge already flagged in the moved bits stays; a moved edge gets its bit.
void AdjustAttachedEdges(const FreeAreaPane& inPane, int32_t inTopSide, int32_t inBottomSide, int32_t inLeftSide, int32_t inRightSide, MacRect& ioTarget, uint8_t& ioMoved,
	int32_t inEdgeTag, int32_t inDelta);
