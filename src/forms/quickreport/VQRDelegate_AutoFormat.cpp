/*
 * Turns the radio button chosen in a dialog into borders and font changes written straight to the
 * controller's document. On accept, one pass over columns and rows sets the borders of each cell,
 * then adjusts fonts on title and detail rows. The delegate keeps just a reference, so the
 * controller must outlive it.
 */
#include "forms/quickreport/VQRDelegate_AutoFormat.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "printing/quickreport/VQRController.h"

using namespace ulmo;

namespace {

enum class Look { kPlain, kGrid, kStriped };
constexpr int32_t kStripeGrey = 0xE8E8E8;

} // namespace

void VQRDelegate_AutoFormat::OnDialogCreated(VQzDialog* inDialog)
{
	inDialog->SetLongVariable("Lon_reportArea", fController.GetAreaID());
	inDialog->SetLongVariable("rPlain", 1);
	inDialog->SetLongVariable("rGrid", 0);
	inDialog->SetLongVariable("rStriped", 0);
}

void VQRDelegate_AutoFormat::OnDialogAccepted(VQzDialog* inDialog)
{
	const Look look = inDialog->GetLongVariable("rGrid") != 0 ? Look::kGrid : inDialog->GetLongVariable("rStriped") != 0 ? Look::kStriped : Look::kPlain;
	VQRDocument& document = fController.GetDocument();
	const VQRControllerSelection& selection = fController.GetSelection();
	const bool cross = document.GetReportKind() == kQRCrossTable;
	// Columns count from 0, while rows count from 1 up to and including the row count.
	for (int32_t column = 0; column < document.CountColumns(); ++column)
		for (int32_t row = 1; row <= selection.GetRowCount(); ++row) {
			const int16_t selector = selection.GetRowSelector(row);
			VQRCellBorders borders;
			for (VQRBorderLine& line : borders.fLines)
				line = VQRBorderLine { uint8_t(look == Look::kGrid ? 1 : 0), 0 };
			fController.SetCellBorders(column, selector, borders);
			// Fonts are kept by row code: the title's, the detail's, each break row's.
			const int32_t code = selector == kQRTitleRow ? kQRTitleCode : selector == kQRDetailRow ? kQRDetailCode : -1;
			// Borders are already written by now; break rows and cross tables just skip the font
			// step.
			if (code < 0 || cross)
				continue;
			VQRFontInfo font;
			(void)document.GetCellFont(font, column, code);
			// Only the bold bit changes, so italics or other style bits of the title survive.
			if (code == kQRTitleCode)
				font.fStyle = uint8_t(look == Look::kStriped ? font.fStyle | kQRStyleBold : font.fStyle & ~kQRStyleBold);
			else
				font.fFrameColor = look == Look::kStriped ? kStripeGrey : -1;
			document.SetCellFont(column, code, font);
		}
	fAccepted = true;
}

bool RunAutoFormatDialog(VQRController& ioController)
{
	VQRDelegate_AutoFormat delegate(ioController);
	return RunInternalDialog(VString("NQR_Formatting"), delegate, nullptr) && delegate.WasAccepted();
}
