/*
 * Shows a list of texts in a pop-up window and turns the presses and keys its owner passes on into
 * a choice or a close. Both outcomes hide the window first and then tell the listener, while a
 * plain Hide tells it nothing. A set fWindow is what counts as shown, and changes of the current
 * row redraw at once through Draw, which does nothing without a window.
 */
#include "platform/panes/VDropDown.h"

#include "platform/paint/VColor.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

namespace ulmo {

namespace {

// Lists float over the form windows, below the contextual menus.
constexpr sLONG kDropDownLayer = 100;
constexpr VColor kHiliteColor = VColor::FromRGB(0x3874D8);
constexpr VColor kFrameColor = VColor::FromRGB(0x7A7A7A);

} // namespace

VDropDown::VDropDown(IDropDownListener* inListener, const std::vector<VString>& inItems, const VString& inCurrent, const VRect& inGlobalRect, bool inFullWidth)
	: fListener(inListener)
	, fItems(inItems)
	, fAnchor(inGlobalRect)
	, fFullWidth(inFullWidth)
	, fFont(VString("DejaVu Sans"), 12)
{
	// No window exists yet, so this only finds the row.
	SetCurrentValue(inCurrent);
}

VDropDown::~VDropDown() { Hide(); }

bool VDropDown::Show()
{
	if (fWindow)
		return true;
	if (fItems.empty())
		return false;
	double width = fFullWidth ? fAnchor.GetWidth() : kMinimumWidth;
	// Even a full-width list grows for a long text: an anchor 80 wide and a text 100 wide give
	// 112.
	for (const VString& item : fItems)
		width = std::max(width, std::ceil(fFont.GetTextWidth(item) + 12));
	// The 2 is a frame line above and below: three rows make 56.
	const double height = double(fItems.size()) * kRowHeight + 2;
	VRect rect = VRect::FromSize(std::floor(fAnchor.fLeft), std::floor(fAnchor.fBottom), width, height);
	VWindowMgr& server = VWindowMgr::Get();
	// Kept on the screen of the rectangle: above it when there is no room below.
	for (const VRect& screen : server.GetScreens()) {
		if (!screen.Contains({ fAnchor.fLeft, fAnchor.fTop }))
			continue;
		// With an anchor from 700 to 720, five rows (92 high) would end at 812; on a screen ending
		// at 768 the list opens at 608 instead and ends at the anchor's top.
		if (rect.fBottom > screen.fBottom)
			rect = VRect::FromSize(rect.fLeft, std::max(screen.fTop, std::floor(fAnchor.fTop) - height), width, height);
		// A list wider than the screen starts at the screen's left edge.
		if (rect.fRight > screen.fRight)
			rect = VRect::FromSize(std::max(screen.fLeft, screen.fRight - width), rect.fTop, width, height);
		break;
	}
	fWindow = server.NewWindow(rect, rect, kDropDownLayer, fListener ? fListener->GetDropDownParentWindow() : nullptr);
	if (!fWindow)
		return false;
	fWindow->SetStyle(kWindowPopupStyle | kWindowDropDownListStyle);
	Draw();
	server.ShowWindow(fWindow, true);
	return true;
}

void VDropDown::Hide()
{
	if (!fWindow)
		return;
	VWindow* window = fWindow;
	// Cleared before the close, so a call back into Hide meanwhile does nothing.
	fWindow = nullptr;
	if (VWindowMgr::Get().IsWindow(window))
		VWindowMgr::Get().CloseWindow(window);
}

void VDropDown::IncCurrentIndex()
{
	if (fItems.empty())
		return;
	// From no current row (-1) this goes to row 0, and on the last row it stays.
	fCurrent = std::min<sLONG>(fCurrent + 1, sLONG(fItems.size()) - 1);
	Draw();
}

void VDropDown::DecCurrentIndex()
{
	if (fItems.empty())
		return;
	fCurrent = fCurrent < 0 ? 0 : std::max<sLONG>(fCurrent - 1, 0);
	Draw();
}

void VDropDown::SetCurrentValue(const VString& inText)
{
	fCurrent = -1;
	for (size_t i = 0; i < fItems.size(); ++i)
		if (fItems[i].View() == inText.View()) {
			fCurrent = sLONG(i);
			break;
		}
	Draw();
}

sLONG VDropDown::HitTest(const VPoint& inGlobal) const
{
	if (!fWindow)
		return -1;
	const VRect content = fWindow->GetContentRect();
	// The frame lines belong to no row. This test must precede the division, which truncates
	// toward zero and would count a point just above the first row as row 0.
	if (inGlobal.fX < content.fLeft || inGlobal.fX >= content.fRight || inGlobal.fY < content.fTop + 1 || inGlobal.fY >= content.fBottom - 1)
		return -1;
	// With the content's top at 100, a y of 136.5 gives 35.5 / 18, so row 1.
	const sLONG row = sLONG((inGlobal.fY - content.fTop - 1) / kRowHeight);
	return row < sLONG(fItems.size()) ? row : -1;
}

void VDropDown::HandleClick(const VPoint& inGlobal)
{
	const sLONG row = HitTest(inGlobal);
	if (row >= 0)
		Choose(row);
	else
		Close();
}

bool VDropDown::HandleKey(const VKeyEvent& inEvent)
{
	switch (inEvent.fKeyCode) {
	case kFrameKeyDown: IncCurrentIndex(); return true;
	case kFrameKeyUp: DecCurrentIndex(); return true;
	case kFrameKeyReturn:
	case kFrameKeyEnter:
		if (fCurrent >= 0)
			Choose(fCurrent);
		else
			Close();
		return true;
	case kFrameKeyEscape: Close(); return true;
	default: return false;
	}
}

void VDropDown::Choose(sLONG inIndex)
{
	// Hidden first, so IsShown already answers false inside the listener's handler. No member is
	// used after that call.
	Hide();
	if (fListener)
		fListener->DropDownItemChosen(inIndex);
}

void VDropDown::Close()
{
	Hide();
	if (fListener)
		fListener->DropDownListClosed();
}

void VDropDown::Draw() const
{
	if (!fWindow || !VWindowMgr::Get().IsWindow(fWindow))
		return;
	auto context = fWindow->NewContentContext();
	const VRect content = fWindow->GetContentRect();
	context->EraseRect({ 0, 0, content.GetWidth(), content.GetHeight() }, kWhiteColor);
	context->SetFont(fFont);
	for (size_t i = 0; i < fItems.size(); ++i) {
		const VRect row = VRect::FromSize(1, 1 + double(i) * kRowHeight, content.GetWidth() - 2, kRowHeight);
		const bool lit = sLONG(i) == fCurrent;
		if (lit)
			context->EraseRect(row, kHiliteColor);
		context->SetTextColor(lit ? kWhiteColor : kBlackColor);
		context->DrawText(fItems[i], { row.fLeft + 5, std::floor(row.fTop + (kRowHeight - fFont.GetLineHeight()) / 2 + fFont.GetAscent()) });
	}
	context->SetLineColor(kFrameColor);
	context->SetLineWidth(1);
	// The half-pixel inset centres the one-wide line on the outermost pixels.
	context->FrameRect({ 0.5, 0.5, content.GetWidth() - 0.5, content.GetHeight() - 0.5 });
	context.reset();
	fWindow->ValidateAll();
	fWindow->Present();
}

} // namespace ulmo
