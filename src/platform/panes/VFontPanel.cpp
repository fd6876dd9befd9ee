/*
 * Runs a font chooser as one pop-up panel shared by the process. RunModal opens the window and
 * loops while its sink passes input to HandleEvent, which edits fFont, or sets fChosen when the
 * choice is confirmed, and calls Dismiss to finish. Draw and HandleEvent take their boxes from the
 * same rectangle methods, so what is drawn and what is hit stay in step. Those rectangles are
 * global and empty without a window.
 */
#include "platform/panes/VFontPanel.h"
#include "platform/panes/VModalEventSink.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <cmath>

namespace ulmo {

namespace {

constexpr sLONG kFontPanelLayer = 900;
constexpr sLONG kFontPanelWait = 10;
constexpr double kFontPanelRow = 18;
constexpr double kFontPanelMargin = 6;
constexpr double kFamilyWidth = 170;
constexpr double kSizeWidth = 44;
constexpr double kToggleWidth = 70;
// GetFamilyRect answers an empty rectangle for families past this count, and Draw stops there too.
// It equals the number of sizes, so both columns can be equally high.
constexpr size_t kMaxFamilyRows = 18;


// A fixed font for the labels, so the rows keep their look whatever font is being chosen.
const VFont& PanelFont()
{
	static const VFont sFont(VString("DejaVu Sans"), 12);
	return sFont;
}

} // namespace

class VFontPanel::Sink : public VModalEventSink {
public:
	Sink(VFontPanel& inPanel, IPaneEventSink* inPrevious)
		: VModalEventSink(inPrevious)
		, fPanel(inPanel)
	{}

private:
	void HandleModalEvent(const VPaneEvent& inEvent) override { fPanel.HandleEvent(inEvent); }
	VFontPanel& fPanel;
};

VFontPanel& VFontPanel::Get()
{
	static VFontPanel sPanel;
	return sPanel;
}

const std::vector<double>& VFontPanel::GetSizes()
{
	// The count sets the height of the panel and the place of the OK box, so a change here moves
	// both.
	static const std::vector<double> sSizes{ 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72 };
	return sSizes;
}

VRect VFontPanel::ToGlobal(const VRect& inLocal) const
{
	if (!fWindow)
		return VRect();
	const VRect& content = fWindow->GetContentRect();
	return VRect::FromSize(content.fLeft + inLocal.fLeft, content.fTop + inLocal.fTop, inLocal.GetWidth(), inLocal.GetHeight());
}

VRect VFontPanel::GetFamilyRect(size_t inIndex) const
{
	if (inIndex >= fFamilies.size() || inIndex >= kMaxFamilyRows)
		return VRect();
	return ToGlobal(VRect::FromSize(kFontPanelMargin, kFontPanelMargin + double(inIndex) * kFontPanelRow, kFamilyWidth, kFontPanelRow));
}

VRect VFontPanel::GetSizeRect(size_t inIndex) const
{
	if (inIndex >= GetSizes().size())
		return VRect();
	return ToGlobal(VRect::FromSize(2 * kFontPanelMargin + kFamilyWidth, kFontPanelMargin + double(inIndex) * kFontPanelRow, kSizeWidth, kFontPanelRow));
}

VRect VFontPanel::GetToggleRect(int inToggle) const
{
	// Toggles start at x 232 (18 + 170 + 44) and lie 22 apart, so the second one starts at y 28.
	return ToGlobal(VRect::FromSize(3 * kFontPanelMargin + kFamilyWidth + kSizeWidth, kFontPanelMargin + double(inToggle) * (kFontPanelRow + 4), kToggleWidth, kFontPanelRow));
}

VRect VFontPanel::GetOKRect() const
{
	// With 18 sizes this is 336; the box then runs from 308 to 330, level with the bottom of the
	// size column.
	const double height = 2 * kFontPanelMargin + double(GetSizes().size()) * kFontPanelRow;
	return ToGlobal(VRect::FromSize(3 * kFontPanelMargin + kFamilyWidth + kSizeWidth, height - kFontPanelMargin - kFontPanelRow - 4, kToggleWidth, kFontPanelRow + 4));
}

bool VFontPanel::RunModal(const VFont& inStart, const VPoint& inWhere, const VWindow* inParent, VFont& outFont)
{
	// A call made while the panel runs is refused before it touches the shared state or outFont.
	if (fRunning)
		return false;
	fFamilies = VFont::GetFamilyNames();
	VWindowMgr& server = VWindowMgr::Get();
	const double width = 4 * kFontPanelMargin + kFamilyWidth + kSizeWidth + kToggleWidth;
	// The last row and margin make room for the sample text under the columns: 336 + 24 is 360.
	const double height = 2 * kFontPanelMargin + double(GetSizes().size()) * kFontPanelRow + kFontPanelRow + kFontPanelMargin;
	VPoint at = inWhere;
	// With a parent the point is in its content coordinates; without one it is global already.
	if (inParent) {
		at.fX += inParent->GetContentRect().fLeft;
		at.fY += inParent->GetContentRect().fTop;
	}
	const VRect rect = VRect::FromSize(at.fX, at.fY, width, height);
	fWindow = server.NewWindow(rect, rect, kFontPanelLayer, nullptr);
	if (!fWindow)
		return false;
	fWindow->SetStyle(fWindow->GetStyle() | kWindowPopupStyle);
	fFont = inStart;
	fChosen = false;
	fRunning = true;
	Draw();
	server.ShowWindow(fWindow, true);
	Sink sink(*this, server.GetEventSink());
	// The window is checked as well as fRunning, since the server may close it without a call to
	// Dismiss.
	sink.RunModalLoop(server, fRunning, [&]() { return !server.IsWindow(fWindow); }, [this]() { Dismiss(); }, kFontPanelWait);
	if (server.IsWindow(fWindow))
		server.CloseWindow(fWindow);
	fWindow = nullptr;
	// outFont is written only for a choice; after a dismissal it keeps the caller's value.
	if (fChosen) {
		outFont = fFont;
		VFont::AddLastUsedFontName(fFont.GetFamily());
	}
	return fChosen;
}

bool VFontPanel::RunModal(const VFont& inStart, const VPoint& inWhere, const VWindow* inParent, IFontPanelDelegate& inDelegate)
{
	const VColor startColor = fForeColor;
	VFont chosen;
	if (!RunModal(inStart, inWhere, inParent, chosen))
		return false;
	inDelegate.FontChanged(chosen);
	// HandleEvent does not change the colour, so a difference means that SetForeColor was called
	// while the panel ran.
	if (!(fForeColor == startColor))
		inDelegate.ForeColorChanged(fForeColor);
	return true;
}

void VFontPanel::SetFont(const VFont& inFont)
{
	// RunModal starts from its own inStart, so a font set before it is replaced.
	fFont = inFont;
	Draw();
}

void VFontPanel::SetForeColor(const VColor& inColor)
{
	fForeColor = inColor;
	Draw();
}

void VFontPanel::HandleEvent(const VPaneEvent& inEvent)
{
	if (!fWindow)
		return;
	if (inEvent.fType == kKeyDownEvent) {
		if (inEvent.fKey == 27)
			Dismiss();
		else if (inEvent.fKey == 13 || inEvent.fKey == 3) {
			fChosen = true;
			Dismiss();
		}
		return;
	}
	if (inEvent.fType != kMouseDownEvent)
		return;
	const VPoint& at = inEvent.fWhere;
	// A press outside the panel dismisses it with fChosen still false, so the edits made so far
	// are not reported.
	if (!fWindow->GetFrame().Contains(at)) {
		Dismiss();
		return;
	}
	// The columns lie side by side, so a press in one keeps the other parts of the font: a new
	// family keeps size and style.
	for (size_t i = 0; i < fFamilies.size(); ++i)
		if (GetFamilyRect(i).Contains(at))
			fFont = VFont(fFamilies[i], fFont.GetSize(), fFont.GetStyle());
	for (size_t i = 0; i < GetSizes().size(); ++i)
		if (GetSizeRect(i).Contains(at))
			fFont = fFont.DeriveFontSize(GetSizes()[i]);
	// The exclusive or flips one style bit and keeps the rest: pressing Bold on bold italic leaves
	// italic.
	for (int toggle = 0; toggle < 2; ++toggle)
		if (GetToggleRect(toggle).Contains(at))
			fFont = fFont.DeriveFontFace(fFont.GetStyle() ^ (toggle == 0 ? uint32_t(kFontBold) : uint32_t(kFontItalic)));
	if (GetOKRect().Contains(at)) {
		fChosen = true;
		Dismiss();
		return;
	}
	Draw();
}

void VFontPanel::Draw()
{
	if (!fWindow)
		return;
	auto context = fWindow->NewContentContext();
	const VRect& content = fWindow->GetContentRect();
	const VFont& font = PanelFont();
	// The rectangle methods answer global coordinates, while the context draws in the window's
	// content, so the content's origin is taken off again.
	auto local = [&content](const VRect& inGlobal) { return VRect::FromSize(inGlobal.fLeft - content.fLeft, inGlobal.fTop - content.fTop, inGlobal.GetWidth(), inGlobal.GetHeight()); };
	context->EraseRect({ 0, 0, content.GetWidth(), content.GetHeight() }, VColor::FromRGB(0xF0F0F0));
	context->SetFont(font);
	context->SetLineWidth(1);
	auto row = [&](const VRect& inRect, const VString& inText, bool inSelected) {
		const VRect box = local(inRect);
		if (inSelected) {
			context->SetFillColor(VColor::FromRGB(0xB5D5FF));
			context->FillRect(box);
		}
		context->SetTextColor(kBlackColor);
		context->DrawText(inText, { box.fLeft + 3, box.fTop + font.GetAscent() + 2 });
	};
	for (size_t i = 0; i < fFamilies.size() && i < kMaxFamilyRows; ++i)
		row(GetFamilyRect(i), fFamilies[i], fFamilies[i] == fFont.GetFamily());
	for (size_t i = 0; i < GetSizes().size(); ++i) {
		VString size;
		size.AppendLong(sLONG(GetSizes()[i]));
		// Sizes are compared with a small tolerance; a size between two rows, such as 12.5,
		// highlights none.
		row(GetSizeRect(i), size, std::fabs(GetSizes()[i] - fFont.GetSize()) < 0.01);
	}
	row(GetToggleRect(0), VString("Bold"), (fFont.GetStyle() & kFontBold) != 0);
	row(GetToggleRect(1), VString("Italic"), (fFont.GetStyle() & kFontItalic) != 0);
	context->SetLineColor(VColor::FromRGB(0x808080));
	context->FrameRect(local(GetOKRect()));
	row(GetOKRect(), VString("OK"), false);
	// The sample in the font shown.
	context->SetFont(fFont);
	context->SetTextColor(fForeColor);
	// The baseline is at 352 in a panel 360 high, below the OK box that ends at 330.
	context->DrawText(VString("AaBbYyZz"), { kFontPanelMargin, content.GetHeight() - kFontPanelMargin - 2 });
	context->SetLineColor(VColor::FromRGB(0x808080));
	context->FrameRect({ 0, 0, content.GetWidth(), content.GetHeight() });
}

} // namespace ulmo
