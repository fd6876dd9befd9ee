// Services plug-ins of the classic interface took from the toolbox emulation: the handle they
// share (183, 184), event records cleared (362), the spell checker's bridge (700) and its
// dictionary (565), print
// information made native (584), print record handles filled, made, disposed of and passed
// through (693 to 696); the web server started and stopped (172, 173), Mac pictures as GIF
// data (254) and their direct-pixel maps held to 8-bit components (562); the current user's
// number (400); whether tips show (256, 257); texts converted to and from character sets
// (673, 674); the formatting routines (401).

#include "plugins/entry/PluginEntry.h"
#include "plugins/host/PluginUserQuery.h"

#include "oldtoolkit/graphics/VImageData.h"
#include "printing/PrintRecords.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "spellcheck/VSpellCheckerBridge.h"
#include "web/server/VWebServer.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/print/VPrintSettings.h"
#include "platform/panes/VToolTipsManager.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The application never reads or frees it.
std::atomic<void*> sSharedPluginHandle{ nullptr };

void SetSharedPluginHandle(PluginCall& ioCall)
{
	sSharedPluginHandle.store(ioCall.Classic().handle);
}

void GetSharedPluginHandle(PluginCall& ioCall)
{
	ioCall.Classic().handle = sSharedPluginHandle.load();
}

// 362: the 16-byte event record at the address in handle cleared; byte1 = 0.
void ClearEventRecord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (block.handle)
		std::memset(block.handle, 0, 16);
	block.byte1 = 0;
}

// 694: a new zero-filled print record handle (null when memory runs out).
void NewPrintRecord(PluginCall& ioCall)
{
	ioCall.Classic().handle = NewMemHandleFilled(int32_t(kPrintRecordSize), 0);
}

// 695: the handle in the slot disposed of; the slot becomes null.
void DisposeHandleInSlot(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (auto handle = static_cast<MemHandle>(block.handle)) {
		(void)UnlockMemHandle(handle);
		(void)DisposeMemHandle(handle);
	}
	block.handle = nullptr;
}

// 565: the spell checker's dictionary ID into long3 (the bridge's ninth operation, which takes no
// argument).
void QuerySpellCheckerBridge(PluginCall& ioCall)
{
	oldulmo::VSpellCheckerBridge* bridge = oldulmo::GetSpellCheckerBridge();
	ioCall.Classic().long3 = bridge ? int32_t(bridge->GetDictionaryID()) : 0;
}

// 700: the spell checker's bridge, made at the first request, into handle: the interface whose
// operations, in their order, compiled plug-ins call.
void GetSpellChecker(PluginCall& ioCall)
{
	oldulmo::ISpellCheckerBridge* bridge = oldulmo::GetSpellCheckerBridge();
	ioCall.Unicode().classic.handle = bridge;
}

// 693: the print record handle in handle (120 bytes at least) filled with the current printer's
// defaults; -1 for a shorter one.
void FillDefaultPrintRecord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto handle = static_cast<MemHandle>(block.handle);
	if (!handle || GetMemHandleSize(handle) < int32_t(kPrintRecordSize)) {
		block.error = -1;
		return;
	}
	ulmo::VString name;
	ulmo::VRefPtr<ulmo::VPrinter> printer = GetPrinterName(name) ? ulmo::VPrinter::FindPrinter(name) : nullptr;
	if (!printer)
		printer = ulmo::VPrinter::GetDefaultPrinter();
	const ulmo::VPrintSettings settings(printer.Get());
	PrintRecordFromPrintSettings(settings, reinterpret_cast<ulmo::uBYTE*>(*handle));
}

// The byte-order units of the print information's header and of its print record: (offset,
// width); the bytes between them stay.
struct SwapUnit {
	uint8_t fOffset;
	uint8_t fWidth;
};
constexpr SwapUnit kInfoHeaderUnits[] = { { 6, 4 }, { 10, 4 }, { 14, 2 }, { 16, 4 }, { 20, 4 }, { 24, 4 }, { 28, 2 }, { 30, 8 }, { 38, 2 }, { 40, 8 }, { 48, 8 }, { 56, 2 }, { 58, 2 }, { 60, 2 }, { 62, 2 } };
// 16-bit words everywhere but the bytes at 30, 31, 56 to 61, 68, 69, 80 and 81 and the longs at
// 70 and 74.
bool IsRecordByte(size_t inOffset)
{
	return inOffset == 30 || inOffset == 31 || (inOffset >= 56 && inOffset <= 61) || inOffset == 68 || inOffset == 69 || inOffset == 80 || inOffset == 81;
}

void Reverse(uint8_t* ioBytes, size_t inWidth)
{
	for (size_t i = 0; i < inWidth / 2; ++i)
		std::swap(ioBytes[i], ioBytes[inWidth - 1 - i]);
}

// 584: the print information of a plug-in built for the Mac (big-endian) in the handle in
// handle made native, in place: its offset and version always; the header and the record only
// when the version read 1 big-endian. error 1, -1 without a handle; long2 to long4 0.
void SwapPrintSettingsBytes(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long2 = block.long3 = block.long4 = 0;
	auto handle = static_cast<MemHandle>(block.handle);
	const int32_t size = handle ? GetMemHandleSize(handle) : 0;
	if (!handle || size < 6) {
		block.error = -1;
		return;
	}
	auto* bytes = reinterpret_cast<uint8_t*>(*handle);
	uint16_t version = 0;
	std::memcpy(&version, bytes + 4, 2);
	Reverse(bytes, 4);
	Reverse(bytes + 4, 2);
	block.error = 1;
	if (version != 256)
		return;
	for (const SwapUnit& unit : kInfoHeaderUnits)
		if (unit.fOffset + unit.fWidth <= size)
			Reverse(bytes + unit.fOffset, unit.fWidth);
	int32_t offset = 0;
	std::memcpy(&offset, bytes, 4);
	if (offset < 0 || int64_t(offset) + int64_t(kPrintRecordSize) > size)
		return;
	uint8_t* record = bytes + offset;
	for (size_t at = 0; at < kPrintRecordSize;) {
		if (IsRecordByte(at)) {
			++at;
		} else if (at == 70 || at == 74) {
			Reverse(record + at, 4);
			at += 4;
		} else {
			Reverse(record + at, 2);
			at += 2;
		}
	}
}

// 696: the handle stays as it was given.
void PassHandleThrough(PluginCall&)
{
}

// --- The web server, pictures

// 172 and 173: the web server started as a user starts it (not at launch), and stopped without
// being detached.
void StartWebServerForPlugin(PluginCall&)
{
	(void)StartWebServer(false);
}

void StopWebServerForPlugin(PluginCall&)
{
	(void)StopWebServer(false);
}

constexpr uint32_t kEnhancedMetafile = ulmo::MakeOsType("EMF ");
constexpr uint32_t kQuickTime = ulmo::MakeOsType("QTIM");
constexpr uint32_t kWindowsMetafile = ulmo::MakeOsType("WMF ");

// 254: the Mac picture of the handle in `handle` (which stays the plug-in's) as GIF data in a
// new handle into `textHandle`, the plug-in's (no address fits `long1`, which becomes 0); null
// when it cannot be encoded. Metafiles ('EMF ', 'WMF ') and QuickTime ('QTIM', `long3`) are
// other platforms' conversions: null and -1.
void ConvertPictureHandle(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long1 = 0;
	block.textHandle = nullptr;
	const auto target = uint32_t(block.long2);
	if (target == kEnhancedMetafile || target == kQuickTime || target == kWindowsMetafile) {
		block.error = -1;
		return;
	}
	auto pict = static_cast<MemHandle>(block.handle);
	const ulmo::VPictureCodec* gif = ulmo::VPictureCodecFactory::RetainEncoderByIdentifier("gif");
	if (!pict || !gif)
		return;
	ulmo::VPicture picture;
	picture.FromMacPicHandle(pict);
	std::vector<ulmo::uBYTE> bytes;
	if (picture.EncodeWith(*gif, bytes) != 0 || bytes.empty())
		return;
	MemHandle made = NewMemHandle(int32_t(bytes.size()));
	if (!made)
		return;
	std::memcpy(*made, bytes.data(), bytes.size());
	block.textHandle = made;
}

// 562: the component size of the picture's direct-pixel maps (opcodes 0x9A and 0x9B) in the
// handle in `handle` held to 8, the handle locked meanwhile: error 1 when one was larger, else
// 0 (also without a handle).
void CapPictureComponentSize(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto pict = static_cast<MemHandle>(block.handle);
	if (!pict) {
		block.error = 0;
		return;
	}
	(void)LockMemHandle(pict);
	const bool capped = oldulmo::RepairDirectBitsComponentSize(pict);
	(void)UnlockMemHandle(pict);
	block.error = capped ? 1 : 0;
}

// 400: the current user's number into `long1`, as the application answers it.
void GetCurrentUserNumberForPlugin(PluginCall& ioCall)
{
	ioCall.Classic().long1 = PluginUserQuerySlot().Get().GetCurrentUserNumber();
}

// 256: whether tips show, into `long1`; 257: they show when `long1` is not 0, else none does.
void GetTipsEnabled(PluginCall& ioCall)
{
	ioCall.Classic().long1 = ulmo::VToolTipsManager::Get().IsTipsEnable() ? 1 : 0;
}

void SetTipsEnabled(PluginCall& ioCall)
{
	ulmo::VToolTipsManager::Get().SetTipsEnable(ioCall.Classic().long1 != 0);
}

// --- Character sets. The older block gave the source's address in `long1`, a 32-bit slot: it
// is in `textHandle` here; the destination is the address in `handle`, its capacity `long5`,
// the character set `short1` (a converter's code).

constexpr uint32_t kUTF16Form = ulmo::MakeOsType("UT16");

// `long2` bytes at the source: UTF-16 units under 'UT16' in `long3`, else Mac characters;
// false for no source.
bool GetSourceText(const ClassicParamBlock& inBlock, ulmo::VString& outText)
{
	const auto* source = static_cast<const uint8_t*>(inBlock.textHandle);
	const int32_t count = inBlock.long2;
	if (count < 0 || (count > 0 && !source))
		return false;
	if (uint32_t(inBlock.long3) != kUTF16Form)
		return count == 0 || CopyMacTextToString(source, count, outText);
	std::u16string units(size_t(count) / 2, u'\0');
	if (!units.empty())
		std::memcpy(units.data(), source, units.size() * sizeof(char16_t));
	outText = ulmo::VString(reinterpret_cast<const ulmo::UniChar*>(units.data()), ulmo::VIndex(units.size()));
	return true;
}

// The bytes into the destination when they fit: their count into `long5` and 0; else
// nothing written and -1.
void PutConverted(ClassicParamBlock& ioBlock, const void* inBytes, size_t inCount)
{
	auto* destination = static_cast<uint8_t*>(ioBlock.handle);
	if (!destination || ioBlock.long5 < 0 || inCount > size_t(ioBlock.long5))
		return;
	if (inCount > 0)
		std::memcpy(destination, inBytes, inCount);
	ioBlock.long5 = int32_t(inCount);
	ioBlock.error = 0;
}

// 673: the source text in the character set `short1`; -1 for an unknown character set, a
// conversion that fails or a destination too small.
void ConvertTextToCharset(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = -1;
	ulmo::VString text;
	std::string bytes;
	if (GetSourceText(block, text) && ulmo::VTextConverters::ConvertFromString(text.GetCPointer(), text.GetLength(), ulmo::CharSet(uint16_t(block.short1)), bytes))
		PutConverted(block, bytes.data(), bytes.size());
}

// 674: `long2` bytes at the source in the character set `short1` as text, composed (NFC): its
// UTF-16 units under 'UT16' in `long3`, else its Mac characters (at most 32000); -1 for an
// unknown character set or a destination too small, which is left as it was.
void ConvertCharsetToText(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.error = -1;
	const auto* source = static_cast<const uint8_t*>(block.textHandle);
	if (block.long2 < 0 || (block.long2 > 0 && !source))
		return;
	ulmo::VString text;
	if (!ulmo::VTextConverters::ConvertToString(source, ulmo::VSize(block.long2), ulmo::CharSet(uint16_t(block.short1)), text))
		return;
	ulmo::VIntlMgr::ComposeCanonically(text);
	if (uint32_t(block.long3) == kUTF16Form) {
		PutConverted(block, text.GetCPointer(), size_t(text.GetLength()) * sizeof(ulmo::UniChar));
		return;
	}
	MemHandle mac = nullptr;
	if (NewMacTextHandleFromString(text, &mac) != 0)
		return;
	PutConverted(block, mac ? *mac : nullptr, size_t(GetMemHandleSize(mac)));
	if (mac)
		DisposeMemHandle(mac);
}

// --- Formatting routines (401): C functions over the runtime's date, time and display formats,
// whose addresses a plug-in calls (the older interface's took their arguments on the stack).

ulmo::VString PascalFormat(const uint8_t* inFormat)
{
	ulmo::VString format;
	if (inFormat)
		(void)CopyMacTextToString(inFormat + 1, inFormat[0], format);
	return format;
}

void PluginParseDate(const uint8_t* inText, int16_t* outDate)
{
	DateFields date;
	ParseDateFromPascal(inText, date);
	if (outDate) {
		outDate[0] = date.fDay;
		outDate[1] = date.fMonth;
		outDate[2] = date.fYear;
	}
}

void PluginFormatDate(const int16_t* inDate, uint8_t* outText, int16_t inFormat)
{
	if (inDate && outText)
		FormatDateToPascal(DateFields{ inDate[0], inDate[1], inDate[2] }, outText, inFormat);
}

void PluginFormatTime(int32_t inSeconds, uint8_t* outText, int16_t inFormat)
{
	if (outText)
		FormatTimeToPascal(inSeconds, outText, inFormat);
}

void PluginParseTime(const uint8_t* inText, int32_t* outSeconds)
{
	ulmo::sLONG seconds = 0;
	(void)ParseTimeFromPascal(inText, seconds);
	if (outSeconds)
		*outSeconds = seconds;
}

void PluginApplyFormat(uint8_t* ioText, const uint8_t* inFormat)
{
	if (ioText)
		ApplyFormatToPascal(ioText, PascalFormat(inFormat));
}

void PluginApplyNumberFormat(uint8_t* ioText, const uint8_t* inFormat)
{
	if (ioText)
		ApplyNumberFormatToPascal(ioText, PascalFormat(inFormat));
}

// 401: the six routines' addresses at the address in `textHandle` (48 bytes: no address fits
// the older block's `long1`).
void GetFormattingRoutines(PluginCall& ioCall)
{
	void* into = ioCall.Classic().textHandle;
	if (!into)
		return;
	const QzFormattingRoutines routines{ &PluginParseDate, &PluginFormatDate, &PluginFormatTime, &PluginParseTime, &PluginApplyFormat, &PluginApplyNumberFormat };
	std::memcpy(into, &routines, sizeof routines);
}

constexpr SelectorHandlerRow kToolboxSelectors[] = {
	{ 183, &SetSharedPluginHandle },
	{ 184, &GetSharedPluginHandle },
	{ 362, &ClearEventRecord },
	{ 565, &QuerySpellCheckerBridge },
	{ 700, &GetSpellChecker },
	{ 584, &SwapPrintSettingsBytes },
	{ 693, &FillDefaultPrintRecord },
	{ 694, &NewPrintRecord },
	{ 695, &DisposeHandleInSlot },
	{ 696, &PassHandleThrough },
	// The web server, pictures
	{ 172, &StartWebServerForPlugin },
	{ 173, &StopWebServerForPlugin },
	{ 254, &ConvertPictureHandle },
	{ 562, &CapPictureComponentSize },
	// The current user
	{ 400, &GetCurrentUserNumberForPlugin },
	// Tips
	{ 256, &GetTipsEnabled },
	{ 257, &SetTipsEnabled },
	// Character sets
	{ 673, &ConvertTextToCharset },
	{ 674, &ConvertCharsetToText },
	// Formatting routines
	{ 401, &GetFormattingRoutines },
};

const StSelectorFamily sToolboxFamily(kToolboxSelectors);

} // namespace

void ResetSharedPluginHandle()
{
	sSharedPluginHandle.store(nullptr);
}
