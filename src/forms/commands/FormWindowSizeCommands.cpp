// The commands that move and size the window of the form the calling process shows and take a
// picture of that form: 452 drags the window with the mouse, 890 resizes it within the form's
// limits, 891 sets the form's size, 892 and 893 its horizontal and vertical sizing, 940 the
// picture of the current form.

#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/records/FormRecords.h"
#include "database/application/FormServices.h"
#include "language/commands/CommandBodies.h"
#include "forms/commands/FormCommands.h"
#include "language/commands/TextCommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/paint/VPicture.h"
#include "platform/panes/VWindow.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr int32_t kLargestFormSize = 32000;

saisierec* SizingCommandEntry(CommandCallBlock& ioBlock) { return saisierec::GetRunningEntry(GetCommandContext(ioBlock)); }

FormHeaderRecord* SizingCommandForm(saisierec* inEntry) { return inEntry && inEntry->GetFormContext() ? GetFormHeader(inEntry->GetFormContext()->GetFormRecord()) : nullptr; }

int32_t HoldWithinLimits(int32_t inValue, int16_t inMin, int16_t inMax)
{
	if (inValue > inMax)
		return inMax;
	return std::max<int32_t>(inValue, inMin);
}

// 890: the content grows by the changes, within the form's limits.
void WindowResize(CommandCallBlock& ioBlock)
{
	const int32_t widthChange = GetParamLong(ioBlock, 1);
	const int32_t heightChange = GetParamLong(ioBlock, 2);
	saisierec* entry = SizingCommandEntry(ioBlock);
	FormHeaderRecord* form = SizingCommandForm(entry);
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	if (!form || !window)
		return;
	const VRect content = window->GetContentRect();
	const int32_t width = HoldWithinLimits(int32_t(content.GetWidth()) + widthChange, form->fMinWidth, form->fMaxWidth);
	const int32_t height = HoldWithinLimits(int32_t(content.GetHeight()) + heightChange, form->fMinHeight, form->fMaxHeight);
	(void)entry->ResizeWindowContent(width, height);
}

// 452: the window follows the mouse while the button that went down is held.
void WindowDrag(CommandCallBlock& ioBlock)
{
	if (saisierec* entry = SizingCommandEntry(ioBlock))
		(void)entry->StartWindowDrag();
}

// 891: (width; height; *) or (anchor name; horizontal margin; vertical margin).
void FormSizeSet(CommandCallBlock& ioBlock)
{
	saisierec* entry = SizingCommandEntry(ioBlock);
	FormHeaderRecord* form = SizingCommandForm(entry);
	if (!form)
		return;
	const uint8_t kind = GetParamKind(ioBlock, 1);
	const bool byAnchor = kind == lkUnicodeText || kind == lkPascalText || kind == lkFixedPascalText;
	VString anchor;
	int32_t first = 0;
	if (byAnchor)
		(void)GetParamString(ioBlock, 1, anchor);
	else
		first = GetParamLong(ioBlock, 1);
	const int32_t second = GetParamLong(ioBlock, 2);
	int32_t third = 0;
	if (byAnchor)
		third = GetParamLong(ioBlock, 3);
	const bool margins = !byAnchor && ioBlock.count >= 3 && IsStarParam(ioBlock, 3);
	const int32_t width = byAnchor ? second : first;
	const int32_t height = byAnchor ? third : second;
	if (width < 0 || width > kLargestFormSize || height < 0 || height > kLargestFormSize || (byAnchor && anchor.IsEmpty())) {
		(void)RaiseCommandError(kErrorOutOfRange, ioBlock);
		return;
	}
	form->fFormWidth = int16_t(byAnchor || margins ? -width : width);
	form->fFormHeight = int16_t(byAnchor || margins ? -height : height);
	if (form->fSizeAnchor) {
		if (byAnchor)
			*form->fSizeAnchor = anchor;
		else
			form->fSizeAnchor->Clear();
	}
	(void)entry->ApplyFormSize();
}

// 892 and 893: resizable; optional minimum and maximum.
void FormResizingSet(CommandCallBlock& ioBlock, bool inHorizontal)
{
	const bool resizable = GetParamBoolean(ioBlock, 1);
	int32_t minimum = 0;
	int32_t maximum = 0;
	const bool hasMinimum = GetOptionalParamLong(ioBlock, 2, minimum);
	const bool hasMaximum = GetOptionalParamLong(ioBlock, 3, maximum);
	saisierec* entry = SizingCommandEntry(ioBlock);
	FormHeaderRecord* form = SizingCommandForm(entry);
	if (!form)
		return;
	if ((hasMinimum && minimum > 32767) || (hasMaximum && (maximum < 0 || maximum > 32767))) {
		(void)RaiseCommandError(kErrorOutOfRange, ioBlock);
		return;
	}
	if (inHorizontal)
		entry->SetHorizontalResizable(resizable);
	else
		entry->SetVerticalResizable(resizable);
	const int16_t low = hasMinimum ? int16_t(std::max(minimum, -32768)) : (inHorizontal ? form->fMinWidth : form->fMinHeight);
	const int16_t high = hasMaximum ? int16_t(maximum) : (inHorizontal ? form->fMaxWidth : form->fMaxHeight);
	if (inHorizontal)
		entry->SetHorizontalSizeLimits(low, high);
	else
		entry->SetVerticalSizeLimits(low, high);
	(void)entry->ApplyWindowLimits();
}

void FormHorizontalResizingSet(CommandCallBlock& ioBlock) { FormResizingSet(ioBlock, true); }
void FormVerticalResizingSet(CommandCallBlock& ioBlock) { FormResizingSet(ioBlock, false); }

// 940 with one parameter: the picture of the current form; else the referenced form's page
// (1 when not given; 0 the objects every page shares). Nothing is written without a picture.
void FormPictureGet(CommandCallBlock& ioBlock)
{
	if (ioBlock.count == 1) {
		saisierec* entry = SizingCommandEntry(ioBlock);
		if (!entry)
			return;
		std::unique_ptr<VPicture> picture = entry->GetFormPicture();
		if (picture)
			(void)SetParamPicture(ioBlock, 1, *picture);
		return;
	}
	VCurrentForm current(GetCommandApplicationDatabase(ioBlock));
	const int32_t next = GetLeadingFormParam(ioBlock, current);
	VRefPtr<VFormInfo> form(current.GetFormInfo(), false);
	if (!form)
		return;
	int32_t page = 1;
	(void)GetOptionalParamLong(ioBlock, next + 1, page);
	VPicture picture;
	if (MakeFormPagePicture(GetCommandContext(ioBlock), current.GetTable(), *form, page, picture))
		(void)SetParamPicture(ioBlock, next, picture);
}

} // namespace

const CommandRow kFormWindowSizeRows[] = {
	{ 452, &WindowDrag, 0 },
	{ 890, &WindowResize, 0 },
	{ 891, &FormSizeSet, 0 },
	{ 892, &FormHorizontalResizingSet, 0 },
	{ 893, &FormVerticalResizingSet, 0 },
	{ 940, &FormPictureGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormWindowSizeCommands, kFormWindowSizeRows);
