/*
 * Draws the icon of a value kind from a tile, a border and a mark, in a 16 by 16 coordinate space
 * scaled to the caller's box. ColoursOfKind decides which kinds have an icon, both for
 * HasValueTypeIcon and for the drawing. The mark is text when LettersOfKind gives letters and
 * otherwise comes from DrawShapes, so a new kind needs its colours and one of the two marks.
 */
#include "importexport/editor/ValueTypeIcons.h"

#include "importexport/engine/IE_Item.h"
#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// An icon's two colours: the tile's and its mark's.
struct IconColours {
	VColor fTile;
	VColor fMark;
};

constexpr IconColours kTextColours{ VColor::FromRGB(0xDCE8FA), VColor::FromRGB(0x2458A8) };
constexpr IconColours kNumberColours{ VColor::FromRGB(0xDDF2DD), VColor::FromRGB(0x2E7D32) };
constexpr IconColours kTimeColours{ VColor::FromRGB(0xFCE8D2), VColor::FromRGB(0xB25A00) };
constexpr IconColours kBooleanColours{ VColor::FromRGB(0xECE0F6), VColor::FromRGB(0x6A3D9A) };
constexpr IconColours kBinaryColours{ VColor::FromRGB(0xE2E8EE), VColor::FromRGB(0x455A70) };

// On false outColours is left untouched, so callers must test the result before using it.
bool ColoursOfKind(sWORD inKind, IconColours& outColours)
{
	switch (inKind) {
		case kIEKindAlpha:
		case kIEKindText:
			outColours = kTextColours;
			return true;
		case kIEKindReal:
		case kIEKindFloat:
		case kIEKindInteger:
		case kIEKindLong:
		case kIEKindLong64:
			outColours = kNumberColours;
			return true;
		case kIEKindDate:
		case kIEKindTime:
			outColours = kTimeColours;
			return true;
		case kIEKindBoolean:
			outColours = kBooleanColours;
			return true;
		case kIEKindPicture:
		case kIEKindBlob:
			outColours = kBinaryColours;
			return true;
		default:
			return false;
	}
}

// The letters marking a kind drawn as text; null for a kind drawn as shapes.
const char* LettersOfKind(sWORD inKind)
{
	switch (inKind) {
		case kIEKindAlpha:
			return "A";
		case kIEKindReal:
			return "R";
		case kIEKindFloat:
			return "F";
		case kIEKindInteger:
			return "#";
		case kIEKindLong:
			return "L";
		case kIEKindLong64:
			return "LL";
		default:
			return nullptr;
	}
}

// The shapes of the other kinds, in the icon's 16 by 16 square.
void DrawShapes(VGraphicContext& inContext, sWORD inKind)
{
	switch (inKind) {
		case kIEKindText: // lines of a paragraph
			// Each pair is a line's height and its right end; the last line stops at 9 instead of
			// 12.5, as a paragraph's does.
			for (const auto& [y, right] : { std::pair{ 5.0, 12.5 }, std::pair{ 8.0, 12.5 }, std::pair{ 11.0, 9.0 } })
				inContext.DrawLine({ 3.5, y }, { right, y });
			break;
		case kIEKindDate: // a calendar leaf
			inContext.FrameRect({ 3, 4, 13, 13 });
			inContext.FillRect({ 3, 4, 13, 6.5 });
			inContext.DrawLine({ 5.5, 2.5 }, { 5.5, 5 });
			inContext.DrawLine({ 10.5, 2.5 }, { 10.5, 5 });
			// The three day marks are centred on x: 5 gives a mark from 4.25 to 5.75.
			for (double x : { 5.0, 8.0, 11.0 })
				inContext.FillRect({ x - 0.75, 8.5, x + 0.75, 10 });
			break;
		case kIEKindTime: // a clock
			inContext.FrameOval({ 2.5, 2.5, 13.5, 13.5 });
			inContext.DrawLine({ 8, 8 }, { 8, 4.5 });
			inContext.DrawLine({ 8, 8 }, { 11, 8 });
			break;
		case kIEKindBoolean: // a tick
			// The wider line is not reset here; the caller restores the context's state after the
			// drawing.
			inContext.SetLineWidth(2);
			inContext.FramePolygon({ { 4, 8.5 }, { 7, 11.5 }, { 12.5, 4.5 } }, false);
			break;
		case kIEKindPicture: // a landscape with its sun
			inContext.FrameRect({ 2.5, 3.5, 13.5, 12.5 });
			inContext.FillPolygon({ { 3, 12 }, { 7, 7 }, { 9.5, 9.5 }, { 11, 8 }, { 13, 12 } });
			inContext.FillOval({ 9.5, 4.5, 12, 7 });
			break;
		case kIEKindBlob: // bytes in a row of cells
			// Cells 3 wide with gaps of 0.5: 3 to 6, 6.5 to 9.5, 10 to 13.
			for (double x : { 3.0, 6.5, 10.0 }) {
				inContext.FrameRect({ x, 5.5, x + 3, 10.5 });
				inContext.FillRect({ x + 1, 7, x + 2, 9 });
			}
			break;
		default:
			break;
	}
}

} // namespace

bool HasValueTypeIcon(sWORD inKind)
{
	IconColours colours;
	return ColoursOfKind(inKind, colours);
}

void DrawValueTypeIcon(VGraphicContext& inContext, const VRect& inBox, sWORD inKind)
{
	IconColours colours;
	// Tested before SaveState, so this early return leaves no saved state behind.
	if (!ColoursOfKind(inKind, colours) || inBox.GetWidth() <= 0 || inBox.GetHeight() <= 0)
		return;
	inContext.SaveState();
	// The move comes before the scaling so that the box's corner is taken in the caller's units. A
	// box 32 wide then scales by 2; a box that is not square stretches the icon.
	inContext.Translate(inBox.fLeft, inBox.fTop);
	inContext.Scale(inBox.GetWidth() / 16, inBox.GetHeight() / 16);
	inContext.SetAntiAliasing(true);
	inContext.SetFillColor(colours.fTile);
	// The inset of 0.5 keeps the border, 1 wide and centred on this edge, inside the 16 by 16
	// square.
	inContext.FillRoundRect({ 0.5, 0.5, 15.5, 15.5 }, 4);
	inContext.SetLineColor(colours.fMark);
	inContext.SetLineWidth(1);
	inContext.FrameRoundRect({ 0.5, 0.5, 15.5, 15.5 }, 4);
	// The tile is painted, so the fill colour changes to the mark's for the filled parts of
	// DrawShapes.
	inContext.SetFillColor(colours.fMark);
	if (const char* letters = LettersOfKind(inKind)) {
		const VString text(letters);
		// Two letters, as in "LL", take the smaller size to fit the tile.
		const VFont font(VString("Sans"), text.GetLength() > 1 ? 7 : 10, kFontBold);
		inContext.SetFont(font);
		inContext.SetTextColor(colours.fMark);
		const double width = font.GetTextWidth(text);
		// Centred across by the measured width: a text 8 wide starts at 4. Downwards it is placed
		// from the middle by a share of the ascent: an ascent of 10 gives 11.6.
		inContext.DrawText(text, { (16 - width) / 2, 8 + font.GetAscent() * 0.36 });
	} else {
		DrawShapes(inContext, inKind);
	}
	inContext.RestoreState();
}
