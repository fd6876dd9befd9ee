// Control parts of the looks: the Win look's drawing, which the Mac and print looks share with
// their own differences, the Cop look's grey-ramp bevels, and the XP look's themed parts. Every
// part draws through painter operations only, in the handler's own colours and fonts.

#include "oldtoolkit/graphics/VLookHandler.h"
#include "oldtoolkit/graphics/VPainter.h"

#include "platform/win/VWinClassicKit.h"

#include <algorithm>

namespace oldulmo {

namespace {

// True for kPartPressed alone; parts that react to kPartPressedOn or kPartPressedMixed compare
// those states themselves.
bool IsPressed(int32_t inState) { return inState == kPartPressed; }
// Likewise excludes kPartDisabledOn and kPartDisabledMixed.
bool IsDisabled(int32_t inState) { return inState == kPartDisabled; }

// Drawing in one handler's colours.
class PartPen {
public:
	// Keeps references only, so it has to stay a local of the drawing call. It resets the painter
	// but restores nothing when it goes; a nested part call builds its own pen and resets the same
	// settings again.
	PartPen(const VLookHandler& inLook, VPainter& ioPainter)
		: fLook(inLook)
		, fPainter(ioPainter)
	{
		// The known state every part starts from.
		fPainter.SetFillPattern(6);
		// Pattern 6 is what a part must set back after using another fill pattern, as the later
		// fills of the same call count on it.
		fPainter.SetPenPattern(6);
		fPainter.SetPenSize(1);
		fPainter.SetPenMode(0);
	}
	// Goes through the virtual GetColor, which is how one piece of drawing code takes on the
	// palette of whichever look is drawing.
	uint32_t Color(int32_t inIndex) const { return fLook.GetColor(inIndex); }
	void Pen(int32_t inIndex) { fPainter.SetPenColor(Color(inIndex)); }
	void Fill(int32_t inIndex, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		// The colour stays set on the painter afterwards, so code that needs another fill colour
		// has to set it again.
		fPainter.SetFillColor(Color(inIndex));
		fPainter.FillRect(inX, inY, inWidth, inHeight);
	}
	void Line(int32_t inIndex, int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2)
	{
		Pen(inIndex);
		fPainter.DrawLine(inX1, inY1, inX2, inY2);
	}
	// Colour a on the left and top edges, b on the right and bottom ones.
	void Bevel(int32_t inA, int32_t inB, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		// The last pixels inside the rectangle: x 10 and width 5 give right 14. The right and
		// bottom lines are drawn last and start on the shared corners, so the top right and bottom
		// left corners take colour b.
		const int32_t right = inX + inWidth - 1, bottom = inY + inHeight - 1;
		Line(inA, inX, bottom, inX, inY);
		Line(inA, inX, inY, right, inY);
		Line(inB, right, inY, right, bottom);
		Line(inB, inX, bottom, right, bottom);
	}
	// Takes the outer rectangle, not the inner one: 20 x 20 at (0, 0) is bevelled as 18 x 18 at
	// (1, 1).
	void InnerBevel(int32_t inA, int32_t inB, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { Bevel(inA, inB, inX + 1, inY + 1, inWidth - 2, inHeight - 2); }
	// The right and bottom edges in one colour.
	void RightBottom(int32_t inIndex, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		const int32_t right = inX + inWidth - 1, bottom = inY + inHeight - 1;
		Line(inIndex, right, inY, right, bottom);
		Line(inIndex, inX, bottom, right, bottom);
	}
	void LeftTop(int32_t inIndex, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		// Call this before RightBottom when both edges are drawn, to get the same corner colours
		// as Bevel.
		Line(inIndex, inX, inY + inHeight - 1, inX, inY);
		Line(inIndex, inX, inY, inX + inWidth - 1, inY);
	}
	// The text in a colour and, from 0 up, a look font of the handler (-1 keeps the current one).
	void Text(const std::u16string* inText, int32_t inColor, int32_t inFontKind, int16_t inH, int16_t inV, bool inSingle, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		// Leaves before the font is touched, so a call without text does not change the painter's
		// font.
		if (!inText || inText->empty())
			return;
		// A kind of -1 serves parts that write in the painter's current font, and the second pass
		// of disabled text, which reuses the font its first pass has just set.
		if (inFontKind >= 0) {
			VLookFont font;
			// Reached for kinds the look lacks, such as 3 in the Mac, print and Cop looks.
			if (!fLook.GetFont(inFontKind, font))
				font = { u"MS Sans Serif", 8, false, false };
			fPainter.SetFontName(font.face);
			fPainter.SetFontSize(font.size, false);
			// Bold is bit 1 and italic bit 2, so a bold upright font passes 1.
			fPainter.SetFontStyle(uint8_t((font.bold ? 1 : 0) | (font.italic ? 2 : 0)));
		}
		fPainter.SetTextColor(Color(inColor));
		fPainter.DrawTextInRect(*inText, inH, inV, inX, inY, inWidth, inHeight, inSingle);
	}
	VPainter& Painter() { return fPainter; }

private:
	const VLookHandler& fLook;
	VPainter& fPainter;
};

// The default box: white, framed in black.
void DefaultBox(PartPen& ioPen, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	// Indexes 0 and 10 come from the colours common to the looks, so this box is the same in each
	// of them.
	ioPen.Painter().SetFillColor(ioPen.Color(0));
	ioPen.Pen(10);
	ioPen.Painter().DrawRect(inX, inY, inWidth, inHeight);
}

// A sort mark of horizontal lines of the widths, centred on cx, from the top line down.
void SortMark(PartPen& ioPen, int32_t inColor, std::initializer_list<int32_t> inWidths, int32_t inCX, int32_t inTop)
{
	int32_t y = inTop;
	for (int32_t width : inWidths) {
		// Odd widths centre exactly: width 7 at centre 50 runs from 47 to 53.
		ioPen.Line(inColor, inCX - width / 2, y, inCX - width / 2 + width - 1, y);
		++y;
	}
}

// A small line triangle 7 pixels wide and 4 deep centred in the rectangle, pointing left (26),
// right (27), up (28) or down (29, 30).
void LineArrow(PartPen& ioPen, int32_t inPart, int32_t inColor, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	const int32_t cx = inX + inWidth / 2, cy = inY + inHeight / 2;
	for (int32_t i = 0; i < 4; ++i) {
		const int32_t half = 3 - i;
		switch (inPart) {
		case 26: ioPen.Line(inColor, cx - 2 + i, cy - half, cx - 2 + i, cy + half); break;
		case 27: ioPen.Line(inColor, cx + 1 - i, cy - half, cx + 1 - i, cy + half); break;
		case 28: ioPen.Line(inColor, cx - half, cy - 2 + i, cx + half, cy - 2 + i); break;
		default: ioPen.Line(inColor, cx - half, cy + 1 - i, cx + half, cy + 1 - i); break;
		}
	}
}

// The name ending of a check box's or radio button's icon in a state (states without one take
// the normal one's).
const char* StateIconSuffix(int32_t inState)
{
	// The caller puts a look and a kind in front: "WinCheck" with kPartPressedOn becomes
	// "WinCheckPushedChecked". The default also takes kPartInactive and the positive states above
	// kPartMixed.
	switch (inState) {
	case kPartOn: return "Checked";
	case kPartMixed: return "Mixed";
	case kPartPressed: return "PushedNormal";
	case kPartPressedOn: return "PushedChecked";
	case kPartPressedMixed: return "PushedMixed";
	case kPartDisabled: return "DisabledNormal";
	case kPartDisabledOn: return "DisabledChecked";
	case kPartDisabledMixed: return "DisabledMixed";
	default: return "Normal";
	}
}

// The arrow icon of a scroll arrow part.
std::string ArrowIconName(int32_t inPart, bool inMac)
{
	// Only parts 26 to 30 may come here, as the index is not checked. 30 shares the bottom arrow
	// with 29; 28 in the Mac look gives "ArrowTopMac".
	const char* const kNames[] = { "ArrowLeft", "ArrowRight", "ArrowTop", "ArrowBottom", "ArrowBottom" };
	return std::string(kNames[inPart - 26]) + (inMac ? "Mac" : "");
}

// The icon at (x, y), drawn as it is or disabled.
void DrawIconAt(VPainter& ioPainter, VIcon& ioIcon, int32_t inX, int32_t inY, bool inDisabled)
{
	// The icon is a shared, cached object that carries its own position, so it must be placed anew
	// before each draw.
	ioIcon.SetPosition(inX, inY);
	if (inDisabled)
		ioPainter.DrawIconDisabled(ioIcon);
	else
		ioPainter.DrawIcon(ioIcon);
}

} // namespace

VIcon& VLookHandler::Icon(const std::string& inName) const
{
	// The lookup inserts an empty slot for a new name, which is then filled in place. The slot
	// owns the icon, so the returned reference holds for as long as the handler lives, even when
	// more names are added.
	std::unique_ptr<VIcon>& icon = fIcons[inName];
	if (!icon)
		icon = LoadLookIcon(inName);
	return *icon;
}

// One switch serves four looks: colours and fonts come from this handler, and the variant chooses
// between differing shapes. Compound parts call back in with other part numbers. The rectangle is
// passed by value, so some cases shrink it as they work inwards. The result is true for any part
// number, because unknown ones get the default box.
bool VLookHandler::DrawClassicPart(Variant inVariant, VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t x, int32_t y, int32_t w, int32_t h, const std::u16string* inText, const VLookPartExtra* inExtra) const
{
	PartPen pen(*this, ioPainter);
	const bool pressed = IsPressed(inState), disabled = IsDisabled(inState);
	// The shape differences fall mainly between this pair and the rest. The Cop variant follows
	// the Win branches here and differs only in the prefix of its check and radio icons.
	const bool macOrPrint = inVariant == Variant::kMac || inVariant == Variant::kPrint;
	// Text colour of parts 3 and 4: pressed, which for them means selected, wins over disabled,
	// and disabled over normal.
	const int32_t cellText = pressed ? 28 : disabled ? 29 : 25;
	switch (inPart) {
	case 0: pen.Fill(17, x, y, w, h); break;
	case 1:
		// A width of 0 asks for a vertical separator h long, any other width for a horizontal one.
		// The light line lies right beside the dark one, which gives the engraved effect.
		if (w != 0) {
			pen.Line(21, x, y, x + w, y);
			pen.Line(20, x, y + 1, x + w, y + 1);
		} else {
			pen.Line(21, x, y, x, y + h);
			pen.Line(20, x + 1, y, x + 1, y + h);
		}
		break;
	case 2:
		// Ground, sunk edge, then text, in that order so that the fill does not cover the others.
		// Any state but normal greys the text.
		DrawClassicPart(inVariant, ioPainter, 0, inState, x, y, w, h, nullptr, inExtra);
		DrawClassicPart(inVariant, ioPainter, 17, inState, x, y, w, h, nullptr, inExtra);
		pen.Text(inText, inState != 0 ? 29 : 25, 1, 1, 1, false, x, y, w, h);
		break;
	case 3:
		pen.Fill(pressed ? 30 : 27, x, y, w, h);
		pen.Text(inText, cellText, -1, 0, 1, true, x, y, w, h);
		break;
	case 4:
		pen.Fill(27, x, y, w, h);
		// The two bevels take two pixels on each side, and the content starts four in. The size
		// loses 9, not 8: a width of 100 leaves 91, with 4 pixels free at the left and 5 at the
		// right.
		pen.Bevel(21, 20, x, y, w, h);
		pen.InnerBevel(10, 19, x, y, w, h);
		pen.Fill(pressed ? 30 : macOrPrint ? 0 : 27, x + 4, y + 4, w - 9, h - 9);
		pen.Text(inText, cellText, -1, 0, 1, true, x + 4, y + 4, w - 9, h - 9);
		break;
	case 5:
	case 6:
	case 8:
		pen.Fill(pressed ? 34 : 33, x, y, w, h);
		// Disabled text is engraved: a light copy one pixel right and down, then the grey text
		// over it. Swapped, the light copy would cover the grey.
		if (disabled)
			pen.Text(inText, 20, inPart == 5 ? 0 : 1, 1, 1, false, x + 1, y + 1, w + 1, h + 1);
		pen.Text(inText, pressed ? (macOrPrint ? 28 : 32) : disabled ? 29 : 31, inPart == 5 ? 0 : 1, 1, 1, false, x, y, w, h);
		break;
	case 7:
		pen.Fill(33, x, y, w, h);
		pen.Line(29, x, y, x + w, y + h);
		break;
	case 9:
	case 10:
	case 44: {
		if (macOrPrint && inPart == 44) {
			DefaultBox(pen, x, y, w, h);
			break;
		}
		// The on and mixed faces are a pattern of colours 0 and 17. State 2 keeps one pixel clear
		// all round, and the pattern has to go back to 6 before the edges and text.
		if (inState == 1 || inState == 2 || inState == kPartPressedMixed) {
			const int32_t inset = inState == 2 ? 1 : 0;
			ioPainter.SetBackColor(pen.Color(0));
			ioPainter.SetFillColor(pen.Color(17));
			ioPainter.SetFillPattern(3);
			ioPainter.FillRect(x + inset, y + inset, w - 2 * inset, h - 2 * inset);
			ioPainter.SetFillPattern(6);
		} else if (inState == 0 || (inState >= 3 && inState <= 5) || inState == kPartPressed || inState == kPartPressedOn || inState == kPartDisabled) {
			pen.Fill(17, x, y, w, h);
		}
		// Part 9 has a second, outer edge in every variant, part 10 only in the Mac and print
		// looks.
		const bool outerEdge = inPart == 9 || macOrPrint;
		// Part 10 stays flat while normal or disabled and rises only in states such as 3. States
		// in neither group, for example kPartInactive, get no edge.
		const bool raised = ((inState == 0 || inState == kPartDisabled) && inPart != 10) || inState == 2 || inState == 3 || inState == 5 || inState == kPartPressedMixed;
		const bool sunk = inState == 1 || inState == 4 || inState == kPartPressed || inState == kPartPressedOn;
		if (raised) {
			pen.LeftTop(20, x, y, w, h);
			if (outerEdge) {
				pen.RightBottom(10, x, y, w, h);
				// Steps inside the outer edge for the second one. The text below uses the shrunken
				// rectangle too: (0, 0, 20, 20) becomes (1, 1, 18, 18).
				++x, ++y, w -= 2, h -= 2;
			}
			pen.RightBottom(21, x, y, w, h);
		} else if (sunk) {
			pen.LeftTop(inPart == 9 || macOrPrint ? 10 : 21, x, y, w, h);
			if (outerEdge) {
				pen.RightBottom(20, x, y, w, h);
				++x, ++y, w -= 2, h -= 2;
			}
			if (macOrPrint)
				pen.LeftTop(21, x, y, w, h);
			else
				pen.RightBottom(20, x, y, w, h);
		}
		// Part 11 is the label alone, so it draws no ground and can go on top of the face just
		// made.
		DrawClassicPart(inVariant, ioPainter, 11, inState, x, y, w, h, inText, inExtra);
		break;
	}
	case 11: {
		// The Mac and print looks set their own label font; the others write in the painter's
		// current one.
		const int32_t font = macOrPrint ? 2 : -1;
		// The label moves one pixel right and down with the sunken face.
		if (inState == 1 || pressed)
			pen.Text(inText, 25, font, 1, 1, false, x + 1, y + 1, w, h);
		else if (disabled) {
			pen.Text(inText, 20, font, 1, 1, false, x + 1, y + 1, w, h);
			pen.Text(inText, 29, -1, 1, 1, false, x, y, w, h);
		} else
			pen.Text(inText, inState == 2 ? 29 : 25, font, 1, 1, false, x, y, w, h);
		break;
	}
	case 12:
	case 13: {
		// A range test that depends on the three disabled states being neighbours, -96 to -94; a
		// new state value between them would be greyed too.
		const bool greyed = inState >= kPartDisabled && inState <= kPartDisabledMixed;
		if (macOrPrint) {
			// A box, crossed when on.
			const int32_t top = y + (h - 12) / 2;
			// Mixed is shown by a grey box, colour 3, instead of a cross.
			const bool mixed = inState == 2 || inState == kPartPressedMixed || inState == kPartDisabledMixed;
			ioPainter.SetFillColor(pen.Color(mixed ? 3 : 0));
			pen.Pen(greyed ? 29 : 10);
			// The box is 12 pixels square, centred vertically by the line above: a height of 20
			// puts it 4 down. The label starts at x + 20, 4 pixels past the box.
			ioPainter.DrawRect(x + 4, top, 12, 12);
			if (inState == 1 || inState == kPartPressedOn || inState == kPartDisabledOn) {
				// The cross ends one pixel earlier in the print look, on both diagonals.
				const int32_t end = inVariant == Variant::kPrint ? 11 : 12;
				ioPainter.DrawLine(x + 4, top, x + 4 + end, top + end);
				ioPainter.DrawLine(x + 4, top + end, x + 4 + end, top);
			}
			pen.Text(inText, greyed ? 29 : 25, 2, 0, 1, false, x + 20, y, w - 20, h);
			break;
		}
		// The state's icon at the left, centred; the text beside it.
		VIcon& icon = Icon(std::string(inVariant == Variant::kCop ? "Cop" : "Win") + (inPart == 12 ? "Radio" : "Check") + StateIconSuffix(inState));
		// Centred by the loaded icon's own height: 13 in a height of 21 puts it 4 down.
		DrawIconAt(ioPainter, icon, x + 4, y + (h - icon.height) / 2, false);
		if (disabled) {
			pen.Text(inText, 20, 2, 0, 1, false, x + 21, y + 1, w - 20, h);
			pen.Text(inText, 29, -1, 0, 1, false, x + 20, y, w - 20, h);
		} else
			pen.Text(inText, 25, 2, 0, 1, false, x + 20, y, w - 20, h);
		break;
	}
	case 14:
		if (macOrPrint) {
			// Each line's foot lies h to the left of its head, so the heads must run on to w + h;
			// stopping at w would leave the bottom right corner bare. With w 40 and h 10, d goes
			// from 0 to 45 in steps of 5.
			for (int32_t d = 0; d < w + h; d += 5) {
				pen.Line(21, x + d, y, x + d - h, y + h);
				pen.Line(20, x + d - 1, y, x + d - 1 - h, y + h);
			}
		} else if (w >= h) {
			// Wide or square rectangles get a horizontal bar 3 pixels deep along the top, tall
			// ones a vertical bar 3 pixels wide at the left; the rest stays undrawn.
			pen.LeftTop(0, x, y, w, 3);
			pen.RightBottom(21, x, y, w, 3);
		} else {
			pen.LeftTop(0, x, y, 3, h);
			pen.RightBottom(21, x, y, 3, h);
		}
		break;
	case 15:
		// The longer side gives the direction, and the line pair straddles the middle: width 6
		// puts dark at x + 2 and light at x + 3.
		if (w < h) {
			pen.Line(21, x + w / 2 - 1, y, x + w / 2 - 1, y + h);
			pen.Line(20, x + w / 2, y, x + w / 2, y + h);
		} else {
			pen.Line(21, x, y + h / 2 - 1, x + w, y + h / 2 - 1);
			pen.Line(20, x, y + h / 2, x + w, y + h / 2);
		}
		break;
	// Parts 16 and 17 are the same bevel with its colours swapped, raised and sunk. Pressed
	// strengthens the contrast to colours 0 and 10, except in the Mac and print looks.
	case 16: pen.Bevel(pressed && !macOrPrint ? 0 : 20, pressed && !macOrPrint ? 10 : 21, x, y, w, h); break;
	case 17: pen.Bevel(pressed && !macOrPrint ? 10 : 21, pressed && !macOrPrint ? 0 : 20, x, y, w, h); break;
	case 18:
		// An etched frame: the light frame goes down first, one pixel in, and the dark one is
		// drawn over it, so dark wins where they cross.
		pen.Pen(20);
		ioPainter.FrameRect(x + 1, y + 1, w - 1, h - 1);
		pen.Pen(21);
		ioPainter.FrameRect(x, y, w - 1, h - 1);
		break;
	case 19:
	case 20:
		// The back colour shows through the fill pattern, so it has to be set as well as the fill
		// colour.
		ioPainter.SetBackColor(pen.Color(macOrPrint ? 27 : 0));
		ioPainter.SetFillColor(pen.Color(pressed ? 22 : 23));
		ioPainter.SetFillPattern(inVariant == Variant::kPrint ? 2 : 3);
		ioPainter.FillRect(x, y, w, h);
		ioPainter.SetFillPattern(6);
		break;
	case 21:
	case 22:
	case 24:
	case 25:
		if (inVariant == Variant::kPrint && (inPart == 21 || inPart == 22)) {
			ioPainter.SetFillColor(pen.Color(19));
			ioPainter.DrawRect(x, y, w, h);
			break;
		}
		pen.Fill(17, x, y, w, h);
		pen.RightBottom(10, x, y, w, h);
		pen.InnerBevel(20, 21, x, y, w, h);
		break;
	// Draws nothing here but still counts as drawn; the Cop look has a frame of its own for this
	// part.
	case 23: break;
	case 26:
	case 27:
	case 28:
	case 29:
	case 30:
		if (inVariant == Variant::kPrint) {
			ioPainter.SetFillColor(pen.Color(19));
			pen.Pen(21);
			ioPainter.FillRect(x, y, w, h);
			ioPainter.DrawRect(x, y, w, h);
			LineArrow(pen, inPart, 21, x, y, w, h);
			break;
		}
		ioPainter.SetFillColor(pen.Color(17));
		// A pressed arrow button is flat with a single dark frame; otherwise it has the raised
		// double edge.
		if (pressed) {
			pen.Pen(21);
			ioPainter.DrawRect(x, y, w, h);
		} else {
			ioPainter.FillRect(x, y, w, h);
			pen.RightBottom(10, x, y, w, h);
			pen.InnerBevel(20, 21, x, y, w, h);
		}
		// Other states, such as kPartInactive, leave the button without an arrow.
		if (inState == 0 || pressed || disabled) {
			VIcon& icon = Icon(ArrowIconName(inPart, inVariant == Variant::kMac));
			// The area the icon is centred in. Unpressed it leaves out the edges, so pressing
			// moves the arrow: an 8 wide icon in a width of 16 sits at x + 3, and at x + 4 when
			// pressed.
			const int32_t ax = pressed ? x : x + 1, ay = pressed ? y : y + 1, aw = pressed ? w : w - 3, ah = pressed ? h : h - 3;
			// The Mac icons are placed at a fixed offset, not centred, so their size has to suit
			// the button.
			if (inVariant == Variant::kMac)
				DrawIconAt(ioPainter, icon, x + 1, y + 1, disabled);
			else
				DrawIconAt(ioPainter, icon, ax + (aw - icon.width) / 2, ay + (ah - icon.height) / 2, disabled);
		}
		break;
	case 31: pen.Fill(macOrPrint ? 7 : 34, x, y, w, h); break;
	case 32:
	case 34:
		if (macOrPrint && inPart == 32) {
			// A box one pixel smaller than the rectangle leaves room for the drop shadow, whose
			// lines start 2 pixels in at the bottom and right.
			ioPainter.SetFillColor(pen.Color(0));
			pen.Pen(10);
			ioPainter.DrawRect(x, y, w - 1, h - 1);
			pen.Line(10, x + 2, y + h - 1, x + w - 1, y + h - 1);
			pen.Line(10, x + w - 1, y + 2, x + w - 1, y + h - 1);
		} else if (macOrPrint) {
			// The field and a square button side by side: at 100 x 20 the field is 74 wide, the
			// button runs from 74 to 94, and 6 pixels stay free at the right.
			DrawClassicPart(inVariant, ioPainter, 4, inState, x, y, w - h - 6, h, inText, inExtra);
			DrawClassicPart(inVariant, ioPainter, 32, inState, x + w - h - 6, y, h, h, nullptr, inExtra);
		} else {
			// The field takes the whole rectangle and the button goes on top, so the field must be
			// drawn first. At 100 x 20 the button is 16 square at x + 82, y + 2, inside the
			// field's edges.
			DrawClassicPart(inVariant, ioPainter, 4, inState, x, y, w, h, inText, inExtra);
			DrawClassicPart(inVariant, ioPainter, 30, inState, x + w - h + 2, y + 2, h - 4, h - 4, nullptr, inExtra);
		}
		break;
	case 33:
	case 35:
		// Only the text area, without the button. At 100 x 20 part 33 is 80 wide and part 35 is
		// 74, the width of part 34's field.
		if (macOrPrint)
			DrawClassicPart(inVariant, ioPainter, 6, inState, x, y, inPart == 33 ? w - h : w - h - 6, h, inText, inExtra);
		else
			DrawClassicPart(inVariant, ioPainter, 3, inState, x, y, w, h, inText, inExtra);
		break;
	case 39:
	case 40:
	case 41: {
		if (inVariant == Variant::kPrint) {
			ioPainter.SetFillColor(pen.Color(19));
			// Reaches one pixel left and up, so that cells set edge to edge share a line: a cell
			// at 100 of width 50 ends on 149, where the next one's box begins.
			ioPainter.DrawRect(x - 1, y - 1, w + 1, h + 1);
		} else {
			pen.Fill(17, x, y, w, h);
			if (pressed) {
				pen.Pen(21);
				ioPainter.FrameRect(x, y, w, h);
			} else {
				// The light lines stop one pixel short of the right and bottom, leaving those
				// corners to the darker lines drawn after them.
				pen.Line(20, x, y, x + w - 2, y);
				pen.Line(20, x, y, x, y + h - 2);
				pen.Line(22, x, y + h - 1, x + w - 1, y + h - 1);
				pen.Line(22, x + w - 1, y, x + w - 1, y + h - 1);
				pen.Line(21, x + 1, y + h - 2, x + w - 2, y + h - 2);
				pen.Line(21, x + w - 2, y + 1, x + w - 2, y + h - 2);
			}
		}
		// Without an extra record there is no sort mark; with both flags set, up wins.
		const int32_t flags = inExtra ? inExtra->flags : 0;
		if (flags & 1)
			SortMark(pen, 21, { 1, 3, 5, 7 }, x + w - 9, y + (h - 4) / 2);
		else if (flags & 2)
			SortMark(pen, 21, { 7, 5, 3, 1 }, x + w - 9, y + (h - 4) / 2);
		break;
	}
	case 45: {
		// The expander is always 9 x 9 about the centre, whatever the rectangle's size.
		const int32_t cx = x + w / 2, cy = y + h / 2;
		if (macOrPrint) {
			pen.Pen(10);
			ioPainter.SetFillColor(pen.Color(0));
			ioPainter.FrameRect(cx - 4, cy - 4, 9, 9);
		} else {
			pen.Pen(21);
			ioPainter.SetFillColor(pen.Color(0));
			ioPainter.FillRect(cx - 4, cy - 4, 9, 9);
			ioPainter.FrameRect(cx - 4, cy - 4, 9, 9);
		}
		pen.Line(10, cx - 2, cy, cx + 2, cy);
		// The presence of the record, not its contents, means open: open keeps the minus, closed
		// gets the upright stroke that makes a plus.
		if (!inExtra)
			pen.Line(10, cx, cy - 2, cx, cy + 2);
		break;
	}
	// Parts 36, 37, 38, 42 and 43 end up here along with unknown numbers.
	default: DefaultBox(pen, x, y, w, h); break;
	}
	return true;
}

// Also what the XP look falls back on, both when the application is not themed and for parts it
// has no themed drawing of.
bool VWinLookHandler::DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText, const VLookPartExtra* inExtra) const
{
	return DrawClassicPart(Variant::kWin, ioPainter, inPart, inState, inX, inY, inWidth, inHeight, inText, inExtra);
}

bool VMacLookHandler::DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText, const VLookPartExtra* inExtra) const
{
	return DrawClassicPart(Variant::kMac, ioPainter, inPart, inState, inX, inY, inWidth, inHeight, inText, inExtra);
}

bool VPrintLookHandler::DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, const std::u16string* inText, const VLookPartExtra* inExtra) const
{
	return DrawClassicPart(Variant::kPrint, ioPainter, inPart, inState, inX, inY, inWidth, inHeight, inText, inExtra);
}

// Handles the parts that differ and leaves the rest to the classic drawing in its Cop variant.
// Compound parts call this method again, not DrawClassicPart, so that their pieces are looked up
// among the Cop parts first.
bool VCopLookHandler::DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t x, int32_t y, int32_t w, int32_t h, const std::u16string* inText, const VLookPartExtra* inExtra) const
{
	PartPen pen(*this, ioPainter);
	const bool pressed = IsPressed(inState), disabled = IsDisabled(inState);
	switch (inPart) {
	case 0: pen.Fill(38, x, y, w, h); return true;
	case 3:
		pen.Fill(pressed ? 30 : 0, x, y, w, h);
		pen.Text(inText, pressed ? 28 : disabled ? 29 : 25, -1, 0, 1, true, x, y, w, h);
		return true;
	case 4: {
		pen.Fill(38, x, y, w, h);
		// A disabled field loses its bevel and gets two nested frames in one grey.
		if (disabled) {
			pen.Pen(46);
			ioPainter.FrameRect(x, y, w, h);
		} else
			pen.Bevel(41, 0, x, y, w, h);
		pen.Pen(disabled ? 46 : 10);
		ioPainter.FrameRect(x + 1, y + 1, w - 2, h - 2);
		// Edge and frame take two pixels; above a height of 17 a third shows the ground between
		// frame and content. Height 17 leaves 13 for the content, height 18 leaves 12.
		const int32_t inset = h > 17 ? 3 : 2;
		pen.Fill(pressed ? 30 : 0, x + inset, y + inset, w - 2 * inset, h - 2 * inset);
		pen.Text(inText, pressed ? 28 : disabled ? 29 : 25, -1, 0, 1, true, x + inset, y + inset, w - 2 * inset, h - 2 * inset);
		return true;
	}
	case 7:
		pen.Fill(33, x, y, w, h);
		pen.Line(29, x, y, x + w, y + h);
		// A light line one pixel below the dark diagonal makes it look engraved.
		pen.Line(0, x, y + 1, x + w, y + h + 1);
		return true;
	case 9:
	case 10: {
		pen.Fill(inState == 1 || inState == kPartPressedMixed ? 43 : 38, x, y, w, h);
		const bool sunk = inState == 1 || inState == 4 || pressed || inState == kPartPressedOn;
		// Part 9 has two edges and then shrinks the rectangle for its text; part 10 has one edge
		// and keeps the full rectangle.
		if (inPart == 9) {
			pen.Bevel(sunk ? 48 : 45, sunk ? 47 : 10, x, y, w, h);
			pen.InnerBevel(disabled ? 41 : sunk ? 46 : 0, disabled ? 42 : sunk ? 41 : 42, x, y, w, h);
			++x, ++y, w -= 2, h -= 2;
		} else
			pen.Bevel(sunk ? 46 : 0, sunk ? 41 : 42, x, y, w, h);
		// Only these two states shift the text, although state 4 and kPartPressedOn are drawn sunk
		// as well.
		if (inState == 1 || pressed)
			pen.Text(inText, 25, -1, 1, 1, false, x + 1, y + 1, w, h);
		else
			pen.Text(inText, disabled || inState == 2 ? 29 : 25, -1, 1, 1, false, x, y, w, h);
		return true;
	}
	case 16: pen.Bevel(0, 41, x, y, w, h); return true;
	case 23:
		pen.Pen(disabled || inState == kPartInactive ? 46 : 10);
		ioPainter.FrameRect(x, y, w, h);
		return true;
	case 26:
	case 27:
	case 28:
	case 29:
		// An inactive arrow leaves the background untouched, yet reports success so that the
		// caller does not treat it as undrawn.
		if (inState == kPartInactive)
			return true;
		pen.Fill(pressed ? 44 : 38, x, y, w, h);
		// A disabled arrow button stays flat.
		if (!disabled)
			pen.Bevel(pressed ? 46 : 0, pressed ? 42 : 41, x, y, w, h);
		LineArrow(pen, inPart, disabled ? 44 : 10, x, y, w, h);
		return true;
	case 30: {
		// Borrows the part 9 face in a larger rectangle, one pixel beyond the top, bottom and
		// right, which pushes its outer edge out of the given rectangle there.
		DrawPart(ioPainter, 9, inState, x, y - 1, w + 1, h + 2, nullptr, inExtra);
		if (inState == 0 || pressed || disabled) {
			VIcon& icon = Icon("ArrowBottom");
			// The arrow follows the pressed face by one pixel each way.
			const int32_t shift = pressed ? 1 : 0;
			DrawIconAt(ioPainter, icon, x + (w - icon.width) / 2 + shift, y + (h - icon.height) / 2 + shift, disabled);
		}
		return true;
	}
	case 31: pen.Fill(47, x, y, w, h); return true;
	// The button's share is a fixed 22 pixels here, not the height as in the classic drawing: a
	// width of 100 leaves 78.
	case 33: return DrawPart(ioPainter, 6, inState, x, y, w - 22, h, inText, inExtra);
	case 35: return DrawPart(ioPainter, 3, inState, x, y, w, h, inText, inExtra);
	// Ground first, since it would cover the raised edge.
	case 37:
		DrawPart(ioPainter, 0, inState, x, y, w, h, nullptr, inExtra);
		return DrawPart(ioPainter, 16, inState, x, y, w, h, nullptr, inExtra);
	case 36:
	case 38:
	case 39:
	case 40:
	case 41:
	case 42:
	case 43:
	case 44:
	case 45:
		// Needed for 39, 40, 41, 44 and 45, which the classic drawing would otherwise render in
		// its own way.
		DefaultBox(pen, x, y, w, h);
		return true;
	default: return DrawClassicPart(Variant::kCop, ioPainter, inPart, inState, x, y, w, h, inText, inExtra);
	}
}

// --- Metrics

int32_t VWinLookHandler::GetMetric(int32_t inKind) const
{
	using ulmo::VWinClassicKit;
	// The system sizes are read anew on each call, so a changed system setting shows without
	// rebuilding the handler.
	switch (inKind) {
	case 0: return 1;
	case 1: return VWinClassicKit::GetSystemMetrics(ulmo::SM_CYHSCROLL); // the horizontal bar's arrow width
	case 2:
	case 5:
	case 7:
	case 8:
	case 9: return VWinClassicKit::GetSystemMetrics(ulmo::SM_CXVSCROLL);
	case 3: return VWinClassicKit::GetSystemMetrics(ulmo::SM_CXHTHUMB);
	case 10: return 18;
	case 11: return 12;
	case 12: return 17;
	case 13:
	case 14: return 9;
	default: return 0;
	}
}

int32_t VFixedLookHandler::GetMetric(int32_t inKind) const
{
	// Fixed sizes that ignore the system's settings; kinds such as 0 and 12 to 14 have none and
	// give 0.
	switch (inKind) {
	case 1:
	case 2:
	case 3:
	case 5:
	case 7:
	case 8:
	case 9: return 16;
	case 10: return 18;
	case 11: return 12;
	default: return 0;
	}
}

int32_t VCopLookHandler::GetMetric(int32_t inKind) const
{
	// Kind 11 needs its own 0, as the base class would answer 12.
	switch (inKind) {
	case 7: return 24;
	case 8:
	case 9: return 22;
	case 11: return 0;
	default: return VFixedLookHandler::GetMetric(inKind);
	}
}

// --- XP

int32_t VXPLookHandler::GetMetric(int32_t inKind) const
{
	// Asked on every call, so turning themes on or off takes effect at the next one.
	if (!IsAppThemed())
		return VWinLookHandler::GetMetric(inKind);
	switch (inKind) {
	case 6: return 1;
	case 11: return 14;
	case 12: return 20;
	case 13:
	case 14:
		// A width of -1 means not yet measured. Whichever of the two kinds is asked for first
		// fills both sizes, and they are kept for the handler's life.
		if (fGlyphWidth < 0) {
			SIZE size;
			// There is no painter here, so a memory device context matching the screen serves for
			// measuring and is deleted right after.
			HDC screen = CreateCompatibleDC(nullptr);
			// Zeroed before the attempt, so that a failure is remembered as 0 x 0 and not tried
			// again on each call.
			fGlyphWidth = fGlyphHeight = 0;
			if (fTheme.BeginThemeClass(nullptr, 12) && fTheme.GetThemePartSize(screen, 2, 2, nullptr, TS_DRAW, &size) == 0) {
				fGlyphWidth = int16_t(size.cx);
				fGlyphHeight = int16_t(size.cy);
			}
			fTheme.EndThemeClass();
			DeleteDC(screen);
		}
		return inKind == 13 ? fGlyphHeight : fGlyphWidth;
	default: return VWinLookHandler::GetMetric(inKind);
	}
}

bool VXPLookHandler::DrawThemed(VPainter& ioPainter, int32_t inClass, int32_t inThemePart, int32_t inThemeState, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) const
{
	VRect box(inX, inY, inWidth, inHeight);
	// Converts the box in place to window coordinates. The device context belongs to the painter's
	// buffer, so the buffer's origin comes off next: a window x of 120 with the origin at 100
	// draws at 20.
	ioPainter.ShapeToWindow(box);
	int32_t bx, by;
	ioPainter.GetBufferOrigin(bx, by);
	const RECT rect { box.x - bx, box.y - by, box.GetRight() - bx, box.GetBottom() - by };
	// The result tells only whether the class opened, not whether the drawing worked. The End call
	// follows in either case.
	const bool opened = fTheme.BeginThemeClass(nullptr, inClass);
	if (opened)
		fTheme.DrawThemeBackground(ioPainter.GetDC(), inThemePart, inThemeState, &rect, nullptr);
	fTheme.EndThemeClass();
	return opened;
}

SIZE VXPLookHandler::ThemePartSize(VPainter& ioPainter, int32_t inClass, int32_t inThemePart, int32_t inThemeState, int32_t inSize) const
{
	SIZE size { 0, 0 };
	// Measuring runs only if the class opened, and a failed measurement is put back to 0 x 0 in
	// case the size was partly written.
	if (fTheme.BeginThemeClass(nullptr, inClass) && fTheme.GetThemePartSize(ioPainter.GetDC(), inThemePart, inThemeState, nullptr, THEMESIZE(inSize), &size) != 0)
		size = { 0, 0 };
	fTheme.EndThemeClass();
	return size;
}

void VXPLookHandler::DrawThemedScrollBar(VPainter& ioPainter, int32_t inState, int32_t x, int32_t y, int32_t w, int32_t h, const VLookPartExtra& inBar) const
{
	// Scroll bar parts and arrow states of the theme: a horizontal bar's, then a vertical one's.
	enum { kArrow = 1 };
	// A square rectangle counts as vertical. The sets of part numbers chosen next must stay
	// matched to the direction.
	const bool horizontal = w > h;
	const int32_t track = horizontal ? 6 : 4, before = horizontal ? 4 : 6, after = horizontal ? 5 : 7, thumb = horizontal ? 2 : 3, gripper = horizontal ? 8 : 9;
	const int32_t range = inBar.maximum - inBar.minimum;
	// An empty range is drawn as disabled, which also keeps the division by range below from ever
	// seeing 0.
	const bool disabled = inState == kPartDisabled || range < 1;
	// The pressed element matters only in the pressed state: 1 is the first arrow, 2 the second
	// and 5 the thumb.
	const int32_t pressed = inState == kPartPressed ? inBar.pressed : 0;
	// Arrow states: normal, pressed and disabled of up, down, left and right.
	const int32_t firstArrow = horizontal ? 9 : 1, secondArrow = horizontal ? 13 : 5;
	// Offsets from an arrow's normal state: the second horizontal arrow has 13, pressed 15 and
	// disabled 16. Disabled wins over pressed.
	const auto arrowState = [&](int32_t inBase, int32_t inElement) { return disabled ? inBase + 3 : pressed == inElement ? inBase + 2 : inBase; };

	// Theme drawing runs with left text alignment; the former setting is put back at the end, so
	// an early return must not be added in between.
	const UINT align = ::SetTextAlign(ioPainter.GetDC(), TA_LEFT);
	const int32_t thickness = horizontal ? h : w, length = horizontal ? w : h;
	// Lets the rest of the method think in one dimension, a start and a length along the bar, for
	// both directions.
	const auto along = [&](int32_t inStart, int32_t inLength, int32_t inPart, int32_t inThemeState) {
		if (horizontal)
			DrawThemed(ioPainter, 5, inPart, inThemeState, x + inStart, y, inLength, h);
		else
			DrawThemed(ioPainter, 5, inPart, inThemeState, x, y + inStart, w, inLength);
	};
	along(0, length, track, 1);
	along(0, thickness, kArrow, arrowState(firstArrow, 1));
	along(length - thickness, thickness, kArrow, arrowState(secondArrow, 2));
	// Never negative, even when the bar is shorter than its two arrows.
	const int32_t trackStart = thickness, trackLength = std::max(length - 2 * thickness, 0);
	if (!disabled) {
		const int32_t least = ulmo::VWinClassicKit::GetSystemMetrics(ulmo::SM_CYVTHUMB);
		// The thumb's share of the track is page / (page + range): track 168, page 10 and range 30
		// give 42. The 64-bit product avoids overflow with large ranges, and without a page the
		// thumb takes the least length.
		int32_t thumbLength = inBar.page > 0 ? int32_t(int64_t(trackLength) * inBar.page / (inBar.page + range)) : least;
		// The track limit is applied last, so on a very short bar the thumb shrinks below the
		// least length and does not run over the arrows.
		thumbLength = std::min(std::max(thumbLength, least), trackLength);
		const int32_t position = std::clamp(inBar.position, inBar.minimum, inBar.maximum);
		// The thumb travels only over the track it leaves free: track 168, thumb 42, range 30 and
		// position 15 from the minimum give 63 past the first arrow.
		const int32_t thumbStart = trackStart + int32_t(int64_t(trackLength - thumbLength) * (position - inBar.minimum) / range);
		// The two track pieces are skipped when empty, with the thumb at that end.
		if (thumbStart > trackStart)
			along(trackStart, thumbStart - trackStart, before, 1);
		if (thumbStart + thumbLength < trackStart + trackLength)
			along(thumbStart + thumbLength, trackStart + trackLength - thumbStart - thumbLength, after, 1);
		along(thumbStart, thumbLength, thumb, pressed == 5 ? 3 : 1);
		const SIZE grip = ThemePartSize(ioPainter, 5, gripper, 1, TS_TRUE);
		const int32_t gripLength = horizontal ? grip.cx : grip.cy;
		// The grip is drawn after the thumb, and only when more than 4 pixels remain beside it.
		if (thumbLength > gripLength + 4)
			along(thumbStart + (thumbLength - gripLength) / 2, gripLength, gripper, 1);
	}
	::SetTextAlign(ioPainter.GetDC(), align);
}

bool VXPLookHandler::DrawPart(VPainter& ioPainter, int32_t inPart, int32_t inState, int32_t x, int32_t y, int32_t w, int32_t h, const std::u16string* inText, const VLookPartExtra* inExtra) const
{
	// While the application is not themed, the whole look is the Win look.
	if (!IsAppThemed())
		return VWinLookHandler::DrawPart(ioPainter, inPart, inState, x, y, w, h, inText, inExtra);
	PartPen pen(*this, ioPainter);
	const bool pressed = IsPressed(inState), disabled = IsDisabled(inState);
	switch (inPart) {
	case 4:
		DrawThemed(ioPainter, 8, 1, disabled ? 4 : 1, x, y, w, h);
		pen.Fill(pressed ? 30 : 27, x + 2, y + 1, w - 2, h - 2);
		pen.Text(inText, pressed ? 28 : disabled ? 29 : 25, -1, 0, 1, true, x + 2, y, w - 2, h);
		return true;
	case 9: {
		// There is no disabled face for this part: the disabled button has the normal one and
		// shows its state by the grey text.
		const int32_t state = inState == 1 || pressed || inState == kPartPressedOn ? 3 : inState >= 3 && inState <= 5 ? 2 : 1;
		// Theme parts can be partly transparent, so the old content has to go first.
		ioPainter.EraseRect(x, y, w, h);
		DrawThemed(ioPainter, 1, 1, state, x, y, w, h);
		pen.Text(inText, disabled || inState == 2 ? 29 : 25, -1, 1, 1, false, x, y, w, h);
		return true;
	}
	case 10: {
		int32_t state = 1;
		// -98 has no name among the part states; it is drawn like state 3.
		switch (inState) {
		case 1: state = 5; break;
		case 3:
		case -98: state = 2; break;
		case 4: state = 6; break;
		case kPartPressed: state = 3; break;
		case kPartDisabled: state = 4; break;
		default: break;
		}
		ioPainter.SetBackColor(GetColor(17));
		ioPainter.EraseRect(x, y, w, h);
		DrawThemed(ioPainter, 2, 1, state, x, y, w, h);
		return true;
	}
	case 12:
	case 13: {
		// Radio buttons have no mixed state: mixed draws as off.
		int32_t state = 1;
		// Part 13 has faces of its own for mixed and for state 3; part 12 takes the plain off or
		// pressed face there.
		switch (inState) {
		case 1: state = 5; break;
		case 2: state = inPart == 13 ? 9 : 1; break;
		case 3: state = inPart == 13 ? 2 : 1; break;
		case kPartPressed: state = 3; break;
		case kPartPressedOn: state = 7; break;
		case kPartPressedMixed: state = inPart == 13 ? 11 : 3; break;
		case kPartDisabled: state = 4; break;
		case kPartDisabledOn: state = 8; break;
		case kPartDisabledMixed: state = inPart == 13 ? 12 : 4; break;
		default: break;
		}
		const int32_t themePart = inPart == 12 ? 2 : 3;
		// The size comes from the theme for this very state, and the glyph is centred by it: 13
		// high in a height of 20 sits 3 down.
		const SIZE glyph = ThemePartSize(ioPainter, 1, themePart, state, TS_DRAW);
		DrawThemed(ioPainter, 1, themePart, state, x, y + (h - glyph.cy) / 2, glyph.cx, glyph.cy);
		if (disabled) {
			pen.Text(inText, 20, 2, 0, 1, false, x + 21, y + 1, w - 20, h);
			pen.Text(inText, 29, -1, 0, 1, false, x + 20, y, w - 20, h);
		} else
			pen.Text(inText, 25, 2, 0, 1, false, x + 20, y, w - 20, h);
		return true;
	}
	case 14: {
		const bool wide = w > h;
		const SIZE size = ThemePartSize(ioPainter, 11, wide ? 2 : 1, 1, TS_TRUE);
		// The bar keeps the theme's own thickness and stretches only along its length.
		DrawThemed(ioPainter, 11, wide ? 2 : 1, 1, x, y, wide ? w : size.cx, wide ? size.cy : h);
		return true;
	}
	case 15: DrawThemed(ioPainter, 2, w > h ? 6 : 5, 1, x, y, w, h); return true;
	// Without a record the default one has a range of 0, so the bar appears disabled.
	case 36: DrawThemedScrollBar(ioPainter, inState, x, y, w, h, inExtra ? *inExtra : VLookPartExtra()); return true;
	case 30: DrawThemed(ioPainter, 9, 1, disabled ? 4 : 1, x, y, w, h); return true;
	case 39:
	case 40:
	case 41: {
		DrawThemed(ioPainter, 3, 1, pressed ? 3 : inState == 3 ? 2 : 1, x, y, w, h);
		const int32_t flags = inExtra ? inExtra->flags : 0;
		// One line taller than the classic marks and set one pixel further in: in a width of 100
		// the widest line runs from 86 to 94.
		if (flags & 1)
			SortMark(pen, 21, { 1, 3, 5, 7, 9 }, x + w - 10, y + (h - 5) / 2);
		else if (flags & 2)
			SortMark(pen, 21, { 9, 7, 5, 3, 1 }, x + w - 10, y + (h - 5) / 2);
		return true;
	}
	case 45: {
		// Kind 14 is the glyph's width and 13 its height, both from the cached measurement.
		const int32_t gw = GetMetric(14), gh = GetMetric(13);
		// As in the classic drawing, a record of any content means open.
		DrawThemed(ioPainter, 12, 2, inExtra ? 2 : 1, x + (w - gw) / 2, y + (h - gh) / 2, gw, gh);
		return true;
	}
	default: return VWinLookHandler::DrawPart(ioPainter, inPart, inState, x, y, w, h, inText, inExtra);
	}
}

} // namespace oldulmo
