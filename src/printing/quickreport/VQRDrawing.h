#pragma once

// Drawing and measuring of report contents on a painter (the toolkit's graphic context): a
// picture placed in a rectangle, a text drawn in a rectangle, the size of a block of text with
// or without wrapping, the lines of a wrapped text, and a shared measuring painter.

#include "platform/base/VString.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ulmo {
class VGraphicContext;
class VPicture;
struct VRect;
} // namespace ulmo

// For each line of a wrapped text, its first position and the position after its end.
using VQRLineList = std::vector<std::pair<int32_t, int32_t>>;

// The measuring painter of the calling thread, made on first use; null when none can be made.
ulmo::VGraphicContext* GetComputingPainter();

// The picture at its own size, placed horizontally 0 left, 1 centred, 2 right and vertically 0
// top, 2 bottom (other placements: 0).
void DrawPictureInRect(ulmo::VGraphicContext& ioPainter, const ulmo::VPicture& inPicture, int32_t inHorizontal, int32_t inVertical, const ulmo::VRect& inRect);
// The text in the painter's font, wrapped and clipped to the rectangle, aligned horizontally 0
// left, 1 centre, 2 right and vertically 0 top, 1 centre, 2 bottom (4 and more: 0), each line
// underlined with inUnderline; nothing in a rectangle narrower than 2 points.
void DrawTextInRect(ulmo::VGraphicContext& ioPainter, const ulmo::VString& inText, int32_t inHorizontal, int32_t inVertical, const ulmo::VRect& inRect, bool inUnderline = false);
// The rule under a line of text of that width whose top is at (inX, inTop): a fifteenth of the
// font's size thick, that much below the baseline, in the text's colour.
void DrawTextUnderline(ulmo::VGraphicContext& ioPainter, double inX, double inTop, double inWidth);
// With a width, the height of the text wrapped to it; with width 0, the widest of its lines
// (split at carriage returns) into ioWidth and their height.
void MeasureTextBlock(ulmo::VGraphicContext& ioPainter, const ulmo::VString& inText, int32_t& ioWidth, int32_t& outHeight);
// The lines of the text cut at carriage returns, each broken at its last space that fits the
// width (or after the characters that fit, at least one).
VQRLineList WrapText(ulmo::VGraphicContext& ioPainter, const ulmo::VString& inText, int32_t inMaxWidth);
