// Index of this file (sections marked "// ---"):
//  - Text
//  - Selection
//  - Editing
//  - Undo
//  - Input method
//  - Layout
//  - Drawing
//  - Styled text
//  - Guards
//  - Spell checking

#include "platform/panes/VStyledTextEditView.h"

#include "platform/panes/VLookHelper.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VWindow.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPaintText.h"
#include "platform/panes/ITextFilterDelegate.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>

namespace ulmo {

namespace {

// Layout() splits multi-line text at this unit and the Return key types it. Paragraphs leave it
// out of their length, so a paragraph's successor starts one unit past its end.
constexpr UniChar kParagraphSeparator = '\r';
constexpr UniChar kBullet = 0x2022;
constexpr uint32_t kKeyBackspaceCode = 8;
constexpr uint32_t kKeyReturnCode = 13;
constexpr uint32_t kKeyEnterCode = 3;
constexpr uint32_t kKeyDeleteCode = 127;
constexpr VColor kSelectionColor = VColor::FromRGB(0xB5D5FF);

// The two halves of a UTF-16 surrogate pair. Positions in this class count UTF-16 units, so code
// that steps, cuts or selects tests for these to keep a pair whole.
bool IsHigh(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8 of a UTF-16 text and the byte offset of each unit (one more for the end).
struct Utf8Text {
	// fBytes goes to Pango, which counts in bytes. fOffsets leads back to text units and does not
	// decrease from one entry to the next, which the binary search in UnitOfByte relies on.
	std::string fBytes;
	std::vector<int> fOffsets;
};

// Each input unit yields exactly one offset, plus the final one. For 'a', U+00E9 and U+1F600 (four
// units) the offsets are 0, 1, 3, 3, 7: one, two and four bytes, with both halves of the pair at
// byte 3. A lone surrogate half becomes U+FFFD, three bytes, so that the result stays valid UTF-8.
Utf8Text ToUtf8(std::u16string_view inText)
{
	Utf8Text out;
	out.fOffsets.reserve(inText.size() + 1);
	for (size_t i = 0; i < inText.size(); ++i) {
		out.fOffsets.push_back(int(out.fBytes.size()));
		uint32_t c = inText[i];
		if (IsHigh(inText[i]) && i + 1 < inText.size() && IsLow(inText[i + 1])) {
			// For the pair D83D DE00: 0x3D << 10 is 0xF400, plus 0x10000 gives 0x1F400, plus 0x200
			// gives U+1F600.
			c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(inText[i + 1]) - 0xDC00);
			out.fOffsets.push_back(int(out.fBytes.size())); // the low half maps to the same character
			++i;
		} else if (c >= 0xD800 && c <= 0xDFFF)
			c = 0xFFFD;
		if (c < 0x80)
			out.fBytes += char(c);
		else if (c < 0x800) {
			out.fBytes += char(0xC0 | (c >> 6));
			out.fBytes += char(0x80 | (c & 0x3F));
		} else if (c < 0x10000) {
			out.fBytes += char(0xE0 | (c >> 12));
			out.fBytes += char(0x80 | ((c >> 6) & 0x3F));
			out.fBytes += char(0x80 | (c & 0x3F));
		} else {
			out.fBytes += char(0xF0 | (c >> 18));
			out.fBytes += char(0x80 | ((c >> 12) & 0x3F));
			out.fBytes += char(0x80 | ((c >> 6) & 0x3F));
			out.fBytes += char(0x80 | (c & 0x3F));
		}
	}
	out.fOffsets.push_back(int(out.fBytes.size()));
	return out;
}

// Finds the first unit whose offset is at or past the byte. With offsets 0, 1, 3, 3, 7, byte 3
// gives unit 2, the high half, and byte 7 gives unit 4, the end. A byte inside a character gives
// the unit after that character.
sLONG UnitOfByte(const Utf8Text& inText, int inByte)
{
	auto it = std::lower_bound(inText.fOffsets.begin(), inText.fOffsets.end(), inByte);
	return sLONG(it - inText.fOffsets.begin());
}

} // namespace

// One laid out stretch of the text, held through a unique_ptr in fParagraphs and thrown away
// whenever Layout() runs anew. References to it must not be kept across a change that clears
// fLaidOut.
struct VStyledTextEditView::Paragraph {
	sLONG fStart = 0; // position of its first unit in the text
	sLONG fLength = 0;
	double fTop = 0; // from the text's top
	double fHeight = 0;
	double fShift = 0; // a single line's move by the justification, inside a wider box
	// The text as shown, which may be bullets or have separators turned into spaces. Those
	// replacements are unit for unit, so offsets here still match positions in the view's text.
	Utf8Text fUtf8;
	PangoLayout* fLayout = nullptr;

	// The layout carries the reference that pango_layout_new returned, and it is given back here.
	// A copied Paragraph would release it twice, so these are moved about by pointer.
	~Paragraph()
	{
		if (fLayout)
			g_object_unref(fLayout);
	}
	// Clamping keeps the index within the fLength + 1 offsets, so an offset equal to fLength gives
	// the byte just past the paragraph.
	int ByteOf(sLONG inOffset) const { return fUtf8.fOffsets[size_t(std::clamp(inOffset, sLONG(0), fLength))]; }
};

VStyledTextEditView::VStyledTextEditView()
	: fFont(VString("DejaVu Sans"), 12)
{}

VStyledTextEditView::~VStyledTextEditView() = default;

// --- Text

void VStyledTextEditView::SetText(const VString& inText)
{
	// Replaces the text as one undoable step with the caret at the end. The same text again is
	// dropped before ChangeText, so it leaves the selection and the undo history alone and tells
	// the listener nothing.
	VString text = inText;
	// A limit of zero or less means no limit.
	if (fTextLimit > 0 && text.GetLength() > fTextLimit)
		text.Truncate(fTextLimit);
	if (text == fText)
		return;
	ChangeText(text, text.GetLength(), text.GetLength(), GroupKind::kOther);
	fGroupOpen = false;
}

void VStyledTextEditView::SetFilteredText(const VString& inText, bool inSelect)
{
	// Sets the text directly, without ChangeText, so no undo step is recorded. A preedit in
	// progress is dropped with the old text.
	fText = inText;
	fMarked.Clear();
	TextChanged();
	// Zeroed by hand so that the selection fits the new text. The call below then finds nothing to
	// change at 0, 0, and the listener hears of a selection only when a template moved it
	// elsewhere.
	fSelStart = fSelEnd = 0;
	if (inSelect && fFilter)
		SetSelection(0, 0);
	else
		SetSelectionRaw(0, 0);
}

bool VStyledTextEditView::UsesFilter() const
{
	return fFilter && !fFilter->IsFilterEmpty();
}

bool VStyledTextEditView::HasTemplate() const
{
	return UsesFilter() && fFilter->HasTemplate();
}

void VStyledTextEditView::SetProperty(sLONG inProperty, bool inOn)
{
	// inProperty is a mask: its bits are set or cleared together and the others stay as they are.
	sLONG properties = inOn ? (fProperties | inProperty) : (fProperties & ~inProperty);
	if (properties == fProperties)
		return;
	fProperties = properties;
	// Whether the selection shows unfocused does not change the layout.
	if ((inProperty & ~kPropertyShowSelection) != 0)
		fLaidOut = false;
}

void VStyledTextEditView::SetTextFont(const VFont& inFont)
{
	// Owners set the font on every paint: the same font keeps the layout.
	if (inFont == fFont)
		return;
	fFont = inFont;
	fLaidOut = false;
}

void VStyledTextEditView::SetJustification(sLONG inJustification)
{
	// Anything but right or center becomes left, so the rest of the class has three cases to deal
	// with.
	inJustification = inJustification == kJustifyRight || inJustification == kJustifyCenter ? inJustification : kJustifyLeft;
	if (inJustification == fJustification)
		return;
	fJustification = inJustification;
	fLaidOut = false;
}

void VStyledTextEditView::SetTextBox(const VRect& inBox)
{
	// fArea is the whole room the owner gives; fBox is what the scroll bars leave of it for the
	// text. PlaceTextBox derives fBox from fArea again each time.
	fArea = inBox;
	PlaceTextBox();
}

void VStyledTextEditView::PlaceTextBox()
{
	// Index 0 is the horizontal bar, 1 the vertical one. Mode 1 shows a bar at all times, mode 2
	// when the text does not fit, and 0 not at all. Multi-line text gets no horizontal bar because
	// it wraps to the box.
	bool horizontal = fBarModes[0] == 1 && !IsMultiLine(), vertical = fBarModes[1] == 1;
	auto apply = [&] {
		VRect box = fArea;
		if (vertical)
			box.fRight = std::max(box.fLeft, box.fRight - kScrollBarThickness);
		if (horizontal)
			box.fBottom = std::max(box.fTop, box.fBottom - kScrollBarThickness);
		// Wrapping and justification depend on the width alone, so a change of height keeps the
		// layout.
		if (box.GetWidth() != fBox.GetWidth())
			fLaidOut = false;
		fBox = box;
	};
	// Starts from the room without automatic bars, so a bar shown earlier goes away again once the
	// text fits.
	apply();
	if (fBarModes[0] == 2 || fBarModes[1] == 2) {
		// A bar shown narrows the other direction's room: twice settles both.
		for (int round = 0; round < 2; ++round) {
			double width = 0, height = 0;
			GetTextBoxSize(width, height);
			if (fBarModes[0] == 2)
				horizontal = !IsMultiLine() && width > fBox.GetWidth();
			if (fBarModes[1] == 2)
				vertical = height > fBox.GetHeight();
			apply();
		}
	}
	fBarShown[0] = horizontal;
	fBarShown[1] = vertical;
}

void VStyledTextEditView::SetScrollBarModes(sLONG inHorizontal, sLONG inVertical)
{
	// A mode outside 0 to 2 turns that bar off.
	fBarModes[0] = inHorizontal >= 0 && inHorizontal <= 2 ? inHorizontal : 0;
	fBarModes[1] = inVertical >= 0 && inVertical <= 2 ? inVertical : 0;
	PlaceTextBox();
}

bool VStyledTextEditView::IsHScrollBarVisible()
{
	// The text or font may have changed since the bars were last placed, so they are settled again
	// before answering.
	PlaceTextBox();
	return fBarShown[0];
}

bool VStyledTextEditView::IsVScrollBarVisible()
{
	PlaceTextBox();
	return fBarShown[1];
}

VRect VStyledTextEditView::GetScrollBarRect(bool inVertical)
{
	PlaceTextBox();
	if (!fBarShown[inVertical ? 1 : 0])
		return VRect();
	// Each bar stops where the other begins: the vertical one at the box's bottom, the horizontal
	// one at its right. The corner square belongs to neither when both are shown.
	return inVertical ? VRect{ fBox.fRight, fArea.fTop, fArea.fRight, fBox.fBottom } : VRect{ fArea.fLeft, fBox.fBottom, fBox.fRight, fArea.fBottom };
}

bool VStyledTextEditView::CanScrollHorizontally()
{
	double width = 0, height = 0;
	GetTextBoxSize(width, height);
	return width > fBox.GetWidth();
}

bool VStyledTextEditView::CanScrollVertically()
{
	double width = 0, height = 0;
	GetTextBoxSize(width, height);
	return height > fBox.GetHeight();
}

bool VStyledTextEditView::ScrollBy(double inDX, double inDY)
{
	// Brings a pending scroll to the caret up to date first, so that the step counts from where
	// the text really stands.
	ResolveScroll();
	double width = 0, height = 0;
	GetTextBoxSize(width, height);
	// The caret's width past a single line's end stays reachable.
	const double x = std::clamp(fScrollX + inDX, 0.0, std::max(0.0, width + 1 - fBox.GetWidth()));
	// With 300 of text in a box of 100 the range is 0 to 200: from 190 a step of 30 ends at 200,
	// and the next one returns false because nothing moves.
	const double y = std::clamp(fScrollY + inDY, 0.0, std::max(0.0, height - fBox.GetHeight()));
	if (x == fScrollX && y == fScrollY)
		return false;
	Scroll(x, y);
	return true;
}

VRect VStyledTextEditView::GetThumbRect(bool inVertical)
{
	const VRect bar = GetScrollBarRect(inVertical);
	if (bar.IsEmpty())
		return VRect();
	double width = 0, height = 0;
	GetTextBoxSize(width, height);
	const double shown = inVertical ? fBox.GetHeight() : fBox.GetWidth();
	// The extra unit is the caret room that ScrollBy allows too, so the thumb reaches the end of
	// its track exactly at the furthest scroll.
	const double content = inVertical ? height : width + 1;
	const double track = inVertical ? bar.GetHeight() : bar.GetWidth();
	// Text that fits has no thumb. This also keeps content - shown above zero for the division
	// below.
	if (content <= shown || track <= 0)
		return VRect();
	// The thumb takes the same share of the track as the box does of the content, but at least 12,
	// or the whole track if that is shorter. A track of 100 showing 100 of 400 gives 25; showing
	// 100 of 2000 would give 5 and is raised to 12.
	const double length = std::min(track, std::max(std::min(track, 12.0), track * shown / content));
	const double position = std::clamp(inVertical ? fScrollY : fScrollX, 0.0, content - shown);
	// Spreads the scroll range over the track left free by the thumb: with a track of 100, a thumb
	// of 25 and 150 scrolled out of 300, it starts at 37.5.
	const double start = (track - length) * position / (content - shown);
	return inVertical ? VRect{ bar.fLeft + 2, bar.fTop + start, bar.fRight - 2, bar.fTop + start + length } : VRect{ bar.fLeft + start, bar.fTop + 2, bar.fLeft + start + length, bar.fBottom - 2 };
}

// Pages by one box height or width when the click lies before or after the thumb. The answer tells
// whether the click was on a bar at all, not whether the text moved.
bool VStyledTextEditView::ClickScrollBar(const VPoint& inWhere)
{
	for (bool vertical : { true, false }) {
		const VRect bar = GetScrollBarRect(vertical);
		if (bar.IsEmpty() || !bar.Contains(inWhere))
			continue;
		const VRect thumb = GetThumbRect(vertical);
		if (!thumb.IsEmpty()) {
			const double at = vertical ? inWhere.fY : inWhere.fX;
			const double page = vertical ? fBox.GetHeight() : fBox.GetWidth();
			if (at < (vertical ? thumb.fTop : thumb.fLeft))
				(void)ScrollBy(vertical ? 0 : -page, vertical ? -page : 0);
			else if (at >= (vertical ? thumb.fBottom : thumb.fRight))
				(void)ScrollBy(vertical ? 0 : page, vertical ? page : 0);
		}
		// A click on the thumb itself, or on a bar without a thumb, counts as handled too.
		return true;
	}
	return false;
}

void VStyledTextEditView::DrawScrollBar(VGraphicContext& inContext, bool inVertical)
{
	const VRect bar = GetScrollBarRect(inVertical);
	if (bar.IsEmpty())
		return;
	inContext.SetFillColor(VColor::FromRGB(0xF0F0F0));
	inContext.FillRect(bar);
	const VRect thumb = GetThumbRect(inVertical);
	if (!thumb.IsEmpty()) {
		inContext.SetFillColor(VColor::FromRGB(0xC2C2C2));
		inContext.FillRect(thumb);
	}
}

void VStyledTextEditView::GetTextBoxSize(double& outWidth, double& outHeight)
{
	// The width is that of the widest paragraph and the height the sum of them. Layout() makes a
	// paragraph even for an empty text, so the height then is that of one empty line. Pango
	// reports sizes in units of 1/PANGO_SCALE.
	Layout();
	outWidth = 0;
	outHeight = 0;
	for (const auto& paragraph : fParagraphs) {
		int w = 0, h = 0;
		pango_layout_get_size(paragraph->fLayout, &w, &h);
		outWidth = std::max(outWidth, double(w) / PANGO_SCALE);
		outHeight += paragraph->fHeight;
	}
}

// --- Selection

void VStyledTextEditView::SetSelectionRaw(sLONG inStart, sLONG inEnd)
{
	// Stores positions without clamping them or keeping pairs whole, so callers pass valid ones.
	// An unchanged selection returns early and thereby keeps the typing style and asks for no
	// scroll.
	if (inStart == fSelStart && inEnd == fSelEnd)
		return;
	fSelStart = inStart;
	fSelEnd = inEnd;
	// A style chosen for the next typed text belongs to the caret's old place.
	fTypingStyle.reset();
	// Scrolling is put off until ResolveScroll, when something needs the scrolled position.
	// Several changes in a row thus cost one scroll, made with an up-to-date layout.
	if (!fNoAutoScroll)
		fScrollPending = true;
	if (fListener)
		fListener->StyledTextSelectionChanged();
}

void VStyledTextEditView::SetSelection(sLONG inStart, sLONG inEnd)
{
	// A negative end means the end of the text. With a pair at units 3 and 4, a start of 4 moves
	// back to 3 and an end of 4 moves on to 5, so the selection grows to take in the whole pair.
	const sLONG length = fText.GetLength();
	sLONG start = std::clamp(inStart, sLONG(0), length), end = std::clamp(inEnd < 0 ? length : inEnd, sLONG(0), length);
	// Never between the halves of a pair.
	if (start > 0 && start < length && IsLow(fText[start]) && IsHigh(fText[start - 1]))
		--start;
	// Compares the arguments as given, so a caret set inside a pair moves before it as a caret
	// instead of growing into a selection.
	if (inStart == inEnd)
		end = start;
	else if (end > 0 && end < length && IsLow(fText[end]) && IsHigh(fText[end - 1]))
		++end;
	// A template has the last word on the range, as some of its positions may not take typing.
	if (HasTemplate())
		fFilter->AdjustSelection(start, end, kMoveNone);
	// With the anchor at the start, the moving end, which later Shift moves and drags shift, is
	// the selection's end.
	fAnchor = start;
	fGroupOpen = false;
	SetSelectionRaw(start, end);
}

void VStyledTextEditView::SelectAll()
{
	fAnchor = 0;
	fGroupOpen = false;
	SetSelectionRaw(0, fText.GetLength());
}

void VStyledTextEditView::RangeToUniform(sLONG& ioStart, sLONG& ioEnd) const
{
	// Clamps each end by itself: a range given backwards stays backwards.
	const sLONG length = fText.GetLength();
	ioStart = std::clamp(ioStart, sLONG(0), length);
	ioEnd = std::clamp(ioEnd, sLONG(0), length);
}

VString VStyledTextEditView::GetSelectedText() const
{
	sLONG a = std::min(fSelStart, fSelEnd), b = std::max(fSelStart, fSelEnd);
	// Positions in this class count from 0, but GetSubString, Insert and Remove count from 1: a
	// selection from 2 to 5 is read as GetSubString(3, 3).
	return fText.GetSubString(a + 1, b - a);
}

// --- Editing

void VStyledTextEditView::ChangeText(const VString& inNew, sLONG inStart, sLONG inEnd, GroupKind inKind)
{
	// TypeText, DeleteText and SetText all hand over the complete new text here, with the
	// selection it should have. The difference to the old text becomes one Edit, and the runs,
	// undo history, listener and selection follow from it in that order.
	std::u16string_view before = fText.View(), after = inNew.View();
	size_t prefix = 0, suffix = 0;
	// Cuts the change down to the part between the common start and end. From "hello world" to
	// "hello brave world" the prefix is 6 and the suffix 5, so nothing is removed and "brave " is
	// inserted at 6.
	GetSharedEnds(before, after, prefix, suffix);
	if (before.size() != after.size() || prefix != before.size()) {
		Edit edit{ sLONG(prefix), VString(before.substr(prefix, before.size() - prefix - suffix)), VString(after.substr(prefix, after.size() - prefix - suffix)) };
		// Redo history ends at a new edit.
		fGroups.resize(fUndoCount);
		// Consecutive edits of one kind share a group, so a stretch of typing is undone at once.
		// Moving the caret, clicking or undoing clears fGroupOpen and so starts a new group, and
		// kOther edits do not merge.
		const bool merge = fGroupOpen && !fGroups.empty() && fGroups.back().fKind == inKind && inKind != GroupKind::kOther;
		if (!merge) {
			// Keeps the selection and runs from before the change, which is why it must come
			// before fRuns and fText are assigned below.
			fGroups.push_back(Group{ inKind, {}, fSelStart, fSelEnd, inStart, inEnd, fRuns, {} });
			fUndoCount = fGroups.size();
		}
		// Carries the style runs through the edit while fText is still the old text that edit
		// positions refer to. The pending typing style, if there is one, goes to the inserted
		// part. Without runs or typing style this work is spared.
		if (!fRuns.empty() || fTypingStyle) {
			VDocParagraph styled;
			styled.SetText(fText);
			styled.SetRuns(fRuns);
			styled.ReplaceRange(edit.fPosition, edit.fPosition + edit.fRemoved.GetLength(), edit.fInserted, fTypingStyle ? &*fTypingStyle : nullptr);
			fRuns = styled.GetRuns();
		}
		// Moved only now, since its position and strings were needed above.
		fGroups.back().fEdits.push_back(std::move(edit));
		// Overwritten by every merged edit, so Redo ends at the state after the group's last one.
		fGroups.back().fStartAfter = inStart;
		fGroups.back().fEndAfter = inEnd;
		fGroups.back().fRunsAfter = fRuns;
		fGroupOpen = inKind != GroupKind::kOther;
		fText = inNew;
		TextChanged();
	}
	// Also reached when the text is the same and just the selection moves. That records no undo
	// step.
	fAnchor = inStart;
	SetSelectionRaw(inStart, inEnd);
}

void VStyledTextEditView::TextChanged()
{
	// The dirty stamp counts changes and also tells GetMisspelledRanges when to check again. The
	// listener is told even while a guard holds the stamp still.
	fLaidOut = false;
	if (!fNoDirty)
		++fDirtyStamp;
	if (fListener)
		fListener->StyledTextChanged();
}

// Replaces the selection with the text and answers whether anything changed. Keys, committed
// preedits, pasted text and chosen spelling suggestions all come through here.
bool VStyledTextEditView::TypeText(const VString& inText)
{
	if (!fEditable || inText.IsEmpty())
		return false;
	VString text = fText;
	sLONG start = fSelStart, end = fSelEnd;
	// A filter does the whole replacement itself and may change the text and both ends of the
	// selection. The line break and limit handling below is for unfiltered text.
	if (UsesFilter()) {
		fFilter->ApplyTypedText(text, start, end, inText, kMoveForward);
	} else {
		sLONG a = std::min(start, end), b = std::max(start, end);
		VString typed = inText;
		// Reading by index counts from 0, while SetUniChar counts from 1. One unit replaces one
		// unit, so the length stays the same.
		if (!IsMultiLine()) {
			// One line: line breaks become spaces.
			for (VIndex i = 0; i < typed.GetLength(); ++i)
				if (typed[i] == '\r' || typed[i] == '\n')
					typed.SetUniChar(i + 1, ' ');
		}
		if (fTextLimit > 0) {
			// The selected text is about to go, so its units count as room: with a limit of 10, 8
			// units of text and 3 of them selected, 5 may be typed.
			sLONG room = fTextLimit - (text.GetLength() - (b - a));
			if (room <= 0)
				return false;
			if (typed.GetLength() > room) {
				// A cut after a high half would split a pair, so the whole pair is left out: a
				// room of 5 becomes 4.
				if (room > 0 && IsHigh(typed[room - 1]))
					--room;
				typed.Truncate(room);
			}
		}
		text.Remove(a + 1, b - a);
		text.Insert(typed, a + 1);
		start = end = a + typed.GetLength();
	}
	// Nothing changed, for instance because the filter refused the text: no undo step is made and
	// the listener is not called.
	if (text == fText && start == fSelStart && end == fSelEnd)
		return false;
	ChangeText(text, start, end, GroupKind::kTyping);
	return true;
}

// Removes the selection or, without one, the character before or after the caret. With a template,
// positions are cleared through the filter instead. Backspace and Delete share one edit kind, so a
// mixed stretch of both is undone together.
bool VStyledTextEditView::DeleteText(bool inBackward)
{
	if (!fEditable)
		return false;
	sLONG start = std::min(fSelStart, fSelEnd), end = std::max(fSelStart, fSelEnd);
	const bool templated = HasTemplate();
	if (templated) {
		// The caret is a one-position selection: Backspace clears the position before it.
		if (end - start <= 1 && inBackward) {
			if (start == 0)
				return false;
			sLONG s = start - 1, e = start;
			// The filter moves the range back to a position it accepts. If that is not before the
			// old start, there is nothing left to clear on this side.
			fFilter->AdjustSelection(s, e, kMoveBackward);
			if (s >= start)
				return false;
			start = s;
			end = e;
		} else if (end == start)
			end = start + 1;
	} else if (start == end) {
		if (inBackward) {
			if (start == 0)
				return false;
			// A surrogate pair goes as one character: two units if the low half before the caret
			// has its high half in front of it, otherwise one.
			start -= (start >= 2 && IsLow(fText[start - 1]) && IsHigh(fText[start - 2])) ? 2 : 1;
		} else {
			if (end >= fText.GetLength())
				return false;
			end += (end + 1 < fText.GetLength() && IsHigh(fText[end]) && IsLow(fText[end + 1])) ? 2 : 1;
		}
	}
	VString text = fText;
	// Deleting is typing an empty text over the range, which lets the filter decide what the text
	// looks like afterwards.
	if (UsesFilter())
		fFilter->ApplyTypedText(text, start, end, VString(), templated ? kMoveNone : kMoveBackward);
	else {
		text.Remove(start + 1, end - start);
		end = start;
	}
	if (text == fText && start == fSelStart && end == fSelEnd)
		return false;
	ChangeText(text, start, end, GroupKind::kDeleting);
	return true;
}

bool VStyledTextEditView::CopySelection(VString& outText) const
{
	// A password's text never leaves the view.
	if (IsPassword() || !HasSelection())
		return false;
	// outText is written only once copying is allowed, so a false answer leaves it as it was.
	outText = GetSelectedText();
	return true;
}

bool VStyledTextEditView::CutSelection(VString& outText)
{
	// The copy comes first and must succeed before anything is deleted, so a password or an empty
	// selection leaves the text alone.
	if (!fEditable || !CopySelection(outText))
		return false;
	// Closing the group before and after makes the cut an undo step of its own, apart from
	// deletions around it.
	fGroupOpen = false;
	(void)DeleteText(true);
	fGroupOpen = false;
	return true;
}

// Places the caret for keys and clicks. The target may lie outside the text, as it does for an
// arrow key pressed at either end, and is clamped here. Any move ends the current typing group.
void VStyledTextEditView::MoveCaret(sLONG inTo, bool inExtend, sLONG inMovement)
{
	fGroupOpen = false;
	const sLONG length = fText.GetLength();
	sLONG to = std::clamp(inTo, sLONG(0), length);
	if (inExtend) {
		// The anchor stays where it is, so Shift can carry the moving end across it to the other
		// side.
		SetSelectionRaw(std::min(fAnchor, to), std::max(fAnchor, to));
		return;
	}
	sLONG start = to, end = to;
	if (HasTemplate()) {
		// A move or click past the text lands on its last position, where typing still goes.
		sLONG movement = inMovement;
		// In a text of 10 units a click at 10 selects position 9 to 10. The direction turns
		// backward so that the filter looks for an accepted position to the left, where there
		// still is text.
		if (length > 0 && start >= length) {
			start = length - 1;
			movement = kMoveBackward;
		}
		end = start + 1;
		fFilter->AdjustSelection(start, end, movement);
	}
	fAnchor = start;
	SetSelectionRaw(start, end);
}

sLONG VStyledTextEditView::WordEdge(sLONG inPosition, bool inForward) const
{
	// The word list holds pairs of a first position counted from 1 and a length. With (1, 3) and
	// (5, 3) for "one two", going forward from 0 gives 3 and from 3 gives 7; going back from 7
	// gives 4 and from 4 gives 0. Without an international manager the list is empty and the
	// text's ends are the answer.
	VectorOfStringSlice words;
	if (VIntlMgr* intl = VIntlMgr::GetDefaultMgr())
		intl->GetWordBoundaries(fText, words);
	if (inForward) {
		for (const auto& [first, count] : words) {
			sLONG end = first - 1 + count;
			if (end > inPosition)
				return end;
		}
		return fText.GetLength();
	}
	for (auto it = words.rbegin(); it != words.rend(); ++it)
		if (it->first - 1 < inPosition)
			return it->first - 1;
	return 0;
}

// Answers whether the key was used, which is not the same as whether it changed something:
// Backspace at the start of the text still answers true.
bool VStyledTextEditView::DoKey(uint32_t inKey, uint32_t inModifiers)
{
	const bool shift = (inModifiers & kShiftKey) != 0;
	const bool command = (inModifiers & (kControlKey | kCommandKey)) != 0;
	const bool templated = HasTemplate();
	// The moving end is the one away from the anchor: with 2 to 5 selected, an anchor of 5 means
	// the caret is at 2, and an anchor of 2 means it is at 5. With a template and no Shift the
	// start counts, since there the caret itself is a selection of one position.
	const sLONG caret = (shift || !templated) ? (fSelEnd == fAnchor ? fSelStart : fSelEnd) : fSelStart;
	sLONG low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
	switch (inKey) {
		// A plain arrow on a selection collapses it to that side without moving further. A
		// template is left out of this, or its one-position caret would not advance.
		case kKeyLeftArrow:
			if (command)
				MoveCaret(WordEdge(caret, false), shift, kMoveBackward);
			else if (!shift && low != high && !templated)
				MoveCaret(low, false, kMoveBackward);
			else
				MoveCaret(caret - ((caret >= 2 && IsLow(fText[caret - 1]) && IsHigh(fText[caret - 2])) ? 2 : 1), shift, kMoveBackward);
			return true;
		case kKeyRightArrow:
			if (command)
				MoveCaret(WordEdge(caret, true), shift, kMoveForward);
			else if (!shift && low != high && !templated)
				MoveCaret(high, false, kMoveForward);
			else
				MoveCaret(caret + ((caret + 1 < fText.GetLength() && IsHigh(fText[caret]) && IsLow(fText[caret + 1])) ? 2 : 1), shift, kMoveForward);
			return true;
		case kKeyUpArrow:
		case kKeyDownArrow:
			// A single line has nowhere to go up or down, so the key is left to the caller.
			if (!IsMultiLine())
				return false;
			MoveCaret(VisualLineMove(caret, inKey == kKeyUpArrow ? -1 : 1), shift, inKey == kKeyUpArrow ? kMoveBackward : kMoveForward);
			return true;
		case kKeyPageUp:
		case kKeyPageDown: {
			if (!IsMultiLine())
				return false;
			// A page is as many whole lines as fit the box, at least one, so the caret moves even
			// in a box lower than a line. The inner minimum of 1.0 avoids a division by zero.
			sLONG lines = std::max(sLONG(1), sLONG(fBox.GetHeight() / std::max(1.0, GetLineHeight())));
			MoveCaret(VisualLineMove(caret, inKey == kKeyPageUp ? -lines : lines), shift, inKey == kKeyPageUp ? kMoveBackward : kMoveForward);
			return true;
		}
		// Home and End go to the edge of the visual line, and with Control or Command to that of
		// the whole text.
		case kKeyHome: MoveCaret(command ? 0 : LineEdge(caret, false), shift, kMoveBackward); return true;
		case kKeyEnd: MoveCaret(command ? fText.GetLength() : LineEdge(caret, true), shift, kMoveForward); return true;
		case kKeyBackspaceCode: (void)DeleteText(true); return true;
		case kKeyDeleteCode: (void)DeleteText(false); return true;
		case kKeyReturnCode:
		case kKeyEnterCode:
			// Enter is left to the caller even in multi-line text, while Return is left to it just
			// for a single line.
			if (!IsMultiLine() || inKey == kKeyEnterCode)
				return false;
			(void)TypeText(VString(kParagraphSeparator));
			return true;
		default: break;
	}
	// Reached after the switch above, so Control with an arrow key has been dealt with already.
	// Combinations not listed here answer false and insert no text.
	if (command) {
		switch (inKey) {
			case 'a':
			case 'A': SelectAll(); return true;
			case 'z':
			case 'Z':
				(void)(shift ? Redo() : Undo());
				return true;
			case 'y':
			case 'Y': (void)Redo(); return true;
			default: return false;
		}
	}
	// Lets through what can be text: from the space on, without Delete, surrogate halves and the
	// codes from kFirstFunctionKey up.
	if (inKey >= 0x20 && inKey < 0x110000 && inKey != kKeyDeleteCode && (inKey < 0xD800 || inKey > 0xDFFF) && inKey < kFirstFunctionKey) {
		VString typed;
		typed.AppendUniChar(UniChar(inKey));
		(void)TypeText(typed);
		return true;
	}
	return false;
}

// One click places the caret or, with inExtend, moves the selection's free end; two select a word
// and three or more a paragraph. The click count and fClickSelectedAll are kept for the DoDrag
// calls that follow.
void VStyledTextEditView::DoClick(const VPoint& inWhere, sLONG inClickCount, bool inExtend)
{
	fGroupOpen = false;
	fClickCount = inClickCount;
	bool inside = true;
	const sLONG at = PositionAt(inWhere, &inside);
	// Outside means beside or below the characters, as PositionAt reports it, not outside the
	// view.
	fClickSelectedAll = fSelectAllOnClickOutside && !inside;
	if (fClickSelectedAll) {
		SelectAll();
		return;
	}
	// Takes the first word that holds the position or touches it at either end, so a click right
	// after a word still selects it.
	if (inClickCount == 2) {
		VectorOfStringSlice words;
		if (VIntlMgr* intl = VIntlMgr::GetDefaultMgr())
			intl->GetWordBoundaries(fText, words);
		for (const auto& [first, count] : words)
			if (at >= first - 1 && at <= first - 1 + count) {
				fAnchor = first - 1;
				SetSelectionRaw(first - 1, first - 1 + count);
				return;
			}
		SetSelectionRaw(at, at);
		return;
	}
	// The selected paragraph leaves out its separator.
	if (inClickCount >= 3) {
		sLONG offset = 0;
		Layout();
		const Paragraph& paragraph = *fParagraphs[ParagraphAt(at, offset)];
		fAnchor = paragraph.fStart;
		SetSelectionRaw(paragraph.fStart, paragraph.fStart + paragraph.fLength);
		return;
	}
	MoveCaret(at, inExtend, kMoveNone);
}

void VStyledTextEditView::DoDrag(const VPoint& inWhere)
{
	// A word, a paragraph or the whole text picked by the click stays selected while the mouse
	// moves with the button down.
	if (fClickCount >= 2 || fClickSelectedAll)
		return;
	// fAnchor was set by the click, so the selection runs between it and the current position in
	// either direction.
	const sLONG at = GetPositionAt(inWhere);
	SetSelectionRaw(std::min(fAnchor, at), std::max(fAnchor, at));
}

void VStyledTextEditView::DoMouseMoved(const VMouseEvent&, const VPoint& inWhere)
{
	constexpr sLONG kArrowCursor = 0, kIBeamCursor = 1;
	// The bars lie inside fArea, so they must be excluded to get the arrow instead of the text
	// cursor.
	const bool onBar = GetScrollBarRect(true).Contains(inWhere) || GetScrollBarRect(false).Contains(inWhere);
	VWindowMgr::Get().SetCursor(!onBar && fArea.Contains(inWhere) ? kIBeamCursor : kArrowCursor);
}

// --- Undo

void VStyledTextEditView::ApplyEdit(const Edit& inEdit, bool inReverse)
{
	// An Edit says that at fPosition fRemoved gave way to fInserted. In reverse the two change
	// roles at the same position, so one routine serves both Undo and Redo.
	const VString& out = inReverse ? inEdit.fInserted : inEdit.fRemoved;
	const VString& in = inReverse ? inEdit.fRemoved : inEdit.fInserted;
	fText.Remove(inEdit.fPosition + 1, out.GetLength());
	fText.Insert(in, inEdit.fPosition + 1);
}

bool VStyledTextEditView::Undo()
{
	if (!CanUndo())
		return false;
	// fUndoCount divides fGroups: the groups below it can be undone, those from it on redone. Undo
	// and Redo just move this border, and a new edit cuts off everything above it.
	const Group& group = fGroups[--fUndoCount];
	// An undo inside an open undo group may go back past its start. The mark then moves down too:
	// opened at 5 and undone to 3, new edits begin at index 3 and are joined from there.
	if (fUndoGroupDepth > 0)
		fUndoGroupMark = std::min(fUndoGroupMark, size_t(fUndoCount));
	// Each edit's position refers to the text left by the edits before it, so they must be taken
	// back from the last to the first.
	for (auto it = group.fEdits.rbegin(); it != group.fEdits.rend(); ++it)
		ApplyEdit(*it, true);
	// Runs are restored as a whole from the snapshot instead of being derived from the edits,
	// which also covers groups that changed styles alone.
	fRuns = group.fRunsBefore;
	fGroupOpen = false;
	TextChanged();
	fAnchor = group.fStartBefore;
	SetSelectionRaw(group.fStartBefore, group.fEndBefore);
	return true;
}

bool VStyledTextEditView::Redo()
{
	if (!CanRedo())
		return false;
	const Group& group = fGroups[fUndoCount++];
	// Forward in the order they were made, for the positions to fit.
	for (const Edit& edit : group.fEdits)
		ApplyEdit(edit, false);
	fRuns = group.fRunsAfter;
	fGroupOpen = false;
	TextChanged();
	fAnchor = group.fStartAfter;
	SetSelectionRaw(group.fStartAfter, group.fEndAfter);
	return true;
}

void VStyledTextEditView::ClearUndo()
{
	fGroups.clear();
	fUndoCount = 0;
	fGroupOpen = false;
}

void VStyledTextEditView::BeginGroupUndo()
{
	// Calls nest, and the outermost one alone sets the mark that EndGroupUndo joins from.
	if (fUndoGroupDepth++ == 0)
		fUndoGroupMark = fUndoCount;
	fGroupOpen = false;
}

void VStyledTextEditView::EndGroupUndo()
{
	// An end without a matching begin is ignored, and an inner end leaves the joining to the
	// outermost one.
	if (fUndoGroupDepth == 0 || --fUndoGroupDepth > 0)
		return;
	fGroupOpen = false;
	// Undone meanwhile below the mark, or nothing made: nothing to join.
	if (fUndoCount != fGroups.size() || fUndoGroupMark + 1 >= fGroups.size())
		return;
	// With a mark of 2 and five groups, groups 2, 3 and 4 become one at index 2. It keeps the
	// state before the first and takes over the state after the last, with the edits in their
	// order, so one Undo goes back over all of them.
	Group joined = std::move(fGroups[fUndoGroupMark]);
	for (size_t i = fUndoGroupMark + 1; i < fGroups.size(); ++i) {
		Group& next = fGroups[i];
		for (Edit& edit : next.fEdits)
			joined.fEdits.push_back(std::move(edit));
		joined.fStartAfter = next.fStartAfter;
		joined.fEndAfter = next.fEndAfter;
		joined.fRunsAfter = std::move(next.fRunsAfter);
	}
	// As kOther it takes in no later typing.
	joined.fKind = GroupKind::kOther;
	fGroups.resize(fUndoGroupMark);
	fGroups.push_back(std::move(joined));
	fUndoCount = fGroups.size();
}

// --- Input method

void VStyledTextEditView::SetMarkedText(const VString& inText, sLONG inCursor)
{
	// The preedit is kept beside fText and drawn over it at the caret, so it reaches neither the
	// undo history nor the listener until it is committed.
	fMarked = inText;
	fMarkedCursor = std::clamp(inCursor, sLONG(0), inText.GetLength());
}

bool VStyledTextEditView::CommitMarkedText(const VString& inText)
{
	// Cleared before typing, so that the listener called by TypeText finds no preedit any more.
	// The committed text then passes the filter, limit and undo handling like typed text.
	fMarked.Clear();
	fMarkedCursor = 0;
	return TypeText(inText);
}

// --- Layout

double VStyledTextEditView::GetLineHeight() const
{
	return fFont.GetLineHeight();
}

void VStyledTextEditView::Layout()
{
	// Changes to text, font, width and justification just clear fLaidOut, and the work is done
	// here when a caller next needs it. There is at least one paragraph afterwards, which callers
	// count on when they index fParagraphs.
	if (fLaidOut && !fParagraphs.empty())
		return;
	auto lock = LockPaintText();
	fParagraphs.clear();
	std::u16string_view text = fText.View();
	const bool password = IsPassword();
	size_t start = 0;
	double top = 0;
	// "ab\rcd" gives paragraphs starting at 0 and 3, each of length 2. A trailing separator adds
	// an empty paragraph after it, and an empty text gives a single empty one, so the caret has a
	// line to stand on in both cases.
	for (;;) {
		size_t end = IsMultiLine() ? text.find(kParagraphSeparator, start) : std::u16string_view::npos;
		if (end == std::u16string_view::npos)
			end = text.size();
		auto paragraph = std::make_unique<Paragraph>();
		paragraph->fStart = sLONG(start);
		paragraph->fLength = sLONG(end - start);
		// Passwords become bullets and, in a single line, separators become spaces. Each replaces
		// exactly one unit; another count would shift every position computed from the layout.
		std::u16string shown(text.substr(start, end - start));
		if (password)
			std::fill(shown.begin(), shown.end(), kBullet);
		else if (!IsMultiLine())
			std::replace(shown.begin(), shown.end(), char16_t(kParagraphSeparator), char16_t(' '));
		paragraph->fUtf8 = ToUtf8(shown);
		paragraph->fLayout = pango_layout_new(GetMeasuringPangoContext());
		pango_layout_set_font_description(paragraph->fLayout, fFont.GetPangoDescription());
		pango_layout_set_text(paragraph->fLayout, paragraph->fUtf8.fBytes.data(), int(paragraph->fUtf8.fBytes.size()));
		if (!fRuns.empty() && !password) {
			// The runs' fonts measure and wrap the text; colours and lines are drawn per run.
			PangoAttrList* attributes = pango_attr_list_new();
			for (const VDocStyleRun& run : fRuns) {
				// Clips the run to the paragraph and makes it relative: a run from 2 to 8 over a
				// paragraph starting at 5 with length 10 covers 0 to 3. Runs that do not touch the
				// paragraph come out empty and are skipped.
				const sLONG from = std::max(run.fStart, paragraph->fStart) - paragraph->fStart, to = std::min(run.fEnd, paragraph->fStart + paragraph->fLength) - paragraph->fStart;
				if (from >= to)
					continue;
				PangoAttribute* font = pango_attr_font_desc_new(FontOfStyle(run.fStyle).GetPangoDescription());
				// Attribute ranges count bytes of the UTF-8 text, not units.
				font->start_index = guint(paragraph->ByteOf(from));
				font->end_index = guint(paragraph->ByteOf(to));
				// The list takes over the attribute, so it is not freed here. The layout holds its
				// own reference to the list, so ours is released after it is set.
				pango_attr_list_insert(attributes, font);
			}
			pango_layout_set_attributes(paragraph->fLayout, attributes);
			pango_attr_list_unref(attributes);
		}
		// Without a width, as before a box is set, multi-line text stays unwrapped.
		const bool wraps = IsMultiLine() && fBox.GetWidth() > 0;
		if (wraps) {
			pango_layout_set_width(paragraph->fLayout, int(fBox.GetWidth() * PANGO_SCALE));
			pango_layout_set_wrap(paragraph->fLayout, PANGO_WRAP_WORD_CHAR);
			pango_layout_set_alignment(paragraph->fLayout, fJustification == kJustifyRight ? PANGO_ALIGN_RIGHT : fJustification == kJustifyCenter ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
		}
		int w = 0, h = 0;
		pango_layout_get_size(paragraph->fLayout, &w, &h);
		// Pango aligns wrapped lines; a single line moves within its box itself.
		if (!wraps && fJustification != kJustifyLeft) {
			const double room = std::max(0.0, fBox.GetWidth() - double(w) / PANGO_SCALE);
			paragraph->fShift = fJustification == kJustifyRight ? room : std::floor(room / 2);
		}
		paragraph->fTop = top;
		paragraph->fHeight = double(h) / PANGO_SCALE;
		top += paragraph->fHeight;
		fParagraphs.push_back(std::move(paragraph));
		// Ends on the text's end and not on a missing separator, which is what gives a trailing
		// separator its empty paragraph.
		if (end >= text.size())
			break;
		start = end + 1;
	}
	fLaidOut = true;
}

// A position on a separator belongs to the paragraph it ends: in "ab\rcd" position 2 is offset 2
// of the first paragraph and 3 is offset 0 of the second. Positions past the text end up at the
// end of the last paragraph.
size_t VStyledTextEditView::ParagraphAt(sLONG inPosition, sLONG& outOffset)
{
	Layout();
	size_t i = 0;
	while (i + 1 < fParagraphs.size() && inPosition > fParagraphs[i]->fStart + fParagraphs[i]->fLength)
		++i;
	outOffset = std::clamp(inPosition - fParagraphs[i]->fStart, sLONG(0), fParagraphs[i]->fLength);
	return i;
}

sLONG VStyledTextEditView::GetLineCount()
{
	Layout();
	// Counts lines as wrapped, so one paragraph can add several.
	sLONG count = 0;
	for (const auto& paragraph : fParagraphs)
		count += pango_layout_get_line_count(paragraph->fLayout);
	return count;
}

sLONG VStyledTextEditView::VisualLineMove(sLONG inPosition, sLONG inLines)
{
	// Moves by lines as shown, so a wrapped paragraph takes several steps. Going above the first
	// line gives the start of the text, going below the last one its end.
	sLONG offset = 0;
	size_t p = ParagraphAt(inPosition, offset);
	auto lock = LockPaintText();
	int line = 0, x = 0;
	pango_layout_index_to_line_x(fParagraphs[p]->fLayout, fParagraphs[p]->ByteOf(offset), false, &line, &x);
	// Walk the visual lines across paragraphs, keeping the caret's x.
	sLONG target = line + inLines;
	while (target < 0 && p > 0) {
		--p;
		target += pango_layout_get_line_count(fParagraphs[p]->fLayout);
	}
	while (target >= pango_layout_get_line_count(fParagraphs[p]->fLayout) && p + 1 < fParagraphs.size()) {
		target -= pango_layout_get_line_count(fParagraphs[p]->fLayout);
		++p;
	}
	const Paragraph& paragraph = *fParagraphs[p];
	if (target < 0)
		return 0;
	if (target >= pango_layout_get_line_count(paragraph.fLayout))
		return fText.GetLength();
	PangoLayoutLine* layoutLine = pango_layout_get_line_readonly(paragraph.fLayout, target);
	int index = 0, trailing = 0;
	pango_layout_line_x_to_index(layoutLine, x, &index, &trailing);
	sLONG unit = UnitOfByte(paragraph.fUtf8, index);
	// A hit on the far half of a character puts the caret after it, which takes two units for a
	// pair.
	if (trailing > 0)
		unit += (unit + 1 < paragraph.fLength && IsHigh(fText[paragraph.fStart + unit])) ? 2 : 1;
	return paragraph.fStart + std::min(unit, paragraph.fLength);
}

sLONG VStyledTextEditView::LineEdge(sLONG inPosition, bool inEnd)
{
	// Works on the visual line. Pango gives a line's start and length in bytes, so both are turned
	// back into units before the paragraph's start is added.
	sLONG offset = 0;
	size_t p = ParagraphAt(inPosition, offset);
	auto lock = LockPaintText();
	const Paragraph& paragraph = *fParagraphs[p];
	int line = 0, x = 0;
	pango_layout_index_to_line_x(paragraph.fLayout, paragraph.ByteOf(offset), false, &line, &x);
	PangoLayoutLine* layoutLine = pango_layout_get_line_readonly(paragraph.fLayout, line);
	if (!layoutLine)
		return inEnd ? paragraph.fStart + paragraph.fLength : paragraph.fStart;
	sLONG first = UnitOfByte(paragraph.fUtf8, layoutLine->start_index);
	sLONG last = UnitOfByte(paragraph.fUtf8, layoutLine->start_index + layoutLine->length);
	// A wrapped line ends before the space it wrapped at.
	if (inEnd && last < paragraph.fLength && last > first && fText[paragraph.fStart + last - 1] == ' ')
		--last;
	return paragraph.fStart + (inEnd ? last : first);
}

bool VStyledTextEditView::IsPointInText(const VPoint& inWhere)
{
	bool inside = false;
	(void)PositionAt(inWhere, &inside);
	return inside;
}

// Gives the nearest position for any point, and through outInside whether the point was on a
// character. Points above the text go to the first paragraph and points below it to the last.
sLONG VStyledTextEditView::PositionAt(const VPoint& inWhere, bool* outInside)
{
	Layout();
	ResolveScroll();
	// From the view's coordinates to those of the whole text, by taking off the box's corner and
	// adding what is scrolled away.
	const double x = inWhere.fX - fBox.fLeft + fScrollX, y = inWhere.fY - fBox.fTop + fScrollY;
	size_t p = 0;
	while (p + 1 < fParagraphs.size() && y >= fParagraphs[p]->fTop + fParagraphs[p]->fHeight)
		++p;
	const Paragraph& paragraph = *fParagraphs[p];
	auto lock = LockPaintText();
	int index = 0, trailing = 0;
	// Pango answers false off the characters: beside a line, above or below the paragraph.
	const bool inside = pango_layout_xy_to_index(paragraph.fLayout, int((x - paragraph.fShift) * PANGO_SCALE), int((y - paragraph.fTop) * PANGO_SCALE), &index, &trailing) != 0;
	if (outInside)
		*outInside = inside;
	sLONG unit = UnitOfByte(paragraph.fUtf8, index);
	// The test against fLength keeps an empty paragraph, or the end of one, from reading past its
	// units.
	if (trailing > 0 && unit < paragraph.fLength)
		unit += (unit + 1 < paragraph.fLength && IsHigh(fText[paragraph.fStart + unit])) ? 2 : 1;
	return paragraph.fStart + std::min(unit, paragraph.fLength);
}

VRect VStyledTextEditView::GetCaretRect()
{
	// The rectangle is in the view's coordinates and depends on the scroll position, so a pending
	// scroll comes first. ScrollToCaret in turn calls this method; that ends because ResolveScroll
	// clears its flag beforehand.
	ResolveScroll();
	sLONG caret = fSelEnd == fAnchor ? fSelStart : fSelEnd;
	sLONG offset = 0;
	size_t p = ParagraphAt(caret, offset);
	const Paragraph& paragraph = *fParagraphs[p];
	auto lock = LockPaintText();
	PangoRectangle strong, weak;
	pango_layout_get_cursor_pos(paragraph.fLayout, paragraph.ByteOf(offset), &strong, &weak);
	const double left = fBox.fLeft - fScrollX + paragraph.fShift + double(strong.x) / PANGO_SCALE;
	const double top = fBox.fTop - fScrollY + paragraph.fTop + double(strong.y) / PANGO_SCALE;
	// The rectangle has no width; DrawText draws the caret as a line along it.
	return { left, top, left, top + double(strong.height) / PANGO_SCALE };
}

void VStyledTextEditView::Scroll(double inX, double inY)
{
	// An explicit scroll overrides a pending one, which would otherwise pull the text back to the
	// caret at the next use. Negative values are clamped here, the upper limit is up to callers
	// such as ScrollBy.
	fScrollPending = false;
	fScrollX = std::max(0.0, inX);
	fScrollY = std::max(0.0, inY);
}

void VStyledTextEditView::ResolveScroll()
{
	if (!fScrollPending)
		return;
	// Must be cleared before the call, as GetCaretRect comes back here.
	fScrollPending = false;
	ScrollToCaret();
}

void VStyledTextEditView::ScrollToCaret()
{
	// Without a box there is nothing to scroll within.
	if (fBox.IsEmpty())
		return;
	VRect caret = GetCaretRect();
	// Moves just far enough for the caret to be seen, keeping one unit for its width at the right:
	// in a box from 0 to 100 a caret at 130 scrolls by 31 and ends up at 99.
	if (caret.fLeft < fBox.fLeft)
		fScrollX -= fBox.fLeft - caret.fLeft;
	else if (caret.fLeft > fBox.fRight - 1)
		fScrollX += caret.fLeft - (fBox.fRight - 1);
	if (caret.fTop < fBox.fTop)
		fScrollY -= fBox.fTop - caret.fTop;
	else if (caret.fBottom > fBox.fBottom)
		fScrollY += caret.fBottom - fBox.fBottom;
	fScrollX = std::max(0.0, fScrollX);
	fScrollY = std::max(0.0, fScrollY);
}

// --- Drawing

void VStyledTextEditView::DrawText(VGraphicContext& inContext, bool inFocused)
{
	// A count held by the guard objects; any of them alive suppresses drawing.
	if (fNoDraw)
		return;
	if (fBarModes[0] != 0 || fBarModes[1] != 0) {
		// The text as it stands decides the automatic bars.
		PlaceTextBox();
		DrawScrollBar(inContext, true);
		DrawScrollBar(inContext, false);
	}
	Layout();
	ResolveScroll();
	inContext.SaveState();
	inContext.ClipRect(fBox);
	inContext.SetFont(fFont);
	const double ascent = fFont.GetAscent();
	const bool placeholder = fText.IsEmpty() && fMarked.IsEmpty() && !fPlaceholder.IsEmpty() && !inFocused;
	if (placeholder) {
		inContext.SetTextColor(VColor::FromRGB(0x808080));
		inContext.DrawText(fPlaceholder, { fBox.fLeft, fBox.fTop + ascent });
		// Leaving early must still undo the SaveState above, or the clip would stay on.
		inContext.RestoreState();
		return;
	}
	const sLONG low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
	// The caret is the end away from the anchor, as in DoKey and GetCaretRect.
	sLONG caret = fSelEnd == fAnchor ? fSelStart : fSelEnd;
	const bool showSelection = inFocused || GetProperty(kPropertyShowSelection);
	// GetCaretRect further down takes this lock again while it is held here, so the lock has to
	// allow nesting.
	auto lock = LockPaintText();
	for (const auto& paragraph : fParagraphs) {
		const double paragraphTop = fBox.fTop - fScrollY + paragraph->fTop;
		const double paragraphLeft = fBox.fLeft - fScrollX + paragraph->fShift;
		PangoLayoutIter* iter = pango_layout_get_iter(paragraph->fLayout);
		do {
			PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
			PangoRectangle logical;
			pango_layout_iter_get_line_extents(iter, nullptr, &logical);
			const double baseline = paragraphTop + double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
			const double lineTop = paragraphTop + double(logical.y) / PANGO_SCALE, lineBottom = lineTop + double(logical.height) / PANGO_SCALE;
			sLONG first = UnitOfByte(paragraph->fUtf8, line->start_index), last = UnitOfByte(paragraph->fUtf8, line->start_index + line->length);
			// The selection behind the line's part of it.
			sLONG a = std::max(low, paragraph->fStart + first), b = std::min(high, paragraph->fStart + last);
			// The part of the selection on this line: with a paragraph at 10 and the line covering
			// its units 0 to 20, a selection from 15 to 40 gives 15 to 30. Drawn before the text,
			// so the text stays on top.
			if (showSelection && a < b) {
				int x0 = 0, x1 = 0;
				pango_layout_line_index_to_x(line, paragraph->ByteOf(a - paragraph->fStart), false, &x0);
				pango_layout_line_index_to_x(line, paragraph->ByteOf(b - paragraph->fStart), false, &x1);
				const double lineLeft = paragraphLeft + double(logical.x) / PANGO_SCALE;
				// In right-to-left text the later position can have the smaller x, hence the
				// ordering.
				const double left = lineLeft + double(std::min(x0, x1)) / PANGO_SCALE, right = lineLeft + double(std::max(x0, x1)) / PANGO_SCALE;
				if (inFocused) {
					inContext.SetFillColor(kSelectionColor);
					inContext.FillRect({ left, lineTop, right, lineBottom });
				} else {
					VLookHelper::DrawItemBackground(inContext, kPaintStatusNormal, { left, lineTop, right, lineBottom });
				}
			}
			// Taken from the shown text, so a password draws its bullets.
			std::string utf8 = paragraph->fUtf8.fBytes.substr(size_t(line->start_index), size_t(line->length));
			if (!fRuns.empty() && !IsPassword()) {
				DrawStyledLine(inContext, *paragraph, line, paragraphLeft + double(logical.x) / PANGO_SCALE, baseline, lineTop, lineBottom);
			} else if (!utf8.empty()) {
				inContext.SetTextColor(fForeColor);
				inContext.DrawText(VString(utf8.c_str()), { paragraphLeft + double(logical.x) / PANGO_SCALE, baseline });
			}
		} while (pango_layout_iter_next_line(iter));
		pango_layout_iter_free(iter);
	}
	if (fContinuousSpellCheck && !IsPassword()) {
		// Misspelled words: a red dotted line under each.
		inContext.SetLineColor(VColor::FromRGB(0xE00000));
		inContext.SetLineWidth(1);
		for (const auto& [first, count] : GetMisspelledRanges()) {
			sLONG offset = 0;
			const size_t p = ParagraphAt(first, offset);
			const Paragraph& paragraph = *fParagraphs[p];
			PangoRectangle from, to, weak;
			pango_layout_get_cursor_pos(paragraph.fLayout, paragraph.ByteOf(offset), &from, &weak);
			pango_layout_get_cursor_pos(paragraph.fLayout, paragraph.ByteOf(offset + count), &to, &weak);
			// A word broken over two lines gets no line, since one straight stroke could not
			// follow it.
			if (from.y != to.y)
				continue;
			const double y = std::floor(fBox.fTop - fScrollY + paragraph.fTop + double(from.y + from.height) / PANGO_SCALE) - 0.5;
			const double left = fBox.fLeft - fScrollX + paragraph.fShift;
			// One unit drawn and one left out makes the dots.
			for (double x = left + double(from.x) / PANGO_SCALE; x < left + double(to.x) / PANGO_SCALE; x += 2)
				inContext.DrawLine({ x, y }, { x + 1, y });
		}
	}
	if (inFocused) {
		VRect caretRect = GetCaretRect();
		if (!fMarked.IsEmpty()) {
			// The preedit: its text at the caret, underlined, the text itself untouched.
			const double baseline = caretRect.fTop + ascent;
			const double width = fFont.GetTextWidth(fMarked);
			inContext.SetFillColor(fBackColor);
			inContext.FillRect({ caretRect.fLeft, caretRect.fTop, caretRect.fLeft + width, caretRect.fBottom });
			inContext.SetTextColor(fForeColor);
			inContext.DrawText(fMarked, { caretRect.fLeft, baseline });
			inContext.SetLineColor(fForeColor);
			inContext.SetLineWidth(1);
			inContext.DrawLine({ caretRect.fLeft, baseline + 2.5 }, { caretRect.fLeft + width, baseline + 2.5 });
			// The caret stands inside the preedit, moved by the width of its text up to the input
			// method's cursor.
			caretRect.fLeft = caretRect.fRight = caretRect.fLeft + fFont.GetTextWidth(fMarked.GetSubString(1, fMarkedCursor));
		}
		if (low == high || fMarked.GetLength() > 0 || (HasTemplate() && high - low == 1 && caret == low)) {
			// Half a pixel in, so a line of width 1 fills one pixel column instead of blurring
			// over two.
			const double x = std::floor(caretRect.fLeft) + 0.5;
			inContext.SetLineColor(fForeColor);
			inContext.SetLineWidth(1);
			inContext.DrawLine({ x, caretRect.fTop }, { x, caretRect.fBottom });
		}
	}
	inContext.RestoreState();
}

// --- Styled text

VFont VStyledTextEditView::FontOfStyle(const VDocCharacterStyle& inStyle) const
{
	// Each style field is optional. Bold or italic set to false clears the flag even if the view's
	// font has it, while an unset field keeps what the view's font says.
	uint32_t face = fFont.GetStyle();
	if (inStyle.fBold)
		face = *inStyle.fBold ? (face | kFontBold) : (face & ~uint32_t(kFontBold));
	if (inStyle.fItalic)
		face = *inStyle.fItalic ? (face | kFontItalic) : (face & ~uint32_t(kFontItalic));
	return VFont(inStyle.fFontName ? *inStyle.fFontName : fFont.GetFamily(), inStyle.fFontSize ? *inStyle.fFontSize : fFont.GetSize(), face);
}

void VStyledTextEditView::DrawStyledLine(VGraphicContext& inContext, const Paragraph& inParagraph, void* inLine, double inLeft, double inBaseline, double inTop, double inBottom)
{
	// Passed as void* so that the class declaration need not name the Pango type.
	PangoLayoutLine* line = static_cast<PangoLayoutLine*>(inLine);
	const sLONG first = UnitOfByte(inParagraph.fUtf8, line->start_index), last = UnitOfByte(inParagraph.fUtf8, line->start_index + line->length);
	// The line cut where a run starts or ends; each piece drawn in its run's font and colours.
	std::vector<sLONG> cuts{ first, last };
	for (const VDocStyleRun& run : fRuns) {
		// A line from 0 to 20 with a run from 5 to 12 is cut at 0, 5, 12 and 20, which makes three
		// pieces. Edges outside the line or at its ends add nothing.
		for (sLONG edge : { run.fStart - inParagraph.fStart, run.fEnd - inParagraph.fStart })
			if (edge > first && edge < last)
				cuts.push_back(edge);
	}
	std::sort(cuts.begin(), cuts.end());
	// Adjoining runs give the same edge twice, which would make an empty piece.
	cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
	const std::u16string_view text = fText.View();
	for (size_t i = 0; i + 1 < cuts.size(); ++i) {
		const sLONG from = cuts[i], to = cuts[i + 1];
		std::u16string piece(text.substr(size_t(inParagraph.fStart + from), size_t(to - from)));
		// The same replacement as in Layout(), so that what is drawn matches what was measured.
		if (!IsMultiLine())
			std::replace(piece.begin(), piece.end(), char16_t(kParagraphSeparator), char16_t(' '));
		while (!piece.empty() && (piece.back() == u'\r' || piece.back() == u'\n'))
			piece.pop_back();
		if (piece.empty())
			continue;
		VDocCharacterStyle style;
		// Every run edge is a cut, so testing the piece's first unit is enough. If runs overlap,
		// the last one wins.
		for (const VDocStyleRun& run : fRuns)
			if (run.fStart <= inParagraph.fStart + from && inParagraph.fStart + from < run.fEnd)
				style = run.fStyle;
		int x0 = 0, x1 = 0;
		pango_layout_line_index_to_x(line, inParagraph.ByteOf(from), false, &x0);
		pango_layout_line_index_to_x(line, inParagraph.ByteOf(to), false, &x1);
		const double left = inLeft + double(std::min(x0, x1)) / PANGO_SCALE, right = inLeft + double(std::max(x0, x1)) / PANGO_SCALE;
		// Runs before the text of the piece, but after the selection drawn by DrawText, so a run's
		// own background covers the selection there.
		if (style.fBackColor && !style.fBackColor->IsTransparent()) {
			inContext.SetFillColor(*style.fBackColor);
			inContext.FillRect({ left, inTop, right, inBottom });
		}
		const VFont font = FontOfStyle(style);
		const VColor color = style.fColor ? *style.fColor : fForeColor;
		inContext.SetFont(font);
		inContext.SetTextColor(color);
		inContext.DrawText(VString(std::u16string_view(piece)), { left, inBaseline });
		inContext.SetLineColor(color);
		inContext.SetLineWidth(1);
		if (style.fUnderline.value_or(false))
			inContext.DrawLine({ left, inBaseline + 1.5 }, { right, inBaseline + 1.5 });
		if (style.fStrikeout.value_or(false)) {
			const double middle = std::floor(inBaseline - font.GetAscent() * 0.3) + 0.5;
			inContext.DrawLine({ left, middle }, { right, middle });
		}
	}
	// The context's font was changed per piece; what DrawText draws next expects the view's font.
	inContext.SetFont(fFont);
}

void VStyledTextEditView::ReplaceStyledContent(const VDocParagraph& inContent)
{
	// Puts in text and runs together as one undo step, dropping the redo history like any new
	// edit.
	fGroups.resize(fUndoCount);
	const sLONG length = inContent.GetLength();
	// Built while the old selection and runs are still in place. The caret goes to the end of the
	// new content, both now and after a redo.
	Group group{ GroupKind::kOther, {}, fSelStart, fSelEnd, length, length, fRuns, inContent.GetRuns() };
	// If just the styles differ, the group has no edit and Undo works through the run snapshots
	// alone.
	if (inContent.GetText() != fText)
		group.fEdits.push_back(Edit{ 0, fText, inContent.GetText() });
	fGroups.push_back(std::move(group));
	fUndoCount = fGroups.size();
	fGroupOpen = false;
	fText = inContent.GetText();
	fRuns = inContent.GetRuns();
	TextChanged();
	fAnchor = length;
	SetSelectionRaw(length, length);
}

bool VStyledTextEditView::SetSpanText(const VString& inSpanText, const VDocCharacterStyle* inBase, uLONG inMask)
{
	VDocParagraph content;
	// Content that cannot be parsed leaves the view untouched.
	if (!VDocHTMLParserSerializer::ParseSpanText(inSpanText, content, inBase, inMask))
		return false;
	// Without a language context the values the span text carries are shown.
	ResolveReferences(content, 0, -1, fLanguageContext != nullptr, false);
	ReplaceStyledContent(content);
	return true;
}

void VStyledTextEditView::GetSpanText(VString& outSpanText, const VDocCharacterStyle* inBase, bool inWriteBase) const
{
	VDocParagraph content;
	content.SetText(fText);
	content.SetRuns(fRuns);
	VDocHTMLParserSerializer::SerializeSpanText(content, outSpanText, inBase, inWriteBase);
}

bool VStyledTextEditView::SetRTFText(const VString& inRTF)
{
	VDocParagraph content;
	if (!VDocRTF::ReadRTF(inRTF, content))
		return false;
	ReplaceStyledContent(content);
	return true;
}

void VStyledTextEditView::GetRTFText(VString& outRTF) const
{
	VDocParagraph content;
	content.SetText(fText);
	content.SetRuns(fRuns);
	VDocRTF::WriteRTF(content, outRTF);
}

void VStyledTextEditView::GetSelectionRTFText(VString& outRTF) const
{
	const sLONG low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
	VDocParagraph whole;
	whole.SetText(fText);
	whole.SetRuns(fRuns);
	VDocParagraph content;
	content.SetText(fText.GetSubString(low + 1, high - low));
	content.SetRuns(whole.GetRunsIn(low, high));
	VDocRTF::WriteRTF(content, outRTF);
}

void VStyledTextEditView::PutSelectionInScrap(VScrap& ioScrap) const
{
	VString text;
	// A password or an empty selection leaves the scrap as it is.
	if (!CopySelection(text))
		return;
	ioScrap.SetText(text);
	// The plain text is in by now, so receivers without RTF have something to take; the styled
	// form is an addition.
	if (!IsStyled())
		return;
	VString rtf;
	GetSelectionRTFText(rtf);
	const std::string bytes = rtf.ToUTF8();
	ioScrap.PutData(VString(kScrapKindRTF), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool VStyledTextEditView::InsertScrap(const VScrap& inScrap)
{
	std::vector<uint8_t> bytes;
	// RTF is preferred when the view can keep styles and no filter reshapes the text. If it is
	// missing or cannot be read, the plain text is typed instead.
	if (IsStyled() && !UsesFilter() && inScrap.GetData(VString(kScrapKindRTF), bytes)) {
		VString rtf;
		rtf.FromUTF8(std::string(bytes.begin(), bytes.end()));
		VDocParagraph content;
		if (VDocRTF::ReadRTF(rtf, content))
			return InsertStyledContent(content);
	}
	VString text;
	return inScrap.GetText(text) && TypeText(text);
}

bool VStyledTextEditView::InsertStyledContent(const VDocParagraph& inContent)
{
	const sLONG at = std::min(fSelStart, fSelEnd);
	// Typing and each styled run make undo steps of their own; the group joins them, so one Undo
	// takes back the whole insertion.
	BeginGroupUndo();
	const bool typed = TypeText(inContent.GetText());
	const sLONG end = std::min(fSelStart, fSelEnd);
	// The runs over what was typed (a limit may have cut it); a filter's text keeps none.
	if (typed && IsStyled() && !UsesFilter()) {
		for (const VDocStyleRun& run : inContent.GetRuns()) {
			// With the insertion at 4 cut to end at 10, a run from 3 to 8 styles 7 to 10, and one
			// from 8 would start at 12, which ends the loop. Stopping here relies on the runs
			// being in ascending order.
			if (at + run.fStart >= end)
				break;
			SetSelectionRaw(at + run.fStart, std::min(at + run.fEnd, end));
			(void)ApplyStyleToSelection(run.fStyle, kDocStyleAll);
		}
		fAnchor = end;
		SetSelectionRaw(end, end);
	}
	EndGroupUndo();
	return typed;
}

bool VStyledTextEditView::ApplyStyleToSelection(const VDocCharacterStyle& inStyle, uLONG inMask)
{
	if (!IsStyled() || !fEditable)
		return false;
	const sLONG low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
	// Without a selection the style waits in fTypingStyle for the next typed text. It builds on a
	// style already waiting, or else on that of the unit before the caret, so the new text differs
	// only in what was asked for.
	if (low == high) {
		VDocCharacterStyle typing;
		if (fTypingStyle)
			typing = *fTypingStyle;
		else
			for (const VDocStyleRun& run : fRuns)
				if (run.fStart <= low - 1 && low - 1 < run.fEnd)
					typing = run.fStyle;
		typing.Merge(inStyle, inMask);
		// Text typed after a reference is not part of it.
		typing.fSpanRef.reset();
		fTypingStyle = typing;
		return true;
	}
	VDocParagraph content;
	content.SetText(fText);
	content.SetRuns(fRuns);
	content.ApplyStyle(low, high, inStyle, inMask);
	// The selection has the style already: success, but no undo step.
	if (content.GetRuns() == fRuns)
		return true;
	fGroups.resize(fUndoCount);
	// No edits in this group, just the runs before and after, and the selection stays the same on
	// both sides.
	fGroups.push_back(Group{ GroupKind::kOther, {}, fSelStart, fSelEnd, fSelStart, fSelEnd, fRuns, content.GetRuns() });
	fUndoCount = fGroups.size();
	fGroupOpen = false;
	fRuns = content.GetRuns();
	TextChanged();
	return true;
}

VDocCharacterStyle VStyledTextEditView::GetSelectionStyle(uLONG& outMixed) const
{
	outMixed = 0;
	const sLONG low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
	// Mixed attributes can occur just in a selection that holds something; for a caret outMixed
	// stays 0.
	if (low < high) {
		VDocParagraph content;
		content.SetText(fText);
		content.SetRuns(fRuns);
		(void)content.GetStyleOfRange(low, high, outMixed);
	}
	return GetSelectionStyle();
}

VDocCharacterStyle VStyledTextEditView::GetSelectionStyle() const
{
	VDocCharacterStyle style;
	// Starts with the view's own font and colour, so those fields are filled in even where no run
	// applies. The run's or typing style is then merged over them.
	style.fFontName = fFont.GetFamily();
	style.fFontSize = fFont.GetSize();
	style.fBold = (fFont.GetStyle() & kFontBold) != 0;
	style.fItalic = (fFont.GetStyle() & kFontItalic) != 0;
	style.fColor = fForeColor;
	const sLONG low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
	// A selection is described by its first unit, a caret by the unit before it. At the start of
	// the text this is -1, which no run holds.
	const sLONG at = low < high ? low : low - 1;
	// The pending style wins, as ApplyStyleToSelection already built it on the style at the caret.
	if (fTypingStyle && low == high) {
		style.Merge(*fTypingStyle);
		return style;
	}
	for (const VDocStyleRun& run : fRuns)
		if (run.fStart <= at && at < run.fEnd)
			style.Merge(run.fStyle);
	return style;
}

// --- Guards

VNoDrawStyledTextEdit::VNoDrawStyledTextEdit(VStyledTextEditView* inView)
	: fView(inView)
{
	// A count instead of a flag, so guards may nest and end in any order. A null view is allowed
	// and makes the guard do nothing.
	if (fView)
		++fView->fNoDraw;
}

VNoDrawStyledTextEdit::~VNoDrawStyledTextEdit()
{
	// The pointer is used again here, so the view must outlive its guard.
	if (fView)
		--fView->fNoDraw;
}

VNoDirtyStyledTextEdit::VNoDirtyStyledTextEdit(VStyledTextEditView* inView)
	: fView(inView)
{
	// Meanwhile TextChanged leaves fDirtyStamp as it is.
	if (fView)
		++fView->fNoDirty;
}

VNoDirtyStyledTextEdit::~VNoDirtyStyledTextEdit()
{
	if (fView)
		--fView->fNoDirty;
}

VNoAutoScrollStyledTextEdit::VNoAutoScrollStyledTextEdit(VStyledTextEditView* inView)
	: fView(inView)
{
	// Meanwhile SetSelectionRaw asks for no scroll to the caret, and none is made up for when the
	// guard ends.
	if (fView)
		++fView->fNoAutoScroll;
}

VNoAutoScrollStyledTextEdit::~VNoAutoScrollStyledTextEdit()
{
	if (fView)
		--fView->fNoAutoScroll;
}

} // namespace ulmo

namespace ulmo {

// --- Spell checking

bool VStyledTextEditView::IsEnabledSpellCheck() const { return fSpellCheck && VSpellChecker::Get().GetClient() != nullptr; }

std::vector<std::pair<sLONG, sLONG>> VStyledTextEditView::GetMisspelledRanges()
{
	VSpellChecker& checker = VSpellChecker::Get();
	ISpellCheckerClient* client = checker.GetClient();
	if (!fSpellCheck || !client) {
		// Without a checker old results are dropped, and the stamp of -1 forces a new check once
		// one is back.
		fMisspelled.clear();
		fSpellStamp = -1;
		return fMisspelled;
	}
	// Checked again after an edit, or when the words learnt or ignored changed.
	if (fSpellStamp != fDirtyStamp || fSpellChanges != checker.GetChangeCount() || fSpellStamp < 0) {
		std::vector<SpellCheckResult> results;
		client->CheckText(fText.GetCPointer(), fText.GetLength(), results);
		fMisspelled.clear();
		for (const SpellCheckResult& result : results)
			if (result.fKind == 1)
				fMisspelled.emplace_back(result.fStart, result.fLength);
		fSpellStamp = fDirtyStamp;
		fSpellChanges = checker.GetChangeCount();
	}
	return fMisspelled;
}

// Adds the command keys that apply at a position. With inUpdateResult it also stores the
// misspelled word as the current result, on which OnSpellCheckContextMenuSelectItem acts later.
void VStyledTextEditView::SpellCheckAtCharPosAndGetStatusForCommandIDs(sLONG inPosition, std::set<VString>& ioEnabled, std::set<VString>& ioChecked, bool inUpdateResult)
{
	VSpellChecker& checker = VSpellChecker::Get();
	ISpellCheckerClient* client = checker.GetClient();
	if (!fSpellCheck || !client)
		return;
	ioEnabled.insert(VString("spellenabled"));
	if (checker.IsEnabledContinuousSpellCheck())
		ioChecked.insert(VString("spellenabled"));
	if (VRefPtr<VValueBag> ignored(client->RetainIgnoredWords(), false); ignored && ignored->GetAttributesCount() > 0)
		ioEnabled.insert(VString("spellforgetIgnore"));
	// A negative position stands for the start of the selection.
	const sLONG at = inPosition < 0 ? std::min(fSelStart, fSelEnd) : inPosition;
	// The word holding the position, or ending at it.
	VectorOfStringSlice words;
	if (VIntlMgr* intl = VIntlMgr::GetDefaultMgr())
		intl->GetWordBoundaries(fText, words);
	sLONG start = -1, length = 0;
	for (const auto& [first, count] : words)
		if (at >= first - 1 && at <= first - 1 + count) {
			start = first - 1;
			length = count;
			break;
		}
	if (inUpdateResult) {
		// Dropped before the early returns below, so a position without a misspelled word leaves
		// no old result behind to act on.
		checker.SetCurSpellCheckResult(nullptr);
		fResultStart = -1;
		fResultWord.Clear();
	}
	if (start < 0)
		return;
	const VString word = fText.GetSubString(start + 1, length);
	if (client->IsUserWord(word))
		ioEnabled.insert(VString("spellunLearn"));
	std::vector<SpellCheckResult> results;
	client->CheckText(word.GetCPointer(), word.GetLength(), results);
	// An empty answer means the word is spelled correctly, and neither ignoring nor learning is
	// offered.
	if (results.empty())
		return;
	ioEnabled.insert(VString("spellignore"));
	ioEnabled.insert(VString("spelllearn"));
	if (!inUpdateResult)
		return;
	SpellCheckResult result = results.front();
	// The word was checked on its own, so the positions that came back refer to it; these refer to
	// the whole text.
	result.fStart = start;
	result.fLength = length;
	client->GetGuesses(word, result.fSuggestions);
	// Suggestions are numbered from 1, so three of them enable the keys ending in ?1 to ?3.
	for (size_t i = 1; i <= result.fSuggestions.size(); ++i)
		ioEnabled.insert(VString(("spellsuggestion?" + std::to_string(i)).c_str()));
	checker.SetCurSpellCheckResult(&result);
	// The word is kept with its position so that a later command can tell whether the text there
	// has changed.
	fResultStart = start;
	fResultWord = word;
}

bool VStyledTextEditView::GetSpellCheckContextMenuItems(VMenu& ioMenu, sLONG inPosition, std::vector<VString>& outChecked, std::vector<VString>& outDisabled, bool& outFound)
{
	outFound = false;
	if (!IsEnabledSpellCheck() || IsPassword())
		return false;
	std::set<VString> enabled, checked;
	// Called with the update flag, since the current result read below must be the one for this
	// position.
	SpellCheckAtCharPosAndGetStatusForCommandIDs(inPosition, enabled, checked, true);
	const auto add = [&](const char* inKey, const VString& inTitle) {
		auto* item = new VMenuItem(kMenuItemCommand, inTitle);
		item->SetCommandID(VString(inKey));
		ioMenu.AppendItem(item);
		return item;
	};
	// This key is enabled just for a misspelled word, so it serves as the sign that one was found.
	if (enabled.count(VString("spellignore")) != 0) {
		outFound = true;
		const SpellCheckResult* result = VSpellChecker::Get().GetCurSpellCheckResult();
		if (!result || result->fSuggestions.empty()) {
			add("spellsuggestion?0", VString("No Guesses Found"));
			// The line is there to be read and cannot be chosen.
			outDisabled.emplace_back("spellsuggestion?0");
		} else {
			for (size_t i = 0; i < result->fSuggestions.size(); ++i) {
				const std::string key = "spellsuggestion?" + std::to_string(i + 1);
				VMenuItem* item = add(key.c_str(), result->fSuggestions[i]);
				// The item carries the suggestion itself, which is what is later typed in place of
				// the word.
				item->SetValue(&result->fSuggestions[i]);
			}
		}
		ioMenu.AppendItem(new VMenuItem(kMenuItemSeparator));
		add("spellignore", VString("Ignore Spelling"));
		add("spelllearn", VString("Learn Spelling"));
	}
	if (enabled.count(VString("spellunLearn")) != 0)
		add("spellunLearn", VString("Unlearn Spelling"));
	if (enabled.count(VString("spellforgetIgnore")) != 0)
		add("spellforgetIgnore", VString("Forget Ignored Words"));
	// Separates the last entry from those above, including entries the menu already had.
	if (ioMenu.CountItems() > 0)
		ioMenu.AppendItem(new VMenuItem(kMenuItemSeparator));
	add("spellenabled", VString("Check Spelling While Typing"));
	if (checked.count(VString("spellenabled")) != 0)
		outChecked.emplace_back("spellenabled");
	return true;
}

bool VStyledTextEditView::OnSpellCheckContextMenuSelectItem(const VString& inKey, const VString* inValue)
{
	VSpellChecker& checker = VSpellChecker::Get();
	ISpellCheckerClient* client = checker.GetClient();
	if (!fSpellCheck || !client)
		return false;
	const std::string key = inKey.ToUTF8();
	// This key and the next concern the checker as a whole and so work without a current word.
	if (key == "spellenabled") {
		checker.EnableContinuousSpellCheck(!checker.IsEnabledContinuousSpellCheck());
		return true;
	}
	if (key == "spellforgetIgnore") {
		client->SetIgnoredWords(nullptr);
		return true;
	}
	// The others act on the word of the current result, still where it was.
	if (fResultStart < 0 || fResultWord.IsEmpty() || fText.GetSubString(fResultStart + 1, fResultWord.GetLength()) != fResultWord)
		return false;
	bool done = true;
	if (key.rfind("spellsuggestion?", 0) == 0) {
		// The replacement comes from inValue; the number in the key is not looked at.
		if (!inValue || !fEditable)
			return false;
		SetSelection(fResultStart, fResultStart + fResultWord.GetLength());
		// Closed on both sides of the typing, so the correction is one undo step and does not
		// merge with typing around it.
		CloseUndoGroup();
		done = TypeText(*inValue);
		CloseUndoGroup();
	} else if (key == "spellignore") {
		client->IgnoreWord(fResultWord);
	} else if (key == "spelllearn") {
		client->AddUserWord(fResultWord, false);
	} else if (key == "spellunLearn") {
		client->RemoveUserWord(fResultWord);
	} else {
		return false;
	}
	// The result is used up, whether the replacement took effect or not. The stamp of -1 makes the
	// next paint check again, as a word learnt or ignored changes no text.
	checker.SetCurSpellCheckResult(nullptr);
	fResultStart = -1;
	fResultWord.Clear();
	fSpellStamp = -1;
	return done;
}

void VStyledTextEditView::SC_GetRange(sLONG& outStart, sLONG& outEnd)
{
	outStart = 0;
	outEnd = fText.GetLength();
}

void VStyledTextEditView::SC_GetText(sLONG inStart, sLONG inEnd, VString& outText)
{
	inStart = std::clamp<sLONG>(inStart, 0, fText.GetLength());
	// The end is clamped against the start already clamped, so a reversed range gives an empty
	// text.
	inEnd = std::clamp<sLONG>(inEnd, inStart, fText.GetLength());
	outText = fText.GetSubString(inStart + 1, inEnd - inStart);
}

bool VStyledTextEditView::SC_ReplaceWord(sLONG inStart, sLONG inEnd, const VString& inText)
{
	// Unlike SC_GetText, a range that does not fit is refused and not clamped, so a stale range
	// replaces nothing.
	if (!fEditable || inStart < 0 || inEnd > fText.GetLength() || inStart >= inEnd)
		return false;
	SetSelection(inStart, inEnd);
	CloseUndoGroup();
	const bool done = TypeText(inText);
	CloseUndoGroup();
	// A filter that refused or changed the text leaves the word as it was.
	return done && fText.GetSubString(inStart + 1, inText.GetLength()) == inText;
}

bool VStyledTextEditView::HasSpanReferences() const
{
	return std::any_of(fRuns.begin(), fRuns.end(), [](const VDocStyleRun& inRun) { return inRun.fStyle.fSpanRef != nullptr; });
}

// Brings the text of the references in a range up to date and answers whether anything changed. It
// works on the given content, so callers decide how the result gets into the view. inEval computes
// values anew; inFreeze does so too and turns expressions into plain text.
bool VStyledTextEditView::ResolveReferences(VDocParagraph& ioContent, sLONG inStart, sLONG inEnd, bool inEval, bool inFreeze)
{
	const sLONG length = ioContent.GetLength();
	// A negative end means the whole rest of the content.
	if (inEnd < 0 || inEnd > length)
		inEnd = length;
	// The stretches of the references over the range (the pieces of one reference joined).
	struct Stretch {
		sLONG fStart, fEnd;
		VDocCharacterStyle fStyle;
	};
	std::vector<Stretch> stretches;
	for (const VDocStyleRun& run : ioContent.GetRuns()) {
		if (!run.fStyle.fSpanRef)
			continue;
		// Pieces join if they touch and share the same reference object. Two references side by
		// side stay apart even if their contents are equal. The joined stretch takes the style of
		// its first piece.
		if (!stretches.empty() && stretches.back().fEnd == run.fStart && stretches.back().fStyle.fSpanRef == run.fStyle.fSpanRef) {
			stretches.back().fEnd = run.fEnd;
			continue;
		}
		stretches.push_back({ run.fStart, run.fEnd, run.fStyle });
	}
	bool changed = false;
	// From the last, so that the positions before each stay valid.
	for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
		// A stretch that merely touches the range at an edge is left out: for 5 to 10, one from 2
		// to 5 is skipped.
		if (it->fEnd <= inStart || it->fStart >= inEnd)
			continue;
		// Works on a copy, because the same object can be shared by the view's runs and the
		// snapshots in the undo groups, which must keep the old value.
		auto reference = std::make_shared<VSpanTextRef>(*it->fStyle.fSpanRef);
		// A document's cache takes precedence over the view's own.
		if ((inEval || inFreeze) && fDocumentCache)
			fDocumentCache->Eval(*reference);
		else if (inEval || inFreeze)
			reference->EvalExpression(fLanguageContext, &fExpressionCache);
		VDocCharacterStyle style = it->fStyle;
		VString shown;
		// A frozen expression leaves its value behind as ordinary text, keeping the rest of its
		// style. Other kinds stay references and are just shown afresh.
		if (inFreeze && reference->GetKind() == kSpanTextRef_Expression) {
			shown = reference->GetValue();
			style.fSpanRef.reset();
		} else {
			shown = reference->GetDisplay(fShowRefs);
			// Same reference and same text: nothing to do. If this holds for all, the answer is
			// false and callers record no undo step.
			if (*reference == *it->fStyle.fSpanRef && shown.View() == ioContent.GetText().View().substr(size_t(it->fStart), size_t(it->fEnd - it->fStart)))
				continue;
			style.fSpanRef = reference;
		}
		ioContent.ReplaceRange(it->fStart, it->fEnd, shown, &style);
		// A reference shown as an empty text keeps no run: it would be lost.
		if (shown.IsEmpty() && style.fSpanRef) {
			// A zero-width space gives the run one unit to cover without showing anything.
			ioContent.ReplaceRange(it->fStart, it->fStart, VString(u"\u200B"), &style);
		}
		changed = true;
	}
	return changed;
}

void VStyledTextEditView::ChangeReferences(sLONG inStart, sLONG inEnd, bool inEval, bool inFreeze)
{
	VDocParagraph content;
	content.SetText(fText);
	content.SetRuns(fRuns);
	if (!ResolveReferences(content, inStart, inEnd, inEval, inFreeze))
		return;
	// ReplaceStyledContent moves the caret to the end, so the selection is saved here and put
	// back, cut to the new length.
	const sLONG start = fSelStart, end = fSelEnd;
	ReplaceStyledContent(content);
	const sLONG newLength = sLONG(fText.GetLength());
	fAnchor = std::min(start, newLength);
	SetSelectionRaw(std::min(start, newLength), std::min(end, newLength));
}

void VStyledTextEditView::EvalExpressions(sLONG inStart, sLONG inEnd)
{
	ChangeReferences(inStart, inEnd, true, false);
}

void VStyledTextEditView::EvalExpressionsIn(VDocParagraph& ioContent)
{
	(void)ResolveReferences(ioContent, 0, -1, true, false);
}

void VStyledTextEditView::FreezeExpressions(sLONG inStart, sLONG inEnd)
{
	// Freezing gives up the expressions in the text, so a view that cannot be edited refuses it.
	if (!fEditable)
		return;
	ChangeReferences(inStart, inEnd, false, true);
}

void VStyledTextEditView::ShowRefs(uLONG inMask)
{
	if (inMask == fShowRefs)
		return;
	fShowRefs = inMask;
	VDocParagraph content;
	content.SetText(fText);
	content.SetRuns(fRuns);
	// Neither evaluates nor freezes: references show another form of what they already hold. If
	// none looks different, the undo history survives.
	if (!ResolveReferences(content, 0, -1, false, false))
		return;
	const sLONG start = fSelStart, end = fSelEnd;
	// Assigned directly and not through ReplaceStyledContent, since a change of display is no edit
	// to be undone.
	fText = content.GetText();
	fRuns = content.GetRuns();
	// Positions in the undo history no longer match the text.
	ClearUndo();
	TextChanged();
	const sLONG newLength = sLONG(fText.GetLength());
	fAnchor = std::min(start, newLength);
	SetSelectionRaw(std::min(start, newLength), std::min(end, newLength));
}

std::vector<std::pair<sLONG, sLONG>> VStyledTextEditView::GetReferenceStretches() const
{
	std::vector<std::pair<sLONG, sLONG>> stretches;
	// Compares the objects and not their contents, as ResolveReferences does, so both agree on
	// what one reference is. A run without a reference resets it.
	const VSpanTextRef* last = nullptr;
	for (const VDocStyleRun& run : fRuns) {
		const VSpanTextRef* reference = run.fStyle.fSpanRef.get();
		if (!reference) {
			last = nullptr;
			continue;
		}
		if (reference == last && !stretches.empty() && stretches.back().second == run.fStart)
			stretches.back().second = run.fEnd;
		else
			stretches.emplace_back(run.fStart, run.fEnd);
		last = reference;
	}
	return stretches;
}

// In uniform positions a reference counts as one character whatever the length of its text. With a
// reference from 3 to 8, position 3 stays 3, any position inside gives 3 too, 8 gives 4 and 10
// gives 6.
sLONG VStyledTextEditView::CharPosToUniform(sLONG inPosition) const
{
	sLONG removed = 0;
	for (const auto& [start, end] : GetReferenceStretches()) {
		if (inPosition <= start)
			break;
		if (inPosition < end)
			return start - removed;
		removed += end - start - 1;
	}
	return inPosition - removed;
}

// The way back: with the same reference from 3 to 8, uniform 3 gives 3, 4 gives 8 and 6 gives 10.
// The result lies at an edge of a reference, not inside it.
sLONG VStyledTextEditView::UniformToCharPos(sLONG inUniform) const
{
	sLONG added = 0;
	for (const auto& [start, end] : GetReferenceStretches()) {
		// Compares in text positions, with the stretches passed so far added in, because start is
		// one.
		if (inUniform + added <= start)
			break;
		added += end - start - 1;
	}
	return inUniform + added;
}

void VStyledTextEditView::RangeFromUniform(sLONG& ioStart, sLONG& ioEnd) const
{
	ioStart = UniformToCharPos(ioStart);
	// A negative end stands for the end of the text and must stay negative.
	if (ioEnd >= 0)
		ioEnd = UniformToCharPos(ioEnd);
}

} // namespace ulmo
