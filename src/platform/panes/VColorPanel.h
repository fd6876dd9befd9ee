#pragma once

// The toolkit's colour panel: a window of the server with a palette of swatches and a hex
// field ("#RRGGBB"), run modally over the window that asks. A click on a swatch, or Return
// after typing six hex digits, answers that colour; Escape or a click outside answers none.
// Main thread only.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/panes/VGeometry.h"
#include "platform/panes/VPaneEvent.h"

#include <functional>
#include <vector>

namespace ulmo {

class VWindow;

// What a colour panel reports its answer to.
class IColorPanelDelegate {
public:
	virtual ~IColorPanelDelegate() = default;
	virtual void ColorChanged(const VColor& inColor) = 0;
};

class VColorPanel {
public:
	static VColorPanel& Get();

	// This panel always runs modally: its answer is applied as it closes.
	bool ShouldRunAsModal() const { return true; }
	bool IsVisible() const { return fWindow != nullptr; }
	void SetPalette(const std::vector<VColor>& inPalette) { fPalette = inPalette; }
	// Shows the panel at the point (the window's content coordinates; global without one),
	// starting from the colour; true with the chosen colour.
	bool RunModal(const VColor& inStart, const VPoint& inWhere, const VWindow* inParent, VColor& outColor);
	// The same, the colour chosen reported to the delegate.
	bool RunModal(const VColor& inStart, const VPoint& inWhere, const VWindow* inParent, IColorPanelDelegate& inDelegate);
	// The colour shown while the panel runs (its hex field follows).
	void SetColor(const VColor& inColor);

	// While the panel runs: its window, the colour shown, the hex field's text, the global
	// rectangle of a swatch (0-based), and taking it away without an answer.
	VWindow* GetWindow() const { return fWindow; }
	const VColor& GetColor() const { return fColor; }
	const VString& GetHexText() const { return fHex; }
	VRect GetSwatchRect(size_t inIndex) const;
	void Dismiss() { fRunning = false; }

	static constexpr double kSwatch = 22;
	static constexpr int kColumns = 6;

private:
	class Sink;
	void HandleEvent(const VPaneEvent& inEvent);
	void Draw();

	std::vector<VColor> fPalette;
	VWindow* fWindow = nullptr;
	VColor fColor;
	VString fHex;
	bool fRunning = false;
	bool fChosen = false;
};

} // namespace ulmo
