/*
 * Reads and writes the chunk of an object that shows or enters a value, and carries its settings
 * into run-time records. ReadIFF takes the fixed header and the display format, notes in
 * fCommonLength where they end, and hands the rest to ReadKindBody; WriteIFF rebuilds the header
 * and format from the members and uses that same offset to find the kept bytes of the kind. The
 * stored members of fields and variables go through paired Read and Append helpers, whose order
 * must stay identical. Older binary records end in ReadBinaryEnd.
 */
#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutRecordNames.h"

#include "forms/layout/LayoutObjectUtilities.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/text/MacText.h"

#include <cstring>

using namespace ulmo;

namespace {

// The offset is not checked, so the caller must know that two bytes are there. Bytes 01 02 give
// 0x0201, or 0x0102 when swapped.
int16_t WordAt(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap)
{
	const uint8_t* p = inBytes.data() + inOffset;
	return inSwap ? int16_t((p[0] << 8) | p[1]) : int16_t(p[0] | (p[1] << 8));
}

void PutWordAt(std::vector<uint8_t>& ioBytes, size_t inOffset, int16_t inValue)
{
	ioBytes[inOffset] = uint8_t(uint16_t(inValue) & 0xFF);
	ioBytes[inOffset + 1] = uint8_t(uint16_t(inValue) >> 8);
}

} // namespace

int32_t EditableObject::ReadIFF(IFFContext& ioContext)
{
	int32_t err = LayoutObject::ReadIFF(ioContext);
	if (err != 0)
		return err;
	const std::span<const uint8_t> bytes = ChunkBytes();
	// The extra byte is the display format's length byte, which is present even for an empty
	// format.
	if (bytes.size() < kCommonHeaderSize + 1)
		return kIFFChunkTooShort;
	bool swap = IsForeignOrder();
	// The two flag bytes are taken in stored order, even when words are swapped.
	fEntryFlagA = bytes[8];
	fEntryFlagB = bytes[9];
	fChunkWord = WordAt(bytes, 10, swap);
	fTipNumber = WordAt(bytes, 12, swap);
	fMethodNumber = WordAt(bytes, 14, swap);
	err = ReadDisplayFormat(bytes, kCommonHeaderSize, fCommonLength);
	if (err != 0)
		return err;
	return ReadKindBody(bytes, fCommonLength, swap);
}

// Makes the record without creating the object. Whatever ReadCommonPartInPlace declines, such as a
// waiting "SATT" chunk or a format cut short, goes back to the object's own reader; outRecord is
// set only on success.
int32_t EditableObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	CommonPart common;
	if (!ReadCommonPartInPlace(inChunk, common))
		return kCompileThroughObject;
	// The placeholder of an unnamed object with the method (BuildRuntimeObject).
	MemHandle h = NewNamedRecordFromChunk(kRecordKindShape, {}, inKind, inChunk);
	if (!h)
		return -36;
	FillPlaceholderRecord(h, common.fRect);
	NewObjectRecordFields(h).fMethodReference = common.fMethodNumber;
	outRecord = h;
	return 0;
}

void EditableObject::AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>& inKept, size_t inOffset) const
{
	// Offset 0 means that no common part was read, so there are no kind bytes to carry over.
	if (inOffset > 0 && inOffset < inKept.size())
		ioData.insert(ioData.end(), inKept.begin() + ptrdiff_t(inOffset), inKept.end());
}

const VLayoutObjectDrawingSpec& EditableObject::AutomaticDrawing()
{
	static const VLayoutObjectDrawingSpec sDrawing = [] {
		VLayoutObjectDrawingSpec drawing;
		drawing.SetLineColor(VQzColor(kColorCodeAutomaticForeground, kRGBABlack));
		drawing.SetFillColor(VQzColor(kColorCodeAutomaticBackground, kRGBAWhite));
		return drawing;
	}();
	return sDrawing;
}

void EditableObject::TakeReadingState(const LayoutSpecReader& inSpecs)
{
	inSpecs.fDrawing.GetDrawingSpec(fDrawing, false);
}

int32_t EditableObject::WriteStateChunks(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	const int32_t err = WriteFontSpecChunk(ioSpecs, false, fFont, ioContext, nullptr);
	return err != 0 ? err : WriteDrawingSpecChunk(ioSpecs, false, fDrawing, ioContext);
}

int32_t EditableObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	// The state and entry control chunks go out before the object's own chunk, because a reader
	// applies them to the object that follows.
	int32_t err = WriteStateChunks(ioContext, ioSpecs);
	if (err != 0)
		return err;
	// A kept chunk is written back byte for byte. Otherwise one is made only when there is
	// something to hold, and a filter alone does not count when the kind stores it itself.
	if (fEntryControlChunk.fID != 0) {
		err = IFFPutChunk(ioContext, fEntryControlChunk.fID, int32_t(fEntryControlChunk.fData.size()), fEntryControlChunk.fData.data());
	} else if (fEntryControl || !fDefaultValue.IsEmpty() || (!fEntryFilter.IsEmpty() && !StoresEntryFilterInChunk())) {
		const std::vector<uint8_t> entry = MakeEntryControlChunk(fEntryControl, fDefaultValue, fEntryFilter);
		err = IFFPutChunk(ioContext, MakeIFFID("SATT"), int32_t(entry.size()), entry.data());
	}
	if (err != 0)
		return err;
	std::vector<uint8_t> kept = MakeChunkBytes();
	// The rectangle comes from these first bytes; a shorter chunk is filled with zeros to 16 bytes
	// before the members are put over bytes 8 to 15.
	std::vector<uint8_t> data(kept.begin(), kept.begin() + std::min(kept.size(), kCommonHeaderSize));
	data.resize(kCommonHeaderSize);
	data[8] = fEntryFlagA;
	data[9] = fEntryFlagB;
	PutWordAt(data, 10, fChunkWord);
	PutWordAt(data, 12, fTipNumber);
	PutWordAt(data, 14, int16_t(fMethodNumber));
	// The format as the stored form's string flags say: UTF-8, else the legacy characters.
	std::string format = fDisplayFormat;
	// A coded format must keep its exact bytes, so only text is converted, and only while string
	// flag 8 is clear.
	if (IsTextualPascalFormat(reinterpret_cast<const uint8_t*>(format.data()), format.size()) && !(GetStringFlags() & 8)) {
		VString text;
		text.FromUTF8(format);
		uBYTE pascal[256] = {};
		CopyStringToPascal(text, pascal, sizeof(pascal));
		format.assign(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
	}
	data.push_back(uint8_t(format.size()));
	data.insert(data.end(), format.begin(), format.end());
	// Keeps the kind's bytes at an even offset, as FindDisplayFormatEnd expects: a 4-byte format
	// ends at 21 and is padded to 22, a 3-byte one ends at 20 already.
	if (data.size() & 1)
		data.push_back(0);
	// fCommonLength is an offset into the kept bytes, not into data, whose format may have changed
	// length since reading.
	AppendKindBody(data, kept, fCommonLength);
	err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

VString EditableObject::GetDisplayFormatText() const
{
	VString text;
	if (!HasCodedDisplayFormat())
		text.FromUTF8(fDisplayFormat);
	return text;
}

void EditableObject::SetDisplayFormatText(const VString& inText)
{
	std::string text = inText.ToUTF8();
	size_t length = std::min<size_t>(text.size(), 255);
	// Steps back while the first byte cut off is a UTF-8 continuation byte. With 254 ASCII
	// characters and a two-byte one, the cut at 255 would split the last, so 254 bytes remain.
	while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80)
		--length;
	fDisplayFormat = text.substr(0, length);
}

MemHandle EditableObject::BuildRuntimeObject() const
{
	MemHandle h = LayoutObject::BuildRuntimeObject();
	if (h)
	{
		ObjectDescriptionRecord* record = &NewObjectRecordFields(h);
		record->fMethodReference = fMethodNumber;
		// The record gets its own duplicate, and only when the base has not already given it an
		// entry control.
		if (fEntryControl && !record->fEntryControl)
			record->fEntryControl = DuplicateEntryControlHandle(fEntryControl);
	}
	return h;
}

int32_t EditableObject::ReadTipToByte562(LayoutKindBytesReader& ioIn)
{
	int16_t tip = 0;
	if (!ioIn.Word(tip))
		return kIFFChunkTooShort;
	if (tip == -1) {
		int16_t count = 0;
		// The count is taken as unsigned and compared with the units left before the vector is
		// made, so the reads in the loop below cannot run out.
		if (!ioIn.Word(count) || size_t(uint16_t(count)) > ioIn.Left() / 2)
			return kIFFChunkTooShort;
		std::vector<UniChar> units(static_cast<size_t>(uint16_t(count)));
		for (UniChar& unit : units) {
			int16_t value = 0;
			(void)ioIn.Word(value);
			unit = UniChar(uint16_t(value));
		}
		fTip = VRefPtr<VTipRef>(new VTipRef(-1, 0, 0, VString(units.data(), VIndex(units.size()))), false);
	} else {
		// A positive number is looked up, a negative one other than -1 is kept with an empty text
		// so that it can be written back, and 0 means no tip.
		fTip = tip > 0 ? NewTipRef(tip) : tip < 0 ? VRefPtr<VTipRef>(new VTipRef(tip, 0, 0, VString()), false) : nullptr;
	}
	// A chunk may end between groups of members, and those after that point keep their values;
	// ending inside a group is an error.
	auto done = [&] { return ioIn.Left() == 0; };
	if (done())
		return 0;
	if (!ioIn.Byte(fChoice542) || !ioIn.Byte(fChoice543) || !ioIn.Byte(fEnterableCopy))
		return kIFFChunkTooShort;
	if (done())
		return 0;
	// The filter of a "SATT" chunk stands unless this one holds one.
	VString filter;
	int32_t err = ReadIFFUnicodeString(ioIn, filter);
	if (err != 0)
		return err;
	if (fEntryFilter.IsEmpty() || !filter.IsEmpty())
		fEntryFilter = filter;
	if (done())
		return 0;
	if ((err = ReadIFFUnicodeString(ioIn, fSecondString)) != 0)
		return err;
	if (done())
		return 0;
	// 559, 558 and 560 are further flags 4 to 6.
	if (!ioIn.Byte(fFurtherFlags[4]) || !ioIn.Byte(fFurtherFlags[5]) || !ioIn.Byte(fFurtherFlags[6]) || !ioIn.Byte(fByte562))
		return kIFFChunkTooShort;
	return 0;
}

// Writes each member ReadTipToByte562 reads, in the same order, without stopping early. Tip text
// is cut to 0x7FFF units so that the count stays positive in its word.
void EditableObject::AppendTipToByte562(std::vector<uint8_t>& ioData) const
{
	const int32_t tip = fTip ? fTip->GetNumber() : 0;
	AppendKindWord(ioData, int16_t(tip));
	if (tip == -1) {
		const VString& text = fTip->GetTipText();
		const VIndex count = std::min<VIndex>(text.GetLength(), 0x7FFF);
		AppendKindWord(ioData, int16_t(count));
		for (VIndex i = 0; i < count; ++i)
			AppendKindWord(ioData, int16_t(text[i]));
	}
	for (uint8_t byte : { fChoice542, fChoice543, fEnterableCopy })
		ioData.push_back(byte);
	WriteIFFUnicodeString(ioData, fEntryFilter, true);
	WriteIFFUnicodeString(ioData, fSecondString, true);
	for (uint8_t byte : { fFurtherFlags[4], fFurtherFlags[5], fFurtherFlags[6], fByte562 })
		ioData.push_back(byte);
}

// The rotation is required; the string and the last byte may be absent, but a later member cannot
// be stored without the earlier ones.
int32_t EditableObject::ReadRotationToLastByte(LayoutKindBytesReader& ioIn)
{
	int16_t rotation = 0;
	if (!ioIn.Word(rotation))
		return kIFFChunkTooShort;
	// Quarter turns only.
	fRotation = rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;
	if (ioIn.Left() == 0)
		return 0;
	const int32_t err = ReadIFFUnicodeString(ioIn, fThirdString);
	if (err != 0)
		return err;
	if (ioIn.Left() == 0)
		return 0;
	uint8_t last = 0;
	if (!ioIn.Byte(last))
		return kIFFChunkTooShort;
	SetLastByte(last);
	return 0;
}

void EditableObject::AppendRotationToLastByte(std::vector<uint8_t>& ioData) const
{
	AppendKindWord(ioData, fRotation);
	WriteIFFUnicodeString(ioData, fThirdString, true);
	ioData.push_back(fLastByte);
}

void EditableObject::FillLaterMembersRecord(MemHandle ioRecord) const
{
	ObjectDescriptionRecord& record = NewObjectRecordFields(ioRecord);
	// A tip with neither a positive number nor a text has nothing to show and is left out of the
	// record.
	if (fTip && (fTip->GetNumber() > 0 || !fTip->GetTipText().IsEmpty()))
		record.fParts->SetTip(fTip);
	if (!fEntryFilter.IsEmpty())
		record.fParts->SetEntryFilter(fEntryFilter);
	if (!fDefaultValue.IsEmpty())
		record.fParts->SetDefaultValue(fDefaultValue);
	record.fTextAngle = fRotation;
}

int32_t EditableObject::ReadBinaryEnd(const uint8_t* inData, int32_t inSize, int32_t inAt)
{
	if (inSize < 0 || inAt < 0 || inAt >= inSize)
		return -1;
	const std::span<const uint8_t> bytes(inData, size_t(inSize));
	size_t at = 0;
	if (ReadDisplayFormat(bytes, size_t(inAt), at) != 0)
		return -1;
	// The tip number and the entry properties' word.
	if (at + 4 > bytes.size())
		return -1;
	const int16_t tip = BinaryWord(bytes.data() + at, IsForeignOrder());
	// Only zero or not matters, so the two bytes are tested without regard to their order.
	const bool hasEntry = (bytes[at + 2] | bytes[at + 3]) != 0;
	at += 4;
	fTip = tip > 0 ? NewTipRef(tip) : nullptr;
	if (!hasEntry)
		return int32_t(at);
	if (at + kStoredEntryPropertiesSize + 1 > bytes.size())
		return -1;
	const size_t filterLength = bytes[at + kStoredEntryPropertiesSize];
	const size_t filterAt = at + kStoredEntryPropertiesSize + 1;
	// Rounds the end up to an even offset: a filter at 90 ends at 94 whether it has 3 or 4 bytes.
	const size_t end = (filterAt + filterLength + 1) & ~size_t(1);
	// The size is tested first, so no entry properties are copied from a record whose filter runs
	// past its end.
	if (end > bytes.size() || !CopyEntryProperties(*this, StoredEntryPropertiesInProgramOrder(bytes.data() + at, IsForeignOrder()).data()))
		return -1;
	fEntryFilter.Clear();
	CopyMacTextToString(bytes.data() + filterAt, int32_t(filterLength), fEntryFilter);
	return int32_t(end);
}

void EditableObject::SetLegacyFont(uint16_t inFontNumber, uint16_t inFace, uint16_t inSize)
{
	LegacyFontRecord font;
	font.fFontNumber = inFontNumber;
	font.fFace = inFace;
	font.fSize = inSize;
	SetFontSpecFromLegacyRecord(fFont, font);
}
