/*
 * Runs the header and footer dialog on two working copies, one Band for the header and one for the
 * footer. LoadFromDocument fills both, ShowPart puts the band chosen by fEditingHeader into the
 * dialog's variables, and ReadFields takes the variables back into that band. Events arrive
 * through OnDataChange and OnObjectMouseEvent; most of them change a variable first, then call
 * ReadFields and DrawPreview. Heights are kept in whole points and converted to the chosen unit
 * for display. fEditingHeader must change only between ReadFields and ShowPart, or one band's
 * fields land in the other. Accepting the dialog sends both bands to the controller.
 */
#include "forms/quickreport/VQRDelegate_HeaderFooter.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "printing/quickreport/VQRController.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VPaneEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kNamesList = 852;
// The arrays for left, center and right run in parallel: index 1 means the center text, the center
// popup and its buttons alike, so their order must stay the same.
constexpr const char* kTextVariables[3] = { "vLeft", "vCenter", "vRight" };
constexpr const char* kCodePopups[3] = { "tCodeLeft", "tCodeCenter", "tCodeRight" };
// Indexed by code minus one, so code 2 gives "#H".
constexpr const char* kCodeTexts[3] = { "#P", "#H", "#D" };
// The codes of the buttons "tCode<side>1" to "tCode<side>3": time, date, page number.
constexpr int32_t kButtonCodes[3] = { 2, 3, 1 };
// The index of a button here is the value kept in the band's fPlacement: 0 left, 1 center, 2
// right.
constexpr const char* kPlacementButtons[3] = { "bImgLeft", "bImgCenter", "bImgRight" };
constexpr const char* kFaceBoxes[3] = { "cbFace405", "cbFace406", "cbFace407" };
constexpr uint8_t kFaceBits[3] = { kQRStyleBold, kQRStyleItalic, kQRStyleUnderline };
constexpr const char* kPlainBox = "cbFace404";
constexpr const char* kFonts = "arFont402";
constexpr const char* kSizes = "arSize403";
constexpr int16_t kOfferedSizes[] = { 9, 10, 12, 14, 18, 24, 36 };
constexpr const char* kHeightEntry = "Variable7";
constexpr const char* kUnitsPopupObject = "Variable10";
constexpr const char* kBandPopupObject = "Variable11";
constexpr double kCentimetresPerInch = 2.54;
constexpr double kPreviewLineWidth = 3;

// Without a localization manager the text stays empty, so the popup still gets its element and the
// numbering of the others holds.
VString ListString(int32_t inIndex)
{
	VString text;
	if (const VQzLocalizationManager* manager = GetApplicationLocalizationManager())
		(void)manager->GetListString(kNamesList, inIndex, text);
	return text;
}

// A text array of items of list 852, element 1 selected.
void FillFromNames(VQzDialog* inDialog, const char* inName, std::initializer_list<int32_t> inItems)
{
	std::vector<VString> texts;
	for (const int32_t item : inItems)
		texts.push_back(ListString(item));
	FillDialogTextArray(inDialog->GetDialogRecord(), inName, texts);
}

void FillCodePopup(VQzDialog* inDialog, const char* inName)
{
	// The order of the items is significant: OnObjectCommand passes the popup's element number
	// straight to InsertCode, so the second item stands for code 2.
	FillFromNames(inDialog, inName, { 43, 44, 45 });
	// No code chosen until one is picked.
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), inName, 0);
}

sLONG CurrentElement(VQzDialog* inDialog, const char* inName)
{
	return GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), inName);
}

VString ElementText(VQzDialog* inDialog, const char* inName, sLONG inIndex)
{
	VString text;
	GetDialogArrayElementString(inDialog->GetDialogRecord(), inName, inIndex, text);
	return text;
}

// The element holding the text; 0 when none.
sLONG FindElement(VQzDialog* inDialog, const char* inName, const VString& inText)
{
	// Elements count from 1, which leaves 0 free to mean "not found"; with duplicates the first
	// one wins.
	const sLONG count = CountDialogArrayElements(inDialog->GetDialogRecord(), inName);
	for (sLONG i = 1; i <= count; ++i)
		if (ElementText(inDialog, inName, i) == inText)
			return i;
	return 0;
}

VPicture PictureOfBytes(const std::vector<uint8_t>& inBytes)
{
	VPicture picture;
	picture.EncapsulateBlob(inBytes.data(), inBytes.size());
	return picture;
}

std::vector<uint8_t> BytesOfPicture(const VPicture& inPicture)
{
	const VPictureData* data = inPicture.GetData();
	// A picture without data gives an empty vector, which is how a band without a picture reaches
	// the controller.
	return data ? std::vector<uint8_t>(data->GetBytes().begin(), data->GetBytes().end()) : std::vector<uint8_t>();
}

} // namespace

double QRPointsToUnit(double inPoints, uint8_t inUnit, double inPointsPerInch)
{
	// At 72 points per inch, 36 points become 0.5 inch or 1.27 cm. The result is not rounded, so
	// that QRUnitToPoints can bring back the same whole number of points.
	if (inUnit == 1)
		return inPoints / inPointsPerInch * kCentimetresPerInch;
	if (inUnit == 2)
		return inPoints / inPointsPerInch;
	return inPoints;
}

int16_t QRUnitToPoints(double inValue, uint8_t inUnit, double inPointsPerInch)
{
	double points = inValue;
	if (inUnit == 1)
		points = inPointsPerInch / kCentimetresPerInch * inValue;
	else if (inUnit == 2)
		points = inPointsPerInch * inValue;
	// Rounding comes before the clamp: 1 cm at 72 points per inch is 28.35 and gives 28, while
	// 1000 inches would be 72000 and is held at 32767 instead of wrapping in the narrowing to 16
	// bits.
	return int16_t(std::clamp<long>(std::lround(points), -32768, 32767));
}

void VQRDelegate_HeaderFooter::OnDialogCreated(VQzDialog* inDialog)
{
	for (const char* popup : kCodePopups)
		FillCodePopup(inDialog, popup);
	// Element order carries meaning here too: OnDataChange takes element 2 of "tEditWhat" as the
	// footer, and the element of "tUnits" less one is the unit.
	FillFromNames(inDialog, "tEditWhat", { 38, 39 });
	FillFromNames(inDialog, "tUnits", { 40, 41, 42 });
	FillDialogTextArray(inDialog->GetDialogRecord(), kFonts, VFont::GetFamilyNames());
	std::vector<VString> sizes;
	for (const int16_t size : kOfferedSizes)
		sizes.push_back(VString(std::to_string(size)));
	FillDialogTextArray(inDialog->GetDialogRecord(), kSizes, sizes);
	inDialog->SetPictureVariable("vPreview", VPicture());
}

void VQRDelegate_HeaderFooter::OnDialogShown(VQzDialog* inDialog)
{
	fPointsPerInch = 72.0;
	// The bands must be loaded before anything below, since the unit, the fields and the preview
	// are all taken from them.
	LoadFromDocument();
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), "tEditWhat", fEditingHeader ? 1 : 2);
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), "tUnits", fUnit + 1);
	SetHeightFormat(inDialog);
	ShowPart(inDialog);
	DrawPreview(inDialog);
	// Before the form runs the height entry does not exist: the first idle pass formats it.
	if (!inDialog->FindFormObject(kHeightEntry))
		inDialog->SetIdlePeriod(-1, 0);
}

void VQRDelegate_HeaderFooter::OnIdleTick(VQzDialog* inDialog)
{
	// One pass is enough, so the timer stops before the format is set.
	inDialog->StopIdleTimer();
	SetHeightFormat(inDialog);
}

void VQRDelegate_HeaderFooter::OnDialogAccepted(VQzDialog* inDialog)
{
	// The band on screen may hold values not yet read, so its fields come in first. The other band
	// was read when the user switched away from it.
	ReadFields(inDialog);
	StoreInDocument();
	fAccepted = true;
}

void VQRDelegate_HeaderFooter::LoadFromDocument()
{
	const VQRDocument& document = fController.GetDocument();
	for (const bool header : { true, false }) {
		const VQRHeaderFooter& source = document.HeaderFooter(header);
		Band& band = header ? fHeader : fFooter;
		band.fHeight = source.fHeight;
		for (size_t part = 0; part < 3; ++part)
			band.fTexts[part] = VString(source.fTexts[part]);
		band.fFont = source.fFont;
		// The document keeps pictures as raw bytes; the dialog needs a VPicture to show and
		// measure, and StoreInDocument turns it back into bytes.
		band.fPicture = PictureOfBytes(source.fPicture);
		band.fPlacement = source.fPictureAlignment;
	}
	fUnit = document.fUnit;
}

void VQRDelegate_HeaderFooter::StoreInDocument()
{
	for (const bool header : { true, false }) {
		const Band& band = header ? fHeader : fFooter;
		// Every property of both bands is sent, changed or not, each through its own setter of the
		// controller.
		fController.SetHeaderFooterHeight(header, band.fHeight);
		for (int32_t part = 0; part < 3; ++part)
			fController.SetHeaderFooterText(header, part, band.fTexts[part].ToUTF8());
		fController.SetHeaderFooterFont(header, band.fFont);
		fController.SetHeaderFooterPicture(header, band.fPlacement, BytesOfPicture(band.fPicture));
	}
	fController.SetUnit(fUnit);
}

void VQRDelegate_HeaderFooter::ReadFields(VQzDialog* inDialog)
{
	Band& band = Edited();
	// Converts with the unit in force, so fUnit must still match the number shown in "vHeight";
	// SetUnit changes the two together.
	band.fHeight = QRUnitToPoints(inDialog->GetRealVariable("vHeight"), fUnit, fPointsPerInch);
	// The first button found set wins, tried left, right, center. When none is set the band keeps
	// its placement.
	if (inDialog->GetLongVariable(kPlacementButtons[0]) == 1)
		band.fPlacement = 0;
	else if (inDialog->GetLongVariable(kPlacementButtons[2]) == 1)
		band.fPlacement = 2;
	else if (inDialog->GetLongVariable(kPlacementButtons[1]) == 1)
		band.fPlacement = 1;
	inDialog->GetPictureVariable("vImgPreview", band.fPicture);
	for (size_t part = 0; part < 3; ++part)
		band.fTexts[part] = inDialog->GetTextVariable(kTextVariables[part]);
	band.fFont.SetName(ElementText(inDialog, kFonts, CurrentElement(inDialog, kFonts)).ToUTF8());
	// With no size text the band keeps its size, where converting an empty string would give 0.
	if (const std::string size = ElementText(inDialog, kSizes, CurrentElement(inDialog, kSizes)).ToUTF8(); !size.empty())
		band.fFont.fSize = int16_t(std::atoi(size.c_str()));
	uint8_t style = 0;
	// The plain box overrides the faces: while it is set the style is 0, whatever the three boxes
	// hold.
	if (inDialog->GetLongVariable(kPlainBox) == 0)
		for (size_t face = 0; face < 3; ++face)
			if (inDialog->GetLongVariable(kFaceBoxes[face]) != 0)
				style |= kFaceBits[face];
	band.fFont.fStyle = style;
}

void VQRDelegate_HeaderFooter::ShowPart(VQzDialog* inDialog)
{
	const Band& band = Edited();
	SetHeightFormat(inDialog);
	inDialog->SetRealVariable("vHeight", QRPointsToUnit(band.fHeight, fUnit, fPointsPerInch));
	for (size_t part = 0; part < 3; ++part)
		inDialog->SetTextVariable(kTextVariables[part], band.fTexts[part]);
	inDialog->SetObjectsVisible("bImgDiscover", false, false);
	inDialog->SetPictureVariable("vImgPreview", band.fPicture);
	for (int32_t placement = 0; placement < 3; ++placement)
		inDialog->SetLongVariable(kPlacementButtons[placement], band.fPlacement == placement ? 1 : 0);
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kFonts, FindElement(inDialog, kFonts, VString(band.fFont.fName)));
	// A size the list lacks joins it, so that it shows and reads back as it is.
	const VString size(std::to_string(band.fFont.fSize));
	// For a report font of 11 points, which kOfferedSizes lacks, "11" is appended and the new
	// count is its element number. Without this no element would be found for it.
	sLONG element = FindElement(inDialog, kSizes, size);
	if (element == 0) {
		SetDialogArrayString(inDialog->GetDialogRecord(), kSizes, 0, size);
		element = CountDialogArrayElements(inDialog->GetDialogRecord(), kSizes);
	}
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kSizes, element);
	const uint8_t style = band.fFont.fStyle;
	// Plain is derived from the style, being set exactly when none of the three face bits is, so
	// the four boxes agree from the start.
	inDialog->SetLongVariable(kPlainBox, (style & (kQRStyleBold | kQRStyleItalic | kQRStyleUnderline)) == 0 ? 1 : 0);
	for (size_t face = 0; face < 3; ++face)
		inDialog->SetLongVariable(kFaceBoxes[face], (style & kFaceBits[face]) != 0 ? 1 : 0);
}

void VQRDelegate_HeaderFooter::SetHeightFormat(VQzDialog* inDialog)
{
	VFormObject* entry = inDialog->FindFormObject(kHeightEntry);
	if (!entry)
		return;
	// Centimetres and inches need decimals, as one point is about 0.04 cm; points are whole
	// numbers.
	const char* format = fUnit == 1 || fUnit == 2 ? "###,##0.00" : "###,##0";
	// The form object takes a Pascal string: the length in the first byte, then the characters.
	// "###,##0" is stored as 7 followed by its 7 characters.
	uint8_t pascal[256] = {};
	pascal[0] = uint8_t(std::strlen(format));
	std::memcpy(pascal + 1, format, pascal[0]);
	entry->SetFormatPascal(pascal);
}

void VQRDelegate_HeaderFooter::SetUnit(VQzDialog* inDialog, uint8_t inUnit)
{
	fUnit = inUnit;
	// The new value is computed from the band's points and not from the number on screen, so
	// switching units back and forth adds no rounding error.
	inDialog->SetRealVariable("vHeight", QRPointsToUnit(Edited().fHeight, fUnit, fPointsPerInch));
}

void VQRDelegate_HeaderFooter::InsertCode(VQzDialog* inDialog, int32_t inCode, const char* inTextVariable)
{
	// Code 0 arrives here when a popup has no element chosen, and must leave the text alone.
	if (inCode < 1 || inCode > 3)
		return;
	VString text = inDialog->GetTextVariable(inTextVariable);
	text.AppendString(VString(kCodeTexts[inCode - 1]));
	inDialog->SetTextVariable(inTextVariable, text);
}

void VQRDelegate_HeaderFooter::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (!inObject)
		return;
	const std::string name = inObject->GetName().ToUTF8();
	if (name == kUnitsPopupObject) {
		// Elements count from 1 and units from 0: element 3 gives unit 2, and no element gives -1,
		// which falls back to points.
		const sLONG unit = CurrentElement(inDialog, "tUnits") - 1;
		SetUnit(inDialog, uint8_t(unit >= 0 && unit <= 2 ? unit : 0));
		SetHeightFormat(inDialog);
	} else if (name == kBandPopupObject) {
		const uint8_t header = CurrentElement(inDialog, "tEditWhat") == 2 ? 0 : 1;
		// Picking the band already shown does nothing. Otherwise the order matters: the fields go
		// to the old band, the flag flips, and the new band fills the fields.
		if (header != fEditingHeader) {
			ReadFields(inDialog);
			fEditingHeader = header;
			ShowPart(inDialog);
		}
	} else if (name.rfind("tCode", 0) == 0) {
		// The code popups act when a code is picked.
		OnObjectCommand(inDialog, inObject, inObject->GetName());
	} else {
		ReadFields(inDialog);
		DrawPreview(inDialog);
	}
}

void VQRDelegate_HeaderFooter::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

// The buttons and boxes other than the codes and placements; false for an object that asks
// for nothing more.
bool VQRDelegate_HeaderFooter::RunButtonCommand(VQzDialog* inDialog, const std::string& inName)
{
	if (inName == "bAutoHeight") {
		// The picture's natural height, rounded, is used as points. Only the variable is set here;
		// the ReadFields that follows in OnObjectCommand carries it into the band. Without a
		// picture the height stays.
		double width = 0, height = 0;
		if (!Edited().fPicture.IsEmpty() && Edited().fPicture.GetNaturalSize(width, height))
			inDialog->SetRealVariable("vHeight", QRPointsToUnit(std::round(height), fUnit, fPointsPerInch));
	} else if (inName == "bOK") {
		OnDialogAccepted(inDialog);
	} else if (inName == kPlainBox) {
		// Ticking plain clears the three faces. Unticking it puts the tick back, since plain can
		// be left only by choosing a face.
		if (inDialog->GetLongVariable(kPlainBox) != 0)
			for (const char* box : kFaceBoxes)
				inDialog->SetLongVariable(box, 0);
		else
			inDialog->SetLongVariable(kPlainBox, 1);
	} else if (inName == kFaceBoxes[0] || inName == kFaceBoxes[1] || inName == kFaceBoxes[2]) {
		// The plain box follows the faces: clearing the last face sets it, setting any face clears
		// it.
		bool any = false;
		for (const char* box : kFaceBoxes)
			any = any || inDialog->GetLongVariable(box) != 0;
		inDialog->SetLongVariable(kPlainBox, any ? 0 : 1);
	} else {
		// "vImgPreview" and any other object: nothing more.
		return false;
	}
	return true;
}

void VQRDelegate_HeaderFooter::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const std::string name = inObjectName.ToUTF8();
	bool handled = false;
	// A button's name is its popup's name and a digit: "tCodeLeft2" matches side 0 and button 1,
	// whose code 3 appends "#D" to "vLeft".
	for (size_t side = 0; side < 3 && !handled; ++side) {
		const std::string popup = kCodePopups[side];
		if (name == popup) {
			InsertCode(inDialog, CurrentElement(inDialog, kCodePopups[side]), kTextVariables[side]);
			// Returning to no element lets the same code be picked again, and a second event for
			// the same pick inserts nothing.
			SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kCodePopups[side], 0);
			handled = true;
		}
		for (size_t button = 0; button < 3 && !handled; ++button)
			if (name == popup + std::to_string(button + 1)) {
				InsertCode(inDialog, kButtonCodes[button], kTextVariables[side]);
				handled = true;
			}
	}
	for (int32_t placement = 0; placement < 3 && !handled; ++placement)
		if (name == kPlacementButtons[placement]) {
			Edited().fPlacement = placement;
			// The three variables act as one radio group. They must be set before ReadFields
			// below, which derives the placement from them and would otherwise restore the old
			// one.
			for (int32_t other = 0; other < 3; ++other)
				inDialog->SetLongVariable(kPlacementButtons[other], other == placement ? 1 : 0);
			handled = true;
		}
	// Names nobody handled stop here, without a new reading of the fields or a redraw.
	if (!handled && !RunButtonCommand(inDialog, name))
		return;
	// Commands change the dialog's variables; this step brings the changes into the band before
	// the preview draws it.
	ReadFields(inDialog);
	DrawPreview(inDialog);
}

void VQRDelegate_HeaderFooter::DrawPreview(VQzDialog* inDialog)
{
	VQRDocument& document = fController.GetDocument();
	VQROutput::Settings* settings = document.GetOutputSettings();
	if (!settings || settings->GetKindCode() != kQROutputPrinter)
		return;
	// The output is made just to learn the page's rectangles and is released before drawing;
	// printer points into it and must not be used after the reset.
	std::unique_ptr<VQROutput> output = settings->CreateOutput(document);
	auto* printer = dynamic_cast<VQROutput_Printer*>(output.get());
	if (!printer)
		return;
	VQROutput_Printer::PageRect paper, area;
	printer->GetPageRectsOld(paper, area);
	output.reset();
	// At least one pixel each way, so that an empty paper rectangle does not ask for an image of
	// no size.
	VRefPtr<VImage> image = VImage::CreateFilled(std::max(1, paper.fWidth), std::max(1, paper.fHeight), kWhiteColor);
	if (!image)
		return;
	{
		// The inner block ends the context before the finished image is encoded below.
		VImageGraphicContext context(*image);
		const VRect areaRect = VRect::FromSize(area.fLeft, area.fTop, area.fWidth, area.fHeight);
		// Lines of 3 points stay visible where the page is shown reduced.
		context.SetAntiAliasing(false);
		context.SetLineColor(kBlackColor);
		context.SetLineWidth(kPreviewLineWidth);
		// Insets of 1.5 are half the line width, which keeps the whole stroke inside the edge.
		context.FrameRect(VRect { 1.5, 1.5, paper.fWidth - 1.5, paper.fHeight - 1.5 });
		// The saved state confines the line pattern to the frame of the printable area.
		context.SaveState();
		context.SetLineStdPattern(2);
		context.FrameRect(VRect { areaRect.fLeft + 1.5, areaRect.fTop + 1.5, areaRect.fRight - 1.5, areaRect.fBottom - 1.5 });
		context.RestoreState();
		// With the area's top at 20 and a header of 50, the line is centered at 71.5 and covers 70
		// to 73, so it starts where the band ends. The footer's line mirrors this from the bottom.
		const double headerLine = areaRect.fTop + fHeader.fHeight + 1.5, footerLine = areaRect.fBottom - fFooter.fHeight - 1.5;
		context.DrawLine(VPoint { areaRect.fLeft, headerLine }, VPoint { areaRect.fRight, headerLine });
		context.DrawLine(VPoint { areaRect.fLeft, footerLine }, VPoint { areaRect.fRight, footerLine });
		for (const bool header : { true, false }) {
			const Band& band = header ? fHeader : fFooter;
			// DrawPageBand takes the document's own type, so the working copy is converted; that
			// is how edits show before they are accepted.
			VQRHeaderFooter shown;
			shown.fHeight = band.fHeight;
			for (size_t part = 0; part < 3; ++part)
				shown.fTexts[part] = band.fTexts[part].ToUTF8();
			shown.fFont = band.fFont;
			shown.fPicture = BytesOfPicture(band.fPicture);
			shown.fPictureAlignment = band.fPlacement;
			VQROutput_Printer::DrawPageBand(context, shown, areaRect, header, 0);
		}
	}
	VPicture picture;
	if (picture.SetImage(*image, VPictureCodec::GetPNGCodec()) == VE_OK)
		inDialog->SetPictureVariable("vPreview", picture);
	inDialog->RefreshIfChanged();
}

bool RunHeaderFooterDialog(VQRController& ioController)
{
	VQRDelegate_HeaderFooter delegate(ioController);
	// Both conditions are needed: the dialog must have run, and OnDialogAccepted must have stored
	// the bands.
	return RunInternalDialog(VString("NQR Headers Footers"), delegate, nullptr) && delegate.WasAccepted();
}
