// Objects that take the height of their content, printed across pages: measured, cut at whole
// lines (a picture in 16-unit slices), the neighbours repeated beside each line, each part
// framed by the object's border, a page break between parts.

#include "forms/printing/VPrintingFormContext.h"

#include "forms/entry/FormPluginAreas.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/objects/VFormObject_Quillon.h"
#include "forms/objects/VFormObject_Subform.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VTextLayout.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr int16_t kPictureSlice = 16;
constexpr int32_t kRepeatMargin = 4;
constexpr int32_t kBorderRoom = 3;
constexpr int32_t kWideArea = 30000;

VRect ToVRect(const MacRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }

int16_t ToWord(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); }

bool IsPictureKind(uint8_t inKind) { return inKind == lkLegacyPicture || inKind == lkPicture; }

} // namespace

bool IsVariableHeightObject(const VFormObject& inObject)
{
	if (IsVariableFrameSubform(inObject))
		return true;
	// A plug-in area takes its content's height when its plug-in said so as printing started.
	if (IsFormPluginArea(inObject))
		if (const auto* area = dynamic_cast<const VFormObject_Plugin*>(&inObject))
			return area->PrintsWithVariableHeight();
	const ObjectDescriptionRecord* record = inObject.GetRecord();
	if (!record || (record->fOptions & kObjectOptionVariableFrame) == 0)
		return false;
	return inObject.IsKind(FormObjectKind::kEnterableInput) || inObject.IsKind(FormObjectKind::kNonEnterableInput) || dynamic_cast<const VFormObject_Quillon*>(&inObject);
}

namespace {

bool IsStyledTextObject(const VFormObject& inObject)
{
	if (dynamic_cast<const VFormObject_Quillon*>(&inObject))
		return true;
	const auto* text = dynamic_cast<const VFormObject_TextEdit*>(&inObject);
	return text && text->IsStyledText() && !IsPictureKind(inObject.GetSourceValueKind());
}

// A styled-document area's document as printed: its text embedded at the area's width, not
// its pages. Its whole height, or (inPartial) the bottom of the last line of the run of whole
// lines from the top that end at or above inLimit; the run's line height the first line's. 0
// without a document or text.
int32_t MeasureDocumentHeight(VFormObject_Quillon& ioArea, VPrintRunState& ioRun, bool inPartial, int32_t inLimit)
{
	VQuillonAreaView* view = ioArea.GetView();
	if (!view || view->GetDocument().GetText(0, -1).IsEmpty())
		return 0;
	if (view->GetPageMode() != 0)
		view->SetPageMode(0);
	const std::vector<VDocLayoutLine>& lines = view->GetLayout().GetLines();
	if (lines.empty())
		return 0;
	ioRun.fLineHeight = lines.front().fHeight;
	ioRun.fLineUnit = ToWord(int32_t(std::lround(lines.front().fHeight)));
	double whole = 0, fitting = 0;
	bool fits = true;
	for (const VDocLayoutLine& line : lines) {
		const double bottom = line.fTop + line.fHeight;
		whole = std::max(whole, bottom);
		fits = fits && bottom <= inLimit;
		if (fits)
			fitting = std::max(fitting, bottom);
	}
	if (!inPartial || fits)
		return int32_t(std::ceil(whole));
	return int32_t(std::ceil(fitting));
}

// The object's border style for the time of a scope: none meanwhile, its own back after.
class StNoBorder {
public:
	explicit StNoBorder(VFormObject& ioObject)
		: fObject(ioObject)
		, fBorder(ioObject.GetBorderStyle())
	{
		if (fBorder != 0)
			fObject.SetBorderStyle(0);
	}
	~StNoBorder() { Restore(); }
	StNoBorder(const StNoBorder&) = delete;
	StNoBorder& operator=(const StNoBorder&) = delete;
	bool HadBorder() const { return fBorder != 0; }
	void Restore()
	{
		if (fBorder != 0)
			fObject.SetBorderStyle(fBorder);
	}

private:
	VFormObject& fObject;
	sLONG fBorder;
};

} // namespace

int32_t ComputeRepeatOffset(int32_t inObjectHeight, int32_t inLineHeight)
{
	return inLineHeight > 0 && inObjectHeight >= inLineHeight + kRepeatMargin ? inLineHeight : 0;
}

int32_t VPrintingFormContext::MeasureObjectHeight(VFormObject& inObject, VPrintRunState& ioRun, bool& outIsPicture, bool inPartial, int32_t inLimit)
{
	inObject.DataSourceChanged();
	if (auto* plugin = IsFormPluginArea(inObject) ? dynamic_cast<VFormObject_Plugin*>(&inObject) : nullptr) {
		// Printed in 16-unit slices, to the height the plug-in has left.
		outIsPicture = false;
		ioRun.fLineHeight = kPictureSlice;
		ioRun.fLineUnit = kPictureSlice;
		const int32_t whole = GetPluginPrintHeight(*plugin);
		return inPartial ? std::clamp(inLimit, 0, whole) : whole;
	}
	if (auto* area = dynamic_cast<VFormObject_Quillon*>(&inObject)) {
		outIsPicture = false;
		return MeasureDocumentHeight(*area, ioRun, inPartial, inLimit);
	}
	outIsPicture = IsPictureKind(inObject.GetSourceValueKind());
	if (outIsPicture) {
		ioRun.fLineHeight = kPictureSlice;
		ioRun.fLineUnit = kPictureSlice;
		VPicture picture;
		double width = 0, height = 0;
		VDataSource* source = inObject.GetDataSource();
		if (!source || source->GetPicture(picture) != 0 || picture.IsEmpty() || !picture.GetNaturalSize(width, height))
			return 0;
		const int32_t whole = int32_t(std::ceil(height));
		return inPartial ? std::clamp(inLimit, 0, whole) : whole;
	}
	auto* text = dynamic_cast<VFormObject_TextEdit*>(&inObject);
	if (!text || text->GetDisplayText().IsEmpty())
		return 0;
	BeginPrintDrawing(false);
	VGraphicContext* context = GetSetDrawingContext();
	double width = 0, height = 0, line = 0;
	// Laid out as printed: in a frame tall enough for every line.
	const MacRect rect = inObject.GetRect();
	MacRect tall = rect;
	tall.fBottom = 32000;
	inObject.SetQDRect(tall);
	const bool measured = context && text->MeasureTextBox(*context, width, height, double(rect.fRight - rect.fLeft), false, 0, &line);
	inObject.SetQDRect(rect);
	EndPrintDrawing();
	if (!measured)
		return 0;
	ioRun.fLineHeight = line;
	ioRun.fLineUnit = ToWord(int32_t(std::lround(line)));
	// The lines lie below the text's top margin, the bottom margin after the last.
	const int32_t whole = int32_t(std::ceil(height + VTextLayout::kMarginTop + VTextLayout::kMarginBottom));
	if (!inPartial || line <= 0)
		return inPartial ? 0 : whole;
	// The whole lines that end at or above the limit; all of them, the whole height.
	const double lines = std::floor((inLimit - VTextLayout::kMarginTop) / line);
	if (lines <= 0)
		return 0;
	if (lines >= std::lround(height / line))
		return whole;
	return int32_t(std::ceil(VTextLayout::kMarginTop + lines * line));
}

void VPrintingFormContext::PrintTextAcrossPages(VFormObject& inObject, VPrintRunState& ioRun)
{
	if (IsStyledTextObject(inObject)) {
		PrintStyledTextAcrossPages(inObject, ioRun);
		return;
	}
	PrintAcrossPages(inObject, ioRun, false);
}

void VPrintingFormContext::PrintStyledTextAcrossPages(VFormObject& inObject, VPrintRunState& ioRun) { PrintAcrossPages(inObject, ioRun, true); }

void VPrintingFormContext::PrintAcrossPages(VFormObject& inObject, VPrintRunState& ioRun, bool inStyled)
{
	BeginPrintDrawing(false);
	if (!GetSetDrawingContext()) {
		EndPrintDrawing();
		return;
	}
	const VRegion pushedClip = fPageClip;
	bool isPicture = false;
	const int32_t total = MeasureObjectHeight(inObject, ioRun, isPicture, false, 0);
	const int32_t available = ioRun.fPageHeight - ioRun.fReservedBottom;
	int32_t printed = 0;
	while (printed < total && !ioRun.IsCancelled()) {
		int32_t part = total - printed;
		const int32_t room = available - ioRun.fPosition;
		if (part > room) {
			// The whole lines (16-unit slices of a picture) that end above the room's end.
			const int32_t limit = isPicture ? printed + kPictureSlice * (std::max(room, 0) / kPictureSlice) : printed + room;
			bool picture = false;
			part = room > 0 ? MeasureObjectHeight(inObject, ioRun, picture, true, limit) - printed : 0;
			part = std::min(part, room);
		}
		bool last = false;
		if (part <= 0) {
			// Not a whole line fits: a new page when it gives more room; on a page that holds only
			// its header, the rest prints cut at the page bottom and the run goes on.
			if (ioRun.HasRoomToGain()) {
				BreakPageBetweenParts(ioRun, pushedClip);
				continue;
			}
			part = total - printed;
			last = true;
		}
		// Drawn at its whole height, so that its lines and its picture's place are those of one
		// page, and clipped to the part.
		PrintObjectPart(inObject, ioRun, printed, part, total, inStyled);
		printed += part;
		ioRun.fPosition = last ? std::max(ioRun.fPosition, ioRun.fPageHeight) : ioRun.fPosition + part;
		ioRun.UpdateProgress();
		if (last)
			break;
		if (printed < total) {
			BreakPageBetweenParts(ioRun, pushedClip);
			if (!GetSetDrawingContext())
				break;
		}
	}
	fPageClip = pushedClip;
	EndPrintDrawing();
}

void VPrintingFormContext::NotifyPluginAreas(bool inStarts)
{
	for (VFormObject* object : GetAllObjects())
		if (auto* area = IsFormPluginArea(*object) ? dynamic_cast<VFormObject_Plugin*>(object) : nullptr)
			area->TellPrinting(inStarts);
}

int32_t VPrintingFormContext::GetPluginPrintHeight(VFormObject_Plugin& inArea)
{
	BeginPrintDrawing(false);
	const int32_t height = inArea.GetPrintHeight(GetSetDrawingContext());
	EndPrintDrawing();
	return height;
}

void VPrintingFormContext::PrintPluginAcrossPages(VFormObject_Plugin& inArea, VPrintRunState& ioRun)
{
	BeginPrintDrawing(false);
	const VRegion pushedClip = fPageClip;
	const MacRect own = inArea.GetRect();
	ioRun.fLineHeight = kPictureSlice;
	ioRun.fLineUnit = kPictureSlice;
	const int32_t repeat = own.fBottom - own.fTop >= kPictureSlice + kRepeatMargin ? kPictureSlice : 0;
	const int32_t available = ioRun.fPageHeight - ioRun.fReservedBottom;
	const MacRect& printable = ioRun.fPrintable;
	int32_t left = GetPluginPrintHeight(inArea);
	int32_t stalls = 0;
	while (left > 0 && !ioRun.IsCancelled()) {
		const int32_t room = available - ioRun.fPosition;
		int32_t part = std::min(left, room);
		bool last = false;
		if (part <= 0) {
			if (ioRun.HasRoomToGain()) {
				BreakPageBetweenParts(ioRun, pushedClip);
				continue;
			}
			// Not a unit of room on a page that holds only its header: cut at the page bottom.
			part = left;
			last = true;
		}
		const int32_t bottom = std::min(ioRun.fPosition + part, ioRun.fPageHeight);
		VGraphicContext* context = GetSetDrawingContext();
		if (!context)
			break;
		for (int32_t slice = 0; slice < part && !ioRun.IsCancelled(); slice += kPictureSlice) {
			const int32_t top = ioRun.fPosition + slice;
			const int32_t formTop = own.fTop + (slice > 0 ? repeat : 0);
			SetPrintOrigin(printable.fLeft, ToWord(printable.fTop + top - formTop));
			context->SaveState();
			DrawAreaObjects(SetPrintAreaRect(printable, 0, top, kWideArea, std::min(top + kPictureSlice, bottom)), false);
			context->RestoreState();
		}
		if (ioRun.IsCancelled())
			break;
		// The area's rectangle from its top down by the part, its top at the run's position.
		const MacRect partRect = SetPrintAreaRect(printable, 0, ioRun.fPosition, kWideArea, bottom);
		SetPrintOrigin(printable.fLeft, ToWord(printable.fTop + ioRun.fPosition - own.fTop));
		MacRect cut = own;
		cut.fBottom = ToWord(own.fTop + (bottom - ioRun.fPosition));
		inArea.SetQDRect(cut);
		fPageClip = VRegion(ToVRect(partRect));
		if (inArea.IsShown()) {
			int16_t atH = 0, atV = 0;
			GetPrintOrigin(atH, atV);
			context->SaveState();
			context->ClipRect(ToVRect(partRect));
			context->Translate(atH, atV);
			(void)inArea.PrintPart(*context);
			context->RestoreState();
		}
		inArea.SetQDRect(own);
		ioRun.fPosition = last ? std::max(ioRun.fPosition, ioRun.fPageHeight) : ioRun.fPosition + part;
		ioRun.UpdateProgress();
		if (last || part >= left)
			break;
		// A plug-in that printed nothing of two parts in a row prints no more.
		const int32_t after = GetPluginPrintHeight(inArea);
		stalls = after >= left ? stalls + 1 : 0;
		if (after <= 0 || stalls > 1)
			break;
		left = after;
		BreakPageBetweenParts(ioRun, pushedClip);
	}
	inArea.SetQDRect(own);
	fPageClip = pushedClip;
	EndPrintDrawing();
}

void VPrintingFormContext::BreakPageBetweenParts(VPrintRunState& ioRun, const VRegion& inPageClip)
{
	// The new page brings a graphic context of its own, taken again after the break.
	fPageClip = inPageClip;
	EndPrintDrawing();
	ioRun.PrintPageBreak();
	BeginPrintDrawing(false);
}

void VPrintingFormContext::PrintObjectPart(VFormObject& inObject, VPrintRunState& ioRun, int32_t inPrinted, int32_t inPart, int32_t inDrawnHeight, bool inStyled)
{
	VGraphicContext* context = GetSetDrawingContext();
	if (!context)
		return;
	const MacRect own = inObject.GetRect();
	const int32_t position = ioRun.fPosition;
	const int32_t bottom = std::min(position + inPart, ioRun.fPageHeight);
	const MacRect& printable = ioRun.fPrintable;
	const VFormObject* object = &inObject;
	const int32_t lines = ioRun.fLineHeight > 0 ? int32_t(std::lround(inPart / ioRun.fLineHeight)) : 0;
	if (!inStyled && lines >= 1) {
		// The neighbours beside each line, the object itself drawn once for the whole part.
		ioRun.fLineUnit = ToWord(int32_t(std::lround(double(inPart) / lines)));
		const int32_t repeat = ComputeRepeatOffset(own.fBottom - own.fTop, ioRun.fLineUnit);
		for (int32_t k = 0; k < lines && !ioRun.IsCancelled(); ++k) {
			const int32_t top = position + int32_t(std::lroundf(float(ioRun.fLineHeight * k)));
			const int32_t formTop = own.fTop + (k >= 1 ? repeat : 0);
			SetPrintOrigin(printable.fLeft, ToWord(printable.fTop + top - formTop));
			context->SaveState();
			DrawAreaObjects(SetPrintAreaRect(printable, 0, top, kWideArea, std::min(top + ioRun.fLineUnit, bottom)), false);
			context->RestoreState();
		}
	}
	const MacRect partRect = SetPrintAreaRect(printable, 0, position, kWideArea, bottom);
	const int16_t originV = ToWord(printable.fTop + position - (own.fTop + inPrinted));
	SetPrintOrigin(printable.fLeft, originV);
	MacRect grown = own;
	grown.fBottom = ToWord(own.fTop + inDrawnHeight);
	inObject.SetQDRect(grown);
	fPageClip = VRegion(ToVRect(partRect));
	auto* text = dynamic_cast<VFormObject_TextEdit*>(&inObject);
	const VFormObjectFilter only = [object](const VFormObject& inOther) { return &inOther == object; };
	if (inObject.IsShown() && !text) {
		PrintRect(partRect, &only);
	} else if (inObject.IsShown()) {
		StNoBorder border(inObject);
		PrintRect(partRect, &only);
		if (border.HadBorder()) {
			// The border around the part: cut 3 beyond it, so each part shows a whole frame.
			border.Restore();
			const VRect frame = ToVRect(partRect).Inset(-kBorderRoom, -kBorderRoom);
			MacRect framed = own;
			framed.fTop = ToWord(own.fTop + inPrinted);
			framed.fBottom = ToWord(framed.fTop + (bottom - position));
			inObject.SetQDRect(framed);
			context->SaveState();
			context->ClipRect(frame);
			int16_t atH = 0, atV = 0;
			GetPrintOrigin(atH, atV);
			context->Translate(atH, atV);
			text->DrawBorder(*context);
			context->RestoreState();
		}
	}
	inObject.SetQDRect(own);
}

void VPrintingFormContext::DrawAreaObjects(const MacRect& inPageRect, bool inDrawSubforms)
{
	const VFormObjectFilter chosen = [inDrawSubforms](const VFormObject& inObject) {
		return !IsVariableHeightObject(inObject) && (inDrawSubforms || inObject.GetKind() != kRecordKindSubform);
	};
	PrintRect(inPageRect, &chosen);
}

std::vector<VVariableObject> VPrintingFormContext::CollectVariableObjects(int32_t inDetailTop)
{
	std::vector<VVariableObject> objects;
	const int32_t bottom = GetMarker(kDetailMarker);
	for (VFormObject* object : GetCurrentObjects()) {
		const MacRect rect = object->GetRect();
		if (!IsVariableHeightObject(*object) || rect.fTop < inDetailTop || rect.fTop >= bottom)
			continue;
		objects.push_back({ object, rect.fTop - inDetailTop, rect.fBottom - 1 - inDetailTop });
	}
	objects.push_back({ nullptr, bottom - inDetailTop, bottom - inDetailTop });
	return objects;
}

bool VPrintingFormContext::HasNeighboursBeside(const VFormObject& inObject) const
{
	const MacRect rect = inObject.GetRect();
	for (const VFormObject* other : GetCurrentObjects()) {
		const MacRect at = other->GetRect();
		if (other != &inObject && other->IsShown() && !IsVariableHeightObject(*other) && at.fTop < rect.fBottom && at.fBottom > rect.fTop)
			return true;
	}
	return false;
}

int32_t VPrintingFormContext::ComputeDetailHeight(VPrintRunState& ioRun)
{
	const int32_t top = GetAreaTop(kDetailMarker);
	if (CallObjectMethodsInBand(kFormEventLoad, top, GetMarker(kDetailMarker)) == 0)
		(void)ExecuteFormMethod(kFormEventLoad);
	const std::vector<VVariableObject> objects = CollectVariableObjects(top);
	int32_t height = 0, end = 0;
	for (const VVariableObject& entry : objects) {
		height += std::max(entry.fTop - end, 0);
		if (!entry.fObject)
			break;
		if (auto* subform = dynamic_cast<VFormObject_Subform*>(entry.fObject); subform && IsVariableFrameSubform(*subform)) {
			height += MeasureVariableSubform(*subform, ioRun.fPageHeight);
			end = std::max(end, entry.fBottom + 1);
			continue;
		}
		bool picture = false;
		const int32_t measured = MeasureObjectHeight(*entry.fObject, ioRun, picture, false, 0);
		height += measured == 0 && HasNeighboursBeside(*entry.fObject) ? entry.fBottom + 1 - entry.fTop : measured;
		end = std::max(end, entry.fBottom + 1);
	}
	return height;
}
