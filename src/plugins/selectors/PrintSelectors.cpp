// The application's print job, print record and printer for plug-ins (104 to 130, 556 to 607),
// and quick reports a plug-in builds as objects of its own (519 to 530).

#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/SelectorSupport.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/QuickReportDialogs.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/VQRDocument_Column.h"
#include "printing/quickreport/VQROutput.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"

#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"

#include <climits>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t FourCharCode(const char (&inCode)[5])
{
	return int32_t((uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint32_t(uint8_t(inCode[3])));
}

// --- The print job

// A print-out of the application is under way: pages are being printed or a job is held.
bool IsApplicationPrinting(const VQzPrintManager_Legacy& inManager)
{
	return inManager.GetPrinterOwner() > 0 || inManager.IsJobHeld();
}

int32_t PrinterOwner(const VQzPrintManager_Legacy& inManager)
{
	return std::abs(int32_t(inManager.GetPrinterOwner()));
}

// 104: while the application prints, long4 = 'PJOB'; else long4 = 0, long1 = the owner before
// and the caller owns the printer. Another process's printer is waited for, not taken from it.
bool TakeJob(ClassicParamBlock& ioBlock, VQzPrintManager_Legacy& ioManager)
{
	if (IsApplicationPrinting(ioManager)) {
		ioBlock.long4 = FourCharCode("PJOB");
		return false;
	}
	ioBlock.long4 = 0;
	ioBlock.long1 = PrinterOwner(ioManager);
	const bool owned = ioManager.IsOpenForCurrentProcess();
	ioManager.OpenPrinter();
	return owned;
}

void TakePrintJob(PluginCall& ioCall)
{
	(void)TakeJob(ioCall.Classic(), GetLegacyPrintManager());
}

// 556: 104, then long2 = 1 when printing was opened for the caller, 0 when it owned it already
// or the application's job goes on.
void OpenPrintJob(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const bool printing = IsApplicationPrinting(manager);
	const bool owned = TakeJob(block, manager);
	block.long2 = !printing && !owned && manager.IsOpenForCurrentProcess() ? 1 : 0;
}

// 105: the caller's printer is given back unless a held job shares it.
void ReleasePrintJob(PluginCall&)
{
	GetLegacyPrintManager().ClosePrinter();
}

// 557: while the application prints, the caller's held job ends (a print command's own job
// stays); else 105.
void ClosePrintJob(PluginCall&)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (IsApplicationPrinting(manager))
		manager.ClosePrintingJob();
	else
		manager.ClosePrinter();
}

// 120: long1 = the owner; without one the caller takes the printer and long1 = 0.
bool GetOwner(ClassicParamBlock& ioBlock, VQzPrintManager_Legacy& ioManager)
{
	ioBlock.long1 = PrinterOwner(ioManager);
	const bool owned = ioManager.IsOpenForCurrentProcess();
	if (ioBlock.long1 == 0)
		ioManager.OpenPrinter();
	return owned;
}

void GetPrintJobOwner(PluginCall& ioCall)
{
	(void)GetOwner(ioCall.Classic(), GetLegacyPrintManager());
}

// 558: while the application prints 0 and 1; else 120, long2 as 556.
void GetPrintJobState(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (IsApplicationPrinting(manager)) {
		block.long1 = 0;
		block.long2 = 1;
		return;
	}
	const bool owned = GetOwner(block, manager);
	block.long2 = !owned && manager.IsOpenForCurrentProcess() ? 1 : 0;
}

// 130: with the caller's printer open, the print dialog unless long1 and long2 are both -2;
// handle = the current print record (the runtime's), long1 = accepted, long2 = the preview
// chosen.
void PrintSettingsDialog(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	MemHandle record = GetCurrentPrintRecord();
	if (!record || !manager.IsOpenForCurrentProcess())
		return;
	if (block.long1 != -2 || block.long2 != -2) {
		block.long1 = manager.DoPrintJobDialog(true) ? 1 : 0;
		block.long2 = manager.IsPreviewRequested() ? 1 : 0;
	}
	block.handle = GetCurrentPrintRecord();
}

// 581: a new handle of plug-in print information (the record at its offset) for the plug-in
// to dispose of; error 1, -1 when it cannot be made, 0 (no handle) while the caller has no
// printer open.
void GetPrintRecordCopy(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	if (!GetLegacyPrintManager().IsOpenForCurrentProcess()) {
		block.error = 0;
		return;
	}
	MemHandle info = MakePluginPrintInfo(GetCurrentPrintRecord());
	block.handle = info;
	block.error = info ? 1 : -1;
}

// 582: the record inside the plug-in print information in handle becomes current; long1 > 0
// applies the printer's defaults to it. 1, -1 for information that holds no record, 0 while
// the caller has no printer open.
void SetPrintRecord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (!GetLegacyPrintManager().IsOpenForCurrentProcess()) {
		block.error = 0;
		return;
	}
	uBYTE record[kPrintRecordSize];
	auto info = static_cast<MemHandle>(block.handle);
	const bool set = info && PrintRecordFromPluginPrintInfo(info, record) && SetCurrentPrintRecordBytes(record, block.long1 > 0);
	block.error = set ? 1 : -1;
}

// 563 (Unicode): the current printer's name in uniText1; -1 when there is none.
void GetPrinterName(PluginCall& ioCall)
{
	VString name;
	const bool known = ::GetPrinterName(name);
	SetUniText(known ? name : VString(), ioCall.Unicode().uniText1);
	ioCall.Unicode().classic.error = known ? 0 : -1;
}

// 564 (Unicode): the printer named in uniText1 becomes current; -1 for a name no printer has
// or while a print job is open.
void SetPrinterName(PluginCall& ioCall)
{
	const bool set = !GetLegacyPrintManager().IsPrintJobOpen() && ::SetPrinterName(GetUniText(ioCall.Unicode().uniText1));
	ioCall.Unicode().classic.error = set ? 0 : -1;
}

// 607: long1 = the application prints; while it does, the open page's drawing context in
// handle and long2 = 1 (the 64-bit block keeps the address out of the 32-bit slot); long3 and
// long4 = 0.
void GetPrintDrawingContext(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	const bool printing = IsApplicationPrinting(manager);
	VGraphicContext* context = printing ? manager.GetGraphicContext() : nullptr;
	block.long1 = printing ? 1 : 0;
	block.long2 = context ? 1 : 0;
	block.handle = context;
	block.long3 = 0;
	block.long4 = 0;
}

// --- Quick reports: the plug-in holds a 12-byte block, 0, 'NQR ' and the report's area ID in
// the caller's factory. Only blocks made here are read or freed: a forged or freed one is
// not ours and does nothing.

struct QuickReportBlock {
	int32_t fZero;
	int32_t fTag;
	int32_t fAreaID;
};
static_assert(sizeof(QuickReportBlock) == 12);

constexpr int32_t kQuickReportTag = FourCharCode("NQR ");

std::mutex sQuickReportLock;

std::set<const void*>& QuickReportBlocks()
{
	static std::set<const void*> sBlocks;
	return sBlocks;
}

VQRControllerFactory* CallFactory(const PluginCall& inCall)
{
	VDBLanguageContext* context = GetCallLanguageContext(inCall);
	return context ? context->GetQRControllerFactory() : nullptr;
}

// The report of the block in handle; null for a block that is not one of ours.
VQRController* FindQuickReport(const PluginCall& inCall)
{
	const void* block = inCall.Classic().handle;
	int32_t areaID = 0;
	{
		std::lock_guard<std::mutex> lock(sQuickReportLock);
		if (!block || QuickReportBlocks().count(block) == 0)
			return nullptr;
		const auto* report = static_cast<const QuickReportBlock*>(block);
		if (report->fZero != 0 || report->fTag != kQuickReportTag)
			return nullptr;
		areaID = report->fAreaID;
	}
	VQRControllerFactory* factory = CallFactory(inCall);
	return factory ? factory->FindController(areaID) : nullptr;
}

// 526: a report of table tableNumber (0: the default table) in handle; null when none can be made.
VQRController* MakeQuickReport(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	VQRControllerFactory* factory = CallFactory(ioCall);
	if (!factory)
		return nullptr;
	auto* report = static_cast<QuickReportBlock*>(std::calloc(1, sizeof(QuickReportBlock)));
	if (!report)
		return nullptr;
	const int32_t areaID = factory->NewController();
	VQRController* controller = factory->FindController(areaID);
	if (!controller) {
		std::free(report);
		return nullptr;
	}
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	const int32_t table = block.tableNumber != 0 ? block.tableNumber : (context ? context->GetDefaultTableNumber() : 0);
	if (table > 0)
		(void)controller->SetMasterTable(table);
	report->fTag = kQuickReportTag;
	report->fAreaID = areaID;
	{
		std::lock_guard<std::mutex> lock(sQuickReportLock);
		QuickReportBlocks().insert(report);
	}
	block.handle = report;
	return controller;
}

void NewQuickReport(PluginCall& ioCall)
{
	(void)MakeQuickReport(ioCall);
}

// 520: 526, then the report document of long1 bytes at the address handle held.
void LoadQuickReport(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const void* data = block.handle;
	const int32_t length = block.long1;
	VQRController* controller = MakeQuickReport(ioCall);
	if (controller && data && length > 0) {
		VConstPtrStream stream(data, length);
		(void)controller->ReadDocument(stream);
	}
}

// 521: the report leaves the caller's factory and the block is freed.
void DisposeQuickReport(PluginCall& ioCall)
{
	void* block = ioCall.Classic().handle;
	VQRController* controller = FindQuickReport(ioCall);
	{
		std::lock_guard<std::mutex> lock(sQuickReportLock);
		if (!block || QuickReportBlocks().erase(block) == 0)
			return;
	}
	if (controller)
		CallFactory(ioCall)->DeleteControllerOf(controller);
	std::free(block);
}

// 527: a column for field fieldNumber of table tableNumber at the end; byte1 non-zero adds it to
// the sort order too, once the column was really added.
void AddQuickReportColumn(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQRController* controller = FindQuickReport(ioCall);
	if (!controller)
		return;
	IQRDatabase* database = CallFactory(ioCall)->GetDatabase();
	if (!database || !database->TableExists(block.tableNumber) || !database->FieldExists(block.tableNumber, block.fieldNumber))
		return;
	VQRDocument& document = controller->GetDocument();
	const int32_t count = document.CountColumns();
	controller->InsertColumn(count, "[" + database->TableName(block.tableNumber) + "]" + database->FieldName(block.tableNumber, block.fieldNumber));
	if (document.CountColumns() <= count)
		return;
	if (block.byte1 != 0) {
		std::vector<int16_t> sorts = document.GetSortList();
		sorts.push_back(int16_t(count + 1));
		controller->SetSortOrder(sorts);
	}
}

VString PascalText(const uint8_t* inText)
{
	VString text;
	(void)CopyMacTextToString(inText + 1, inText[0], text);
	return text;
}

// 530: by the code in long1 (see docs/plugins.md); error -1 for another code or an argument
// out of range.
bool SetProperty(VQRController& ioController, const ClassicParamBlock& inBlock)
{
	VQRDocument& document = ioController.GetDocument();
	const int32_t columns = document.CountColumns();
	const int32_t rows = document.CountBreakRows();
	const int32_t first = inBlock.long2;
	const int32_t second = inBlock.long3;
	switch (inBlock.long1) {
		case FourCharCode("HIDE"):
		case FourCharCode("SHOW"): {
			const bool hide = inBlock.long1 == FourCharCode("HIDE");
			if (first < kQRGrandTotalRow || first == 0 || first > columns)
				return false;
			if (first < 0)
				ioController.SetRowHidden(int16_t(first), hide);
			else
				ioController.SetColumnHidden(first - 1, hide);
			document.MarkContentChanged();
			return true;
		}
		case FourCharCode("REPT"):
			if (first < 1 || first > columns)
				return false;
			ioController.SetColumnRepeatValues(first - 1, second != 0);
			document.MarkContentChanged();
			return true;
		case FourCharCode("STAT"):
			if (first < 1 || first > rows || second < 1 || second > columns || inBlock.long4 < 0 || inBlock.long4 > 31)
				return false;
			ioController.SetCellOperators(second - 1, first - 1, uint8_t(inBlock.long4));
			document.MarkContentChanged();
			return true;
		case FourCharCode("TITL"): {
			const std::string text = PascalText(inBlock.text).ToUTF8();
			if (second == -1) {
				if (first < 1 || first > columns)
					return false;
				ioController.SetColumnTitle(first - 1, text);
			} else {
				if (first < 1 || first > rows || second < 1 || second > columns)
					return false;
				ioController.SetCellText(second - 1, first - 1, text);
			}
			document.MarkContentChanged();
			return true;
		}
		default: return false;
	}
}

void SetQuickReportProperty(PluginCall& ioCall)
{
	VQRController* controller = FindQuickReport(ioCall);
	if (controller)
		ioCall.Classic().error = SetProperty(*controller, ioCall.Classic()) ? 0 : -1;
}

// 522: the report over table tableNumber (0 the default table; 4001 for a table there is not) as
// the older spreadsheet plug-in's SYLK text, without a window, in a new Mac text handle in
// textHandle (the 64-bit block keeps the address out of long1); -108 when it cannot be made.
void ExportQuickReportAsPlexon(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQRController* controller = FindQuickReport(ioCall);
	if (!controller)
		return;
	block.textHandle = nullptr;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	const int32_t table = block.tableNumber != 0 ? block.tableNumber : (context ? context->GetDefaultTableNumber() : 0);
	IQRDatabase* database = CallFactory(ioCall)->GetDatabase();
	if (!database || !database->TableExists(table)) {
		block.error = 4001;
		return;
	}
	VQRDocument& document = controller->GetDocument();
	const int32_t master = document.GetMasterTable();
	const VQROutput::Settings* kept = document.GetOutputSettings();
	std::unique_ptr<VQROutput::Settings> destination = kept ? kept->Clone() : nullptr;
	std::string text;
	auto plexon = std::make_unique<VQROutput_Plexon::Settings>();
	plexon->fResult = &text;
	document.SetOutputSettings(std::move(plexon));
	if (table != master)
		(void)controller->SetMasterTable(table);
	const bool produced = controller->RunReport();
	if (table != master)
		(void)controller->SetMasterTable(master);
	document.SetOutputSettings(std::move(destination));
	if (!produced)
		return;
	VString sylk;
	sylk.FromUTF8(text);
	MemHandle handle = nullptr;
	if (ConvertStringToMacHandle(sylk, INT32_MAX, &handle) != 0) {
		block.error = -108;
		return;
	}
	block.textHandle = handle;
}

// 519: the report editor over the report, for table tableNumber (0 the default table); the
// accepted report becomes the block's: 0, -108 when the editor handed back no report, -1 when
// it was cancelled.
void EditQuickReport(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQRController* controller = FindQuickReport(ioCall);
	if (!controller)
		return;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	const int16_t table = block.tableNumber != 0 ? block.tableNumber : int16_t(context ? context->GetDefaultTableNumber() : 0);
	VPtrStream start;
	if (!controller->WriteDocument(start)) {
		block.error = -1;
		return;
	}
	const auto* bytes = static_cast<const char*>(start.GetDataPtr());
	std::vector<char> document(bytes, bytes + start.GetDataSize());
	VString path, file;
	if (!QuickReportDialogsSlot().Get().RunReportEditor(context, table, { 0, 0, 0, 0 }, nullptr, nullptr, document, path, file)) {
		block.error = -1;
		return;
	}
	if (document.empty()) {
		block.error = -108;
		return;
	}
	VConstPtrStream edited(document.data(), document.size());
	block.error = controller->ReadDocument(edited) ? 0 : -108;
}

constexpr SelectorHandlerRow kPrintSelectors[] = {
	{ 104, &TakePrintJob },
	{ 105, &ReleasePrintJob },
	{ 120, &GetPrintJobOwner },
	{ 130, &PrintSettingsDialog },
	{ 519, &EditQuickReport },
	{ 520, &LoadQuickReport },
	{ 521, &DisposeQuickReport },
	{ 522, &ExportQuickReportAsPlexon },
	{ 526, &NewQuickReport },
	{ 527, &AddQuickReportColumn },
	{ 530, &SetQuickReportProperty },
	{ 556, &OpenPrintJob },
	{ 557, &ClosePrintJob },
	{ 558, &GetPrintJobState },
	{ 563, &GetPrinterName },
	{ 564, &SetPrinterName },
	{ 581, &GetPrintRecordCopy },
	{ 582, &SetPrintRecord },
	{ 607, &GetPrintDrawingContext },
	{ 608, &GetPrintDrawingContext }, // the same case
};

const StSelectorFamily sPrintFamily(kPrintSelectors);

} // namespace
