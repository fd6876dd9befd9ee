#pragma once

// The current print settings addressed by option number, as methods read and change them
// (docs/printing.md has the table): each option is a pair of values over the current print
// record, its printer and its destination.

#include "platform/base/VString.h"
#include "platform/paint/print/VPrintSettings.h"

#include <vector>

enum EPrintOption : ulmo::sLONG {
	kPrintOptionPaper = 1,        // the paper, by name or size
	kPrintOptionOrientation = 2,  // 1 portrait, 2 landscape
	kPrintOptionScale = 3,        // percent, 1 to 1000
	kPrintOptionCopies = 4,       // 1 to 999 (0 is 1)
	kPrintOptionFirstPage = 6,
	kPrintOptionLastPage = 7,     // -1: to the end
	kPrintOptionDestination = 9,  // 1 the printer, 2 a file whose path is the second value, 3 the
	                              // PDF printer's file output there (printing/PDFPrinter.h)
	kPrintOptionPageRange = 15,   // first and last page
	kPrintOptionNothing = 16,     // accepted, changes nothing
	kPrintOptionDefaults = 1002,  // the printer's defaults, every page
};

// The settings of the current record, printer and destination.
ulmo::VRefPtr<ulmo::VPrintSettings> GetCurrentPrintSettings();

// The numeric pair of an option; false for an option without one.
bool GetPrintOptionValues(ulmo::sLONG inOption, ulmo::sLONG& outFirst, ulmo::sLONG& outSecond);
// Sets a numeric option; false for an option that cannot be set so (unknown, a value out of
// its kind, 10001 to 10003). Values are clamped as the settings clamp them.
bool SetPrintOptionValues(ulmo::sLONG inOption, ulmo::sLONG inFirst, ulmo::sLONG inSecond);

// The paper: its name and size in points.
ulmo::VPaper GetCurrentPaper();
// By one of the printer's paper names (case ignored), or by a size in points; false for a
// name the printer does not list or a size of nothing.
bool SetCurrentPaperByName(const ulmo::VString& inName);
bool SetCurrentPaperBySize(double inWidth, double inHeight);
// 1 the printer, 2 a file at the path, 3 the PDF printer's output to the path.
bool SetCurrentDestination(ulmo::sLONG inKind, const ulmo::VString& inPath);

// The current printer's papers.
std::vector<ulmo::VPaper> GetCurrentPrinterPapers();

// --- Print settings in BLOBs: "QzPS", a version, the printer's name and the record.
std::vector<ulmo::uBYTE> SavePrintSettingsBlob();
// 1: loaded, for the current printer; 2: loaded, the BLOB named another printer or none;
// -1: not a print-settings BLOB (ours, or the older versions' "PSQz" in either byte order).
ulmo::sLONG LoadPrintSettingsBlob(const ulmo::uBYTE* inBytes, size_t inSize, bool inApplyDefaults);
