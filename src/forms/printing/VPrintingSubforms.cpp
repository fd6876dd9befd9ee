// Subforms printed in the frames of the areas that hold them: the records of the subform's
// table in its list form, cut at the frame's bottom.

#include "forms/printing/VPrintingFormContext.h"

#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/objects/VFormObject_Subform.h"
#include "forms/printing/VPrintingSelection.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/SubformFlags.h"
#include "language/context/VDBLanguageContext.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// A subform whose list form holds a subform of its own table would print without end.
constexpr int32_t kMaxSubformDepth = 8;
thread_local int32_t sSubformDepth = 0;
// A subform's record comes with the selections of its many tables, for the subforms its
// detail holds; not with its one records: the printed record is one of them, and loading it
// would replace the printed table's selection with that record alone.
constexpr sLONG kLoadSubformRecord = 0x01;

class StSubformDepth {
public:
	StSubformDepth() { ++sSubformDepth; }
	~StSubformDepth() { --sSubformDepth; }
	StSubformDepth(const StSubformDepth&) = delete;
	StSubformDepth& operator=(const StSubformDepth&) = delete;
};

VRect ToPageRect(const MacRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }

// The number a table context keeps for a form the database finds for the table; 0 for none.
sLONG FindFormDesignation(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const VString& inName)
{
	VFormInfo info;
	if (!inDatabase || inName.IsEmpty() || !inDatabase->FindFormInfo(inTable, inName, info))
		return 0;
	return GetFormFileDesignation(inName);
}

// The table a subform shows; null when its description names none (it would otherwise show
// the printed form's own table).
VDBQzTableProxy* GetShownTable(const VFormObject_Subform& inSubform)
{
	const ObjectDescriptionRecord* record = inSubform.GetRecord();
	return record && record->fTable != 0 ? inSubform.GetOwnFormTable() : nullptr;
}

bool IsContinued(const VFormObject_Subform& inSubform)
{
	const ObjectDescriptionRecord* record = inSubform.GetRecord();
	return record && (record->fSubformFlags & kSubformContinued) != 0;
}

struct SubformBands {
	int32_t fHeader = 0;
	int32_t fDetail = 0;
	int32_t fBreak = 0;
};

SubformBands ReadSubformBands(const VPrintingFormContext& inForm)
{
	SubformBands bands;
	bands.fHeader = inForm.GetMarker(kHeaderMarker);
	bands.fDetail = std::max(inForm.GetMarker(kDetailMarker) - bands.fHeader, 0);
	bands.fBreak = inForm.GetBreakLevelCount() > 0 ? std::max(inForm.GetMarker(kFirstBreakMarker) - inForm.GetMarker(kDetailMarker), 0) : 0;
	return bands;
}

int16_t PageWord(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); }

} // namespace

void VPrintingFormContext::ApplySubformForms()
{
	for (VFormObject* object : GetCurrentObjects()) {
		auto* subform = dynamic_cast<VFormObject_Subform*>(object);
		VDBQzTableProxy* table = subform ? GetShownTable(*subform) : nullptr;
		VDBTableContext* tableContext = GetTableContextOf(table);
		if (!tableContext)
			continue;
		if (const sLONG list = FindFormDesignation(GetDatabase(), table, subform->GetListFormName()); list != 0)
			tableContext->SetOutputFormID(list);
		if (const sLONG detail = FindFormDesignation(GetDatabase(), table, subform->GetDetailFormName()); detail != 0)
			tableContext->SetInputFormID(detail);
	}
}

bool IsVariableFrameSubform(const VFormObject& inObject)
{
	const auto* subform = dynamic_cast<const VFormObject_Subform*>(&inObject);
	const ObjectDescriptionRecord* record = subform ? subform->GetRecord() : nullptr;
	return record && (record->fSubformFlags & kSubformVariableFrame) != 0 && GetShownTable(*subform) != nullptr;
}

int32_t VPrintingFormContext::MeasureVariableSubform(VFormObject_Subform& inSubform, int32_t inPageHeight)
{
	VDBLanguageContext* language = GetLanguageContext();
	VDBQzTableProxy* table = GetShownTable(inSubform);
	VDBTableContext* tableContext = GetTableContextOf(table);
	if (!language || !tableContext || sSubformDepth >= kMaxSubformDepth)
		return 0;
	StSubformDepth depth;
	std::unique_ptr<VPrintingFormContext> form = LoadPrintingOutputForm(language, table, *tableContext);
	if (!form)
		return 0;
	const SubformBands bands = ReadSubformBands(*form);
	int32_t height = bands.fHeader + bands.fBreak;
	// Details of a fixed height each; more than a page of them puts the detail on a page of
	// its own anyway.
	for (sLONG count = tableContext->CountRecordsInSelection(); count > 0 && bands.fDetail > 0 && height < inPageHeight; --count)
		height += bands.fDetail;
	return height;
}

void VPrintingFormContext::PrintVariableSubform(VFormObject_Subform& inSubform, VPrintRunState& ioRun)
{
	VDBLanguageContext* language = GetLanguageContext();
	VDBQzTableProxy* table = GetShownTable(inSubform);
	VDBTableContext* tableContext = GetTableContextOf(table);
	if (!language || !tableContext || sSubformDepth >= kMaxSubformDepth)
		return;
	StSubformDepth depth;
	std::unique_ptr<VPrintingFormContext> form = LoadPrintingOutputForm(language, table, *tableContext);
	if (!form)
		return;
	const VRegion pageClip = fPageClip;
	form->SetPageClipRegion(pageClip);
	const SubformBands bands = ReadSubformBands(*form);
	const MacRect own = inSubform.GetRect();
	const MacRect& printable = ioRun.fPrintable;
	MacRect frame{};
	frame.fLeft = PageWord(printable.fLeft + own.fLeft);
	frame.fRight = PageWord(printable.fLeft + own.fRight);
	const int32_t headerMarker = form->GetMarker(kHeaderMarker), detailMarker = form->GetMarker(kDetailMarker);

	// The detail's rows beside the frame follow its rows, down to the frame's bottom.
	int32_t besideFrom = own.fTop;
	const auto printBeside = [&](int32_t inHeight) {
		const int32_t slice = std::min(inHeight, own.fBottom - besideFrom);
		if (slice <= 0)
			return;
		BeginPrintDrawing(false);
		SetPrintOrigin(printable.fLeft, PageWord(printable.fTop + ioRun.fPosition - besideFrom));
		DrawAreaObjects(SetPrintAreaRect(printable, 0, ioRun.fPosition, 30000, ioRun.fPosition + slice), true);
		EndPrintDrawing();
		besideFrom += slice;
	};
	const auto fits = [&](int32_t inHeight) { return ioRun.fPosition + inHeight <= ioRun.fPageHeight - ioRun.fReservedBottom; };
	const auto printRows = [&](int32_t inTop, int32_t inBottom) {
		const int32_t height = inBottom - inTop;
		if (height <= 0 || ioRun.IsCancelled())
			return;
		printBeside(height);
		form->BeginPrintDrawing(false);
		form->PrintFormRows(frame, printable.fTop + ioRun.fPosition, inTop, inBottom, printable.fTop + ioRun.fPageHeight, nullptr);
		form->EndPrintDrawing();
		ioRun.fPosition += height;
		ioRun.UpdateProgress();
	};
	const auto printHeader = [&] {
		(void)form->RunPrintingEvent(kEventOnHeader, 0, headerMarker);
		printRows(0, headerMarker);
	};

	// The header stays with the first record.
	if (!fits(bands.fHeader + bands.fDetail) && ioRun.HasRoomToGain())
		BreakPageBetweenParts(ioRun, pageClip);
	printHeader();
	const sLONG kept = tableContext->GetPositionInSelection();
	const sLONG count = tableContext->CountRecordsInSelection();
	bool onPage = false; // a record printed below the header on this page
	for (sLONG index = 0; index < count && bands.fDetail > 0 && !ioRun.IsCancelled(); ++index) {
		if (!tableContext->GoToSelectedRecord(index, kLoadSubformRecord) || !tableContext->HasCurrentRecord())
			continue;
		if (!fits(bands.fDetail) && onPage) {
			BreakPageBetweenParts(ioRun, pageClip);
			if (ioRun.IsCancelled())
				break;
			printHeader();
			onPage = false;
		}
		form->ResetSubformSelections();
		(void)form->RunPrintingEvent(kEventOnPrintingDetail, headerMarker, detailMarker);
		printRows(headerMarker, detailMarker);
		onPage = true;
	}
	if (count > 0 && kept >= 0 && kept < count)
		(void)tableContext->GoToSelectedRecord(kept, 0);
	if (bands.fBreak > 0 && !ioRun.IsCancelled()) {
		if (!fits(bands.fBreak) && ioRun.HasRoomToGain())
			BreakPageBetweenParts(ioRun, pageClip);
		printRows(detailMarker, detailMarker + bands.fBreak);
	}
	// Objects beside the frame below its printed rows come after them.
	const auto besideBelow = [&] {
		for (const VFormObject* other : GetCurrentObjects()) {
			const MacRect at = other->GetRect();
			if (!IsVariableHeightObject(*other) && other->IsShown() && at.fBottom > besideFrom && at.fTop < own.fBottom)
				return true;
		}
		return false;
	};
	if (!ioRun.IsCancelled() && besideFrom < own.fBottom && besideBelow()) {
		const int32_t rest = own.fBottom - besideFrom;
		if (!fits(rest) && ioRun.HasRoomToGain())
			BreakPageBetweenParts(ioRun, pageClip);
		printBeside(rest);
		ioRun.fPosition += rest;
	}
	fPageClip = pageClip;
}

bool VPrintingFormContext::TakePrintAgain()
{
	fContinuing = std::exchange(fPrintAgain, false);
	if (!fContinuing)
		fNextRecords.clear();
	return fContinuing;
}

void VPrintingFormContext::ResetSubformSelections()
{
	fNextRecords.clear();
	fContinuing = false;
	for (VFormObject* object : GetCurrentObjects()) {
		auto* subform = dynamic_cast<VFormObject_Subform*>(object);
		if (!subform || !IsContinued(*subform))
			continue;
		if (VDBTableContext* tableContext = GetTableContextOf(GetShownTable(*subform)); tableContext && tableContext->CountRecordsInSelection() > 0)
			(void)tableContext->FirstRecord(kLoadSubformRecord);
	}
}

std::vector<VFormObject_Subform*> VPrintingFormContext::CollectSubformsIn(const VRegion& inPageRegion) const
{
	std::vector<VFormObject_Subform*> subforms;
	for (VFormObject* object : GetCurrentObjects()) {
		auto* subform = dynamic_cast<VFormObject_Subform*>(object);
		if (subform && subform->IsDrawable() && inPageRegion.Intersects(ToPageRect(ConvertRectToWindow(subform->GetRect()))))
			subforms.push_back(subform);
	}
	return subforms;
}

void VPrintingFormContext::PrintFormRows(const MacRect& inFrame, int32_t inAt, int32_t inTop, int32_t inBottom, int32_t inLimit, const VFormObjectFilter* inFilter)
{
	const int32_t bottom = std::min(inAt + inBottom - inTop, inLimit);
	if (bottom <= inAt)
		return;
	SetPrintOrigin(inFrame.fLeft, int16_t(std::clamp<int32_t>(inAt - inTop, -32768, 32767)));
	MacRect rows = inFrame;
	rows.fTop = int16_t(std::clamp<int32_t>(inAt, -32768, 32767));
	rows.fBottom = int16_t(std::clamp<int32_t>(bottom, -32768, 32767));
	PrintRect(rows, inFilter);
}

void VPrintingFormContext::PrintFixedSubform(VFormObject_Subform& inSubform)
{
	VDBLanguageContext* language = GetLanguageContext();
	VDBQzTableProxy* table = GetShownTable(inSubform);
	VDBTableContext* tableContext = GetTableContextOf(table);
	if (!language || !tableContext || sSubformDepth >= kMaxSubformDepth)
		return;
	StSubformDepth depth;
	std::unique_ptr<VPrintingFormContext> form = LoadPrintingOutputForm(language, table, *tableContext);
	if (!form)
		return;
	form->SetPageClipRegion(fPageClip);

	const MacRect frame = ConvertRectToWindow(inSubform.GetRect());
	const int32_t headerMarker = form->GetMarker(kHeaderMarker);
	const int32_t detailMarker = form->GetMarker(kDetailMarker);
	const int32_t detailHeight = std::max(detailMarker - headerMarker, 0);
	const int32_t breakHeight = form->GetBreakLevelCount() > 0 ? std::max(form->GetMarker(kFirstBreakMarker) - detailMarker, 0) : 0;
	const int32_t limit = frame.fBottom - breakHeight;
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();

	form->BeginPrintDrawing(false);
	int32_t position = frame.fTop;
	(void)form->RunPrintingEvent(kEventOnHeader, 0, headerMarker);
	form->PrintFormRows(frame, position, 0, headerMarker, limit, nullptr);
	position += headerMarker;

	// Whole details only: a record whose detail would cross the break area is not printed.
	// A continued subform starts where its last frame stopped, leaves its table on the first
	// record it could not print and has the detail printed again.
	const bool continued = IsContinued(inSubform);
	const sLONG kept = tableContext->GetPositionInSelection();
	const sLONG count = tableContext->CountRecordsInSelection();
	sLONG index = 0;
	if (continued) {
		const auto next = fNextRecords.find(&inSubform);
		index = fContinuing && next != fNextRecords.end() ? next->second : std::max<sLONG>(kept, 0);
	}
	bool full = false;
	bool printed = false;
	while (index < count && detailHeight > 0 && !manager.IsPrintCancelled()) {
		if (position + detailHeight > limit) {
			full = true;
			break;
		}
		if (tableContext->GoToSelectedRecord(index, kLoadSubformRecord) && tableContext->HasCurrentRecord()) {
			form->ResetSubformSelections();
			(void)form->RunPrintingEvent(kEventOnPrintingDetail, headerMarker, detailMarker);
			form->PrintFormRows(frame, position, headerMarker, detailMarker, limit, nullptr);
			position += detailHeight;
			printed = true;
		}
		++index;
	}
	// A frame that holds no record holds none the next time either: no frame follows it.
	full = full && printed;
	if (continued)
		fNextRecords[&inSubform] = index;
	if (continued && full && index < count) {
		(void)tableContext->GoToSelectedRecord(index, kLoadSubformRecord);
		fPrintAgain = true;
	} else if (count > 0 && kept >= 0 && kept < count) {
		(void)tableContext->GoToSelectedRecord(kept, 0);
	}

	// The rows left show the form's lines and labels, no values.
	const VFormObjectFilter staticOnly = [](const VFormObject& inObject) { return inObject.GetDataSource() == nullptr && inObject.GetKind() != kRecordKindSubform; };
	for (; detailHeight > 0 && position < limit && !manager.IsPrintCancelled(); position += detailHeight)
		form->PrintFormRows(frame, position, headerMarker, detailMarker, limit, &staticOnly);
	if (breakHeight > 0 && !manager.IsPrintCancelled())
		form->PrintFormRows(frame, limit, detailMarker, detailMarker + breakHeight, frame.fBottom, nullptr);
	form->EndPrintDrawing();
}
