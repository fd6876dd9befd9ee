/*
 * Implements report columns from loading and editing to the printed subtotals. During a run
 * LoadValue or LoadSubrecordValue moves the current value to fPrevious and fetches a new one,
 * AccumulateValue feeds it to a break cell, and ComputeBreakValues turns the collected totals into
 * printable values. Changes to title, source, format or width pass through RefreshWidth, which
 * also drops the loaded values. Read and Write of each class share one chunk layout and have to be
 * changed together.
 */
#include "printing/quickreport/VQRDocument_Column.h"

#include "printing/quickreport/VQRChunks.h"
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRDrawing.h"

#include "platform/base/VString.h"
#include "platform/paint/VGraphicContext.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using namespace qrchunks;

// The predefined formats (lists 73 dates, 75 pictures, 148 times).
const char* const kDateFormats[] = { "Short", "Long", "Abbreviated", "MM/DD/YYYY", "Month Day Year", "Abbr: Month Day", "Internal date long", "Internal date short" };
// In the format lists position carries meaning: a stored code n selects entry n - 1 here and item
// n of the resource list. Inserting or reordering entries would change what existing codes select.
const char* const kPictureFormats[] = { "Truncated (centered)", "Scaled to fit", "On background", "Truncated (non-centered)", "Scaled to fit (proportional)", "Scaled to fit prop. centered", "Replicated" };
const char* const kTimeFormats[] = { "HH:MM:SS", "HH:MM", "Hour Min Sec", "Hour Min", "HH:MM AM/PM" };
// List 135: the labels of the six operations.
const char* const kOperationLabels[] = { "Sum", "Average", "Min", "Max", "Count", "Std Dev" };
constexpr int32_t kDateFormatList = 73;
constexpr int32_t kPictureFormatList = 75;
constexpr int32_t kTimeFormatList = 148;
constexpr int32_t kOperationLabelList = 135;

// Item inItem of a resource list, its built-in text without the application's texts.
std::string ListItem(int32_t inList, int32_t inItem, const char* inDefault)
{
	ulmo::VString text;
	GetListStringOrDefault(inList, inItem, text, inDefault);
	return text.ToUTF8();
}

// Each line is one kind byte followed by a four-byte color. A line is replaced only once both
// parts are read, so after an error the earlier lines are new and the rest keep their old values.
int32_t ReadBorders(CIFF_File& ioFile, VQRCellBorders& outBorders)
{
	for (VQRBorderLine& line : outBorders.fLines) {
		uint8_t kind = 0;
		int32_t color = -1;
		int32_t err = ioFile.ReadBytes(&kind, 1);
		if (err == 0)
			err = ioFile.ReadLongs(&color, 4);
		if (err != 0)
			return err;
		line = { kind, color };
	}
	return 0;
}

// Writes the same byte and long pairs that ReadBorders expects. After an error the chunk is not
// ended and the first error code is returned.
int32_t WriteBorders(CIFF_File& ioFile, int32_t inID, const VQRCellBorders& inBorders)
{
	int32_t err = ioFile.BeginChunk(inID, IFFSizeUnknown);
	for (const VQRBorderLine& line : inBorders.fLines) {
		if (err == 0)
			err = ioFile.WriteByte(line.fKind);
		if (err == 0)
			err = ioFile.WriteLong(line.fColor);
	}
	return err == 0 ? ioFile.EndChunk() : err;
}

int32_t ReadString(CIFF_File& ioFile, std::string& outText)
{
	ulmo::VString text;
	const int32_t err = ioFile.ReadString(text);
	if (err == 0)
		outText = text.ToUTF8();
	return err;
}

// Reads an optional trailing byte. If the chunk is already used up, the result is 0 with no error,
// so a shorter chunk still loads.
int32_t ReadByteIfLeft(CIFF_File& ioFile, uint8_t& outByte)
{
	const IFFContext* context = ioFile.GetCurrentContext();
	outByte = 0;
	return context && IFFChunkBytesLeft(*context) >= 1 ? ioFile.ReadBytes(&outByte, 1) : 0;
}

// The built-in texts of the kind's list, and the list's number (0 for none).
const char* const* FormatList(uint8_t inKind, int32_t& outCount, int32_t* outList = nullptr)
{
	outCount = 0;
	int32_t list = 0;
	const char* const* texts = nullptr;
	// Several value kinds share one list. A kind that matches no branch gets null and a count of
	// 0, which the callers take as having no predefined formats.
	if (inKind == 3 || inKind == 10 || inKind == 19) {
		outCount = int32_t(std::size(kPictureFormats));
		texts = kPictureFormats;
		list = kPictureFormatList;
	} else if (inKind == kQRKindDate || inKind == 17) {
		outCount = int32_t(std::size(kDateFormats));
		texts = kDateFormats;
		list = kDateFormatList;
	} else if (inKind == kQRKindTime) {
		outCount = int32_t(std::size(kTimeFormats));
		texts = kTimeFormats;
		list = kTimeFormatList;
	}
	if (outList)
		*outList = list;
	return texts;
}

// Tests the byte value, not a digit: a single byte of value 3 is a code, while the text "3" is
// byte 51 and counts as a literal format. Byte 0 passes here, and SetFormat turns it away.
bool IsPredefinedCode(const std::string& inFormat)
{
	return inFormat.size() == 1 && uint8_t(inFormat[0]) < 20;
}

} // namespace

// --- Accumulator

void SubtotalAccumulator::Add(const VQRValue* inValue)
{
	// Null and non-numeric values raise only fCount. Adding 4, null and 10 gives fCount 3,
	// fRealCount 2 and fSum 14, so the average is 7 while the count operation reports 3.
	++fCount;
	if (!inValue || !inValue->IsNumeric())
		return;
	const double value = inValue->fNumber;
	++fRealCount;
	fMinimum = std::min(fMinimum, value);
	fMaximum = std::max(fMaximum, value);
	fSum += value;
	fSumOfSquares += value * value;
}

// Expects exactly one operation bit; a combined mask falls to the default and gives nothing.
// Results are real numbers except that time stays time, the minimum and maximum of dates stay
// dates, and the count is a long integer. Without numbers the sum is 0, but average, minimum and
// maximum have no value.
std::optional<VQRValue> SubtotalAccumulator::Result(uint8_t inOperation, uint8_t inKind) const
{
	const uint8_t kind = inKind == kQRKindTime ? kQRKindTime : kQRKindReal;
	switch (inOperation) {
		case kQRSum:
			return VQRValue::Number(fSum, kind);
		case kQRAverage:
			return fRealCount ? std::optional(VQRValue::Number(fSum / fRealCount, kind)) : std::nullopt;
		case kQRMinimum:
			return fRealCount ? std::optional(VQRValue::Number(fMinimum, inKind == kQRKindDate ? kQRKindDate : kind)) : std::nullopt;
		case kQRMaximum:
			return fRealCount ? std::optional(VQRValue::Number(fMaximum, inKind == kQRKindDate ? kQRKindDate : kind)) : std::nullopt;
		case kQRCount:
			return VQRValue::Number(fCount, kQRKindLongInteger);
		case kQRDeviation: {
			if (fRealCount < 2)
				return VQRValue::Number(0, kind);
			const double mean = fSum / fRealCount;
			// Sample variance from the running sums, with n - 1 as divisor, which is why fewer
			// than two numbers return early. For 4 and 10 the mean is 7 and the variance (116 -
			// 98) / 1 = 18. Rounding can push the difference slightly below zero, and the clamp
			// keeps sqrt from returning NaN.
			const double variance = (fSumOfSquares - fRealCount * mean * mean) / (fRealCount - 1);
			return VQRValue::Number(std::sqrt(std::max(0.0, variance)), kind);
		}
		default:
			return std::nullopt;
	}
}

// --- Break cells

VQRDocument_Break::VQRDocument_Break(const VQRDocument_Break& inOther)
	: fText(inOther.fText)
	, fFont(inOther.fFont)
	, fOperations(inOther.fOperations)
	, fHidden(inOther.fHidden)
	, fSpacing(inOther.fSpacing)
	, fBorders(inOther.fBorders)
{
}

// Picks the field to fill by chunk ID, so the handler does not depend on the chunks' order and
// accepts an unknown ID without error.
int32_t VQRDocument_Break::Read(CIFF_File& ioFile)
{
	return ReadGroup(ioFile, false, [&](int32_t inID) {
		int32_t err = 0;
		if (inID == kFont)
			err = fFont.Read(ioFile);
		else if (inID == kBrdr)
			err = ReadBorders(ioFile, fBorders);
		else if (inID == kInfo) {
			// The operations take a 16-bit word in the file, of which the low byte is kept.
			int16_t operations = 0;
			if ((err = ReadString(ioFile, fText)) == 0)
				err = ioFile.ReadWords(&operations, 2);
			fOperations = uint8_t(operations & 0xFF);
			if (err == 0)
				err = ReadByteIfLeft(ioFile, fHidden);
			// Hidden flag and spacing are optional at the end of the chunk; where they are absent
			// both become 0.
			fSpacing = 0;
			if (err == 0 && BytesLeft(ioFile) >= 2)
				err = ioFile.ReadWords(&fSpacing, 2);
		}
		return err;
	});
}

// The info chunk holds text, operations, hidden flag and spacing in the order Read takes them.
// Each step runs only while err is 0, so the first failure is what the caller gets.
int32_t VQRDocument_Break::Write(CIFF_File& ioFile) const
{
	IFFContext group;
	int32_t err = ioFile.StartGroup(kIFF_FORM, IFFSizeUnknown, kBrek, group);
	if (err == 0)
		err = fFont.Write(ioFile, kFont);
	if (err == 0)
		err = ioFile.BeginChunk(kInfo, IFFSizeUnknown);
	if (err == 0)
		err = ioFile.WriteString(ulmo::VString(fText));
	if (err == 0)
		err = ioFile.WriteShort(fOperations);
	if (err == 0)
		err = ioFile.WriteByte(fHidden);
	if (err == 0)
		err = ioFile.WriteShort(fSpacing);
	if (err == 0)
		err = ioFile.EndChunk();
	if (err == 0)
		err = WriteBorders(ioFile, kBrdr, fBorders);
	return err == 0 ? ioFile.EndGroup() : err;
}

// --- Columns

VQRDocument_Column::VQRDocument_Column(VQRDocument* inDocument, const VQRDocument_Column* inModel)
	: fDocument(inDocument)
{
	if (!inModel)
		return;
	// A model hands on its fonts, title height, visibility flags and break rows. Title, source,
	// format, widths and borders are not taken over.
	fTitleFont = inModel->fTitleFont;
	fDetailFont = inModel->fDetailFont;
	fTitleRowHeight = inModel->fTitleRowHeight;
	fHidden = inModel->fHidden;
	fTitleRowHidden = inModel->fTitleRowHidden;
	fDetailRowHidden = inModel->fDetailRowHidden;
	// One new cell per model cell gives the column the same number of break rows. Text, operations
	// and borders of the cells keep their defaults, so the new column prints no subtotals yet.
	for (const auto& model : inModel->fBreaks) {
		auto cell = std::make_unique<VQRDocument_Break>();
		cell->fFont = model->fFont;
		cell->fHidden = model->fHidden;
		cell->fSpacing = model->fSpacing;
		fBreaks.push_back(std::move(cell));
	}
}

// Sets fEffectiveWidth from the current settings. For an automatic width -1 means not measured
// yet; with inDefer it stays so until GetWidth is called.
void VQRDocument_Column::RefreshWidth(bool inDefer)
{
	if (fAutoWidth) {
		fEffectiveWidth = -1;
		if (!inDefer)
			fEffectiveWidth = ComputeWidth();
	} else
		fEffectiveWidth = fFixedWidth;
	// Values loaded before the change must not be compared with those loaded after it, for example
	// when the source was replaced.
	fCurrent.reset();
	fPrevious.reset();
}

void VQRDocument_Column::SetTitle(const std::string& inTitle)
{
	fTitle = inTitle;
	RefreshWidth(false);
}

// Takes ownership of the reference. Null leaves the column without a source, and its value kind is
// then kQRKindUndefined.
void VQRDocument_Column::SetDataRef(std::unique_ptr<VQRDocument_DataRef> inRef)
{
	fDataRef = std::move(inRef);
	RefreshWidth(false);
}

uint8_t VQRDocument_Column::GetValueKind() const
{
	return fDataRef ? fDataRef->GetValueKind() : kQRKindUndefined;
}

// Ignored without a source, because the source's value kind decides which list a code belongs to.
// For a time column code 5 is stored, while 0 and 6 are refused as the list has five items. Other
// text is stored unchecked.
void VQRDocument_Column::SetFormat(const std::string& inFormat)
{
	if (!fDataRef)
		return;
	if (IsPredefinedCode(inFormat)) {
		int32_t count = 0;
		if (!FormatList(GetValueKind(), count) || inFormat[0] == 0 || uint8_t(inFormat[0]) > count)
			return;
	}
	fFormat = inFormat;
	RefreshWidth(false);
}

// All rows share fFormat; inBreak serves only to return an empty text for a row past the last one.
// In a time column code 2 gives the list's second item, built in as HH:MM, when resolved, and "2"
// otherwise.
std::string VQRDocument_Column::GetFormat(int32_t inBreak, bool inResolve) const
{
	if (inBreak >= CountBreaks())
		return {};
	if (!IsPredefinedCode(fFormat))
		return fFormat;
	const int32_t code = uint8_t(fFormat[0]);
	return inResolve ? PredefinedQRFormat(GetValueKind(), code) : std::to_string(code);
}

// Zero or a negative width switches to automatic width and measures at once; 120 switches it off
// and becomes the effective width.
void VQRDocument_Column::SetWidth(int16_t inWidth)
{
	fAutoWidth = inWidth <= 0;
	fFixedWidth = inWidth;
	fEffectiveWidth = inWidth;
	RefreshWidth(false);
}

int16_t VQRDocument_Column::GetWidth()
{
	if (fEffectiveWidth == -1)
		fEffectiveWidth = fAutoWidth ? ComputeWidth() : fFixedWidth;
	return fEffectiveWidth;
}

// Takes the widest of title, source name, format text and operation labels. The labels are
// measured in each break cell's font whether or not the operation is selected, so switching
// operations on or off needs no new measurement.
int16_t VQRDocument_Column::ComputeWidth() const
{
	int32_t width = MeasureQRText(fTitleFont, fTitle);
	if (fDataRef)
		width = std::max(width, MeasureQRText(fDetailFont, fDataRef->GetReferenceName(fDocument ? fDocument->GetMasterTable() : 0)));
	width = std::max(width, MeasureQRText(fDetailFont, GetFormat(-1, true)));
	constexpr int32_t kOperationIconWidth = 10;
	for (const auto& cell : fBreaks)
		for (int32_t item = 1; item <= int32_t(std::size(kOperationLabels)); ++item)
			width = std::max(width, MeasureQRText(cell->fFont, ListItem(kOperationLabelList, item, kOperationLabels[item - 1])) + kOperationIconWidth);
	// Adds 4 to the widest text and caps the sum so that it fits the 16-bit result: 80 gives 84,
	// 40000 gives 32767.
	return int16_t(std::min(width + 4, 32767));
}

// Also clears the loaded values, so the first LoadValue of the run finds no previous one. The
// break cells' accumulators are not touched.
void VQRDocument_Column::ResetForRun(bool inDeferWidth)
{
	RefreshWidth(inDeferWidth);
}

// Zero-based, and null outside the range; the other break accessors rely on that null instead of
// checking the index themselves. The column keeps ownership, so the pointer ends with
// DeleteBreakCell.
VQRDocument_Break* VQRDocument_Column::GetBreak(int32_t inBreak) const
{
	return inBreak >= 0 && inBreak < CountBreaks() ? fBreaks[size_t(inBreak)].get() : nullptr;
}

void VQRDocument_Column::InsertBreakCell(int32_t inPosition, int32_t inStashIndex)
{
	// A position out of range is pulled to the nearest end: -1 inserts in front, a large one
	// appends.
	inPosition = std::clamp(inPosition, 0, CountBreaks());
	// The stash entry is copied, not moved, so it can be used again. The copy constructor leaves
	// out the accumulator, so the new cell starts with empty totals.
	auto cell = inStashIndex >= 0 && inStashIndex < int32_t(fStash.size()) ? std::make_unique<VQRDocument_Break>(*fStash[size_t(inStashIndex)]) : std::make_unique<VQRDocument_Break>();
	fBreaks.insert(fBreaks.begin() + inPosition, std::move(cell));
}

void VQRDocument_Column::DeleteBreakCell(int32_t inBreak)
{
	if (GetBreak(inBreak))
		fBreaks.erase(fBreaks.begin() + inBreak);
}

void VQRDocument_Column::StashBreakCells()
{
	// Replaces whatever was stashed before. The clear that follows makes sure the moved-from
	// vector is empty, so that CountBreaks returns 0.
	fStash = std::move(fBreaks);
	fBreaks.clear();
}

bool VQRDocument_Column::BreakHasContent(int32_t inBreak) const
{
	const VQRDocument_Break* cell = GetBreak(inBreak);
	return cell && cell->HasContent();
}

// Selectors count from 1 and cells from 0. With three cells, selector 3 and kQRGrandTotalRow both
// reach the cell at index 2. The title and detail selectors give null, so callers test for them
// first.
VQRDocument_Break* VQRDocument_Column::BreakOfSelector(int16_t inSelector) const
{
	if (inSelector == kQRGrandTotalRow)
		return fBreaks.empty() ? nullptr : fBreaks.back().get();
	return inSelector >= 1 ? GetBreak(inSelector - 1) : nullptr;
}

bool VQRDocument_Column::IsRowHidden(int16_t inSelector) const
{
	if (inSelector == kQRTitleRow)
		return fTitleRowHidden;
	if (inSelector == kQRDetailRow)
		return fDetailRowHidden;
	const VQRDocument_Break* cell = BreakOfSelector(inSelector);
	return cell && cell->fHidden;
}

void VQRDocument_Column::SetRowHidden(int16_t inSelector, bool inHidden)
{
	if (inSelector == kQRTitleRow)
		fTitleRowHidden = inHidden;
	else if (inSelector == kQRDetailRow)
		fDetailRowHidden = inHidden;
	else if (VQRDocument_Break* cell = BreakOfSelector(inSelector))
		cell->fHidden = inHidden;
}

// Returns false for a row that does not exist and leaves outBorders as it was.
bool VQRDocument_Column::GetBorders(int16_t inSelector, VQRCellBorders& outBorders) const
{
	if (inSelector == kQRTitleRow)
		outBorders = fTitleBorders;
	else if (inSelector == kQRDetailRow)
		outBorders = fDetailBorders;
	else if (const VQRDocument_Break* cell = BreakOfSelector(inSelector))
		outBorders = cell->fBorders;
	else
		return false;
	return true;
}

void VQRDocument_Column::SetBorders(int16_t inSelector, const VQRCellBorders& inBorders)
{
	if (inSelector == kQRTitleRow)
		fTitleBorders = inBorders;
	else if (inSelector == kQRDetailRow)
		fDetailBorders = inBorders;
	else if (VQRDocument_Break* cell = BreakOfSelector(inSelector))
		cell->fBorders = inBorders;
}

// Only selectors from 1 to the number of cells reach a cell here; kQRGrandTotalRow reads as 0.
int16_t VQRDocument_Column::GetBreakSpacing(int16_t inSelector) const
{
	const VQRDocument_Break* cell = inSelector >= 1 ? GetBreak(inSelector - 1) : nullptr;
	return cell ? cell->fSpacing : 0;
}

void VQRDocument_Column::SetBreakSpacing(int16_t inSelector, int16_t inValue)
{
	if (VQRDocument_Break* cell = inSelector >= 1 ? GetBreak(inSelector - 1) : nullptr)
		cell->fSpacing = inValue;
}

void VQRDocument_Column::LoadValue()
{
	fPrevious = std::move(fCurrent);
	// A moved-from optional still reports a value, so it has to be reset. Otherwise a column whose
	// source yields nothing would seem to hold one.
	fCurrent.reset();
	VQRValue value;
	if (fDataRef && fDataRef->GetValue(value))
		fCurrent = std::move(value);
	// Changed means that just one of the two values exists, or that both exist and differ. When
	// the first test is false and fCurrent is set, fPrevious is set too, so reading it is valid.
	fValueChanged = fCurrent.has_value() != fPrevious.has_value() || (fCurrent && !(*fCurrent == *fPrevious));
}

// Reads fixed offsets up to byte 61, so the caller must supply at least 62 bytes.
VQRDocument_Break::VQRDocument_Break(const uint8_t* inLegacyRecord)
{
	// Title (Pascal, 56 bytes), size at 56, style at 58, operations at 59, alignment at 60.
	fText = PascalText(inLegacyRecord, 0, 56);
	fFont.fSize = int16_t(Big16(inLegacyRecord + 56));
	fFont.fStyle = inLegacyRecord[58];
	// The mask keeps bits 1 to 16, so kQRDeviation (32) cannot come from such a record.
	fOperations = inLegacyRecord[59] & 0x1F;
	fFont.fAlignment = int16_t(Big16(inLegacyRecord + 60));
}

// Reads fixed offsets without a length check; the last is byte 191, so the record must hold at
// least 192 bytes.
void VQRDocument_Column::InitFromLegacyRecord(const uint8_t* inRecord, int32_t inMasterTable)
{
	fTitle = PascalText(inRecord, 0, 62);
	fFormat = PascalText(inRecord, 62, 52);
	fAutoWidth = inRecord[115] != 0;
	fTitleFont.fSize = int16_t(Big16(inRecord + 160));
	fTitleFont.fAlignment = int16_t(Big16(inRecord + 162));
	fTitleFont.fStyle = inRecord[166];
	fFixedWidth = int16_t(Big16(inRecord + 172));
	// Nothing is measured while loading; -1 leaves that to the first GetWidth.
	fEffectiveWidth = fAutoWidth ? -1 : fFixedWidth;
	fDetailFont.fStyle = inRecord[174];
	fRepeatValues = inRecord[190] != 0;
	fHidden = inRecord[191] != 0;
	// Byte 114 says whether the column shows a field. If it is 0, the table and field numbers are
	// ignored and no source is created.
	if (inRecord[114] != 0) {
		const int32_t table = int16_t(Big16(inRecord + 152));
		fDataRef = std::make_unique<VQRDocument_FieldRef>(fDocument, int16_t(table == 0 ? inMasterTable : table), int16_t(Big16(inRecord + 154)), int16_t(Big16(inRecord + 156)));
	}
}

uint8_t VQRDocument_Column::GetBreakOperations(int32_t inBreak) const
{
	const VQRDocument_Break* cell = GetBreak(inBreak);
	return cell ? cell->fOperations : uint8_t(0);
}

void VQRDocument_Column::SetBreakOperations(int32_t inBreak, uint8_t inOperations)
{
	if (VQRDocument_Break* cell = GetBreak(inBreak))
		cell->fOperations = inOperations;
}

std::string VQRDocument_Column::GetBreakText(int32_t inBreak) const
{
	const VQRDocument_Break* cell = GetBreak(inBreak);
	return cell ? cell->fText : std::string();
}

void VQRDocument_Column::SetBreakText(int32_t inBreak, const std::string& inText)
{
	if (VQRDocument_Break* cell = GetBreak(inBreak))
		cell->fText = inText;
}

// Returns false without touching outFont when the row does not exist.
bool VQRDocument_Column::GetBreakFont(VQRFontInfo& outFont, int32_t inBreak) const
{
	const VQRDocument_Break* cell = GetBreak(inBreak);
	if (cell)
		outFont = cell->fFont;
	return cell != nullptr;
}

void VQRDocument_Column::SetBreakFont(const VQRFontInfo& inFont, int32_t inBreak)
{
	if (VQRDocument_Break* cell = GetBreak(inBreak))
		cell->fFont = inFont;
}

int32_t VQRDocument_Column::ReadBreakCell(CIFF_File& ioFile)
{
	auto cell = std::make_unique<VQRDocument_Break>();
	const int32_t err = cell->Read(ioFile);
	// The cell is appended before the error is returned, so a failed read still adds a cell,
	// perhaps partly filled.
	fBreaks.push_back(std::move(cell));
	return err;
}

void VQRDocument_Column::LoadSubrecordValue(int32_t inSubrecord)
{
	VQRValue value;
	// Without a subrecord value the column keeps its current and previous values and its changed
	// flag.
	if (!fDataRef || !fDataRef->GetSubrecordValue(inSubrecord, value))
		return;
	fPrevious = std::move(fCurrent);
	fCurrent = std::move(value);
	// Without a previous value this counts as unchanged, whereas LoadValue reports a first value
	// as changed.
	fValueChanged = fPrevious && !(*fCurrent == *fPrevious);
}

// Acts only if the column's kind matches the flag: with true just subtable fields are added, with
// false just the other sources. A caller that makes both calls for a row thus adds each column in
// one of them.
void VQRDocument_Column::AccumulateValue(int32_t inBreak, bool inSubtableOnly)
{
	VQRDocument_Break* cell = GetBreak(inBreak);
	if (!cell || !fDataRef || fDataRef->IsSubtableField() != inSubtableOnly)
		return;
	// An ordinary column passes null when it has no value, so the record still counts in fCount. A
	// subtable column without a value adds nothing.
	if (fCurrent || !inSubtableOnly)
		cell->Accumulate(fCurrent ? &*fCurrent : nullptr);
}

void VQRDocument_Column::ComputeBreakValues(int32_t, int32_t inBreak, const std::string& inLabel, std::vector<VQRValue>& outValues) const
{
	outValues.clear();
	const VQRDocument_Break* cell = GetBreak(inBreak);
	if (!cell)
		return;
	const uint8_t kind = GetValueKind();
	if (cell->fText.empty()) {
		// Tries the bits 1, 2, 4, 8, 16 and 32 in printing order; the next shift gives 64 and ends
		// the loop. Operations 17 give the sum, then the count. An operation without a result is
		// skipped, so there can be fewer values than bits set.
		for (uint8_t operation = kQRSum; operation <= kQRDeviation && operation != 0; operation = uint8_t(operation << 1))
			if (cell->fOperations & operation)
				if (auto result = cell->fAccumulator.Result(operation, kind))
					outValues.push_back(*result);
		return;
	}
	const std::string& text = cell->fText;
	const std::string format = GetFormat(inBreak, false);
	std::string out;
	// Expands the placeholders: # stands for the label, ## with an operation letter for that
	// result, and ## with a number for a column's value. "Total #" with the label Paris becomes
	// "Total Paris".
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] != '#') {
			out += text[i];
			continue;
		}
		// A # that is not doubled, or has fewer than two characters after it, is replaced by the
		// label.
		if (i + 2 >= text.size() || text[i + 1] != '#') {
			out += inLabel;
			continue;
		}
		const char letter = char(std::toupper(uint8_t(text[i + 2])));
		// The letter's position is the operation's bit number: S is 0 and gives kQRSum (1), X is 3
		// and gives kQRMaximum (8). The order must therefore match the constants.
		static const std::string kLetters = "SANXCD";
		const size_t operation = kLetters.find(letter);
		if (operation != std::string::npos) {
			// The count is printed without the column's format, which applies to its values. An
			// operation without a result prints nothing, but its placeholder is still consumed.
			if (const auto result = cell->fAccumulator.Result(uint8_t(1u << operation), kind))
				out += letter == 'C' ? FormatQRValue(*result, {}) : FormatQRValue(*result, format);
			i += 2;
		} else if (text[i + 2] >= '1' && text[i + 2] <= '9') {
			size_t end = i + 2;
			int32_t number = 0;
			// The limit stops the number after at most six digits, so it cannot overflow; further
			// digits remain as plain text.
			while (end < text.size() && std::isdigit(uint8_t(text[end])) && number < 100000)
				number = number * 10 + (text[end++] - '0');
			// Columns are numbered from 1 in the text and from 0 in the document. If there is no
			// such column, the two signs are printed and the digits follow as ordinary characters.
			const VQRDocument_Column* other = fDocument ? fDocument->GetColumn(number - 1) : nullptr;
			if (!other) {
				out += "##";
				++i;
				continue;
			}
			// Prints the value from before the latest load, not the current one, in the other
			// column's own format. If there is none, nothing is printed.
			if (other->fPrevious)
				out += FormatQRValue(*other->fPrevious, other->GetFormat(inBreak, false));
			// Stops on the last digit, since the loop's own increment moves past it.
			i = end - 1;
		} else {
			out += "##";
			++i;
		}
	}
	outValues.push_back(VQRValue::Text(out));
}

int32_t VQRDocument_Column::Read(CIFF_File& ioFile)
{
	const int32_t result = ReadGroup(ioFile, false, [&](int32_t inID) {
		int32_t err = 0;
		if (inID == kIFF_FORM) {
			// Every nested group arrives under the same ID, so its type decides; groups other than
			// break cells are passed over.
			if (ioFile.GetCurrentContext()->fGroupType != kBrek)
				return 0;
			// Limits the number of break rows a file can create; one more makes the whole read
			// fail.
			if (CountBreaks() >= kQRMaxCount)
				return int32_t(kIFFBadIFF);
			err = ReadBreakCell(ioFile);
		} else if (inID == kTfon)
			err = fTitleFont.Read(ioFile);
		else if (inID == kLfon)
			err = fDetailFont.Read(ioFile);
		else if (inID == kTBrd)
			err = ReadBorders(ioFile, fTitleBorders);
		else if (inID == kBrdr)
			err = ReadBorders(ioFile, fDetailBorders);
		else if (inID == kFild || inID == kFrml) {
			std::unique_ptr<VQRDocument_DataRef> ref;
			if (inID == kFild)
				ref = std::make_unique<VQRDocument_FieldRef>(fDocument);
			else
				ref = std::make_unique<VQRDocument_Formula>(fDocument);
			err = ref->Read(ioFile);
			fDataRef = std::move(ref);
		} else if (inID == kInfo) {
			// Same byte order as in Write: automatic width, kept, repeat, hidden.
			uint8_t bytes[4] = {};
			if ((err = ioFile.ReadWords(&fFixedWidth, 2)) == 0)
				err = ioFile.ReadBytes(bytes, 4);
			fAutoWidth = bytes[0];
			fKept = bytes[1];
			fRepeatValues = bytes[2];
			fHidden = bytes[3];
			if (err == 0)
				err = ReadString(ioFile, fTitle);
			if (err == 0)
				err = ReadString(ioFile, fFormat);
			if (err == 0)
				err = ReadByteIfLeft(ioFile, fTitleRowHidden);
			if (err == 0)
				err = ReadByteIfLeft(ioFile, fDetailRowHidden);
		}
		return err;
	});
	// Set after all chunks, because fonts and break cells that affect an automatic width may
	// follow the info chunk.
	fEffectiveWidth = fAutoWidth ? -1 : fFixedWidth;
	return result;
}

int32_t VQRDocument_Column::Write(CIFF_File& ioFile) const
{
	IFFContext group;
	int32_t err = ioFile.StartGroup(kIFF_FORM, IFFSizeUnknown, kCol, group);
	if (err == 0)
		err = fTitleFont.Write(ioFile, kTfon);
	if (err == 0)
		err = fDetailFont.Write(ioFile, kLfon);
	if (err == 0)
		err = ioFile.BeginChunk(kInfo, IFFSizeUnknown);
	if (err == 0)
		err = ioFile.WriteShort(fFixedWidth);
	for (const uint8_t byte : { fAutoWidth, fKept, fRepeatValues, fHidden })
		if (err == 0)
			err = ioFile.WriteByte(byte);
	if (err == 0)
		err = ioFile.WriteString(ulmo::VString(fTitle));
	if (err == 0)
		err = ioFile.WriteString(ulmo::VString(fFormat));
	// These flags come last in the chunk because Read treats them as optional there.
	for (const uint8_t byte : { fTitleRowHidden, fDetailRowHidden })
		if (err == 0)
			err = ioFile.WriteByte(byte);
	if (err == 0)
		err = ioFile.EndChunk();
	for (const auto& cell : fBreaks)
		if (err == 0)
			err = cell->Write(ioFile);
	// A column without a source writes no chunk for it, so a newly created column that reads the
	// group back has none either.
	if (err == 0 && fDataRef)
		err = fDataRef->Write(ioFile);
	if (err == 0)
		err = WriteBorders(ioFile, kTBrd, fTitleBorders);
	if (err == 0)
		err = WriteBorders(ioFile, kBrdr, fDetailBorders);
	return err == 0 ? ioFile.EndGroup() : err;
}

int32_t MeasureQRText(const VQRFontInfo& inFont, const std::string& inText)
{
	// With a painter the text is really measured, and the painter is left with this font applied.
	if (ulmo::VGraphicContext* painter = GetComputingPainter()) {
		inFont.ApplyToPainter(*painter);
		int32_t width = 0, height = 0;
		MeasureTextBlock(*painter, ulmo::VString(inText), width, height);
		return width;
	}
	// Without a painter: the average advance of a proportional sans font, 0.55 em per
	// character, 0.6 em bold.
	const double em = inFont.fSize > 0 ? inFont.fSize : 12;
	const double advance = (inFont.fStyle & 1) ? 0.6 : 0.55;
	size_t widest = 0, line = 0;
	for (const char c : inText) {
		if (c == '\r' || c == '\n') {
			line = 0;
			continue;
		}
		// Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
		// skipped. Only the longest line matters, as a line break restarts the count.
		if ((uint8_t(c) & 0xC0) != 0x80)
			widest = std::max(widest, ++line);
	}
	// Rounds up so that the estimate is not cut short: 7 characters at size 12 give 46.2 and so
	// 47, in bold 50.4 and so 51.
	return int32_t(std::ceil(double(widest) * em * advance));
}

// Items count from 1. A number outside the list, or a kind without a list, gives an empty text.
std::string PredefinedQRFormat(uint8_t inKind, int32_t inItem)
{
	int32_t count = 0, list = 0;
	const char* const* texts = FormatList(inKind, count, &list);
	return texts && inItem >= 1 && inItem <= count ? ListItem(list, inItem, texts[inItem - 1]) : std::string();
}

int32_t CountPredefinedQRFormats(uint8_t inKind)
{
	int32_t count = 0;
	FormatList(inKind, count);
	return count;
}
