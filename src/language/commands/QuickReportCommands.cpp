// The quick report commands: reports made offscreen and named by their area ID, their columns,
// rows, cells, header and footer, sorts, kind, master table, destination, selection and
// template, kept in BLOBs and run. An unknown area raises 9850, a bad parameter N 9850 + N,
// each with the command's name.

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VQRDocumentListener_VarPinger.h"
#include "language/datasources/VDataSource_array.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/QuickReportDialogs.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "language/parser/ILanguageCatalog.h"
#include "printing/quickreport/VQRController.h"
#include "runtime/errors/ErrorRaisers.h"
#include "values/VQzPointer.h"

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VPtrStream.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IQuickReportDialogs, VNoQuickReportDialogs, QuickReportDialogsSlot);

namespace {

constexpr int32_t kUnknownReport = 9850;
constexpr int32_t kMaxSortColumns = 30;

VDBLanguageContext* Context(CommandCallBlock& ioBlock)
{
	return ioBlock.frame ? ioBlock.frame->GetLanguageContext() : nullptr;
}

// Raises 9850 + inParameter (0: no such report) with the command's name.
void RaiseReportError(CommandCallBlock& ioBlock, int32_t inParameter)
{
	VString name;
	if (ILanguageCatalog* catalog = GetProgramLanguageCatalog())
		catalog->GetCommandName(ioBlock.commandNumber, name);
	(void)ThrowGenericErrorText(Context(ioBlock), kUnknownReport + inParameter, name);
}

VQRControllerFactory* Factory(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = Context(ioBlock);
	return context ? context->GetQRControllerFactory() : nullptr;
}

// The report of parameter 1; raises 9850 when there is none.
VQRController* GetReportController(CommandCallBlock& ioBlock)
{
	VQRControllerFactory* factory = Factory(ioBlock);
	VQRController* controller = factory ? factory->FindController(GetParamLong(ioBlock, 1)) : nullptr;
	if (!controller)
		RaiseReportError(ioBlock, 0);
	return controller;
}

std::string ParamText(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	(void)GetParamString(ioBlock, inNumber, text);
	return text.ToUTF8();
}

// A column's source at parameter N: a text, or for a field or a pointer to one the field's
// name as the language writes it, "[Table]Field".
std::string ParamSourceText(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	if (GetParamKind(ioBlock, inNumber) == lkPointer) {
		VQzPointer* pointer = nullptr;
		GetParamPointer(ioBlock, inNumber, pointer);
		VRefPtr<VQzPointer> held(pointer, false);
		if (pointer && !pointer->IsVariable() && pointer->GetTable() > 0 && pointer->GetField() > 0) {
			table = GetTableProxy(pointer->GetTable());
			field = pointer->GetField();
		}
	} else if (!GetParamFieldReference(ioBlock, inNumber, &table, &field)) {
		return ParamText(ioBlock, inNumber);
	}
	if (!table || field <= 0 || !FieldExists(table, field))
		return {};
	VString tableName, fieldName;
	GetTableName(table, tableName);
	GetFieldName(table, field, fieldName);
	return "[" + tableName.ToUTF8() + "]" + fieldName.ToUTF8();
}

// A 1-based column of the language as the document's index; raises 9850 + N when absent.
bool GetColumnParam(CommandCallBlock& ioBlock, const VQRDocument& inDocument, int32_t inNumber, int32_t& outIndex)
{
	outIndex = GetParamLong(ioBlock, inNumber) - 1;
	if (inDocument.GetColumn(outIndex))
		return true;
	RaiseReportError(ioBlock, inNumber);
	return false;
}

// A break row number of the language: 1 to the break count, -3 the grand total.
bool GetBreakRowParam(CommandCallBlock& ioBlock, const VQRDocument& inDocument, int32_t inNumber, int32_t& outBreak)
{
	const int32_t row = GetParamLong(ioBlock, inNumber);
	const int32_t count = inDocument.CountBreakRows();
	outBreak = row == -3 && inDocument.GetReportKind() == kQRListReport ? count - 1 : row - 1;
	if (outBreak >= 0 && outBreak < count)
		return true;
	RaiseReportError(ioBlock, inNumber);
	return false;
}

// A row selector: -3 to -1, or 1 to the break rows before the grand total.
bool GetRowSelectorParam(CommandCallBlock& ioBlock, const VQRDocument& inDocument, int32_t inNumber, int16_t& outSelector)
{
	outSelector = int16_t(GetParamLong(ioBlock, inNumber));
	if (inDocument.IsValidRowSelector(outSelector))
		return true;
	RaiseReportError(ioBlock, inNumber);
	return false;
}

// 735: a new offscreen report.
void NewOffscreenReport(CommandCallBlock& ioBlock)
{
	VQRControllerFactory* factory = Factory(ioBlock);
	SetResultLong(ioBlock, factory ? factory->NewController() : 0);
}

// 1320: pointer to a variable, which receives the new report's ID and hears of its changes.
void BindReportToVariable(CommandCallBlock& ioBlock)
{
	VQzPointer* pointer = nullptr;
	GetParamPointer(ioBlock, 1, pointer);
	VRefPtr<VQzPointer> held(pointer, false);
	VQRControllerFactory* factory = Factory(ioBlock);
	VRefPtr<VDataSource> variable(pointer && pointer->IsVariable() ? GetParamPointerTarget(ioBlock, 1) : nullptr, false);
	if (!variable || !factory) {
		RaiseReportError(ioBlock, 0);
		return;
	}
	const int32_t areaID = factory->NewController();
	(void)variable->SetLong(areaID);
	factory->FindController(areaID)->SetSelectionListener(std::make_unique<VQRDocumentListener_VarPinger>(variable.Get()));
}

// 754
void DeleteOffscreenReport(CommandCallBlock& ioBlock)
{
	if (VQRController* controller = GetReportController(ioBlock))
		Factory(ioBlock)->DeleteController(controller->GetAreaID());
}

// 771: report; BLOB.
void LoadReportFromBlob(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	VMemoryBuffer<> bytes;
	if (ioBlock.count < 2 || !GetParamBlobToBuffer(ioBlock, 2, bytes)) {
		RaiseReportError(ioBlock, 2);
		return;
	}
	VConstPtrStream stream(bytes.GetDataPtr(), bytes.GetDataSize());
	(void)controller->ReadDocument(stream);
}

// 770: report; BLOB (out).
void SaveReportToBlob(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	VPtrStream stream;
	if (controller->WriteDocument(stream))
		(void)SetParamBlobBytes(ioBlock, 2, stream.GetDataPtr(), int32_t(stream.GetDataSize()));
	controller->NotifyDocumentChanged();
}

// 746
void RunReportByReference(CommandCallBlock& ioBlock)
{
	if (VQRController* controller = GetReportController(ioBlock))
		(void)controller->RunReport();
}

// The break spacing dialog of the one break row a list report's selection covers whole;
// whether it was accepted (nothing runs for another selection).
bool RunSelectedBreakSpacing(VQRController& ioController)
{
	VQRDocument& document = ioController.GetDocument();
	const VQRControllerSelection& selection = ioController.GetSelection();
	if (document.GetReportKind() != kQRListReport || !selection.IsValid() || selection.fFirstColumn != 0 || selection.fFirstRow != selection.fLastRow)
		return false;
	const int16_t selector = selection.GetRowSelector(selection.fFirstRow);
	if (selector < 1)
		return false;
	int16_t spacing = document.GetBreakSpacing(selector);
	if (!QuickReportDialogsSlot().Get().RunBreakSpacingDialog(spacing))
		return false;
	document.SetBreakSpacing(selector, spacing);
	document.MarkContentChanged();
	return true;
}

// 791: report; command number. Offscreen, 2007 runs the report to the print preview, 2008 to
// its destination and 2006 the page setup of its printer; 2005 runs the page header and footer
// dialog, 2609 the cell border dialog of a valid selection, 2610 the break spacing dialog of the
// selected break row and 2611 the automatic format dialog ("OK" tells whether it was
// accepted); the other commands are refused.
void RunReportCommand(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t command = GetParamLong(ioBlock, 2);
	VDBLanguageContext* context = Context(ioBlock);
	IQuickReportDialogs& dialogs = QuickReportDialogsSlot().Get();
	if (command == 2007)
		(void)controller->RunPreview();
	else if (command == 2008)
		(void)controller->RunReport();
	else if (command == 2006)
		(void)controller->RunPageSetup();
	else if (command == 2005 && context)
		context->SetOK(dialogs.RunHeaderFooterDialog(*controller));
	else if (command == 2609 && context)
		context->SetOK(controller->GetSelection().IsValid() && dialogs.RunCellBorderDialog(*controller));
	else if (command == 2610 && context)
		context->SetOK(RunSelectedBreakSpacing(*controller));
	else if (command == 2611 && context)
		context->SetOK(dialogs.RunAutoFormatDialog(*controller));
	else
		RaiseReportError(ioBlock, 2);
}

// 792: report; command number; title (out). Only a report shown in an area has commands to
// answer for; an offscreen one answers 0.
void GetReportCommandStatus(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	(void)GetReportController(ioBlock);
}

// The commands that answer one number of the document, 0 without report.
template <int32_t (*Property)(const VQRDocument&)>
void AnswerDocumentNumber(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	if (VQRController* controller = GetReportController(ioBlock))
		SetResultLong(ioBlock, Property(controller->GetDocument()));
}

int32_t ColumnCount(const VQRDocument& inDocument) { return inDocument.CountColumns(); }
// 755 answers the kind + 1.
int32_t KindNumber(const VQRDocument& inDocument) { return inDocument.GetReportKind() + 1; }
int32_t MasterTable(const VQRDocument& inDocument) { return inDocument.GetMasterTable(); }

// 748: report; position; source.
void InsertReportColumn(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const std::string source = ParamSourceText(ioBlock, 3);
	if (source.empty()) {
		RaiseReportError(ioBlock, 3);
		return;
	}
	controller->InsertColumn(GetParamLong(ioBlock, 2) - 1, source);
}

// 749: report; column. A cross table keeps its three columns.
void DeleteReportColumn(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0;
	if (!controller || !GetColumnParam(ioBlock, controller->GetDocument(), 2, column))
		return;
	if (controller->GetDocument().GetReportKind() == kQRCrossTable && column < 3) {
		RaiseReportError(ioBlock, 2);
		return;
	}
	controller->DeleteColumn(column);
}

// 776: report; title. The last column of the title first; -1 when none.
void FindReportColumn(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, -1);
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const std::string title = ParamSourceText(ioBlock, 2);
	const VQRDocument& document = controller->GetDocument();
	for (int32_t i = document.CountColumns() - 1; i >= 0; --i)
		if (document.GetColumnTitle(i) == title) {
			SetResultLong(ioBlock, i + 1);
			return;
		}
}

// 766: report; column; title; source; hidden; width; repeated; format (all out).
void GetReportColumn(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t index = 0;
	if (!controller || !GetColumnParam(ioBlock, controller->GetDocument(), 2, index))
		return;
	const VQRDocument& document = controller->GetDocument();
	SetParamString(ioBlock, 3, VString(document.GetColumnTitle(index)));
	SetParamString(ioBlock, 4, VString(document.GetColumnSourceText(index)));
	SetParamLong(ioBlock, 5, document.IsColumnHidden(index) ? 1 : 0);
	SetParamLong(ioBlock, 6, document.IsColumnAutoWidth(index) ? -1 : document.GetColumn(index)->fFixedWidth);
	SetParamLong(ioBlock, 7, document.GetRepeatValues(index) ? 1 : 0);
	// A predefined format as its one-character code.
	SetParamString(ioBlock, 8, VString(document.GetColumn(index)->fFormat));
}

// 765: report; column; title; source; hidden; width; repeated; format.
void SetReportColumn(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t index = 0;
	if (!controller || !GetColumnParam(ioBlock, controller->GetDocument(), 2, index))
		return;
	controller->SetColumnTitle(index, ParamText(ioBlock, 3));
	if (const std::string source = ParamSourceText(ioBlock, 4); !source.empty())
		controller->SetColumnFormula(index, source);
	controller->SetColumnHidden(index, GetParamLong(ioBlock, 5) != 0);
	const int32_t width = GetParamLong(ioBlock, 6);
	controller->SetColumnWidth(index, width < 0 ? 0 : int16_t(std::min(width, 32767)));
	controller->SetColumnRepeatValues(index, GetParamLong(ioBlock, 7) != 0);
	std::string format = ParamText(ioBlock, 8);
	if (format.size() == 1 && format[0] == 0)
		format.clear();
	controller->SetColumnFormat(index, format);
	controller->GetDocument().MarkContentChanged();
}

// 1325: report; column; new position.
void MoveReportColumn(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t from = 0, to = 0;
	if (!controller || controller->GetDocument().GetReportKind() != kQRListReport)
		return;
	if (GetColumnParam(ioBlock, controller->GetDocument(), 2, from) && GetColumnParam(ioBlock, controller->GetDocument(), 3, to))
		controller->MoveColumn(from, to);
}

// 762: report; break row; spacing (out).
void GetReportRowSetting(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int16_t selector = 0;
	if (controller && GetRowSelectorParam(ioBlock, controller->GetDocument(), 2, selector))
		SetParamLong(ioBlock, 3, controller->GetDocument().GetBreakSpacing(selector));
}

// 761: report; break row; spacing.
void SetReportRowSetting(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int16_t selector = 0;
	if (!controller || !GetRowSelectorParam(ioBlock, controller->GetDocument(), 2, selector))
		return;
	if (selector < 1) {
		RaiseReportError(ioBlock, 2);
		return;
	}
	controller->SetBreakSpacing(selector, int16_t(GetParamLong(ioBlock, 3)));
	controller->GetDocument().MarkContentChanged();
}

// 769: report; row: whether it is hidden.
void GetReportRowFlag(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, false);
	VQRController* controller = GetReportController(ioBlock);
	int16_t selector = 0;
	if (controller && GetRowSelectorParam(ioBlock, controller->GetDocument(), 2, selector))
		SetResultBoolean(ioBlock, controller->GetDocument().IsRowHidden(selector));
}

// 763: report; row; hidden.
void SetReportRowFlag(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int16_t selector = 0;
	if (!controller || !GetRowSelectorParam(ioBlock, controller->GetDocument(), 2, selector))
		return;
	controller->SetRowHidden(selector, GetParamBoolean(ioBlock, 3));
	controller->GetDocument().MarkContentChanged();
}

// 768: report; column; row; operations (out); text (out).
void GetReportCell(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0, row = 0;
	if (!controller || !GetColumnParam(ioBlock, controller->GetDocument(), 2, column) || !GetBreakRowParam(ioBlock, controller->GetDocument(), 3, row))
		return;
	const VQRDocument& document = controller->GetDocument();
	SetParamLong(ioBlock, 4, document.GetBreakOperations(column, row));
	SetParamString(ioBlock, 5, VString(document.GetBreakText(column, row)));
}

// 767: report; column; row; text, or operations as a number.
void SetReportCell(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0, row = 0;
	if (!controller || !GetColumnParam(ioBlock, controller->GetDocument(), 2, column) || !GetBreakRowParam(ioBlock, controller->GetDocument(), 3, row))
		return;
	if (IsNumericKind(GetParamKind(ioBlock, 4))) {
		controller->SetCellText(column, row, {});
		controller->SetCellOperators(column, row, uint8_t(GetParamLong(ioBlock, 4) & 0x3F));
	} else
		controller->SetCellText(column, row, ParamText(ioBlock, 4));
}

// Colours cross between the language and the report with their lowest and third bytes exchanged.
int32_t SwapColorBytes(int32_t inColor)
{
	const uint32_t color = uint32_t(inColor);
	return int32_t((color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu));
}

// The cell of parameters 2 (column) and 3 (row) whose borders the text attributes are: 9852 for
// a column that does not exist, 9853 for a row outside -3...-1 and 1...the break count (1...3
// in a cross table).
bool GetAttributeCell(CommandCallBlock& ioBlock, VQRController& ioController, int32_t& outColumn, int16_t& outSelector)
{
	const VQRDocument& document = ioController.GetDocument();
	if (!GetColumnParam(ioBlock, document, 2, outColumn))
		return false;
	outSelector = int16_t(GetParamLong(ioBlock, 3));
	const bool cross = document.GetReportKind() == kQRCrossTable;
	const bool valid = cross ? outSelector >= 1 && outSelector <= 3 : (outSelector >= -3 && outSelector <= -1) || (outSelector >= 1 && outSelector <= document.CountBreakRows());
	if (!valid)
		RaiseReportError(ioBlock, 3);
	return valid;
}

// 798: report; column; row; one attribute (1, 2, 4, 8, 16 or 32); value (out); colour (out).
void GetReportTextAttribute(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0;
	int16_t selector = 0;
	if (!controller || !GetAttributeCell(ioBlock, *controller, column, selector))
		return;
	const int32_t attribute = GetParamLong(ioBlock, 4);
	int32_t line = 0;
	while (line < 6 && attribute != (1 << line))
		++line;
	if (line == 6) {
		RaiseReportError(ioBlock, 4);
		return;
	}
	VQRCellBorders borders;
	(void)controller->GetDocument().GetColumn(column)->GetBorders(selector, borders);
	SetParamLong(ioBlock, 5, borders.fLines[line].fKind);
	if (ioBlock.count == 6)
		SetParamLong(ioBlock, 6, SwapColorBytes(borders.fLines[line].fColor));
}

// 797: report; column; row; attributes (a sum of 1 ... 32); value 0 to 4; colour (-1: each
// line keeps its own).
void SetReportTextAttribute(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0;
	int16_t selector = 0;
	if (!controller || !GetAttributeCell(ioBlock, *controller, column, selector))
		return;
	const int32_t attributes = GetParamLong(ioBlock, 4);
	if (attributes < 1 || attributes > 63) {
		RaiseReportError(ioBlock, 4);
		return;
	}
	const int32_t value = GetParamLong(ioBlock, 5);
	if (value < 0 || value > 4) {
		RaiseReportError(ioBlock, 5);
		return;
	}
	const int32_t color = ioBlock.count >= 6 ? GetParamLong(ioBlock, 6) : -1;
	VQRDocument_Column& target = *controller->GetDocument().GetColumn(column);
	VQRCellBorders borders;
	(void)target.GetBorders(selector, borders);
	for (int32_t line = 0; line < 6; ++line)
		if (attributes & (1 << line)) {
			borders.fLines[line].fKind = uint8_t(value);
			if (color != -1)
				borders.fLines[line].fColor = SwapColorBytes(color);
		}
	target.SetBorders(selector, borders);
	controller->GetDocument().MarkContentChanged();
}

// Rows -4 and -5 are the page header's and footer's fonts.
constexpr int32_t kHeaderFontRow = -4;
constexpr int32_t kFooterFontRow = -5;
// The language's alignments 0 to 3 (by kind, left, centre, right) as the fonts keep them.
constexpr int16_t kFontAlignments[] = { 0, 10, 11, 9 };

// The font cell of parameters 2 (column) and 3 (row) as the document's column and row code:
// 9852 for a column that does not exist, 9853 for a row outside -3...-1 and 1...the break
// count (1...3 in a cross table). Rows -4 and -5 need no column.
bool GetFontCell(CommandCallBlock& ioBlock, const VQRDocument& inDocument, int32_t& outColumn, int32_t& outRowCode)
{
	const int32_t row = GetParamLong(ioBlock, 3);
	if (row == kHeaderFontRow || row == kFooterFontRow) {
		outColumn = 0;
		outRowCode = row == kHeaderFontRow ? kQRHeaderCode : kQRFooterCode;
		return true;
	}
	if (!GetColumnParam(ioBlock, inDocument, 2, outColumn))
		return false;
	const bool cross = inDocument.GetReportKind() == kQRCrossTable;
	const bool valid = cross ? row >= 1 && row <= 3 : (row >= -3 && row <= -1) || (row >= 1 && row <= inDocument.CountBreakRows());
	if (!valid) {
		RaiseReportError(ioBlock, 3);
		return false;
	}
	// The model's rows: the title 0, the detail 1, break row n at n + 1.
	outRowCode = row >= 0 ? row + 1 : row == kQRGrandTotalRow ? inDocument.CountBreakRows() + 1 : row == kQRDetailRow ? kQRDetailCode : kQRTitleCode;
	return true;
}

// The font property of parameter 4, 1 to 10; raises 9854 for another.
bool GetFontPropertyParam(CommandCallBlock& ioBlock, int32_t& outProperty)
{
	outProperty = GetParamLong(ioBlock, 4);
	if (outProperty >= 1 && outProperty <= 10)
		return true;
	RaiseReportError(ioBlock, 4);
	return false;
}

// 760: report; column; row; property 1 to 10: a number, or the font's name for 10.
void GetReportFontProperty(CommandCallBlock& ioBlock)
{
	if (GetParamLong(ioBlock, 4) == 10)
		SetResultString(ioBlock, VString());
	else
		SetResultLong(ioBlock, -1);
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0, rowCode = 0, property = 0;
	if (!controller || !GetFontCell(ioBlock, controller->GetDocument(), column, rowCode) || !GetFontPropertyParam(ioBlock, property))
		return;
	VQRFontInfo font;
	(void)controller->GetDocument().GetCellFont(font, column, rowCode);
	switch (property) {
	case 10:
		SetResultString(ioBlock, VString(font.fName));
		return;
	case 2:
		SetResultLong(ioBlock, font.fSize);
		return;
	case 3:
	case 4:
	case 5:
		SetResultLong(ioBlock, (font.fStyle >> (property - 3)) & 1);
		return;
	case 6:
		SetResultLong(ioBlock, SwapColorBytes(font.fTextColor));
		return;
	case 7: {
		const auto* found = std::find(std::begin(kFontAlignments), std::end(kFontAlignments), font.fAlignment);
		SetResultLong(ioBlock, found == std::end(kFontAlignments) ? 0 : int32_t(found - std::begin(kFontAlignments)));
		return;
	}
	case 8:
		SetResultLong(ioBlock, SwapColorBytes(font.fBackColor));
		return;
	case 9:
		SetResultLong(ioBlock, SwapColorBytes(font.fFrameColor));
		return;
	default:
		SetResultLong(ioBlock, 0);
	}
}

// 759: report; column; row; property 1 to 10; value. The font is read, the one property
// changed and the font written back.
void SetReportFontProperty(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	int32_t column = 0, rowCode = 0, property = 0;
	if (!controller || !GetFontCell(ioBlock, controller->GetDocument(), column, rowCode) || !GetFontPropertyParam(ioBlock, property))
		return;
	VQRDocument& document = controller->GetDocument();
	VQRFontInfo font;
	(void)document.GetCellFont(font, column, rowCode);
	if (property == 10) {
		const std::string name = ParamText(ioBlock, 5);
		if (name.empty())
			return;
		font.SetName(name);
	} else {
		const int32_t value = GetParamLong(ioBlock, 5);
		switch (property) {
		case 1:
			return;
		case 2:
			font.fSize = int16_t(value);
			break;
		case 3:
		case 4:
		case 5: {
			const uint8_t bit = uint8_t(1u << (property - 3));
			font.fStyle = uint8_t(value != 0 ? font.fStyle | bit : font.fStyle & ~bit);
			break;
		}
		case 6:
			font.fTextColor = SwapColorBytes(value);
			break;
		case 7:
			if (value < 0 || value > 3) {
				RaiseReportError(ioBlock, 5);
				return;
			}
			font.fAlignment = kFontAlignments[value];
			break;
		case 8:
			font.fBackColor = SwapColorBytes(value);
			break;
		default:
			font.fFrameColor = SwapColorBytes(value);
		}
	}
	document.SetCellFont(column, rowCode, font);
	document.MarkContentChanged();
}

// Parameter 2: 1 the page header, 2 the footer; raises 9852 for another number.
bool GetHeaderFooterParam(CommandCallBlock& ioBlock, bool& outHeader)
{
	const int32_t which = GetParamLong(ioBlock, 2);
	outHeader = which == 1;
	if (which == 1 || which == 2)
		return true;
	RaiseReportError(ioBlock, 2);
	return false;
}

// 775: report; 1 header or 2 footer; left, centre, right texts (out); height (out).
void GetReportHeaderFooter(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	bool header = false;
	if (!controller || !GetHeaderFooterParam(ioBlock, header))
		return;
	const VQRDocument& document = controller->GetDocument();
	for (int32_t part = 0; part < 3; ++part)
		SetParamString(ioBlock, 3 + part, VString(document.GetHeaderFooterText(header, part)));
	SetParamLong(ioBlock, 6, document.HeaderFooter(header).fHeight);
}

// 774: report; 1 or 2; three texts; height.
void SetReportHeaderFooter(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	bool header = false;
	if (!controller || !GetHeaderFooterParam(ioBlock, header))
		return;
	for (int32_t part = 0; part < 3; ++part)
		controller->SetHeaderFooterText(header, part, ParamText(ioBlock, 3 + part));
	controller->SetHeaderFooterHeight(header, int16_t(GetParamLong(ioBlock, 6)));
}

// 753: report; columns (out); orders (out, optional).
void GetReportSorts(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const std::vector<int16_t>& sorts = controller->GetDocument().GetSortList();
	VRefPtr<VDataSource> columnsSource(GetParamDataSource(ioBlock, 2, false), false);
	if (!columnsSource)
		return;
	VDataSource_array_link columns(columnsSource.Get(), &ioBlock);
	if (!columns.ResizeChecked(0, lkLongInteger))
		return;
	for (const int16_t entry : sorts)
		(void)columns.AppendNumber(std::abs(entry));
	if (ioBlock.count < 3)
		return;
	VRefPtr<VDataSource> ordersSource(GetParamDataSource(ioBlock, 3, false), false);
	if (!ordersSource)
		return;
	VDataSource_array_link orders(ordersSource.Get(), &ioBlock);
	if (!orders.ResizeChecked(0, lkLongInteger))
		return;
	for (const int16_t entry : sorts)
		(void)orders.AppendNumber(entry < 0 ? -1 : 1);
}

// 752: report; columns; orders (optional). More than 30 columns raise 9852; the entries before
// the first column out of range become the sorts.
void SetReportSorts(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	VRefPtr<VDataSource> columnsSource(GetParamDataSource(ioBlock, 2, true), false);
	if (!columnsSource)
		return;
	VDataSource_array columns(columnsSource.Get());
	const int32_t count = columns.GetArraySize();
	if (count > kMaxSortColumns) {
		RaiseReportError(ioBlock, 2);
		return;
	}
	std::vector<int32_t> orders(size_t(std::max(count, 0)), 1);
	if (ioBlock.count >= 3) {
		VRefPtr<VDataSource> ordersSource(GetParamDataSource(ioBlock, 3, true), false);
		if (!ordersSource)
			return;
		VDataSource_array orderArray(ordersSource.Get());
		if (orderArray.GetArraySize() != count)
			return;
		for (int32_t i = 0; i < count; ++i)
			(void)orderArray.GetElementLong(i + 1, &orders[size_t(i)]);
	}
	const int32_t columnCount = controller->GetDocument().CountColumns();
	std::vector<int16_t> sorts;
	for (int32_t i = 0; i < count; ++i) {
		int32_t column = 0;
		(void)columns.GetElementLong(i + 1, &column);
		if (std::abs(column) < 1 || std::abs(column) > columnCount) {
			RaiseReportError(ioBlock, 2);
			break;
		}
		sorts.push_back(int16_t(orders[size_t(i)] < 0 ? -column : column));
	}
	controller->SetSortOrder(sorts);
}

// The language's destination kinds 1, 2, 3, 5 and the controller's 0, 2, 4, 3.
constexpr int32_t kDestinationKinds[][2] = { { 1, kQRDestinationPrinter }, { 2, kQRDestinationTextFile }, { 3, kQRDestinationSpreadsheet }, { 5, kQRDestinationHtmlFile } };

// 756: report; kind (out); path (out, optional).
void GetReportDestination(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const VQROutput::Settings* settings = controller->GetDocument().GetOutputSettings();
	const int32_t kind = !settings ? 0 : settings->GetKindCode() == kQROutputPrinter ? 1 : settings->GetKindCode() == kQROutputTextFile ? 2 : settings->GetKindCode() == kQROutputHtmlFile ? 5 : 3;
	SetParamLong(ioBlock, 2, kind);
	// A printer that prints without its dialog reads "*", as it was given.
	const auto* printer = dynamic_cast<const VQROutput_Printer::Settings*>(settings);
	const bool withoutDialogs = printer && (printer->fFlags & kQRPrintWithoutDialogs) != 0;
	if (ioBlock.count >= 3)
		SetParamString(ioBlock, 3, VString(withoutDialogs ? std::string("*") : settings ? settings->fPath : std::string()));
}

// 745: report; kind; path (optional).
void SetReportDestination(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t kind = GetParamLong(ioBlock, 2);
	for (const auto& [language, destination] : kDestinationKinds)
		if (language == kind) {
			std::string text = ioBlock.count >= 3 ? ParamText(ioBlock, 3) : std::string();
			// A file's relative path starts from the database's folder.
			VFilePath path;
			if ((destination == kQRDestinationTextFile || destination == kQRDestinationHtmlFile) && IsRelativePathText(VString(text.c_str())) && ResolvePathText(ioBlock, VString(text.c_str()), path, false))
				text = path.GetNativePath();
			if (!controller->SetDestination(destination, text))
				RaiseReportError(ioBlock, 2);
			return;
		}
	RaiseReportError(ioBlock, 2);
}

// 738: report; kind (1 list report, 2 cross table).
void SetReportKind(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t kind = GetParamLong(ioBlock, 2);
	if (kind != 1 && kind != 2)
		RaiseReportError(ioBlock, 2);
	else
		controller->SetReportKind(kind - 1);
}

// 757: report; table number.
void SetReportMasterTable(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t table = GetParamLong(ioBlock, 2);
	IQRDatabase* database = controller->GetDocument().GetDatabase();
	if (!database || !database->TableExists(table))
		RaiseReportError(ioBlock, 2);
	else
		(void)controller->SetMasterTable(table);
}

// Selectors of 772 and 773: 1 whether printing shows its dialogs, 2 the unit heights are
// shown in (0 points, 1 centimetres, 2 inches), 3 and 4 the text file's field and record
// delimiters.
enum : int32_t { kPropertyPrintDialogs = 1, kPropertyUnit = 2, kPropertyFieldDelimiter = 3, kPropertyRecordDelimiter = 4 };

// 773: report; selector.
void GetReportProperty(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, -1);
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const VQRDocument& document = controller->GetDocument();
	switch (GetParamLong(ioBlock, 2)) {
	case kPropertyPrintDialogs:
		SetResultLong(ioBlock, document.fInteractive ? 1 : 0);
		break;
	case kPropertyUnit:
		SetResultLong(ioBlock, document.fUnit);
		break;
	case kPropertyFieldDelimiter:
		SetResultLong(ioBlock, document.fFieldDelimiter);
		break;
	case kPropertyRecordDelimiter:
		SetResultLong(ioBlock, document.fRecordDelimiter);
		break;
	default:
		RaiseReportError(ioBlock, 2);
	}
}

// 772: report; selector; value.
void SetReportProperty(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t value = GetParamLong(ioBlock, 3);
	switch (GetParamLong(ioBlock, 2)) {
	case kPropertyPrintDialogs:
		controller->SetShowPrintDialogs(value != 0);
		break;
	case kPropertyUnit:
		if (value < 0 || value > 2)
			RaiseReportError(ioBlock, 3);
		else
			controller->SetUnit(uint8_t(value));
		break;
	case kPropertyFieldDelimiter:
		controller->SetFieldDelimiter(int16_t(value));
		break;
	case kPropertyRecordDelimiter:
		controller->SetRecordDelimiter(int16_t(value));
		break;
	default:
		RaiseReportError(ioBlock, 2);
	}
}

// The area option index of an info selector: 1...7, 1000 and -100; -1 for others.
int32_t InfoSelectorToSlot(int32_t inSelector)
{
	if (inSelector >= 1 && inSelector <= 7)
		return inSelector - 1;
	return inSelector == 1000 ? kQRAreaOptionReaderFlag : inSelector == -100 ? kQRAreaOptionOneShot : -1;
}

// 795: report; selector.
void GetReportInfo(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t slot = InfoSelectorToSlot(GetParamLong(ioBlock, 2));
	if (slot < 0)
		RaiseReportError(ioBlock, 2);
	else
		SetResultLong(ioBlock, controller->GetAreaOption(slot));
}

// 796: report; selector; value.
void SetReportInfo(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t slot = InfoSelectorToSlot(GetParamLong(ioBlock, 2));
	if (slot < 0)
		RaiseReportError(ioBlock, 2);
	else
		controller->SetAreaOption(slot, GetParamLong(ioBlock, 3));
}

// 747: the one-shot slot, reset once read.
void GetReportModified(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	SetResultLong(ioBlock, controller->GetAreaOption(kQRAreaOptionOneShot));
	controller->SetAreaOption(kQRAreaOptionOneShot, 0);
}

// 793: report; left; top; right (optional); bottom (optional), all out; -1 without selection.
void GetReportSelection(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const VQRControllerSelection& selection = controller->GetSelection();
	const bool valid = selection.IsValid();
	SetParamLong(ioBlock, 2, valid ? selection.fFirstColumn : -1);
	SetParamLong(ioBlock, 3, valid ? selection.fFirstRow : -1);
	if (ioBlock.count == 5) {
		SetParamLong(ioBlock, 4, valid ? selection.fLastColumn : -1);
		SetParamLong(ioBlock, 5, valid ? selection.fLastRow : -1);
	}
}

// 794: report; left; top; right and bottom (optional): all -1 clears the selection.
void SetReportSelection(CommandCallBlock& ioBlock)
{
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	const int32_t left = GetParamLong(ioBlock, 2), top = GetParamLong(ioBlock, 3);
	const int32_t right = ioBlock.count >= 5 ? GetParamLong(ioBlock, 4) : left;
	const int32_t bottom = ioBlock.count >= 5 ? GetParamLong(ioBlock, 5) : top;
	VQRControllerSelection& selection = controller->GetSelection();
	if (left == -1 && top == -1 && right == -1 && bottom == -1)
		selection.SetValid(false);
	else
		selection.SetRange(left, right, top, bottom);
}

// 751
void GetReportHTMLTemplate(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, VString());
	VQRController* controller = GetReportController(ioBlock);
	if (!controller)
		return;
	if (const auto* html = dynamic_cast<const VQROutput_HtmlFile::Settings*>(controller->GetDocument().GetOutputSettings()))
		SetResultString(ioBlock, VString(html->GetTemplate()));
}

// 750: report; template.
void SetReportHTMLTemplate(CommandCallBlock& ioBlock)
{
	if (VQRController* controller = GetReportController(ioBlock))
		controller->SetHtmlTemplate(ParamText(ioBlock, 2));
}

// The report editor over the table, from the document given (null: the report kept for the
// table, which the editor's report and path then replace) or the path's; the document file it
// handed out becomes the context's document (none: empty). Whether the editor was cancelled
// or the table is none.
bool EditQuickReportForTable(VDBLanguageContext& ioContext, int16_t inTable, const std::vector<char>* inDocument, const VString& inPath, const std::array<int32_t, 4>& inOptions, const VString* inText1, const VString* inText2)
{
	VQRControllerFactory* factory = ioContext.GetQRControllerFactory();
	const IQRDatabase* database = factory ? factory->GetDatabase() : nullptr;
	if (!database || !database->TableExists(inTable))
		return true;
	VQRControllerFactory::KeptReport& kept = factory->GetKeptReport(inTable);
	std::vector<char> document = inDocument ? *inDocument : kept.fDocument;
	VString path = inPath.IsEmpty() && !inDocument ? kept.fPath : inPath;
	VString file;
	const bool accepted = QuickReportDialogsSlot().Get().RunReportEditor(&ioContext, inTable, inOptions, inText1, inText2, document, path, file);
	if (!inDocument) {
		kept.fDocument = std::move(document);
		kept.fPath = path;
	}
	ioContext.SetDocument(file);
	return !accepted;
}

// The text identifying the context's database: its structure file's path.
VString DatabaseIdentity(VDBLanguageContext* inContext)
{
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	return database ? database->GetStructureFilePath() : VString();
}

// 790: report or 0; name. Named for the report package with 0; a report of an area's editor
// would take it, and offscreen reports have none.
void SetReportDocumentName(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	if (GetParamLong(ioBlock, 1) == 0) {
		GetQRPackageDocumentName() = VQRPackageDocumentName { name, DatabaseIdentity(Context(ioBlock)) };
		return;
	}
	(void)GetReportController(ioBlock);
}

// 197: optional table; report file path or "*"; up to three booleans (the editor's options),
// then texts, any of them "*" (the editor's mark). A file that exists is run over the table,
// or edited with the mark; a name of no file, or the mark, opens the editor over the report
// kept for the table. "OK" tells whether the run produced its output or the editor was
// accepted.
void RunQuickReportDocument(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = Context(ioBlock);
	int16_t table = 0;
	const int32_t pathNumber = GetLeadingTableParam(ioBlock, table, false);
	if (!context || table <= 0)
		return;
	bool editorMark = IsParamStar(ioBlock, pathNumber);
	std::array<int32_t, 4> options {};
	VString text;
	bool hasText = false;
	for (int32_t number = pathNumber + 1; number <= ioBlock.count; ++number) {
		if (IsParamStar(ioBlock, number))
			editorMark = true;
		else if (number - pathNumber <= 3)
			options[size_t(number - pathNumber - 1)] = GetParamBoolean(ioBlock, number) ? 1 : 0;
		else
			hasText = GetParamString(ioBlock, number, text);
	}
	VRefPtr<VFile> file;
	const bool named = !IsParamStar(ioBlock, pathNumber) && GetParamFile(ioBlock, pathNumber, false, file);
	if (HasPendingLanguageError(ioBlock))
		return;
	const VString identity = DatabaseIdentity(context);
	const VString* text1 = hasText ? &text : nullptr;
	const VString* text2 = hasText ? &identity : nullptr;
	bool done = false;
	if (named && file && file->Exists()) {
		const std::string path = file->GetPath().GetNativePath();
		std::ifstream stream(path, std::ios::binary);
		std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
		if (editorMark) {
			context->SetOK(!EditQuickReportForTable(*context, table, &bytes, VString(path.c_str()), options, text1, text2));
			return;
		}
		VQRControllerFactory* factory = Factory(ioBlock);
		const int32_t areaID = factory ? factory->NewController() : 0;
		if (VQRController* controller = factory ? factory->FindController(areaID) : nullptr) {
			// The table given is the one the report lists.
			controller->GetDocument().fTakeTableFromFile = 0;
			(void)controller->SetMasterTable(table);
			VConstPtrStream input(bytes.data(), bytes.size());
			done = stream && controller->ReadDocument(input) && controller->RunReport();
			factory->DeleteController(areaID);
		}
		context->SetDocument(VString(path));
	} else if (named || editorMark) {
		const VString path = named && file ? VString(file->GetPath().GetNativePath().c_str()) : VString();
		done = !EditQuickReportForTable(*context, table, nullptr, path, options, text1, text2);
	} else {
		context->SetDocument(VString());
	}
	context->SetOK(done);
}

const CommandRow kQuickReportRows[] = {
	{ 197, &RunQuickReportDocument, 0 },
	{ 735, &NewOffscreenReport, 0 },
	{ 738, &SetReportKind, 0 },
	{ 745, &SetReportDestination, 0 },
	{ 746, &RunReportByReference, 0 },
	{ 747, &GetReportModified, 0 },
	{ 748, &InsertReportColumn, 0 },
	{ 749, &DeleteReportColumn, 0 },
	{ 750, &SetReportHTMLTemplate, 0 },
	{ 751, &GetReportHTMLTemplate, 0 },
	{ 752, &SetReportSorts, 0 },
	{ 753, &GetReportSorts, 0 },
	{ 754, &DeleteOffscreenReport, 0 },
	{ 755, &AnswerDocumentNumber<&KindNumber>, 0 },
	{ 756, &GetReportDestination, 0 },
	{ 757, &SetReportMasterTable, 0 },
	{ 758, &AnswerDocumentNumber<&MasterTable>, 0 },
	{ 759, &SetReportFontProperty, 0 },
	{ 760, &GetReportFontProperty, 0 },
	{ 761, &SetReportRowSetting, 0 },
	{ 762, &GetReportRowSetting, 0 },
	{ 763, &SetReportRowFlag, 0 },
	{ 764, &AnswerDocumentNumber<&ColumnCount>, 0 },
	{ 765, &SetReportColumn, 0 },
	{ 766, &GetReportColumn, 0 },
	{ 767, &SetReportCell, 0 },
	{ 768, &GetReportCell, 0 },
	{ 769, &GetReportRowFlag, 0 },
	{ 770, &SaveReportToBlob, 0 },
	{ 771, &LoadReportFromBlob, 0 },
	{ 772, &SetReportProperty, 0 },
	{ 773, &GetReportProperty, 0 },
	{ 774, &SetReportHeaderFooter, 0 },
	{ 775, &GetReportHeaderFooter, 0 },
	{ 776, &FindReportColumn, 0 },
	{ 790, &SetReportDocumentName, 0 },
	{ 791, &RunReportCommand, 0 },
	{ 792, &GetReportCommandStatus, 0 },
	{ 793, &GetReportSelection, 0 },
	{ 794, &SetReportSelection, 0 },
	{ 795, &GetReportInfo, 0 },
	{ 796, &SetReportInfo, 0 },
	{ 797, &SetReportTextAttribute, 0 },
	{ 798, &GetReportTextAttribute, 0 },
	{ 1320, &BindReportToVariable, 0 },
	{ 1325, &MoveReportColumn, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(QuickReportCommands, kQuickReportRows);
