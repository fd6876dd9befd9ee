/*
 * Edits a report's columns and sort list together, so that three things stay in step: the column
 * vector, the signed 1-based column numbers in the sort list, and the break cells each column
 * holds per break row. Column edits renumber the sort list first, then send the listener its
 * specific call, and last go through MarkStructureChanged, which counts the change and sends the
 * general one. Source texts become field references or compiled formulas through the database
 * interface. At run time, a record's values are loaded, group changes are passed down the sort
 * list, and subtable lines are added to the break rows. Indexes are checked in GetColumn, so most
 * per-column calls quietly do nothing, or return an empty value, for a column that does not exist.
 */
#include "printing/quickreport/VQRDocument.h"

#include "printing/quickreport/VQROutput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

VQRDocument::VQRDocument(IQRDatabase* inDatabase)
	: fDatabase(inDatabase)
	, fOutputSettings(std::make_unique<VQROutput_Printer::Settings>())
{
	Reset();
}

VQRDocument::~VQRDocument() = default;

// Serves the listener calls without arguments. The column calls carry indexes, so their callers
// test fListener themselves.
void VQRDocument::NotifyListener(void (IQRDocumentListener::*inCall)())
{
	if (fListener)
		(fListener->*inCall)();
}

// Master table, output settings and formula counter keep their values. The report kind is kept
// too, but its starting layout is built again.
void VQRDocument::Reset()
{
	fBusy = 1;
	// Clearing here leaves SetReportKind nothing to delete, so the listener gets no ColumnDeleted
	// calls during a reset.
	fColumns.clear();
	fSorts.clear();
	fRunning = 0;
	std::fill(std::begin(fMargins), std::end(fMargins), int16_t(0));
	for (VQRHeaderFooter* area : { &fHeader, &fFooter }) {
		area->fHeight = 25;
		for (std::string& text : area->fTexts)
			text.clear();
		area->fPicture.clear();
	}
	fBreakRowCount = 1;
	const int32_t kind = fReportKind;
	// SetReportKind returns at once when the kind is unchanged. The -1 makes it rebuild even for
	// the same kind.
	fReportKind = -1;
	SetReportKind(kind < 0 ? kQRListReport : kind);
	MarkContentChanged();
	fBusy = 0;
	// Sent after fBusy is back to 0, so the listener gets one call in the finished state after
	// those sent while the document was busy.
	MarkStructureChanged();
	// Has to come last, because both Mark methods above set the flag.
	fModified = 0;
}

// Changing the kind discards all columns and sort entries. A list report starts with no columns
// and one break row, a cross table with three columns of three break cells each.
void VQRDocument::SetReportKind(int32_t inKind)
{
	if (inKind == fReportKind)
		return;
	// Saved rather than cleared at the end, since Reset calls this with fBusy already 1 and needs
	// it to stay so.
	const uint8_t busy = fBusy;
	fBusy = 1;
	fReportKind = inKind;
	// Deleting from the end through DeleteColumn also removes the sort entries and break rows that
	// belong to each column, and tells the listener about each one.
	while (!fColumns.empty())
		DeleteColumn(CountColumns() - 1);
	fSorts.clear();
	if (inKind == kQRCrossTable) {
		// Must match the three cells inserted into each column below. The row methods use this
		// count, not the columns' own.
		fBreakRowCount = 3;
		while (CountColumns() < 3) {
			VQRDocument_Column* column = AppendColumn();
			for (int32_t k = 0; k < 3; ++k)
				column->InsertBreakCell(k, -1);
		}
	} else
		fBreakRowCount = 1;
	fBusy = busy;
	NotifyChanged();
}

// On success, returns the record count of the new master table. Zero can mean an empty table as
// well as a refused number.
int32_t VQRDocument::SetMasterTable(int32_t inTable)
{
	if (inTable <= 0)
		return 0;
	// Without a database the number cannot be checked, so it is stored as given and no records are
	// reported.
	if (!fDatabase) {
		fMasterTable = inTable;
		return 0;
	}
	const int32_t tables = fDatabase ? fDatabase->CountTables() : 0;
	if (inTable > tables)
		return tables;
	if (!fDatabase->TableExists(inTable))
		return 0;
	fMasterTable = inTable;
	fRecordCount = CountRecords(inTable);
	return fRecordCount;
}

int32_t VQRDocument::CountRecords(int32_t inTable) const
{
	return fDatabase && fDatabase->TableExists(inTable) ? fDatabase->CountRecords(inTable) : 0;
}

void VQRDocument::SetOutputSettings(std::unique_ptr<VQROutput::Settings> inSettings)
{
	fOutputSettings = std::move(inSettings);
	// The document keeps its own copy of the delimiters. Settings of another kind, or none, leave
	// the last text file delimiters in place.
	if (const auto* text = dynamic_cast<const VQROutput_TextFile::Settings*>(fOutputSettings.get())) {
		fFieldDelimiter = text->fFieldDelimiter;
		fRecordDelimiter = text->fRecordDelimiter;
	}
}

bool VQRDocument::IsReadyToRun() const
{
	// CountRecords gives 0 without a database or for a table that does not exist, so this one test
	// covers those cases as well as an empty table.
	if (!fOutputSettings || CountRecords(fMasterTable) == 0)
		return false;
	for (const auto& column : fColumns)
		if (!column->fDataRef || !column->fDataRef->IsValid())
			return false;
	// A cross table needs exactly its three columns, each with a valid source. Hidden rows and
	// columns are not looked at.
	if (fReportKind == kQRCrossTable)
		return CountColumns() == 3;
	if (fColumns.empty())
		return false;
	// A list report must have something to print: at least one row and at least one column that
	// are not hidden.
	bool rowShown = !IsRowHidden(kQRTitleRow) || !IsRowHidden(kQRDetailRow) || !IsRowHidden(kQRGrandTotalRow);
	for (int16_t selector = 1; !rowShown && selector < fBreakRowCount; ++selector)
		rowShown = !IsRowHidden(selector);
	const bool columnShown = std::any_of(fColumns.begin(), fColumns.end(), [](const auto& column) { return !column->fHidden; });
	return rowShown && columnShown;
}

// --- Columns

VQRDocument_Column* VQRDocument::GetColumn(int32_t inIndex) const
{
	return inIndex >= 0 && inIndex < CountColumns() ? fColumns[size_t(inIndex)].get() : nullptr;
}

int32_t VQRDocument::FindColumn(const VQRDocument_Column* inColumn) const
{
	for (int32_t i = 0; i < CountColumns(); ++i)
		if (fColumns[size_t(i)].get() == inColumn)
			return i;
	return -1;
}

VQRDocument_Column* VQRDocument::AppendColumn()
{
	fColumns.push_back(std::make_unique<VQRDocument_Column>(this));
	return fColumns.back().get();
}

bool VQRDocument::InsertColumn(int32_t inPosition, const std::string& inSource)
{
	inPosition = std::clamp(inPosition, 0, CountColumns());
	// Parsed before anything is touched, so a source that fails leaves columns and sort list as
	// they were.
	auto ref = ParseDataRef(inSource, 0);
	if (!ref)
		return false;
	// The left neighbour serves as the model. At position 0 it is the column now first, and in an
	// empty report there is none.
	const VQRDocument_Column* model = fColumns.empty() ? nullptr : fColumns[size_t(std::max(inPosition - 1, 0))].get();
	auto column = std::make_unique<VQRDocument_Column>(this, model);
	// Without a model the column gets its one break cell here, matching the break row count of 1
	// of an unsorted list report.
	if (!model)
		column->InsertBreakCell(0, -1);
	// Read before the reference is moved into the column, after which ref is empty.
	const std::string title = ref->GetShortName();
	column->SetDataRef(std::move(ref));
	column->SetTitle(title);
	column->SetWidth(0);
	fColumns.insert(fColumns.begin() + inPosition, std::move(column));
	// Entries are column numbers from 1, negative for the other sort direction, so the shift moves
	// away from zero. Inserting at position 1 turns {1, -2} into {1, -3}.
	for (int16_t& entry : fSorts)
		if (std::abs(entry) - 1 >= inPosition)
			entry = int16_t(entry > 0 ? entry + 1 : entry - 1);
	if (fListener)
		fListener->ColumnInserted(inPosition);
	MarkStructureChanged();
	return true;
}

void VQRDocument::DeleteColumn(int32_t inIndex)
{
	if (!GetColumn(inIndex))
		return;
	// Erased first, so the loop below removes break cells from the remaining columns only.
	fColumns.erase(fColumns.begin() + inIndex);
	const int32_t entries = CountSortEntries();
	std::vector<int16_t> kept;
	// With entries {1, -3, 2}, deleting column 0 drops the 1 with its break row 2 (3 - 1 - 0), and
	// the list becomes {-2, 1}. Rows fall as p rises, so removing one does not shift the rows
	// still to be removed.
	for (int32_t p = 0; p < entries; ++p) {
		const int16_t entry = fSorts[size_t(p)];
		const int32_t column = std::abs(entry) - 1;
		if (column == inIndex) {
			const int32_t row = entries - 1 - p;
			for (const auto& other : fColumns)
				other->DeleteBreakCell(row);
			// One row always stays, since a list report keeps its grand total row even without
			// sort entries.
			fBreakRowCount = int16_t(std::max(1, fBreakRowCount - 1));
		} else
			kept.push_back(column > inIndex ? int16_t(entry > 0 ? entry - 1 : entry + 1) : entry);
	}
	fSorts = std::move(kept);
	if (fListener)
		fListener->ColumnDeleted(inIndex);
	MarkStructureChanged();
}

// inTo is the index the column has afterwards, which is why it needs no correction after the
// erase.
void VQRDocument::MoveColumn(int32_t inFrom, int32_t inTo)
{
	if (!GetColumn(inFrom) || !GetColumn(inTo) || inFrom == inTo)
		return;
	auto column = std::move(fColumns[size_t(inFrom)]);
	fColumns.erase(fColumns.begin() + inFrom);
	fColumns.insert(fColumns.begin() + inTo, std::move(column));
	// Sort entries follow their columns, so sorting and break rows stay the same. Moving column 0
	// to 2 turns {2, -1} into {1, -3}: the columns passed over step down by one.
	for (int16_t& entry : fSorts) {
		int32_t index = std::abs(entry) - 1;
		if (index == inFrom)
			index = inTo;
		else if (inFrom < inTo && index > inFrom && index <= inTo)
			--index;
		else if (inTo < inFrom && index >= inTo && index < inFrom)
			++index;
		entry = int16_t(entry > 0 ? index + 1 : -(index + 1));
	}
	if (fListener)
		fListener->ColumnMoved(inFrom, inTo);
	MarkStructureChanged();
}

// Equal indexes are accepted: nothing moves, but the listener is told and the change is counted.
void VQRDocument::SwapColumns(int32_t inA, int32_t inB)
{
	if (!GetColumn(inA) || !GetColumn(inB))
		return;
	std::swap(fColumns[size_t(inA)], fColumns[size_t(inB)]);
	for (int16_t& entry : fSorts) {
		const int32_t index = std::abs(entry) - 1;
		const int32_t swapped = index == inA ? inB : index == inB ? inA : index;
		entry = int16_t(entry > 0 ? swapped + 1 : -(swapped + 1));
	}
	if (fListener)
		fListener->ColumnsSwapped(inA, inB);
	MarkStructureChanged();
}

// Works on the cells and the row count alone. The sort list, change counters and listener are left
// alone, unlike in DeleteColumn and SetSortOrder.
void VQRDocument::DeleteBreakRow(int32_t inRow)
{
	if (inRow < 0 || inRow >= fBreakRowCount)
		return;
	for (const auto& column : fColumns)
		column->DeleteBreakCell(inRow);
	--fBreakRowCount;
}

void VQRDocument::InsertBreakRow(int32_t inPosition)
{
	// A position equal to the count is allowed and appends the row.
	inPosition = std::clamp(inPosition, 0, int32_t(fBreakRowCount));
	for (const auto& column : fColumns)
		column->InsertBreakCell(inPosition, -1);
	++fBreakRowCount;
}

bool VQRDocument::SetColumnSource(int32_t inIndex, const std::string& inSource)
{
	VQRDocument_Column* column = GetColumn(inIndex);
	if (!column)
		return false;
	// A formula keeps its number when its text changes. In a cross table the number is the
	// column's position from 1. A 0 lets ParseDataRef draw the next free number.
	const int16_t number = fReportKind == kQRCrossTable ? int16_t(inIndex + 1) : column->fDataRef ? column->fDataRef->GetNumber() : int16_t(0);
	auto ref = ParseDataRef(inSource, number);
	if (!ref)
		return false;
	column->SetDataRef(std::move(ref));
	MarkContentChanged();
	return true;
}

std::string VQRDocument::GetColumnSourceText(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column && column->fDataRef ? column->fDataRef->GetText(fMasterTable) : std::string();
}

void VQRDocument::SetColumnTitle(int32_t inIndex, const std::string& inTitle)
{
	if (VQRDocument_Column* column = GetColumn(inIndex)) {
		column->SetTitle(inTitle);
		MarkContentChanged();
	}
}

void VQRDocument::SetColumnFormat(int32_t inIndex, const std::string& inFormat)
{
	if (VQRDocument_Column* column = GetColumn(inIndex)) {
		column->SetFormat(inFormat);
		MarkContentChanged();
	}
}

void VQRDocument::SetColumnWidth(int32_t inIndex, int16_t inWidth)
{
	if (VQRDocument_Column* column = GetColumn(inIndex)) {
		column->SetWidth(inWidth);
		MarkContentChanged();
	}
}

void VQRDocument::SetBreakOperations(int32_t inIndex, int32_t inBreak, uint8_t inOperations)
{
	// The cell is checked too, so a break row that does not exist does not mark the document as
	// modified.
	if (VQRDocument_Column* column = GetColumn(inIndex); column && column->GetBreak(inBreak)) {
		column->SetBreakOperations(inBreak, inOperations);
		MarkContentChanged();
	}
}

void VQRDocument::SetBreakText(int32_t inIndex, int32_t inBreak, const std::string& inText)
{
	if (VQRDocument_Column* column = GetColumn(inIndex); column && column->GetBreak(inBreak)) {
		column->SetBreakText(inBreak, inText);
		MarkContentChanged();
	}
}

std::string VQRDocument::GetColumnTitle(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->fTitle : std::string();
}

int16_t VQRDocument::GetColumnWidth(int32_t inIndex) const
{
	VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->GetWidth() : int16_t(0);
}

bool VQRDocument::IsColumnAutoWidth(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column && column->fAutoWidth != 0;
}

bool VQRDocument::IsColumnHidden(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column && column->fHidden != 0;
}

void VQRDocument::SetColumnHidden(int32_t inIndex, bool inHidden)
{
	if (VQRDocument_Column* column = GetColumn(inIndex))
		column->fHidden = inHidden ? 1 : 0;
}

bool VQRDocument::GetRepeatValues(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column && column->fRepeatValues != 0;
}

void VQRDocument::SetRepeatValues(int32_t inIndex, bool inRepeat)
{
	if (VQRDocument_Column* column = GetColumn(inIndex))
		column->fRepeatValues = inRepeat ? 1 : 0;
}

void VQRDocument::SetColumnField(int32_t inIndex, int16_t inTable, int16_t inField, int16_t inSubfield)
{
	if (VQRDocument_Column* column = GetColumn(inIndex))
		column->SetDataRef(std::make_unique<VQRDocument_FieldRef>(this, inTable, inField, inSubfield));
}

std::string VQRDocument::GetColumnFormat(int32_t inIndex, bool inResolve) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->GetFormat(-1, inResolve) : std::string();
}

uint8_t VQRDocument::GetColumnValueKind(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->GetValueKind() : uint8_t(kQRKindUndefined);
}

const VQRDocument_DataRef* VQRDocument::GetColumnDataRef(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->fDataRef.get() : nullptr;
}

std::optional<VQRValue> VQRDocument::GetColumnValue(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->fCurrent : std::nullopt;
}

std::optional<VQRValue> VQRDocument::GetColumnPreviousValue(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->fPrevious : std::nullopt;
}

std::string VQRDocument::GetColumnReferenceName(int32_t inIndex) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column && column->fDataRef ? column->fDataRef->GetReferenceName(fMasterTable) : std::string();
}

uint8_t VQRDocument::GetBreakOperations(int32_t inIndex, int32_t inBreak) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->GetBreakOperations(inBreak) : uint8_t(0);
}

std::string VQRDocument::GetBreakText(int32_t inIndex, int32_t inBreak) const
{
	const VQRDocument_Column* column = GetColumn(inIndex);
	return column ? column->GetBreakText(inBreak) : std::string();
}

// --- Page header and footer

std::string VQRDocument::GetHeaderFooterText(bool inHeader, int32_t inPart) const
{
	return inPart >= 0 && inPart <= 2 ? HeaderFooter(inHeader).fTexts[inPart] : std::string();
}

void VQRDocument::SetHeaderFooterText(bool inHeader, int32_t inPart, const std::string& inText)
{
	if (inPart >= 0 && inPart <= 2)
		HeaderFooter(inHeader).fTexts[inPart] = inText;
}

const std::vector<uint8_t>& VQRDocument::GetHeaderFooterPicture(bool inHeader, int32_t& outAlignment) const
{
	const VQRHeaderFooter& band = HeaderFooter(inHeader);
	outAlignment = band.fPictureAlignment;
	return band.fPicture;
}

void VQRDocument::SetHeaderFooterPicture(bool inHeader, int32_t inAlignment, const std::vector<uint8_t>& inPicture)
{
	VQRHeaderFooter& band = HeaderFooter(inHeader);
	band.fPicture = inPicture;
	if (inAlignment >= 0 && inAlignment <= 2)
		band.fPictureAlignment = inAlignment;
}

// --- Rows

bool VQRDocument::IsValidRowSelector(int16_t inSelector) const
{
	return (inSelector >= kQRGrandTotalRow && inSelector <= kQRTitleRow) || (inSelector >= 1 && inSelector < fBreakRowCount);
}

void VQRDocument::SetRowHidden(int16_t inSelector, bool inHidden)
{
	if (IsValidRowSelector(inSelector))
		for (const auto& column : fColumns)
			column->SetRowHidden(inSelector, inHidden);
}

bool VQRDocument::IsRowHidden(int16_t inSelector) const
{
	// SetRowHidden writes the mark to every column, so the first one speaks for the row. Without
	// columns, or for an invalid selector, the row reads as shown.
	return IsValidRowSelector(inSelector) && !fColumns.empty() && fColumns.front()->IsRowHidden(inSelector);
}

int16_t VQRDocument::GetBreakSpacing(int16_t inSelector) const
{
	// Spacing belongs to group rows only. The title, detail and grand total selectors read as 0.
	return inSelector >= 1 && inSelector < fBreakRowCount && !fColumns.empty() ? fColumns.front()->GetBreakSpacing(inSelector) : 0;
}

void VQRDocument::SetBreakSpacing(int16_t inSelector, int16_t inValue)
{
	if (inSelector >= 1 && inSelector < fBreakRowCount)
		for (const auto& column : fColumns)
			column->SetBreakSpacing(inSelector, inValue);
}

// Gives a column the hidden marks and spacing of the first one. The row getters read the first
// column alone, so a column that differs would go unnoticed by them.
void VQRDocument::CopyRowAttributes(VQRDocument_Column& ioTarget) const
{
	if (fColumns.empty())
		return;
	const VQRDocument_Column& first = *fColumns.front();
	for (const int16_t selector : { kQRTitleRow, kQRDetailRow, kQRGrandTotalRow })
		ioTarget.SetRowHidden(selector, first.IsRowHidden(selector));
	for (int16_t selector = 1; selector < fBreakRowCount; ++selector) {
		ioTarget.SetRowHidden(selector, first.IsRowHidden(selector));
		ioTarget.SetBreakSpacing(selector, first.GetBreakSpacing(selector));
	}
}

bool VQRDocument::BreakRowHasContent(int32_t inBreak) const
{
	for (int32_t i = CountColumns() - 1; i >= 0; --i) {
		const VQRDocument_Column& column = *fColumns[size_t(i)];
		// Break rows count from 0 and group selectors from 1, hence the + 1. The first hidden cell
		// met ends the search, as a hidden row is hidden in all columns.
		if (column.IsRowHidden(int16_t(inBreak + 1)))
			return false;
		if (column.BreakHasContent(inBreak))
			return true;
	}
	return false;
}

// --- Fonts

bool VQRDocument::GetCellFont(VQRFontInfo& outFont, int32_t inColumn, int32_t inRowCode) const
{
	// Header and footer have one font each, so inColumn is ignored for these codes and may be
	// invalid.
	if (inRowCode == kQRHeaderCode || inRowCode == kQRFooterCode) {
		outFont = HeaderFooter(inRowCode == kQRHeaderCode).fFont;
		return true;
	}
	const VQRDocument_Column* column = GetColumn(inColumn);
	if (!column)
		return false;
	if (inRowCode == kQRTitleCode)
		outFont = column->fTitleFont;
	else if (inRowCode == kQRDetailCode)
		outFont = column->fDetailFont;
	else
		return column->GetBreakFont(outFont, inRowCode - kQRFirstBreakCode);
	return true;
}

void VQRDocument::SetCellFont(int32_t inColumn, int32_t inRowCode, const VQRFontInfo& inFont)
{
	if (inRowCode == kQRHeaderCode || inRowCode == kQRFooterCode) {
		HeaderFooter(inRowCode == kQRHeaderCode).fFont = inFont;
		return;
	}
	VQRDocument_Column* column = GetColumn(inColumn);
	if (!column)
		return;
	if (inRowCode == kQRTitleCode)
		column->fTitleFont = inFont;
	else if (inRowCode == kQRDetailCode)
		column->fDetailFont = inFont;
	else
		column->SetBreakFont(inFont, inRowCode - kQRFirstBreakCode);
	column->ResetForRun(false);
}

// An alignment set in the font wins. Otherwise titles go left, break cells with a text of their
// own take a fixed code, and the rest follow the column's value kind.
int16_t VQRDocument::ResolveAlignment(int32_t inColumn, int32_t inRowCode) const
{
	VQRFontInfo font;
	if (!GetCellFont(font, inColumn, inRowCode))
		return kQRAlignLeft;
	if (font.fAlignment != 0)
		return MapAlignment(font.fAlignment);
	const VQRDocument_Column* column = GetColumn(inColumn);
	if (inRowCode == kQRTitleCode || !column || !column->fDataRef)
		return kQRAlignLeft;
	// For the detail row the index is -1, so the row code is tested again before the cell counts.
	const VQRDocument_Break* cell = column->GetBreak(inRowCode - kQRFirstBreakCode);
	if (inRowCode >= kQRFirstBreakCode && cell && !cell->fText.empty())
		return MapAlignment(10);
	return MapAlignment(AlignmentCodeForKind(column->GetValueKind()));
}

// --- Sort list

int16_t VQRDocument::GetSortEntry(int32_t inPosition) const
{
	// Zero can stand for no entry because real entries are column numbers from 1, positive or
	// negative.
	return inPosition >= 0 && inPosition < CountSortEntries() ? fSorts[size_t(inPosition)] : int16_t(0);
}

int32_t VQRDocument::FindSortEntry(int32_t inColumnNumber) const
{
	for (int32_t p = 0; p < CountSortEntries(); ++p)
		if (std::abs(fSorts[size_t(p)]) == inColumnNumber)
			return p;
	return -1;
}

// Break rows run against the sort list: the last, innermost entry owns row 0. With 3 entries,
// position 0 gives row 2 and position 2 gives row 0.
int32_t VQRDocument::SortPositionToBreakRow(int32_t inPosition) const
{
	return CountSortEntries() - inPosition - 1;
}

int32_t VQRDocument::BreakRowToSortPosition(int32_t inRow) const
{
	const int32_t entries = CountSortEntries();
	// The grand total, given as -1 or as the row after the last group, has no sort entry and maps
	// to one past the list's end.
	if (inRow == -1 || inRow == entries)
		return entries;
	return entries - inRow - 1;
}

// In a list report the break cells move with their sort columns, so formulas and texts set for a
// group survive a new order. A change from {1, 2} to {2, 3} gives column 3 a fresh row 0, moves
// column 2's cells from row 0 to row 1, and keeps the grand total as row 2.
void VQRDocument::SetSortOrder(const std::vector<int16_t>& inList)
{
	if (fReportKind == kQRListReport && !fColumns.empty()) {
		for (const auto& column : fColumns)
			column->StashBreakCells();
		std::vector<int16_t> old = fSorts;
		std::vector<int32_t> oldRows; // the break row each remaining old entry had
		// Old rows are noted up front because matched entries are erased below, which would spoil
		// a row worked out from the position.
		for (int32_t p = 0; p < int32_t(old.size()); ++p)
			oldRows.push_back(int32_t(old.size()) - p - 1);
		const int32_t entries = int32_t(inList.size());
		// Runs backwards so that rows are inserted in rising order, 0 first. A stash of -1 means
		// no old cells for this entry.
		for (int32_t p = entries - 1; p >= 0; --p) {
			int32_t stash = -1;
			for (size_t o = 0; o < old.size(); ++o)
				if (std::abs(old[o]) == std::abs(inList[size_t(p)])) {
					stash = oldRows[o];
					old.erase(old.begin() + ptrdiff_t(o));
					oldRows.erase(oldRows.begin() + ptrdiff_t(o));
					break;
				}
			for (const auto& column : fColumns)
				column->InsertBreakCell(entries - p - 1, stash);
		}
		// Needs the old list's length, since the old grand total row came right after its group
		// rows. fSorts is therefore replaced only further down.
		const int32_t grandTotal = int32_t(fSorts.size());
		for (const auto& column : fColumns) {
			column->InsertBreakCell(column->CountBreaks(), grandTotal);
			column->ClearStash();
		}
		fBreakRowCount = int16_t(entries + 1);
	}
	fSorts.clear();
	// A cross table sorts by its first two columns only; entries for others are dropped.
	for (const int16_t entry : inList)
		if (fReportKind != kQRCrossTable || std::abs(entry) <= 2)
			fSorts.push_back(entry);
	if (fListener)
		fListener->SortOrderChanged();
	MarkStructureChanged();
}

// --- Data references

std::unique_ptr<VQRDocument_DataRef> VQRDocument::ParseDataRef(const std::string& inText, int16_t inNumber)
{
	if (!fDatabase)
		return nullptr;
	std::string text = inText;
	// The cast matters: isspace is undefined for negative values, which plain char can hold for
	// non-ASCII bytes.
	while (!text.empty() && std::isspace(uint8_t(text.back())))
		text.pop_back();
	while (!text.empty() && std::isspace(uint8_t(text.front())))
		text.erase(0, 1);
	if (text.empty())
		return nullptr;
	// A lone field: "[Table]Field" or a field of the master table.
	int32_t table = fMasterTable;
	std::string field = text;
	if (text[0] == '[') {
		const size_t close = text.find(']');
		// Zero means no table, so an unknown name or a missing bracket skips the field search and
		// the whole text goes to the formula compiler.
		table = 0;
		if (close != std::string::npos) {
			const std::string name = text.substr(1, close - 1);
			for (int32_t t = 1; t <= fDatabase->CountTables() && table == 0; ++t)
				if (fDatabase->TableExists(t) && fDatabase->TableName(t) == name)
					table = t;
			field = text.substr(close + 1);
		}
	}
	// A subtable's field: "Subtable'Field".
	std::string subfield;
	// For "[Orders]Items'Qty" the field becomes Items and the subfield Qty. The subfield is copied
	// out before the resize cuts it off.
	if (const size_t quote = field.find('\''); quote != std::string::npos) {
		subfield = field.substr(quote + 1);
		field.resize(quote);
	}
	if (table > 0 && table < 0x20000)
		for (int32_t f = 1; f <= fDatabase->CountFields(table); ++f) {
			if (!fDatabase->FieldExists(table, f) || fDatabase->FieldName(table, f) != field)
				continue;
			if (subfield.empty())
				return std::make_unique<VQRDocument_FieldRef>(this, int16_t(table), int16_t(f), int16_t(0));
			// A subfield that is not found does not fail here; the full text still gets its chance
			// as a formula.
			for (int32_t sub = 1; sub <= fDatabase->CountSubfields(table, f); ++sub)
				if (fDatabase->SubfieldName(table, f, sub) == subfield)
					return std::make_unique<VQRDocument_FieldRef>(this, int16_t(table), int16_t(f), int16_t(sub));
		}
	std::vector<uint8_t> tokens;
	if (!fDatabase->CompileFormula(fMasterTable, text, tokens))
		return nullptr;
	// A new number is drawn only after compiling succeeded, so failed input does not use one up.
	return std::make_unique<VQRDocument_Formula>(this, std::move(tokens), inNumber > 0 ? inNumber : NextFormulaNumber());
}

// --- Changes

void VQRDocument::MarkStructureChanged()
{
	++fStructureVersion;
	++fChangeCount;
	fModified = 1;
	NotifyListener(&IQRDocumentListener::DocumentChanged);
}

void VQRDocument::MarkContentChanged()
{
	++fChangeCount;
	fModified = 1;
	NotifyListener(&IQRDocumentListener::DocumentChanged);
}

// Tells the listener without counting a change or setting the modified flag.
void VQRDocument::NotifyChanged()
{
	NotifyListener(&IQRDocumentListener::DocumentChanged);
}

// --- Run support

bool VQRDocument::GoToRecord(int32_t inTable, int32_t inNumber, bool inRelated)
{
	// Callers count records from 1, the database from 0.
	return fDatabase && fDatabase->GoToRecord(inTable, inNumber - 1, inRelated);
}

// Loads every column first, then settles which sort columns count as changed. Returns the number
// of sort entries.
int32_t VQRDocument::LoadRecordValues(bool inFirstRecord)
{
	for (const auto& column : fColumns)
		column->LoadValue();
	bool changed = false;
	// Goes from the outermost sort entry inwards. Once one has changed, all later ones are marked
	// too, so an inner group ends with its outer group even if its own value is the same in both
	// records.
	for (const int16_t entry : fSorts) {
		VQRDocument_Column* column = GetColumn(std::abs(entry) - 1);
		if (!column)
			continue;
		// The first record has no group before it to close, so nothing counts as changed.
		if (inFirstRecord)
			column->fValueChanged = 0;
		else if (changed)
			column->fValueChanged = 1;
		else
			changed = column->fValueChanged != 0;
	}
	return CountSortEntries();
}

int32_t VQRDocument::CountSubrecords() const
{
	// Starts at 1 so that a record without subrecords, or a report without subtable fields, still
	// prints a line.
	int32_t count = 1;
	for (const auto& column : fColumns)
		if (column->fDataRef && column->fDataRef->IsSubtableField())
			count = std::max(count, column->fDataRef->CountSubrecords());
	return count;
}

void VQRDocument::LoadSubrecordValues(int32_t inSubrecord)
{
	for (const auto& column : fColumns)
		if (column->fDataRef && column->fDataRef->IsSubtableField())
			column->LoadSubrecordValue(inSubrecord);
}

void VQRDocument::AccumulateSubrecordValues(bool inNotFirstLine)
{
	// The upper bound is included: rows below the entry count are the groups, and the one equal to
	// it is the grand total.
	for (int32_t row = 0; row <= CountSortEntries(); ++row)
		for (const auto& column : fColumns) {
			if (column->fDataRef && column->fDataRef->IsSubtableField())
				column->AccumulateValue(row, true);
			else if (inNotFirstLine)
				column->fValueChanged = 0;
		}
}

bool VQRDocument::GetCellBorders(int32_t inColumn, int16_t inSelector, VQRCellBorders& outBorders) const
{
	const VQRDocument_Column* column = GetColumn(inColumn);
	return column && IsValidRowSelector(inSelector) && column->GetBorders(inSelector, outBorders);
}

bool VQRDocument::SetCellBorders(int32_t inColumn, int16_t inSelector, const VQRCellBorders& inBorders)
{
	VQRDocument_Column* column = GetColumn(inColumn);
	VQRCellBorders present;
	// The borders read into present are not used; the read only tells whether the cell exists, so
	// that false means nothing was set.
	if (!column || !IsValidRowSelector(inSelector) || !column->GetBorders(inSelector, present))
		return false;
	column->SetBorders(inSelector, inBorders);
	return true;
}
