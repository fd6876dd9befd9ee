/*
 * Converts one signed 16-bit spacing value to dialog choices and back, and connects the report
 * code to its dialogs. The value goes in through the delegate's constructor, is spread over radio
 * buttons when the dialog is shown, and is rebuilt on accept. Two static objects, one forwarding
 * to the dialog functions and one asking for a save path, are installed in slots while this unit's
 * statics are initialised.
 */
#include "forms/quickreport/VQRDelegate_BreakSpacing.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/quickreport/VQRDelegate_AutoFormat.h"
#include "forms/quickreport/VQRDelegate_CellBorder.h"
#include "forms/quickreport/VQRDelegate_HeaderFooter.h"
#include "forms/quickreport/VQRDelegate_Report.h"
#include "language/registry/QuickReportDialogs.h"
#include "printing/quickreport/VQROutput.h"

#include "platform/base/VFile.h"

#include <cstring>

namespace {

constexpr int16_t kPageBreakFrom = 30000;
constexpr int16_t kPageBreak = 32000;

} // namespace

// Splits the value by range and sign. For example, 12 selects extra space with 12 points, -25
// selects extra space with 25 percent, and 30500 selects the page break. Without extra space both
// amounts are 0 and points is the unit preselected.
void VQRDelegate_BreakSpacing::OnDialogShown(VQzDialog* inDialog)
{
	const int16_t value = fInitial;
	const bool space = value != 0 && value < kPageBreakFrom;
	inDialog->SetLongVariable("rDoNothing", value == 0 ? 1 : 0);
	inDialog->SetLongVariable("rPageBreak", value >= kPageBreakFrom ? 1 : 0);
	inDialog->SetLongVariable("rAddSpace", space ? 1 : 0);
	inDialog->SetLongVariable("qExtraPoints", !space || value > 0 ? 1 : 0);
	inDialog->SetLongVariable("qPercent", space && value < 0 ? 1 : 0);
	inDialog->SetRealVariable("vExtraPoints", space && value > 0 ? value : 0);
	inDialog->SetRealVariable("vPercent", space && value < 0 ? -value : 0);
}

// The first set choice in this order wins. Amounts are cut toward zero, so 12.7 percent is stored
// as -12.
void VQRDelegate_BreakSpacing::OnDialogAccepted(VQzDialog* inDialog)
{
	int32_t value;
	if (inDialog->GetLongVariable("rDoNothing") != 0)
		value = 0;
	else if (inDialog->GetLongVariable("rPageBreak") != 0)
		value = kPageBreak;
	else if (inDialog->GetLongVariable("qExtraPoints") != 0)
		value = int32_t(inDialog->GetRealVariable("vExtraPoints"));
	else
		value = -int32_t(inDialog->GetRealVariable("vPercent"));
	// The low 16 bits of what was read.
	fResult = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
	fAccepted = true;
}

bool RunBreakSpacingDialog(int16_t& ioValue)
{
	VQRDelegate_BreakSpacing delegate(ioValue);
	const bool accepted = RunInternalDialog(ulmo::VString("NQR Break Properties"), delegate, nullptr) && delegate.WasAccepted();
	if (accepted)
		ioValue = delegate.GetResult();
	return accepted;
}

namespace {

// The report commands' dialogs, shown by this area.
class VQuickReportDialogs final : public IQuickReportDialogs {
public:
	// The leading :: reaches the free function; without it the name would find this member and
	// call itself forever.
	bool RunBreakSpacingDialog(int16_t& ioValue) override { return ::RunBreakSpacingDialog(ioValue); }
	bool RunCellBorderDialog(VQRController& ioController) override { return ::RunCellBorderDialog(ioController); }
	bool RunHeaderFooterDialog(VQRController& ioController) override { return ::RunHeaderFooterDialog(ioController); }
	bool RunAutoFormatDialog(VQRController& ioController) override { return ::RunAutoFormatDialog(ioController); }
	bool RunReportEditor(VDBLanguageContext* inCaller, int16_t inTable, const std::array<int32_t, 4>& inOptions, const ulmo::VString* inText1, const ulmo::VString* inText2, std::vector<char>& ioDocument, ulmo::VString& ioPath, ulmo::VString& outFile) override
	{
		// An empty document is passed as a null handle, not as a handle of size 0.
		MemHandle start = ioDocument.empty() ? nullptr : NewMemHandle(int32_t(ioDocument.size()));
		if (start)
			std::memcpy(*start, ioDocument.data(), ioDocument.size());
		MemHandle made = nullptr;
		ulmo::VRefPtr<ulmo::VFile> file;
		const bool accepted = ::RunReportEditor(&file, &made, inTable, start, inOptions[0], inOptions[1], inOptions[2], inOptions[3], ioPath, inText1, inText2, inCaller);
		outFile = file ? ulmo::VString(file->GetPath().GetNativePath().c_str()) : ulmo::VString();
		// A returned handle replaces the caller's bytes whether or not the editor was accepted.
		// The bytes are copied out before the handle is disposed.
		if (made) {
			ioDocument.assign(*made, *made + GetMemHandleSize(made));
			(void)DisposeMemHandle(made);
		}
		if (start)
			(void)DisposeMemHandle(start);
		return accepted;
	}
};

VQuickReportDialogs sQuickReportDialogs;
// Must stay below the object it installs: statics in one unit are initialised in order of
// definition. The comma expression makes the installation the initialiser of a bool.
[[maybe_unused]] const bool sQuickReportDialogsInstalled = (QuickReportDialogsSlot().Install(&sQuickReportDialogs), true);

// A file output's path asked with the save dialog.
class VQRSaveDialog final : public IQRPathDialog {
public:
	std::string AskSavePath(const std::string& inDefaultName, const std::string& inFileKind) override
	{
		std::vector<ulmo::VFilePath> paths;
		// A cancelled dialog and an empty path list both come back as an empty string.
		if (!RunFileDialog(nullptr, ulmo::VString(inDefaultName.c_str()), ulmo::VString(inFileKind.c_str()), ulmo::VString(), kFileDialogSave, paths, nullptr) || paths.empty())
			return {};
		return paths.front().GetNativePath();
	}
};

VQRSaveDialog sQRSaveDialog;
[[maybe_unused]] const bool sQRSaveDialogInstalled = (QRPathDialogSlot().Install(&sQRSaveDialog), true);

} // namespace
