/*
 * Reads, writes, draws and edits a layout's text objects, and the group boxes built on them. A
 * chunk is first tried in one pass over its bytes where they lie, and is read field by field when
 * that pass does not cover it. The same pass can fill a runtime record straight from the bytes,
 * through the helper that also serves records built from an object. Font and drawing settings come
 * from the reading state, not from the text chunk, so the writer puts their chunks out first.
 * Drawing works on a displayed copy of the text, so the stored text stays as it was read. Group
 * boxes keep the reading and writing and replace the drawing, the record kind and one property.
 */
#include "forms/layout/TextObject.h"
#include "forms/layout/LayoutRecordNames.h"
#include "forms/layout/LegacyColors.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/text/MacText.h"
#include "widgets/painters/VTextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <bit>
#include <set>

using namespace ulmo;

namespace {

// Bytes ahead of the text in the older binary record; the last word of them, at offset 28, is the
// text's length.
constexpr int32_t kLegacyTextHeader = 30;

VRect ToVRect(const MacRect& inRect, int16_t inOffsetH, int16_t inOffsetV)
{
	return { double(inRect.fLeft + inOffsetH), double(inRect.fTop + inOffsetV), double(inRect.fRight + inOffsetH), double(inRect.fBottom + inOffsetV) };
}

VFont FontOf(const VLayoutObjectFontSpec& inSpec)
{
	// A spec without a size is drawn at 12.
	return VFont(inSpec.fName, inSpec.fSize > 0 ? inSpec.fSize : 12, inSpec.GetToolkitFace());
}

// One line of text in the rectangle, aligned by the font spec's justification.
void DrawTextLine(VGraphicContext& ioContext, const VString& inText, const VLayoutObjectFontSpec& inSpec, const VRect& inRect, double inInset)
{
	VFont font = FontOf(inSpec);
	ioContext.SetFont(font);
	double left = inRect.fLeft + inInset;
	// Only centred and right-aligned texts are measured.
	switch (inSpec.GetTextAlignment()) {
	// The inset plays no part when centring: a 40 wide text in a 100 wide rectangle starts 30 from
	// the left edge.
	case 1: left = inRect.fLeft + (inRect.GetWidth() - font.GetTextWidth(inText)) / 2; break;
	case 2: left = inRect.fRight - inInset - font.GetTextWidth(inText); break;
	default: break;
	}
	ioContext.DrawText(inText, { left, inRect.fTop + font.GetAscent() });
}

// The text turned by a quarter turn (or a half), placed in the rectangle by the font spec's
// justification as turned text inputs place theirs.
void DrawTurnedText(VGraphicContext& ioContext, const VString& inText, const VLayoutObjectFontSpec& inSpec, const VRect& inRect, int16_t inRotation, const VColor& inColor)
{
	const bool across = inRotation == 90 || inRotation == 270;
	VRefPtr<VTextLayout> layout(new VTextLayout(inText, FontOf(inSpec), across ? inRect.GetWidth() : inRect.GetHeight()), false);
	layout->SetTextColor(inColor);
	layout->SetTextAlignment(inSpec.GetTextAlignment() == 1 ? VTextLayout::kAlignCenter : inSpec.GetTextAlignment() == 2 ? VTextLayout::kAlignRight : VTextLayout::kAlignLeft);
	VRect placed = inRect;
	// The placing comes first: it is handed the whole rectangle in placed, and both the rotation
	// and the drawing position are then taken from that same variable.
	PlaceRotatedLayout(ioContext, *layout, placed, inRotation);
	layout->SetTextRotation(inRotation, placed);
	layout->UpdateLayout(ioContext);
	layout->Draw(ioContext, { placed.fLeft, placed.fTop }, 1);
}

} // namespace

// Keeps the flag and the drawing spec's fill mode in step. TakeReadingState derives the flag from
// the fill mode, and property 222 is offered by the fill mode alone, so changing just one of them
// would make these disagree.
void TextObject::SetTransparent(bool inTransparent)
{
	fTransparent = inTransparent ? 1 : 0;
	fDrawing.SetFillMode(inTransparent ? 0 : 1);
}

// Turning between level and upright text also swaps the rectangle's sides when its shape does not
// suit the new direction. The left and bottom edges stay put: with top 180, left 20, bottom 200,
// right 120, a turn from 0 to 90 gives top 100 and right 40. Going from 0 to 180 leaves the
// rectangle alone.
void TextObject::SetRotation(int16_t inDegrees)
{
	auto vertical = [](int16_t inAngle) { return inAngle == 90 || inAngle == 270; };
	MacRect r = GetRect();
	const int16_t width = int16_t(r.fRight - r.fLeft), height = int16_t(r.fBottom - r.fTop);
	if (vertical(inDegrees) != vertical(fRotation) && (vertical(inDegrees) ? width > height : height > width)) {
		// The top stops at 0, so a wide text near the top of the form ends up shorter than it was
		// wide.
		r.fTop = int16_t(std::max(0, r.fBottom - width));
		r.fRight = int16_t(r.fLeft + height);
		SetRect(r);
	}
	// Stored last, since the test above compares the new angle with the old one.
	fRotation = inDegrees;
}

namespace {

// A text chunk read in one pass where its bytes lie: every field is read once the bytes are
// known to hold them all, with a text of at most kShortUnits UTF-16 units.
struct WholeTextChunk {
	// The limit applies to UTF-16 texts only; a Mac text of any length that fits the chunk is
	// covered.
	static constexpr size_t kShortUnits = 64;
	// The rectangle, 9 older bytes and the text's byte count; after the text its name, the
	// sizing byte, two fill longs, the painter and border, 4 level bytes and the rotation.
	static constexpr size_t kFront = 8 + 9 + 4;
	// 21 bytes, at these offsets from the end of the name: sizing 0, fills 1 to 8, painter 9,
	// border 13, layer 15, visibility 16, hidden 17, extra 18, rotation 19.
	static constexpr size_t kAfterName = 1 + 8 + 4 + 2 + 4 + 2;

	LayoutKindBytesReader fIn;
	bool fUnicode = false;
	size_t fCount = 0;
	// A view into the chunk's bytes, not a copy, so it is good only as long as they stay in place.
	std::span<const uint8_t> fName;
	size_t fAfterName = 0;
	// Where the pass ends; the chunk may hold more bytes, which are left unread.
	size_t fEnd = 0;

	// False when the chunk is not one the pass covers (nothing read then).
	bool Parse(std::span<const uint8_t> inBytes, bool inSwap, bool inUnicode)
	{
		const size_t size = inBytes.size();
		if (size < kFront)
			return false;
		const uint8_t* p = inBytes.data();
		fIn = LayoutKindBytesReader{ inBytes, 0, inSwap };
		fUnicode = inUnicode;
		const int32_t count = int32_t(fIn.LongAt(kFront - 4));
		// The count must be below the bytes left, not equal to them, because the name's length
		// byte follows the text. The halving lets an odd count through: 129 bytes are 64 units and
		// one spare byte.
		if (count < 0 || size_t(count) >= size - kFront || (inUnicode && size_t(count / 2) > kShortUnits))
			return false;
		fCount = size_t(count);
		// With 5 text bytes and a 2 letter name, the length byte is at 26, the name at 27, the
		// sizing byte at 29 and the end at 50.
		const size_t nameAt = kFront + fCount;
		fName = { p + nameAt + 1, p[nameAt] };
		fAfterName = nameAt + 1 + fName.size();
		fEnd = fAfterName + kAfterName;
		// The name's length is only checked here, together with the fields after it, so nothing
		// parsed may be used unless this returns true.
		return fEnd <= size;
	}
	MacRect Rect() const { return fIn.RectAt(0); }
	uint8_t Byte(size_t inAfterName) const { return fIn.fBytes[fAfterName + inAfterName]; }
	uint8_t Sizing() const { return Byte(0); }
	// Past the two fill longs: the painter, the border, the level bytes and the rotation.
	int32_t Look() const { return int32_t(fIn.LongAt(fAfterName + 9)); }
	int32_t Border() const { return fIn.WordAt(fAfterName + 13); }
	int16_t Rotation() const { return fIn.WordAt(fAfterName + 19); }
	void TakeText(LayoutTextCache* inCache, VString& outText) const
	{
		if (fUnicode) {
			// The units as they lie: the cache knows a text by its stored bytes, and turns them
			// into units only when it makes the text.
			const bool swapped = fIn.fSwap != (std::endian::native == std::endian::big);
			(void)TakeLayoutText(inCache, swapped ? LayoutTextCache::Encoding::kUTF16Swapped : LayoutTextCache::Encoding::kUTF16, fIn.fBytes.data() + kFront, fCount / 2 * sizeof(UniChar), outText);
		} else {
			(void)TakeLayoutText(inCache, LayoutTextCache::Encoding::kMac, fIn.fBytes.data() + kFront, fCount, outText);
		}
	}
};

// What a text's record holds after its name.
void FillTextRecord(MemHandle inRecord, const MacRect& inRect, uint8_t inSizing, const VLayoutObjectDrawingSpec& inDrawing, const VLayoutObjectFontSpec& inFont, int32_t inBorder, int16_t inLook, int16_t inRotation)
{
	// CompileChunk and BuildRuntimeObject both come through here, so a field added here reaches
	// records made either way. The text is not set here: each caller stores it itself.
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fRect = inRect;
	record.fSizing = inSizing;
	record.fParts->fDrawingSpec = ShareRecordSettings(inRecord, inDrawing);
	record.fParts->fFontSpec = ShareRecordSettings(inRecord, inFont);
	record.fBorder = inBorder;
	record.fPainterLook = inLook;
	record.fTextAngle = inRotation;
}

} // namespace

// The result tells whether the chunk was handled, and outError whether that went well. On false
// nothing has been consumed and the object is unchanged, so ReadIFF can start again from the
// rectangle.
bool TextObject::ReadWholeChunk(IFFContext& ioContext, int32_t& outError)
{
	// Ties the pass's limit to the class's own constant, so that changing one alone does not
	// compile.
	static_assert(WholeTextChunk::kShortUnits == kShortTextUnits);
	const int32_t left = IFFChunkBytesLeft(ioContext);
	// Without bytes left, or when they cannot be had in place, p is null and the slower reading
	// takes over.
	const uint8_t* p = left > 0 ? IFFChunkBytesInPlace(ioContext) : nullptr;
	WholeTextChunk chunk;
	if (!p || !chunk.Parse({ p, size_t(left) }, ioContext.fSwap, (GetStringFlags() & 1) != 0))
		return false;
	SetRect(chunk.Rect());
	fText.Clear();
	chunk.TakeText(GetDocument() ? GetDocument()->GetTextCache() : nullptr, fText);
	SetNameBytes(chunk.fName, chunk.fUnicode);
	SetResizingOptions(chunk.Sizing());
	SetLookCodeNormalized(chunk.Look());
	SetBorderStyle(chunk.Border());
	SetLayer(chunk.Byte(15));
	fVisibility = chunk.Byte(16);
	fHidden = chunk.Byte(17);
	fExtraByte = chunk.Byte(18);
	fRotation = chunk.Rotation();
	const uint8_t* taken = nullptr;
	// Parsing only looked at the bytes; this read moves the context past those that were used. The
	// pointer it gives back is not needed.
	outError = IFFReadInPlace(ioContext, int32_t(chunk.fEnd), taken);
	return true;
}

// Makes the record without creating a TextObject. kCompileThroughObject reports a chunk or a name
// this shortcut does not cover; outRecord is set only on success, and the handle is then the
// caller's.
int32_t TextObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	WholeTextChunk chunk;
	if (!chunk.Parse(inChunk.fBytes, inChunk.fSwap, (inChunk.fStringFlags & 1) != 0) || !NameReadsAsStoredBytes(chunk.fName, chunk.fUnicode, inChunk.fTexts))
		return kCompileThroughObject;
	// The record kind is the kind's record type of the older format: a static text or a group box.
	MemHandle h = NewNamedRecordFromChunk(uint8_t(inKind.fKind), chunk.fName, inKind, inChunk);
	if (!h)
		return -36;
	// Normalized as ReadWholeChunk does through SetLookCodeNormalized, so that both routes store
	// the same code.
	int32_t look = chunk.Look();
	FillTextRecord(h, chunk.Rect(), chunk.Sizing(), inChunk.fSpecs.fDrawing.GetResolvedSettings(), inChunk.fSpecs.fFont, chunk.Border(), int16_t(NormalizeLookCode(look)), chunk.Rotation());
	// The text goes directly into the record's own string, with no object in between.
	chunk.TakeText(inChunk.fTexts, NewObjectRecordFields(h).fParts->fText);
	outRecord = h;
	return 0;
}

// Lets one object serve for several chunks. Every field a short chunk may leave out has to be
// reset here, because ReadIFF does not touch what the chunk lacks and the previous text's value
// would remain.
void TextObject::ResetForChunk()
{
	LayoutObject::ResetForChunk();
	fFont.ResetKeepingNameBuffer();
	fDrawing = VLayoutObjectDrawingSpec();
	fText.ClearKeepingSharedBuffer();
	fOutline = 0;
	fTransparent = 1;
	fRotation = 0;
	fVisibility = 0;
	fHidden = 0;
	fExtraByte = 0;
}

int32_t TextObject::ReadIFF(IFFContext& ioContext)
{
	// A true result is final even with an error, since the context may have moved by then.
	if (int32_t err = 0; ReadWholeChunk(ioContext, err))
		return err;
	int16_t rect[4];
	// Read to step over them and then dropped; WriteIFF puts zeros in their place.
	uint8_t older[9];
	int32_t count = 0;
	int32_t err = IFFReadWords(ioContext, rect, 8);
	if (err == 0)
		err = IFFReadBytes(ioContext, older, 9);
	if (err == 0)
		err = IFFReadLongs(ioContext, &count, 4);
	if (err != 0)
		return err;
	SetRect({ rect[0], rect[1], rect[2], rect[3] });
	// Checked before the count is used as a size, so a damaged count cannot ask for a huge buffer.
	if (count < 0 || count > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	fText.Clear();
	// Bit 0 of the string flags says that the text is UTF-16; otherwise it is in the Mac character
	// set. The count is in bytes either way.
	if (GetStringFlags() & 1) {
		// Short texts (most labels) are read without an allocation.
		const size_t length = static_cast<size_t>(count / 2);
		UniChar shortText[64];
		std::vector<UniChar> longText;
		UniChar* units = shortText;
		if (length > std::size(shortText)) {
			longText.resize(length);
			units = longText.data();
		}
		if (length > 0 && (err = IFFReadWords(ioContext, units, int32_t(length * 2))) != 0)
			return err;
		(void)TakeLayoutText(GetDocument() ? GetDocument()->GetTextCache() : nullptr, LayoutTextCache::Encoding::kUTF16, units, length * sizeof(UniChar), fText);
		// An odd count leaves one byte after the last whole unit: 7 bytes are 3 units and this
		// one. It must be consumed, or the name would be read from the wrong place.
		uint8_t odd = 0;
		if ((count & 1) && (err = IFFReadBytes(ioContext, &odd, 1)) != 0)
			return err;
	} else {
		std::vector<uint8_t> bytes(static_cast<size_t>(count));
		if (count > 0 && (err = IFFReadBytes(ioContext, bytes.data(), count)) != 0)
			return err;
		(void)TakeLayoutText(GetDocument() ? GetDocument()->GetTextCache() : nullptr, LayoutTextCache::Encoding::kMac, bytes.data(), size_t(count), fText);
	}
	// From here on the chunk may end before any group of fields, and the remaining ones keep their
	// reset values. The groups have no tags, so their order is the format.
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	if (more() && (err = ReadNameIFF(ioContext)) != 0)
		return err;
	if (more()) {
		uint8_t sizing = 0;
		if ((err = IFFReadBytes(ioContext, &sizing, 1)) != 0)
			return err;
		SetResizingOptions(sizing);
	}
	if (more()) {
		// The two fill longs are passed over; the fill comes from the drawing spec.
		int32_t fills[2];
		if ((err = IFFReadLongs(ioContext, &fills[0], 4)) != 0 || (err = IFFReadLongs(ioContext, &fills[1], 4)) != 0)
			return err;
	}
	if (more()) {
		if ((err = ReadPainterAndBorder(ioContext)) != 0)
			return err;
	}
	if (more()) {
		uint8_t bytes[4];
		if ((err = IFFReadBytes(ioContext, bytes, 4)) != 0)
			return err;
		SetLayer(bytes[0]);
		fVisibility = bytes[1];
		fHidden = bytes[2];
		fExtraByte = bytes[3];
	}
	if (more()) {
		int16_t rotation = 0;
		if ((err = IFFReadWords(ioContext, &rotation, 2)) != 0)
			return err;
		fRotation = rotation;
	}
	return 0;
}

// Takes the font and drawing settings in force in the reader. Transparency is not stored in the
// text chunk but follows from the fill mode, 0 meaning transparent.
void TextObject::TakeReadingState(const LayoutSpecReader& inSpecs)
{
	fFont = inSpecs.fFont;
	inSpecs.fDrawing.GetDrawingSpec(fDrawing, false);
	fTransparent = fDrawing.GetFillMode() == 0 ? 1 : 0;
}

// The font and drawing chunks go first, then the text chunk, then the trailing ones. The byte
// order built here has to match both ReadIFF and the offsets in WholeTextChunk.
int32_t TextObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	int32_t err = WriteFontSpecChunk(ioSpecs, false, fFont, ioContext, nullptr);
	if (err == 0)
		err = WriteDrawingSpecChunk(ioSpecs, false, fDrawing, ioContext);
	if (err != 0)
		return err;
	std::vector<uint8_t> data;
	const MacRect& r = GetRect();
	for (int16_t value : { r.fTop, r.fLeft, r.fBottom, r.fRight })
		AppendKindWord(data, value);
	// Holds the place of the 9 older bytes, which the readers skip.
	data.insert(data.end(), 9, 0);
	if (GetStringFlags() & 1) {
		// A longer text is cut to the limit. The count written is that of the cut text, so it
		// agrees with the units that follow.
		const VIndex length = std::min<VIndex>(fText.GetLength(), kMaxTextHandleBytes / 2);
		AppendKindLong(data, uint32_t(length * 2));
		for (VIndex i = 0; i < length; ++i)
			AppendKindWord(data, int16_t(fText[i]));
	} else {
		MemHandle text = nullptr;
		if (ConvertStringToMacHandle(fText, kMaxTextHandleBytes, &text) != 0)
			return -108;
		// A null handle is written as an empty text.
		const int32_t size = text ? GetMemHandleSize(text) : 0;
		AppendKindLong(data, uint32_t(size));
		if (size > 0)
			data.insert(data.end(), reinterpret_cast<const uint8_t*>(*text), reinterpret_cast<const uint8_t*>(*text) + size);
		DisposeMemHandle(text);
	}
	WriteNameIFF(data);
	data.push_back(GetResizingOptions());
	// Zeros for the two fill longs, needed to keep the later fields at their offsets.
	data.insert(data.end(), 8, 0);
	AppendKindLong(data, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(data, int16_t(GetBorderStyle()));
	data.push_back(GetLayer());
	data.push_back(fVisibility);
	data.push_back(fHidden);
	data.push_back(fExtraByte);
	AppendKindWord(data, fRotation);
	err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

// Returns the size of the record, padding included. A result above inRemaining means that more
// bytes are needed and that the object has not been changed; the caller has to compare the two.
int32_t TextObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	const bool swapped = IsForeignOrder();
	if (inRemaining < kLegacyTextHeader)
		return kLegacyTextHeader;
	// A negative length counts as an empty text.
	const int32_t length = std::max<int32_t>(BinaryWord(inData + 28, swapped), 0);
	// Records are padded to an even size: texts of 5 and of 6 bytes both give 36.
	const int32_t total = (kLegacyTextHeader + length + 1) & ~1;
	if (total > inRemaining)
		return total;
	SetRect({ BinaryWord(inData, swapped), BinaryWord(inData + 2, swapped), BinaryWord(inData + 4, swapped), BinaryWord(inData + 6, swapped) });
	LegacyFontRecord font;
	font.fFace = inData[16];
	font.fFontNumber = uint16_t(BinaryWord(inData + 18, swapped));
	font.fSize = uint16_t(BinaryWord(inData + 20, swapped));
	font.fJustification = BinaryWord(inData + 22, swapped);
	SetFontSpecFromLegacyRecord(fFont, font);
	ConvertLegacyColorPair(BinaryWord(inData + 24, swapped), BinaryWord(inData + 26, swapped), fDrawing);
	CopyMacTextToString(inData + kLegacyTextHeader, length, fText);
	return total;
}

// Only display mode 1 resolves the text; in other modes, or without a document, it is shown as
// stored. The work is done on a copy, so what WriteIFF saves is never the resolved text.
VString TextObject::GetDisplayedText() const
{
	const VLayoutDocument* document = GetDocument();
	if (!document || document->GetDisplayMode() != 1)
		return fText;
	VString text = fText;
	const bool resolved = LocalizeDisplayedText(text);
	// A stored text that is just the two characters "<?" is shown literally, while one that came
	// out of localizing is evaluated at any length.
	if ((resolved || text.GetLength() > 2) && text.BeginsWith(VString("<?")))
		EvaluateDisplayedReferences(text);
	return text;
}

// Paints the background, the text, the outline and the border, in that order, so that the frames
// lie over the text.
void TextObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const VRect rect = ToVRect(GetRect(), inOffsetH, inOffsetV);
	ioContext.SaveState();
	ioContext.SetFillColor(fDrawing.GetFillColor().GetColor());
	ioContext.SetLineColor(fDrawing.GetLineColor().GetColor());
	ioContext.SetTextColor(fDrawing.GetLineColor().GetColor());
	ioContext.SetLineWidth(1);
	if (!IsTransparent() && fDrawing.GetEffectiveFillMode() != 0)
		ioContext.FillRect(rect);
	const VString text = GetDisplayedText();
	if (!text.IsEmpty() || HasOutline()) {
		// The inner state confines the clipping and the outline's black to this block; the border
		// below is again drawn unclipped and in the line color.
		ioContext.SaveState();
		ioContext.ClipRect(rect);
		if (!text.IsEmpty() && fRotation != 0)
			DrawTurnedText(ioContext, text, fFont, rect, fRotation, fDrawing.GetLineColor().GetColor());
		else if (!text.IsEmpty())
			DrawTextLine(ioContext, text, fFont, rect, 2);
		if (HasOutline()) {
			ioContext.SetLineColor(kBlackColor);
			// Half a unit inward puts the 1 wide line wholly inside: for a left edge at 10 it runs
			// along 10.5 and covers 10 to 11.
			ioContext.FrameRect(rect.Inset(0.5, 0.5));
		}
		ioContext.RestoreState();
	}
	if (GetBorderStyle() != 0)
		ioContext.FrameRect(rect.Inset(0.5, 0.5));
	ioContext.RestoreState();
}

uint8_t TextObject::GetRecordKind() const
{
	return kRecordKindStaticText;
}

// The record kind comes from GetRecordKind, so group boxes get theirs without overriding this.
// Null when no record can be made; otherwise the caller receives the handle.
MemHandle TextObject::BuildRuntimeObject() const
{
	MemHandle h = NewObjectDescriptionRecord(GetRecordKind());
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	FillTextRecord(h, GetRect(), GetResizingOptions(), fDrawing, fFont, GetBorderStyle(), GetLookCode(), fRotation);
	NewObjectRecordFields(h).fParts->fText = fText;
	return h;
}

// --- Properties

VString TextObject::GetStyleName() const
{
	// A theme wins over a style sheet. The name is empty when neither is set (-1 means no sheet)
	// or when the sheet's number is not found.
	if (fFont.HasTheme())
		return GetAutomaticStyleName(fFont.fTheme);
	if (fFont.fStyleSheet != -1) {
		if (VRefPtr<VStyleSheet> sheet(GetStyleSheetManager()->RetainStyleSheetByID(fFont.fStyleSheet), false); sheet)
			return sheet->GetName();
	}
	return VString();
}

// Only narrows the inherited answer: whatever the base class does not report as 1 is passed on
// unchanged.
int32_t TextObject::HasProperty(int32_t inNumber) const
{
	int32_t state = LayoutObject::HasProperty(inNumber);
	if (state != 1)
		return state;
	switch (inNumber) {
	// Offered only while there is a fill, so setting property 227 makes it come and go.
	case 222: return fDrawing.GetFillMode() != 0 ? 1 : 0;
	case 223:
	case 517: return 0;
	default: return 1;
	}
}

void TextObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 227: outValue = VLayoutPropertyValue::Boolean(IsTransparent()); return;
	case 230:
	case 231:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = inNumber == 230 ? GetStyleName() : fFont.fName;
		return;
	case 232: outValue = VLayoutPropertyValue::Long(fFont.fSize); return;
	case 233: outValue = VLayoutPropertyValue::Boolean((fFont.fFace & 1) != 0); return;
	case 234: outValue = VLayoutPropertyValue::Boolean((fFont.fFace & 2) != 0); return;
	case 235: outValue = VLayoutPropertyValue::Boolean((fFont.fFace & 4) != 0); return;
	case 237: {
		const sLONG j = fFont.fJustification;
		// Choices count from 1 in the order of kJustifications in SetProperty; any justification
		// other than left, center or right reads as 1, automatic.
		outValue = VLayoutPropertyValue::Choice(j == kFontJustLeft ? 2 : j == kFontJustCenter ? 3 : j == kFontJustRight ? 4 : 1);
		return;
	}
	case 242:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = fText;
		return;
	// Choices 1 to 4 are 0, 90, 180 and 270 degrees: 270 / 90 + 1 is 4, and SetProperty turns 4
	// back into 270.
	case 592: outValue = VLayoutPropertyValue::Choice(fRotation / 90 + 1); return;
	default: LayoutObject::GetProperty(inNumber, outValue); return;
	}
}

// False means that the value was refused and nothing changed. The two flags are only ever raised
// here, so the caller has to clear them beforehand.
bool TextObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	// Common ending of a change: marks the document, asks for a redraw and, if wanted, for a new
	// layout.
	auto done = [&](bool inRebuild) {
		TouchDocument();
		outRefresh = true;
		if (inRebuild)
			outRelayout = true;
		return true;
	};
	switch (inNumber) {
	case 223: outRelayout = true; return true;
	case 230: {
		// A style sheet of that name, else a theme font's name; another name is refused.
		const VRefPtr<VStyleSheet> named(GetStyleSheetManager()->RetainStyleSheetByName(ioValue.fString), false);
		const sLONG sheet = named ? named->GetID() : -1;
		// Themes are searched only when no sheet has the name, so a sheet hides a theme font of
		// the same name.
		const sLONG theme = sheet == -1 ? FindAutomaticStyle(ioValue.fString) : 0;
		if (sheet == -1 && theme == 0)
			return false;
		if (sheet != -1)
			fFont.SetStyleSheet(sheet);
		else
			fFont.SetFont(theme);
		// Done after the sheet or theme is set, since the stored font name has to follow the new
		// choice.
		UpdateFontSpecName(fFont);
		return done(true);
	}
	case 231:
		// The platform names each font once: the name shown is the one stored.
		if (ioValue.fString.IsEmpty())
			return false;
		fFont.fName = ioValue.fString;
		// A font chosen by hand ends the link to the sheet or theme; otherwise GetStyleName would
		// still report the old style.
		fFont.fStyleSheet = -1;
		fFont.fTheme = 0;
		return done(true);
	case 227:
		SetTransparent(ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0);
		return done(true);
	case 232:
		// The size is stored in 16 bits, hence the upper bound. Like the font name, a size set by
		// hand drops the sheet and theme.
		if (ioValue.fLong > 0 && ioValue.fLong <= 0xFFFF) {
			fFont.fSize = uint16_t(ioValue.fLong);
			fFont.fStyleSheet = -1;
			fFont.fTheme = 0;
		}
		return done(false);
	case 233:
	case 234:
	case 235: {
		const uint16_t bit = uint16_t(inNumber == 233 ? 1 : inNumber == 234 ? 2 : 4);
		const bool on = ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0;
		// The second argument limits the change to one style bit, so turning italic (2) off leaves
		// bold (1) as it was.
		fFont.SetFace(on ? bit : 0, bit);
		return done(false);
	}
	case 237: {
		static const sLONG kJustifications[] = { kFontJustAutomatic, kFontJustLeft, kFontJustCenter, kFontJustRight };
		if (ioValue.fLong < 1 || ioValue.fLong > 4)
			return false;
		fFont.fJustification = kJustifications[ioValue.fLong - 1];
		return done(false);
	}
	case 242:
		fText = ioValue.fString;
		return done(false);
	case 592:
		if (ioValue.fLong < 1 || ioValue.fLong > 4)
			return false;
		// Goes through SetRotation rather than setting the angle, so that the rectangle is turned
		// along with the text.
		SetRotation(int16_t((ioValue.fLong - 1) * 90));
		return done(true);
	default: return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}

// --- GroupBoxObj

void GroupBoxObj::ResetForChunk()
{
	TextObject::ResetForChunk();
	fTitleFit = 1;
}

uint8_t GroupBoxObj::GetRecordKind() const
{
	return kRecordKindGroupBox;
}

int32_t GroupBoxObj::HasProperty(int32_t inNumber) const
{
	// A group box has no transparency to offer: its drawing never fills the background.
	return inNumber == 227 ? 0 : TextObject::HasProperty(inNumber);
}

// The band is one line high from the top edge and 7 in from either side, in form coordinates
// without the drawing offset.
void GroupBoxObj::GetTitleRect(MacRect& outRect) const
{
	const MacRect& r = GetRect();
	// Rounded up so that the band holds the whole line: a height of 15.2 gives 16, and with the
	// top at 100 the band ends at 116.
	const int32_t line = int32_t(std::ceil(FontOf(GetFontSpec()).GetLineHeight()));
	outRect = { r.fTop, int16_t(r.fLeft + 7), int16_t(std::clamp<int32_t>(r.fTop + line, INT16_MIN, INT16_MAX)), int16_t(r.fRight - 7) };
}

void GroupBoxObj::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	const VRect rect = ToVRect(GetRect(), inOffsetH, inOffsetV);
	const VFont font = FontOf(GetFontSpec());
	MacRect band;
	GetTitleRect(band);
	const VString text = GetDisplayedText();
	// Without a title the height is 0, and the frame follows the top edge.
	const double titleHeight = text.IsEmpty() ? 0 : double(band.fBottom - band.fTop);
	ioContext.SaveState();
	ioContext.ClipRect(rect);
	ioContext.SetLineColor(GetDrawingSpec().GetLineColor().GetColor());
	ioContext.SetTextColor(GetDrawingSpec().GetLineColor().GetColor());
	ioContext.SetLineWidth(1);
	// The frame runs through the middle of the title.
	VRect frame = rect.Inset(0.5, 0.5);
	// With a rectangle top of 100 and a 16 high title, the frame's top line lies at 108.5.
	frame.fTop += titleHeight / 2;
	ioContext.FrameRect(frame);
	if (!text.IsEmpty()) {
		const VRect title = ToVRect(band, inOffsetH, inOffsetV);
		ioContext.SetFont(font);
		const double width = font.GetTextWidth(text);
		// Wipes out the piece of frame behind the title, so it has to come after the frame and
		// before the text. The gap is the text's width plus 2 on either side, but never goes
		// beyond the band.
		ioContext.EraseRect({ title.fLeft, title.fTop, std::min(title.fRight, title.fLeft + width + 4), title.fBottom }, kWhiteColor);
		ioContext.DrawText(text, { title.fLeft + 2, title.fTop + font.GetAscent() });
	}
	// Drawn around the full rectangle in the line color, not in black as for a plain text.
	if (HasOutline())
		ioContext.FrameRect(rect.Inset(0.5, 0.5));
	ioContext.RestoreState();
}
