#pragma once

// The cell border dialog ("NQR Borders"): the six lines of one or several report cells. A line
// kind is picked in a chooser picture and a colour in a popup; buttons and check boxes put the
// chosen line on chosen sides, and a preview picture shows the set being edited. Lines that
// differ among the cells show undefined (kind 255) and are written back to no cell.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/VQRTypes.h"

#include "resources/MacGeometry.h"

#include "platform/paint/VRect.h"

#include <array>
#include <cstdint>

// Gathers the borders the selected cells have in common.
class CommonBordersAccumulatorAction final : public VQRController::IQRCellAction {
public:
	void DoCellAction(VQRController& ioController, int32_t inColumn, int16_t inSelector) override;
	const VQRCellBorders& GetBorders() const { return fBorders; }

private:
	VQRCellBorders fBorders;
	uint8_t fFirstCellSeen = 0;
};

// Writes the defined lines of a set into each selected cell.
class ApplyBordersAction final : public VQRController::IQRCellAction {
public:
	explicit ApplyBordersAction(const VQRCellBorders& inBorders)
		: fBorders(inBorders)
	{
	}
	void DoCellAction(VQRController& ioController, int32_t inColumn, int16_t inSelector) override;

private:
	const VQRCellBorders& fBorders;
};

class VQRDelegate_CellBorder : public IQzDialogDelegate {
public:
	VQRDelegate_CellBorder(VQRController* inController, const VQRCellBorders& inBorders);
	// Over one border set of no report's cells, the inner lines offered as given.
	VQRDelegate_CellBorder(const VQRCellBorders& inBorders, bool inVerticalInner, bool inHorizontalInner);

	// The picture variables, the colour names.
	void OnDialogCreated(VQzDialog* inDialog) override;
	// The working set from the initial one, the inner lines the selection has, black and
	// kind 2 chosen, both pictures drawn.
	void OnDialogShown(VQzDialog* inDialog) override;
	// Once the form's objects run, their places are taken and the pictures drawn at their size.
	void OnIdleTick(VQzDialog* inDialog) override;
	// A click in the chooser picks a kind; a click elsewhere is the object's command.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	// The colour popup picks the colour.
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;

	// The chooser cell strictly containing the point (relative to the chooser's top left)
	// picks its kind and the chooser is drawn again; whether one did.
	bool SelectChooserCell(VQzDialog* inDialog, const ulmo::VPoint& inPoint);
	// Items 1 to 8 of the colour list choose the standard colours; others change nothing.
	void PickBorderColor(int32_t inItem);
	// The four outer boxes, and each inner one only when its line applies.
	void SetBorderCheckBoxes(VQzDialog* inDialog, const std::array<bool, 6>& inOn);
	void DrawLineChooser(VQzDialog* inDialog);
	void DrawBorderPreview(VQzDialog* inDialog);

	const VQRCellBorders& GetWorkingSet() const { return fWorking; }
	const VQRCellBorders& GetInitialSet() const { return fInitial; }
	int32_t GetCurrentKind() const { return fCurrentKind; }
	int32_t GetCurrentColor() const { return fCurrentColor; }
	bool WasAccepted() const { return fAccepted; }
	// The chooser's cells, relative to its top left.
	const std::array<MacRect, 6>& GetChooserCells() const { return fChooserCells; }

private:
	VQRBorderLine CurrentLine() const { return VQRBorderLine { uint8_t(fCurrentKind), fCurrentColor }; }
	void ApplyButton(VQzDialog* inDialog, const std::array<bool, 6>& inCurrent);
	// The window rectangles of the preview and the chooser, and the chooser's cells; empty
	// before the form runs.
	void TakeObjectRects(VQzDialog* inDialog);

	VQRCellBorders fInitial;
	VQRCellBorders fWorking;
	VQRController* fController;
	int32_t fCurrentKind = 2;
	int32_t fCurrentColor = 0;
	uint8_t fVerticalInner = 0;
	uint8_t fHorizontalInner = 0;
	MacRect fPreviewRect;
	MacRect fChooserRect;
	std::array<MacRect, 6> fChooserCells {};
	bool fAccepted = false;
};

// The dialog over the selected cells of the controller; an accept writes the lines it defines
// into every one. Whether it was accepted.
bool RunCellBorderDialog(VQRController& ioController);
// The dialog over one border set, which an accept replaces by the set edited; the caller
// tells which inner lines apply. Whether it was accepted.
bool RunCellBorderDialogForSet(VQRCellBorders& ioSet, bool inVerticalInner, bool inHorizontalInner);
