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
	const sLONG kept = tableContext->GetPositionInSelection();
	const sLONG count = tableContext->CountRecordsInSelection();
	for (sLONG index = 0; index < count && detailHeight > 0 && position + detailHeight <= limit && !manager.IsPrintCancelled(); ++index) {
		if (!tableContext->GoToSelectedRecord(index, kLoadSubformRecord) || !tableContext->HasCurrentRecord())
			continue;
		(void)form->RunPrintingEvent(kEventOnPrintingDetail, headerMarker, detailMarker);
		form->PrintFormRows(frame, position, headerMarker, detailMarker, limit, nullptr);
		position += detailHeight;
	}
	if (count > 0 && kept >= 0 && kept < count)
		(void)tableContext->GoToSelectedRecord(kept, 0);

	// The rows left show the form's lines and labels, no values.
	const VFormObjectFilter staticOnly = [](const VFormObject& inObject) { return inObject.GetDataSource() == nullptr && inObject.GetKind() != kRecordKindSubform; };
	for (; detailHeight > 0 && position < limit && !manager.IsPrintCancelled(); position += detailHeight)
		form->PrintFormRows(frame, position, headerMarker, detailMarker, limit, &staticOnly);
	if (breakHeight > 0 && !manager.IsPrintCancelled())
		form->PrintFormRows(frame, limit, detailMarker, detailMarker + breakHeight, frame.fBottom, nullptr);
	form->EndPrintDrawing();
}
