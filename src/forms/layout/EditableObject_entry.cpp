// The entry control of editable objects: the "SATT" chunk, the record's flags and range, the
// default value and entry filter, coded display formats and the entry flag byte.

#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutObjectUtilities.h"

#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageConversions.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/NumberText.h"
#include "runtime/text/MacText.h"
#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VIObj.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/layout/LayoutTextCache.h"
#include "forms/layout/VEditInPlace.h"
#include "forms/layout/VLayoutDocument.h"

#include <cmath>
#include <memory>
#include <cstring>

using namespace ulmo;

namespace {

constexpr size_t kEntryRecordHead = 10;    // bytes 0-9: the three list numbers and their flags
constexpr size_t kEntryRangeOffset = 10;   // bytes 10-33: two range values of 12 bytes
constexpr size_t kEntryRangeSize = 12;
constexpr size_t kEntryDefaultLimit = 31;  // bytes of default value the record keeps
constexpr uint8_t kRangeNone = 5;
constexpr uint8_t kRangeReal = 1;
constexpr uint8_t kRangeDate = 4;
constexpr uint8_t kRangeTime = 11;

// Builds the value from the high byte first, whatever the host's own order: bytes 0x07, 0xE8 give
// 0x07E8, which is 2024.
uint16_t SwappedWord(const uint8_t* inBytes)
{
	return uint16_t((inBytes[0] << 8) | inBytes[1]);
}

// The record's words at 0, 4 and 8 (and 38 when read) from the foreign order.
void SwapRecordWord(MemHandle ioRecord, int32_t inOffset)
{
	uint8_t* p = reinterpret_cast<uint8_t*>(*ioRecord) + inOffset;
	std::swap(p[0], p[1]);
}

// A range value of the chunk (kind, pad, 10 bytes) into the record's form: reals and times a
// double, dates three words.
void ReadRangeValue(const uint8_t* inStored, bool inSwap, MemHandle ioRecord, int32_t inOffset)
{
	// All 12 bytes are copied first, so the kind, the pad byte and the value of a kind not
	// converted below arrive unchanged.
	char* p = *ioRecord + inOffset;
	std::memcpy(p, inStored, kEntryRangeSize);
	const uint8_t kind = inStored[0];
	if (kind == kRangeReal || kind == kRangeTime) {
		const double value = ConvertExtended80ToDouble(inStored + 2);
		// The stored number takes ten bytes but a double takes eight; clearing first leaves zeros,
		// not remains of the long form, in the last two. The double starts two bytes into the
		// value, hence memcpy and not a typed store.
		std::memset(p + 2, 0, 10);
		std::memcpy(p + 2, &value, sizeof(value));
	} else if (kind == kRangeDate && inSwap) {
		for (int i = 0; i < 3; ++i) {
			const int16_t word = int16_t(SwappedWord(inStored + 2 + 2 * i));
			std::memcpy(p + 2 + 2 * i, &word, 2);
		}
	}
}

// Mirrors ReadRangeValue: reals and times grow back from a double to the ten-byte form, while
// other kinds, dates included, go out in memory order.
void AppendRangeValue(std::vector<uint8_t>& ioData, MemHandle inRecord, int32_t inOffset)
{
	const uint8_t* p = reinterpret_cast<const uint8_t*>(*inRecord) + inOffset;
	uint8_t stored[kEntryRangeSize];
	std::memcpy(stored, p, kEntryRangeSize);
	if (p[0] == kRangeReal || p[0] == kRangeTime) {
		double value = 0;
		std::memcpy(&value, p + 2, sizeof(value));
		ConvertDoubleToExtended80(value, stored + 2);
	}
	ioData.insert(ioData.end(), stored, stored + kEntryRangeSize);
}

// Writes one length byte and then the characters. The limit must stay within 255 to fit that byte.
// A 40-byte default value with a limit of 31 gives the byte 31 and the first 31 characters.
void AppendMacText(std::vector<uint8_t>& ioData, const VString& inText, size_t inLimit)
{
	uBYTE pascal[256] = {};
	CopyStringToPascal(inText, pascal, sizeof(pascal));
	const size_t length = std::min<size_t>(pascal[0], inLimit);
	ioData.push_back(uint8_t(length));
	ioData.insert(ioData.end(), pascal + 1, pascal + 1 + length);
}

// Accepts the digits 0 to 9 alone. SetRangeFromText asks this before parsing a number, so that
// text such as "abc" does not become a numeric limit.
bool HasDigit(const VString& inText)
{
	for (VIndex i = 0; i < inText.GetLength(); ++i)
		if (inText[i] >= '0' && inText[i] <= '9')
			return true;
	return false;
}

// The caller searches its text for the result, so an empty separator must not get out: with no
// manager, or one that has no separator, ":" is used.
VString CurrentTimeSeparator()
{
	VIntlMgr* intl = VTask::GetCurrentIntlManager();
	if (!intl)
		intl = VIntlMgr::GetDefaultMgr();
	VString separator = intl ? intl->GetTimeSeparator() : VString();
	return separator.IsEmpty() ? VString(":") : separator;
}

} // namespace

void EditableObject::ResetForChunk()
{
	LayoutObject::ResetForChunk();
	fEntryFlagA = 0;
	fEntryFlagB = 1;
	fChunkWord = 0;
	fTipNumber = 0;
	fMethodNumber = 0;
	fDisplayFormat.clear();
	fCommonLength = 0;
	fFont.ResetKeepingNameBuffer();
	fDrawing = AutomaticDrawing();
	fEntryControlChunk.fID = 0;
	fEntryControlChunk.fData.clear();
	DisposeEntryControlHandle(&fEntryControl);
	fDefaultValue.ClearKeepingSharedBuffer();
	fEntryFilter.ClearKeepingSharedBuffer();
	// In the order of fEntryFlags, this turns on properties 247 and 248 and turns off 255, 249 and
	// 250.
	static constexpr uint8_t kNewEntryFlags[5] = { 1, 1, 0, 0, 0 };
	std::memcpy(fEntryFlags, kNewEntryFlags, sizeof fEntryFlags);
	std::memset(fFurtherFlags, 0, sizeof fFurtherFlags);
	fVScroll = 0;
	fHScroll = 0;
	fChoice542 = 0;
	fChoice543 = 0;
	fEnterableCopy = 0;
	fTransparent = 0;
	fRotation = 0;
	fTip = nullptr;
	fByte562 = 0;
	fLastByte = 0;
	fSecondString.Clear();
	fThirdString.Clear();
}

EditableObject::~EditableObject()
{
	DisposeEntryControlHandle(&fEntryControl);
}

// Returns 0 and hands the caller a new record to own, or returns an error with *outRecord null.
// Layout: ten head bytes, two 12-byte ranges, bytes 34 and 35, two texts with length bytes, then
// an optional tail. inSwap says that the chunk's words are in the foreign byte order.
int32_t EditableObject::ReadEntryControlChunk(std::span<const uint8_t> inBytes, bool inSwap, MemHandle* outRecord, VString& outDefault, VString& outFilter)
{
	*outRecord = nullptr;
	outDefault.Clear();
	outFilter.Clear();
	// The fixed part, then the two texts (a chunk that ends before a length byte: empty text).
	if (inBytes.size() < 36)
		return kIFFChunkTooShort;
	size_t at = 36;
	const size_t defaultLength = at < inBytes.size() ? inBytes[at++] : 0;
	const size_t defaultAt = at;
	// A length byte may promise more than the chunk holds. In a 40-byte chunk with 10 at offset
	// 36, the text would run from 37 to 47, so the chunk is refused before a record is allocated.
	if (defaultAt + defaultLength > inBytes.size())
		return kIFFChunkTooShort;
	at = defaultAt + defaultLength;
	const size_t filterLength = at < inBytes.size() ? inBytes[at++] : 0;
	const size_t filterAt = at;
	if (filterAt + filterLength > inBytes.size())
		return kIFFChunkTooShort;
	at = filterAt + filterLength;

	MemHandle record = NewEntryControlHandle();
	if (!record)
		return -36;
	char* p = *record;
	std::memcpy(p, inBytes.data(), kEntryRecordHead);
	if (inSwap) {
		SwapRecordWord(record, 0);
		SwapRecordWord(record, 4);
		SwapRecordWord(record, 8);
	}
	ReadRangeValue(inBytes.data() + kEntryRangeOffset, inSwap, record, int32_t(kEntryRangeOffset));
	ReadRangeValue(inBytes.data() + kEntryRangeOffset + kEntryRangeSize, inSwap, record, int32_t(kEntryRangeOffset + kEntryRangeSize));
	p[34] = char(inBytes[34]);
	p[35] = char(inBytes[35]);
	// What follows, each only while the chunk has bytes left.
	const size_t left = inBytes.size();
	if (at + 2 <= left) {
		// Two bytes are consumed but just the first is kept; MakeEntryControlChunk writes a zero
		// for the second.
		p[37] = char(inBytes[at]);
		at += 2;
		if (at + 2 <= left) {
			std::memcpy(p + 38, inBytes.data() + at, 2);
			if (inSwap)
				SwapRecordWord(record, 38);
			at += 2;
			if (at + 4 <= left) {
				uint32_t raw = 0;
				std::memcpy(&raw, inBytes.data() + at, 4);
				if (inSwap)
					raw = __builtin_bswap32(raw);
				at += 4;
				const int32_t length = int32_t(raw);
				// A count of -1 marks a null string with no characters after it. Otherwise a count
				// of 3 takes 3 * 2 + 2 = 8 bytes. The product is formed in 64 bits so that a huge
				// count cannot wrap and pass the test; other negative counts are refused.
				if (length != -1) {
					// The characters and their closing zero, dropped.
					if (length < 0 || uint64_t(length) * 2 + 2 > left - at) {
						// The record has not been handed out yet, so it must be released here or
						// it would leak.
						DisposeEntryControlHandle(&record);
						return kIFFChunkTooShort;
					}
					at += size_t(length) * 2 + 2;
				}
				if (at < left)
					p[42] = char(inBytes[at++]);
				if (at < left)
					p[43] = char(inBytes[at++]);
			}
		}
	}
	// With byte 2 clear, the first list number is not kept: a stored 7 becomes -1. This runs after
	// the swap, on the word in host order.
	if (p[2] == 0) {
		const int16_t none = -1;
		std::memcpy(p, &none, 2);
	}
	// A longer stored default is cut to 31 bytes here, but the reading position has already passed
	// its full length, so the filter is still found in the right place.
	CopyMacTextToString(inBytes.data() + defaultAt, int32_t(std::min(defaultLength, kEntryDefaultLimit)), outDefault);
	CopyMacTextToString(inBytes.data() + filterAt, int32_t(filterLength), outFilter);
	*outRecord = record;
	return 0;
}

// Writes what ReadEntryControlChunk reads back with inSwap false, since words leave in memory
// order. A null record stands for the defaults, written from a temporary one. The result is empty
// if that cannot be allocated.
std::vector<uint8_t> EditableObject::MakeEntryControlChunk(MemHandle inRecord, const VString& inDefault, const VString& inFilter)
{
	MemHandle record = inRecord ? inRecord : NewEntryControlHandle();
	std::vector<uint8_t> data;
	if (!record)
		return data;
	const uint8_t* p = reinterpret_cast<const uint8_t*>(*record);
	data.insert(data.end(), p, p + kEntryRecordHead);
	AppendRangeValue(data, record, int32_t(kEntryRangeOffset));
	AppendRangeValue(data, record, int32_t(kEntryRangeOffset + kEntryRangeSize));
	data.push_back(p[34]);
	data.push_back(p[35]);
	AppendMacText(data, inDefault, kEntryDefaultLimit);
	AppendMacText(data, inFilter, 255);
	data.push_back(p[37]);
	data.push_back(0);
	data.push_back(p[38]);
	data.push_back(p[39]);
	// The reader drops this string, so there is nothing to write but the null marker, whose four
	// bytes are the same in either order.
	const int32_t nullString = -1;
	const uint8_t* n = reinterpret_cast<const uint8_t*>(&nullString);
	data.insert(data.end(), n, n + 4);
	data.push_back(p[42]);
	data.push_back(p[43]);
	// Keeps the length even. With both texts empty the chunk has 48 bytes; a default value of 5
	// characters makes 53, padded to 54.
	if (data.size() & 1)
		data.push_back(0);
	// Releases the temporary record alone; one passed in still belongs to the caller.
	if (!inRecord)
		DisposeEntryControlHandle(&record);
	return data;
}

int32_t EditableObject::TakeEntryControlChunk(KeptChunk&& inChunk, bool inSwap)
{
	// Everything is read into locals first, so a chunk that fails leaves the object's record,
	// texts and kept bytes as they were.
	MemHandle record = nullptr;
	VString defaultValue, filter;
	int32_t err = ReadEntryControlChunk(inChunk.fData, inSwap, &record, defaultValue, filter);
	if (err != 0)
		return err;
	DisposeEntryControlHandle(&fEntryControl);
	fEntryControl = record;
	fDefaultValue = defaultValue;
	fEntryFilter = filter;
	// Bytes of the foreign order cannot be written back as they are.
	fEntryControlChunk = inSwap ? KeptChunk() : std::move(inChunk);
	return 0;
}

// Call this before changing the record. It drops the kept chunk, which would no longer match, and
// creates a record if there is none. The result can be null when allocation fails, so callers test
// it.
MemHandle EditableObject::TouchEntryControl()
{
	fEntryControlChunk = KeptChunk();
	if (!fEntryControl)
		fEntryControl = NewEntryControlHandle();
	return fEntryControl;
}

// Takes ownership of inRecord. Passing the handle already held is allowed and does not dispose it,
// which lets setters edit in place and then call this.
void EditableObject::SetEntryControl(MemHandle inRecord)
{
	if (inRecord != fEntryControl)
		DisposeEntryControlHandle(&fEntryControl);
	fEntryControlChunk = KeptChunk();
	fEntryControl = inRecord;
	// A record that holds nothing but defaults need not be kept, so callers must not use their
	// handle after this call; it may be gone.
	DisposeEntryControlHandleIfDefault(&fEntryControl);
}

bool EditableObject::GetEnterable() const
{
	// An object without a record counts as enterable, which is why a default record can be
	// dropped.
	return !fEntryControl || (*fEntryControl)[34] != 0;
}

void EditableObject::SetEnterable(bool inEnterable)
{
	if (MemHandle record = TouchEntryControl()) {
		(*record)[34] = inEnterable ? 1 : 0;
		SetEntryControl(record);
	}
}

uint8_t EditableObject::GetEntryRecordByte(int32_t inOffset) const
{
	// Valid offsets are 0 to 43; others, or a missing record, give 0. So without a record, offset
	// 34 reads 0 here although GetEnterable returns true.
	return fEntryControl && inOffset >= 0 && inOffset < 44 ? uint8_t((*fEntryControl)[inOffset]) : 0;
}

void EditableObject::SetEntryFlag272(bool inSet)
{
	if (MemHandle record = TouchEntryControl())
		(*record)[3] = inSet ? 1 : 0;
}

void EditableObject::SetEntryFlag271(bool inSet)
{
	if (MemHandle record = TouchEntryControl()) {
		(*record)[6] = inSet ? 1 : 0;
		SetEntryControl(record);
	}
}

void EditableObject::SetEntryFlag462(bool inSet)
{
	if (MemHandle record = TouchEntryControl())
		(*record)[37] = inSet ? 1 : 0;
}

// The text decides the kind: a time if it holds the separator past its start, else a valid date,
// else a number. Empty or unreadable text stores a default EntryLimit in place of the earlier
// bound. With ":" as separator, "08:30:00" becomes kind 11 with 30600 seconds.
void EditableObject::SetRangeFromText(const VString& inText, bool inMinimum)
{
	EntryLimit limit;
	if (!inText.IsEmpty()) {
		if (inText.Find(CurrentTimeSeparator()) <= 0) {
			// Dates are tried before numbers because a date also contains digits and would pass
			// the HasDigit test.
			DateFields date;
			ParseDateText(inText, date);
			if (!IsEmptyDate(date) && IsValidDate(date)) {
				limit.fKind = kRangeDate;
				limit.fDay = date.fDay;
				limit.fMonth = date.fMonth;
				limit.fYear = date.fYear;
			} else if (HasDigit(inText)) {
				const double value = ParseRealText(inText);
				if (std::isfinite(value)) {
					limit.fKind = kRangeReal;
					limit.fNumber = value;
				}
			}
		} else {
			sLONG seconds = 0;
			ParseTimeText(inText, seconds);
			limit.fKind = kRangeTime;
			limit.fNumber = double(seconds);
		}
	}
	MemHandle record = TouchEntryControl();
	if (!record)
		return;
	// Both bounds are read and written together, so replacing one leaves the other as it was.
	EntryControlFields fields = GetEntryControlFields(record);
	(inMinimum ? fields.fMinimum : fields.fMaximum) = limit;
	SetEntryControlFields(record, fields);
	SetEntryControl(record);
}

// Turns a stored bound back into text. No record, kind 5, a number that is not finite, a time that
// rounds to 0 and a date with year 0 all give empty text.
VString EditableObject::GetRangeText(bool inMinimum) const
{
	VString text;
	if (!fEntryControl)
		return text;
	const EntryControlFields fields = GetEntryControlFields(fEntryControl);
	const EntryLimit& limit = inMinimum ? fields.fMinimum : fields.fMaximum;
	switch (limit.fKind) {
	case kRangeNone:
		break;
	case kRangeReal:
		if (std::isfinite(limit.fNumber))
			text = FormatRealText(limit.fNumber);
		break;
	case kRangeTime: {
		const double seconds = std::round(limit.fNumber);
		// The finite test must come before the cast to an integer. The formatter takes
		// milliseconds: 30600 seconds are passed as 30600000.
		if (seconds != 0 && std::isfinite(seconds))
			FormatDurationText(sLONG8(seconds) * 1000, 0, text);
		break;
	}
	// Every kind not named above is read as a date.
	default:
		if (limit.fYear != 0)
			FormatDateWithTime(DateFields{ limit.fDay, limit.fMonth, limit.fYear }, 0, 0, text);
	}
	return text;
}

void EditableObject::SetMinimumFromText(const VString& inText) { SetRangeFromText(inText, true); }
void EditableObject::SetMaximumFromText(const VString& inText) { SetRangeFromText(inText, false); }
VString EditableObject::GetMinimumText() const { return GetRangeText(true); }
VString EditableObject::GetMaximumText() const { return GetRangeText(false); }

// outValue is written in both cases; the result tells whether there is any text.
bool EditableObject::GetDefaultValue(VString& outValue) const
{
	outValue = fDefaultValue;
	return !fDefaultValue.IsEmpty();
}

void EditableObject::SetDefaultValue(const VString& inValue)
{
	// The kept chunk still holds the old text, so it must go whenever the text changes.
	fEntryControlChunk = KeptChunk();
	fDefaultValue = inValue;
}

void EditableObject::SetEntryFilter(const VString& inFilter)
{
	fEntryControlChunk = KeptChunk();
	fEntryFilter = inFilter;
}

bool EditableObject::IsListKnown(int32_t inNumber)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VEnumManager* lists = database ? database->GetChoiceListManager() : nullptr;
	return lists && lists->RetainListInfo(inNumber);
}

// The coded form is a length byte of 4, a zero, the blank-if-null byte, the code and the type.
// Code 7 for type 9 on a fresh format gives 4, 0, 0, 7, 9. The code is cut to one byte.
void EditableObject::SetCodedFormat(uint8_t inType, int32_t inCode)
{
	uint8_t bytes[256];
	GetDisplayFormatBytes(bytes);
	// An older one-character format is fitted to the type first; a coded one is kept.
	if (!HasCodedDisplayFormat() && !ConvertLegacyDisplayFormat(bytes, inType)) {
		// Neither coded nor convertible: the old text is discarded and an empty coded format
		// started, with blank-if-null off.
		std::memset(bytes, 0, 5);
		bytes[0] = 4;
	}
	bytes[3] = uint8_t(inCode);
	bytes[4] = inType;
	SetDisplayFormatBytes(bytes);
}

// Code 1 is the answer whenever no coded format can be had. An older format is converted in the
// local buffer, so the object itself does not change.
int32_t EditableObject::GetCodedFormat(uint8_t inType) const
{
	uint8_t bytes[256];
	GetDisplayFormatBytes(bytes);
	if (!HasCodedDisplayFormat() && !ConvertLegacyDisplayFormat(bytes, inType))
		return 1;
	// Checks the shape before trusting byte 3, as the length must be 4 and the first character
	// zero.
	return bytes[0] == 4 && bytes[1] == 0 ? bytes[3] : 1;
}

// A textual format has no place for this flag, so it is first turned into a coded one with code 1.
// fDisplayFormat has no length byte, so index 1 here is byte 2 of the array in SetCodedFormat,
// which leaves that byte alone when it changes the code of a coded format.
void EditableObject::SetBlankIfNull(bool inBlank)
{
	if (!HasCodedDisplayFormat())
		SetCodedFormat(uint8_t(GetValueType()), 1);
	fDisplayFormat[1] = inBlank ? 1 : 0;
}

bool EditableObject::GetBlankIfNull() const
{
	return HasCodedDisplayFormat() && fDisplayFormat[1] != 0;
}

// Reads a length byte at inOffset and the characters after it. FindDisplayFormatEnd checks the
// bounds first, so the reads below stay inside the chunk.
int32_t EditableObject::ReadDisplayFormat(std::span<const uint8_t> inBytes, size_t inOffset, size_t& outEnd)
{
	if (!FindDisplayFormatEnd(inBytes, inOffset, outEnd))
		return kIFFChunkTooShort;
	const size_t length = inBytes[inOffset];
	const uint8_t* text = inBytes.data() + inOffset + 1;
	const bool coded = !IsTextualPascalFormat(text, length);
	// Asked last, when the two cheaper tests have failed. Without a document or a cache the answer
	// is false, and the text takes the full conversion.
	auto selfReading = [&] {
		LayoutTextCache* cache = GetDocument() ? GetDocument()->GetTextCache() : nullptr;
		return cache && cache->IsSelfReadingASCII(text, length);
	};
	// Stored UTF-8, a coded format, or Mac characters that read as themselves: the bytes are
	// the format's UTF-8 as they are.
	if (coded || (GetStringFlags() & 8) || selfReading()) {
		fDisplayFormat.assign(reinterpret_cast<const char*>(text), length);
	} else {
		VString format;
		CopyMacTextToString(text, int32_t(length), format);
		SetDisplayFormatText(format);
	}
	return 0;
}

// Takes one byte and moves the offset past it. At the end of the chunk the flags keep their
// present values. Bits 0 to 4 are properties 247, 248, 249, 250 and 255, not the array's order:
// 0x13 turns on 247, 248 and 255 and gives { 1, 1, 1, 0, 0 }.
void EditableObject::ReadEntryFlagsByte(std::span<const uint8_t> inBytes, size_t& ioOffset)
{
	if (ioOffset >= inBytes.size())
		return;
	const uint8_t flags = inBytes[ioOffset++];
	// In memory: 247, 248, 255, 249, 250.
	fEntryFlags[0] = flags & 1;
	fEntryFlags[1] = (flags >> 1) & 1;
	fEntryFlags[3] = (flags >> 2) & 1;
	fEntryFlags[4] = (flags >> 3) & 1;
	fEntryFlags[2] = (flags >> 4) & 1;
}

namespace {

// Must match the order used in ReadEntryFlagsByte and kNewEntryFlags. For an unknown property the
// -1 makes the getter return false and the setter do nothing.
int EntryFlagIndex(int32_t inProperty)
{
	switch (inProperty) {
	case 247: return 0;
	case 248: return 1;
	case 255: return 2;
	case 249: return 3;
	case 250: return 4;
	default: return -1;
	}
}

} // namespace

bool EditableObject::GetEntryFlag(int32_t inProperty) const
{
	const int index = EntryFlagIndex(inProperty);
	return index >= 0 && fEntryFlags[index] != 0;
}

void EditableObject::SetEntryFlag(int32_t inProperty, bool inSet)
{
	const int index = EntryFlagIndex(inProperty);
	if (index >= 0)
		fEntryFlags[index] = inSet ? 1 : 0;
}

void EditableObject::SetFontTheme(sLONG inTheme)
{
	VLayoutObjectFontSpec& font = GetFontSpec();
	font.SetFont(inTheme);
	// The face is held across ResolveFont and put back, so the object's style survives the change
	// of theme.
	const uint16_t face = font.fFace;
	font.ResolveFont(nullptr, nullptr, true);
	font.fFace = face;
	const bool fits = AutoFitsHeight();
	if (fits) {
		// The line height has to follow the new font before FitHeight runs; a context made for
		// computing metrics is enough for that.
		std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
		font.fLineHeight = GetLineHeight(context.get());
	}
	FitHeight(fits);
}

void EditableObject::EndEditInPlace(bool inSave)
{
	// The text is fetched before the base class ends the edit. Without inSave or an edit view the
	// display format stays as it is.
	if (inSave && GetEditView())
		SetDisplayFormatText(GetEditView()->GetText());
	LayoutObject::EndEditInPlace(inSave);
}

void EditableObject::GetEditAlignment(int16_t& outHorizontal, int16_t& outVertical) const
{
	// The base class fills both values first, so object types not listed below keep its answer.
	LayoutObject::GetEditAlignment(outHorizontal, outVertical);
	const int16_t type = GetObjectType();
	if (type == 14) {
		outHorizontal = 11;
		outVertical = 11;
	} else if (type == 20 || type == 22) {
		outHorizontal = 0;
		outVertical = 11;
	}
}

void EditableObject::SetDrawInfoFont(VIObj& ioInfo, const VString& inName, int16_t inSize, uint16_t inFace)
{
	ioInfo.fFontName = inName;
	ioInfo.fFontSize = inSize;
	ioInfo.fFontFace = inFace;
	ioInfo.fHasFont = true;
}

// Asks the painter for the best size of a widget of the given kind and title, in the object's own
// font. The outputs are written on success alone; an unknown kind, no painter or an empty size
// returns false and leaves them untouched.
bool EditableObject::MeasureWidget(int32_t inVariableKind, const VString& inTitle, int16_t& outWidth, int16_t& outHeight) const
{
	const FormObjectKindRow* row = FindFormObjectKind(kRecordKindVariable, inVariableKind);
	GCVI_Handler* painter = GetPainter();
	if (!row || !painter)
		return false;
	const MacRect& r = GetRect();
	const VRect bounds{ double(r.fLeft), double(r.fTop), double(r.fRight), double(r.fBottom) };
	VIObj info;
	FillDrawInfo(info, 7, &bounds, 0, &inTitle);
	info.SetWidgetKind(sBYTE(inVariableKind), row->fAppearance);
	SetDrawInfoFont(info, fFont.fName, int16_t(fFont.fSize), fFont.fFace);
	VRect best;
	if (!painter->GetBestSize(info, best, 0) || best.GetWidth() <= 0 || best.GetHeight() <= 0)
		return false;
	// Rounded up so that the widget is not clipped: a best width of 80.2 gives 81.
	outWidth = int16_t(std::ceil(best.GetWidth()));
	outHeight = int16_t(std::ceil(best.GetHeight()));
	return true;
}
