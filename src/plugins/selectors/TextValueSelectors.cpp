// Texts and values for plug-ins of the Unicode block: the retained string record filled from
// a text or a value cell and given back, value cells copied and emptied, two texts compared,
// plain memory; and of the classic block: the size of a number type, arrays of reals between
// 8-byte doubles and 10-byte extended reals.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginCall.h"
#include "plugins/entry/PluginValueKeeper.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"

#include <climits>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

static_assert(sizeof(QzValueCell) == sizeof(LanguageValue), "a plug-in's cell is a language value cell");
static_assert(QZ_CELL_EMPTY == lkUndefined);

namespace {

constexpr int32_t kUnicodeModeSignature = 0x554E4931; // "UNI1"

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

constexpr SelectorHandlerRow kTextValueSelectors[] = {
	{ 153, &GetNumberSize },
	{ 156, &ConvertRealArray<true> },
	{ 157, &ConvertRealArray<false> },
	{ 410, &DisposeValueCell },
	{ 611, &CompareUnicodeTexts },
	{ 612, &NewStringFromUniCString },
	{ 613, &AttachUniCString },
	{ 614, &ReleaseString },
	{ 615, &ValueCellToString },
	{ 666, &ManageMemoryBlock },
	{ 703, &CopyValueCell },
};

const StSelectorFamily sTextValueFamily(kTextValueSelectors);

} // namespace
