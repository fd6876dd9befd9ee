#pragma once

// Print records: 120 bytes in the layout of the classic Mac print record, in native byte
// order once read, held in memory handles. One is the process-wide current record that
// printing starts from. Their fields as this system reads them:
//   0 version; 4 and 6 vertical and horizontal resolution; 8-15 page rectangle, 16-23 paper
//   rectangle (top, left, bottom, right); 50 scale; 62 first page, 64 last page (0 or 32767:
//   no bound), 66 copies; 82-85 the marker that says bytes 94-117 hold our device settings:
//   94 the fields set, 98 orientation (1 portrait, 2 landscape), 102 paper code, 106 and 110
//   paper length and width (micrometres), 114 scale, all 32-bit.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"
#include "platform/paint/print/VPrintSettings.h"

#include <cstddef>
#include <vector>

constexpr size_t kPrintRecordSize = 120;
constexpr size_t kPrintRecordPageRect = 8;
constexpr size_t kPrintRecordPaperRect = 16;
constexpr size_t kPrintRecordFirstPage = 62;
constexpr size_t kPrintRecordLastPage = 64;
constexpr size_t kPrintRecordCopies = 66;
constexpr int16_t kPrintRecordNoLastPage = 32767;
constexpr size_t kPluginPrintInfoSize = 186;

// 16-bit and 32-bit fields of a record in native order.
int16_t ReadPrintRecordWord(const ulmo::uBYTE* inRecord, size_t inOffset);
void WritePrintRecordWord(ulmo::uBYTE* ioRecord, size_t inOffset, int16_t inValue);
int32_t ReadPrintRecordLong(const ulmo::uBYTE* inRecord, size_t inOffset);
void WritePrintRecordLong(ulmo::uBYTE* ioRecord, size_t inOffset, int32_t inValue);

// --- The current print record
// The current record; made with the defaults (InitDefaultPrintRecord) on first use. The
// handle stays the record's: callers copy it.
MemHandle GetCurrentPrintRecord();
// Grows by one each time the current record is replaced.
uint64_t GetCurrentPrintRecordSerial();
// Made from the default printer's settings, replacing the current one.
void InitDefaultPrintRecord();
// Replaces the current record by a copy of the given one (its first 120 bytes); nothing for
// a null or shorter handle, or when memory runs out. With the defaults, the copy prints
// every page, one copy. False when nothing was replaced.
bool SetCurrentPrintRecord(MemHandle inRecord, bool inApplyDefaults);
// The same from bytes (kPrintRecordSize of them).
bool SetCurrentPrintRecordBytes(const ulmo::uBYTE* inRecord, bool inApplyDefaults);
// A copy in a new handle (the caller disposes of it); null for a null or short record.
MemHandle DuplicatePrintRecord(MemHandle inRecord);

// The current printer, by name: the one printing goes to.
bool GetPrinterName(ulmo::VString& outName);
// False for a name no printer has; the current one stays.
bool SetPrinterName(const ulmo::VString& inName);
// Where the current record prints: to a file (a POSIX path) or, with an empty path, to the
// printer.
void SetPrintDestinationFile(const ulmo::VString& inPath);
ulmo::VString GetPrintDestinationFile();
// The current record prints every page.
void ResetPrintPageRange();

// --- Stored records
// The record's bytes into the buffer; an empty buffer without a record.
void PrintRecordToBuffer(MemHandle inRecord, std::vector<ulmo::uBYTE>& outBuffer);
// A new handle with the buffer's first 120 bytes; null for a shorter buffer.
MemHandle PrintRecordFromBuffer(const void* inBytes, size_t inSize);
// A record read from a file of Mac byte order, in place: version 0 becomes a blank record of
// version 1; a record that looks native already (scale at 50 at most 999, or copies or
// first page below 256) stays; else its words and longs are swapped.
void SwapPrintRecordFromMac(ulmo::uBYTE* ioRecord);

// The plug-ins' print information (kPluginPrintInfoSize bytes, native order: copies, page
// range, resolutions, page rectangle and the record at 66); null without a record.
MemHandle MakePluginPrintInfo(MemHandle inRecord);
// The record embedded in plug-in print information back into a record; false when the
// information is too short or its offset points outside it.
bool PrintRecordFromPluginPrintInfo(MemHandle inInfo, ulmo::uBYTE* outRecord);

// --- Print settings
// Settings from a record: a copy of the base (else the current printer's defaults) with the
// record's paper, orientation, scale, page range (first 0 is 1; last 0 or 32767 to the end)
// and copies, clamped. Null without a record.
ulmo::VRefPtr<ulmo::VPrintSettings> PrintSettingsFromPrintRecord(const ulmo::uBYTE* inRecord, const ulmo::VPrintSettings* inBase);
// A record for the settings; the last page -1 is stored as 32767.
void PrintRecordFromPrintSettings(const ulmo::VPrintSettings& inSettings, ulmo::uBYTE* outRecord);
// Settings for the current record, printer and destination.
ulmo::VRefPtr<ulmo::VPrintSettings> CreatePrintSettingsFromPrintRecord();
// Writes the settings into the current record and makes their printer current.
void ApplyPrintSettingsToPrintRecord(const ulmo::VPrintSettings& inSettings);
