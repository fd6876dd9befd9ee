#include "plugins/entry/PluginEntry.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginValueKeeper.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandRows.h"
#include "language/context/debuglog/VDebugLogFile.h"
#include "language/registry/LanguageCatalog.h"
#include "resources/CPseudoResManager.h"
#include "runtime/text/MacText.h"

#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>

using namespace ulmo;

namespace {

// --- Handlers of the families

std::map<int16_t, SelectorHandler>& Handlers()
{
	static std::map<int16_t, SelectorHandler> sHandlers;
	return sHandlers;
}

std::atomic<int32_t> sDesignProcess{ -1 };

// --- The plug-in contexts of the tasks: the innermost, under a task data key.

VTaskDataKey PluginContextKey()
{
	static const VTaskDataKey sKey = VTask::CreateDataKey();
	return sKey;
}

// --- Routes of the first stage

enum class UnicodeRoute : uint8_t { Handler, Classic, Inline };

struct UnicodeRouteRow {
	int16_t fSelector;
	UnicodeRoute fRoute;
	uint16_t fInFlags; // classic routes
	uint16_t fOutFlags;
};

constexpr UnicodeRoute U = UnicodeRoute::Handler;
constexpr UnicodeRoute C = UnicodeRoute::Classic;
constexpr UnicodeRoute I = UnicodeRoute::Inline;

// One row a selector, by number.
constexpr UnicodeRouteRow kUnicodeRoutes[] = {
	{ 11, U, 0, 0 }, { 12, U, 0, 0 }, { 14, C, 0x80, 0 }, { 17, U, 0, 0 }, { 18, U, 0, 0 }, { 19, U, 0, 0 },
	{ 20, U, 0, 0 }, { 28, U, 0, 0 }, { 29, U, 0, 0 }, { 30, U, 0, 0 }, { 31, U, 0, 0 }, { 32, U, 0, 0 },
	{ 33, U, 0, 0 }, { 36, U, 0, 0 }, { 47, U, 0, 0 }, { 48, U, 0, 0 }, { 49, U, 0, 0 }, { 50, U, 0, 0 },
	{ 56, U, 0, 0 }, { 61, C, 0x82, 0 }, { 66, U, 0, 0 }, { 67, C, 0x83, 0 }, { 74, U, 0, 0 }, { 75, U, 0, 0 },
	{ 76, U, 0, 0 }, { 82, U, 0, 0 }, { 84, U, 0, 0 }, { 85, U, 0, 0 }, { 94, U, 0, 0 }, { 100, U, 0, 0 },
	{ 101, U, 0, 0 }, { 112, U, 0, 0 }, { 115, U, 0, 0 }, { 117, U, 0, 0 }, { 118, U, 0, 0 }, { 125, U, 0, 0 },
	{ 126, U, 0, 0 }, { 127, U, 0, 0 }, { 131, U, 0, 0 }, { 145, U, 0, 0 }, { 158, U, 0, 0 }, { 167, U, 0, 0 },
	{ 169, U, 0, 0 }, { 176, U, 0, 0 }, { 185, U, 0, 0 }, { 201, C, 0x182, 0 }, { 203, C, 0x80, 2 }, { 204, C, 0x280, 0 },
	{ 205, C, 0x280, 0 }, { 206, U, 0, 0 }, { 207, C, 0x280, 0 }, { 208, C, 0x280, 0 }, { 209, C, 0x280, 0 }, { 210, C, 0x280, 0 },
	{ 211, U, 0, 0 }, { 212, U, 0, 0 }, { 213, U, 0, 0 }, { 214, C, 0x380, 0 }, { 217, C, 0x280, 0 }, { 218, U, 0, 0 },
	{ 219, C, 0x280, 0 }, { 221, C, 0x280, 0 }, { 222, C, 0x280, 0 }, { 223, C, 0x280, 0 }, { 224, C, 0x280, 0 }, { 225, C, 0x280, 0 },
	{ 228, U, 0, 0 }, { 229, U, 0, 0 }, { 230, C, 0x280, 0 }, { 231, C, 0x280, 0 }, { 232, C, 0x280, 0 }, { 233, C, 0x80, 0 }, { 235, C, 0x280, 0 },
	{ 236, C, 0x280, 0 }, { 237, C, 0x80, 3 }, { 238, C, 0x280, 0 }, { 239, C, 0x280, 0 }, { 240, C, 0x280, 0 }, { 241, C, 0x290, 0x400 },
	{ 242, C, 0x280, 0 }, { 243, C, 0x280, 0 }, { 244, C, 0x280, 0 }, { 245, C, 0x280, 0 }, { 246, U, 0, 0 }, { 247, C, 0x280, 0 },
	{ 248, U, 0, 0 }, { 249, U, 0, 0 }, { 250, U, 0, 0 }, { 251, C, 0x280, 0 }, { 252, C, 0x280, 0 }, { 253, C, 0x280, 0 },
	{ 260, C, 0x280, 0 }, { 262, C, 0x80, 0 }, { 263, C, 0x280, 0 }, { 264, U, 0, 0 }, { 305, U, 0, 0 }, { 306, C, 0x81, 0 }, { 308, U, 0, 0 },
	{ 309, U, 0, 0 }, { 310, U, 0, 0 }, { 311, U, 0, 0 }, { 318, U, 0, 0 }, { 319, U, 0, 0 }, { 324, U, 0, 0 },
	{ 327, C, 0x280, 0 }, { 328, C, 0x280, 0 }, { 329, C, 0x281, 0 }, { 330, C, 0x281, 0 }, { 331, U, 0, 0 }, { 332, U, 0, 0 },
	{ 333, U, 0, 0 }, { 335, U, 0, 0 }, { 337, C, 0x280, 0 }, { 338, C, 0x280, 0 }, { 339, C, 0x280, 0 }, { 340, U, 0, 0 },
	{ 342, U, 0, 0 }, { 346, U, 0, 0 }, { 354, U, 0, 0 }, { 355, U, 0, 0 }, { 356, U, 0, 0 }, { 379, U, 0, 0 },
	{ 393, C, 0x280, 0 }, { 396, C, 0x80, 0 }, { 397, C, 0x80, 0 }, { 398, C, 0x280, 0 }, { 399, C, 0x280, 0 }, { 403, U, 0, 0 }, { 405, C, 0x280, 1 }, { 406, C, 0x280, 0 },
	{ 407, U, 0, 0 }, { 409, C, 0x80, 0 }, { 410, I, 0, 0 }, { 411, U, 0, 0 }, { 416, C, 0x280, 0 }, { 417, U, 0, 0 },
	{ 423, U, 0, 0 }, { 427, U, 0, 0 }, { 428, C, 0x80, 0 }, { 441, U, 0, 0 }, { 442, U, 0, 0 }, { 447, C, 0x280, 0 }, { 504, U, 0, 0 },
	{ 506, C, 0x81, 0 }, { 507, C, 0x80, 2 }, { 508, U, 0, 0 }, { 509, U, 0, 0 }, { 511, C, 0x81, 0 }, { 515, U, 0, 0 },
	{ 516, U, 0, 0 }, { 517, C, 0x280, 0 }, { 528, C, 0x280, 0 }, { 529, C, 0x280, 0 }, { 551, U, 0, 0 }, { 559, U, 0, 0 },
	{ 563, U, 0, 0 }, { 564, U, 0, 0 }, { 585, C, 0x80, 0 }, { 586, C, 0x80, 0 }, { 587, C, 0x280, 0 }, { 588, C, 0x280, 0 },
	{ 589, C, 0x280, 0 }, { 590, C, 0x280, 0 }, { 594, C, 0x280, 0 }, { 602, U, 0, 0 }, { 603, U, 0, 0 }, { 604, U, 0, 0 },
	{ 607, C, 0x280, 0 }, { 609, C, 0x280, 0 }, { 611, U, 0, 0 }, { 612, U, 0, 0 }, { 613, U, 0, 0 }, { 614, U, 0, 0 },
	{ 615, U, 0, 0 }, { 616, U, 0, 0 }, { 617, U, 0, 0 }, { 618, U, 0, 0 }, { 619, U, 0, 0 }, { 620, I, 0, 0 },
	{ 621, U, 0, 0 }, { 622, U, 0, 0 }, { 623, U, 0, 0 }, { 624, U, 0, 0 }, { 631, U, 0, 0 }, { 632, U, 0, 0 },
	{ 633, U, 0, 0 }, { 634, U, 0, 0 }, { 635, U, 0, 0 }, { 636, U, 0, 0 }, { 637, U, 0, 0 }, { 638, I, 0, 0 },
	{ 639, I, 0, 0 }, { 640, U, 0, 0 }, { 641, I, 0, 0 }, { 642, U, 0, 0 }, { 643, U, 0, 0 }, { 644, U, 0, 0 },
	{ 645, U, 0, 0 }, { 646, U, 0, 0 }, { 647, U, 0, 0 }, { 648, U, 0, 0 }, { 649, U, 0, 0 }, { 650, U, 0, 0 },
	{ 651, I, 0, 0 }, { 652, I, 0, 0 }, { 653, U, 0, 0 }, { 654, U, 0, 0 }, { 655, U, 0, 0 }, { 656, U, 0, 0 },
	{ 658, U, 0, 0 }, { 659, U, 0, 0 }, { 660, I, 0, 0 }, { 661, U, 0, 0 }, { 663, U, 0, 0 }, { 664, I, 0, 0 },
	{ 665, I, 0, 0 }, { 666, U, 0, 0 }, { 667, U, 0, 0 }, { 668, U, 0, 0 }, { 669, U, 0, 0 }, { 670, U, 0, 0 },
	{ 671, U, 0, 0 }, { 675, U, 0, 0 }, { 676, U, 0, 0 }, { 677, U, 0, 0 }, { 678, U, 0, 0 }, { 697, U, 0, 0 },
	{ 698, U, 0, 0 }, { 699, U, 0, 0 }, { 700, I, 0, 0 }, { 701, U, 0, 0 }, { 702, U, 0, 0 }, { 703, I, 0, 0 },
	{ 718, U, 0, 0 },
};

constexpr int16_t kRefusedInDesign[] = { 14, 17, 18, 19, 20, 28, 29, 30, 31, 32, 33, 36, 48, 49, 74, 75, 76, 559 };

// 663 too: it is how a preemptive caller reaches the main task.
constexpr int16_t kPreemptiveSelectors[] = { 56, 410, 424, 434, 506, 507, 602, 603, 604, 611, 612, 613, 614, 615, 636, 637, 663, 701, 702, 703 };

constexpr int16_t kMaxSelector = 719;

const UnicodeRouteRow* FindUnicodeRoute(int16_t inSelector)
{
	const auto* end = std::end(kUnicodeRoutes);
	const auto* row = std::lower_bound(std::begin(kUnicodeRoutes), end, inSelector, [](const UnicodeRouteRow& inRow, int16_t inValue) { return inRow.fSelector < inValue; });
	return row != end && row->fSelector == inSelector ? row : nullptr;
}

// --- Texts between the blocks

size_t UniTextLength(const uint16_t* inText)
{
	size_t length = 0;
	while (length < 255 && inText[length] != 0)
		++length;
	return length;
}

VString UniTextToString(const uint16_t* inText)
{
	return VString(reinterpret_cast<const UniChar*>(inText), int32_t(UniTextLength(inText)));
}

void StringToUniText(const VString& inText, uint16_t* outText)
{
	const size_t length = std::min<size_t>(size_t(std::max(inText.GetLength(), 0)), 255);
	std::memcpy(outText, inText.GetCPointer(), length * sizeof(uint16_t));
	outText[length] = 0;
}

// The text in Mac characters into a field of inSize bytes: a Pascal string, or a C string.
void StringToMacField(const VString& inText, uint8_t* outField, int32_t inSize, bool inCString)
{
	uint8_t pascal[256] = {};
	CopyStringToPascal(inText, pascal, inSize);
	if (!inCString) {
		std::memcpy(outField, pascal, size_t(pascal[0]) + 1);
		return;
	}
	const size_t length = std::min<size_t>(pascal[0], size_t(inSize) - 1);
	std::memcpy(outField, pascal + 1, length);
	outField[length] = 0;
}

void PascalToUniText(const uint8_t* inPascal, int32_t inMaxLength, uint16_t* outText)
{
	VString text;
	(void)CopyMacTextToString(inPascal + 1, std::min<int32_t>(inPascal[0], inMaxLength), text);
	StringToUniText(text, outText);
}

// A new handle of the record's text in Mac characters (at most 32000 bytes); false without
// memory. An empty text gives no handle.
bool UniStringToNewHandle(const QzInlineString& inString, void*& outHandle)
{
	outHandle = nullptr;
	const VString text = InlineStringToString(inString);
	if (text.IsEmpty())
		return true;
	MemHandle handle = nullptr;
	if (ConvertStringToMacHandle(text, 32000, &handle) != 0 || !handle)
		return false;
	outHandle = handle;
	return true;
}

void HandleToUniString(void* inHandle, QzInlineString& outString)
{
	auto handle = static_cast<MemHandle>(inHandle);
	VString text;
	if (handle)
		(void)CopyMacTextToString(*handle, GetMemHandleSize(handle), text);
	(void)FillInlineString(outString, text);
}

// --- The entries' common steps

struct CallerContext {
	int16_t fPluginNumber = 0;
	calcblock* fFrame = nullptr;
	VDBLanguageContext* fContext = nullptr;
};

CallerContext FindCaller()
{
	CallerContext caller;
	if (VQzPluginContext* plugin = VQzPluginContext::GetCurrent()) {
		caller.fPluginNumber = plugin->GetPluginNumber();
		caller.fContext = plugin->GetLanguageContext();
		if (caller.fContext)
			caller.fFrame = GetEffectiveLanguageContext(caller.fContext)->GetCurrentFrame();
	}
	if (!caller.fFrame)
		caller.fFrame = GetCurrentFrame();
	if (!caller.fContext && caller.fFrame)
		caller.fContext = caller.fFrame->GetLanguageContext();
	return caller;
}

// A thread the runtime did not start (adopted on its first use) runs nothing.
bool IsRuntimeTask(const VTask* inTask)
{
	return inTask && inTask->GetKind() != kTASK_KIND_ADOPTED;
}

// Whether the current task may run the selector through the Unicode entry.
bool IsCallAllowed(int16_t inSelector, const UnicodeParamBlock& inBlock)
{
	VTask* task = VTask::GetCurrent();
	if (!IsRuntimeTask(task))
		return false;
	if (task->GetTaskStyle() != eTaskStylePreemptive || task->IsMain() || inSelector > kMaxSelector)
		return true;
	if (inSelector == 636) {
		// A command by number only when the command itself may run preemptively.
		const VQzLanguageCommand* command = GetLanguageCatalogue().GetCommand(inBlock.classic.long1);
		return command && (command->GetFlags() & kCommandPreemptive) != 0;
	}
	return IsPreemptiveSelector(inSelector);
}

// The selectors answered before any check (the engine ones through the Unicode entry only);
// true when served.
bool ServeImmediately(int16_t inSelector, UnicodeParamBlock& ioBlock, int32_t& outResult)
{
	if (inSelector == 91) {
		ioBlock.classic.long1 = GetCurrentProcessNumber();
		outResult = ioBlock.classic.long1;
		return true;
	}
	// The semaphores and the engine selectors: no call record, no preemptive check.
	const bool semaphore = inSelector >= 602 && inSelector <= 605;
	const bool engine = inSelector >= 625 && inSelector <= 629;
	if (!semaphore && !engine)
		return false;
	PluginCall call;
	call.fBlock = &ioBlock;
	call.fSelector = inSelector;
	if (SelectorHandler handler = FindSelectorHandler(inSelector))
		handler(call);
	else
		ioBlock.classic.error = -1;
	outResult = 0;
	return true;
}

void EndPluginCall(VDBLanguageContext* inContext)
{
	if (inContext)
		SetLanguageErrorCode(inContext, 0);
}

int32_t TakeLanguageErrorCode(calcblock* inFrame)
{
	VDBLanguageContext* context = inFrame ? inFrame->GetLanguageContext() : nullptr;
	if (!context)
		return 0;
	const int16_t code = GetEffectiveLanguageContext(context)->GetLanguageErrorCode();
	SetLanguageErrorCode(context, 0);
	return uint16_t(code);
}

// A classic block's call through the second stage, over a scratch Unicode block.
void DispatchClassicBlock(PluginCall& ioClassic)
{
	// Cleared, so that no handler meets an address the plug-in did not give.
	alignas(8) std::array<uint8_t, 2500> scratch{};
	PluginCall unicode;
	unicode.fBlock = scratch.data();
	DispatchClassicSelector(ioClassic, unicode);
}

} // namespace

// --- Families, design process, plug-in contexts

StSelectorFamily::StSelectorFamily(const SelectorHandlerRow* inRows, size_t inCount)
{
	for (size_t i = 0; i < inCount; ++i)
		Handlers()[inRows[i].fSelector] = inRows[i].fHandler;
}

SelectorHandler FindSelectorHandler(int16_t inSelector)
{
	const auto found = Handlers().find(inSelector);
	return found == Handlers().end() ? nullptr : found->second;
}

void SetDesignProcessNumber(int32_t inNumber)
{
	sDesignProcess = inNumber;
}

int32_t GetDesignProcessNumber()
{
	return sDesignProcess;
}

bool IsInDesignProcess()
{
	const int32_t design = sDesignProcess;
	return design != -1 && design == GetCurrentProcessNumber();
}

VQzPluginContext::VQzPluginContext(int16_t inPluginNumber, VDBLanguageContext* inContext)
	: fPluginNumber(inPluginNumber)
	, fContext(inContext)
{
	VTask* task = VTask::GetCurrent();
	fPrevious = static_cast<VQzPluginContext*>(task->GetData(PluginContextKey()));
	task->SetData(PluginContextKey(), this);
}

VQzPluginContext::~VQzPluginContext()
{
	VTask::GetCurrent()->SetData(PluginContextKey(), fPrevious);
}

PluginCV_GarbageCollector& VQzPluginContext::GetValueKeeper()
{
	VQzPluginContext* outermost = this;
	while (outermost->fPrevious)
		outermost = outermost->fPrevious;
	if (!outermost->fKeeper)
		outermost->fKeeper = std::make_unique<PluginCV_GarbageCollector>();
	return *outermost->fKeeper;
}

PluginCV_GarbageCollector* GetPluginValueKeeper()
{
	VQzPluginContext* context = VQzPluginContext::GetCurrent();
	return context ? &context->GetValueKeeper() : nullptr;
}

VQzPluginContext* VQzPluginContext::GetCurrent()
{
	return static_cast<VQzPluginContext*>(VTask::GetCurrent()->GetData(PluginContextKey()));
}

// --- Selectors and reals

int16_t NormaliseSelector(int32_t inSelector)
{
	const auto selector = int16_t(uint16_t(uint32_t(inSelector) & 0xFFFF));
	return selector < 0 ? int16_t(-selector) : selector;
}

bool IsPreemptiveSelector(int32_t inSelector)
{
	return std::find(std::begin(kPreemptiveSelectors), std::end(kPreemptiveSelectors), inSelector) != std::end(kPreemptiveSelectors);
}

double GetBlockReal(const ClassicParamBlock& inBlock)
{
	double value = 0;
	std::memcpy(&value, inBlock.real, sizeof value);
	return value;
}

void SetBlockReal(ClassicParamBlock& ioBlock, double inValue)
{
	std::memcpy(ioBlock.real, &inValue, sizeof inValue);
}

// --- Conversions

void ConvertUnicodeToClassic(PluginCall& outClassic, PluginCall& inUnicode, uint32_t inFlags)
{
	outClassic.fSelector = inUnicode.fSelector;
	outClassic.fPluginNumber = inUnicode.fPluginNumber;
	outClassic.fFrame = inUnicode.fFrame;
	UnicodeParamBlock& unicode = inUnicode.Unicode();
	if (inFlags & kConvertInPlace)
		outClassic.fBlock = &unicode.classic;
	else
		std::memmove(outClassic.fBlock, &unicode.classic, QZ_CLASSIC_COPIED_BYTES);
	ClassicParamBlock& classic = outClassic.Classic();
	if (inFlags & kConvertText)
		StringToMacField(UniTextToString(unicode.uniText1), classic.text, sizeof classic.text, false);
	if (inFlags & kConvertName)
		StringToMacField(UniTextToString(unicode.uniText2), classic.name, sizeof classic.name, false);
	if (inFlags & kConvertNameCString)
		StringToMacField(UniTextToString(unicode.uniText2), classic.name, sizeof classic.name, true);
	if (inFlags & kConvertTextCString)
		StringToMacField(UniTextToString(unicode.uniText1), classic.text, sizeof classic.text, true);
	// The block is packed: its pointers are read and written by value, never bound.
	if (inFlags & kConvertTextHandle) {
		classic.short2 = -1;
		void* made = nullptr;
		if (!UniStringToNewHandle(unicode.uniString, made)) {
			classic.error = -3;
			made = nullptr;
		}
		classic.textHandle = made;
	}
	if (inFlags & kConvertHandle) {
		void* made = nullptr;
		if (!UniStringToNewHandle(unicode.uniString, made))
			made = nullptr;
		classic.handle = made;
	}
	if ((inFlags & kConvertReleaseString) && (inFlags & (kConvertTextHandle | kConvertHandle))) {
		ReleaseInlineString(unicode.uniString);
		ClearInlineString(unicode.uniString);
	}
}

void ConvertClassicToUnicode(PluginCall& inClassic, PluginCall& outUnicode, uint32_t inFlags)
{
	outUnicode.fSelector = inClassic.fSelector;
	outUnicode.fPluginNumber = inClassic.fPluginNumber;
	outUnicode.fFrame = inClassic.fFrame;
	UnicodeParamBlock& unicode = outUnicode.Unicode();
	ClassicParamBlock& classic = inClassic.Classic();
	// In place, the block is the Unicode caller's own.
	outUnicode.fFromClassic = &classic != &unicode.classic;
	if (&classic != &unicode.classic)
		std::memmove(&unicode.classic, &classic, sizeof(ClassicParamBlock));
	if (inFlags & kConvertText)
		PascalToUniText(unicode.classic.text, 255, unicode.uniText1);
	else
		unicode.uniText1[0] = 0;
	if (inFlags & kConvertName)
		PascalToUniText(unicode.classic.name, 81, unicode.uniText2);
	else
		unicode.uniText2[0] = 0;
	if (inFlags & kConvertHandle)
		HandleToUniString(unicode.classic.handle, unicode.uniString);
	else if (inFlags & kConvertTextHandle)
		HandleToUniString(unicode.classic.textHandle, unicode.uniString);
	else
		ClearInlineString(unicode.uniString);
	MakeInlineStringExclusive(unicode.uniString);
	if ((inFlags & kConvertDisposeHandle) && unicode.classic.handle)
		DisposeMemHandle(static_cast<MemHandle>(unicode.classic.handle));
}

// --- First stage

void DispatchUnicodeSelector(PluginCall& ioCall)
{
	const bool inDesign = IsInDesignProcess();
	if (inDesign && std::find(std::begin(kRefusedInDesign), std::end(kRefusedInDesign), ioCall.fSelector) != std::end(kRefusedInDesign))
		return;
	const UnicodeRouteRow* row = FindUnicodeRoute(ioCall.fSelector);
	const SelectorHandler handler = row ? FindSelectorHandler(ioCall.fSelector) : nullptr;
	PluginCall classic;
	if (!row || !handler) {
		// Not a selector of this stage, or one no family serves yet: the second stage answers.
		ConvertUnicodeToClassic(classic, ioCall, kConvertInPlace);
		DispatchClassicSelector(classic, ioCall);
		return;
	}
	if (row->fRoute != UnicodeRoute::Classic) {
		handler(ioCall);
		return;
	}
	ConvertUnicodeToClassic(classic, ioCall, row->fInFlags | kConvertInPlace);
	handler(classic);
	if (row->fOutFlags != 0)
		ConvertClassicToUnicode(classic, ioCall, row->fOutFlags);
}

// --- Entries

int32_t PluginCallbackUnicode(int32_t inSelector, void* ioBlock)
{
	const int16_t selector = NormaliseSelector(inSelector);
	auto& block = *static_cast<UnicodeParamBlock*>(ioBlock);
	int32_t result = 0;
	if (ServeImmediately(selector, block, result))
		return result;
	block.classic.error = 0;
	block.classic.doubleReals = 1;
	const CallerContext caller = FindCaller();
	PluginCall call{ &block, selector, caller.fPluginNumber, caller.fFrame };
	const bool logged = LogPluginCallBegin(caller.fContext, caller.fPluginNumber, selector);
	if (IsCallAllowed(selector, block))
		DispatchUnicodeSelector(call);
	else
		block.classic.error = -10530;
	if (logged)
		LogPluginCallEnd(caller.fContext);
	EndPluginCall(caller.fContext);
	return 0;
}

int32_t PluginCallbackClassic(int32_t inSelector, void* ioBlock)
{
	auto& block = *static_cast<ClassicParamBlock*>(ioBlock);
	const int16_t raw = int16_t(uint16_t(uint32_t(inSelector) & 0xFFFF));
	if (raw == 91) {
		block.long1 = GetCurrentProcessNumber();
		return block.long1;
	}
	if (raw >= 602 && raw <= 604) {
		UnicodeParamBlock local{};
		PluginCall classic{ &block, raw, 0, nullptr };
		PluginCall unicode{ &local, raw, 0, nullptr };
		ConvertClassicToUnicode(classic, unicode, kConvertText);
		int32_t result = 0;
		(void)ServeImmediately(raw, local, result);
		std::memcpy(&block, &local.classic, QZ_CLASSIC_COPIED_BYTES);
		return 0;
	}
	block.doubleReals = 1;
	block.error = 0;
	if (!IsRuntimeTask(VTask::GetCurrent())) {
		block.error = -10530;
		return 0;
	}
	const CallerContext caller = FindCaller();
	PluginCall call{ &block, NormaliseSelector(inSelector), caller.fPluginNumber, caller.fFrame, true };
	const bool logged = LogPluginCallBegin(caller.fContext, caller.fPluginNumber, call.fSelector);
	DispatchClassicBlock(call);
	if (logged)
		LogPluginCallEnd(caller.fContext);
	EndPluginCall(caller.fContext);
	return 0;
}

int32_t ToolkitCallbackUnicode(int32_t inSelector, void* ioBlock)
{
	auto& block = *static_cast<UnicodeParamBlock*>(ioBlock);
	block.classic.error = 0;
	block.classic.doubleReals = 1;
	PluginCall call{ &block, NormaliseSelector(inSelector), 0, GetCurrentFrame() };
	DispatchUnicodeSelector(call);
	return TakeLanguageErrorCode(call.fFrame);
}

int32_t ToolkitCallbackClassic(int32_t inSelector, void* ioBlock)
{
	auto& block = *static_cast<ClassicParamBlock*>(ioBlock);
	block.doubleReals = 1;
	block.error = 0;
	const CallerContext caller = FindCaller();
	PluginCall call{ &block, NormaliseSelector(inSelector), caller.fPluginNumber, caller.fFrame, true };
	DispatchClassicBlock(call);
	return TakeLanguageErrorCode(call.fFrame);
}
