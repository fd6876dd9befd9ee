/*
 * Runs one shared colour panel in a modal loop and answers with the colour chosen. RunModal opens
 * the window and hands events to HandleEvent through a sink until fRunning is cleared. fChosen
 * then tells an answer from a dismissal, and fColor holds the answer. Swatches are laid out in
 * global coordinates, which suits the mouse events, and Draw moves them to the window's own.
 */
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VModalEventSink.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <cctype>

namespace ulmo {

namespace {

constexpr sLONG kColorPanelLayer = 900;
constexpr sLONG kColorPanelWait = 10;
constexpr double kColorPanelMargin = 6;
constexpr double kColorFieldHeight = 22;


int HexDigit(uint32_t inKey)
{
	if (inKey >= '0' && inKey <= '9')
		return int(inKey - '0');
	if (inKey >= 'a' && inKey <= 'f')
		return int(inKey - 'a' + 10);
	if (inKey >= 'A' && inKey <= 'F')
		return int(inKey - 'A' + 10);
	return -1;
}

// The alpha is set to 255 so that the text does not depend on the transparency of the colour
// given.
VString HexOf(const VColor& inColor)
{
	VString text;
	text.FromUTF8(VColor{ inColor.fRed, inColor.fGreen, inColor.fBlue, 255 }.ToText());
	return text;
}

} // namespace

class VColorPanel::Sink : public VModalEventSink {
public:
	Sink(VColorPanel& inPanel, IPaneEventSink* inPrevious)
		: VModalEventSink(inPrevious)
		, fPanel(inPanel)
	{}

private:
	void HandleModalEvent(const VPaneEvent& inEvent) override { fPanel.HandleEvent(inEvent); }
	VColorPanel& fPanel;
};

VColorPanel& VColorPanel::Get()
{
	static VColorPanel sPanel;
	return sPanel;
}

VRect VColorPanel::GetSwatchRect(size_t inIndex) const
{
	// With 6 columns of 22, swatch 7 is in column 1 of row 1, so it starts 6 + 22 = 28 right of
	// and below the content's corner. It is 20 wide and high, which leaves a gap of 2.
	if (!fWindow || inIndex >= fPalette.size())
		return VRect();
	const VRect& content = fWindow->GetContentRect();
	const double left = content.fLeft + kColorPanelMargin + double(inIndex % kColumns) * kSwatch;
	const double top = content.fTop + kColorPanelMargin + double(inIndex / kColumns) * kSwatch;
	return VRect::FromSize(left, top, kSwatch - 2, kSwatch - 2);
}

bool VColorPanel::RunModal(const VColor& inStart, const VPoint& inWhere, const VWindow* inParent, VColor& outColor)
{
	// A call made while the panel runs is refused, since the window and the answer are shared
	// state.
	if (fRunning || fPalette.empty())
		return false;
	VWindowMgr& server = VWindowMgr::Get();
	// The rows are rounded up: 8 colours need (8 + 5) / 6 = 2 rows, so the panel is 12 + 132 = 144
	// wide and 18 + 44 + 22 = 84 high.
	const double rows = double((fPalette.size() + kColumns - 1) / kColumns);
	const double width = 2 * kColorPanelMargin + kColumns * kSwatch, height = 3 * kColorPanelMargin + rows * kSwatch + kColorFieldHeight;
	VPoint at = inWhere;
	if (inParent) {
		at.fX += inParent->GetContentRect().fLeft;
		at.fY += inParent->GetContentRect().fTop;
	}
	const VRect rect = VRect::FromSize(at.fX, at.fY, width, height);
	fWindow = server.NewWindow(rect, rect, kColorPanelLayer, nullptr);
	if (!fWindow)
		return false;
	fWindow->SetStyle(fWindow->GetStyle() | kWindowPopupStyle);
	fColor = inStart;
	fHex = HexOf(inStart);
	fChosen = false;
	fRunning = true;
	Draw();
	server.ShowWindow(fWindow, true);
	Sink sink(*this, server.GetEventSink());
	sink.RunModalLoop(server, fRunning, [&]() { return !server.IsWindow(fWindow); }, [this]() { Dismiss(); }, kColorPanelWait);
	// The window may already be gone when the loop ends, so the server is asked before it is
	// closed.
	if (server.IsWindow(fWindow))
		server.CloseWindow(fWindow);
	fWindow = nullptr;
	// Without an answer outColor keeps the value the caller gave it.
	if (fChosen)
		outColor = fColor;
	return fChosen;
}

bool VColorPanel::RunModal(const VColor& inStart, const VPoint& inWhere, const VWindow* inParent, IColorPanelDelegate& inDelegate)
{
	VColor chosen;
	if (!RunModal(inStart, inWhere, inParent, chosen))
		return false;
	// The delegate is called after the panel has closed, and not at all when it was dismissed.
	inDelegate.ColorChanged(chosen);
	return true;
}

void VColorPanel::SetColor(const VColor& inColor)
{
	fColor = inColor;
	fHex = HexOf(inColor);
	Draw();
}

void VColorPanel::HandleEvent(const VPaneEvent& inEvent)
{
	if (!fWindow)
		return;
	if (inEvent.fType == kMouseDownEvent) {
		for (size_t i = 0; i < fPalette.size(); ++i) {
			if (GetSwatchRect(i).Contains(inEvent.fWhere)) {
				fColor = fPalette[i];
				// fChosen must be set as well as the loop ended, because Dismiss alone means no
				// answer.
				fChosen = true;
				Dismiss();
				return;
			}
		}
		// A click outside the panel takes it away.
		if (!fWindow->GetFrame().Contains(inEvent.fWhere))
			Dismiss();
		return;
	}
	if (inEvent.fType != kKeyDownEvent)
		return;
	const uint32_t key = inEvent.fKey;
	if (key == 27) {
		Dismiss();
	} else if (key == 13 || key == 3) {
		// Six digits after "#" name a colour; anything shorter is not an answer yet.
		if (fHex.GetLength() == 7) {
			fChosen = true;
			Dismiss();
		}
	} else if (key == 8) {
		// The "#" stays, so the text never becomes empty here.
		if (fHex.GetLength() > 1)
			fHex.Truncate(fHex.GetLength() - 1);
		Draw();
	} else if (HexDigit(key) >= 0) {
		// A full field starts over: with "#1A2B3C" shown, typing f gives "#F". The colour shown
		// stays the old one until the sixth digit is in.
		if (fHex.GetLength() >= 7)
			fHex = VString("#");
		fHex.AppendUniChar(UniChar(std::toupper(int(key))));
		if (fHex.GetLength() == 7)
			(void)VColor::FromText(fHex.ToUTF8(), fColor);
		Draw();
	}
}

void VColorPanel::Draw()
{
	if (!fWindow)
		return;
	auto context = fWindow->NewContentContext();
	const VRect& content = fWindow->GetContentRect();
	context->EraseRect({ 0, 0, content.GetWidth(), content.GetHeight() }, VColor::FromRGB(0xF0F0F0));
	context->SetLineColor(VColor::FromRGB(0x808080));
	context->SetLineWidth(1);
	for (size_t i = 0; i < fPalette.size(); ++i) {
		VRect swatch = GetSwatchRect(i);
		// GetSwatchRect answers in global coordinates, while the context draws from the content's
		// corner.
		swatch = VRect::FromSize(swatch.fLeft - content.fLeft, swatch.fTop - content.fTop, swatch.GetWidth(), swatch.GetHeight());
		context->SetFillColor(fPalette[i]);
		context->FillRect(swatch);
		context->FrameRect(swatch);
	}
	const double rows = double((fPalette.size() + kColumns - 1) / kColumns);
	const VRect field = VRect::FromSize(kColorPanelMargin, 2 * kColorPanelMargin + rows * kSwatch, kColorFieldHeight, kColorFieldHeight - 2);
	context->SetFillColor(fColor);
	context->FillRect(field);
	context->FrameRect(field);
	const VFont font(VString("DejaVu Sans"), 12);
	context->SetFont(font);
	context->SetTextColor(kBlackColor);
	context->DrawText(fHex, { field.fRight + kColorPanelMargin, field.fTop + font.GetAscent() + 2 });
	context->FrameRect({ 0, 0, content.GetWidth(), content.GetHeight() });
}

} // namespace ulmo
