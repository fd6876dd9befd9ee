#pragma once

// Drop-downs (types 21, 24 and 26): the choices of the description's choice list; the value
// stores the chosen position (a number-bound drop-down, or one without a data source), its
// text, or its item reference ("saveAs": "reference"). A drop-down bound to an array shows the array's elements and
// chooses by setting the array's current element. A click opens the list in a pop-up window below the object; a click
// on a row chooses it (onClick, then onDataChange when the value changed), a click elsewhere
// closes the list.

#include "forms/objects/IFormDropDownList.h"
#include "forms/objects/VFormObject_Control.h"

#include <vector>

namespace ulmo {
class VWindow;
struct VPoint;
} // namespace ulmo

class VFormObject_PopUpMenu : public VFormObject_Control, public IFormDropDownList {
public:
	using VFormObject_Control::VFormObject_Control;
	~VFormObject_PopUpMenu() override;
	const char* GetClassName() const override { return "VFormObject_PopUpMenu"; }

	std::vector<ulmo::VString> GetChoices() const;
	// Whether the data source holds an array (its elements are then the choices).
	bool IsArrayBound() const;
	// 1-based; 0 when nothing is chosen.
	int32_t GetSelectedPosition() const;
	// Stores the choice at the position (1-based) as the value asks.
	void ChoosePosition(int32_t inPosition);
	// As a choice of the user; a position past the choices (or below 1) chooses nothing.
	void SelectItemPosition(int32_t inPosition) override;

	// The pop-up list: opened below the object, one row of kPopUpRowHeight a choice.
	static constexpr int32_t kPopUpRowHeight = 18;
	void OpenPopUp();
	void ClosePopUp() override;
	bool IsPopUpOpen() const { return fPopUp != nullptr; }
	ulmo::VWindow* GetPopUpWindow() const override { return fPopUp; }
	double GetPopUpRowHeight() const override { return kPopUpRowHeight; }
	// A click at the global point while the list is open: a row chooses, elsewhere closes.
	void PopUpClick(const ulmo::VPoint& inGlobal) override;

	VIObj MakeWidgetPaintObject() const override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	void OnFocusGained() override {}
	bool OnFocusLost() override;
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override;

private:
	bool IsPositionBound() const;
	bool IsReferenceBound() const;
	void DrawPopUp();

	ulmo::VWindow* fPopUp = nullptr;
	int32_t fHighlighted = 0;
};
