// The styled-document commands on pages: the headers and footers of sections, the number of
// pages, where a range starts on them, the page metrics of a document with their comparison,
// printing and the printer's paper.
// Each lays out the document on pages with its expressions computed first
// (RetainComputedPageLayout), never with the layout an area shows.

#include "document/VQuillonComponent.h"
#include "document/VQuillonPrinting.h"
#include "document/commands/StyledDocumentParams.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/scribe/VDocTextLayout.h"

using namespace ulmo;

namespace {

constexpr sLONG kPagedMode = 1;

// The ('ulmo', 3) of an option outside 0 and 1 at parameter N; false then.
bool ReadWebViewOption(CommandCallBlock& ioBlock, int32_t inNumber)
{
	int32_t option = 0;
	if (GetOptionalParamLong(ioBlock, inNumber, option) && (option < 0 || option > 1)) {
		vThrowError(VE_INDEX_OUT_OF_RANGE);
		return false;
	}
	return true;
}

// 1503 and 1504: section (from 1) and subsection (0 to 3) of a document; for a range or an
// element, none: the header (footer) of the section it lies in. Null when there is none.
void GetSectionPagePart(CommandCallBlock& ioBlock, bool inFooter)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	const sLONG section = ioBlock.count >= 2 ? GetParamLong(ioBlock, 2) : 0;
	const sLONG subsection = ioBlock.count == 3 ? GetParamLong(ioBlock, 3) : 0;
	const bool byRange = target->IsRange() || target->IsElement();
	if (target->IsFixedNode() || (byRange && ioBlock.count > 1) || (!byRange && (section < 1 || subsection < 0 || subsection > 3))) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	VString id;
	bool found = inFooter ? target->GetFooterID(id, section, subsection) : target->GetHeaderID(id, section, subsection);
	// The general one stands for the section only while it has no left pages' one.
	VString left;
	if (found && !byRange && subsection == 0 && (inFooter ? target->GetFooterID(left, section, 2) : target->GetHeaderID(left, section, 2)))
		found = false;
	SetResultDocumentObject(ioBlock, found ? target->NewElementObject(id) : nullptr);
}

void GetSectionHeader(CommandCallBlock& ioBlock)
{
	GetSectionPagePart(ioBlock, false);
}

void GetSectionFooter(CommandCallBlock& ioBlock)
{
	GetSectionPagePart(ioBlock, true);
}

// 1412: the pages of the document laid out on pages.
void CountDocumentPages(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (target && !target->IsDocument()) {
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
		return;
	}
	if (!target)
		return;
	SetResultLong(ioBlock, target->RetainComputedPageLayout(GetCommandContext(ioBlock))->GetNumPage());
}

// 1577: option (0, or 1 the web view, which lays out alike); the section, page, column, line
// and position of the stretch's start, from 1, the page as its number shows.
void GetRangePosition(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!ReadWebViewOption(ioBlock, 2))
		return;
	if (!target) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	const VDocText& document = target->GetOwnerDocument();
	const VRefPtr<VDocTextLayout> pages = target->RetainComputedPageLayout(GetCommandContext(ioBlock));
	const VDocTextLayout& layout = *pages;
	sLONG section = 0, page = 0, column = 0, line = 0, position = 0;
	if (const VDocPagePartKey* part = target->GetContainerKey()) {
		// In a header or footer: the first page of its section, the line within the part as
		// the pages show it.
		section = sLONG(part->fSection) + 1;
		page = std::max(layout.GetFirstPageOfSection(part->fSection), sLONG(0));
		column = 1;
		sLONG start = 0, end = 0, partSection = 0, partPage = 0, partColumn = 0;
		target->GetRange(start, end);
		const VDocTextLayout* shown = layout.GetPagePartLayout(*part);
		VDocTextLayout own(target->GetDocument());
		own.SetPageMode(0);
		own.SetFrameWidth(layout.GetPages()[size_t(page)].fBody.fWidth);
		(void)(shown ? *shown : own).GetPositionFromCharPos(start, partSection, partPage, partColumn, line, position);
		++line;
		++position;
	} else if (const sLONG anchored = target->GetAnchoredIndex(); anchored >= 0) {
		// A picture anchored to a page: that page, clamped to the document's; no line.
		const auto& attributes = document.GetAnchoredAttributes(size_t(anchored));
		const auto found = attributes.find(kDocAttrAnchorPage);
		const double* number = found == attributes.end() ? nullptr : std::get_if<double>(&found->second);
		page = std::clamp(sLONG(number ? *number : 1) - 1, sLONG(0), layout.GetNumPage() - 1);
		section = sLONG(layout.GetPages()[size_t(page)].fSection) + 1;
	} else {
		sLONG start = 0, end = 0;
		target->GetRange(start, end);
		(void)layout.GetPositionFromCharPos(start, section, page, column, line, position);
		++section;
		++column;
		++line;
		++position;
	}
	VRefPtr<VJSONObject> result(new VJSONObject(), false);
	result->SetProperty(VString("section"), VJSONValue(section));
	result->SetProperty(VString("page"), VJSONValue(layout.GetPageNumberFromPageIndex(page)));
	result->SetProperty(VString("column"), VJSONValue(column));
	result->SetProperty(VString("line"), VJSONValue(line));
	result->SetProperty(VString("position"), VJSONValue(position));
	SetResultObject(ioBlock, result.Get());
}

// 1380: page mode (0 to 2, 1 when not given); the metrics of the document's layout in that
// mode, null for another target or mode.
void GetPagesMetrics(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, true), false);
	VQuillonDocumentObject* target = VQuillonComponent::GetDocumentObject(object.Get());
	int32_t mode = kPagedMode;
	(void)GetOptionalParamLong(ioBlock, 2, mode);
	if (!target || !target->IsDocument() || mode < 0 || mode > 2) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	const VRefPtr<VDocTextLayout> layout = target->RetainComputedPageLayout(GetCommandContext(ioBlock));
	layout->SetPageMode(mode);
	VRefPtr<VJSONObject> metrics(layout->CreateJSONObjectFromLayoutMetrics(), false);
	SetResultObject(ioBlock, metrics.Get());
}

// 1420: whether two metrics objects describe the same layout.
void ComparePagesMetrics(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> first(GetParamObject(ioBlock, 1, true), false);
	VRefPtr<VJSONObject> second(GetParamObject(ioBlock, 2, true), false);
	SetResultBoolean(ioBlock, VDocTextLayout::CompareJSONObjectLayoutMetrics(first.Get(), second.Get()));
}

// 1343: a document or a range (only the pages it covers); option 0 or 1.
void PrintStyledDocument(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target || !ReadWebViewOption(ioBlock, 2))
		return;
	if (target->IsElement()) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return;
	}
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (!manager.EnsurePrintSettings() || manager.IsOpenForCurrentProcess()) {
		(void)ThrowSyntaxError(GetCommandContext(ioBlock), kErrorDuringPrintJob, 0);
		return;
	}
	(void)PrintQuillonDocument(GetCommandContext(ioBlock), *target);
	manager.DropPrintSettings();
}

// 1358: the printer's paper and orientation from the document's page.
void SetPrinterPageFromDocument(CommandCallBlock& ioBlock)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	if (manager.IsOpenForCurrentProcess()) {
		(void)ThrowSyntaxError(GetCommandContext(ioBlock), kErrorDuringPrintJob, 0);
		return;
	}
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (target && !target->IsDocument())
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
	else if (target)
		::SetPrinterPageFromDocument(*target);
}

// 1351: the component's debugging flags.
void SetQuillonDebugFlags(CommandCallBlock& ioBlock)
{
	VQuillonComponent::SetDebugFlags(GetParamLong(ioBlock, 1));
}

const CommandRow kStyledDocumentPageRows[] = {
	{ 1343, &PrintStyledDocument, 0 },
	{ 1351, &SetQuillonDebugFlags, 0 },
	{ 1358, &SetPrinterPageFromDocument, 0 },
	{ 1380, &GetPagesMetrics, 0 },
	{ 1412, &CountDocumentPages, 0 },
	{ 1420, &ComparePagesMetrics, 0 },
	{ 1503, &GetSectionHeader, kCommandPreemptive },
	{ 1504, &GetSectionFooter, kCommandPreemptive },
	{ 1577, &GetRangePosition, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StyledDocumentPageCommands, kStyledDocumentPageRows);
