// The printer and print-setting commands: 788 and 787 read and choose the current printer,
// 789 lists the printers, 785 the current printer's papers, 734 and 733 read and change a
// print option, 1433 and 1434 keep the settings in a BLOB, 106 shows the page setup and print
// dialogs and 299 the print dialog over a form's settings, 364, 1197 and 1198 set and read the
// process's print preview, 1435 chooses the virtual printer, 1388 compares two PDF documents.
// The changes are refused while a print job is open.

#include "forms/commands/FormCommands.h"
#include "database/application/FormServices.h"
#include "forms/layout/VCurrentForm.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "printing/PDFComparison.h"
#include "printing/PDFPrinter.h"
#include "printing/PrintOptions.h"
#include "printing/PrintRecords.h"
#include "printing/VPrintPreviewMgr.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VFileError.h"
#include "platform/base/VMemoryBuffer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>

using namespace ulmo;

namespace {

constexpr sLONG kPaperList = 1;
constexpr sLONG kFirstRefusedOption = 10001;
constexpr sLONG kLastRefusedOption = 10003;
constexpr sLONG kDocumentNameOption = 12;
constexpr int32_t kQuietMissingFile = 8;

// Sizes in points as methods see them: to the hundredth.
double InHundredths(double inPoints)
{
	return std::round(inPoints * 100) / 100;
}

// True when a print job is open: the syntax error is raised and the command stops.
bool RefusedDuringPrintJob(CommandCallBlock& ioBlock)
{
	if (!GetLegacyPrintManager().IsPrintJobOpen())
		return false;
	(void)ThrowSyntaxError(GetCommandContext(ioBlock), kErrorDuringPrintJob, 0);
	return true;
}

// Array parameters from N on: the first always, each one after it when it is given, until one
// fails. False when one failed.
bool WriteArrayParams(CommandCallBlock& ioBlock, int32_t inFirst, std::initializer_list<std::function<bool(int32_t)>> inWriters)
{
	int32_t number = inFirst;
	for (const std::function<bool(int32_t)>& write : inWriters) {
		if (number > inFirst && ioBlock.count < number)
			break;
		if (!write(number++))
			return false;
	}
	return true;
}

// 788: the current printer's name.
void GetCurrentPrinterName(CommandCallBlock& ioBlock)
{
	VString name;
	const bool known = GetPrinterName(name);
	SetResultString(ioBlock, name);
	SetSuccessFlag(ioBlock, known ? 1 : 0);
}

// 787: a printer by name; false for one no printer has.
void SetCurrentPrinter(CommandCallBlock& ioBlock)
{
	if (RefusedDuringPrintJob(ioBlock))
		return;
	VString name;
	(void)GetParamString(ioBlock, 1, name);
	SetSuccessFlag(ioBlock, SetPrinterName(name) ? 1 : 0);
}

// 789: the printers' names, then where they are and what they are (as many as arrays given).
void GetPrinterLists(CommandCallBlock& ioBlock)
{
	std::vector<VString> names, locations, models;
	for (const VRefPtr<VPrinter>& printer : VPrinter::ListPrinters()) {
		names.push_back(printer->GetName());
		locations.push_back(printer->GetLocation());
		models.push_back(printer->GetModel());
	}
	const bool written = WriteArrayParams(ioBlock, 1,
		{ [&](int32_t inNumber) { return SetParamTextArray(ioBlock, inNumber, names); },
			[&](int32_t inNumber) { return SetParamTextArray(ioBlock, inNumber, locations); },
			[&](int32_t inNumber) { return SetParamTextArray(ioBlock, inNumber, models); } });
	SetSuccessFlag(ioBlock, written ? 1 : 0);
}

// 785: selector 1, the papers' names, widths and heights in points; other selectors fail.
void GetPrinterPaperList(CommandCallBlock& ioBlock)
{
	if (GetParamLong(ioBlock, 1) != kPaperList) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	std::vector<VString> names;
	std::vector<double> widths, heights;
	for (const VPaper& paper : GetCurrentPrinterPapers()) {
		names.push_back(paper.fName);
		widths.push_back(InHundredths(paper.fWidth));
		heights.push_back(InHundredths(paper.fHeight));
	}
	const bool written = WriteArrayParams(ioBlock, 2,
		{ [&](int32_t inNumber) { return SetParamTextArray(ioBlock, inNumber, names); },
			[&](int32_t inNumber) { return SetParamRealArray(ioBlock, inNumber, widths); },
			[&](int32_t inNumber) { return SetParamRealArray(ioBlock, inNumber, heights); } });
	SetSuccessFlag(ioBlock, written ? 1 : 0);
}

// The option given by name: true with the PDF printer's option name after "PDFOptions:" (empty
// for any other name); false for an option given by number.
bool GetNamedOption(CommandCallBlock& ioBlock, VString& outPDFOption)
{
	VString name;
	if (!GetParamStringIfText(ioBlock, 1, name))
		return false;
	const VString prefix("PDFOptions:");
	outPDFOption.Clear();
	if (name.GetLength() > prefix.GetLength() && name.BeginsWith(prefix))
		name.GetSubString(prefix.GetLength() + 1, name.GetLength() - prefix.GetLength(), outPDFOption);
	return true;
}

// 734: option; value (out); optional second value (out).
void GetPrintOption(CommandCallBlock& ioBlock)
{
	VString pdfOption;
	if (GetNamedOption(ioBlock, pdfOption)) {
		VString value;
		const bool known = !pdfOption.IsEmpty() && GetPDFCreatorMgr().GetOptionString(pdfOption, value);
		if (known) {
			const std::string text = value.ToUTF8();
			char* end = nullptr;
			const long number = std::strtol(text.c_str(), &end, 10);
			if (!text.empty() && *end == '\0')
				SetParamLong(ioBlock, 2, int32_t(number));
			else
				SetParamString(ioBlock, 2, value);
		}
		SetSuccessFlag(ioBlock, known ? 1 : 0);
		return;
	}
	const sLONG option = GetParamLong(ioBlock, 1);
	bool done = true;
	if (option == kPrintOptionPaper) {
		const VPaper paper = GetCurrentPaper();
		if (ioBlock.count >= 3) {
			SetParamReal(ioBlock, 2, InHundredths(paper.fWidth));
			SetParamReal(ioBlock, 3, InHundredths(paper.fHeight));
		} else {
			SetParamString(ioBlock, 2, paper.fName);
		}
	} else if (option == kDocumentNameOption) {
		SetParamString(ioBlock, 2, GetLegacyPrintManager().GetDocumentName());
	} else if (option == kPrintOptionDestination) {
		sLONG kind = 0, unused = 0;
		done = GetPrintOptionValues(option, kind, unused);
		SetParamLong(ioBlock, 2, kind);
		if (ioBlock.count >= 3)
			SetParamString(ioBlock, 3, GetPrintDestinationFile());
	} else {
		sLONG first = 0, second = 0;
		done = GetPrintOptionValues(option, first, second);
		if (done) {
			SetParamLong(ioBlock, 2, first);
			if (ioBlock.count >= 3)
				SetParamLong(ioBlock, 3, second);
		}
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// 733: option; value; optional second value. 10001 to 10003 answer false, job or not.
void SetPrintOption(CommandCallBlock& ioBlock)
{
	VString pdfOption;
	if (GetNamedOption(ioBlock, pdfOption)) {
		VString value;
		if (!GetParamStringIfText(ioBlock, 2, value))
			value.FromLong(GetParamLong(ioBlock, 2));
		SetSuccessFlag(ioBlock, !pdfOption.IsEmpty() && GetPDFCreatorMgr().SetOptionString(pdfOption, value) ? 1 : 0);
		return;
	}
	const sLONG option = GetParamLong(ioBlock, 1);
	if (option >= kFirstRefusedOption && option <= kLastRefusedOption) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (RefusedDuringPrintJob(ioBlock))
		return;
	bool done = false;
	if (option == kPrintOptionPaper) {
		VString name;
		if (ioBlock.count >= 3)
			done = SetCurrentPaperBySize(GetParamReal(ioBlock, 2), GetParamReal(ioBlock, 3));
		else if (GetParamStringIfText(ioBlock, 2, name))
			done = SetCurrentPaperByName(name);
	} else if (option == kDocumentNameOption) {
		VString name;
		(void)GetParamString(ioBlock, 2, name);
		GetLegacyPrintManager().SetDocumentName(name);
		done = true;
	} else if (option == kPrintOptionDestination) {
		VString path;
		if (ioBlock.count >= 3)
			(void)GetParamString(ioBlock, 3, path);
		done = SetCurrentDestination(GetParamLong(ioBlock, 2), path);
	} else {
		int32_t second = 0;
		(void)GetOptionalParamLong(ioBlock, 3, second);
		done = SetPrintOptionValues(option, ioBlock.count >= 2 ? GetParamLong(ioBlock, 2) : 0, second);
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// 1433: BLOB (out); 1 when written.
void SavePrintSettingsToBlob(CommandCallBlock& ioBlock)
{
	const std::vector<uBYTE> blob = SavePrintSettingsBlob();
	SetResultLong(ioBlock, SetParamBlobBytes(ioBlock, 1, blob.data(), int32_t(blob.size())) ? 1 : 0);
}

// 1434: BLOB; optional mode (1: every page, one copy). 1 loaded for the current printer, 2
// loaded from another printer's settings, -1 not print settings.
void LoadPrintSettingsFromBlob(CommandCallBlock& ioBlock)
{
	if (RefusedDuringPrintJob(ioBlock))
		return;
	VMemoryBuffer<> buffer;
	int32_t mode = 0;
	(void)GetOptionalParamLong(ioBlock, 2, mode);
	if (!GetParamBlobToBuffer(ioBlock, 1, buffer) || buffer.GetDataSize() == 0) {
		SetResultLong(ioBlock, -1);
		return;
	}
	SetResultLong(ioBlock, LoadPrintSettingsBlob(static_cast<const uBYTE*>(buffer.GetDataPtr()), buffer.GetDataSize(), mode == 1));
}

// 364: the process's next print-outs go to the preview, unless a job is open.
void SetPrintPreview(CommandCallBlock& ioBlock)
{
	const bool preview = GetParamBoolean(ioBlock, 1);
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (!manager.IsPrintJobOpen())
		manager.SetPreviewRequested(preview);
}

void GetPrintPreview(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, GetLegacyPrintManager().IsPreviewRequested());
}

void IsPrintPreviewInEffect(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, GetLegacyPrintManager().IsPreviewInEffect());
}

// 106: optional type, 0 both dialogs, 1 page setup, 2 print (clamped). The print dialog of
// type 0 follows only an accepted page setup; OK tells whether the last dialog was accepted.
void RunPrintSettingsDialogs(CommandCallBlock& ioBlock)
{
	if (RefusedDuringPrintJob(ioBlock))
		return;
	const sLONG type = std::clamp<sLONG>(ioBlock.count >= 1 ? GetParamLong(ioBlock, 1) : 0, 0, 2);
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	bool accepted = true;
	if (type != 2)
		accepted = manager.DoPageSetupDialog();
	if (type == 2 || (type == 0 && accepted))
		accepted = manager.DoPrintJobDialog(true);
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

// 299: optional table; form. With the printer held for the command, the form's stored print
// settings become the current print record (a form that keeps none leaves it), then the print
// dialog runs, without the preview choice.
void RunFormPrintDialog(CommandCallBlock& ioBlock)
{
	if (RefusedDuringPrintJob(ioBlock))
		return;
	VCurrentForm form(GetCommandApplicationDatabase(ioBlock));
	(void)GetLeadingFormParam(ioBlock, form);
	VFormInfo* info = form.IsDefined() ? form.GetFormInfo() : nullptr;
	if (!info)
		return;
	StOpenPrinter printer;
	(void)info->MakeCurrentPrintRecord();
	(void)GetLegacyPrintManager().DoPrintJobDialog(false);
}

// 1435: the virtual printer (the document writer) becomes current; with true, with its
// defaults. True when it was made current.
void UseVirtualPrinter(CommandCallBlock& ioBlock)
{
	if (RefusedDuringPrintJob(ioBlock))
		return;
	bool defaults = false;
	(void)GetOptionalParamBoolean(ioBlock, 1, defaults);
	VString writer;
	const bool chosen = VPrintPreviewMgr::FindXPSPrinter(&writer) && SetPrinterName(writer);
	if (chosen && defaults)
		(void)SetPrintOptionValues(kPrintOptionDefaults, 0, 0);
	SetResultBoolean(ioBlock, chosen);
}

// 1388: path; path; optional options (7: sizes, text and pixels; 8: no error for a missing
// file). The comparison of two PDF documents, or {"fileError": "file not found: <path>"}.
void CompareXPSDocuments(CommandCallBlock& ioBlock)
{
	int32_t options = kPDFCompareSizes | kPDFCompareText | kPDFComparePixels;
	(void)GetOptionalParamLong(ioBlock, 3, options);
	VString paths[2];
	for (int32_t number = 1; number <= 2; ++number) {
		VString& path = paths[number - 1];
		(void)GetParamString(ioBlock, number, path);
		std::error_code ec;
		if (std::filesystem::is_regular_file(path.ToUTF8(), ec))
			continue;
		if (!(options & kQuietMissingFile))
			(void)vThrowFileError(VE_FILE_NOT_FOUND, 0, VFilePath(path, FPS_POSIX));
		auto answer = VRefPtr<VJSONObject>::Make();
		VString message("file not found: ");
		message += path;
		answer->SetPropertyAsString(VString("fileError"), message);
		SetResultObject(ioBlock, answer.Get());
		return;
	}
	SetResultObject(ioBlock, ComparePDFFiles(paths[0], paths[1], options).Get());
}

// 1405: path; path. Whether the two PostScript documents hold the same pages.
void ComparePSDocuments(CommandCallBlock& ioBlock)
{
	VString first, second;
	(void)GetParamString(ioBlock, 1, first);
	(void)GetParamString(ioBlock, 2, second);
	SetResultBoolean(ioBlock, ComparePSFiles(first, second));
}

} // namespace

const CommandRow kPrintRows[] = {
	{ 788, &GetCurrentPrinterName, 0 },
	{ 787, &SetCurrentPrinter, 0 },
	{ 789, &GetPrinterLists, 0 },
	{ 785, &GetPrinterPaperList, 0 },
	{ 734, &GetPrintOption, 0 },
	{ 733, &SetPrintOption, 0 },
	{ 1433, &SavePrintSettingsToBlob, 0 },
	{ 1434, &LoadPrintSettingsFromBlob, 0 },
	{ 106, &RunPrintSettingsDialogs, 0 },
	{ 299, &RunFormPrintDialog, 0 },
	{ 364, &SetPrintPreview, 0 },
	{ 1197, &GetPrintPreview, kCommandSideEffectFree },
	{ 1198, &IsPrintPreviewInEffect, kCommandSideEffectFree },
	{ 1435, &UseVirtualPrinter, 0 },
	{ 1388, &CompareXPSDocuments, 0 },
	{ 1405, &ComparePSDocuments, 0 },
};

QZ_REGISTER_COMMAND_ROWS(PrintCommands, kPrintRows);
