#include "forms/layout/FieldObject.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <cstring>

using namespace ulmo;

namespace {

// The mask a field gets from the older event flag of its identification block.
constexpr uint32_t kFieldEventsWithFlag = 0x9801F0;
constexpr uint32_t kFieldEventsWithoutFlag = 0x9801FA;

} // namespace

void FieldObject::ResetForChunk()
{
	EditableObject::ResetForChunk();
	fField = 0;
	fTable = 0;
	fOldEventFlag = 0;
	fReference = 0;
	fEvents.Clear();
	fPackedFlags = 0;
	fVerticalBar = 0;
	fOldTip = 0;
	fTransparent = 0;
	fValue = 0;
	fHorizontalBar = 0;
	std::memset(fBytes, 0, sizeof fBytes);
	fMethod = 0;
	std::memset(fPropertyBytes, 0, sizeof fPropertyBytes);
	fAutoDrop = 0;
	fAutoDrag = 0;
	fRest.clear();
}

int32_t FieldObject::ReadKindBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap)
{
	LayoutKindBytesReader in{ inBytes, inOffset, inSwap };
	fRest.clear();
	// The identification block, then the painter and border: each read where it lies once it is
	// known to be there.
	if (in.Left() < 6)
		return kIFFChunkTooShort;
	fField = in.WordAt(in.fAt);
	fTable = in.WordAt(in.fAt + 2);
	fOldEventFlag = inBytes[in.fAt + 4];
	fReference = inBytes[in.fAt + 5];
	in.fAt += 6;
	fEvents.fWords[0] = fOldEventFlag ? kFieldEventsWithFlag : kFieldEventsWithoutFlag;
	fEvents.fWords[1] = 0;
	// Each member after the identification block only while the chunk has data left.
	auto done = [&] { return in.Left() == 0; };
	if (done())
		return 0;
	if (in.Left() < 6)
		return kIFFChunkTooShort;
	SetLookCodeNormalized(int32_t(in.LongAt(in.fAt)));
	SetBorderStyle(in.WordAt(in.fAt + 4));
	in.fAt += 6;
	if (done())
		return 0;
	std::span<const uint8_t> name;
	if (!in.NameBytes(name))
		return kIFFChunkTooShort;
	SetNameBytes(name, (GetStringFlags() & 1) != 0);
	uint8_t flags = 0, level = 0;
	uint32_t value = 0;
	if (done())
		return 0;
	// The entry flags byte follows the first event word.
	size_t entryFlagsAt = in.fAt + 4;
	if (!in.Long(fEvents.fWords[0]) || !in.Byte(fPackedFlags) || !in.Byte(flags) || !in.Byte(fVerticalBar) || !in.Long(fOldTip) || !in.Byte(fTransparent) || !in.Long(value)
		|| !in.Byte(fHorizontalBar) || !in.Byte(level))
		return done() ? 0 : kIFFChunkTooShort;
	ReadEntryFlagsByte(inBytes, entryFlagsAt);
	SetResizingOptions(flags);
	SetLayer(level);
	fValue = int32_t(value) == -2 ? 0 : int32_t(value);
	if (done())
		return 0;
	uint32_t maskLength = 0;
	if (!in.Long(maskLength) || maskLength > in.Left())
		return kIFFChunkTooShort;
	const size_t maskEnd = in.fAt + maskLength;
	if (maskLength >= 8) {
		(void)in.Long(fEvents.fWords[0]);
		(void)in.Long(fEvents.fWords[1]);
	}
	in.fAt = maskEnd;
	if (done())
		return 0;
	for (uint8_t& byte : fBytes) {
		if (!in.Byte(byte))
			return kIFFChunkTooShort;
	}
	uint8_t bytes[3] = { fBytes[0], fBytes[1], fBytes[2] };
	// The layout part keeps 466, 180 and 590; the third stored byte is the extra one.
	uint8_t layout[3];
	GetLayoutBytes(layout);
	layout[0] = bytes[0];
	layout[1] = bytes[1];
	SetLayoutBytes(layout);
	if (done())
		return 0;
	uint32_t method = 0;
	uint8_t ignored = 0;
	if (!in.Long(method) || !in.Byte(fPropertyBytes[0]) || !in.Byte(fPropertyBytes[1]) || !in.Byte(fAutoDrop) || !in.Byte(ignored) || !in.Byte(fAutoDrag))
		return kIFFChunkTooShort;
	fMethod = int32_t(method);
	fRest.assign(inBytes.begin() + ptrdiff_t(in.fAt), inBytes.end());
	return 0;
}

void FieldObject::AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>&, size_t) const
{
	AppendKindWord(ioData, fField);
	AppendKindWord(ioData, fTable);
	ioData.push_back(0);
	ioData.push_back(fReference);
	AppendKindLong(ioData, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(ioData, int16_t(GetBorderStyle()));
	WriteNameIFF(ioData);
	AppendKindLong(ioData, fEvents.fWords[0]);
	ioData.push_back(uint8_t((fPackedFlags & 0xE0) | GetEntryFlagsByte()));
	ioData.push_back(GetResizingOptions());
	ioData.push_back(fVerticalBar);
	AppendKindLong(ioData, fOldTip);
	ioData.push_back(fTransparent);
	AppendKindLong(ioData, uint32_t(fValue));
	ioData.push_back(fHorizontalBar);
	ioData.push_back(GetLayer());
	AppendKindLong(ioData, 8);
	AppendKindLong(ioData, fEvents.fWords[0]);
	AppendKindLong(ioData, fEvents.fWords[1]);
	uint8_t layout[3];
	GetLayoutBytes(layout);
	ioData.push_back(layout[0]);
	ioData.push_back(layout[1]);
	ioData.insert(ioData.end(), fBytes + 2, fBytes + 6);
	AppendKindLong(ioData, uint32_t(fMethod));
	ioData.push_back(fPropertyBytes[0]);
	ioData.push_back(fPropertyBytes[1]);
	ioData.push_back(fAutoDrop);
	ioData.push_back(0);
	ioData.push_back(fAutoDrag);
	ioData.insert(ioData.end(), fRest.begin(), fRest.end());
}

MemHandle FieldObject::BuildRuntimeRecord() const
{
	MemHandle h = EditableObject::BuildRuntimeRecord();
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fEvents = fEvents;
	if (fMethod != 0)
		record.fMethodReference = fMethod;
	return h;
}
