#pragma once

// The toolkit's font panel: a window of the server listing the program's font families and the
// common sizes, with bold and italic toggles and a sample line, run modally over the window
// that asks. A click on a family, a size or a toggle changes the font shown; Return or the OK
// box answers it; Escape or a click outside answers none. Main thread only.

#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/panes/VGeometry.h"
#include "platform/panes/VPaneEvent.h"

#include <functional>
#include <vector>

namespace ulmo {

class VWindow;

// What a font panel reports its answers to: the font chosen and the colours given with it.
class IFontPanelDelegate {
public:
	virtual ~IFontPanelDelegate() = default;
	virtual void FontChanged(const VFont& inFont) = 0;
	virtual void ForeColorChanged(const VColor& inColor) = 0;
	virtual void DocumentBackColorChanged(const VColor& inColor) = 0;
};

class VFontPanel {
public:
	static VFontPanel& Get();

	// This panel always runs modally: its answer is applied as it closes.
	bool ShouldRunAsModal() const { return true; }
	bool IsVisible() const { return fWindow != nullptr; }
	// Shows the panel at the point (the window's content coordinates; global without one),
	// starting from the font; true with the chosen font.
	bool RunModal(const VFont& inStart, const VPoint& inWhere, const VWindow* inParent, VFont& outFont);
	// The same, the answer reported to the delegate: the font chosen, then the fore colour
	// when it is not the one the panel started from.
	bool RunModal(const VFont& inStart, const VPoint& inWhere, const VWindow* inParent, IFontPanelDelegate& inDelegate);
	// The font and the colour of the sample while the panel shows (a change redraws it).
	void SetFont(const VFont& inFont);
	void SetForeColor(const VColor& inColor);
	const VColor& GetForeColor() const { return fForeColor; }

	// While the panel runs: its window, the font shown, the families and sizes listed, the
	// global rectangles of a family's row, a size's row, the bold (0) and italic (1) toggles
	// and the OK box, and taking it away without an answer.
	VWindow* GetWindow() const { return fWindow; }
	const VFont& GetFont() const { return fFont; }
	const std::vector<VString>& GetFamilies() const { return fFamilies; }
	static const std::vector<double>& GetSizes();
	VRect GetFamilyRect(size_t inIndex) const;
	VRect GetSizeRect(size_t inIndex) const;
	VRect GetToggleRect(int inToggle) const;
	VRect GetOKRect() const;
	void Dismiss() { fRunning = false; }

private:
	class Sink;
	void HandleEvent(const VPaneEvent& inEvent);
	void Draw();
	VRect ToGlobal(const VRect& inLocal) const;

	std::vector<VString> fFamilies;
	VWindow* fWindow = nullptr;
	VFont fFont;
	VColor fForeColor = kBlackColor;
	bool fRunning = false;
	bool fChosen = false;
};

} // namespace ulmo
