/*
 * Builds form layout objects from their chunks, writes them back and turns them into runtime
 * records, with a base behaviour that the kinds override. A kind table leads from a chunk ID to
 * the class to make. The object then either keeps its chunk as raw bytes and decodes the
 * rectangle, or reads a standard sequence of fields. Objects read in place hold views into the
 * chunk's bytes, which must outlive those views. The standard chunk is written in the order it is
 * read, so both sides have to change together.
 */
#include "forms/layout/LayoutObject.h"

#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/FieldObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutRecordNames.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/TextObject.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/VEditInPlace.h"
#include "forms/layout/VLayoutWebView.h"
#include "forms/layout/listbox/VLayoutGrid.h"

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/paint/VGraphicContext.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <cstring>

using namespace ulmo;

namespace {

// The lookup table and the scratch find rows by address, so this vector must keep its storage for
// the whole run. Pictures and library pictures share kind number 10 and are told apart by chunk
// ID. Rows with four values have no compile function.
const std::vector<LayoutObjectKind> kLayoutObjectKinds = {
	{ MakeIFFID("FILD"), "FieldObject", 1, 12, &FieldObject::CompileChunk },
	{ MakeIFFID("RECT"), "RectObject", 2, 1, &DrawingObject::CompileChunk },
	{ MakeIFFID("RRCT"), "RoundRectObject", 3, 2, &DrawingObject::CompileChunk },
	{ MakeIFFID("OVAL"), "OvalObject", 4, 3, &DrawingObject::CompileChunk },
	{ MakeIFFID("TEXT"), "TextObject", 5, 7, &TextObject::CompileChunk },
	{ MakeIFFID("LINE"), "LineObject", 6, 4, &DrawingObject::CompileChunk },
	{ MakeIFFID("VAR "), "VarObject", 9, 0, &VarObject::CompileChunk },
	{ MakeIFFID("PICT"), "ImageObject", 10, 5, &ImageObject::CompileChunk },
	{ MakeIFFID("SPIC"), "LibraryImageObject", 10, 6, &ImageObject::CompileChunk },
	{ MakeIFFID("MULT"), "SubFormObject", 11, 11, &SubFormObject::CompileChunk },
	{ MakeIFFID("GRUP"), "GroupObject", 18, 10 },
	{ MakeIFFID("GRID"), "MatrixObject", 19, 9, &DrawingObject::CompileChunk },
	{ MakeIFFID("GRPB"), "GroupBoxObj", 20, 8, &TextObject::CompileChunk },
	{ MakeIFFID("GDTL"), "VLayoutGrid", 22, 37 },
	{ MakeIFFID("WEBV"), "VLayoutWebView", 23, 41 },
	{ MakeIFFID("QUIL"), "VLayoutQuillon", 25, 42, &EditableObject::CompileChunk },
	{ MakeIFFID("TABU"), "VLayoutTabulon", 26, 43, &EditableObject::CompileChunk },
};

// The chunk IDs of the older record types.
int32_t ChunkIDOfRecordType(uint8_t inType)
{
	// Type 10 leads to the picture chunk; the library picture, though of the same kind number, is
	// not reached from here. Unlisted types give 0.
	switch (inType) {
	case 1: return MakeIFFID("FILD");
	case 2: return MakeIFFID("RECT");
	case 3: return MakeIFFID("RRCT");
	case 4: return MakeIFFID("OVAL");
	case 5: return MakeIFFID("TEXT");
	case 6: return MakeIFFID("LINE");
	case 9: return MakeIFFID("VAR ");
	case 10: return MakeIFFID("PICT");
	case 11: return MakeIFFID("MULT");
	case 18: return MakeIFFID("GRUP");
	case 19: return MakeIFFID("GRID");
	case 20: return MakeIFFID("GRPB");
	default: return 0;
	}
}

int16_t Word16(const uint8_t* inBytes, bool inSwap)
{
	return inSwap ? int16_t((inBytes[0] << 8) | inBytes[1]) : int16_t(inBytes[0] | (inBytes[1] << 8));
}

void PutWord16(uint8_t* outBytes, int16_t inValue)
{
	outBytes[0] = uint8_t(uint16_t(inValue) & 0xFF);
	outBytes[1] = uint8_t(uint16_t(inValue) >> 8);
}

} // namespace

const std::vector<LayoutObjectKind>& GetLayoutObjectKinds()
{
	return kLayoutObjectKinds;
}

// Open addressing with linear probing: a taken slot sends the kind to the next one, and the mask
// wraps the index, which needs kSlots to be a power of two. At least half the slots stay empty, so
// probing ends. The slots point into inKinds, which must outlive the table.
LayoutKindTable::LayoutKindTable(const std::vector<LayoutObjectKind>& inKinds)
{
	assert(inKinds.size() * 2 <= kSlots);
	for (const LayoutObjectKind& kind : inKinds) {
		uint32_t slot = SlotOf(kind.fChunkID);
		while (fSlots[slot])
			slot = (slot + 1) & (kSlots - 1);
		fSlots[slot] = &kind;
	}
}

// Must stay below kLayoutObjectKinds: globals of one source file are initialized in order of
// definition, and the constructor reads the filled vector.
const LayoutKindTable gLayoutKindTable(kLayoutObjectKinds);

LayoutObject::LayoutObject(const LayoutObjectKind& inKind)
: fKindInfo(&inKind)
{
}

LayoutObject::~LayoutObject() = default;

// Puts the fields back to their starting values, so that an object used again shows nothing of its
// last chunk. A new field that reading fills needs a line here. The kind itself stays.
void LayoutObject::ResetForChunk()
{
	fDocument = nullptr;
	fRect = {};
	fLayer = 0;
	fResizing = 0;
	fLookCode = 0;
	fBorderStyle = 0;
	fFlag180 = 0;
	fFlag590 = 0;
	fChoice466 = 0;
	fThemes.clear();
	fThemesInitialized = false;
	// A name given to a record may be the arena's: released, not kept.
	fName.Clear();
	fNameBytes = {};
	fVersion = 0;
	fStringFlags = 0;
	fForeignOrder = false;
	fReadsInPlace = false;
	fChunkData.clear();
	fChunkView = {};
	fKeptChunks.clear();
	fParent = nullptr;
	fNext = nullptr;
	fSelected = false;
	fBuilding = false;
	fEditView.reset();
	fMembers.clear();
}

// Decodes just the rectangle, whose four words are the 8 bytes required, and keeps the body as
// stored. In place, fChunkView points into the context's bytes; otherwise fChunkData owns a copy.
int32_t LayoutObject::ReadIFF(IFFContext& ioContext)
{
	int32_t size = IFFChunkBytesLeft(ioContext);
	if (size < 8)
		return kIFFChunkTooShort;
	const uint8_t* p = nullptr;
	int32_t err = 0;
	if (fReadsInPlace) {
		err = IFFReadInPlace(ioContext, size, p);
		fChunkView = { p, size_t(size) };
	} else {
		fChunkData.resize(size_t(size));
		err = IFFReadBytes(ioContext, fChunkData.data(), size);
		p = fChunkData.data();
	}
	if (err != 0)
		return err;
	fForeignOrder = ioContext.fSwap;
	fRect.fTop = Word16(p, fForeignOrder);
	fRect.fLeft = Word16(p + 2, fForeignOrder);
	fRect.fBottom = Word16(p + 4, fForeignOrder);
	fRect.fRight = Word16(p + 6, fForeignOrder);
	return 0;
}

// Only the first 8 bytes are replaced; the rest of fChunkData goes out as it was read.
std::vector<uint8_t> LayoutObject::MakeChunkBytes() const
{
	std::vector<uint8_t> data = fChunkData;
	if (data.size() < 8)
		data.resize(8);
	// The rectangle as it is now, in the written (little-endian) order.
	PutWord16(data.data(), fRect.fTop);
	PutWord16(data.data() + 2, fRect.fLeft);
	PutWord16(data.data() + 4, fRect.fBottom);
	PutWord16(data.data() + 6, fRect.fRight);
	return data;
}

int32_t LayoutObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	std::vector<uint8_t> data = MakeChunkBytes();
	int32_t err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

// Bit 0 of fStringFlags chooses between UTF-8 and Mac text, so the flags must be set before the
// name is read.
int32_t LayoutObject::ReadNameIFF(IFFContext& ioContext)
{
	uint8_t length = 0;
	int32_t err = IFFReadBytes(ioContext, &length, 1);
	const uint8_t* bytes = nullptr;
	if (err == 0)
		err = IFFReadInPlace(ioContext, length, bytes);
	if (err != 0)
		return err;
	SetNameBytes({ bytes, length }, (fStringFlags & 1) != 0);
	return 0;
}

// A UTF-8 name read in place is only noted as a span, which TakeNameBytes can convert later. An
// empty span means that fName holds the name, so an empty name is converted even in place.
// SetMacNameBytes may call back with inUTF8 set, which cannot recurse again.
void LayoutObject::SetNameBytes(std::span<const uint8_t> inBytes, bool inUTF8)
{
	fNameBytes = {};
	if (inUTF8 && fReadsInPlace && !inBytes.empty())
		fNameBytes = inBytes;
	else if (inUTF8)
		SetStringFromStoredUTF8(inBytes, fName);
	else
		SetMacNameBytes(inBytes);
}

void LayoutObject::SetMacNameBytes(std::span<const uint8_t> inBytes)
{
	// Mac characters that the application's set reads as the same ASCII characters are their
	// own UTF-8: such a name is taken as a UTF-8 one, without the general converter.
	LayoutTextCache* cache = fDocument ? fDocument->GetTextCache() : nullptr;
	if (!inBytes.empty() && cache && cache->IsSelfReadingASCII(inBytes.data(), inBytes.size()))
		SetNameBytes(inBytes, true);
	else
		CopyMacTextToString(inBytes.data(), int32_t(inBytes.size()), fName);
}

// Must run while the chunk's bytes still exist. The span is emptied afterwards, since
// CopyNameToRecord prefers it to fName and would go on copying the old bytes.
void LayoutObject::TakeNameBytes() const
{
	SetStringFromStoredUTF8(fNameBytes, fName);
	fNameBytes = {};
}

void LayoutObject::CopyNameToRecord(MemHandle inRecord) const
{
	if (fNameBytes.empty())
		SetRecordName(inRecord, fName.GetCPointer(), fName.GetLength());
	else
		CopyStoredNameToRecord(fNameBytes, inRecord);
}

MemHandle LayoutObject::NewPlacedRecord(uint8_t inKind) const
{
	MemHandle h = NewObjectDescriptionRecord(inKind);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	CopyNameToRecord(h);
	record.fRect = GetRect();
	record.fSizing = GetResizingOptions();
	return h;
}

void LayoutObject::CopyStoredNameToRecord(std::span<const uint8_t> inBytes, MemHandle inRecord)
{
	CopyStoredNameBytesToRecord(inBytes, inRecord);
}

bool LayoutObject::MacNameReadsAsASCII(std::span<const uint8_t> inBytes, LayoutTextCache* inTexts)
{
	// As SetNameBytes takes them for an object read in place.
	return inTexts && inTexts->IsSelfReadingASCII(inBytes.data(), inBytes.size());
}

void LayoutObject::CopyDefaultNameToRecord(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle inRecord)
{
	// As the reading names an unnamed object (AssignDefaultName), then CopyNameToRecord.
	VString name;
	(void)inChunk.fDocument.MakeDefaultName(inKind.fKind, name);
	SetRecordName(inRecord, name.GetCPointer(), name.GetLength());
}

void LayoutObject::WriteNameIFF(std::vector<uint8_t>& ioData) const
{
	if (fStringFlags & 1) {
		std::string text = GetName().ToUTF8();
		size_t length = std::min<size_t>(text.size(), 255);
		// A cut at 255 bytes must not split a character, so it moves back over continuation bytes
		// (10xxxxxx). For 256 bytes ending in a two-byte character, text[255] is a continuation
		// and 254 bytes are written.
		while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80)
			--length;
		ioData.push_back(uint8_t(length));
		ioData.insert(ioData.end(), text.begin(), text.begin() + ptrdiff_t(length));
	} else {
		uBYTE pascal[256] = {};
		CopyStringToPascal(GetName(), pascal, sizeof(pascal));
		ioData.insert(ioData.end(), pascal, pascal + pascal[0] + 1);
	}
}

namespace {

// Copied rather than read through a cast pointer, because the offset may be odd: behind a name of
// 4 bytes the painter code starts at 13.
int16_t StoredWord(const uint8_t* inBytes, bool inSwap)
{
	uint16_t value;
	std::memcpy(&value, inBytes, sizeof(value));
	return int16_t(inSwap ? __builtin_bswap16(value) : value);
}

int32_t StoredLong(const uint8_t* inBytes, bool inSwap)
{
	uint32_t value;
	std::memcpy(&value, inBytes, sizeof(value));
	return int32_t(inSwap ? __builtin_bswap32(value) : value);
}

} // namespace

int32_t LayoutObject::ReadStandardChunk(IFFContext& ioContext)
{
	// A chunk holding the whole front part (rectangle, name, painter, border and sizing byte)
	// is taken in one pass over its bytes; a shorter one field by field.
	const int32_t left = IFFChunkBytesLeft(ioContext);
	const uint8_t* p = left >= 9 ? IFFChunkBytesInPlace(ioContext) : nullptr;
	// 9 is the rectangle and the length byte, 6 the painter code (4) and border style (2), 1 the
	// sizing byte. A name of 5 bytes makes a front of 21; with 20 bytes left the chunk is read by
	// fields.
	const int32_t front = p ? 9 + p[8] + 6 + 1 : 0;
	if (!p || left < front)
		return ReadStandardChunkByFields(ioContext);
	const bool swap = ioContext.fSwap;
	fRect = { StoredWord(p, swap), StoredWord(p + 2, swap), StoredWord(p + 4, swap), StoredWord(p + 6, swap) };
	const uint8_t nameLength = p[8];
	SetNameBytes({ p + 9, nameLength }, (fStringFlags & 1) != 0);
	const uint8_t* painter = p + 9 + nameLength;
	SetLookCodeNormalized(StoredLong(painter, swap));
	SetBorderStyle(StoredWord(painter + 4, swap));
	fResizing = painter[6];
	// The fields above were decoded without moving the stream; this read moves it past them, so
	// that the tail starts at the kind's own words.
	const uint8_t* taken = nullptr;
	int32_t err = IFFReadInPlace(ioContext, front, taken);
	if (err != 0)
		return err;
	return ReadStandardChunkTail(ioContext);
}

// Shared by both ways of reading the front. The level byte and the three layout bytes are read
// only if data is left; when missing, their fields stay as they were.
int32_t LayoutObject::ReadStandardChunkTail(IFFContext& ioContext)
{
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	int32_t err = ReadKindWords(ioContext);
	if (err != 0)
		return err;
	if (more()) {
		uint8_t level = 0;
		if ((err = IFFReadBytes(ioContext, &level, 1)) != 0)
			return err;
		SetLayer(level);
	}
	if (more()) {
		uint8_t bytes[3];
		if ((err = IFFReadBytes(ioContext, bytes, 3)) != 0)
			return err;
		SetLayoutBytes(bytes);
	}
	return 0;
}

// After the rectangle each step is taken only while data is left: a chunk ending before the name,
// the painter code or the sizing byte is valid and returns 0. The field order must match the
// one-pass reading.
int32_t LayoutObject::ReadStandardChunkByFields(IFFContext& ioContext)
{
	int16_t rect[4];
	int32_t err = IFFReadWords(ioContext, rect, 8);
	if (err != 0)
		return err;
	fRect = { rect[0], rect[1], rect[2], rect[3] };
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	if (more() && (err = ReadNameIFF(ioContext)) != 0)
		return err;
	if (more()) {
		if ((err = ReadPainterAndBorder(ioContext)) != 0)
			return err;
	}
	if (!more())
		return 0;
	if ((err = IFFReadBytes(ioContext, &fResizing, 1)) != 0)
		return err;
	return ReadStandardChunkTail(ioContext);
}

// Both values are read before either is set, so a failed read changes neither.
int32_t LayoutObject::ReadPainterAndBorder(IFFContext& ioContext)
{
	int32_t code = 0;
	int16_t border = 0;
	int32_t err = IFFReadLongs(ioContext, &code, 4);
	if (err == 0)
		err = IFFReadWords(ioContext, &border, 2);
	if (err != 0)
		return err;
	SetLookCodeNormalized(code);
	SetBorderStyle(border);
	return 0;
}

// AppendKindWords has to put out exactly what ReadKindWords takes in, because the level byte is
// found just behind it. With a 5-byte name and no kind words the chunk has 8 + 6 + 7 + 4 = 25
// bytes.
std::vector<uint8_t> LayoutObject::MakeStandardChunk() const
{
	std::vector<uint8_t> data(8);
	PutWord16(data.data(), fRect.fTop);
	PutWord16(data.data() + 2, fRect.fLeft);
	PutWord16(data.data() + 4, fRect.fBottom);
	PutWord16(data.data() + 6, fRect.fRight);
	WriteNameIFF(data);
	for (int shift = 0; shift < 32; shift += 8)
		data.push_back(uint8_t(uint32_t(int32_t(fLookCode)) >> shift));
	data.push_back(uint8_t(uint16_t(fBorderStyle) & 0xFF));
	data.push_back(uint8_t(uint16_t(fBorderStyle) >> 8));
	data.push_back(fResizing);
	AppendKindWords(data);
	data.push_back(fLayer);
	uint8_t bytes[3];
	GetLayoutBytes(bytes);
	data.insert(data.end(), bytes, bytes + 3);
	return data;
}

int32_t LayoutObject::WriteCalcChunk(IFFContext& ioContext, const KeptChunk* inKept) const
{
	return inKept ? IFFPutChunk(ioContext, inKept->fID, int32_t(inKept->fData.size()), inKept->fData.data()) : 0;
}

// Writes the group's members, the kept chunks and the themes, in that order. Each step runs only
// while err is 0, so the first failure ends the writing and is returned.
int32_t LayoutObject::WriteTrailingChunks(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	int32_t err = 0;
	if (IsGroup()) {
		IFFContext group;
		err = IFFStartGroup(ioContext, kIFF_FORM, IFFSizeUnknown, MakeIFFID("OBJG"), group);
		for (size_t i = 0; err == 0 && i < fMembers.size(); ++i)
			err = fMembers[i]->WriteIFF(group, ioSpecs);
		if (err == 0)
			err = IFFEndGroup(group);
	}
	bool calcWritten = false;
	for (size_t i = 0; err == 0 && i < fKeptChunks.size(); ++i) {
		const KeptChunk& chunk = fKeptChunks[i];
		// Only the first calc chunk goes through WriteCalcChunk; a further one is copied as kept.
		// If there is none, WriteCalcChunk is still called after the loop, with null.
		if (chunk.fID == kIFF_Calc && !calcWritten) {
			calcWritten = true;
			err = WriteCalcChunk(ioContext, &chunk);
		} else {
			err = IFFPutChunk(ioContext, chunk.fID, int32_t(chunk.fData.size()), chunk.fData.data());
		}
	}
	if (err == 0 && !calcWritten)
		err = WriteCalcChunk(ioContext, nullptr);
	if (err == 0 && !fThemes.empty() && !ioSpecs.fWithoutThemes) {
		std::vector<uint8_t> themes;
		auto put = [&](uint32_t inValue) {
			for (int shift = 0; shift < 32; shift += 8)
				themes.push_back(uint8_t(inValue >> shift));
		};
		// The count, then the numbers, as ReadThemesIFF expects them: flags 470 and 472 give 2,
		// 470, 472 in 12 bytes.
		put(uint32_t(fThemes.size()));
		for (int32_t number : fThemes)
			put(uint32_t(number));
		err = IFFPutChunk(ioContext, MakeIFFID("Thm#"), int32_t(themes.size()), themes.data());
	}
	return err;
}

int32_t LayoutObject::ReadBinary(const uint8_t*, int32_t)
{
	// The length of an older record is known to its kind only.
	return -1;
}

// A group draws its members and nothing of its own; any other object gets a white box with a black
// frame. The offsets are added as int, so coordinates near the 16-bit limit do not wrap.
void LayoutObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	if (IsGroup()) {
		for (const auto& member : fMembers)
			member->Draw(ioContext, inOffsetH, inOffsetV);
		return;
	}
	VRect rect{ double(fRect.fLeft + inOffsetH), double(fRect.fTop + inOffsetV), double(fRect.fRight + inOffsetH), double(fRect.fBottom + inOffsetV) };
	if (rect.IsEmpty())
		return;
	ioContext.SaveState();
	ioContext.SetFillColor(kWhiteColor);
	ioContext.SetLineColor(kBlackColor);
	ioContext.SetLineWidth(1);
	ioContext.FillRect(rect);
	ioContext.FrameRect(rect);
	ioContext.RestoreState();
}

// Makes a shape record that looks like the box Draw paints, for objects that build no record of
// their own.
MemHandle LayoutObject::BuildRuntimeObject() const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindShape);
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	FillPlaceholderRecord(h, fRect);
	return h;
}

namespace {

// A placeholder's drawing: a white fill and a black line of width 1, the rest as a new drawing's.
const VLayoutObjectDrawingSpec& PlaceholderDrawing()
{
	static const VLayoutObjectDrawingSpec sDrawing = [] {
		VLayoutObjectDrawingSpec drawing;
		drawing.SetFillColor(VQzColor::White());
		drawing.SetLineColor(VQzColor::Black());
		drawing.SetLineWidth(1);
		return drawing;
	}();
	return sDrawing;
}

} // namespace

void LayoutObject::FillPlaceholderRecord(MemHandle inRecord, const MacRect& inRect)
{
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fRect = inRect;
	// One block of settings, the same for every placeholder (shared by a compilation's).
	record.fParts->fDrawingSpec = ShareRecordSettings(inRecord, PlaceholderDrawing());
}

void LayoutObject::ScaleBy(int16_t inPercent)
{
	// The product in 32 bits: a 16-bit one wraps for coordinates above 327 at 100 %.
	auto scale = [&](int16_t& ioValue) { ioValue = int16_t(std::clamp<int32_t>(int32_t(ioValue) * inPercent / 100, INT16_MIN, INT16_MAX)); };
	// Each edge is scaled for itself and the division cuts toward zero, so the size can be off by
	// one: at 50 %, edges 1 and 4 become 0 and 2, a width of 2 from 3.
	scale(fRect.fTop);
	scale(fRect.fLeft);
	scale(fRect.fBottom);
	scale(fRect.fRight);
}

// Numbers outside 470 to 483 are never reported as set, even when a chunk put them into fThemes.
bool LayoutObject::IsThemeFlagSet(int32_t inNumber) const
{
	return inNumber >= 470 && inNumber <= 483 && std::find(fThemes.begin(), fThemes.end(), inNumber) != fThemes.end();
}

void LayoutObject::SetThemeFlag(int32_t inNumber, bool inSet)
{
	auto found = std::find(fThemes.begin(), fThemes.end(), inNumber);
	if (inSet && found == fThemes.end())
		fThemes.push_back(inNumber);
	else if (!inSet && found != fThemes.end())
		fThemes.erase(found);
}

void LayoutObject::SetAllThemeFlags()
{
	fThemesInitialized = true;
	// Stops at 481: 482 and 483, which IsThemeFlagSet also accepts, keep their state.
	for (int32_t number = 470; number <= 481; ++number)
		SetThemeFlag(number, true);
}

int32_t LayoutObject::ReadThemesIFF(IFFContext& ioContext)
{
	int32_t count = 0;
	int32_t err = IFFReadLongs(ioContext, &count, 4);
	if (err != 0 || count <= 0)
		return err;
	// Dividing the bytes left avoids overflow for a huge count and ensures that count * 4 below
	// fits: 9 bytes left admit at most 2 numbers. A count of 0 or less has already returned, with
	// fThemes unchanged.
	if (count > IFFChunkBytesLeft(ioContext) / 4)
		return kIFFChunkTooShort;
	fThemes.resize(size_t(count));
	return IFFReadLongs(ioContext, fThemes.data(), count * 4);
}

// Searches the members at every depth and stops at the first hit. Byte order matters only where
// raw bytes are kept; decoded values no longer have a stored order.
bool LayoutObject::HoldsForeignBytes() const
{
	if (fForeignOrder && KeepsRawBytes())
		return true;
	for (const auto& member : fMembers) {
		if (member->HoldsForeignBytes())
			return true;
	}
	return false;
}

// Takes over ownership; members held before are destroyed. The parent and next pointers own
// nothing and are set anew for the whole list.
void LayoutObject::AdoptMembers(std::vector<std::unique_ptr<LayoutObject>>&& inMembers)
{
	fMembers = std::move(inMembers);
	for (auto& member : fMembers)
		member->fParent = this;
	LinkLayoutChain(fMembers);
}

// The vector owns the objects; fNext only points along it, with null at the end. After objects are
// added, removed or moved the chain must be linked again, or a pointer may lead to a destroyed
// one.
void LinkLayoutChain(LayoutObjectChain& ioChain)
{
	for (size_t i = 0; i < ioChain.size(); ++i)
		ioChain[i]->fNext = i + 1 < ioChain.size() ? ioChain[i + 1].get() : nullptr;
}

namespace {

// Makes the object of the kind through inMake, called with the class as its template argument;
// null for no kind.
template <typename Make>
LayoutObject* MakeLayoutObjectOfKind(const LayoutObjectKind* kind, Make&& inMake)
{
	if (!kind)
		return nullptr;
	switch (kind->fChunkID) {
	case MakeIFFID("WEBV"): return inMake.template operator()<VLayoutWebView>(*kind);
	case MakeIFFID("FILD"): return inMake.template operator()<FieldObject>(*kind);
	case MakeIFFID("VAR "): return inMake.template operator()<VarObject>(*kind);
	// The other editable objects: the areas.
	case MakeIFFID("GDTL"): return inMake.template operator()<VLayoutGrid>(*kind);
	// Two kinds share one class; the kind passed to the constructor keeps them apart.
	case MakeIFFID("QUIL"):
	case MakeIFFID("TABU"): return inMake.template operator()<EditableObject>(*kind);
	case MakeIFFID("RECT"): return inMake.template operator()<RectObject>(*kind);
	case MakeIFFID("RRCT"): return inMake.template operator()<RoundRectObject>(*kind);
	case MakeIFFID("OVAL"): return inMake.template operator()<OvalObject>(*kind);
	case MakeIFFID("LINE"): return inMake.template operator()<LineObject>(*kind);
	case MakeIFFID("GRID"): return inMake.template operator()<MatrixObject>(*kind);
	case MakeIFFID("GRUP"): return inMake.template operator()<GroupObject>(*kind);
	case MakeIFFID("TEXT"): return inMake.template operator()<TextObject>(*kind);
	case MakeIFFID("PICT"): return inMake.template operator()<ImageObject>(*kind);
	case MakeIFFID("MULT"): return inMake.template operator()<SubFormObject>(*kind);
	case MakeIFFID("SPIC"): return inMake.template operator()<LibraryImageObject>(*kind);
	case MakeIFFID("GRPB"): return inMake.template operator()<GroupBoxObj>(*kind);
	// Reached by a kind added to the table without a case above: it gets the base behaviour, raw
	// bytes and a placeholder box.
	default: return inMake.template operator()<LayoutObject>(*kind);
	}
}

} // namespace

std::unique_ptr<LayoutObject> NewLayoutObjectOfKind(const LayoutObjectKind* inKind)
{
	return std::unique_ptr<LayoutObject>(MakeLayoutObjectOfKind(inKind, []<typename T>(const LayoutObjectKind& inKindInfo) -> LayoutObject* { return new T(inKindInfo); }));
}

std::unique_ptr<LayoutObject> NewLayoutObjectForChunk(int32_t inChunkID)
{
	return NewLayoutObjectOfKind(FindLayoutObjectKind(inChunkID));
}

LayoutObjectScratch::LayoutObjectScratch()
: fObjects(kLayoutObjectKinds.size())
{
}

LayoutObjectScratch::~LayoutObjectScratch() = default;

// Creates an object at the first request for its kind and hands the same one out again later. The
// scratch keeps ownership, and the result must not be relied on after the next Make, which begins
// with Clear.
LayoutObject* LayoutObjectScratch::Make(const LayoutObjectKind* inKind)
{
	Clear();
	if (!inKind)
		return nullptr;
	// The index is the distance from the table's first row, so inKind must point into
	// kLayoutObjectKinds itself; the address of a copy would give a meaningless index.
	const size_t index = size_t(inKind - kLayoutObjectKinds.data());
	assert(index < fObjects.size());
	std::unique_ptr<LayoutObject>& slot = fObjects[index];
	if (!slot)
		slot = NewLayoutObjectOfKind(inKind);
	fObject = slot.get();
	return fObject;
}

std::unique_ptr<LayoutObject> NewLayoutObjectForRecordType(uint8_t inType)
{
	// 0 marks a type without a chunk, such as 7 or 8, and gives null instead of an object.
	int32_t id = ChunkIDOfRecordType(inType);
	return id ? NewLayoutObjectForChunk(id) : nullptr;
}
