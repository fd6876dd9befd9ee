#pragma once

// A drop-down list: a pop-up window of the window server below (or over) a rectangle, one
// row a text, the current row highlighted. It is modeless: its owner hands it the presses and
// keys that come while it is shown, and hears through its listener of a chosen row or of the
// list closed. Main thread only.

#include "platform/base/VString.h"
#include "platform/paint/VFont.h"
#include "platform/panes/VGeometry.h"

#include <vector>

namespace ulmo {

class VWindow;
struct VKeyEvent;

class IDropDownListener {
public:
	virtual ~IDropDownListener() = default;
	// The list went away without a choice.
	virtual void DropDownListClosed() = 0;
	// A row was chosen (0-based).
	virtual void DropDownItemChosen(sLONG inIndex) = 0;
	// The window the list belongs to; null for none.
	virtual VWindow* GetDropDownParentWindow() const = 0;
};

class VDropDown {
public:
	static constexpr double kRowHeight = 18;
	static constexpr double kMinimumWidth = 60;

	// The rectangle is global: the list opens below it, as wide as it (a full-width list) or
	// at least kMinimumWidth. The current row is the one whose text equals inCurrent.
	VDropDown(IDropDownListener* inListener, const std::vector<VString>& inItems, const VString& inCurrent, const VRect& inGlobalRect, bool inFullWidth);
	~VDropDown();
	VDropDown(const VDropDown&) = delete;
	VDropDown& operator=(const VDropDown&) = delete;

	void SetFont(const VFont& inFont) { fFont = inFont; }
	// Opens the window; false when the list has no row or the server made no window.
	bool Show();
	void Hide();
	bool IsShown() const { return fWindow != nullptr; }
	VWindow* GetWindow() const { return fWindow; }

	const std::vector<VString>& GetItems() const { return fItems; }
	// The highlighted row, 0-based; -1 for none.
	sLONG GetCurrentIndex() const { return fCurrent; }
	void IncCurrentIndex();
	void DecCurrentIndex();
	// The first row with that text becomes current (none when no row has it).
	void SetCurrentValue(const VString& inText);
	// The row under a global point; -1 outside the rows.
	sLONG HitTest(const VPoint& inGlobal) const;

	// A press while shown: on a row it chooses it, elsewhere it closes the list.
	void HandleClick(const VPoint& inGlobal);
	// Up and Down move the current row, Return and Enter choose it, Escape closes the list.
	// Whether the key was the list's.
	bool HandleKey(const VKeyEvent& inEvent);

private:
	void Draw() const;
	void Choose(sLONG inIndex);
	void Close();

	IDropDownListener* fListener;
	std::vector<VString> fItems;
	sLONG fCurrent = -1;
	VRect fAnchor;
	bool fFullWidth;
	VFont fFont;
	VWindow* fWindow = nullptr; // the server's, closed with the list
};

} // namespace ulmo
