#pragma once

// The info blocks a paint object carries for composite widgets: indicators and rulers, scroll
// bars, tab controls and bevel buttons.

#include "platform/base/VString.h"
#include "platform/paint/VRect.h"

#include <memory>
#include <vector>

struct VI_ThermoRulerInfoBlock {
	ulmo::sLONG fDisplayKind = 0;
	ulmo::sLONG fIndicatorKind = 0;
	bool fIndeterminate = false;
	bool fAsynchronous = false;
	bool fVertical = false;
	bool fGraduation = false;
	bool fLabels = false;
	bool fLabelsOnOtherSide = false;
	double fMinimum = 0;
	double fMaximum = 100;
	double fValue = 0;
	ulmo::sLONG fGraduationCount = 0;
	double fGraduationStep = 0;
	ulmo::sLONG fIndeterminatePosition = 0; // percent
	double fFillLength = 0;
	ulmo::VRect fTrackRect;
	ulmo::VRect fThumbRect;
	double fThumbSize = 0;
	ulmo::sLONG fTrackingState = 0;
};

struct VI_ScrollBarInfoBlock {
	ulmo::sLONG fMinimum = 0;
	ulmo::sLONG fMaximum = 0;
	ulmo::sLONG fPageSize = 0;
	ulmo::sLONG fValue = 0;
	// Written by the themed drawing: the track length less the thumb length.
	ulmo::sLONG fTrackRange = 0;
};

struct VI_TabInfo {
	ulmo::VString fLabel;
	bool fHasPicture = false;
	bool fEnabled = true;
	bool fSelected = false;
	ulmo::VRect fRect;
};

struct VI_TabInfoBlock {
	ulmo::sLONG fFirstVisible = 0;
	ulmo::sLONG fLastVisible = -1;
	ulmo::sLONG fSelected = 0;
	ulmo::sLONG fClicked = -1;
	ulmo::sLONG fClickCount = 0;
	bool fChanged = false; // the last click selected another tab
	bool fSelectionMoved = false; // the owner's selection changed since the last drawing
	ulmo::sLONG fTabPosition = 0;
	double fLabelHeight = 0;
	double fStripDepth = 0;
	double fLineHeight = 0;
	double fPictureSize = 0;
	bool fOverflow = false;
	bool fNoLabels = false;
	double fArrowReserve = 0;
	ulmo::VRect fLeftArrow;
	ulmo::VRect fRightArrow;
	ulmo::VRect fPageRect;
	ulmo::VRect fStripRect;
	std::vector<VI_TabInfo> fTabs;

	ulmo::sLONG GetTabCount() const { return ulmo::sLONG(fTabs.size()); }
	// Null for an index outside the list.
	VI_TabInfo* GetTab(ulmo::sLONG inIndex) { return inIndex >= 0 && inIndex < GetTabCount() ? &fTabs[size_t(inIndex)] : nullptr; }
};

struct VI_BevelInfoBlock {
	ulmo::sLONG fBevelStyle = 0;
	ulmo::sLONG fPopUpArrowMode = 0;
	ulmo::sLONG fBorderWidths[4] = { 0, 0, 0, 0 };
	ulmo::VRect fButtonArea;
	ulmo::VRect fArrowRect;
};

// Binds a block to a paint object for one drawing: the form object's block when the paint
// object carries it, else a temporary one, deleted (and the pointer cleared) at the end.
template <class Block>
class VI_InfoBlockRef {
public:
	explicit VI_InfoBlockRef(Block*& ioSlot)
		: fSlot(ioSlot)
	{
		if (fSlot == nullptr) {
			fTemporary = std::make_unique<Block>();
			fSlot = fTemporary.get();
		}
	}
	~VI_InfoBlockRef()
	{
		if (fTemporary)
			fSlot = nullptr;
	}
	VI_InfoBlockRef(const VI_InfoBlockRef&) = delete;
	VI_InfoBlockRef& operator=(const VI_InfoBlockRef&) = delete;

	Block* Get() const { return fSlot; }
	bool IsTemporary() const { return fTemporary != nullptr; }

private:
	Block*& fSlot;
	std::unique_ptr<Block> fTemporary;
};
