/*
 * Writes running message text into the front window of a process, opening a window or giving it a
 * hidden zone form when it has no entry of its own. GetMessageWindowContext supplies the entry,
 * which the write, erase and cursor functions then take. They share the VMessageDialogInfo kept on
 * that entry: a font, its measures and a cursor in window units, made on first use. The number of
 * windows on the stack chooses between one framed box and text that wraps and scrolls from the
 * cursor. Drawing is done first and shown by Present at the end.
 */
#include "forms/commands/MessageWindow.h"

#include "database/application/FormServices.h"
#include "database/application/VQzDatabase_application.h"
#include "forms/commands/WindowCommands.h"
#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VDisplay.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

// The carriage return is the only line break looked for; a line feed stays in the text that is
// measured and drawn.
constexpr UniChar kMessageLineEnd = 13;
// The window type of a message window opened on an empty stack: a plain document window.
constexpr sLONG kMessageWindowType = 8;
constexpr double kMessageWindowWidth = 400;
constexpr double kMessageWindowHeight = 260;
// Below these right and bottom edges the content takes no text.
constexpr double kLeastMessageRight = 10;
constexpr double kLeastMessageBottom = 12;

// The first page is empty and the second holds the hidden zone, which is the page
// VMessageWindowHolder makes current with index 1.
const char* const kMessageZoneFormText = R"({"name": "__message_zone__", "pages": [{"objects": {}}, {"objects": {
	"zone": {"type": "input", "dataSource": "__zone__", "left": 0, "top": 0, "width": 400, "height": 400,
		"enterable": false, "focusable": false, "borderStyle": "none", "visibility": "hidden"}}}]})";

// A window with no form of its own takes a context loaded with the zone form; the window's
// stack level keeps it, so that it lasts as long as the window.
class VMessageWindowHolder : public IRefCountable {
public:
	VMessageWindowHolder(VDBLanguageContext* inContext, VWindow* inWindow, const VFormInfo& inForm)
		: fForm(std::make_unique<VFormContext>(inContext->GetDatabase(), inContext, nullptr, false))
		, fEntry(std::make_unique<saisierec>(fForm.get()))
	{
		// Set before the form is loaded. GetMessageWindowContext later tests this flag to use the
		// entry as it is.
		fEntry->SetMessageWindow(true);
		fLoaded = fForm->LoadForm(inForm, VString(), false, false, 0);
		fForm->SetCurrentPage(1);
		fEntry->SetWindow(inWindow);
	}
	// Null when the form didn't load, which tells the caller to give the holder up.
	saisierec* GetEntry() const { return fLoaded ? fEntry.get() : nullptr; }

private:
	// Private, so the holder can't be deleted directly and ends with its last reference. The entry
	// lets go of the window and is destroyed before the form context it points to.
	~VMessageWindowHolder() override
	{
		fEntry->DetachWindow();
		fEntry.reset();
	}

	// Declared before fEntry, because the entry is built from this pointer and must be destroyed
	// first.
	std::unique_ptr<VFormContext> fForm;
	std::unique_ptr<saisierec> fEntry;
	bool fLoaded = false;
};

// A new plain window on the process's stack, centred on the main screen; null when none opens.
VWindow* OpenMessageWindow(VDBLanguageContext* inContext)
{
	VRect screen;
	// Without a screen rectangle a size of 1024 by 768 is assumed, so that a position can still be
	// worked out.
	if (!VDisplay::GetScreenRect(screen))
		screen = VRect::FromSize(0, 0, 1024, 768);
	const double left = std::floor(screen.fLeft + (screen.GetWidth() - kMessageWindowWidth) / 2);
	// A third of the spare height goes above the window, not half. On a screen of 1024 by 768 at
	// the origin, left is (1024 - 400) / 2 = 312 and top is 508 / 3, rounded down to 169.
	const double top = std::floor(screen.fTop + (screen.GetHeight() - kMessageWindowHeight) / 3);
	MacRect rect;
	rect.fLeft = int16_t(left);
	rect.fTop = int16_t(top);
	rect.fRight = int16_t(left + kMessageWindowWidth);
	rect.fBottom = int16_t(top + kMessageWindowHeight);
	const LanguageWindowType type = DecodeLanguageWindowType(kMessageWindowType);
	const sLONG reference = FormWindowOpenerSlot().Get().OpenLanguageWindow(inContext, rect, type.fDefinitionCode, type.fKind, false, type.fStyle, VString(), VString());
	return reference ? GetWindowByReference(reference) : nullptr;
}

// The width of the text's first inCount units.
double MessagePrefixWidth(const VFont& inFont, std::u16string_view inText, size_t inCount)
{
	return inFont.GetTextWidth(VString(inText.substr(0, inCount)));
}

// The number of units of the piece that fit between inX and inRight: the longest prefix whose
// width keeps within the edge (widths grow with the prefix), never splitting a surrogate pair.
size_t FittingMessagePrefix(const VFont& inFont, std::u16string_view inPiece, double inX, double inRight)
{
	// A binary search: fits always fits and over is taken not to, which holds at the start because
	// WriteMessage calls this only for a piece that is too wide. With 10 units of width 8 and room
	// for 50 it tries 5 (40), 7 (56) and 6 (48), and returns 6.
	size_t fits = 0;
	size_t over = inPiece.size();
	while (over - fits > 1) {
		const size_t middle = fits + (over - fits) / 2;
		if (inX + MessagePrefixWidth(inFont, inPiece, middle) <= inRight)
			fits = middle;
		else
			over = middle;
	}
	// A low surrogate right after the cut means the pair would be split, so its first half is left
	// out too. The result can then be 0.
	if (fits > 0 && fits < inPiece.size() && inPiece[fits] >= 0xDC00 && inPiece[fits] <= 0xDFFF)
		--fits;
	return fits;
}

// One character (both units of a surrogate pair) at the piece's start.
size_t FirstMessageCharacter(std::u16string_view inPiece)
{
	// The piece must not be empty. A high surrogate with nothing after it counts as one unit.
	return inPiece.size() > 1 && inPiece[0] >= 0xD800 && inPiece[0] <= 0xDBFF ? 2 : 1;
}

// The rows of the content from inShift down move up by inShift rows.
void ShiftMessageRowsUp(VImage& ioImage, sLONG inShift)
{
	const sLONG height = ioImage.GetHeight();
	// A shift by the full height or more leaves the image as it is.
	if (inShift <= 0 || inShift >= height)
		return;
	const size_t stride = size_t(ioImage.GetStride());
	uBYTE* data = ioImage.GetData();
	// Source and target overlap, which memmove allows and memcpy doesn't. The lowest inShift rows
	// keep their old pixels, and the caller has to erase them.
	std::memmove(data, data + size_t(inShift) * stride, size_t(height - inShift) * stride);
	ioImage.MarkDirty();
}

// The content's size moved to the origin, as the drawing here counts from the content's own top
// left corner.
VRect MessageContentBounds(const VWindow& inWindow)
{
	const VRect content = inWindow.GetContentRect();
	return VRect::FromSize(0, 0, content.GetWidth(), content.GetHeight());
}

// Whether the point lies in the rectangle (its right and bottom edges outside).
bool HoldsMessageCursor(const VRect& inRect, const VPoint& inPoint)
{
	return inPoint.fX >= inRect.fLeft && inPoint.fX < inRect.fRight && inPoint.fY >= inRect.fTop && inPoint.fY < inRect.fBottom;
}

MacRect MessageMacRect(const VRect& inRect)
{
	MacRect rect;
	rect.fLeft = int16_t(std::lround(inRect.fLeft));
	rect.fTop = int16_t(std::lround(inRect.fTop));
	rect.fRight = int16_t(std::lround(inRect.fRight));
	rect.fBottom = int16_t(std::lround(inRect.fBottom));
	return rect;
}

// The whole text in the box of a window that is alone on its stack: the box painted with the
// form's background and framed with a one-point shadow, the text laid out inside it.
void WriteMessageInBox(saisierec& ioEntry, VWindow& ioWindow, const VMessageDialogInfo& inInfo, const VString& inText)
{
	const VRect content = MessageContentBounds(ioWindow);
	// A margin of 60 on both sides and 40 above: a content width of 400 gives a box 280 wide and
	// 180 high.
	const VRect box = VRect::FromSize(60, 40, content.GetWidth() - 120, 180);
	std::unique_ptr<VImageGraphicContext> context = ioWindow.NewContentContext();
	if (VFormContext* form = ioEntry.GetFormContext())
		form->DrawBackground(context.get(), MessageMacRect(box), false, true);
	else
		context->EraseRect(box, kWhiteColor);
	const VRect frame = box.Inset(2, 2);
	context->SetLineColor(kBlackColor);
	// The shadow is drawn first so that the frame lies over it.
	context->FrameRect(frame.Offset(1, 1));
	context->FrameRect(frame);
	const VRect text = frame.Inset(1, 1).Inset(5, 5);
	// In a narrow window the box is still painted but the text is left out.
	if (text.GetWidth() <= 0 || text.GetHeight() <= 0)
		return;
	// The clip keeps long text inside the frame, and restoring the state lifts it again.
	context->SaveState();
	context->ClipRect(text);
	context->SetFont(inInfo.GetFont());
	context->SetTextColor(kBlackColor);
	context->DrawStyledText(inText, text, 0);
	context->RestoreState();
}

} // namespace

// Character 109 is "m", whose width serves as the column width of MoveMessageCursor. The line
// height is rounded up and is at least 1, so 14.2 becomes 15: ScrollMessageLine shifts whole pixel
// rows and would drift from the cursor with a fraction.
VMessageDialogInfo::VMessageDialogInfo(const VFont& inFont)
	: fFont(inFont)
	, fCharacterWidth(float(inFont.GetTextWidth(VString(UniChar(109)))))
	, fLineHeight(float(std::max(1.0, std::ceil(inFont.GetLineHeight()))))
	, fAscent(float(std::round(inFont.GetAscent())))
{}

VFont RetainGeneralPrefsFont(VQzDatabase* inDatabase, int32_t)
{
	// The standard family and size 12 hold unless the settings override them, each on its own. A
	// missing or empty name keeps the family, and a size outside 0 to 1000 keeps 12.
	const VFont standard = VFont::RetainStdFont(0);
	VString name = standard.GetFamily();
	double size = 12;
	if (auto* application = dynamic_cast<VQzDatabase_application_impl*>(inDatabase)) {
		VRefPtr<VValueBag> settings(application->GetSettingsLevels().RetainMerged(), false);
		if (const VValueBag* font = settings ? settings->GetUniqueElementByPath(VString("com.qz/general/font")) : nullptr) {
			VString named;
			if (font->GetString("font_name", named) && !named.IsEmpty())
				name = named;
			const double given = font->GetRealOrDefault("font_size", size);
			if (given > 0 && given <= 1000)
				size = given;
		}
	}
	return VFont(name, size);
}

const VFormInfo* GetMessageZoneForm()
{
	// Built on the first call and shared from then on; a failure is kept too, so later calls
	// return null without parsing again. The static holds the reference, and callers only borrow
	// the pointer.
	static const VRefPtr<VFormInfo> sForm = []() {
		VJSONValue value;
		if (VJSONImporter::ParseUTF8(kMessageZoneFormText, value) != VE_OK || !value.GetObject())
			return VRefPtr<VFormInfo>();
		return VRefPtr<VFormInfo>(LoadFormFromJSONObject(nullptr, nullptr, nullptr, value.GetObject()), false);
	}();
	return sForm.Get();
}

saisierec* GetMessageWindowContext(VDBLanguageContext* inContext)
{
	VWindowStack* stack = inContext ? inContext->GetWindowStack() : nullptr;
	if (!stack)
		return nullptr;
	VWindow* front = stack->GetFrontWindow();
	if (auto* entry = front ? dynamic_cast<saisierec*>(FindLiveEntryOfWindow(front)) : nullptr) {
		// When the front window belongs to an ordinary form, the entry running in this context is
		// preferred; the front one serves if there is none.
		if (!entry->IsMessageWindow())
			if (saisierec* running = FrameEntryContextsSlot().Get().GetEntryContext(inContext))
				entry = running;
		VWindow* window = entry->GetWindow();
		if (window && VWindowMgr::Get().IsWindow(window) && !window->IsVisible())
			ShowWindow(window);
		return entry;
	}
	const VFormInfo* zone = GetMessageZoneForm();
	if (!zone)
		return nullptr;
	if (!front)
		front = OpenMessageWindow(inContext);
	// The holder is attached to the top level of the stack, so the window must really be the front
	// one. A window that has a form record but no live entry is refused.
	if (!front || front != stack->GetFrontWindow() || GetWindowFormRecord(front))
		return nullptr;
	VRefPtr<VMessageWindowHolder> holder(new VMessageWindowHolder(inContext, front, *zone), false);
	saisierec* entry = holder->GetEntry();
	if (!entry)
		return nullptr;
	// From here the stack level keeps the holder, and the returned entry stays valid after the
	// local reference is gone. On the earlier return the holder is destroyed with that reference.
	stack->AppendToTopEntry(front, holder.Get());
	if (!front->IsVisible())
		ShowWindow(front);
	return entry;
}

VMessageDialogInfo* GetMessageDialogInfo(saisierec& ioEntry)
{
	// Created once per entry, so the font settings are read only then. The result is never null,
	// which the callers rely on.
	if (auto* info = dynamic_cast<VMessageDialogInfo*>(ioEntry.GetMessageState()))
		return info;
	VFormContext* form = ioEntry.GetFormContext();
	VRefPtr<VMessageDialogInfo> info(new VMessageDialogInfo(RetainGeneralPrefsFont(form ? form->GetDatabase() : nullptr, 0)), false);
	// The entry must hold the state before the local reference ends, since a plain pointer is
	// returned.
	ioEntry.SetMessageState(info.Get());
	return info.Get();
}

void ScrollMessageLine(VMessageDialogInfo& ioInfo, VWindow& ioWindow)
{
	const float line = ioInfo.GetLineHeight();
	float y = float(ioInfo.GetCursor().fY) + line;
	const double height = ioWindow.GetContentRect().GetHeight();
	// Scrolls when the next line wouldn't fit completely. With a height of 260, lines of 15 and
	// the cursor at 240, y becomes 255 and 270 exceeds 260: the rows move up by 15, y returns to
	// 240 and the bottom 15 rows are whitened.
	if (double(y) + double(line) > height) {
		VImage& buffer = ioWindow.GetBackBuffer();
		ShiftMessageRowsUp(buffer, sLONG(line));
		y -= line;
		VImageGraphicContext context(buffer);
		context.EraseRect(VRect::FromSize(0, height - double(line), ioWindow.GetContentRect().GetWidth(), double(line)), kWhiteColor);
	}
	ioInfo.SetCursor(0, y);
}

void WriteMessage(saisierec& ioEntry, size_t inStackWindows, const VString& inText)
{
	VWindow* window = ioEntry.GetWindow();
	if (!window || !VWindowMgr::Get().IsWindow(window))
		return;
	VMessageDialogInfo& info = *GetMessageDialogInfo(ioEntry);
	// Alone on the stack, the window shows each message in the box, and the cursor is neither used
	// nor moved.
	if (inStackWindows <= 1) {
		WriteMessageInBox(ioEntry, *window, info, inText);
		window->Present();
		return;
	}
	const VRect content = MessageContentBounds(*window);
	// The cursor can lie outside after the window has become smaller; writing then starts over on
	// an empty content.
	if (!HoldsMessageCursor(content, info.GetCursor())) {
		info.SetCursor(0, 0);
		VImageGraphicContext(window->GetBackBuffer()).EraseRect(content, kWhiteColor);
	}
	const double right = content.fRight;
	if (!(right > kLeastMessageRight && content.fBottom > kLeastMessageBottom))
		return;
	const VFont& font = info.GetFont();
	const bool leftwards = VWindowMgr::IsMainWindowLayoutRTL();
	std::u16string_view rest = inText.View();
	// Each part up to a line end is drawn and followed by a new line. Text without a final line
	// end leaves the cursor behind it, so the next message continues on that line.
	while (!rest.empty()) {
		const size_t end = rest.find(kMessageLineEnd);
		const bool ended = end != std::u16string_view::npos;
		std::u16string_view piece = ended ? rest.substr(0, end) : rest;
		rest = ended ? rest.substr(end + 1) : std::u16string_view();
		while (!piece.empty()) {
			const double x = info.GetCursor().fX;
			size_t taken = piece.size();
			bool wrap = false;
			if (x + font.GetTextWidth(VString(piece)) > right) {
				wrap = true;
				// With 0 taken in the middle of a line only the wrap happens, and the piece is
				// tried again at x = 0. There at least one character is taken, which is what
				// guarantees that the loop ends.
				taken = FittingMessagePrefix(font, piece, x, right);
				// Not one character fits at the start of a line: it goes on a line of its own.
				if (taken == 0 && x <= 0)
					taken = FirstMessageCharacter(piece);
			}
			if (taken > 0) {
				const VString text(piece.substr(0, taken));
				const double width = font.GetTextWidth(text);
				const double y = info.GetCursor().fY;
				// The cursor counts from the right edge in a right-to-left layout: right 400, x 50
				// and width 30 put the text at 320.
				const double left = leftwards ? right - x - width : x;
				VImageGraphicContext context(window->GetBackBuffer());
				// Only the strip under the new text is cleared, since the cursor may have been
				// moved onto older text.
				context.EraseRect(VRect::FromSize(left, y, width, info.GetLineHeight()), kWhiteColor);
				context.SetFont(font);
				context.SetTextColor(kBlackColor);
				context.DrawText(text, VPoint{ left, y + info.GetAscent() });
				info.SetCursor(float(x + width), float(y));
			}
			if (wrap)
				ScrollMessageLine(info, *window);
			piece = piece.substr(taken);
		}
		if (ended)
			ScrollMessageLine(info, *window);
	}
	window->Present();
}

void EraseMessageWindow(saisierec& ioEntry, size_t inStackWindows)
{
	VWindow* window = ioEntry.GetWindow();
	if (!window || !VWindowMgr::Get().IsWindow(window))
		return;
	// The cursor goes home along with the erasing, so the next text starts at the top left.
	GetMessageDialogInfo(ioEntry)->SetCursor(0, 0);
	const VRect content = MessageContentBounds(*window);
	std::unique_ptr<VImageGraphicContext> context = window->NewContentContext();
	VFormContext* form = ioEntry.GetFormContext();
	if (inStackWindows >= 2 || !form)
		context->EraseRect(content, kWhiteColor);
	else
		form->DrawBackground(context.get(), MessageMacRect(content), false, true);
	// The context is given up before the window is presented, so no drawing on it is still open.
	context.reset();
	window->Present();
}

void MoveMessageCursor(saisierec& ioEntry, float inColumn, float inRow)
{
	VWindow* window = ioEntry.GetWindow();
	if (!window || !VWindowMgr::Get().IsWindow(window))
		return;
	VMessageDialogInfo& info = *GetMessageDialogInfo(ioEntry);
	// Columns and rows count from 0, and negative ones are taken as 0. With a character width of 7
	// and a line height of 15, column 3 and row 2 give x 21 and y 30.
	const float column = std::max(inColumn, 0.0f);
	const float row = std::max(inRow, 0.0f);
	const float character = info.GetCharacterWidth();
	const float line = info.GetLineHeight();
	const float width = float(window->GetContentRect().GetWidth());
	const float height = float(window->GetContentRect().GetHeight());
	float x = character * column;
	float y = line * row;
	if (character + x > width && character > 0)
		x = ((width - character) / character) * character;
	if (line + y > height && line > 0)
		y = ((height - line) / line) * line;
	// In a window smaller than one character or line the position would turn negative; it is held
	// at 0. Nothing is drawn here, so only the next WriteMessage shows the effect.
	info.SetCursor(std::max(x, 0.0f), std::max(y, 0.0f));
}
