// The running list box's fonts that name a style sheet: the database's style sheets answer
// for them, and the columns, headers and footers take what they give when the view is built.

#include "forms/listbox/VFormGridObject.h"

#include "forms/context/StyleSheetAccess.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "resources/VStyleSheetManager.h"

using namespace ulmo;

int32_t VFormGrid::ResolveStyleSheetFont(const VGridFont& inFont, VString& outName, double& outSize, int32_t& outFace)
{
	VQzDatabase* database = VFormObject::GetDatabase();
	if (!database || inFont.GetStyleSheet() == VGridFont::kNoStyleSheet)
		return kGridAnswerRefused;
	uint16_t size = 0, face = 0;
	(void)GetStyleSheetManagerOf(database)->GetStyleSheetFont(inFont.GetStyleSheet(), outName, size, face);
	outSize = size;
	// Mac face bits (1 bold, 2 italic, 4 underline) as the list box's.
	outFace = ((face & 1) ? VGridFont::kBold : 0) | ((face & 2) ? VGridFont::kItalic : 0) | ((face & 4) ? VGridFont::kUnderline : 0);
	return kGridAnswerHandled;
}

namespace {

template <typename TPart>
void CompletePartFont(const VGridView& inGrid, TPart& ioPart)
{
	VGridFont font;
	ioPart.GetFont(font);
	if (const uint32_t mask = inGrid.CompleteFontFromStyle(font); mask != 0)
		ioPart.ApplyFont(font, mask);
}

} // namespace

void VFormGrid::CompleteStyleSheetFonts(VGridView& ioGrid) const
{
	for (int32_t i = 1; i <= ioGrid.GetColumnCount(); ++i) {
		VGridColumn* column = ioGrid.GetGridColumn(i);
		if (!column)
			continue;
		CompletePartFont(ioGrid, *column);
		if (VGridHeader* header = column->GetHeader())
			CompletePartFont(ioGrid, *header);
		if (VGridFooter* footer = column->GetFooter())
			CompletePartFont(ioGrid, *footer);
	}
	CompletePartFont(ioGrid, ioGrid);
}
