#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutRecordNames.h"

#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/text/MacText.h"

#include <cstring>

using namespace ulmo;

namespace {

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

// A one-byte format whose character lies outside 32..100 and 132..255 is an older coded one.
bool IsLegacyCodedFormat(const uint8_t* inText, size_t inLength)
{
	return inLength == 1 && !((inText[0] >= 32 && inText[0] <= 100) || inText[0] >= 132);
}

} // namespace

int32_t EditableObject::ReadIFF(IFFContext& ioContext)
{
	int32_t err = LayoutObject::ReadIFF(ioContext);
	if (err != 0)
		return err;
	const std::span<const uint8_t> bytes = ChunkBytes();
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

int32_t EditableObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	CommonPart common;
	if (!ReadCommonPartInPlace(inChunk, common))
		return kCompileThroughObject;
	// The placeholder of an unnamed object with the method (BuildRuntimeRecord).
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
	if (inOffset > 0 && inOffset < inKept.size())
		ioData.insert(ioData.end(), inKept.begin() + ptrdiff_t(inOffset), inKept.end());
}

int32_t EditableObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	int32_t err = 0;
	if (fEntryControlChunk.fID != 0) {
		err = WriteChunk(ioContext, fEntryControlChunk.fID, int32_t(fEntryControlChunk.fData.size()), fEntryControlChunk.fData.data());
	} else if (fEntryControl || !fDefaultValue.IsEmpty() || !fEntryFilter.IsEmpty()) {
		const std::vector<uint8_t> entry = MakeEntryControlChunk(fEntryControl, fDefaultValue, fEntryFilter);
		err = WriteChunk(ioContext, MakeIFFID("SATT"), int32_t(entry.size()), entry.data());
	}
	if (err != 0)
		return err;
	std::vector<uint8_t> kept = MakeChunkBytes();
	std::vector<uint8_t> data(kept.begin(), kept.begin() + std::min(kept.size(), kCommonHeaderSize));
	data.resize(kCommonHeaderSize);
	data[8] = fEntryFlagA;
	data[9] = fEntryFlagB;
	PutWordAt(data, 10, fChunkWord);
	PutWordAt(data, 12, fTipNumber);
	PutWordAt(data, 14, int16_t(fMethodNumber));
	// The format as the stored form's string flags say: UTF-8, else the legacy characters.
	std::string format = fDisplayFormat;
	if (!HasCodedDisplayFormat() && !IsLegacyCodedFormat(reinterpret_cast<const uint8_t*>(format.data()), format.size()) && !(GetStringFlags() & 8)) {
		VString text;
		text.FromUTF8(format);
		uBYTE pascal[256] = {};
		CopyStringToPascal(text, pascal, sizeof(pascal));
		format.assign(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
	}
	data.push_back(uint8_t(format.size()));
	data.insert(data.end(), format.begin(), format.end());
	if (data.size() & 1)
		data.push_back(0);
	AppendKindBody(data, kept, fCommonLength);
	err = WriteChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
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
	while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80)
		--length;
	fDisplayFormat = text.substr(0, length);
}

MemHandle EditableObject::BuildRuntimeRecord() const
{
	MemHandle h = LayoutObject::BuildRuntimeRecord();
	if (h)
	{
		ObjectDescriptionRecord* record = &NewObjectRecordFields(h);
		record->fMethodReference = fMethodNumber;
		if (fEntryControl && !record->fEntryControl)
			record->fEntryControl = DuplicateEntryControlHandle(fEntryControl);
	}
	return h;
}
