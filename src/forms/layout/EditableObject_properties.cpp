// The properties of editable objects by number; the layout object base answers the rest.

#include "forms/layout/EditableObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using namespace ulmo;

void EditableObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 170:
	case 202:
	case 242:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = GetDisplayFormatText();
		return;
	case 260:
		// Stored inverted.
		outValue = VLayoutPropertyValue::Long(fEntryFlagB == 0 ? 1 : 0);
		return;
	default:
		LayoutObject::GetProperty(inNumber, outValue);
	}
}

bool EditableObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	switch (inNumber) {
	case 170:
	case 202:
	case 242:
		SetDisplayFormatText(ioValue.fString);
		outRefresh = true;
		TouchDocument();
		return true;
	case 260:
		fEntryFlagB = ioValue.fLong != 0 ? 0 : 1;
		TouchDocument();
		return true;
	default:
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}

namespace {

std::vector<VString> SplitSubFormats(const VString& inFormat)
{
	std::vector<VString> elements(1);
	for (VIndex i = 0; i < inFormat.GetLength(); ++i) {
		if (inFormat[i] == ';')
			elements.emplace_back();
		else
			elements.back().AppendUniChar(inFormat[i]);
	}
	return elements;
}

} // namespace

VString EditableObject::GetSubFormat(int32_t inIndex) const
{
	std::vector<VString> elements = SplitSubFormats(GetDisplayFormatText());
	if (inIndex < 1 || size_t(inIndex) > elements.size())
		return VString();
	return elements[size_t(inIndex - 1)];
}

int32_t EditableObject::GetSubFormatNumber(int32_t inIndex) const
{
	return int32_t(std::strtol(GetSubFormat(inIndex).ToUTF8().c_str(), nullptr, 10));
}

int32_t EditableObject::CountSubFormats() const
{
	return int32_t(SplitSubFormats(GetDisplayFormatText()).size());
}

void EditableObject::SetSubFormat(const VString& inText, int32_t inIndex, int32_t inMaxCount, const VString& inFiller)
{
	if (inIndex < 1)
		return;
	std::vector<VString> elements = SplitSubFormats(GetDisplayFormatText());
	size_t count = size_t(std::max(inIndex, std::min(inMaxCount, int32_t(elements.size()))));
	elements.resize(count);
	elements[size_t(inIndex - 1)] = inText;
	VString format;
	for (size_t i = 0; i < count; ++i) {
		if (i > 0)
			format.AppendUniChar(';');
		format.AppendString(elements[i].IsEmpty() ? inFiller : elements[i]);
	}
	SetDisplayFormatText(format);
}

void EditableObject::SetSubFormatNumber(int32_t inNumber, int32_t inIndex, int32_t inMaxCount, bool inEmptyFiller)
{
	VString text;
	text.AppendLong(inNumber);
	SetSubFormat(text, inIndex, inMaxCount, inEmptyFiller ? VString() : VString("0"));
}

void EditableObject::GetDisplayFormatBytes(uint8_t outBytes[256]) const
{
	std::memset(outBytes, 0, 256);
	size_t length = std::min<size_t>(fDisplayFormat.size(), 255);
	outBytes[0] = uint8_t(length);
	std::memcpy(outBytes + 1, fDisplayFormat.data(), length);
}

void EditableObject::SetDisplayFormatBytes(const uint8_t inBytes[256])
{
	fDisplayFormat.assign(reinterpret_cast<const char*>(inBytes + 1), inBytes[0]);
}

int32_t EditableObject::ReadIFFString(IFFContext& ioContext, VString& outString)
{
	int32_t length = 0;
	int32_t err = IFFReadLongs(ioContext, &length, 4);
	if (err != 0)
		return err;
	outString.Clear();
	if (length == -1) {
		outString.SetNull(true);
		return 0;
	}
	// The characters and their closing zero must lie in the chunk.
	if (length < 0 || int64_t(length) * 2 + 2 > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	std::vector<uint16_t> characters;
	try {
		characters.resize(size_t(length) + 1);
	} catch (const std::bad_alloc&) {
		return kIFFClientError;
	}
	err = IFFReadWords(ioContext, characters.data(), (length + 1) * 2);
	if (err != 0)
		return err;
	for (int32_t i = 0; i < length; ++i)
		outString.AppendUniChar(UniChar(characters[size_t(i)]));
	return 0;
}

int32_t EditableObject::WriteIFFString(IFFContext& ioContext, const VString& inString)
{
	int32_t length = inString.IsNull() ? -1 : int32_t(inString.GetLength());
	int32_t err = IFFWriteBytes(ioContext, &length, 4);
	if (err != 0 || length < 0)
		return err;
	std::vector<uint16_t> characters(size_t(length) + 1, 0);
	for (int32_t i = 0; i < length; ++i)
		characters[size_t(i)] = uint16_t(inString[i]);
	return IFFWriteBytes(ioContext, characters.data(), (length + 1) * 2);
}

void EditableObject::SetTipRef(VTipRef* inTip)
{
	fTip = inTip ? ulmo::VRefPtr<VTipRef>(inTip) : NewTipRef(0);
	fTipNumber = int16_t(std::clamp(fTip->GetNumber(), 0, 32767));
}

VRefPtr<VTipRef> NewTipRef(int32_t inNumber)
{
	// Its first reference is never released: shared by every object without a tip.
	static VTipRef* sEmpty = new VTipRef(0, 0, 0, VString());
	if (inNumber == 0)
		return VRefPtr<VTipRef>(sEmpty);
	VRefPtr<VTipRef> tip;
	tip.Adopt(new VTipRef(inNumber, 0, 0, VString()));
	return tip;
}
