#include "forms/layout/VarObject.h"

#include "database/access/NamedSets.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "runtime/text/MacText.h"

#include <cstring>
#include <iterator>

using namespace ulmo;

void VarObject::ResetForChunk()
{
	EditableObject::ResetForChunk();
	fVariable.ClearKeepingSharedBuffer();
	fKind = 0;
	fAction = 0;
	fOptionB = 0;
	fPainterVariant = 0;
	fEvents.Clear();
	fPackedFlags = 0;
	fVerticalBar = 0;
	fOldTip = 0;
	fTransparent = 0;
	fValue = 0;
	fBarsHidden = 0;
	fHorizontalBar = 0;
	std::memset(fBytes, 0, sizeof fBytes);
	fHasValueType = false;
	fValueType = 0;
	fFlag527 = 0;
	fMethod = 0;
	std::memset(fPropertyBytes, 0, sizeof fPropertyBytes);
	fAutoDrop = 0;
	fAutoDrag = 0;
	fRest.clear();
}

int32_t VarObject::ReadKindBody(std::span<const uint8_t> inBytes, size_t inOffset, bool inSwap)
{
	LayoutKindBytesReader in{ inBytes, inOffset, inSwap };
	fRest.clear();
	uint8_t padded = 0;
	if (!in.Byte(padded) || padded < 1 || in.Left() < padded)
		return kIFFChunkTooShort;
	const uint8_t length = inBytes[in.fAt];
	if (length + 1 > padded)
		return kIFFChunkTooShort;
	(void)TakeLayoutText(GetDocument() ? GetDocument()->GetTextCache() : nullptr, LayoutTextCache::Encoding::kMac, inBytes.data() + in.fAt + 1, length, fVariable);
	in.fAt += padded;
	// The kind, the action, the scope and three option bytes (B kept), a reserved long and the
	// modifiers word: read where they lie once they are known to be there.
	constexpr size_t kKindBlock = 4 + 4 + 4 + 4 + 2;
	if (in.Left() < kKindBlock)
		return kIFFChunkTooShort;
	fKind = int32_t(in.LongAt(in.fAt));
	fAction = int32_t(in.LongAt(in.fAt + 4));
	const uint8_t scope = inBytes[in.fAt + 8];
	fOptionB = inBytes[in.fAt + 10];
	in.fAt += kKindBlock;
	// A variable stored without its scope prefix takes the one in force (written back with it).
	if (scope != 0)
		InsertVariablePrefix(fVariable);
	auto done = [&] { return in.Left() == 0; };
	if (done())
		return 0;
	if (in.Left() < 6)
		return kIFFChunkTooShort;
	SetLookCodeNormalized(int32_t(in.LongAt(in.fAt)));
	fPainterVariant = in.WordAt(in.fAt + 4);
	in.fAt += 6;
	if (done())
		return 0;
	std::span<const uint8_t> name;
	if (!in.NameBytes(name))
		return kIFFChunkTooShort;
	SetNameBytes(name, (GetStringFlags() & 1) != 0);
	if (done())
		return 0;
	uint8_t flags = 0, marker = 0, level = 0;
	if (!in.Long(fEvents.fWords[0]) || !in.Byte(fPackedFlags) || !in.Byte(flags) || !in.Byte(fVerticalBar) || !in.Long(fOldTip) || !in.Byte(fTransparent) || !in.Long(fValue)
		|| !in.Byte(fBarsHidden) || !in.Byte(marker) || !in.Byte(fHorizontalBar) || !in.Byte(level))
		return kIFFChunkTooShort;
	SetResizingOptions(flags);
	SetLayer(level);
	if (fValue == -2)
		fValue = 0;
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
	uint8_t byte466 = 0, byte180 = 0;
	if (!in.Byte(byte466) || !in.Byte(fBytes[0]) || !in.Byte(byte180) || !in.Byte(fBytes[1]) || !in.Byte(fBytes[2]) || !in.Byte(fBytes[3]))
		return kIFFChunkTooShort;
	uint8_t layout[3];
	GetLayoutBytes(layout);
	layout[0] = byte466;
	layout[1] = byte180;
	SetLayoutBytes(layout);
	if (done())
		return 0;
	if (!in.Byte(fValueType) || !in.Byte(fFlag527))
		return kIFFChunkTooShort;
	fHasValueType = true;
	if (done())
		return 0;
	uint8_t ignored = 0;
	if (!in.Long(fMethod) || !in.Byte(fPropertyBytes[0]) || !in.Byte(fPropertyBytes[1]) || !in.Byte(fAutoDrop) || !in.Byte(ignored) || !in.Byte(fAutoDrag))
		return kIFFChunkTooShort;
	fRest.assign(inBytes.begin() + ptrdiff_t(in.fAt), inBytes.end());
	return 0;
}

void VarObject::AppendKindBody(std::vector<uint8_t>& ioData, const std::vector<uint8_t>&, size_t) const
{
	uBYTE pascal[256] = {};
	CopyStringToPascal(fVariable, pascal, sizeof(pascal));
	// The length of the string with its length byte, plus one, at least 8.
	const uint8_t padded = uint8_t(std::max<int>(8, pascal[0] + 2));
	ioData.push_back(padded);
	ioData.insert(ioData.end(), pascal, pascal + pascal[0] + 1);
	ioData.insert(ioData.end(), size_t(padded - pascal[0] - 1), 0);
	AppendKindLong(ioData, uint32_t(fKind));
	AppendKindLong(ioData, uint32_t(fAction));
	for (uint8_t byte : { uint8_t(0), uint8_t(0), fOptionB, uint8_t(0) })
		ioData.push_back(byte);
	AppendKindLong(ioData, 0);
	AppendKindWord(ioData, 0);
	AppendKindLong(ioData, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(ioData, fPainterVariant);
	WriteNameIFF(ioData);
	AppendKindLong(ioData, fEvents.fWords[0]);
	for (uint8_t byte : { fPackedFlags, GetResizingOptions(), fVerticalBar })
		ioData.push_back(byte);
	AppendKindLong(ioData, fOldTip);
	ioData.push_back(fTransparent);
	AppendKindLong(ioData, uint32_t(fValue));
	for (uint8_t byte : { fBarsHidden, uint8_t(1), fHorizontalBar, GetLayer() })
		ioData.push_back(byte);
	AppendKindLong(ioData, 8);
	AppendKindLong(ioData, fEvents.fWords[0]);
	AppendKindLong(ioData, fEvents.fWords[1]);
	uint8_t layout[3];
	GetLayoutBytes(layout);
	for (uint8_t byte : { layout[0], fBytes[0], layout[1], fBytes[1], fBytes[2], fBytes[3], fValueType, fFlag527 })
		ioData.push_back(byte);
	AppendKindLong(ioData, uint32_t(fMethod));
	for (uint8_t byte : { fPropertyBytes[0], fPropertyBytes[1], fAutoDrop, uint8_t(0), fAutoDrag })
		ioData.push_back(byte);
	ioData.insert(ioData.end(), fRest.begin(), fRest.end());
}

MemHandle VarObject::BuildRuntimeRecord() const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	CopyNameToRecord(h);
	record.fRect = GetRect();
	record.fSizing = GetResizingOptions();
	record.fObjectType = uint8_t(fKind);
	record.fValueKind = fValueType;
	record.fEvents = fEvents;
	record.fMethodReference = fMethod != 0 ? fMethod : GetMethodNumber();
	record.fPainterLook = GetLookCode();
	record.fBorder = fPainterVariant;
	record.fParts->fVariableName = fVariable;
	record.fParts->fDrawingSpec = MakeRecordPart<VLayoutObjectDrawingSpec>(h);
	record.fParts->fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(h, GetFontSpec());
	return h;
}

int16_t VarObject::TypeCodeOfVariableKind(int32_t inKind)
{
	static const int16_t kTypeCodes[] = {
		13, 13, 14, 22, 20, 28, 25, 16, 17, 24, 35, 100, 33, 34, 32, 0, 31, 29, 15, 21,
		23, 28, 19, 26, 30, 27, 28, 18, 14, 36, 38, 0, 40
	};
	if (inKind >= 0 && inKind < int32_t(std::size(kTypeCodes)))
		return kTypeCodes[inKind];
	return inKind == 39 ? 42 : 0;
}
