#pragma once

// The page header and footer dialog of a quick report ("NQR Headers Footers"): each band's
// height in a unit of choice, its three texts with the codes of page number, time and date, its
// font and its picture with the picture's placement. The dialog edits copies of both bands and
// writes them back through the controller when accepted.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "printing/quickreport/VQRFontInfo.h"

#include "platform/base/VString.h"
#include "platform/paint/VPicture.h"

#include <cstdint>
#include <string>

class VQRController;

// Heights in points shown in a unit (0 points, 1 centimetres, 2 inches; any other as points)
// and back, to the nearest point, halves away from zero.
double QRPointsToUnit(double inPoints, uint8_t inUnit, double inPointsPerInch);
int16_t QRUnitToPoints(double inValue, uint8_t inUnit, double inPointsPerInch);

class VQRDelegate_HeaderFooter : public IQzDialogDelegate {
public:
	explicit VQRDelegate_HeaderFooter(VQRController& ioController)
		: fController(ioController)
	{
	}

	// The code popups, the band and unit popups, the fonts and sizes, the preview variable.
	void OnDialogCreated(VQzDialog* inDialog) override;
	// Both bands from the document; the header shown.
	void OnDialogShown(VQzDialog* inDialog) override;
	// The height entry's format once the form's objects run.
	void OnIdleTick(VQzDialog* inDialog) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	// A click is the object's command.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	void LoadFromDocument();
	void StoreInDocument();
	// The dialog's fields into the band being edited.
	void ReadFields(VQzDialog* inDialog);
	// The band being edited into the dialog's fields.
	void ShowPart(VQzDialog* inDialog);
	void SetHeightFormat(VQzDialog* inDialog);
	void SetUnit(VQzDialog* inDialog, uint8_t inUnit);
	// Code 1 "#P", 2 "#H", 3 "#D" appended to the text variable; other codes do nothing.
	static void InsertCode(VQzDialog* inDialog, int32_t inCode, const char* inTextVariable);
	// The page with both bands, for a report printed; nothing for another destination.
	void DrawPreview(VQzDialog* inDialog);

	bool WasAccepted() const { return fAccepted; }
	bool IsEditingHeader() const { return fEditingHeader != 0; }

private:
	struct Band {
		int16_t fHeight = 0;
		ulmo::VPicture fPicture;
		int32_t fPlacement = 1;
		ulmo::VString fTexts[3];
		VQRFontInfo fFont;
	};
	Band& Edited() { return fEditingHeader ? fHeader : fFooter; }
	bool RunButtonCommand(VQzDialog* inDialog, const std::string& inName);

	Band fHeader;
	Band fFooter;
	uint8_t fUnit = 0;
	VQRController& fController;
	uint8_t fEditingHeader = 1;
	double fPointsPerInch = 72.0;
	bool fAccepted = false;
};

// The dialog over the controller's document; whether it was accepted.
bool RunHeaderFooterDialog(VQRController& ioController);
