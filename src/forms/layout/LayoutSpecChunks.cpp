/*
 * Reads and writes the drawing and font descriptions of layout objects as IFF chunks. The newer
 * form is a value bag behind a length prefix; the legacy form is a fixed record converted into the
 * same specs. The writer remembers the last drawing and font it wrote and leaves out a chunk that
 * would repeat them, unless forced. The reader's specs therefore carry over from object to object
 * until another chunk replaces them. Drawing specs are also resolved after loading, so that
 * special modes and patterns become plain colours.
 */
#include "forms/layout/LayoutSpecChunks.h"

#include "forms/layout/LegacyColors.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "resources/MacFontNames.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ulmo;

namespace {

// The order of the rows matters: the row index plus one is the pattern number, and the black and
// white tests refer to rows 0 and 4 directly.
constexpr uint8_t kPatternTable[8][8] = {
	{ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, // black
	{ 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD }, // dark grey
	{ 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 }, // grey
	{ 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22 }, // light grey
	{ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, // white
	{ 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 }, // horizontal lines
	{ 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA }, // vertical lines
	{ 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 } // diagonal
};

// The largest bag chunk accepted, so that a damaged length cannot ask for much memory even
// inside a large chunk.
constexpr int32_t kMaxSpecBagBytes = 1 << 20;

} // namespace

// The bag is first written to memory, because its length has to precede it in the chunk. A failed
// step skips the rest, the closing of the chunk included, and its error is returned.
int32_t WriteBagChunk(int32_t inID, const VValueBag& inBag, IFFContext& ioContext)
{
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK || inBag.WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
		return kIFFIOError;
	int32_t length = int32_t(stream.GetDataSize());
	uint8_t prefix[4];
	// The length goes out lowest byte first whatever the machine or the file's byte order: 300, or
	// 0x12C, is stored as 2C 01 00 00.
	for (int i = 0; i < 4; ++i)
		prefix[i] = uint8_t(uint32_t(length) >> (8 * i));
	int32_t err = IFFBeginChunk(ioContext, inID, IFFSizeUnknown);
	if (err == 0)
		err = IFFWriteBytes(ioContext, prefix, 4);
	if (err == 0)
		err = IFFWriteBytes(ioContext, stream.GetDataPtr(), length);
	if (err == 0)
		err = IFFEndChunk(ioContext);
	return err;
}

// A length of zero or less is a success that leaves outBag untouched, so callers must check the
// bag as well as the error. On failure outBag is not assigned either.
int32_t ReadBagChunk(IFFContext& ioContext, VRefPtr<VValueBag>& outBag)
{
	int32_t length = 0;
	int32_t err = IFFReadLongs(ioContext, &length, 4);
	if (err != 0)
		return err;
	// Stored little-endian; the long reader has swapped a big-endian stream's already.
	uint8_t bytes[4];
	std::memcpy(bytes, &length, 4);
	// Without swapping, the four bytes are still as they stood in the stream, so they are put
	// together by hand as little-endian. Doing this in the swapped case too would undo the long
	// reader's work.
	if (!ioContext.fSwap)
		length = int32_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24));
	if (length <= 0)
		return 0;
	// The length is checked against the rest of the chunk and then against the fixed limit before
	// any memory is requested for it.
	if (length > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	if (length > kMaxSpecBagBytes)
		return kIFFBadIFF;
	std::vector<uint8_t> buffer;
	try {
		buffer.resize(size_t(length));
	} catch (const std::bad_alloc&) {
		return kIFFNoMemory;
	}
	err = IFFReadBytes(ioContext, buffer.data(), length);
	if (err != 0)
		return err;
	VConstPtrStream stream(buffer.data(), buffer.size());
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK)
		return kIFFBadIFF;
	(void)stream.CloseReading();
	outBag = bag;
	return 0;
}

namespace {

// Compares only what counts for the kind of font: name and size for an own font, the number for a
// style sheet or theme, and the line height for themes alone. Specs of different kinds never
// match, which makes the writer put out a new chunk.
bool FontSpecMatchesLast(const VLayoutObjectFontSpec& inSpec, const VLayoutObjectFontSpec& inLast)
{
	if (inSpec.UsesOwnFont() && inLast.UsesOwnFont())
		return inSpec.fName.EqualToStringRaw(inLast.fName) && inSpec.fSize == inLast.fSize && inSpec.fFace == inLast.fFace && inSpec.fJustification == inLast.fJustification;
	if (inSpec.fStyleSheet != -1)
		return inSpec.fStyleSheet == inLast.fStyleSheet && inSpec.fFace == inLast.fFace && inSpec.fJustification == inLast.fJustification;
	if (inSpec.HasTheme() && inLast.HasTheme())
		return inSpec.fTheme == inLast.fTheme && inSpec.fFace == inLast.fFace && inSpec.fJustification == inLast.fJustification && inSpec.fLineHeight == inLast.fLineHeight;
	return false;
}

} // namespace

bool IsBlackPattern(const uint8_t inPattern[8]) { return std::memcmp(inPattern, kPatternTable[0], 8) == 0; }
bool IsWhitePattern(const uint8_t inPattern[8]) { return std::memcmp(inPattern, kPatternTable[4], 8) == 0; }

// Numbers start at 1, so 0 is free to mean that the pattern is not in the table.
int16_t GetPatternNumber(const uint8_t inPattern[8])
{
	for (int16_t i = 0; i < 8; ++i) {
		if (std::memcmp(inPattern, kPatternTable[i], 8) == 0)
			return int16_t(i + 1);
	}
	return 0;
}

// Weights the two colours by how many of the pattern's 64 bits are set. With 32 bits set, a
// foreground channel of 255 over a background of 0 gives (8160 + 32) / 64 = 128; the added 32
// rounds to nearest. Where the bits lie makes no difference.
VQzColor MixPatternColor(const uint8_t inPattern[8], const VQzColor& inForeground, const VQzColor& inBackground)
{
	int32_t set = 0;
	for (int i = 0; i < 8; ++i)
		set += __builtin_popcount(inPattern[i]);
	uLONG fore = inForeground.GetRGBA(), back = inBackground.GetRGBA();
	uLONG mixed = 0;
	// Starts at bit 8 to pass over the alpha byte, which is set to 0xFF afterwards, so the mixed
	// colour is opaque.
	for (int shift = 8; shift < 32; shift += 8) {
		uLONG f = (fore >> shift) & 0xFF, b = (back >> shift) & 0xFF;
		mixed |= ((f * uLONG(set) + b * uLONG(64 - set) + 32) / 64) << shift;
	}
	return VQzColor(kColorCodePlain, mixed | 0xFF);
}

// Returns true when the fill pattern could not be mixed yet because one of the colours is
// symbolic. The caller must then keep the pattern and mix it later, as the reader does through
// fPatternFlag.
bool SetDrawingSpecFromLegacyRecord(VLayoutObjectDrawingSpec& ioSpec, const LegacyDrawingRecord& inRecord, bool inBlackAndWhite)
{
	ioSpec.SetDashIndex(0);
	if (inRecord.fLineFlag == 0)
		ioSpec.SetLineMode(0);
	else if (inBlackAndWhite || IsBlackPattern(inRecord.fLinePattern))
		ioSpec.SetLineMode(1);
	else if (IsWhitePattern(inRecord.fLinePattern))
		ioSpec.SetLineMode(2);
	else {
		ioSpec.SetLineMode(3);
		ioSpec.SetDashIndex(GetPatternNumber(inRecord.fLinePattern));
	}
	ioSpec.SetCornerRadius(5);
	ioSpec.SetHairline(false);
	ioSpec.SetLineWidth(std::max<int16_t>(inRecord.fLineWidth, 1));
	VQzColor line, fill;
	line.SetLongColor(inRecord.fForeground);
	fill.SetLongColor(inRecord.fBackground);
	ioSpec.SetLineColor(line);
	ioSpec.SetFillColor(fill);
	bool pending = false;
	if (inRecord.fFillFlag == 0) {
		ioSpec.SetFillMode(0);
	} else if (!inBlackAndWhite) {
		// A black pattern means a fill entirely in the foreground, which mode 2 expresses without
		// touching the colours. A white one leaves the background as it stands, and the patterns
		// between need mixing.
		if (IsBlackPattern(inRecord.fFillPattern)) {
			ioSpec.SetFillMode(2);
		} else {
			ioSpec.SetFillMode(1);
			if (!IsWhitePattern(inRecord.fFillPattern)) {
				if (line.IsSymbolic() || fill.IsSymbolic())
					pending = true;
				else
					ioSpec.SetFillColor(MixPatternColor(inRecord.fFillPattern, line, fill));
			}
		}
	} else if (IsBlackPattern(inRecord.fFillPattern)) {
		// With both modes at 2, Resolve exchanges the line and fill colours.
		ioSpec.SetFillMode(2);
		ioSpec.SetLineMode(2);
	} else {
		ioSpec.SetFillMode(1);
	}
	// Comes after the general line width so that a hairline is always 1 wide, whatever the record
	// says.
	if (inRecord.fHairlineFlag) {
		ioSpec.SetHairline(true);
		ioSpec.SetLineWidth(1);
	}
	return pending;
}

// The derived state is rebuilt even when the bag reports an error, so it always matches the
// settings now held. The error is still returned.
VError VLayoutObjectDrawingSpec_Reader::LoadFromBag(const VValueBag& inBag)
{
	VError err = VLayoutObjectDrawingSpec::LoadFromBag(inBag);
	TakeWholeSettings();
	return err;
}

void VLayoutObjectDrawingSpec_Reader::SetSettings(const VLayoutObjectDrawingSpec& inSettings)
{
	// The cast assigns the base settings only; the reader's own fields are then set by
	// TakeWholeSettings.
	static_cast<VLayoutObjectDrawingSpec&>(*this) = inSettings;
	TakeWholeSettings();
}

void VLayoutObjectDrawingSpec_Reader::TakeWholeSettings()
{
	// The plain copy keeps the colours but has both modes forced to 1. Clearing the pattern flag
	// stops Resolve from mixing with a pattern left over from an earlier legacy record.
	fPlain = *this;
	fPlain.SetLineMode(1);
	fPlain.SetFillMode(1);
	fPatternFlag = false;
	fPatternNumber = 0;
	Resolve();
}

// The pattern bytes are kept because Resolve needs them when the mixing was put off. The plain
// spec is built afresh from the record and not copied, since the converted one may already hold a
// mixed fill.
void VLayoutObjectDrawingSpec_Reader::SetFromLegacyRecord(const LegacyDrawingRecord& inRecord, bool inBlackAndWhite)
{
	fPatternFlag = SetDrawingSpecFromLegacyRecord(*this, inRecord, inBlackAndWhite);
	fPatternNumber = fPatternFlag ? ::GetPatternNumber(inRecord.fFillPattern) : 0;
	std::memcpy(fFillPattern, inRecord.fFillPattern, 8);
	fPlain = VLayoutObjectDrawingSpec();
	fPlain.SetLineMode(1);
	fPlain.SetDashIndex(0);
	fPlain.SetCornerRadius(5);
	fPlain.SetHairline(inRecord.fHairlineFlag != 0);
	fPlain.SetLineWidth(inRecord.fHairlineFlag ? 1 : std::max<int16_t>(inRecord.fLineWidth, 1));
	VQzColor line, fill;
	line.SetLongColor(inRecord.fForeground);
	fill.SetLongColor(inRecord.fBackground);
	fPlain.SetLineColor(line);
	fPlain.SetFillColor(fill);
	fPlain.SetFillMode(1);
	Resolve();
}

// Rebuilds fResolved from the current settings, which stay unchanged, so it must run after each
// change to them.
void VLayoutObjectDrawingSpec_Reader::Resolve()
{
	VLayoutObjectDrawingSpec& outSpec = fResolved;
	outSpec = static_cast<const VLayoutObjectDrawingSpec&>(*this);
	if (fPatternFlag) // symbolic colours mix as the painter resolves them; here as they stand
		outSpec.SetFillColor(MixPatternColor(fFillPattern, outSpec.GetLineColor(), outSpec.GetFillColor()));
	// Both colours are copied before anything is set, so the exchange below uses the old values.
	// They are read after the mixing, so a mixed fill is the one that counts.
	VQzColor line = outSpec.GetLineColor(), fill = outSpec.GetFillColor();
	// Fill mode 2 paints the fill in the line colour. If the line is also in mode 2, the two swap:
	// a red line on a white fill becomes a white line on red. The modes used go back to 1, and a
	// transparent fill is left as it is.
	if (fill.GetCode() != kColorCodeTransparent && outSpec.GetFillMode() == 2) {
		if (line.GetCode() != kColorCodeTransparent && outSpec.GetLineMode() == 2) {
			outSpec.SetLineColor(fill);
			outSpec.SetFillColor(line);
			outSpec.SetLineMode(1);
		} else {
			outSpec.SetFillColor(line);
		}
		outSpec.SetFillMode(1);
		return;
	}
	if (line.GetCode() != kColorCodeTransparent && outSpec.GetLineMode() == 2) {
		outSpec.SetLineColor(fill);
		outSpec.SetLineMode(1);
	}
}

// Overwrites the name, sizes, face and style sheet, and clears the theme so that an earlier font's
// theme does not win over the record. Justification 10 becomes 0, and only the low three face bits
// are kept, so 0x0B becomes 3.
void SetFontSpecFromLegacyRecord(VLayoutObjectFontSpec& ioSpec, const LegacyFontRecord& inRecord)
{
	ioSpec.fName = GetMacFontName(int16_t(inRecord.fFontNumber));
	ioSpec.fFontNumber = int16_t(inRecord.fFontNumber);
	ioSpec.fSize = inRecord.fSize;
	ioSpec.fJustification = inRecord.fJustification == 10 ? 0 : inRecord.fJustification;
	ioSpec.fLineHeight = int16_t(inRecord.fLineHeight);
	ioSpec.fFace = uint16_t(inRecord.fFace & 7);
	ioSpec.fStyleSheet = inRecord.fStyleSheet;
	ioSpec.fTheme = 0;
	// The size is judged as a signed number, so a stored 0xFFFF counts as -1 and becomes 12. With
	// a style sheet the size is left alone.
	if (int16_t(ioSpec.fSize) <= 0 && ioSpec.fStyleSheet == -1)
		ioSpec.fSize = 12;
}

// Reads the whole chunk and then parses a count followed by entries of a two-byte number, a length
// byte and the name. Bounds are tested before each part is read, so a short chunk ends in an
// error; entries parsed up to then remain in the table.
int32_t LegacyFontTable::Read(IFFContext& ioContext)
{
	fEntries.clear();
	int32_t size = IFFChunkBytesLeft(ioContext);
	if (size < 2)
		return kIFFChunkTooShort;
	std::vector<uint8_t> data(static_cast<size_t>(size));
	int32_t err = IFFReadBytes(ioContext, data.data(), size);
	if (err != 0)
		return err;
	// The chunk was read as raw bytes, so words are put together here in the stream's order: high
	// byte first when fSwap is set, low byte first otherwise.
	auto word = [&](size_t at) { return ioContext.fSwap ? uint16_t((data[at] << 8) | data[at + 1]) : uint16_t(data[at] | (data[at + 1] << 8)); };
	uint16_t count = word(0);
	size_t at = 2;
	for (uint16_t i = 0; i < count; ++i) {
		if (at + 3 > data.size())
			return kIFFChunkTooShort;
		Entry entry{};
		entry.fNumber = int16_t(word(at));
		uint8_t length = data[at + 2];
		if (at + 3 + length > data.size())
			return kIFFChunkTooShort;
		// Longer names are cut to 59 bytes for the entry, but the step to the next entry still
		// uses the full stored length.
		uint8_t kept = std::min<uint8_t>(length, 59);
		entry.fName[0] = kept;
		std::memcpy(entry.fName + 1, &data[at + 3], kept);
		fEntries.push_back(entry);
		// Entries are padded to an even size: a name of 5 takes 2 + 1 + 5 = 8 bytes, and one of 4
		// takes 7 and a filler, also 8.
		at += size_t((length + 4) & ~1);
	}
	return 0;
}

// The first entry wins if a number occurs twice; -1 means that the table does not have it.
int32_t LegacyFontTable::FindFont(int16_t inNumber) const
{
	for (size_t i = 0; i < fEntries.size(); ++i) {
		if (fEntries[i].fNumber == inNumber)
			return int32_t(i);
	}
	return -1;
}

// Replaces the name only for fonts given by number, leaving out style sheets, themes and the
// numbers 0 and 1. When the table has no entry, the name already in the spec stays.
void LegacyFontTable::ApplyFontName(VLayoutObjectFontSpec& ioSpec) const
{
	if (ioSpec.fStyleSheet != -1 || ioSpec.HasTheme() || ioSpec.fFontNumber == 0 || ioSpec.fFontNumber == 1)
		return;
	int32_t index = FindFont(ioSpec.fFontNumber);
	if (index >= 0)
		CopyMacTextToString(fEntries[size_t(index)].fName + 1, fEntries[size_t(index)].fName[0], ioSpec.fName);
}

int16_t GetDefaultThemeLineHeight()
{
	// No text measuring here yet: the fixed height the routine answers without a graphic context.
	return 12;
}

int32_t WriteDrawingSpecChunk(LayoutSpecWriter& ioWriter, bool inForce, const VLayoutObjectDrawingSpec& inSpec, IFFContext& ioContext)
{
	if (!inForce && inSpec.IsEqual(ioWriter.fLastDrawing))
		return 0;
	// Remembered even when forced, so that the next comparison is made with what was last written.
	ioWriter.fLastDrawing = inSpec;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)inSpec.SaveToBag(*bag, kind);
	return WriteBagChunk(kIFF_draw, *bag, ioContext);
}

int32_t WriteFontSpecChunk(LayoutSpecWriter& ioWriter, bool inForce, const VLayoutObjectFontSpec& inSpec, IFFContext& ioContext, VQzDatabase*)
{
	if (!inForce && FontSpecMatchesLast(inSpec, ioWriter.fLastFont))
		return 0;
	ioWriter.fLastFont = inSpec;
	// A style sheet's line height comes from the database's style sheets, which know none
	// yet: the copied height stays. A theme's is the default theme height.
	if (inSpec.fStyleSheet == -1 && inSpec.HasTheme())
		ioWriter.fLastFont.fLineHeight = GetDefaultThemeLineHeight();
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	// Saves the remembered copy and not inSpec, so that the adjusted line height of a theme font
	// is what reaches the chunk.
	ioWriter.fLastFont.SaveToBag(*bag, kind);
	return WriteBagChunk(kIFF_font, *bag, ioContext);
}

int32_t ReadDrawingSpecChunk(LayoutSpecReader& ioReader, IFFContext& ioContext)
{
	VRefPtr<VValueBag> bag;
	int32_t err = ReadBagChunk(ioContext, bag);
	// An empty chunk leaves the reader's current drawing in force. The outcome of loading the bag
	// is not passed on; only chunk errors are returned.
	if (err == 0 && bag)
		(void)ioReader.fDrawing.LoadFromBag(*bag);
	return err;
}

int32_t ReadFontSpecChunk(LayoutSpecReader& ioReader, IFFContext& ioContext)
{
	VRefPtr<VValueBag> bag;
	int32_t err = ReadBagChunk(ioContext, bag);
	if (err == 0 && bag)
		ioReader.fFont.LoadFromBag(bag.Get());
	return err;
}

int32_t ReadLegacyDrawingChunk(LayoutSpecReader& ioReader, IFFContext& ioContext)
{
	LegacyDrawingRecord record;
	// The chunk's size tells the two layouts apart: at 32 bytes the colours are two longs,
	// otherwise they are two colour numbers of a word each.
	bool rgb = ioContext.fChunkSize == 32;
	int16_t words[2];
	int32_t err = IFFReadBytes(ioContext, record.fFillPattern, 8);
	// The fields follow one another in the stream, so the reads must keep this order. Two words
	// are read to stay in step, though only the first, the line width, is used.
	if (err == 0)
		err = IFFReadBytes(ioContext, record.fLinePattern, 8);
	if (err == 0)
		err = IFFReadWords(ioContext, words, 4);
	if (err != 0)
		return err;
	// The word reader has already swapped when fSwap is set; otherwise the bytes are taken as
	// little-endian, which gives the same value on any machine.
	auto little16 = [&](int16_t inValue) {
		uint8_t b[2];
		std::memcpy(b, &inValue, 2);
		return ioContext.fSwap ? inValue : int16_t(b[0] | (b[1] << 8));
	};
	record.fLineWidth = little16(words[0]);
	if (rgb) {
		int32_t colors[2];
		if ((err = IFFReadLongs(ioContext, colors, 8)) != 0)
			return err;
		for (int i = 0; i < 2; ++i) {
			uint8_t b[4];
			std::memcpy(b, &colors[i], 4);
			int32_t value = ioContext.fSwap ? colors[i] : int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
			if (uint32_t(value) == 0xFFFF00FF)
				value = 0x00FFFFFF;
			(i == 0 ? record.fForeground : record.fBackground) = value;
		}
	} else {
		int16_t numbers[2];
		if ((err = IFFReadWords(ioContext, numbers, 4)) != 0)
			return err;
		// The numbers are converted together into a foreground and a background in the same form
		// as the stored longs, so the record looks alike from here on.
		ConvertColorNumbers(little16(numbers[0]), little16(numbers[1]), record.fForeground, record.fBackground);
	}
	uint8_t flags[3];
	if ((err = IFFReadBytes(ioContext, flags, 3)) != 0)
		return err;
	record.fFillFlag = flags[0];
	record.fLineFlag = flags[1];
	record.fHairlineFlag = flags[2];
	ioReader.fDrawing.SetFromLegacyRecord(record, false);
	return 0;
}

int32_t ReadLegacyFontChunk(LayoutSpecReader& ioReader, IFFContext& ioContext, VQzDatabase*)
{
	// Takes at most the six known words, and at least four are required. Rounding to an even count
	// leaves out a stray last byte: 9 bytes are read as 8.
	int32_t size = std::min(IFFChunkBytesLeft(ioContext), int32_t(sizeof(uint16_t) * 6));
	if (size < 8)
		return kIFFChunkTooShort;
	// The preset values stand for words a shorter chunk does not have. Likewise the style sheet is
	// -1 below 10 bytes and the line height 0 below 12.
	uint16_t words[6] = { 0, 0, 0, 0, 0xFFFF, 0 };
	int32_t err = IFFReadWords(ioContext, words, size & ~1);
	if (err != 0)
		return err;
	auto value = [&](int i) {
		uint8_t b[2];
		std::memcpy(b, &words[i], 2);
		return ioContext.fSwap ? words[i] : uint16_t(b[0] | (b[1] << 8));
	};
	LegacyFontRecord record;
	record.fFontNumber = value(0);
	record.fSize = value(1);
	record.fJustification = int16_t(value(2));
	record.fFace = value(3);
	record.fStyleSheet = size >= 10 ? int16_t(value(4)) : -1;
	record.fLineHeight = size >= 12 ? value(5) : 0;
	// A style sheet's size comes from the database's style sheets, which know none yet.
	SetFontSpecFromLegacyRecord(ioReader.fFont, record);
	// Must follow the conversion, which sets the font number to look up and a name from the
	// built-in numbering; a name from the file's own table then replaces that one.
	ioReader.fFonts.ApplyFontName(ioReader.fFont);
	return 0;
}
