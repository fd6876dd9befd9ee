/*
 * Keeps the process's current print record, a memory handle of fixed layout, and translates
 * records to and from VPrintSettings, stored buffers, the Mac byte order and the plugin print
 * info. sRecordLock guards the record, its serial, the printer name and the destination file. It
 * is not recursive, so code holding it must not call a function here that takes it, such as
 * CurrentPrinter or GetPrintDestinationFile. Apart from the page range reset, which writes in
 * place, a change builds a new handle and swaps it in through ReplaceCurrentRecord, which disposes
 * of the old one.
 */
#include "printing/PrintRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace ulmo;

namespace {

// Byte offsets into the record. The version, resolution, scale, page and copies fields are
// two-byte words; the marker and the device fields are four-byte longs.
constexpr size_t kVersion = 0;
constexpr size_t kVerticalResolution = 4;
constexpr size_t kHorizontalResolution = 6;
constexpr size_t kPageRect = kPrintRecordPageRect;
constexpr size_t kPaperRect = kPrintRecordPaperRect;
constexpr size_t kStyleScale = 50;
constexpr size_t kMarker = 82;
// Written into each record made from settings. A record without it yields only its page range and
// copies, since its device fields are then not read.
constexpr int32_t kMarkerValue = int32_t(0xCA1C120F);
constexpr size_t kDeviceFields = 94;
constexpr size_t kDeviceOrientation = 98;
constexpr size_t kDevicePaperCode = 102;
constexpr size_t kDevicePaperLength = 106;
constexpr size_t kDevicePaperWidth = 110;
constexpr size_t kDeviceScale = 114;

// Device settings' field bits.
constexpr int32_t kFieldOrientation = 0x1;
constexpr int32_t kFieldPaperCode = 0x2;
// Length and width have a bit each, and the reader wants both before it uses the size.
constexpr int32_t kFieldPaperSize = 0x4 | 0x8;
constexpr int32_t kFieldScale = 0x10;
constexpr int32_t kCustomPaper = 256;

// An inch is 72 points or 25400 micrometres, so 210000 micrometres come to about 595.28 points.
constexpr double kPointsPerMicrometre = 72.0 / 25400.0;

struct PaperCode {
	int32_t fCode;
	const char* fName;
};

// Used in both directions. A paper with another name is stored under kCustomPaper with its size.
constexpr PaperCode kPaperCodes[] = {
	{ 1, "Letter" }, { 3, "Tabloid" }, { 5, "Legal" }, { 8, "A3" }, { 9, "A4" }, { 11, "A5" },
};

std::mutex sRecordLock;
MemHandle sCurrentRecord = nullptr;
// Goes up with each replacement of the record, so a caller can compare two values to learn whether
// the handle it holds was replaced. ResetPrintPageRange does not raise it.
uint64_t sCurrentRecordSerial = 0;
VString sPrinterName;
VString sDestinationFile;

int32_t PaperCodeOf(const VPaper& inPaper)
{
	for (const PaperCode& code : kPaperCodes)
		if (inPaper.fName.EqualToString(VString(code.fName)))
			return code.fCode;
	return kCustomPaper;
}

// False also when the standard papers lack the name; the caller then tries the stored size.
bool PaperOfCode(int32_t inCode, VPaper& outPaper)
{
	for (const PaperCode& code : kPaperCodes)
		if (code.fCode == inCode)
			return FindStandardPaper(VString(code.fName), outPaper);
	return false;
}

// The words are top, left, bottom, right, so the height comes before the width. Clamping keeps the
// cast within 16 bits, and fractions are cut: 595.28 by 841.89 is written as 0, 0, 841, 595.
void WriteRect(uBYTE* ioRecord, size_t inOffset, double inWidth, double inHeight)
{
	WritePrintRecordWord(ioRecord, inOffset, 0);
	WritePrintRecordWord(ioRecord, inOffset + 2, 0);
	WritePrintRecordWord(ioRecord, inOffset + 4, int16_t(std::clamp(inHeight, 0.0, 32767.0)));
	WritePrintRecordWord(ioRecord, inOffset + 6, int16_t(std::clamp(inWidth, 0.0, 32767.0)));
}

void Swap16At(uBYTE* ioRecord, size_t inOffset)
{
	std::swap(ioRecord[inOffset], ioRecord[inOffset + 1]);
}

void Swap32At(uBYTE* ioRecord, size_t inOffset)
{
	std::swap(ioRecord[inOffset], ioRecord[inOffset + 3]);
	std::swap(ioRecord[inOffset + 1], ioRecord[inOffset + 2]);
}

// Copies bytes because offsets such as 94 and 98 are not multiples of four, where reading through
// a long pointer would be misaligned.
template<class T>
T ReadField(const uBYTE* inRecord, size_t inOffset)
{
	T value;
	std::memcpy(&value, inRecord + inOffset, sizeof value);
	return value;
}

template<class T>
void WriteField(uBYTE* ioRecord, size_t inOffset, T inValue)
{
	std::memcpy(ioRecord + inOffset, &inValue, sizeof inValue);
}

uBYTE* BytesOf(MemHandle inHandle)
{
	return reinterpret_cast<uBYTE*>(*inHandle);
}

// The bytes given must hold a full record. Returns null when the allocation fails, which callers
// have to test.
MemHandle NewRecordHandle(const uBYTE* inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(kPrintRecordSize));
	if (handle)
		std::memcpy(*handle, inBytes, kPrintRecordSize);
	return handle;
}

// A larger handle passes too; the record is its first kPrintRecordSize bytes.
bool IsWholeRecord(MemHandle inRecord)
{
	return inRecord && GetMemHandleSize(inRecord) >= int32_t(kPrintRecordSize);
}

// The printer named, else the default one.
VRefPtr<VPrinter> CurrentPrinter()
{
	VString name;
	{
		// The name is copied out so that the printer lookup runs without the lock. When the named
		// printer is not found the default one serves, and the stored name stays.
		std::lock_guard<std::mutex> lock(sRecordLock);
		name = sPrinterName;
	}
	VRefPtr<VPrinter> printer = name.IsEmpty() ? nullptr : VPrinter::FindPrinter(name);
	return printer ? printer : VPrinter::GetDefaultPrinter();
}

// Takes ownership of the handle. The old one is disposed of after the lock is released, so a
// handle got earlier from GetCurrentPrintRecord must not be used after a replacement.
void ReplaceCurrentRecord(MemHandle inCopy)
{
	MemHandle previous = nullptr;
	{
		std::lock_guard<std::mutex> lock(sRecordLock);
		previous = std::exchange(sCurrentRecord, inCopy);
		++sCurrentRecordSerial;
	}
	if (previous)
		DisposeMemHandle(previous);
}

} // namespace

int16_t ReadPrintRecordWord(const uBYTE* inRecord, size_t inOffset)
{
	return ReadField<int16_t>(inRecord, inOffset);
}

void WritePrintRecordWord(uBYTE* ioRecord, size_t inOffset, int16_t inValue)
{
	WriteField(ioRecord, inOffset, inValue);
}

int32_t ReadPrintRecordLong(const uBYTE* inRecord, size_t inOffset)
{
	return ReadField<int32_t>(inRecord, inOffset);
}

void WritePrintRecordLong(uBYTE* ioRecord, size_t inOffset, int32_t inValue)
{
	WriteField(ioRecord, inOffset, inValue);
}

// --- The current print record

MemHandle GetCurrentPrintRecord()
{
	{
		// This scope has to end before InitDefaultPrintRecord, which takes the same lock. The
		// result is still null when the default record could not be allocated.
		std::lock_guard<std::mutex> lock(sRecordLock);
		if (sCurrentRecord)
			return sCurrentRecord;
	}
	InitDefaultPrintRecord();
	std::lock_guard<std::mutex> lock(sRecordLock);
	return sCurrentRecord;
}

uint64_t GetCurrentPrintRecordSerial()
{
	std::lock_guard<std::mutex> lock(sRecordLock);
	return sCurrentRecordSerial;
}

void InitDefaultPrintRecord()
{
	uBYTE record[kPrintRecordSize];
	VPrintSettings settings(CurrentPrinter().Get());
	PrintRecordFromPrintSettings(settings, record);
	// Without memory for the new handle the former record stays current.
	if (MemHandle handle = NewRecordHandle(record))
		ReplaceCurrentRecord(handle);
}

bool SetCurrentPrintRecordBytes(const uBYTE* inRecord, bool inApplyDefaults)
{
	if (!inRecord)
		return false;
	MemHandle copy = NewRecordHandle(inRecord);
	if (!copy)
		return false;
	// The defaults go into the private copy before it becomes current, so the caller's bytes do
	// not change and no other thread sees a half-edited record.
	if (inApplyDefaults) {
		WritePrintRecordWord(BytesOf(copy), kPrintRecordFirstPage, 1);
		WritePrintRecordWord(BytesOf(copy), kPrintRecordLastPage, kPrintRecordNoLastPage);
		WritePrintRecordWord(BytesOf(copy), kPrintRecordCopies, 1);
	}
	ReplaceCurrentRecord(copy);
	return true;
}

bool SetCurrentPrintRecord(MemHandle inRecord, bool inApplyDefaults)
{
	// The bytes are copied, so the handle passed in remains the caller's.
	return IsWholeRecord(inRecord) && SetCurrentPrintRecordBytes(BytesOf(inRecord), inApplyDefaults);
}

MemHandle DuplicatePrintRecord(MemHandle inRecord)
{
	return IsWholeRecord(inRecord) ? NewRecordHandle(BytesOf(inRecord)) : nullptr;
}

bool GetPrinterName(VString& outName)
{
	VRefPtr<VPrinter> printer = CurrentPrinter();
	outName = printer->GetName();
	return true;
}

bool SetPrinterName(const VString& inName)
{
	// An unknown name changes nothing. A known one changes the printer alone: the current record
	// keeps its paper, scale and pages.
	if (!VPrinter::FindPrinter(inName))
		return false;
	std::lock_guard<std::mutex> lock(sRecordLock);
	sPrinterName = inName;
	return true;
}

void SetPrintDestinationFile(const VString& inPath)
{
	std::lock_guard<std::mutex> lock(sRecordLock);
	sDestinationFile = inPath;
}

VString GetPrintDestinationFile()
{
	std::lock_guard<std::mutex> lock(sRecordLock);
	return sDestinationFile;
}

void ResetPrintPageRange()
{
	// Fetched before locking, because GetCurrentPrintRecord locks too. The comparison below then
	// skips the write if another thread replaced the record in between.
	MemHandle record = GetCurrentPrintRecord();
	std::lock_guard<std::mutex> lock(sRecordLock);
	if (record == sCurrentRecord && IsWholeRecord(record)) {
		WritePrintRecordWord(BytesOf(record), kPrintRecordFirstPage, 1);
		WritePrintRecordWord(BytesOf(record), kPrintRecordLastPage, kPrintRecordNoLastPage);
	}
}

// --- Stored records

void PrintRecordToBuffer(MemHandle inRecord, std::vector<uBYTE>& outBuffer)
{
	outBuffer.clear();
	if (!inRecord)
		return;
	const uBYTE* bytes = BytesOf(inRecord);
	// Takes the handle's full size, which may exceed a record; PrintRecordFromBuffer reads back
	// just the record part.
	outBuffer.assign(bytes, bytes + GetMemHandleSize(inRecord));
}

MemHandle PrintRecordFromBuffer(const void* inBytes, size_t inSize)
{
	if (!inBytes || inSize < kPrintRecordSize)
		return nullptr;
	return NewRecordHandle(static_cast<const uBYTE*>(inBytes));
}

void SwapPrintRecordFromMac(uBYTE* ioRecord)
{
	// Zero reads the same in both byte orders, so this test works before the order is known. Such
	// a record becomes blank, with version 1.
	if (ReadPrintRecordWord(ioRecord, kVersion) == 0) {
		std::memset(ioRecord, 0, kPrintRecordSize);
		WritePrintRecordWord(ioRecord, kVersion, 1);
		return;
	}
	// Swaps only when scale, copies and first page all look reversed. On a little-endian machine a
	// Mac record's scale of 100 reads as 25600 and its single copy as 256; one field in its normal
	// range is enough to leave the record alone.
	if (ReadPrintRecordWord(ioRecord, kStyleScale) <= 999 || ReadPrintRecordWord(ioRecord, kPrintRecordCopies) < 256
		|| ReadPrintRecordWord(ioRecord, kPrintRecordFirstPage) < 256)
		return;
	// The loops include their last offset, so this one covers bytes 0 to 29. Bytes outside the
	// listed fields, such as 30, 31 and 56 to 61, keep their stored order.
	for (size_t offset = 0; offset <= 28; offset += 2)
		Swap16At(ioRecord, offset);
	for (size_t offset = 32; offset <= 54; offset += 2)
		Swap16At(ioRecord, offset);
	for (size_t offset : { size_t(62), size_t(64), size_t(66), size_t(78) })
		Swap16At(ioRecord, offset);
	for (size_t offset = 82; offset <= 118; offset += 2)
		Swap16At(ioRecord, offset);
	// These two are reversed as whole longs: bytes 00 00 00 05 become 05 00 00 00.
	Swap32At(ioRecord, 70);
	Swap32At(ioRecord, 74);
}

MemHandle MakePluginPrintInfo(MemHandle inRecord)
{
	if (!IsWholeRecord(inRecord))
		return nullptr;
	MemHandle info = NewMemHandle(int32_t(kPluginPrintInfoSize));
	if (!info)
		return nullptr;
	const uBYTE* record = BytesOf(inRecord);
	uBYTE* out = BytesOf(info);
	std::memset(out, 0, kPluginPrintInfoSize);
	// The first long tells where the embedded record starts, and PrintRecordFromPluginPrintInfo
	// relies on it. It must agree with the copy to byte 66 below.
	WritePrintRecordLong(out, 0, 66);
	WritePrintRecordWord(out, 4, 1);
	// Copies and pages are words in the record and longs here, so each one is widened, not copied
	// as bytes.
	WritePrintRecordLong(out, 16, ReadPrintRecordWord(record, kPrintRecordCopies));
	WritePrintRecordLong(out, 20, ReadPrintRecordWord(record, kPrintRecordFirstPage));
	WritePrintRecordLong(out, 24, ReadPrintRecordWord(record, kPrintRecordLastPage));
	const double horizontal = ReadPrintRecordWord(record, kHorizontalResolution);
	const double vertical = ReadPrintRecordWord(record, kVerticalResolution);
	// Horizontal comes first here, while the record has the vertical resolution first.
	std::memcpy(out + 40, &horizontal, sizeof horizontal);
	std::memcpy(out + 48, &vertical, sizeof vertical);
	std::memcpy(out + 56, record + kPageRect, 8);
	std::memcpy(out + 66, record, kPrintRecordSize);
	return info;
}

bool PrintRecordFromPluginPrintInfo(MemHandle inInfo, uBYTE* outRecord)
{
	const int32_t size = GetMemHandleSize(inInfo);
	if (size < 4)
		return false;
	const int32_t offset = ReadPrintRecordLong(BytesOf(inInfo), 0);
	// The sum is made in 64 bits so that a huge offset cannot wrap past the size test. An offset
	// below 4, negative ones included, would overlap the offset field itself. On failure outRecord
	// is untouched.
	if (offset < 4 || int64_t(offset) + int64_t(kPrintRecordSize) > size)
		return false;
	std::memcpy(outRecord, BytesOf(inInfo) + offset, kPrintRecordSize);
	return true;
}

// --- Print settings

VRefPtr<VPrintSettings> PrintSettingsFromPrintRecord(const uBYTE* inRecord, const VPrintSettings* inBase)
{
	if (!inRecord)
		return nullptr;
	// The base is cloned, so the caller's settings do not change; without one the settings start
	// from the current printer's.
	VRefPtr<VPrintSettings> settings = inBase ? inBase->Clone() : VRefPtr<VPrintSettings>::Make(CurrentPrinter().Get());
	if (ReadPrintRecordLong(inRecord, kMarker) == kMarkerValue) {
		const int32_t fields = ReadPrintRecordLong(inRecord, kDeviceFields);
		if (fields & kFieldOrientation)
			settings->SetLandscape(ReadPrintRecordLong(inRecord, kDeviceOrientation) == 2);
		VPaper paper;
		const int32_t code = ReadPrintRecordLong(inRecord, kDevicePaperCode);
		// A known paper code wins over the size. The size serves when the code bit is missing or
		// the code names no paper found.
		if ((fields & kFieldPaperCode) && PaperOfCode(code, paper))
			settings->SetPaper(paper);
		else if ((fields & kFieldPaperSize) == kFieldPaperSize) {
			const int32_t length = ReadPrintRecordLong(inRecord, kDevicePaperLength);
			const int32_t width = ReadPrintRecordLong(inRecord, kDevicePaperWidth);
			// Up to about 5 m each way: beyond that the record is not one of ours.
			if (width > 0 && length > 0 && width <= 5000000 && length <= 5000000)
				settings->SetPaper({ VString("Custom"), width * kPointsPerMicrometre, length * kPointsPerMicrometre });
		}
		if (fields & kFieldScale)
			settings->SetScale(ReadPrintRecordLong(inRecord, kDeviceScale));
	}
	const int16_t first = ReadPrintRecordWord(inRecord, kPrintRecordFirstPage);
	const int16_t last = ReadPrintRecordWord(inRecord, kPrintRecordLastPage);
	// A first page of 0 or less becomes 1; a last page of 0 or less, or the no-last-page value,
	// becomes -1, to the end.
	settings->SetPageRange(first <= 0 ? 1 : first, (last <= 0 || last == kPrintRecordNoLastPage) ? -1 : last);
	settings->SetCopies(ReadPrintRecordWord(inRecord, kPrintRecordCopies));
	return settings;
}

void PrintRecordFromPrintSettings(const VPrintSettings& inSettings, uBYTE* outRecord)
{
	// Cleared first, so fields not set below are zero and the caller's buffer may be
	// uninitialized.
	std::memset(outRecord, 0, kPrintRecordSize);
	WritePrintRecordWord(outRecord, kVersion, 1);
	WritePrintRecordWord(outRecord, kVerticalResolution, 72);
	WritePrintRecordWord(outRecord, kHorizontalResolution, 72);
	// At 72 dots per inch a dot is a point, so page sizes go in unscaled. Both rectangles get the
	// same size.
	WriteRect(outRecord, kPageRect, inSettings.GetPageWidth(), inSettings.GetPageHeight());
	WriteRect(outRecord, kPaperRect, inSettings.GetPageWidth(), inSettings.GetPageHeight());
	WritePrintRecordWord(outRecord, kStyleScale, int16_t(inSettings.GetScale()));
	WritePrintRecordWord(outRecord, kPrintRecordFirstPage, int16_t(std::min<sLONG>(inSettings.GetFirstPage(), kPrintRecordNoLastPage)));
	const sLONG last = inSettings.GetLastPage();
	// A negative last page is stored as the no-last-page value, which the reader turns back into
	// -1. Larger numbers are cut to it, so the cast cannot wrap.
	WritePrintRecordWord(outRecord, kPrintRecordLastPage, last < 0 ? kPrintRecordNoLastPage : int16_t(std::min<sLONG>(last, kPrintRecordNoLastPage)));
	WritePrintRecordWord(outRecord, kPrintRecordCopies, int16_t(inSettings.GetCopies()));
	WritePrintRecordLong(outRecord, kMarker, kMarkerValue);
	const int32_t code = PaperCodeOf(inSettings.GetPaper());
	// Code and size are both written below, but one kind of paper bit is set: "A4" is read back by
	// its code, "Custom" by its size.
	WritePrintRecordLong(outRecord, kDeviceFields, kFieldOrientation | kFieldScale | (code == kCustomPaper ? kFieldPaperSize : kFieldPaperCode));
	WritePrintRecordLong(outRecord, kDeviceOrientation, inSettings.IsLandscape() ? 2 : 1);
	WritePrintRecordLong(outRecord, kDevicePaperCode, code);
	// Rounded to the nearest micrometre: 144 points are 2 inches and give 50800.
	WritePrintRecordLong(outRecord, kDevicePaperLength, int32_t(std::lround(inSettings.GetPaper().fHeight / kPointsPerMicrometre)));
	WritePrintRecordLong(outRecord, kDevicePaperWidth, int32_t(std::lround(inSettings.GetPaper().fWidth / kPointsPerMicrometre)));
	WritePrintRecordLong(outRecord, kDeviceScale, inSettings.GetScale());
}

VRefPtr<VPrintSettings> CreatePrintSettingsFromPrintRecord()
{
	MemHandle record = GetCurrentPrintRecord();
	uBYTE bytes[kPrintRecordSize];
	{
		std::lock_guard<std::mutex> lock(sRecordLock);
		if (!IsWholeRecord(record))
			return nullptr;
		// The bytes are copied under the lock and converted after it, because the conversion looks
		// up the current printer, which locks again.
		std::memcpy(bytes, *record, kPrintRecordSize);
	}
	VRefPtr<VPrintSettings> settings = PrintSettingsFromPrintRecord(bytes, nullptr);
	const VString file = GetPrintDestinationFile();
	if (settings && !file.IsEmpty())
		settings->SetPrintDestination(EPrintDestination::kFile, file);
	return settings;
}

void ApplyPrintSettingsToPrintRecord(const VPrintSettings& inSettings)
{
	uBYTE record[kPrintRecordSize];
	PrintRecordFromPrintSettings(inSettings, record);
	// Has to come before the lock below, since ReplaceCurrentRecord takes it. A file destination
	// in the settings is not stored; SetPrintDestinationFile keeps that.
	if (MemHandle handle = NewRecordHandle(record))
		ReplaceCurrentRecord(handle);
	std::lock_guard<std::mutex> lock(sRecordLock);
	sPrinterName = inSettings.GetVPrinter()->GetName();
}
