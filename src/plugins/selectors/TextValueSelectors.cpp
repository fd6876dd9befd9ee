// Texts and values for plug-ins of the Unicode block: the retained string record filled from
// a text or a value cell and given back, value cells copied and emptied, two texts compared,
// texts between character sets, localized texts, plain memory; values formatted as texts
// through both entries; and of the classic block: the size of a number type, arrays of reals
// between 8-byte doubles and 10-byte extended reals.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginCall.h"
#include "plugins/entry/PluginValueKeeper.h"
#include "plugins/host/VApplicationPlugins.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/objectsyntax/ObjectMemberAccess.h"
#include "language/registry/CommandCallBlock.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"
#include "runtime/text/MacWindowsText.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"

#include "runtime/memory/MemHandles.h"

#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace ulmo;

static_assert(sizeof(QzValueCell) == sizeof(LanguageValue), "a plug-in's cell is a language value cell");
static_assert(QZ_CELL_EMPTY == lkUndefined);

namespace {

constexpr int32_t kUnicodeModeSignature = 0x554E4931; // "UNI1"
constexpr int32_t kPluginTextsSignature = 0x504C5547; // "PLUG"
constexpr int32_t kStringListType = 0x53545223; // "STR#"

int32_t UniCStringLength(const uint16_t* inText)
{
	int32_t length = 0;
	while (inText[length] != 0 && length < (1 << 28))
		++length;
	return length;
}

void NewStringFromUniCString(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const auto* text = static_cast<const uint16_t*>(block.classic.handle);
	if (!text) {
		block.classic.error = -1;
		return;
	}
	if (!FillInlineString(block.uniString, text, UniCStringLength(text)))
		block.classic.error = -108;
}

// The record takes the text without the exclusivity the other fillers give; the runtime keeps
// its texts in Unicode, so the mode is always "UNI1".
void AttachUniCString(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const auto* text = static_cast<const uint16_t*>(block.classic.handle);
	if (!text) {
		block.classic.error = -1;
		return;
	}
	const QzInlineString old = block.uniString;
	if (FillInlineString(block.uniString, text, UniCStringLength(text)))
		ReleaseInlineString(old);
	block.classic.long1 = kUnicodeModeSignature;
}

void ReleaseString(PluginCall& ioCall)
{
	ReleaseInlineString(ioCall.Unicode().uniString);
}

void ValueCellToString(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const auto* cell = static_cast<const LanguageValue*>(block.classic.handle);
	if (!cell) {
		block.classic.error = -1;
		return;
	}
	VString text;
	(void)LanguageValueToString(*cell, text);
	if (!FillInlineString(block.uniString, text))
		block.classic.error = -108;
}

void ManageMemoryBlock(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const int32_t size = block.classic.long2;
	switch (block.classic.long1) {
		case 1: block.pointer1 = size >= 0 ? std::malloc(size_t(size) + 1) : nullptr; break;
		case 2: block.pointer1 = size >= 0 ? std::calloc(size_t(size) + 1, 1) : nullptr; break;
		case 3: std::free(block.pointer1); break;
		default: break;
	}
}

// 410: the cell at pointer1 (the classic entry: at handle) is emptied, unless it holds a value
// the run's keeper frees.
void DisposeValueCell(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	auto* cell = static_cast<LanguageValue*>(ioCall.fFromClassic ? block.classic.handle : block.pointer1);
	if (!cell)
		return;
	PluginCV_GarbageCollector* keeper = GetPluginValueKeeper();
	if (keeper && keeper->IsValueKept(*cell))
		return;
	FreeKeptValue(*cell, ioCall.fFromClassic ? kPluginCallerClassic : kPluginCallerUnicode);
}

// The destination is marked empty without freeing what it held, then made a copy.
void CopyValueCell(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const auto* source = static_cast<const LanguageValue*>(block.pointer1);
	auto* destination = static_cast<LanguageValue*>(block.pointer2);
	if (!source || !destination) {
		block.classic.error = -1;
		return;
	}
	std::memset(static_cast<void*>(destination), 0, sizeof(LanguageValue));
	destination->fKind = lkUndefined;
	if (!AssignLanguageValue(*source, *destination))
		block.classic.error = -1;
}

// 153: 'real' and 'reel' are 8 bytes; any other type -9941 with size 0.
void GetNumberSize(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const bool real = block.long5 == 0x7265616C || block.long5 == 0x7265656C;
	block.short1 = real ? 8 : 0;
	block.error = real ? 0 : -9941;
}

// 156 (doubles to extended reals) and 157 (back): a new handle in `handle`; the plug-in
// keeps the one it gave.
template <bool ToExtended>
void ConvertRealArray(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const auto source = static_cast<MemHandle>(block.handle);
	if (!source) {
		block.error = -109;
		return;
	}
	constexpr int32_t kFrom = ToExtended ? 8 : 10;
	constexpr int32_t kTo = ToExtended ? 10 : 8;
	const int32_t count = GetMemHandleSize(source) / kFrom;
	MemHandle converted = int64_t(count) * kTo <= INT32_MAX ? NewMemHandle(count * kTo) : nullptr;
	if (!converted) {
		block.error = -108;
		return;
	}
	for (int32_t i = 0; i < count; ++i) {
		const char* from = *source + i * kFrom;
		char* to = *converted + i * kTo;
		if constexpr (ToExtended) {
			double value = 0;
			std::memcpy(&value, from, sizeof value);
			ConvertDoubleToExtended80(value, reinterpret_cast<uBYTE*>(to));
		} else {
			const double value = ConvertExtended80ToDouble(reinterpret_cast<const uBYTE*>(from));
			std::memcpy(to, &value, sizeof value);
		}
	}
	block.handle = converted;
}

// 611: the UTF-16 text at pointer1 (long3 units) against the one at pointer2 (long4 units)
// by the collator: -1, 0 or 1 into long1; byte1 compares with wildcards, byte2 minds the
// diacritics. The classic block has no room for the addresses: -1 from the classic entry.
void CompareUnicodeTexts(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& classic = block.classic;
	if (ioCall.fFromClassic) {
		classic.error = -1;
		return;
	}
	auto text = [](const void* inUnits, int32_t inLength) {
		return inUnits && inLength > 0 ? VString(static_cast<const UniChar*>(inUnits), inLength) : VString();
	};
	const VString first = text(block.pointer1, classic.long3);
	const VString second = text(block.pointer2, classic.long4);
	const bool diacritical = classic.byte2 != 0;
	classic.long1 = classic.byte1 != 0 ? first.CompareToSameKind_Like(second, diacritical) : first.CompareToString(second, diacritical);
}

// 60: the Mac-character text at `handle` against the one at `textHandle` (`long4` bytes) by
// the Mac text comparison: 0 equal or matching, 1 the first is bigger, 2 smaller, into
// `long1`. A positive `long3` is the first text's length and asks for a match with wildcards,
// a negative one (its absolute value the length) for a plain comparison.
void CompareMacTextsForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const void* first = block.handle;
	const void* second = block.textHandle;
	const int64_t firstLength = block.long3 < 0 ? -int64_t(block.long3) : block.long3;
	const int32_t secondLength = std::max(block.long4, 0);
	if ((!first && firstLength > 0) || (!second && secondLength > 0) || firstLength > INT32_MAX) {
		block.error = -1;
		return;
	}
	block.long1 = CompareMacTexts(first, second, int32_t(firstLength), secondLength, block.long3 > 0);
}

// --- 424: texts between the Mac character set, UTF-16 and Windows ANSI

enum class EightBitWay { kMacToAnsi, kAnsiToMac, kCopy };

// The source's bytes in the other set as the language's Mac and Windows conversions give
// them (an ellipsis from Mac text becomes three full stops), or copied; at most inCapacity.
std::string ConvertEightBit(const uint8_t* inBytes, int32_t inLength, EightBitWay inWay, size_t inCapacity)
{
	std::string converted = inWay == EightBitWay::kCopy ? std::string(reinterpret_cast<const char*>(inBytes), size_t(std::max(inLength, 0)))
														: ConvertMacWindowsBytes(inBytes, inLength, inWay == EightBitWay::kMacToAnsi, inCapacity);
	if (converted.size() > inCapacity)
		converted.resize(inCapacity);
	return converted;
}

// The source of a buffer operation by its form (Pascal or zero-terminated).
std::pair<const uint8_t*, int32_t> ReadBufferText(const void* inSource, bool inPascal)
{
	const auto* bytes = static_cast<const uint8_t*>(inSource);
	if (inPascal)
		return { bytes + 1, bytes[0] };
	return { bytes, int32_t(std::strlen(reinterpret_cast<const char*>(bytes))) };
}

void WriteBufferText(const std::string& inText, void* outDestination, bool inPascal)
{
	auto* bytes = static_cast<uint8_t*>(outDestination);
	if (inPascal) {
		const size_t length = std::min<size_t>(inText.size(), 255);
		bytes[0] = uint8_t(length);
		std::memcpy(bytes + 1, inText.data(), length);
		return;
	}
	std::memcpy(bytes, inText.data(), inText.size());
	bytes[inText.size()] = 0;
}

// Buffer mode: the source at `handle`, the destination at `textHandle`. 0 a Pascal string of
// UTF-16 bytes into a Pascal Mac string; 1 back, the length byte the byte count; 2 Mac text
// into Windows ANSI, 3 ANSI into Mac text, 4 a copy, by the forms of `long2` (1, 2 the source
// a Pascal string, 3, 4 zero-terminated; 1, 3 the destination a Pascal string, 2, 4
// zero-terminated). A zero-terminated destination holds three times the source and its zero.
int16_t ConvertTextBuffer(ClassicParamBlock& ioBlock)
{
	const void* source = ioBlock.handle;
	void* destination = ioBlock.textHandle;
	if (!source || !destination)
		return -1;
	switch (ioBlock.long1) {
		case 0: {
			const auto* bytes = static_cast<const uint8_t*>(source);
			std::u16string units(size_t(bytes[0] / 2), u'\0');
			std::memcpy(units.data(), bytes + 1, units.size() * sizeof(char16_t));
			CopyStringToPascal(VString(reinterpret_cast<const UniChar*>(units.data()), int32_t(units.size())), static_cast<uint8_t*>(destination), 256);
			return 0;
		}
		case 1: {
			const auto* bytes = static_cast<const uint8_t*>(source);
			VString text;
			(void)CopyMacTextToString(bytes + 1, bytes[0], text);
			const int32_t units = std::min(text.GetLength(), 127);
			auto* out = static_cast<uint8_t*>(destination);
			out[0] = uint8_t(units * 2);
			std::memcpy(out + 1, text.GetCPointer(), size_t(units) * sizeof(UniChar));
			return 0;
		}
		case 2:
		case 3:
		case 4: {
			if (ioBlock.long2 < 1 || ioBlock.long2 > 4)
				return -1;
			const bool pascalIn = ioBlock.long2 <= 2;
			const bool pascalOut = ioBlock.long2 % 2 == 1;
			const auto [bytes, length] = ReadBufferText(source, pascalIn);
			const EightBitWay way = ioBlock.long1 == 2 ? EightBitWay::kMacToAnsi : ioBlock.long1 == 3 ? EightBitWay::kAnsiToMac : EightBitWay::kCopy;
			const std::string converted = ConvertEightBit(bytes, length, way, pascalOut ? 255 : size_t(length) * 3);
			WriteBufferText(converted, destination, pascalOut);
			return 0;
		}
		default: return -1;
	}
}

// Replaces the handle's bytes; false when it cannot grow.
bool SetHandleBytes(MemHandle ioHandle, const void* inBytes, size_t inSize)
{
	SetHandleSize(ioHandle, Size(inSize));
	if (GetMemHandleSize(ioHandle) != int32_t(inSize))
		return false;
	if (inSize > 0)
		std::memcpy(*ioHandle, inBytes, inSize);
	return true;
}

// Handle mode: the handle at `handle`, a buffer at `textHandle`. 0 the handle's UTF-16 text
// becomes Mac text, 1 its Mac text UTF-16, in place (emptied when that fails; the handle's
// lock state kept); 2 its Mac text as Windows ANSI into the buffer, which holds three times
// the handle's size (without one, in the handle itself), its length into `long4`; 3 a new handle of the `long4` ANSI bytes at the buffer as
// Mac text, at most 32000 bytes; 4 the handle's size into `long4`, its bytes copied to the
// buffer when there is one; 5 a new handle of `long4` bytes, from the buffer when there is one.
int16_t ConvertTextHandle(ClassicParamBlock& ioBlock)
{
	const auto handle = static_cast<MemHandle>(ioBlock.handle);
	void* buffer = ioBlock.textHandle;
	switch (ioBlock.long1) {
		case 0:
		case 1: {
			if (!handle)
				return -1;
			const bool locked = HIsLocked(handle);
			if (locked)
				HUnlock(handle);
			const int32_t size = GetMemHandleSize(handle);
			bool done = false;
			if (ioBlock.long1 == 0) {
				VString text(reinterpret_cast<const UniChar*>(*handle), size / 2);
				done = SetMacTextHandleFromString(text, kMaxTextHandleBytes, handle) == 0;
			} else {
				VString text;
				(void)CopyMacTextToString(*handle, size, text);
				done = SetHandleBytes(handle, text.GetCPointer(), size_t(text.GetLength()) * sizeof(UniChar));
			}
			if (!done)
				SetHandleSize(handle, 0);
			if (locked)
				HLock(handle);
			return 0;
		}
		case 2: {
			if (!handle)
				return -1;
			const int32_t size = GetMemHandleSize(handle);
			const std::string converted = ConvertEightBit(reinterpret_cast<const uint8_t*>(*handle), size, EightBitWay::kMacToAnsi, size_t(size) * 3);
			if (buffer)
				std::memcpy(buffer, converted.data(), converted.size());
			else if (!SetHandleBytes(handle, converted.data(), converted.size()))
				return -108;
			ioBlock.long4 = int32_t(converted.size());
			return 0;
		}
		case 3: {
			if (!buffer || ioBlock.long4 < 0)
				return -1;
			const std::string converted = ConvertEightBit(static_cast<const uint8_t*>(buffer), ioBlock.long4, EightBitWay::kAnsiToMac, size_t(kMaxTextHandleBytes));
			MemHandle made = NewMemHandle(int32_t(converted.size()));
			if (!made)
				return -108;
			std::memcpy(*made, converted.data(), converted.size());
			ioBlock.handle = made;
			return 0;
		}
		case 4:
			if (!handle)
				return -1;
			ioBlock.long4 = GetMemHandleSize(handle);
			if (buffer)
				std::memcpy(buffer, *handle, size_t(ioBlock.long4));
			return 0;
		case 5: {
			if (ioBlock.long4 < 0)
				return -1;
			MemHandle made = NewMemHandle(ioBlock.long4);
			if (!made)
				return -108;
			if (buffer)
				std::memcpy(*made, buffer, size_t(ioBlock.long4));
			ioBlock.handle = made;
			return 0;
		}
		default: return -1;
	}
}

// 424: operation `long1`, in buffer mode when `long2` is not 0, else in handle mode.
void ConvertText(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = block.long2 != 0 ? ConvertTextBuffer(block) : ConvertTextHandle(block);
}

// 675: the long1 bytes at pointer1, read in character set long2, written in set long4 into
// the long3-byte buffer at pointer2, as many whole characters as fit. Back: long3 the bytes
// written, long2 the UTF-16 units they hold, error 0; a set without a converter gives -1 and
// nothing written. The buffer's size is read before long3 is cleared.
void ConvertTextCharSet(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& classic = block.classic;
	const int32_t capacity = classic.long3;
	classic.long3 = 0;
	if (!block.pointer1 || !block.pointer2 || classic.long1 <= 0)
		return;
	classic.error = -1;
	VString text;
	if (!VTextConverters::ConvertToString(block.pointer1, VSize(classic.long1), CharSet(classic.long2), text))
		return;
	VRefPtr<VFromUnicodeConverter> converter = VTextConverters::RetainFromUnicodeConverter(CharSet(classic.long4));
	if (!converter)
		return;
	VIndex consumed = 0;
	const VSize written = capacity > 0 ? converter->Convert(text.GetCPointer(), text.GetLength(), &consumed, block.pointer2, VSize(capacity)) : 0;
	classic.long3 = int32_t(written);
	classic.long2 = int32_t(consumed);
	classic.error = 0;
}

// The texts 637 reads: the calling plug-in's own for 'PLUG', else the caller's database's.
// The code of what is missing: -1 no plug-in or database, -2 no localization.
int16_t FindCallLocalization(const PluginCall& inCall, VQzLocalizationManager*& outLocalization)
{
	outLocalization = nullptr;
	if (inCall.Unicode().classic.long1 == kPluginTextsSignature) {
		VQzPluginList* list = GetApplicationPluginList();
		VQzPlugin* plugin = list && inCall.fPluginNumber > 0 ? list->GetPlugin(inCall.fPluginNumber) : nullptr;
		if (!plugin)
			return -1;
		outLocalization = plugin->GetLocalization();
	} else {
		VDBLanguageContext* context = GetCallLanguageContext(inCall);
		VQzDatabase* database = context ? context->GetDatabase() : VQzDatabase::GetHostDatabase();
		if (!database)
			return -1;
		outLocalization = database->GetLocalizationManager();
	}
	return outLocalization ? 0 : -2;
}

// 637: item long4 of list long3 when long2 is 'STR#', else the text of the XLIFF key in
// uniText1, into uniString; -3 when there is none (an unknown key gives the key itself).
void GetLocalizedString(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& classic = block.classic;
	VQzLocalizationManager* localization = nullptr;
	VString text;
	classic.error = FindCallLocalization(ioCall, localization);
	if (localization) {
		bool found = false;
		if (classic.long2 == kStringListType) {
			found = localization->GetListString(classic.long3, classic.long4, text);
			if (!found)
				text.Clear();
		} else {
			const VString key = GetUniText(block.uniText1);
			found = localization->GetXliffString(key, text);
			if (!found)
				text = key;
		}
		classic.error = found ? 0 : -3;
	}
	if (!FillInlineString(block.uniString, text))
		classic.error = -108;
}

// --- Object and collection members

// 701 (inWrite) stores the value cell at `pointer2` into a member of the object or collection
// whose value cell is at `pointer1`, 702 reads the member into that cell (marked empty first,
// without freeing what it held). `short1` '&': the object's property named by uniString; '*':
// the collection's element `long5`, or for 702 with -1 and a name in uniString the member of
// that name; any other value -2. The access runs in the call's frame as the language's member
// access does: -1 without a frame or a cell, or when the access fails (its language error is
// raised).
void AccessObjectMember(PluginCall& ioCall, bool inWrite)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& classic = block.classic;
	classic.error = 0;
	const int16_t form = classic.short1;
	if (form != '&' && form != '*') {
		classic.error = -2;
		return;
	}
	const auto* target = static_cast<const LanguageValue*>(block.pointer1);
	auto* cell = static_cast<LanguageValue*>(block.pointer2);
	calcblock* frame = ioCall.fFrame ? ioCall.fFrame : GetCurrentFrame();
	VDBLanguageContext* context = frame ? frame->GetLanguageContext() : nullptr;
	if (!target || !cell || !context) {
		classic.error = -1;
		return;
	}
	StLanguageValue key;
	const VString name = InlineStringToString(block.uniString);
	if (form == '&' || (!inWrite && classic.long5 == -1 && !name.IsEmpty()))
		SetLanguageValueFromString(name, key.Get());
	else
		SetUntypedValueFromJSON(VJSONValue(sLONG(classic.long5)), key.Get());
	const uint32_t options = context->GetCodeModeFlags();
	VJSONValue value;
	int32_t code = 0;
	if (inWrite) {
		code = LanguageValueToJSON(*cell, value, options);
		if (code == 0)
			code = WriteObjectMember(*target, key.Get(), value);
	} else {
		std::memset(static_cast<void*>(cell), 0, sizeof(LanguageValue));
		cell->fKind = lkUndefined;
		code = ReadObjectMember(*target, key.Get(), value);
		bool owned = false;
		if (code == 0)
			code = SetLanguageValueFromJSON(value, *cell, options, &owned);
	}
	if (code != 0) {
		CommandCallBlock call;
		call.frame = frame;
		(void)RaiseCommandError(code, call);
		classic.error = -1;
	}
}

// --- Values formatted as texts

// A value of 47 as the block holds it.
struct BlockValue {
	int32_t fKind = -1; // the low byte of the kind slot
	VString fText; // kind 0
	Real fReal = 0; // kind 1
	DateFields fDate; // kind 4
	int32_t fInteger = 0; // kinds 8, 9 and 11 (seconds)
	int32_t fDateTimeFormat = 0; // kinds 4 and 11
};

// The value's text through ioFormat, which receives it; false, ioFormat unchanged, for a kind
// that has no formatting. Texts take the format as a number mask, "|name" naming a stored
// format; numbers take the display format resolved in the context; dates and times their
// display format number (date format 4 is taken as 7).
bool FormatBlockValue(VDBLanguageContext* inContext, const BlockValue& inValue, VString& ioFormat)
{
	VString format = ioFormat;
	VString text;
	switch (inValue.fKind) {
		case 0:
			if (format.GetLength() > 0 && format.GetCPointer()[0] == u'|')
				ResolveDisplayFormat(inContext, format, kFormatKindNumber);
			text = inValue.fText;
			ApplyNumberMask(text, format);
			break;
		case 1:
			ResolveDisplayFormat(inContext, format, kFormatKindNumber);
			FormatRealWithDisplayFormat(inContext, inValue.fReal, format, text);
			break;
		case 4:
			FormatDateWithTime(inValue.fDate, 0, inValue.fDateTimeFormat == 4 ? 7 : inValue.fDateTimeFormat, text);
			break;
		case 8:
		case 9:
			ResolveDisplayFormat(inContext, format, kFormatKindNumber);
			FormatIntegerWithDisplayFormat(inContext, inValue.fInteger, format, text);
			break;
		case 11:
			FormatDurationText(sLONG8(inValue.fInteger) * 1000, inValue.fDateTimeFormat, text);
			break;
		default:
			return false;
	}
	ioFormat = text;
	return true;
}

Real ReadBlockReal(const ClassicParamBlock& inBlock)
{
	double value = 0;
	std::memcpy(&value, inBlock.real, sizeof value);
	return value;
}

DateFields ReadBlockDate(const ClassicParamBlock& inBlock)
{
	DateFields date;
	date.fDay = inBlock.date[0];
	date.fMonth = inBlock.date[1];
	date.fYear = inBlock.date[2];
	return date;
}

// 47 through the classic entry: kind long1, a text in the Pascal `text` (its first 80
// characters), a real, a date, an integer in short1 (kind 8) or long5 (9, 11); the format in
// the Pascal `name`, which receives the result (80 characters at most).
void FormatValue(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	BlockValue value;
	value.fKind = block.long1 & 0xFF;
	(void)CopyMacTextToString(block.text + 1, std::min<int32_t>(block.text[0], 80), value.fText);
	value.fReal = ReadBlockReal(block);
	value.fDate = ReadBlockDate(block);
	value.fInteger = value.fKind == 8 ? block.short1 : block.long5;
	value.fDateTimeFormat = block.long2;
	VString format;
	(void)CopyMacTextToString(block.name + 1, std::min<int32_t>(block.name[0], 80), format);
	if (!FormatBlockValue(GetCallLanguageContext(ioCall), value, format))
		return;
	uint8_t pascal[256] = {};
	CopyStringToPascal(format, pascal, 81);
	std::memcpy(block.name, pascal, size_t(pascal[0]) + 1);
}

// 47 through the Unicode entry: the text in uniText1, integers in long5, the format in
// uniText2, which receives the result.
void FormatValueUnicode(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	BlockValue value;
	value.fKind = block.classic.long1 & 0xFF;
	value.fText = GetUniText(block.uniText1);
	value.fReal = ReadBlockReal(block.classic);
	value.fDate = ReadBlockDate(block.classic);
	value.fInteger = block.classic.long5;
	value.fDateTimeFormat = block.classic.long2;
	VString format = GetUniText(block.uniText2);
	if (FormatBlockValue(GetCallLanguageContext(ioCall), value, format))
		SetUniText(format, block.uniText2);
}

void ConvertRealsToExtended(PluginCall& ioCall) { ConvertRealArray<true>(ioCall); }
void ConvertExtendedToReals(PluginCall& ioCall) { ConvertRealArray<false>(ioCall); }
void SetObjectMember(PluginCall& ioCall) { AccessObjectMember(ioCall, true); }
void GetObjectMember(PluginCall& ioCall) { AccessObjectMember(ioCall, false); }

constexpr SelectorHandlerRow kTextValueSelectors[] = {
	{ 60, &CompareMacTextsForPlugin },
	{ 47, [](PluginCall& ioCall) { ioCall.fFromClassic ? FormatValue(ioCall) : FormatValueUnicode(ioCall); } },
	{ 153, &GetNumberSize },
	{ 156, &ConvertRealsToExtended },
	{ 157, &ConvertExtendedToReals },
	{ 410, &DisposeValueCell },
	{ 424, &ConvertText },
	{ 611, &CompareUnicodeTexts },
	{ 612, &NewStringFromUniCString },
	{ 613, &AttachUniCString },
	{ 614, &ReleaseString },
	{ 615, &ValueCellToString },
	{ 637, &GetLocalizedString },
	{ 666, &ManageMemoryBlock },
	{ 675, &ConvertTextCharSet },
	{ 701, &SetObjectMember },
	{ 702, &GetObjectMember },
	{ 703, &CopyValueCell },
};

const StSelectorFamily sTextValueFamily(kTextValueSelectors);

} // namespace
