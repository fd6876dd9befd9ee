#pragma once

// The toolkit's font panel: a window of the server listing the program's font families and the
// common sizes, with bold and italic toggles and a sample line, run modally over the window
// that asks. A click on a family, a size or a toggle changes the font shown; Return or the OK
// box answers it; Escape or a click outside answers none. Main thread only.

#include "platform/paint/VFont.h"
#include "platform/panes/VGeometry.h"
#include "platform/panes/VPaneEvent.h"

#include <functional>
#include <vector>

namespace ulmo {

class VWindow;

class VFontPanel {
public:
	static VFontPanel& Get();

	// This panel always runs modally: its answer is applied as it closes.
	bool ShouldRunAsModal() const { return true; }
	bool IsVisible() const { return fWindow != nullptr; }
	// Shows the panel at the point (the window's content coordinates; global without one),
	// starting from the font; true with the chosen font.
	bool RunModal(const VFont& inStart, const VPoint& inWhere, const VWindow* inParent, VFont& outFont);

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
	bool fRunning = false;
	bool fChosen = false;
};

} // namespace ulmo
