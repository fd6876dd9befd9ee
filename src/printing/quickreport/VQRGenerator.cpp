/*
 * Runs a report into one output: Run fixes the order of the steps, and two subclasses fill them in
 * for list reports and cross tables. PrepareRun picks the table whose records are read; then come
 * SortSelection, CollectData, opening the output, PrepareLayout and WriteBody. The list report
 * reads its records while it writes, and for a printer output with automatic columns reads them
 * once beforehand to measure. The cross table gathers its data in CollectData and writes from
 * fData. Values and accumulators live in the document's columns, so the list report resets them
 * before measuring and again before writing.
 */
#include "printing/quickreport/VQRGenerator.h"

#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQROutput.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/XliffDefaults.h"
#include "runtime/progress/VQzProgressIndicator.h"

#include "platform/paint/VRect.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// The alert FindWorkingTable shows when the columns' tables lie on different relation branches.
constexpr int32_t kBranchesAlertList = 14920;
constexpr int32_t kBranchesAlertItem = 4;

} // namespace


VQROutputGenerator::VQROutputGenerator(VQRDocument& ioDocument)
	: fDocument(ioDocument)
{
}

VQROutputGenerator::~VQROutputGenerator() = default;

// A document without output settings gives false before anything is started.
bool VQROutputGenerator::Generate()
{
	VQROutput::Settings* settings = fDocument.GetOutputSettings();
	return settings && Run(settings->CreateOutput(fDocument));
}

bool VQROutputGenerator::GenerateToPreview()
{
	// The settings outlive the output made from them: Run releases the output in EndRun before it
	// returns.
	VQROutput_PrinterPreview::Settings settings;
	return Run(std::make_unique<VQROutput_PrinterPreview>(settings, fDocument));
}

// Needs fRunProgress, so Run creates that first. A false result can come after the document was
// marked as running; Run takes the mark back.
bool VQROutputGenerator::PrepareRun()
{
	if (!fDocument.IsReadyToRun() || fDocument.IsRunning())
		return false;
	fDocument.SetRunning(true);
	fRunProgress->SetTable(fDocument.GetMasterTable(), fDocument.GetDatabase());
	fWorkingTable = FindWorkingTable();
	// FindWorkingTable gives -1 when the tables cannot be combined, and an empty selection has
	// nothing to write; either way the output is not opened.
	return fWorkingTable > 0 && fDocument.CountRecords(fWorkingTable) > 0;
}

// Steps that undo something sit at the level where it was done: Close only after a successful
// Open, the column reset and RestoreSelections after a successful PrepareRun, EndRun on every
// path.
bool VQROutputGenerator::Run(std::unique_ptr<VQROutput> inOutput)
{
	fOutput = std::move(inOutput);
	fRunProgress = std::make_unique<VQRRunProgress>(fDocument.GetMasterTable());
	if (fOutput && fOutput->WantsProgress())
		fProgress.Adopt(VQRRunProgress::MakeIndicator(kQRProgressKind, kProgressDelayedDialog));
	IQRDatabase* database = fDocument.GetDatabase();
	// Taken before PrepareRun sets the flag. If the document was already running, PrepareRun
	// refuses, and the flag of that other run must stay set.
	const bool wasRunning = fDocument.IsRunning();
	bool written = false;
	if (fOutput && database && PrepareRun()) {
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			fDocument.GetColumn(i)->ResetForRun(true);
		fLoadRelated = false;
		// One column that reads outside the working table is enough to have related records loaded
		// with each GoToRecord.
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			if (fDocument.GetColumn(i)->fDataRef->IsOutsideTable(fWorkingTable))
				fLoadRelated = true;
		database->SaveSelections();
		SortSelection();
		// The cross table reads its records here, so an interruption while collecting leaves the
		// output unopened.
		if (CollectData() && fOutput->Open()) {
			PrepareLayout();
			fDocument.SetCurrentRecord(0);
			if (fOutput->IsStopRequested() == 0) {
				if (fProgress) {
					ulmo::VString message;
					GetXliffStringOrDefault("QR_MSG_Progress_generation", "Generating the report…", message);
					fProgress->BeginSession(fDocument.CountRecords(fWorkingTable), message);
				}
				WriteBody();
				if (fProgress)
					fProgress->EndSession();
				// Set once WriteBody has returned, also when it stopped early; a stop requested
				// during PrepareLayout leaves it false.
				written = true;
				if (fOutput->IsPageOpen())
					fOutput->EndPage();
			}
			fOutput->Close();
		}
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			fDocument.GetColumn(i)->ResetForRun(false);
		fDocument.MarkContentChanged();
		database->RestoreSelections();
	}
	if (!wasRunning)
		fDocument.SetRunning(false);
	EndRun();
	return written;
}

void VQROutputGenerator::EndRun()
{
	fWorkingTable = 0xFFFF;
	fOutput.reset();
	fRunProgress.reset();
	fProgress = nullptr;
}

// Without an indicator, as for an output that wants no progress, the body goes on.
bool VQROutputGenerator::ReportProgress(int32_t inValue)
{
	return !fProgress || fProgress->Progress(inValue);
}

// FindRelationPath also succeeds with an empty path when the table is the target itself; a real
// hop adds two entries, hence the size test.
bool VQROutputGenerator::HasRelationPath(int32_t inTable, int32_t inTarget, std::vector<int32_t>& outPath) const
{
	return FindRelationPath(inTable, inTarget, outPath) && outPath.size() >= 2;
}

bool VQROutputGenerator::IsPrinterOutput() const
{
	return dynamic_cast<const VQROutput_Printer*>(fOutput.get()) != nullptr;
}

// Fixed columns keep their width and the automatic ones share what is left. With an area of 500,
// fixed columns of 200 and automatic ones of 400, the factor is 300 / 400 = 0.75, and a column of
// 100 becomes 75. The cast drops fractions, so rounding cannot push the sum past the room.
void VQROutputGenerator::FitColumnsToPage()
{
	auto* printer = dynamic_cast<VQROutput_Printer*>(fOutput.get());
	if (!printer)
		return;
	int32_t automatic = 0, fixed = 0;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (column->fHidden)
			continue;
		(column->fAutoWidth ? automatic : fixed) += column->GetWidth();
	}
	if (automatic <= 0)
		return;
	ulmo::VRect paper, area;
	printer->GetPageRects(paper, area);
	// If the fixed columns alone fill the area, no factor could make the rest fit, and the widths
	// stay as they are.
	const double room = area.GetWidth() - fixed;
	if (room <= 0)
		return;
	const double factor = room / automatic;
	// Columns are only narrowed; spare room is not handed out.
	if (factor >= 1.0)
		return;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (column->fAutoWidth)
			column->fEffectiveWidth = int16_t(double(column->GetWidth()) * factor);
	}
}

// inLevels is the number of sort entries, so the loop includes the level after the last sort
// level, the one for the whole report. Clearing fPrevious keeps a label from an earlier pass out
// of the first break rows.
void VQROutputGenerator::ResetColumnsForBody(int32_t inLevels)
{
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		column->fCurrent.reset();
		column->fPrevious.reset();
		for (int32_t level = 0; level <= inLevels; ++level)
			if (VQRDocument_Break* cell = column->GetBreak(level))
				cell->ResetAccumulator();
	}
}

// Depth-first search along many-to-one relation fields. It returns the first path it meets, which
// need not be the shortest. Each entry holds a table in the low 16 bits and a field above them:
// table 3, field 5 is 3 | 5 << 16 = 327683.
bool VQROutputGenerator::FindRelationPath(int32_t inTable, int32_t inTarget, std::vector<int32_t>& outPath) const
{
	const IQRDatabase* database = fDocument.GetDatabase();
	std::vector<int32_t> visited;
	std::function<bool(int32_t)> walk = [&](int32_t inFrom) {
		visited.push_back(inFrom);
		if (inFrom == inTarget)
			return true;
		for (int32_t field = 1; field <= database->CountFields(inFrom); ++field) {
			int32_t table = 0, related = 0;
			if (!database->FieldExists(inFrom, field) || !database->RelatedOneField(inFrom, field, table, related) || related == 0)
				continue;
			// Relations can form a circle, even from a table to itself; without this test the walk
			// would not end.
			if (std::find(visited.begin(), visited.end(), table) != visited.end())
				continue;
			if (walk(table)) {
				// Pairs nearest the target come first: the deeper hops were added before.
				outPath.push_back(table | (related << 16));
				outPath.push_back(inFrom | (field << 16));
				return true;
			}
		}
		return false;
	};
	outPath.clear();
	return database && walk(inTable);
}

// Looks for the table furthest from the master on the many side, since its records make the most
// detailed rows. The columns' tables must lie on one chain of relations leading to the master.
// Besides choosing, it changes the selections of the tables along that chain.
int32_t VQROutputGenerator::FindWorkingTable()
{
	const int32_t master = fDocument.GetMasterTable();
	std::vector<int32_t> tables;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		// A column without a data reference ends the run here, which lets the later steps use
		// fDataRef without testing it.
		const VQRDocument_DataRef* ref = fDocument.GetColumn(i)->fDataRef.get();
		if (!ref)
			return -1;
		const int32_t table = ref->GetTableNumber();
		if (table != 0 && table != master && std::find(tables.begin(), tables.end(), table) == tables.end())
			tables.push_back(table);
	}
	if (tables.empty())
		return master;
	std::vector<int32_t> best;
	int32_t candidate = master;
	for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
		std::vector<int32_t> path;
		// A table with no path to the master cannot supply the rows and does not affect the
		// choice.
		if (!HasRelationPath(*table, master, path))
			continue;
		if (best.empty()) {
			best = std::move(path);
			candidate = *table;
			continue;
		}
		// Paths start at the master, so two tables are on one chain when the shorter path begins
		// the longer one. If table 2 relates to master 1 and table 3 to table 2, the two entries
		// for table 2 begin the four for table 3, and 3 is chosen. If table 3 related straight to
		// 1, the second entries would differ and the alert appears.
		const size_t common = std::min(best.size(), path.size());
		if (!std::equal(best.begin(), best.begin() + ptrdiff_t(common), path.begin())) {
			ShowAlertFromList(nullptr, kBranchesAlertList, kBranchesAlertItem);
			return -1;
		}
		if (path.size() > best.size()) {
			best = std::move(path);
			candidate = *table;
		}
	}
	if (best.empty())
		return master;
	// The many side of every hop, from the master outward, takes the records related to the
	// selection of its one side.
	IQRDatabase* database = fDocument.GetDatabase();
	// The odd entries are the many sides, and entry 1 is the hop at the master. The order matters
	// because each hop starts from the selection the one before it made. The call stands before &&
	// so that later hops still run after one has failed; the result is then -1.
	bool related = true;
	for (size_t i = 1; i < best.size(); i += 2)
		related = database->RelateManySelection(best[i] & 0xFFFF, best[i] >> 16) && related;
	return related ? candidate : -1;
}

// The titles are written again on each page, unless the title row is hidden. False means that no
// page was begun.
bool VQROutputGenerator::BeginPageWithTitles()
{
	if (!fOutput->BeginPage())
		return false;
	if (!fDocument.IsRowHidden(kQRTitleRow)) {
		fOutput->BeginHeader();
		WriteColumnTitles();
		fOutput->EndHeader();
	}
	return true;
}

// Called after a row's cells and before its EndRow, when the row's height can be asked for; the
// row is then ended on the new page. A page that could not be begun is not reported here, so
// callers test IsPageOpen before they go on.
void VQROutputGenerator::PageCheck()
{
	if (fOutput->WouldOverflow(fOutput->CurrentRowHeight() + fDocument.HeaderFooter(false).fHeight)) {
		fOutput->EndPage();
		BeginPageWithTitles();
	}
}

// --- List reports

void VQROutputGenerator_ListReport::SortSelection()
{
	std::vector<QRSortLine> lines;
	// Sort entries are column numbers counted from 1, with the sign as a flag: -3 means the column
	// at index 2, with true passed as the last argument. An entry of 0 names no column and is
	// skipped.
	for (const int16_t entry : fDocument.GetSortList())
		if (VQRDocument_Column* column = entry ? fDocument.GetColumn(std::abs(entry) - 1) : nullptr)
			column->fDataRef->AddToSort(lines, fWorkingTable, entry < 0);
	if (!lines.empty())
		fDocument.GetDatabase()->SortSelection(fWorkingTable, lines);
}

// Widths come first, because both the x positions and the fitting depend on them.
void VQROutputGenerator_ListReport::PrepareLayout()
{
	if (IsPrinterOutput()) {
		bool automatic = false;
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			automatic = automatic || fDocument.GetColumn(i)->fAutoWidth;
		if (automatic) {
			MeasureBody();
			FitColumnsToPage();
		}
	}
	// Hidden columns take no room: visible widths of 80, a hidden column and 50 give positions 0
	// and 80.
	int32_t x = 0;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (column->fHidden)
			continue;
		column->fX = x;
		x += column->GetWidth();
	}
	int32_t titleHeight = 0;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (column->fHidden)
			continue;
		int32_t width = 0, height = 0;
		// A width of 0 is passed for automatic columns; fixed ones pass their own width. The
		// tallest title plus 3 sets the row height for every column.
		fOutput->MeasureText(column->fTitleFont, column->fTitle, column->fAutoWidth ? 0 : column->fFixedWidth, width, height);
		titleHeight = std::max(titleHeight, height + 3);
	}
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
		fDocument.GetColumn(i)->fTitleRowHeight = int16_t(std::min(titleHeight, 32767));
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
		fDocument.GetColumn(i)->fSorted = 0;
	for (const int16_t entry : fDocument.GetSortList())
		if (VQRDocument_Column* column = fDocument.GetColumn(std::abs(entry) - 1))
			column->fSorted = 1;
}

// A dry run of WriteBody: it loads the same records and goes through the same break rows, but
// calls only the measuring operations. Each automatic column starts at its title's width and from
// there only grows. The accumulators fill up on the way, which is why WriteBody resets them again.
void VQROutputGenerator_ListReport::MeasureBody()
{
	const int32_t entries = fDocument.CountSortEntries();
	ResetColumnsForBody(entries);
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		const VQRValue title = VQRValue::Text(column->fTitle);
		int32_t width = 0, height = 0;
		fOutput->MeasureTitle(&title, column, -1, width, height);
		if (column->fAutoWidth)
			column->fEffectiveWidth = int16_t(std::min(width, 32767));
	}
	fMeasuredValues.clear();
	const int32_t records = fDocument.CountRecords(fWorkingTable);
	fRunProgress->BeginProgress(kQRProgressKind, records);
	for (int32_t record = 1; record <= records && !fRunProgress->IsInterrupted() && fOutput->IsStopRequested() == 0; ++record) {
		if (!fRunProgress->Progress(record))
			break;
		if (!fDocument.GoToRecord(fWorkingTable, record, fLoadRelated))
			break;
		fDocument.LoadRecordValues(false);
		WriteBreakRows(OutermostChangedLevel(), true);
		MeasureDetailLines();
	}
	WriteBreakRows(entries, true);
	fRunProgress->EndProgress();
}

void VQROutputGenerator_ListReport::MeasureDetailLines()
{
	const int32_t subrecords = fDocument.CountSubrecords();
	std::vector<VQRValue> values;
	for (int32_t line = 1; line <= subrecords && !fRunProgress->IsInterrupted() && fOutput->IsStopRequested() == 0; ++line) {
		fDocument.LoadSubrecordValues(line);
		// Subrecord values are accumulated before any cell is skipped, so the break rows are
		// measured with complete totals.
		fDocument.AccumulateSubrecordValues(line > 1);
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
			VQRDocument_Column* column = fDocument.GetColumn(i);
			if (column->fHidden || !column->fAutoWidth)
				continue;
			values.clear();
			if (column->fCurrent && (line == 1 || column->fDataRef->IsSubtableField()))
				values.push_back(*column->fCurrent);
			// A value measured last time in the column needs the same width again.
			if (values.size() == 1) {
				// Only the column's last measured value is kept, which saves work on runs of equal
				// values, as sorting produces them.
				const auto last = fMeasuredValues.find(column);
				if (last != fMeasuredValues.end() && last->second == values.front())
					continue;
				fMeasuredValues[column] = values.front();
			}
			int32_t width = 0, height = 0;
			const bool repeated = column->fSorted && !column->fRepeatValues && !column->fValueChanged;
			fOutput->MeasureCell(values, column, 1, repeated, 0, width, height);
			if (column->GetWidth() < width)
				column->fEffectiveWidth = int16_t(std::min(width, 32767));
		}
	}
}

void VQROutputGenerator_ListReport::MeasureBreakRow(int32_t inLevel, const std::string& inLabel)
{
	std::vector<VQRValue> values;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (column->fHidden || !column->fAutoWidth)
			continue;
		column->ComputeBreakValues(i, inLevel, inLabel, values);
		int32_t width = 0, height = 0;
		// Row kinds for break rows start at 2, after 1 for detail rows: level 0 is kind 2, level 1
		// is kind 3.
		fOutput->MeasureCell(values, column, inLevel + 2, false, 0, width, height);
		if (column->GetWidth() < width)
			column->fEffectiveWidth = int16_t(std::min(width, 32767));
	}
}

void VQROutputGenerator_ListReport::WriteColumnTitles()
{
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (!column->fHidden) {
			const VQRValue title = VQRValue::Text(column->fTitle);
			fOutput->TitleCell(&title, column, -1, true, true);
		}
	}
}

// Sort entries run from the outermost inward, while levels count from the innermost outward. With
// 3 entries, a change in the first gives 3 - 0 - 1 = 2 and a change only in the last gives 0. The
// first changed entry wins, because a change in an outer group also ends the groups inside it.
// With no change, -1 makes WriteBreakRows write no row.
int32_t VQROutputGenerator_ListReport::OutermostChangedLevel() const
{
	const int32_t entries = fDocument.CountSortEntries();
	for (int32_t p = 0; p < entries; ++p) {
		const VQRDocument_Column* column = fDocument.GetColumn(std::abs(fDocument.GetSortEntry(p)) - 1);
		if (column && column->fValueChanged)
			return entries - p - 1;
	}
	return -1;
}

void VQROutputGenerator_ListReport::WriteBreakRow(int32_t inLevel, const std::string& inLabel)
{
	fOutput->BeginRow(inLevel + 2);
	std::vector<VQRValue> values;
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		if (column->fHidden)
			continue;
		column->ComputeBreakValues(i, inLevel, inLabel, values);
		fOutput->Cell(values, column, inLevel + 2, false);
	}
	PageCheck();
	fOutput->EndRow();
}

// Runs when the next record is already loaded but not yet accumulated. For each level the row of
// the ended group comes first, then the reset, then the new record's value. If a group holds 10
// and 20 and the next record 5, the row shows a sum of 30 and the new group starts at 5;
// accumulating first would give 35.
void VQROutputGenerator_ListReport::WriteBreakRows(int32_t inHighestLevel, bool inMeasuring)
{
	const int32_t entries = fDocument.CountSortEntries();
	const int32_t saved = fDocument.GetCurrentRecord();
	// The current record is 0 while break rows are made and is put back at the end.
	fDocument.SetCurrentRecord(0);
	for (int32_t level = 0; level <= entries; ++level) {
		if (level <= inHighestLevel) {
			if (fDocument.BreakRowHasContent(level)) {
				std::string label;
				if (level < entries) {
					// Picks the sort entry that belongs to the level: with 2 entries, level 0
					// takes entry 1 and level 1 takes entry 0. The label comes from fPrevious
					// because the column already holds the next group's value. Level 2, the whole
					// report, has no label.
					const VQRDocument_Column* sorted = fDocument.GetColumn(std::abs(fDocument.GetSortEntry(entries - level - 1)) - 1);
					if (sorted && sorted->fPrevious)
						label = FormatQRValue(*sorted->fPrevious, sorted->GetFormat(level, false));
				}
				if (inMeasuring)
					MeasureBreakRow(level, label);
				else
					WriteBreakRow(level, label);
				for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
					if (VQRDocument_Break* cell = fDocument.GetColumn(i)->GetBreak(level))
						cell->ResetAccumulator();
			} else if (!inMeasuring) {
				// A level with no content writes no row but can still leave a gap. Gaps are not
				// measured, since they do not affect widths.
				for (int32_t i = fDocument.CountColumns() - 1; i >= 0; --i)
					if (const VQRDocument_Break* cell = fDocument.GetColumn(i)->GetBreak(level); cell && cell->fSpacing > 0)
						fOutput->AddSpacing(cell->fSpacing);
			}
		}
		// Done for every level, also those whose group goes on and had no row written.
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			fDocument.GetColumn(i)->AccumulateValue(level, false);
	}
	fDocument.SetCurrentRecord(saved);
}

// With fRepeatValues off, a value equal to the last one is marked as repeated, but only in a
// sorted column. When fValueChanged is set the value counts as new even if it equals the last, so
// it shows again. A missing value still makes a cell, an empty one.
void VQROutputGenerator_ListReport::WriteDetailCell(VQRDocument_Column& ioColumn, std::optional<VQRValue> inValue)
{
	std::vector<VQRValue> values;
	bool repeated = false;
	if (inValue) {
		if (!ioColumn.fRepeatValues) {
			const auto last = fLastValues.find(&ioColumn);
			if (last != fLastValues.end() && last->second == *inValue && !ioColumn.fValueChanged)
				repeated = true;
			else
				fLastValues[&ioColumn] = *inValue;
		}
		values.push_back(std::move(*inValue));
	}
	fOutput->Cell(values, &ioColumn, 1, repeated && ioColumn.fSorted);
}

bool VQROutputGenerator_ListReport::WriteDetailLines(int32_t inRecord)
{
	const bool detailShown = !fDocument.IsRowHidden(kQRDetailRow);
	const int32_t subrecords = fDocument.CountSubrecords();
	for (int32_t line = 1; line <= subrecords && fOutput->IsStopRequested() == 0; ++line) {
		fDocument.LoadSubrecordValues(line);
		fDocument.AccumulateSubrecordValues(line > 1);
		// The test comes after loading and accumulating, so a report with hidden detail rows still
		// gets its totals.
		if (!detailShown)
			continue;
		fOutput->BeginRow(1);
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
			VQRDocument_Column* column = fDocument.GetColumn(i);
			if (column->fHidden)
				continue;
			// Lines after a record's first show only the subtable's values.
			const bool shown = line == 1 || column->fDataRef->IsSubtableField();
			WriteDetailCell(*column, shown ? column->fCurrent : std::nullopt);
		}
		if (inRecord != 1 && fOutput->WouldOverflow(fOutput->CurrentRowHeight() + fDocument.HeaderFooter(false).fHeight)) {
			fOutput->EndPage();
			if (!BeginPageWithTitles()) {
				// The row is ended even though no page could be begun, which keeps BeginRow and
				// EndRow paired; false then stops WriteBody.
				fOutput->EndRow();
				return false;
			}
		}
		fOutput->EndRow();
	}
	return true;
}

// For each record the break rows come before the detail lines, because they close the groups that
// ended with the record before.
void VQROutputGenerator_ListReport::WriteBody()
{
	const int32_t entries = fDocument.CountSortEntries();
	ResetColumnsForBody(entries);
	if (!BeginPageWithTitles())
		return;
	fLastValues.clear();
	for (int32_t record = 1; record <= fDocument.CountRecords(fWorkingTable); ++record) {
		fDocument.SetCurrentRecord(record);
		if (!ReportProgress(record))
			break;
		if (!fDocument.GoToRecord(fWorkingTable, record, fLoadRelated))
			break;
		fDocument.LoadRecordValues(record == 1);
		WriteBreakRows(OutermostChangedLevel(), false);
		// A break row may have turned the page, and PageCheck does not report a failure to do so.
		if (!fOutput->IsPageOpen() || fOutput->IsStopRequested() != 0)
			break;
		if (!WriteDetailLines(record))
			break;
	}
	// Closes the groups still open and writes the row for the whole report. This also happens when
	// the loop was left early with a page open, and the totals then cover the records read so far.
	if (fOutput->IsPageOpen()) {
		fDocument.LoadRecordValues(false);
		WriteBreakRows(entries, false);
	}
}

// --- Cross tables

VQROutputGenerator_CrossTable::VQROutputGenerator_CrossTable(VQRDocument& ioDocument)
	: VQROutputGenerator(ioDocument)
	, fData(std::make_unique<VQRCrossData>(ioDocument.GetColumn(0), ioDocument.GetColumn(1)))
{
}

// The selection is sorted by the second column, or by whichever column is the only sort entry. An
// entry for the first column is also passed to fData, which uses it when PrepareLayout calls
// SortColumns. With entries 1 and -2, the database sorts by column 2 alone.
void VQROutputGenerator_CrossTable::SortSelection()
{
	std::vector<QRSortLine> lines;
	const auto& sorts = fDocument.GetSortList();
	for (const int16_t entry : sorts) {
		VQRDocument_Column* column = entry ? fDocument.GetColumn(std::abs(entry) - 1) : nullptr;
		if (!column)
			continue;
		if (sorts.size() == 1 || std::abs(entry) == 2)
			column->fDataRef->AddToSort(lines, fWorkingTable, entry < 0);
		if (std::abs(entry) == 1)
			fData->SetColumnOrder(entry);
	}
	if (!lines.empty())
		fDocument.GetDatabase()->SortSelection(fWorkingTable, lines);
}

bool VQROutputGenerator_CrossTable::CollectData()
{
	VQRDocument_Column* cells = fDocument.GetColumn(2);
	// The total column is made before the first value is added, and only if the cells' column has
	// content for it.
	if (cells->BreakHasContent(1))
		fData->CreateTotalColumn(cells);
	const int32_t records = fDocument.CountRecords(fWorkingTable);
	fRunProgress->BeginProgress(kQRProgressKind, records);
	for (int32_t record = 1; record <= records && !fRunProgress->IsInterrupted(); ++record) {
		if (!fRunProgress->Progress(record) || !fDocument.GoToRecord(fWorkingTable, record, fLoadRelated))
			break;
		fDocument.LoadRecordValues(false);
		for (int32_t line = 1; line <= fDocument.CountSubrecords(); ++line) {
			fDocument.LoadSubrecordValues(line);
			const auto& first = fDocument.GetColumn(0)->fCurrent;
			const auto& second = fDocument.GetColumn(1)->fCurrent;
			const auto& third = cells->fCurrent;
			// A missing value is passed as a null pointer. The pointers lead into the columns'
			// fCurrent, which the next load replaces.
			fData->AddValue(first ? &*first : nullptr, second ? &*second : nullptr, third ? &*third : nullptr);
		}
	}
	const bool interrupted = fRunProgress->IsInterrupted();
	fRunProgress->EndProgress();
	// A record that cannot be loaded ends the loop, but the report is still made from the data
	// read so far; only an interruption gives false.
	return !interrupted;
}

void VQROutputGenerator_CrossTable::PrepareLayout()
{
	fData->SortColumns();
	for (int32_t i = 0; i < fDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = fDocument.GetColumn(i);
		// Each of the three columns has a fixed part in the table, so hiding a column or row,
		// which suits a list, is undone here.
		column->fHidden = 0;
		for (const int16_t selector : { kQRTitleRow, kQRDetailRow, kQRGrandTotalRow, int16_t(1), int16_t(2) })
			column->SetRowHidden(selector, false);
	}
	VQRDocument_Column* second = fDocument.GetColumn(1);
	VQRDocument_Column* third = fDocument.GetColumn(2);
	fData->GetRowTitleColumn().fMeasuredWidth = fDocument.GetColumn(0)->GetWidth();
	int32_t titleHeight = 0;
	// Measures a title with the second column's layout and gives the data column its starting
	// width. That width is the title's for an automatic layout and the fixed width otherwise, but
	// never below the second column's own: a title of 46 beside a width of 80 gives 80.
	auto measureTitle = [&](VQRCrossData_DataColumn& ioColumn, const VQRValue& inTitle, const VQRDocument_Column* inLayout) {
		int32_t width = 0, height = 0;
		fOutput->MeasureCell({ inTitle }, second, 2, false, 0, width, height);
		// Outputs that measure nothing keep the width the column's contents give.
		if (width <= 0)
			width = MeasureQRText(second->fDetailFont, FormatQRValue(inTitle, second->GetFormat(0, false))) + 4;
		ioColumn.fMeasuredWidth = inLayout->fAutoWidth ? width : inLayout->fFixedWidth;
		ioColumn.fMeasuredWidth = std::max(ioColumn.fMeasuredWidth, int32_t(second->GetWidth()));
		titleHeight = std::max(titleHeight, height);
	};
	for (int32_t i = 0; i < fData->GetColumnCount(); ++i)
		measureTitle(*fData->GetColumn(i), *fData->GetColumn(i)->fKey, second);
	if (VQRCrossData_DataColumn* total = fData->GetTotalColumn()) {
		const VQRDocument_Break* label = third->GetBreak(0);
		measureTitle(*total, VQRValue::Text(label ? label->fText : std::string()), third);
	}
	for (int32_t i = 0; i < 3; ++i)
		fDocument.GetColumn(i)->fTitleRowHeight = int16_t(std::min(titleHeight, 32767));
	if (IsPrinterOutput()) {
		bool automatic = false;
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			automatic = automatic || fDocument.GetColumn(i)->fAutoWidth;
		if (automatic) {
			MeasureCells();
			FitColumnsToPage();
		}
	}
}

// Widens the automatic columns to their cells. Kind 3 is an ordinary cell and kind 4 a cell of the
// total row, as in WriteCrossRow; the widths start from those the titles gave.
void VQROutputGenerator_CrossTable::MeasureCells()
{
	fRunProgress->BeginProgress(kQRProgressKind, fData->GetRowCount());
	std::vector<VQRValue> values;
	auto measure = [&](VQRCrossData_Column& ioColumn, int32_t inRow, int32_t inKind) {
		VQRDocument_Column* layout = ioColumn.GetLayout();
		if (!layout || !layout->fAutoWidth)
			return;
		if (inKind == 4)
			ioColumn.GetTotalValues(values);
		else
			ioColumn.GetCellValues(values, inRow);
		int32_t width = 0, height = 0;
		fOutput->MeasureCell(values, layout, inKind, false, 0, width, height);
		ioColumn.fMeasuredWidth = std::max(ioColumn.fMeasuredWidth, width);
	};
	auto measureRow = [&](int32_t inRow, int32_t inKind) {
		measure(fData->GetRowTitleColumn(), inRow, inKind);
		for (int32_t i = 0; i < fData->GetColumnCount(); ++i)
			measure(*fData->GetColumn(i), inRow, inKind);
		if (VQRCrossData_DataColumn* total = fData->GetTotalColumn())
			measure(*total, inRow, inKind);
	};
	bool stopped = false;
	for (int32_t row = 0; row < fData->GetRowCount(); ++row) {
		if (!fRunProgress->Progress(row + 1) || fOutput->IsStopRequested() != 0) {
			stopped = true;
			break;
		}
		measureRow(row, 3);
	}
	// The total row is measured only after a full pass. The row number 0 is a filler, as kind 4
	// reads the totals.
	if (!stopped && fDocument.GetColumn(1)->BreakHasContent(2))
		measureRow(0, 4);
	fRunProgress->EndProgress();
}

void VQROutputGenerator_CrossTable::WriteColumnTitles()
{
	// Each title is placed where its column's cells go, from the row titles' at 0 on.
	int32_t x = fData->GetRowTitleColumn().PlaceAt(0);
	// The corner above the row titles has no text of its own, hence the null value.
	fOutput->TitleCell(nullptr, fDocument.GetColumn(0), -1, false, false);
	for (int32_t i = 0; i < fData->GetColumnCount(); ++i) {
		VQRCrossData_DataColumn* column = fData->GetColumn(i);
		x = column->PlaceAt(x);
		// The last two arguments mark the first and the last data column; with a single data
		// column both are true.
		fOutput->TitleCell(&*column->fKey, fDocument.GetColumn(1), 2, i == 0, i == fData->GetColumnCount() - 1);
	}
	if (VQRCrossData_DataColumn* total = fData->GetTotalColumn()) {
		(void)total->PlaceAt(x);
		const VQRDocument_Break* label = fDocument.GetColumn(2)->GetBreak(0);
		const VQRValue text = VQRValue::Text(label ? label->fText : std::string());
		fOutput->TitleCell(&text, fDocument.GetColumn(2), 2, true, true);
	}
}

// inKind is -2 for a data row and -3 for the total row, where inRow is not used to find the
// values. PlaceAt returns the x at which the next column starts, so the cells must be written from
// left to right.
void VQROutputGenerator_CrossTable::WriteCrossRow(int32_t inKind, int32_t inRow)
{
	fOutput->BeginRow(inKind == -2 ? 1 : 0);
	const int32_t cellKind = inKind == -3 ? 4 : 3;
	std::vector<VQRValue> values;
	auto write = [&](VQRCrossData_Column& ioColumn, int32_t& ioX) {
		if (inKind == -3)
			ioColumn.GetTotalValues(values);
		else
			ioColumn.GetCellValues(values, inRow);
		ioX = ioColumn.PlaceAt(ioX);
		fOutput->Cell(values, ioColumn.GetLayout(), cellKind, false);
	};
	int32_t x = 0;
	write(fData->GetRowTitleColumn(), x);
	for (int32_t i = 0; i < fData->GetColumnCount(); ++i)
		write(*fData->GetColumn(i), x);
	if (VQRCrossData_DataColumn* total = fData->GetTotalColumn())
		write(*total, x);
	// Row 0 directly follows the titles of the first page; turning the page for it would leave a
	// page with titles only.
	if (inRow != 0 && inKind != -3)
		PageCheck();
	fOutput->EndRow();
}

void VQROutputGenerator_CrossTable::WriteBody()
{
	VQRDocument_Column* second = fDocument.GetColumn(1);
	VQRDocument_Column* third = fDocument.GetColumn(2);
	// The test for the total row below asks the second column, so the operations set on the third
	// are copied to it first. If either break is absent, nothing is copied.
	if (VQRDocument_Break* cell = second->GetBreak(2); cell && third->GetBreak(2))
		cell->fOperations = third->GetBreak(2)->fOperations;
	if (!BeginPageWithTitles())
		return;
	// The page is tested before each row, since PageCheck may have closed one without being able
	// to begin the next.
	for (int32_t row = 0; row < fData->GetRowCount() && fOutput->IsPageOpen(); ++row) {
		fDocument.SetCurrentRecord(row);
		if (!ReportProgress(row))
			break;
		WriteCrossRow(-2, row);
	}
	if (fOutput->IsPageOpen() && second->BreakHasContent(2))
		WriteCrossRow(-3, 0);
}

std::unique_ptr<VQROutputGenerator> MakeQRGenerator(VQRDocument& ioDocument)
{
	if (ioDocument.GetReportKind() == kQRListReport)
		return std::make_unique<VQROutputGenerator_ListReport>(ioDocument);
	// The cross table reaches columns 0 to 2 by index without testing them, from its constructor
	// on, so any other count gets no generator. Callers have to expect null.
	if (ioDocument.GetReportKind() == kQRCrossTable && ioDocument.CountColumns() == 3)
		return std::make_unique<VQROutputGenerator_CrossTable>(ioDocument);
	return nullptr;
}
