#include "printing/quickreport/VQROutput.h"

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRDrawing.h"

#include "runtime/formats/DateTimeText.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace ulmo;

namespace {

constexpr int32_t kHeaderRowKind = -1000;
// Line kinds 1 to 4 and their widths in points; other kinds draw nothing.
constexpr double kLineWidths[] = { 0, 0.25, 0.5, 1, 2 };
constexpr size_t kPageRectOffset = 8;
constexpr size_t kPaperRectOffset = 16;

enum : int32_t { kBorderLeft = 0, kBorderInnerVertical = 1, kBorderRight = 2, kBorderTop = 3, kBorderInnerHorizontal = 4, kBorderBottom = 5 };

// Every occurrence of the code replaced by the text.
void ReplaceAll(std::string& ioText, const std::string& inCode, const std::string& inBy)
{
	for (size_t at = ioText.find(inCode); at != std::string::npos; at = ioText.find(inCode, at + inBy.size()))
		ioText.replace(at, inCode.size(), inBy);
}

std::string PascalText(const uBYTE* inPascal)
{
	return std::string(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

// A band's text with "#d" the date, "#h" the time of day and "#p" the page number.
std::string ExpandBandText(std::string inText, int32_t inPage)
{
	const std::time_t now = std::time(nullptr);
	std::tm local {};
	(void)localtime_r(&now, &local);
	uBYTE date[256] = {}, time[256] = {};
	FormatDateToPascal(DateFields { sWORD(local.tm_mday), sWORD(local.tm_mon + 1), sWORD(local.tm_year + 1900) }, date, 3);
	FormatTimeToPascal(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, time, 11);
	ReplaceAll(inText, "#d", PascalText(date));
	ReplaceAll(inText, "#h", PascalText(time));
	ReplaceAll(inText, "#p", std::to_string(inPage));
	return inText;
}


// The text's lines as the box breaks them (the breaks the cells are measured with), each drawn
// aligned (0 left, 1 centre, 2 right) from the box's top in the context's font, underlined for
// a font of that style.
void DrawAlignedText(VGraphicContext& ioContext, const VRect& inBox, const std::string& inText, int16_t inAlignment, bool inUnderline)
{
	const VString text(inText);
	const std::vector<VString> lines = ioContext.GetStyledTextBoxLines(text, inBox.GetWidth());
	std::vector<VRect> bounds;
	for (const VString& line : lines) {
		VRect bound;
		ioContext.GetStyledTextBoxBounds(line.IsEmpty() ? VString(" ") : line, VRect { 0, 0, 1e6, 1e6 }, VGraphicContext::kStyledTextSingleLine, bound);
		bounds.push_back(bound);
	}
	double y = inBox.fTop;
	for (size_t i = 0; i < lines.size(); ++i) {
		const double width = bounds[i].GetWidth();
		const double x = inAlignment == kQRAlignRight ? inBox.fRight - width : inAlignment == kQRAlignCenter ? inBox.fLeft + (inBox.GetWidth() - width) / 2 : inBox.fLeft;
		ioContext.DrawStyledText(lines[i], VRect::FromSize(x, y, width + 1, bounds[i].GetHeight()), VGraphicContext::kStyledTextSingleLine);
		if (inUnderline && !lines[i].IsEmpty())
			DrawTextUnderline(ioContext, x, y, width);
		y += bounds[i].GetHeight();
	}
}


// The band's picture in the area: left, centred or right by the placement, at the area's top
// for the header and its bottom for the footer, at its natural size.
void DrawBandPicture(VGraphicContext& ioContext, const VQRHeaderFooter& inBand, const VRect& inArea, bool inHeader)
{
	if (inBand.fPicture.empty())
		return;
	// A picture that does not decode prints nothing and leaves no error behind.
	StErrorContextInstaller quiet(false);
	VPicture picture;
	picture.EncapsulateBlob(inBand.fPicture.data(), inBand.fPicture.size());
	// Any placement other than left or right is centred.
	const int32_t placement = inBand.fPictureAlignment == 0 || inBand.fPictureAlignment == 2 ? inBand.fPictureAlignment : 1;
	DrawPictureInRect(ioContext, picture, placement, inHeader ? 0 : 2, inArea);
}

// The page (printable) and paper rectangles of the current print record (top, left, bottom,
// right); unchanged without a record.
void ReadPageGeometry(int16_t (&ioPage)[4], int16_t (&ioPaper)[4])
{
	MemHandle record = GetCurrentPrintRecord();
	if (!record || GetMemHandleSize(record) < int32_t(kPrintRecordSize))
		return;
	const uBYTE* bytes = reinterpret_cast<const uBYTE*>(*record);
	for (size_t side = 0; side < 4; ++side) {
		ioPage[side] = ReadPrintRecordWord(bytes, kPageRectOffset + 2 * side);
		ioPaper[side] = ReadPrintRecordWord(bytes, kPaperRectOffset + 2 * side);
	}
}

// The report area: inside the page by the margins (left, top, right, bottom), or, when one
// margin is negative, at distances from the paper's edges.
VQROutput_Printer::PageRect ComputeReportArea(const int16_t (&inMargins)[4], const int16_t (&inPage)[4], const int16_t (&inPaper)[4])
{
	if (std::any_of(inMargins, inMargins + 4, [](int16_t inMargin) { return inMargin < 0; }))
		return { inPaper[1] - inMargins[0], inPaper[0] - inMargins[1], inMargins[0] + (inPaper[3] - inPaper[1]) + inMargins[2], inMargins[1] + (inPaper[2] - inPaper[0]) + inMargins[3] };
	return { inPage[1] + inMargins[0], inPage[0] + inMargins[1], (inPage[3] - inPage[1]) - inMargins[0] - inMargins[2], (inPage[2] - inPage[0]) - inMargins[1] - inMargins[3] };
}

// A cell's background; white ones are the paper's own colour and left as they are (the rows
// are drawn down the page, nothing is under a cell).
void FillCell(VGraphicContext& ioContext, const VRect& inRect, int32_t inColor)
{
	if (inColor == kQRWhite || inColor == -1)
		return;
	ioContext.SetFillColor(QRColor(inColor));
	ioContext.FillRect(inRect);
}

// The picture of a cell value and its natural size; false when its bytes do not decode (no
// error is left behind).
bool DecodeCellPicture(const VQRValue& inValue, VPicture& outPicture, double& outWidth, double& outHeight)
{
	if (inValue.fKind != kQRKindPicture || inValue.fText.empty())
		return false;
	StErrorContextInstaller quiet(false);
	outPicture.EncapsulateBlob(inValue.fText.data(), inValue.fText.size());
	return outPicture.GetNaturalSize(outWidth, outHeight) && outWidth > 0 && outHeight > 0;
}

// Where a picture goes in the box by the picture format of its column: 1 centred at its size,
// 2 scaled to the box, 5 and 6 shrunk to fit keeping its proportions at the top left or
// centred, any other at its size at the top left.
VRect PlacePicture(int32_t inFormat, double inWidth, double inHeight, const VRect& inBox)
{
	double width = inWidth, height = inHeight;
	if (inFormat == 2)
		return inBox;
	if ((inFormat == 5 || inFormat == 6) && (width > inBox.GetWidth() || height > inBox.GetHeight())) {
		const double scale = std::min(inBox.GetWidth() / width, inBox.GetHeight() / height);
		width *= scale;
		height *= scale;
	}
	if (inFormat == 1 || inFormat == 6)
		return VRect::FromSize(inBox.fLeft + (inBox.GetWidth() - width) / 2, inBox.fTop + (inBox.GetHeight() - height) / 2, width, height);
	return VRect::FromSize(inBox.fLeft, inBox.fTop, width, height);
}

} // namespace

// --- Print session

// The printer and the print document of one report run, and the page geometry of the current
// print record in the coordinates the pages are drawn in.
class CReportPrintSession {
public:
	explicit CReportPrintSession(VQzPrintManager_Legacy& ioManager)
		: fManager(ioManager)
	{
		// A page left open by an earlier print-out of the process is closed first.
		if (!fManager.IsJobHeld() && !fManager.IsPageClosed() && fManager.IsOpenForCurrentProcess()) {
			fManager.EndPage();
			fManager.ClosePrintDocument();
			fManager.ClosePrinter();
		}
		fManager.OpenPrinter();
		ComputePageGeometry();
	}
	~CReportPrintSession()
	{
		if (fStarted)
			EndDocument();
		fManager.ClosePrinter();
	}

	bool StartDocument(const std::string& inName)
	{
		if (!inName.empty() && !fManager.IsJobHeld())
			fManager.SetDocumentName(VString(inName));
		if (!fManager.BeginPage() || fManager.GetPrintError() != 0)
			return false;
		fStarted = true;
		ComputePageGeometry();
		return true;
	}
	void EndDocument()
	{
		if (fStarted)
			fManager.EndPage();
		fStarted = false;
		fManager.ClosePrintDocument();
		fManager.EndPrintProgress();
	}
	bool NextPage()
	{
		if (fStarted)
			fManager.EndPage();
		fStarted = false;
		if (!fManager.BeginPage() || fManager.GetPrintError() != 0) {
			fManager.EndPage();
			return false;
		}
		fStarted = true;
		fManager.SetUsedHeight(0);
		return true;
	}
	VGraphicContext* GetContext() const { return fStarted ? fManager.GetGraphicContext() : nullptr; }
	// The print dialog on the current print record; whether it was accepted.
	bool PrintJobDialog() { return fManager.DoPrintJobDialog(true); }

	// Page (printable) and paper rectangles: top, left, bottom, right.
	int16_t fPage[4] = { 0, 0, 792, 612 };
	int16_t fPaper[4] = { 0, 0, 792, 612 };

private:
	void ComputePageGeometry() { ReadPageGeometry(fPage, fPaper); }

	VQzPrintManager_Legacy& fManager;
	bool fStarted = false;
};

// --- Printer output

std::unique_ptr<VQROutput> VQROutput_Printer::Settings::CreateOutput(VQRDocument& ioDocument)
{
	return std::make_unique<VQROutput_Printer>(*this, ioDocument);
}

VQROutput_Printer::VQROutput_Printer(Settings& ioSettings, VQRDocument& ioDocument)
	: VQROutput(ioDocument)
	, fSettings(ioSettings)
{
}

VQROutput_Printer::~VQROutput_Printer()
{
	fSession.reset();
}

void VQROutput_Printer::EnsurePrintSession()
{
	if (!fSession)
		fSession = std::make_unique<CReportPrintSession>(GetLegacyPrintManager());
	++fSessionUsers;
}

void VQROutput_Printer::ReleasePrintSession()
{
	if (fSessionUsers > 0 && --fSessionUsers == 0)
		fSession.reset();
}

VGraphicContext* VQROutput_Printer::Context() const
{
	return fSession && fPageOpen ? fSession->GetContext() : nullptr;
}

bool VQROutput_Printer::WouldOverflow(int32_t inHeight)
{
	return fY + inHeight > fAreaTop + fAreaHeight;
}

bool VQROutput_Printer::Open()
{
	if (fSession)
		Close();
	EnsurePrintSession();
	// The print dialog, unless the document asks for none or its destination was given "*":
	// a cancel prints nothing. What it chose is in the current print record from then on.
	if (fDocument.fInteractive != 0 && (fSettings.fFlags & kQRPrintWithoutDialogs) == 0 && !fSession->PrintJobDialog()) {
		fSession.reset();
		fSessionUsers = 0;
		return false;
	}
	const std::string name = fDocument.GetDatabase() ? fDocument.GetDatabase()->TableName(fDocument.GetMasterTable()) : std::string();
	if (!fSession->StartDocument(name)) {
		fSession.reset();
		fSessionUsers = 0;
		return false;
	}
	const PageRect area = ComputeReportArea(fDocument.fMargins, fSession->fPage, fSession->fPaper);
	fAreaLeft = area.fLeft;
	fAreaTop = area.fTop;
	fAreaWidth = area.fWidth;
	fAreaHeight = area.fHeight;
	fLastPage = 0;
	if (MemHandle record = GetCurrentPrintRecord(); record && GetMemHandleSize(record) >= int32_t(kPrintRecordSize))
		fLastPage = ReadPrintRecordWord(reinterpret_cast<const uBYTE*>(*record), kPrintRecordLastPage);
	fPageNumber = 0;
	return true;
}

void VQROutput_Printer::GetPageRectsOld(PageRect& outPaper, PageRect& outArea) const
{
	int16_t page[4] = { 0, 0, 792, 612 }, paper[4] = { 0, 0, 792, 612 };
	ReadPageGeometry(page, paper);
	outPaper = { 0, 0, paper[3] - paper[1], paper[2] - paper[0] };
	outArea = ComputeReportArea(fDocument.fMargins, page, paper);
	// The paper's own coordinates start at its top left.
	outArea.fLeft -= paper[1];
	outArea.fTop -= paper[0];
}

void VQROutput_Printer::GetPageRects(VRect& outPaper, VRect& outArea) const
{
	PageRect paper, area;
	GetPageRectsOld(paper, area);
	outPaper = VRect::FromSize(paper.fLeft, paper.fTop, paper.fWidth, paper.fHeight);
	outArea = VRect::FromSize(area.fLeft, area.fTop, area.fWidth, area.fHeight);
}

bool VQROutput_Printer::DoPageSetup()
{
	// The page setup edits the current print record; no printer is opened for it.
	return GetLegacyPrintManager().DoPageSetupDialog();
}

void VQROutput_Printer::Close()
{
	if (fSession)
		fSession->EndDocument();
	ReleasePrintSession();
}

bool VQROutput_Printer::BeginPage()
{
	// The page range ends the run.
	if (fPageNumber > 0 && fLastPage > 0 && fLastPage != kPrintRecordNoLastPage && fPageNumber >= fLastPage)
		return false;
	fPageOpen = true;
	++fPageNumber;
	if (fPageNumber > 1 && (!fSession || !fSession->NextPage())) {
		fPageOpen = false;
		return false;
	}
	fY = fAreaTop;
	GetLegacyPrintManager().SetUsedHeight(fY);
	DrawBand(true);
	DrawBand(false);
	fRowsOnPage = 0;
	return true;
}

void VQROutput_Printer::EndPage()
{
	for (const BorderRecord& record : fBorderRecords)
		DrawLine(record.fBorders.fLines[kBorderBottom], record.fLeft, record.fBottom, record.fRight, record.fBottom);
	fBorderRecords.clear();
	fPageOpen = false;
}

void VQROutput_Printer::DrawBand(bool inHeader)
{
	const VQRHeaderFooter& band = fDocument.HeaderFooter(inHeader);
	if (band.fHeight <= 0)
		return;
	const int32_t top = inHeader ? fY : fAreaTop + fAreaHeight - band.fHeight;
	if (inHeader) {
		fY += band.fHeight;
		GetLegacyPrintManager().SetUsedHeight(fY);
	}
	if (VGraphicContext* context = Context())
		DrawPageBand(*context, band, VRect::FromSize(fAreaLeft, top, fAreaWidth, band.fHeight), inHeader, fPageNumber);
}

void VQROutput_Printer::DrawPageBand(VGraphicContext& ioContext, const VQRHeaderFooter& inBand, const VRect& inArea, bool inHeader, int32_t inPage)
{
	ioContext.SaveState();
	ioContext.ClipRect(inArea);
	DrawBandPicture(ioContext, inBand, inArea, inHeader);
	inBand.fFont.ApplyToPainter(ioContext);
	for (int16_t part = 0; part < 3; ++part)
		if (!inBand.fTexts[part].empty())
			DrawTextInRect(ioContext, VString(inPage > 0 ? ExpandBandText(inBand.fTexts[part], inPage) : inBand.fTexts[part]), part, inHeader ? 0 : 2, inArea, (inBand.fFont.fStyle & kQRStyleUnderline) != 0);
	ioContext.RestoreState();
}

void VQROutput_Printer::DrawLine(const VQRBorderLine& inLine, double inX1, double inY1, double inX2, double inY2)
{
	VGraphicContext* context = Context();
	if (!context || inLine.fKind < 1 || inLine.fKind > 4)
		return;
	const double width = kLineWidths[inLine.fKind];
	// Centred on the edge and reaching half its width past both ends.
	const bool horizontal = inY1 == inY2;
	context->SetLineColor(QRColor(inLine.fColor));
	context->SetLineWidth(width);
	context->DrawLine(VPoint { inX1 - (horizontal ? width / 2 : 0), inY1 - (horizontal ? 0 : width / 2) }, VPoint { inX2 + (horizontal ? width / 2 : 0), inY2 + (horizontal ? 0 : width / 2) });
}

VQRFontInfo VQROutput_Printer::CellFont(const VQRDocument_Column* inColumn, int32_t inRowKind) const
{
	VQRFontInfo font;
	if (inRowKind < 0 && inColumn)
		font = inColumn->fTitleFont;
	else
		(void)fDocument.GetCellFont(font, fDocument.FindColumn(inColumn), inRowKind);
	return font;
}

void VQROutput_Printer::MeasureReportText(const VQRFontInfo& inFont, const std::string& inText, int32_t inWidth, int32_t& outWidth, int32_t& outHeight)
{
	outWidth = outHeight = 0;
	// Cells of a column measure in the same few fonts record after record.
	thread_local VQRFontInfo sLastInfo;
	thread_local VFont sLastFont = sLastInfo.MakeFont();
	if (!(inFont == sLastInfo)) {
		sLastInfo = inFont;
		sLastFont = inFont.MakeFont();
	}
	const VFont& font = sLastFont;
	// A text of one line that fits is measured as laid out once.
	if (inText.find_first_of("\r\n") == std::string::npos) {
		std::string line = inText;
		while (!line.empty() && line.back() == ' ')
			line.pop_back();
		const VTextMetrics metrics = font.MeasureText(VString(line.empty() ? std::string(" ") : line));
		if (inWidth <= 0 || metrics.fWidth <= inWidth) {
			outWidth = line.empty() ? 0 : int32_t(std::ceil(metrics.fWidth));
			outHeight = int32_t(std::ceil(metrics.fHeight));
			return;
		}
	}
	const std::vector<VString> lines = VGraphicContext::GetStyledTextBoxLines(font, VString(inText), inWidth > 0 ? inWidth : 1e6);
	VGraphicContext* measurer = GetComputingPainter();
	if (!measurer)
		return;
	measurer->SetFont(font);
	for (const VString& line : lines) {
		VRect bound;
		measurer->GetStyledTextBoxBounds(line.IsEmpty() ? VString(" ") : line, VRect { 0, 0, 1e6, 1e6 }, VGraphicContext::kStyledTextSingleLine, bound);
		outWidth = std::max(outWidth, int32_t(std::ceil(line.IsEmpty() ? 0 : bound.GetWidth())));
		outHeight += int32_t(std::ceil(bound.GetHeight()));
	}
}

void VQROutput_Printer::TitleCell(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, bool inFirst, bool inLast)
{
	if (!inColumn)
		return;
	const VQRFontInfo font = CellFont(inColumn, inRowKind);
	const std::string text = inValue ? FormatQRValue(*inValue, TitleFormat(inColumn, inRowKind)) : std::string();
	int32_t width = 0, height = 0;
	MeasureReportText(font, text, 0, width, height);
	const int32_t cellHeight = std::max<int32_t>(height + 3, inColumn->fTitleRowHeight);
	const VRect cell = VRect::FromSize(fAreaLeft + inColumn->fX, fY, inColumn->GetWidth(), cellHeight);
	if (VGraphicContext* context = Context(); context && inValue) {
		context->SaveState();
		FillCell(*context, cell, font.fBackColor);
		context->ClipRect(cell);
		context->SetFont(font.MakeFont());
		context->SetTextColor(QRColor(font.fTextColor));
		DrawAlignedText(*context, VRect::FromSize(cell.fLeft + 2, cell.fTop + 2, cell.GetWidth() - 4, cell.GetHeight() - 3), text, MapAlignment(font.fAlignment == 0 ? 10 : font.fAlignment), (font.fStyle & kQRStyleUnderline) != 0);
		context->RestoreState();
	}
	fHeaderRowHeight = int16_t(std::max<int32_t>(fHeaderRowHeight, cellHeight));
	const bool cross = fDocument.GetReportKind() == kQRCrossTable;
	if (cross && fDocument.FindColumn(inColumn) == 0)
		return;
	VQRCellBorders borders;
	(void)inColumn->GetBorders(int16_t(cross ? 1 : kQRTitleRow), borders);
	if (!inFirst)
		borders.fLines[kBorderLeft] = borders.fLines[kBorderInnerVertical];
	if (!inLast)
		borders.fLines[kBorderRight] = VQRBorderLine {};
	DrawLine(borders.fLines[kBorderTop], cell.fLeft, cell.fTop, cell.fRight, cell.fTop);
	DrawLine(borders.fLines[kBorderBottom], cell.fLeft, cell.fBottom, cell.fRight, cell.fBottom);
	DrawLine(borders.fLines[kBorderLeft], cell.fLeft, cell.fTop, cell.fLeft, cell.fBottom);
	DrawLine(borders.fLines[kBorderRight], cell.fRight, cell.fTop, cell.fRight, cell.fBottom);
}

// A cross table's column titles are values of its first column, in its format.
std::string VQROutput_Printer::TitleFormat(const VQRDocument_Column* inColumn, int32_t inRowKind) const
{
	if (fDocument.GetReportKind() != kQRCrossTable || fDocument.FindColumn(inColumn) != 1)
		return {};
	return fDocument.GetColumn(0)->GetFormat(inRowKind - 2, false);
}

void VQROutput_Printer::MeasureTitle(const VQRValue* inValue, VQRDocument_Column* inColumn, int32_t inRowKind, int32_t& outWidth, int32_t& outHeight)
{
	outWidth = outHeight = 0;
	if (!inColumn)
		return;
	MeasureReportText(CellFont(inColumn, inRowKind), inValue ? FormatQRValue(*inValue, TitleFormat(inColumn, inRowKind)) : std::string(), 0, outWidth, outHeight);
	outWidth += 4;
	outHeight += 3;
}

void VQROutput_Printer::MeasureCell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inRepeated, int32_t inWidth, int32_t& outWidth, int32_t& outHeight)
{
	outWidth = inWidth;
	outHeight = 0;
	if (!inColumn || inValues.empty() || (inRepeated && fRowsOnPage > 0))
		return;
	VQRCellBuffer cell;
	cell.fColumn = inColumn;
	cell.fRowKind = inRowKind;
	const VQRFontInfo font = CellFont(inColumn, inRowKind);
	const int32_t inner = inWidth > 0 ? std::max(inWidth - 4, 0) : 0;
	int32_t height = 0;
	for (const VQRValue& value : inValues) {
		VPicture picture;
		double pictureWidth = 0, pictureHeight = 0;
		if (DecodeCellPicture(value, picture, pictureWidth, pictureHeight)) {
			const int32_t format = PictureFormat(cell);
			if ((format == 5 || format == 6) && inner > 0 && inner < pictureWidth)
				pictureHeight = pictureHeight * inner / pictureWidth;
			else
				outWidth = std::max(outWidth, int32_t(std::ceil(pictureWidth)) + 4);
			height += int32_t(std::ceil(pictureHeight));
			continue;
		}
		int32_t width = 0, textHeight = 0;
		MeasureReportText(font, CellText(cell, value), inner, width, textHeight);
		outWidth = std::max(outWidth, width + 4);
		height += textHeight;
	}
	outHeight = height + 3;
}

void VQROutput_Printer::EndHeader()
{
	fY += fHeaderRowHeight;
	fRowKind = kHeaderRowKind;
}

void VQROutput_Printer::BeginRow(int32_t inRowKind)
{
	fRowCells.clear();
	fSameKind = inRowKind == fRowKind;
	fRowKind = inRowKind;
	fRowHeight = 0;
	fRowSpacing = 0;
	if (fDocument.GetReportKind() != kQRCrossTable && inRowKind - 1 >= 1 && inRowKind - 1 <= fDocument.CountSortEntries())
		fRowSpacing = fDocument.GetBreakSpacing(int16_t(inRowKind - 1));
}

void VQROutput_Printer::Cell(const std::vector<VQRValue>& inValues, VQRDocument_Column* inColumn, int32_t inRowKind, bool inSuppress)
{
	if (!inColumn)
		return;
	VQRCellBuffer cell;
	cell.fValues = inValues;
	cell.fColumn = inColumn;
	cell.fRowKind = inRowKind;
	cell.fX = inColumn->fX;
	cell.fWidth = std::abs(inColumn->GetWidth());
	cell.fRepeated = inSuppress;
	if (fDocument.GetReportKind() == kQRCrossTable) {
		if (!(inRowKind == 2 && fDocument.FindColumn(inColumn) == 0))
			(void)inColumn->GetBorders(int16_t(inRowKind - 1), cell.fBorders);
	} else {
		(void)inColumn->GetBorders(int16_t(inRowKind == 1 ? kQRDetailRow : inRowKind - 1), cell.fBorders);
	}
	fRowHeight = int16_t(std::max<int32_t>(fRowHeight, MeasureCell(cell)));
	fRowCells.push_back(std::move(cell));
}

// The column's format for the row read as a picture format number (0 for none).
int32_t VQROutput_Printer::PictureFormat(const VQRCellBuffer& inCell)
{
	return std::atoi(inCell.fColumn->GetFormat(inCell.fRowKind - 2, false).c_str());
}

// A value of the cell with the column's format for the row; break rows format numbers only. A
// cross table's cells show another column's values: the column titles the first's, the row
// titles the second's, the cells and totals the third's.
std::string VQROutput_Printer::CellText(const VQRCellBuffer& inCell, const VQRValue& inValue) const
{
	if (fDocument.GetReportKind() != kQRCrossTable)
		return FormatQRValue(inValue, inCell.fRowKind > 1 && !inValue.IsNumeric() ? std::string() : inCell.fColumn->GetFormat(inCell.fRowKind - 2, false));
	const int32_t index = fDocument.FindColumn(inCell.fColumn);
	const int32_t kind = inCell.fRowKind;
	std::string format;
	if (index == 1 && kind == 2)
		format = fDocument.GetColumn(0)->GetFormat(1, false);
	else if (index == 0 && kind == 3)
		format = fDocument.GetColumn(1)->GetFormat(1, false);
	else if ((index == 1 || index == 2) && (kind == 3 || kind == 4) && inValue.IsNumeric())
		format = fDocument.GetColumn(2)->GetFormat(kind - 2, false);
	return FormatQRValue(inValue, format);
}

int16_t VQROutput_Printer::CellAlignment(const VQRCellBuffer& inCell) const
{
	const int32_t index = fDocument.FindColumn(inCell.fColumn);
	if (fDocument.GetReportKind() != kQRCrossTable)
		return fDocument.ResolveAlignment(index, inCell.fRowKind);
	const VQRFontInfo font = CellFont(inCell.fColumn, inCell.fRowKind);
	if (font.fAlignment != 0)
		return MapAlignment(font.fAlignment);
	// By the kind of the values the cell shows.
	auto byKind = [&](int32_t inColumn) {
		const VQRDocument_Column* column = fDocument.GetColumn(inColumn);
		return column && column->fDataRef ? AlignmentCodeForKind(column->GetValueKind()) : int16_t(0);
	};
	const int32_t kind = inCell.fRowKind;
	int16_t code = byKind(1);
	if (index == 1 && kind == 2)
		code = byKind(0);
	else if ((index == 2 && kind == 2) || (index == 0 && kind == 4))
		code = 10;
	else if (index == 0 && kind == 3)
		code = byKind(1);
	else if ((index == 1 || index == 2) && (kind == 3 || kind == 4))
		code = byKind(2);
	return MapAlignment(code);
}

int32_t VQROutput_Printer::MeasureCell(const VQRCellBuffer& inCell) const
{
	if (inCell.fValues.empty() || (inCell.fRepeated && fRowsOnPage > 0))
		return 0;
	const VQRFontInfo font = CellFont(inCell.fColumn, inCell.fRowKind);
	const int32_t inner = std::max(inCell.fWidth - 4, 0);
	int32_t height = 0;
	for (const VQRValue& value : inCell.fValues) {
		VPicture picture;
		double pictureWidth = 0, pictureHeight = 0;
		if (DecodeCellPicture(value, picture, pictureWidth, pictureHeight)) {
			// Scaled pictures narrower than the cell take the height of their scaled width.
			const int32_t format = PictureFormat(inCell);
			if ((format == 5 || format == 6) && inner > 0 && inner < pictureWidth)
				pictureHeight = pictureHeight * inner / pictureWidth;
			height += int32_t(std::ceil(pictureHeight));
			continue;
		}
		int32_t width = 0, textHeight = 0;
		MeasureReportText(font, CellText(inCell, value), inner, width, textHeight);
		height += textHeight;
	}
	return height + 3;
}

void VQROutput_Printer::DrawCell(const VQRCellBuffer& inCell)
{
	const VRect rect = VRect::FromSize(fAreaLeft + inCell.fX, fY, inCell.fWidth, fRowHeight);
	const bool hidden = inCell.fRepeated && fRowsOnPage > 0;
	if (VGraphicContext* context = Context()) {
		const VQRFontInfo font = CellFont(inCell.fColumn, inCell.fRowKind);
		// The first row of a page is even: it takes the second colour, when there is one.
		const int32_t fill = fRowsOnPage % 2 == 1 || font.fFrameColor == -1 ? font.fBackColor : font.fFrameColor;
		context->SaveState();
		FillCell(*context, rect, fill);
		if (!hidden && !inCell.fValues.empty()) {
			context->ClipRect(rect);
			context->SetFont(font.MakeFont());
			context->SetTextColor(QRColor(font.fTextColor));
			const int16_t alignment = CellAlignment(inCell);
			const double slot = double(fRowHeight - 3) / double(inCell.fValues.size());
			for (size_t v = 0; v < inCell.fValues.size(); ++v) {
				const VRect slotRect = VRect::FromSize(rect.fLeft + 2, rect.fTop + 2 + slot * double(v), rect.GetWidth() - 4, slot);
				VPicture picture;
				double pictureWidth = 0, pictureHeight = 0;
				if (DecodeCellPicture(inCell.fValues[v], picture, pictureWidth, pictureHeight)) {
					context->SaveState();
					context->ClipRect(slotRect);
					(void)context->DrawPicture(picture, PlacePicture(PictureFormat(inCell), pictureWidth, pictureHeight, slotRect));
					context->RestoreState();
					continue;
				}
				DrawAlignedText(*context, slotRect, CellText(inCell, inCell.fValues[v]), alignment, (font.fStyle & kQRStyleUnderline) != 0);
			}
		}
		context->RestoreState();
	}
}

void VQROutput_Printer::DrawCellLines(const VQRCellBuffer& inCell, size_t inIndex)
{
	const VRect rect = VRect::FromSize(fAreaLeft + inCell.fX, fY, inCell.fWidth, fRowHeight);
	const bool hidden = inCell.fRepeated && fRowsOnPage > 0;
	const VQRCellBorders& lines = inCell.fBorders;
	auto record = std::find_if(fBorderRecords.begin(), fBorderRecords.end(), [&](const BorderRecord& inRecord) { return inRecord.fLeft == int32_t(rect.fLeft); });
	if (!fSameKind) {
		if (record != fBorderRecords.end())
			DrawLine(record->fBorders.fLines[kBorderBottom], record->fLeft, record->fBottom, record->fRight, record->fBottom);
		DrawLine(lines.fLines[kBorderTop], rect.fLeft, rect.fTop, rect.fRight, rect.fTop);
	} else if (record != fBorderRecords.end() && !hidden) {
		DrawLine(lines.fLines[kBorderInnerHorizontal], rect.fLeft, rect.fTop, rect.fRight, rect.fTop);
	}
	const int32_t columnIndex = fDocument.FindColumn(inCell.fColumn);
	if (fDocument.GetReportKind() == kQRCrossTable && columnIndex == 1) {
		DrawLine(lines.fLines[inIndex >= 2 ? kBorderInnerVertical : kBorderLeft], rect.fLeft, rect.fTop, rect.fLeft, rect.fBottom);
		if (inIndex + 1 == fRowCells.size())
			DrawLine(lines.fLines[kBorderRight], rect.fRight, rect.fTop, rect.fRight, rect.fBottom);
	} else {
		if (fDocument.GetReportKind() == kQRCrossTable && columnIndex == 2 && fPreviousCellColumn) {
			VQRCellBorders previous;
			(void)fPreviousCellColumn->GetBorders(int16_t(inCell.fRowKind - 1), previous);
			DrawLine(previous.fLines[kBorderRight], rect.fLeft, rect.fTop, rect.fLeft, rect.fBottom);
		}
		DrawLine(lines.fLines[kBorderLeft], rect.fLeft, rect.fTop, rect.fLeft, rect.fBottom);
		DrawLine(lines.fLines[kBorderRight], rect.fRight, rect.fTop, rect.fRight, rect.fBottom);
	}
	fPreviousCellColumn = inCell.fColumn;
	if (record == fBorderRecords.end())
		fBorderRecords.push_back(BorderRecord { int32_t(rect.fTop), int32_t(rect.fBottom), int32_t(rect.fLeft), int32_t(rect.fRight), lines });
	else {
		record->fBottom = int32_t(rect.fBottom);
		record->fRight = int32_t(rect.fRight);
		record->fBorders = lines;
	}
}

void VQROutput_Printer::AddSpacing(int16_t inSpacing)
{
	fY += inSpacing;
}

void VQROutput_Printer::EndRow()
{
	if (!fPageOpen)
		return;
	// The lines over every cell's fill: a cell's fill would cover half its neighbour's line.
	for (const VQRCellBuffer& cell : fRowCells)
		DrawCell(cell);
	for (size_t i = 0; i < fRowCells.size(); ++i)
		DrawCellLines(fRowCells[i], i);
	fRowCells.clear();
	fY += fRowHeight;
	++fRowsOnPage;
	// A negative spacing is a percentage of the row's height.
	fY += fRowSpacing < 0 ? -fRowSpacing * fRowHeight / 100 : fRowSpacing;
	GetLegacyPrintManager().SetUsedHeight(fY);
}

int16_t VQROutput_Printer::IsStopRequested() const
{
	return GetLegacyPrintManager().GetPrintError();
}

// --- Preview

std::unique_ptr<VQROutput> VQROutput_PrinterPreview::Settings::CreateOutput(VQRDocument& ioDocument)
{
	return std::make_unique<VQROutput_PrinterPreview>(*this, ioDocument);
}

VQROutput_PrinterPreview::VQROutput_PrinterPreview(Settings& ioSettings, VQRDocument& ioDocument)
	: VQROutput_Printer(ioSettings, ioDocument)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (!manager.IsJobHeld()) {
		fSavedPreviewRequested = manager.IsPreviewRequested();
		manager.SetPreviewRequested(true);
		fSwitched = true;
	}
}

VQROutput_PrinterPreview::~VQROutput_PrinterPreview()
{
	if (fSwitched && !GetLegacyPrintManager().IsJobHeld())
		GetLegacyPrintManager().SetPreviewRequested(fSavedPreviewRequested);
}
