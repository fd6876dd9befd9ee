// Texts and values for plug-ins of the Unicode block: the retained string record filled from
// a text or a value cell and given back, value cells copied and emptied, plain memory.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginCall.h"
#include "plugins/entry/PluginValueKeeper.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/base/VString.h"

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
	QzUnicodeBlock& block = ioCall.Unicode();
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
	QzUnicodeBlock& block = ioCall.Unicode();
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
	QzUnicodeBlock& block = ioCall.Unicode();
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
	QzUnicodeBlock& block = ioCall.Unicode();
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
void ClearValueCell(PluginCall& ioCall)
{
	QzUnicodeBlock& block = ioCall.Unicode();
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
	QzUnicodeBlock& block = ioCall.Unicode();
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

constexpr SelectorHandlerRow kTextValueSelectors[] = {
	{ 410, &ClearValueCell },
	{ 612, &NewStringFromUniCString },
	{ 613, &AttachUniCString },
	{ 614, &ReleaseString },
	{ 615, &ValueCellToString },
	{ 666, &ManageMemoryBlock },
	{ 703, &CopyValueCell },
};

const StSelectorFamily sTextValueFamily(kTextValueSelectors);

} // namespace
