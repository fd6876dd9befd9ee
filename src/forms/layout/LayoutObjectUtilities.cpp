#include "forms/layout/LayoutObjectUtilities.h"

#include "database/application/VQzDatabase.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/LegacyColors.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VFrame.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/formats/NumberText.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "values/LanguageConversions.h"
#include "widgets/painters/VPictureData_Animator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using namespace ulmo;

void EventMaskToText(const EventSet& inEvents, VString& outText)
{
	outText.Clear();
	for (int bit = 0; bit < 64; ++bit)
		outText.AppendUniChar(((inEvents.fWords[bit / 32] >> (bit % 32)) & 1) ? '1' : '0');
}

void TextToEventMask(const VString& inText, EventSet& ioEvents)
{
	for (VIndex bit = 0; bit < std::min<VIndex>(inText.GetLength(), 64); ++bit) {
		const uint32_t mask = 1u << (bit % 32);
		if (inText[bit] == '1')
			ioEvents.fWords[bit / 32] |= mask;
		else if (inText[bit] == '0')
			ioEvents.fWords[bit / 32] &= ~mask;
	}
}

namespace {

void SetEventBit(EventSet& ioEvents, int32_t inNumber, bool inSet)
{
	const int32_t bit = inNumber - kFirstEventProperty;
	uint32_t& word = ioEvents.fWords[bit / 32];
	const uint32_t mask = 1u << (bit % 32);
	word = inSet ? (word | mask) : (word & ~mask);
}

} // namespace

bool GetEventProperty(const EventSet& inEvents, int32_t inNumber, VLayoutPropertyValue& outValue)
{
	if (!IsEventProperty(inNumber))
		return false;
	const int32_t bit = inNumber - kFirstEventProperty;
	outValue = VLayoutPropertyValue::Boolean((inEvents.fWords[bit / 32] >> (bit % 32)) & 1);
	return true;
}

bool SetEventProperty(const LayoutObject& inObject, EventSet& ioEvents, int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outListChanged)
{
	if (!IsEventProperty(inNumber))
		return false;
	const bool on = inValue.fKind == VLayoutPropertyValue::kBoolean ? inValue.fBoolean : inValue.fLong == 1;
	if (VEventMgr::IsControlKeyDown()) {
		for (int32_t number = kFirstEventProperty; number <= kLastEventProperty; ++number) {
			if (inObject.HasProperty(number) == 1)
				SetEventBit(ioEvents, number, on);
		}
		outListChanged = true;
	} else {
		SetEventBit(ioEvents, inNumber, on);
	}
	return true;
}

int32_t TypeHintToMenuIndex(int32_t inKind)
{
	switch (inKind & 0xFF) {
	case 12: return 1;
	case 0: return 2;
	case 2: return 3;
	case 1: case 8: case 9: return 4;
	case 4: return 5;
	case 11: return 6;
	case 3: return 7;
	case 38: return 8;
	case 42: return 9;
	default: return 0;
	}
}

int32_t MenuIndexToTypeHint(int32_t inIndex)
{
	static constexpr int32_t kKinds[] = { 12, 0, 2, 1, 4, 11, 3, 38, 42 };
	return inIndex >= 1 && inIndex <= int32_t(std::size(kKinds)) ? kKinds[inIndex - 1] : 0;
}

int16_t WholeLinesOf(int16_t inHeight, int16_t inLineHeight)
{
	if (inLineHeight <= 0)
		return inHeight;
	return int16_t(std::max<int32_t>(1, inHeight / inLineHeight) * inLineHeight);
}

bool ParseListItemReference(const VString& inText, int16_t& outList, int16_t& outItem)
{
	if (inText.IsEmpty() || inText[0] != ':')
		return false;
	const VIndex comma = inText.FindUniChar(',', 2);
	if (comma <= 0)
		return false;
	auto number = [](VString inPart) {
		inPart.TrimeSpaces();
		return int16_t(std::clamp<sLONG>(inPart.GetLong(), std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
	};
	outList = number(inText.GetSubString(2, comma - 2));
	outItem = number(inText.GetSubString(comma + 1, inText.GetLength() - comma));
	return true;
}

bool ParsePascalListItemReference(const uint8_t* inText, int32_t& outList, int32_t& outItem)
{
	const uint8_t length = inText[0];
	if (length == 0 || inText[1] != ':')
		return false;
	const uint8_t* end = inText + 1 + length;
	const uint8_t* comma = std::find(inText + 2, end, uint8_t(','));
	if (comma == end)
		return false;
	auto number = [](const uint8_t* inFirst, const uint8_t* inLast) {
		uint8_t part[256];
		part[0] = uint8_t(inLast - inFirst);
		std::copy(inFirst, inLast, part + 1);
		return PascalToLong(part);
	};
	outList = number(inText + 2, comma);
	outItem = number(comma + 1, end);
	return true;
}

bool IsTextualPascalFormat(const uint8_t* inText, size_t inLength)
{
	if (inLength == 1 && (inText[0] < 32 || (inText[0] >= 101 && inText[0] <= 131)))
		return false;
	return !(inLength == 4 && inText[0] == 0);
}

VString DisplayFormatOfBytes(std::span<const uint8_t> inText, uint16_t inStringFlags, LayoutTextCache* inTexts)
{
	VString format;
	if (inText.empty() || !IsTextualPascalFormat(inText.data(), inText.size()))
		return format;
	// ASCII that the Mac character set reads as itself is the same text in either encoding.
	if (inTexts && (!(inStringFlags & 8) || inTexts->IsSelfReadingASCII(inText.data(), inText.size())))
		(void)inTexts->Take(LayoutTextCache::Encoding::kMac, inText.data(), inText.size(), format);
	else if (inStringFlags & 8)
		SetStringFromStoredUTF8(inText, format);
	else
		CopyMacTextToString(inText.data(), int32_t(inText.size()), format);
	return format;
}

std::array<uint8_t, kStoredEntryPropertiesSize> StoredEntryPropertiesInProgramOrder(const uint8_t inRecord[kStoredEntryPropertiesSize], bool inSwapped)
{
	std::array<uint8_t, kStoredEntryPropertiesSize> bytes;
	std::memcpy(bytes.data(), inRecord, bytes.size());
	if (!inSwapped)
		return bytes;
	std::swap(bytes[4], bytes[5]);
	for (size_t bound : { size_t(10), size_t(22) }) {
		if (bytes[bound] != 4)
			continue;
		for (size_t word = bound + 2; word < bound + 8; word += 2)
			std::swap(bytes[word], bytes[word + 1]);
	}
	return bytes;
}

bool CopyEntryProperties(EditableObject& ioObject, const uint8_t inRecord[kStoredEntryPropertiesSize])
{
	MemHandle record = ioObject.GetEntryControl() ? DuplicateEntryControlHandle(ioObject.GetEntryControl()) : NewEntryControlHandle();
	if (!record)
		return false;
	char* p = *record;
	for (size_t at : { size_t(0), size_t(2), size_t(3), size_t(4), size_t(5), size_t(6), size_t(8) })
		p[at] = char(inRecord[at]);
	p[7] = 0;
	for (size_t bound : { size_t(10), size_t(22) }) {
		const uint8_t* stored = inRecord + bound;
		std::memcpy(p + bound, stored, 12);
		if (stored[0] == 1 || stored[0] == 11) {
			const double value = ConvertExtended80ToDouble(stored + 2);
			std::memset(p + bound + 2, 0, 10);
			std::memcpy(p + bound + 2, &value, sizeof(value));
		}
	}
	p[34] = char(inRecord[34]);
	p[35] = char(inRecord[35]);
	ioObject.SetEntryControl(record);
	VString defaultValue;
	CopyMacTextToString(inRecord + 37, std::min<int32_t>(inRecord[36], 31), defaultValue);
	ioObject.SetDefaultValue(defaultValue);
	return true;
}

namespace {

// The picture at its own size from the rectangle's corner over white, clipped to the rectangle;
// then the text on the rectangle's first line in the standard font, after the picture.
void DrawPlaceholder(VGraphicContext& ioContext, const VImage* inImage, const VPicture* inPicture, const VString& inText, const VRect& inRect)
{
	ioContext.SaveState();
	ioContext.ClipRect(inRect);
	if (inImage || inPicture) {
		ioContext.SetFillColor(kWhiteColor);
		ioContext.FillRect(inRect);
	}
	constexpr double kInset = 2;
	double textLeft = inRect.fLeft + kInset;
	if (inImage && inImage->GetWidth() > 0 && inImage->GetHeight() > 0) {
		ioContext.DrawImage(*inImage, { inRect.fLeft, inRect.fTop, inRect.fLeft + inImage->GetWidth(), inRect.fTop + inImage->GetHeight() });
		textLeft += inImage->GetWidth() + kInset;
	} else if (inPicture) {
		(void)ioContext.DrawPicture(*inPicture, inRect);
	}
	if (!inText.IsEmpty()) {
		const VFont font = VFont::RetainStdFont(2);
		ioContext.SetFont(font);
		ioContext.SetTextColor(kBlackColor);
		ioContext.DrawText(inText, { textLeft, inRect.fTop + kInset + font.GetAscent() });
	}
	ioContext.RestoreState();
}

} // namespace

void DrawPlaceholderPicture(VGraphicContext& ioContext, const VString& inPicturePath, const VString& inText, const VRect& inRect)
{
	VRefPtr<VImage> picture = inPicturePath.IsEmpty() ? VRefPtr<VImage>() : GetPictureProxyByName(VString("file:") + inPicturePath);
	DrawPlaceholder(ioContext, picture.Get(), nullptr, inText, inRect);
}

void DrawPlaceholderPictureNumber(VGraphicContext& ioContext, int32_t inPictureNumber, const VString& inText, const VRect& inRect)
{
	std::unique_ptr<VQzPictureProxy> proxy(GetPictureProxyByNumber(VQzDatabase::GetHostDatabase(), inPictureNumber));
	if (proxy)
		(void)proxy->Synchronize();
	const bool drawn = proxy && !proxy->GetPicture().IsEmpty();
	DrawPlaceholder(ioContext, nullptr, drawn ? &proxy->GetPicture() : nullptr, inText, inRect);
}

VQzColor& MakeColorFromIndex(VQzColor& outColor, int32_t inIndex, int32_t inSwap)
{
	outColor.SetLongColor(LegacyColorIndexToLong(inIndex, (inSwap & 0xFF) == 1));
	return outColor;
}
