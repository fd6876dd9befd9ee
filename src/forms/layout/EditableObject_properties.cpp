// The properties of editable objects by number; the layout object base answers the rest.

#include "forms/layout/EditableObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using namespace ulmo;

// Numbers not listed here go to LayoutObject::GetProperty. The yes/no numbers share one case and
// get their value from GetBoolProperty, so a new flag has to be listed here as well as there, or
// its number is passed to the base class.
void EditableObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 170:
	case 202:
	case 242:
		// The reset drops whatever the caller's value held before, since only the kind and the
		// string are filled in afterwards.
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = GetDisplayFormatText();
		return;
	case 260:
		// Stored inverted.
		outValue = VLayoutPropertyValue::Long(fEntryFlagB == 0 ? 1 : 0);
		return;
	case 172: outValue = VLayoutPropertyValue::Choice(GetDateFormat()); return;
	case 173: outValue = VLayoutPropertyValue::Choice(GetTimeFormat()); return;
	case 176: outValue = VLayoutPropertyValue::Choice(GetPictureFormat()); return;
	case 273:
	case 274:
	case 275:
	case 276:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		if (inNumber == 273)
			outValue.fString = fEntryFilter;
		else if (inNumber == 274)
			GetDefaultValue(outValue.fString);
		else
			outValue.fString = inNumber == 275 ? GetMinimumText() : GetMaximumText();
		return;
	case 183: case 227: case 238: case 247: case 248: case 249: case 250: case 255: case 270: case 271:
	case 272: case 436: case 462: case 515: case 516: case 522: case 523: case 534: case 536: case 558:
	case 559: case 560:
		outValue = VLayoutPropertyValue::Boolean(GetBoolProperty(inNumber));
		return;
	default:
		LayoutObject::GetProperty(inNumber, outValue);
	}
}

// Returns true for a number handled here. The cases here only ever raise outRelayout and
// outRefresh and never clear them, so the caller must set both before the call.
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
		// Inverted on the way in as it is on the way out: setting 1 stores 0, which GetProperty
		// reads back as 1.
		fEntryFlagB = ioValue.fLong != 0 ? 0 : 1;
		TouchDocument();
		return true;
	case 172:
	case 173:
	case 176:
		// All three take their choice from fLong, but the flag raised differs: 176 asks for a new
		// layout, 172 and 173 only for a refresh.
		if (inNumber == 172)
			SetDateFormat(ioValue.fLong);
		else if (inNumber == 173)
			SetTimeFormat(ioValue.fLong);
		else
			SetPictureFormat(ioValue.fLong);
		(inNumber == 176 ? outRelayout : outRefresh) = true;
		TouchDocument();
		return true;
	case 273:
		SetEntryFilter(ioValue.fString);
		TouchDocument();
		return true;
	case 274:
		SetDefaultValue(ioValue.fString);
		TouchDocument();
		return true;
	case 275:
	case 276:
		if (inNumber == 275)
			SetMinimumFromText(ioValue.fString);
		else
			SetMaximumFromText(ioValue.fString);
		outRelayout = true;
		TouchDocument();
		return true;
	case 270: {
		// The value may arrive as a boolean or as a number, so the kind decides which member is
		// read; any nonzero number counts as true.
		SetBoolProperty(270, ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0);
		outRelayout = true;
		// Setting 270 takes away a rotation whether the new value is true or false; the refresh is
		// asked for only when there was a rotation to remove.
		if (fRotation != 0) {
			fRotation = 0;
			outRefresh = true;
		}
		TouchDocument();
		return true;
	}
	case 183: case 247: case 248: case 249: case 250: case 255: case 271: case 272: case 462: case 515:
	case 516: case 522: case 523: case 534: case 536: case 558: case 559: case 560: {
		const bool value = ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0;
		// 462 needs its own setter because SetBoolProperty has no case for it and would drop the
		// value.
		if (inNumber == 462)
			SetEntryFlag462(value);
		else
			SetBoolProperty(inNumber, value);
		// Turning 247 off takes 248 with it; turning 247 on leaves 248 as it was.
		if (inNumber == 247 && !value)
			SetEntryFlag(248, false);
		if (inNumber == 247 || inNumber == 249 || inNumber == 250)
			outRelayout = true;
		if (inNumber == 522)
			outRelayout = outRefresh = true;
		TouchDocument();
		return true;
	}
	default:
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}

namespace {

// Index of a further flag in memory: 515, 516, 522, 523, 559, 558, 560, 534, 536.
int FurtherFlagIndex(int32_t inNumber)
{
	// The order is that of the fFurtherFlags array, not numeric: 559 has index 4 and 558 index 5.
	// Reordering the table would make flags already stored answer for other numbers.
	static constexpr int32_t kNumbers[9] = { 515, 516, 522, 523, 559, 558, 560, 534, 536 };
	for (int i = 0; i < 9; ++i)
		if (kNumbers[i] == inNumber)
			return i;
	// Callers test for a negative index before they touch fFurtherFlags.
	return -1;
}

bool IsNumericType(int32_t inType)
{
	return inType == 1 || inType == 8 || inType == 9 || inType == 25 || inType == 35;
}

bool ValueIsOneOf(int32_t inValue, std::initializer_list<int32_t> inValues)
{
	return std::find(inValues.begin(), inValues.end(), inValue) != inValues.end();
}

} // namespace

// A number that is neither listed nor a further flag reads as false. Several flags are kept in the
// entry record and read by byte position, the rest in members of the object.
bool EditableObject::GetBoolProperty(int32_t inNumber) const
{
	switch (inNumber) {
	case 183: return GetBlankIfNull();
	case 227: return fTransparent != 0;
	case 238: return fVScroll > 0;
	case 436: return fHScroll > 0;
	case 247: case 248: case 249: case 250: case 255: return GetEntryFlag(inNumber);
	case 260: return fEntryFlagB == 0;
	case 270: return GetEnterable();
	case 271: return GetEntryRecordByte(6) != 0;
	// Either place is enough to make 272 true, which is why SetBoolProperty writes both; clearing
	// only one would leave it reading true.
	case 272: return GetEntryRecordByte(3) != 0 || fEntryFlagA != 0;
	case 462: return GetEntryRecordByte(37) != 0;
	case 542: return fChoice542 != 0;
	case 543: return fChoice543 != 0;
	default: {
		const int index = FurtherFlagIndex(inNumber);
		return index >= 0 && fFurtherFlags[index] != 0;
	}
	}
}

void EditableObject::SetBoolProperty(int32_t inNumber, bool inValue)
{
	switch (inNumber) {
	case 183:
		// Without a coded display format the new value is dropped silently.
		if (HasCodedDisplayFormat())
			SetBlankIfNull(inValue);
		return;
	case 227:
		// A picture button keeps this as bit 64 of format element 4. Bits 64, 4 and 8 are cleared
		// first and the others kept: 13 becomes 65 when turned on and 1 when turned off. A picture
		// pop-up menu has its whole element 6 replaced by 64 or 0, and other types use the member.
		if (GetObjectType() == kLayoutTypePictureButton)
			SetSubFormatNumber((GetSubFormatNumber(4) & ~(64 | 4 | 8)) | (inValue ? 64 : 0), 4, 5, false);
		else if (GetObjectType() == kLayoutTypePicturePopUpMenu)
			SetSubFormatNumber(inValue ? 64 : 0, 6, 6, false);
		else
			fTransparent = inValue ? 1 : 0;
		return;
	case 238: fVScroll = inValue ? 1 : 0; return;
	case 436: fHScroll = inValue ? 1 : 0; return;
	case 247: case 248: case 249: case 250: case 255: SetEntryFlag(inNumber, inValue); return;
	case 260: fEntryFlagB = inValue ? 0 : 1; return;
	case 270:
		SetEnterable(inValue);
		// Where the base class answers 0 for 247, that flag and fEnterableCopy are made to follow
		// 270. The qualified call asks LayoutObject itself, bypassing any override.
		if (LayoutObject::HasProperty(247) == 0) {
			SetEntryFlag(247, inValue);
			fEnterableCopy = inValue ? 1 : 0;
		}
		return;
	case 271: SetEntryFlag271(inValue); return;
	case 272:
		SetEntryFlag272(inValue);
		fEntryFlagA = inValue ? 1 : 0;
		return;
	case 542: fChoice542 = inValue ? 1 : 0; return;
	case 543: fChoice543 = inValue ? 1 : 0; return;
	default:
		// A number without an index is ignored.
		if (const int index = FurtherFlagIndex(inNumber); index >= 0)
			fFurtherFlags[index] = inValue ? 1 : 0;
	}
}

// Answers 1, 0 or -1 from the object type, the value type passed in and, for some numbers,
// elements of the display format. Because the format is consulted, the answer can change when the
// format is edited, even though both types stay the same.
int32_t EditableObject::GetPropertyState(int32_t inNumber, int32_t inType) const
{
	const int32_t o = GetObjectType();
	const bool listKind = o == 15 || o == 21 || o == 23;
	// Properties 171 and 230-237 on object types 32 to 34.
	auto numberRule = [&]() -> int32_t {
		// Type 33 needs bit 0x80 of element 5 before bit 4 counts: 132 gives 1, 128 gives -1 and 4
		// gives 0. Type 34 gives 0 as soon as element 7 is nonzero. Type 32 looks at bit 4 alone.
		const int32_t format5 = GetSubFormatNumber(5);
		if (o == 33 && !(format5 & 0x80))
			return 0;
		if (o == 34 && GetSubFormatNumber(7) != 0)
			return 0;
		return (format5 & 4) ? 1 : -1;
	};
	// By the value type, for 274 and the properties without a rule of their own.
	auto byType = [&]() -> int32_t {
		if (inType == 0 || inType == 2 || inType == 33)
			return inNumber == 275 || inNumber == 276 ? -1 : 1;
		return inType == 3 || inType == 5 || inType == 6 ? 0 : 1;
	};
	// Decides first whether the object takes entry at all and only then by value type. Without an
	// entry control only a field that accepts entry passes; with one, the object must also be
	// enterable. Failing gives -1.
	auto entryRule = [&]() -> int32_t {
		if (!fEntryControl)
			return GetObjectType() == kLayoutTypeField && AcceptsEntry() ? byType() : -1;
		return AcceptsEntry() && GetEnterable() ? byType() : -1;
	};
	switch (inNumber) {
	case 170: return inType == 0 ? 1 : -1;
	case 171:
		if (o >= 32 && o <= 34)
			return numberRule();
		return IsNumericType(inType) ? 1 : 0;
	case 172: return inType == 4 ? 1 : -1;
	case 173: return inType == 11 ? 1 : -1;
	case 176: return inType == 3 ? 1 : -1;
	case 183: return inType == 4 || inType == 11 ? 1 : -1;
	case 227: return 1;
	case 230: case 231: case 232: case 233: case 234: case 235: case 236: case 237: case 560:
		if (o >= 32 && o <= 34)
			return numberRule();
		if (inNumber == 236 && o == 28)
			return GetLookCode() == 4 ? -1 : 1;
		return ValueIsOneOf(inType, { 0, 1, 2, 4, 6, 8, 9, 11, 24, 25, 33, 35, 38 }) ? 1 : 0;
	case 238:
	case 436:
		if (o == 26)
			return 1;
		if (o == 12 || o == 13)
			return 0;
		return inType == 2 ? 1 : -1;
	case 242: return listKind && GetSubFormatNumber(7) == 1 ? -1 : 1;
	case 260:
		if (inType == 2 || inType == 33)
			return 1;
		if (inType == 3)
			return ValueIsOneOf(GetPictureFormat(), { 1, 3, 4 }) ? 1 : -1;
		return 0;
	case 272:
		if (inType == 0 || inType == 2 || inType == 33)
			return fEntryControl && GetEnterable() ? 1 : -1;
		return 0;
	case 277:
		if (ValueIsOneOf(o, { 25, 27, 28, 30, 31 }))
			return 1;
		return entryRule();
	case 271: case 273: case 275: case 276: case 278: case 279: return entryRule();
	case 283: return inType == 3 || inType == 10 ? 0 : 1;
	case 372: return inType == 3 || inType == 10 ? 1 : 0;
	case 408: return listKind ? (GetSubFormatNumber(11) != 0 ? 1 : -1) : -1;
	case 409: case 500: return listKind ? 1 : -1;
	case 429: return (inType == 3 || inType == 10) && GetPictureFormat() == 4 ? 1 : 0;
	case 499: case 501: case 502: case 503: case 504: case 505: case 506: case 507: case 508: case 509: case 556: {
		if (!listKind)
			return -1;
		// A missing element 7 reads as 0 and so reaches the last rule, where the property number
		// decides: with kind 0 or 2, 505 gives 1 and 508 gives -1.
		const int32_t kind = GetSubFormatNumber(7);
		if (kind == 1)
			return -1;
		if (kind == 4 || kind == 1966 || kind == 1967)
			return 1;
		if (kind == 6 || kind == 10 || kind == 11)
			return 0;
		return inNumber == 503 || inNumber == 504 || (inNumber >= 507 && inNumber <= 509) ? -1 : 1;
	}
	case 513: {
		if (!listKind)
			return -1;
		const int32_t kind = GetSubFormatNumber(7);
		if (ValueIsOneOf(kind, { 1, 6, 10, 11 }))
			return 0;
		return ValueIsOneOf(kind, { 2, 4, 5 }) ? -1 : 1;
	}
	case 515: case 516: case 562: return 0;
	case 522: return ValueIsOneOf(inType, { 0, 2, 24, 33 }) ? 1 : 0;
	case 523: return inType == 3 || inType == 10 || ValueIsOneOf(inType, { 0, 2, 24, 33 }) ? 1 : 0;
	case 527: return 1;
	case 537:
	case 538:
		if (inType == 3 || inType == 10)
			return GetPictureFormat() == 4 ? 1 : 0;
		if (o == 26)
			return 1;
		if (o == 12 || o == 13)
			return inType == 2 || inType == 38 ? 1 : -1;
		return 0;
	case 558: return inType == 3 || inType == 10 ? 0 : 1;
	// The answer for these value types follows the current value of 522, so it changes whenever
	// 522 is set.
	case 559:
		if (ValueIsOneOf(inType, { 0, 2, 24, 33 }))
			return GetBoolProperty(522) ? 1 : -1;
		return 0;
	case 585: {
		if (ValueIsOneOf(o, { 25, 27, 31 }))
			return 0;
		// Bytes 0 and 1 of the entry record form a signed 16-bit number, low byte first; 0xFF and
		// 0xFF make -1, which gives 0. Bytes 4 and 5 are read in the same way below.
		if (o == 28 || o == 30)
			return fEntryControl && int16_t(uint16_t(GetEntryRecordByte(0) | (GetEntryRecordByte(1) << 8))) != -1 ? 1 : 0;
		const bool takesEntry = fEntryControl ? GetEnterable() : o == 12;
		const bool required = fEntryControl && int16_t(uint16_t(GetEntryRecordByte(4) | (GetEntryRecordByte(5) << 8))) != -1;
		return takesEntry && required && !ValueIsOneOf(inType, { 3, 5, 6 }) ? 1 : 0;
	}
	case 587: case 588: return o == 27 ? 1 : 0;
	case 592:
		if (ValueIsOneOf(inType, { 3, 6, 10, 12 }))
			return 0;
		return o == 12 || o == 13 ? 1 : 0;
	case 596: return ValueIsOneOf(o, { 12, 13, 27 }) ? 1 : 0;
	default: return byType();
	}
}

namespace {

// There is always at least one element, so an empty format gives one empty string. Empty parts
// keep their place: "a;;b" gives three elements and "a;" gives two. A ';' cannot be part of an
// element.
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

// Elements count from 1. An index out of range gives an empty string, just as an element that is
// present but empty does.
VString EditableObject::GetSubFormat(int32_t inIndex) const
{
	std::vector<VString> elements = SplitSubFormats(GetDisplayFormatText());
	if (inIndex < 1 || size_t(inIndex) > elements.size())
		return VString();
	return elements[size_t(inIndex - 1)];
}

// Leading digits are enough, so "12x" reads as 12. Missing, empty and non-numeric elements all
// read as 0 and cannot be told apart from a stored 0.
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
	// Elements beyond inMaxCount are cut, but inIndex wins over the limit. Setting X at 2 with a
	// limit of 3 turns "a;b;c;d" into "a;X;c"; setting it at 3 in "a" adds the gap and gives
	// "a;;X" before the filler is applied.
	size_t count = size_t(std::max(inIndex, std::min(inMaxCount, int32_t(elements.size()))));
	elements.resize(count);
	elements[size_t(inIndex - 1)] = inText;
	VString format;
	for (size_t i = 0; i < count; ++i) {
		if (i > 0)
			format.AppendUniChar(';');
		// The filler replaces every empty element, including inText when that is empty.
		format.AppendString(elements[i].IsEmpty() ? inFiller : elements[i]);
	}
	SetDisplayFormatText(format);
}

// With inEmptyFiller false the gaps become zeros: 7 at index 4 in "5" gives "5;0;0;7".
void EditableObject::SetSubFormatNumber(int32_t inNumber, int32_t inIndex, int32_t inMaxCount, bool inEmptyFiller)
{
	VString text;
	text.AppendLong(inNumber);
	SetSubFormat(text, inIndex, inMaxCount, inEmptyFiller ? VString() : VString("0"));
}

// The result is a length byte followed by the characters, with zeros after them. The length must
// fit its byte, so a format longer than 255 bytes is cut.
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
	// The stored form is a 4-byte character count, then that many 16-bit characters and a closing
	// zero; three characters take 4 + 8 = 12 bytes.
	int32_t length = 0;
	int32_t err = IFFReadLongs(ioContext, &length, 4);
	if (err != 0)
		return err;
	outString.Clear();
	// A count of -1 stands for a null string, which stays distinct from an empty one with count 0.
	// Other negative counts are refused below, where the size is worked out in 64 bits so that a
	// huge count cannot wrap, and before anything is allocated.
	if (length == -1) {
		outString.SetNull(true);
		return 0;
	}
	// The characters and their closing zero must lie in the chunk.
	if (length < 0 || int64_t(length) * 2 + 2 > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	// The extra element receives the closing zero, so that it is consumed from the chunk too; the
	// copying loop leaves it out.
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

// Writes the form ReadIFFString reads. A null string is only the count -1, with no characters and
// no closing zero.
int32_t EditableObject::WriteIFFString(IFFContext& ioContext, const VString& inString)
{
	int32_t length = inString.IsNull() ? -1 : int32_t(inString.GetLength());
	int32_t err = IFFWriteBytes(ioContext, &length, 4);
	if (err != 0 || length < 0)
		return err;
	// Filling with zeros supplies the closing zero, since the loop does not touch the last
	// element.
	std::vector<uint16_t> characters(size_t(length) + 1, 0);
	for (int32_t i = 0; i < length; ++i)
		characters[size_t(i)] = uint16_t(inString[i]);
	return IFFWriteBytes(ioContext, characters.data(), (length + 1) * 2);
}

// Passing null selects the shared empty tip, so fTip always has a tip to ask for its number. The
// copy in fTipNumber is clamped to the positive 16-bit range: 40000 is kept as 32767.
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
	// Adopt takes over the reference the new tip starts with, so the tip goes away with its last
	// holder, unlike the shared one.
	VRefPtr<VTipRef> tip;
	tip.Adopt(new VTipRef(inNumber, 0, 0, VString()));
	return tip;
}
