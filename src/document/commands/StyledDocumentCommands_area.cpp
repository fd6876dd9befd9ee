// The styled-document commands on a form's styled-document area: its selection as a range,
// selecting in it, the part of the page (body, header, footer) with the focus, and points
// between the window and a page.

#include "document/VQuillonComponent.h"
#include "document/commands/StyledDocumentParams.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject_Quillon.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr sLONG kQuillonErrorNoArea = 108;
constexpr sLONG kPagedMode = 1;
constexpr uLONG kLastFocusPart = 10;

// An area of the command's form and the document object it shows.
struct ShownDocument {
	VFormObject_Quillon* fArea = nullptr;
	VQuillonAreaView* fView = nullptr;
	VRefPtr<VQuillonDocumentObject> fDocument;
};

ShownDocument ShownIn(VFormObject_Quillon* inArea)
{
	ShownDocument shown;
	shown.fArea = inArea;
	shown.fDocument = inArea ? GetAreaDocumentObject(*inArea) : nullptr;
	shown.fView = shown.fDocument ? inArea->GetView() : nullptr;
	return shown;
}

// The area the designation leading the parameters names, with its document; ('qln1', 108)
// and a null area when none answers or it shows no document. outNext: the parameter after
// the designation.
ShownDocument GetAreaParam(CommandCallBlock& ioBlock, int32_t& outNext)
{
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, outNext), false);
	if (!reference)
		return {};
	bool attached = false;
	ShownDocument shown = ShownIn(FindQuillonAreaByRef(ioBlock, *reference, attached));
	if (!shown.fView) {
		VQuillonComponent::PushError(kQuillonErrorNoArea);
		return {};
	}
	return shown;
}

// The area of the command's form showing the document of parameter N's object; ('qln1', 108)
// for none. outObject: the object.
ShownDocument FindAreaShowing(CommandCallBlock& ioBlock, int32_t inNumber, VRefPtr<VQuillonDocumentObject>& outObject)
{
	bool attached = false;
	ShownDocument shown = ShownIn(FindQuillonAreaByObjectParam(ioBlock, inNumber, attached, outObject));
	if (outObject && !shown.fView)
		VQuillonComponent::PushError(kQuillonErrorNoArea);
	return shown.fView ? shown : ShownDocument();
}

// The focus moved to where the object lies (the body, or its header or footer, the view put
// in page mode for those); false when it cannot move there.
bool FocusOn(VQuillonAreaView& ioView, const VQuillonDocumentObject& inObject)
{
	const VDocPagePartKey* part = inObject.GetContainerKey();
	if (!part) {
		ioView.SetFocusToBody();
		return true;
	}
	if (ioView.GetPageMode() != kPagedMode)
		ioView.SetPageMode(kPagedMode);
	return part->fFooter ? ioView.SetFocusToFooter(part->fSection, part->fSubsection) : ioView.SetFocusToHeader(part->fSection, part->fSubsection);
}

// 1340: the area's selection as a text range of the text it lies in.
void GetAreaSelection(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const ShownDocument shown = GetAreaParam(ioBlock, next);
	if (!shown.fView || !shown.fDocument->IsDocument()) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	sLONG start = 0, end = 0;
	shown.fView->GetSelection(start, end);
	VRefPtr<VQuillonDocumentObject> text = shown.fDocument;
	if (const VDocPagePartKey* part = shown.fView->GetFocusPart())
		text = VRefPtr<VQuillonDocumentObject>(shown.fDocument->NewElementObject(VQuillonDocumentObject::GetPagePartElementID(*part)), false);
	SetResultDocumentObject(ioBlock, text ? text->NewRange(start, end, kQuillonTextRange) : nullptr);
}

// 1348: (area; start; end), (area; object), (object) or (object; start; end) of an element of
// kind 0 or 1: the stretch selected, the focus moved to the text it lies in.
void SelectInArea(CommandCallBlock& ioBlock)
{
	ShownDocument shown;
	VRefPtr<VQuillonDocumentObject> object;
	int32_t next = 0;
	if (GetParamKind(ioBlock, 1) == lkObject) {
		object = GetDocumentObjectParam(ioBlock, 1);
		if (!object)
			return;
		if (ioBlock.count > 1 && (ioBlock.count != 3 || !object->IsElement() || (object->GetKind() != kQuillonBody && object->GetKind() != kQuillonPagePart))) {
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
			return;
		}
		shown = FindAreaShowing(ioBlock, 1, object);
		next = 2;
	} else {
		shown = GetAreaParam(ioBlock, next);
		if (shown.fView && GetParamKind(ioBlock, next) == lkObject) {
			object = GetDocumentObjectParam(ioBlock, next);
			if (!object)
				return;
			++next;
		}
	}
	if (!shown.fView || !shown.fDocument->IsDocument())
		return;
	VQuillonAreaView& view = *shown.fView;
	sLONG start = 0, end = 0;
	if (object) {
		// Only an object of the document the area shows; a picture anchored to the page has no
		// stretch to select.
		if (&object->GetOwnerDocument() != &view.GetDocument() || object->IsFixedNode() || object->IsDocument())
			return;
		if (ioBlock.count >= next + 1) {
			start = GetParamLong(ioBlock, next);
			end = GetParamLong(ioBlock, next + 1);
			ResolveDocumentRangeParams(*object, start, end);
		} else {
			object->GetRange(start, end);
		}
		if (!FocusOn(view, *object))
			return;
	} else {
		if (ioBlock.count < next + 1) {
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
			return;
		}
		start = GetParamLong(ioBlock, next);
		end = GetParamLong(ioBlock, next + 1);
		ResolveDocumentRangeParams(*shown.fDocument, start, end);
		view.SetFocusToBody();
	}
	view.Select(start, end);
	shown.fArea->ViewChanged();
}

// 1519: 0 the body; 3, 5, 7, 9 the header of subsection 1, 2, 3, 0; 4, 6, 8, 10 the footer.
void GetAreaFocusPart(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const ShownDocument shown = GetAreaParam(ioBlock, next);
	if (!shown.fView)
		return;
	if (!shown.fDocument->IsDocument()) {
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
		return;
	}
	if (shown.fView->GetPageMode() != kPagedMode)
		shown.fView->SetPageMode(kPagedMode);
	const VDocPagePartKey* part = shown.fView->GetFocusPart();
	const sLONG header = !part ? 0 : part->fSubsection == 0 ? 9 : 1 + 2 * part->fSubsection;
	SetResultLong(ioBlock, part && part->fFooter ? header + 1 : header);
}

// 1518: the part (0 to 10, as 1519 gives them; 1 and 2 the current page's header and footer)
// gets the focus.
void SetAreaFocusPart(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const ShownDocument shown = GetAreaParam(ioBlock, next);
	if (!shown.fView)
		return;
	const uLONG part = uLONG(GetParamLong(ioBlock, next));
	if (part > kLastFocusPart) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return;
	}
	if (!shown.fDocument->IsDocument()) {
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
		return;
	}
	VQuillonAreaView& view = *shown.fView;
	if (part == 0) {
		view.SetFocusToBody();
	} else {
		if (view.GetPageMode() != kPagedMode)
			view.SetPageMode(kPagedMode);
		sLONG start = 0, end = 0;
		view.GetSelection(start, end);
		const VDocPagePartKey* focused = view.GetFocusPart();
		const size_t section = focused ? focused->fSection : size_t(view.GetLayout().GetSectionIndexFromCharPos(start));
		if (part <= 2) {
			(void)(part == 1 ? view.SetFocusToHeader(false) : view.SetFocusToFooter(false));
		} else {
			const int subsection = part >= 9 ? 0 : int(part - 1) / 2;
			(void)(part % 2 == 1 ? view.SetFocusToHeader(section, subsection) : view.SetFocusToFooter(section, subsection));
		}
	}
	shown.fArea->ViewChanged();
}

// 1393: page, x and y variables, direction (1 page to window, else window to page); only in
// page mode. Page to window reads the page (from 1; past the last page, the last one).
void ConvertAreaPageCoordinates(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const ShownDocument shown = GetAreaParam(ioBlock, next);
	if (!shown.fView || shown.fView->GetPageMode() != kPagedMode)
		return;
	const VQuillonAreaView& view = *shown.fView;
	const int32_t pageParam = next, xParam = next + 1, yParam = next + 2;
	int32_t direction = 0;
	(void)GetOptionalParamLong(ioBlock, next + 3, direction);
	const VPoint point{ GetParamReal(ioBlock, xParam), GetParamReal(ioBlock, yParam) };
	VPoint converted;
	if (direction == 1) {
		const sLONG pages = view.GetLayout().GetNumPage();
		const sLONG page = std::clamp(sLONG(GetParamLong(ioBlock, pageParam)), sLONG(1), pages);
		converted = view.FrameToHwnd(view.PageToFrameUserSpace(point, page - 1, 72));
	} else {
		sLONG page = 0;
		converted = view.FrameToPageUserSpace(view.HwndToFrame(point), page, 72);
		SetParamLong(ioBlock, pageParam, page + 1);
	}
	SetParamReal(ioBlock, xParam, std::floor(converted.fX + 0.5));
	SetParamReal(ioBlock, yParam, std::floor(converted.fY + 0.5));
}

const CommandRow kStyledDocumentAreaRows[] = {
	{ 1340, &GetAreaSelection, 0 },
	{ 1348, &SelectInArea, 0 },
	{ 1393, &ConvertAreaPageCoordinates, 0 },
	{ 1518, &SetAreaFocusPart, kCommandPreemptive },
	{ 1519, &GetAreaFocusPart, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StyledDocumentAreaCommands, kStyledDocumentAreaRows);
