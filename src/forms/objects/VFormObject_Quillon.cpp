/*
 * Shows and edits a styled text document inside a form object, as separate pages or as text laid
 * out to the frame's width. The view refers to a document it does not own; the form object finds
 * that document through its data source, makes the view for it and passes on mouse, key and menu
 * events. Text positions count in the focused text: the body, or one header or footer part. An
 * edit runs WillChange, then the text change, then Relayout, so the old state is kept for undo
 * before the layout is dropped. GetLayout builds the layout again when next asked, and
 * FollowDocument notices changes made elsewhere by the document's revision.
 */
#include "forms/objects/VFormObject_Quillon.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/entry/saisierec.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/text/TextCommands.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

using namespace ulmo;

namespace {

constexpr uint32_t kKeyBackspace = 8, kKeyReturn = 13, kKeyDelete = 127;
// The undo states a view keeps; older ones go.
constexpr size_t kMaxUndoStates = 100;

// The edit actions the area does, in the order its context menu shows them (0: a separator).
struct EditAction {
	// Null marks a separator, and the command beside it is then unused. The table keeps addresses
	// rather than copies, so building it does not depend on the name strings being initialised
	// first.
	const VString* fName;
	EFormEditCommand fCommand;
};
const EditAction kEditActions[] = {
	{ &StandardActions::kActionUndo, EFormEditCommand::kUndo },
	{ &StandardActions::kActionRedo, EFormEditCommand::kRedo },
	{ nullptr, EFormEditCommand::kUndo },
	{ &StandardActions::kActionCut, EFormEditCommand::kCut },
	{ &StandardActions::kActionCopy, EFormEditCommand::kCopy },
	{ &StandardActions::kActionPaste, EFormEditCommand::kPaste },
	{ &StandardActions::kActionClear, EFormEditCommand::kClear },
	{ nullptr, EFormEditCommand::kUndo },
	{ &StandardActions::kActionSelectAll, EFormEditCommand::kSelectAll },
};

// Gives a pointer into the static table, or null for an action the area does not do, which
// HandleAction then leaves to the base class. Separators have no name and never match.
const EditAction* FindEditAction(const VString& inAction)
{
	for (const EditAction& action : kEditActions)
		if (action.fName && inAction == *action.fName)
			return &action;
	return nullptr;
}

// Looks for control characters in the body text. ReplaceWithDocument asks this before it puts a
// fragment into a header or footer, where such a fragment goes in as plain text instead.
bool HoldsPageBreaks(const VDocText& inText)
{
	const std::u16string_view text = inText.GetBody().GetParagraph().GetText().View();
	return text.find_first_of(std::u16string_view(u"\f\v\x1C", 3)) != std::u16string_view::npos;
}

} // namespace

// --- The clipboard

void PutDocumentInScrap(VScrap& ioScrap, const VDocText& inDocument)
{
	// Two forms go out together: the plain text for other programs and the kvq bytes, which keep
	// the styles when pasted back here. The clear comes first, so no data of an earlier copy stays
	// beside the new.
	ioScrap.ClearAllData();
	ioScrap.SetText(inDocument.GetText(0, -1));
	const std::string kvq = inDocument.WriteKvq();
	ioScrap.PutData(VString(kQuillonScrapKind), std::vector<uint8_t>(kvq.begin(), kvq.end()));
}

// Tries the private kind first and falls back to plain text when it is absent, empty or does not
// parse. Returns false only when there is no text either.
bool GetDocumentFromScrap(const VScrap& inScrap, VDocText& outDocument)
{
	std::vector<uint8_t> bytes;
	if (inScrap.GetData(VString(kQuillonScrapKind), bytes) && !bytes.empty()
		&& outDocument.ReadKvq(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
		return true;
	VString text;
	if (!inScrap.GetText(text))
		return false;
	// Another program's text holds no table marks: they would make cells of it.
	std::u16string units(text.View());
	std::erase_if(units, [](char16_t c) { return c == kDocCellEnd || c == kDocRowEnd; });
	VDocParagraph plain;
	plain.AppendText(VString(std::u16string_view(units)), VDocCharacterStyle());
	outDocument.SetContent(plain);
	return true;
}

// --- The view

VQuillonAreaView::VQuillonAreaView(VDocText& inDocument)
	: fDocument(inDocument)
	, fSeenRevision(inDocument.GetRevision())
{}

VQuillonAreaView::~VQuillonAreaView() = default;

// The caller gets a reference of its own and has to release it. The view may drop its layout at
// the next edit or resize, while the retained one lives on.
VDocTextLayout* VQuillonAreaView::RetainBodyLayout()
{
	const VDocTextLayout& layout = GetLayout();
	layout.Retain();
	return const_cast<VDocTextLayout*>(&layout);
}

void VQuillonAreaView::SetPageMode(int inMode)
{
	// Any value but 0 becomes 1, so the tests against 0 and against 1 elsewhere cover the same two
	// cases.
	fPageMode = inMode == 0 ? 0 : 1;
	fLayout = nullptr;
}

void VQuillonAreaView::SetFrame(const VPoint& inWindowOrigin, double inWidth, double inHeight)
{
	fWindowOrigin = inWindowOrigin;
	fHeight = std::max(inHeight, 0.0);
	// The height only limits scrolling and which pages are drawn, so a change of height alone
	// keeps the layout. A new width drops it, because lines may break elsewhere.
	if (inWidth != fWidth) {
		fWidth = inWidth;
		fLayout = nullptr;
	}
}

// The furthest scroll puts the bottom of the last page at the bottom of the frame. In page mode a
// gap g follows the last page too: two pages 800 high start at g and 800 + 2g and end at 1600 +
// 3g, from which the frame height is taken. Content shorter than the frame gives 0, as does a
// frame without height.
double VQuillonAreaView::GetMaxScroll() const
{
	if (fHeight <= 0)
		return 0;
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	if (pages.empty())
		return 0;
	const double bottom = GetPageOrigin(sLONG(pages.size() - 1)).fY + pages.back().fHeight + (fPageMode == 1 ? kPageGap : 0);
	return std::max(bottom - fHeight, 0.0);
}

// Returns whether the view moved, after limiting the target to the range from 0 to GetMaxScroll.
// MouseWheel relies on false at either end.
bool VQuillonAreaView::ScrollTo(double inTop)
{
	const double top = std::clamp(inTop, 0.0, GetMaxScroll());
	if (top == fScroll)
		return false;
	fScroll = top;
	return true;
}

// Follows the moving end of the selection, which is the one that is not the anchor. It scrolls
// just far enough to show that end with a gap of kPageGap, and leaves the scroll alone when the
// caret is in sight.
void VQuillonAreaView::ScrollToCaret()
{
	double x = 0, top = 0, height = 0;
	if (fHeight <= 0 || !GetCaretInFrame(fAnchor == fStart ? fEnd : fStart, x, top, height))
		return;
	if (top < fScroll)
		(void)ScrollTo(top - kPageGap);
	else if (top + height > fScroll + fHeight)
		(void)ScrollTo(top + height - fHeight + kPageGap);
}

namespace {

// A layout of the document with its references shown as the mask says: of a copy when one
// shows a source.
VRefPtr<VDocTextLayout> NewShownLayout(const VDocText& inDocument, uLONG inShowRefs)
{
	// Without source bits the layout works on the live document. With them the references are
	// rewritten in a copy, so the document itself keeps its text and revision.
	if ((inShowRefs & kShowRefsSourceBits) == 0)
		return VRefPtr<VDocTextLayout>(new VDocTextLayout(inDocument), false);
	VDocText shown(inDocument);
	auto show = [&](VDocText& ioText) {
		VSpanTextContent body = ioText.GetBody();
		if (body.ShowReferences(inShowRefs))
			ioText.SetBody(body);
	};
	show(shown);
	// The copy's headers and footers are its own.
	for (const auto& [key, part] : shown.GetPageParts())
		show(*part);
	return VDocTextLayout::NewLayoutOfCopy(std::move(shown));
}

} // namespace

void VQuillonAreaView::ShowRefs(uLONG inShowRefs)
{
	if (inShowRefs == fShowRefs)
		return;
	fShowRefs = inShowRefs;
	fLayout = nullptr;
	if (fChangedHandler)
		fChangedHandler();
}

// Builds the layout on first use after something set fLayout to null; callers therefore drop it
// freely and pay for one rebuild. The width is at least 1, since the frame may not be placed yet.
// The part layout goes with the old layout because it was measured with the old page boxes.
const VDocTextLayout& VQuillonAreaView::GetLayout() const
{
	if (!fLayout) {
		fLayout = NewShownLayout(fDocument, fShowRefs);
		fLayout->SetPageMode(fPageMode);
		if (fPageMode == 0)
			fLayout->SetFrameWidth(std::max(fWidth, 1.0));
		fPartLayout.reset();
	}
	return *fLayout;
}

// For changes not made through the view's own editing. The undo states describe a document that no
// longer leads to this one, so they are cleared. Inside an undo group the state saved at its start
// still covers the change, so the group is only marked as changed. Clearing fTypedEnd makes the
// next typed character start a new undo step.
void VQuillonAreaView::DocumentChanged()
{
	if (fGroupDepth > 0) {
		fGroupChanged = true;
	} else {
		fUndo.clear();
		fRedo.clear();
	}
	fTypedEnd = -1;
	Relayout();
	if (fChangedHandler)
		fChangedHandler();
}

// Keeps the selection on the same characters when the focused text is changed from outside; other
// texts are ignored. With 3 to 5 replaced by 6 units, a position of 10 becomes 14, a position of 4
// moves to 9, the end of the new text, and one at 3 stays. An insertion exactly at a position
// pushes it along.
void VQuillonAreaView::TextReplaced(const VDocText& inText, sLONG inStart, sLONG inEnd, sLONG inLength)
{
	if (&inText != &GetFocusedText())
		return;
	auto follow = [&](sLONG& ioPosition) {
		if (ioPosition >= inEnd)
			ioPosition += inLength - (inEnd - inStart);
		else if (ioPosition > inStart)
			ioPosition = inStart + inLength;
	};
	follow(fStart);
	follow(fEnd);
	follow(fAnchor);
}

// Relayout records the revision after the view's own edits, so a difference here means that
// someone else changed the document.
void VQuillonAreaView::FollowDocument()
{
	if (fDocument.GetRevision() != fSeenRevision)
		DocumentChanged();
}

// Has to run after each change of the document. It records the revision first, so FollowDocument
// does not take the view's own edit for an outside one and clear the undo states. A focus whose
// part is gone goes back to the body, and Select then brings the old range within the text that
// now has the focus.
void VQuillonAreaView::Relayout()
{
	fSeenRevision = fDocument.GetRevision();
	fLayout = nullptr;
	fPartLayout.reset();
	if (fFocus && !fDocument.GetPagePart(*fFocus))
		fFocus.reset();
	Select(fStart, fEnd);
	(void)ScrollTo(fScroll); // within what the text holds now
}

// Copies the whole document along with focus and selection. That is why the number of kept states
// is limited.
VQuillonAreaView::UndoState VQuillonAreaView::SaveState() const
{
	return { fDocument, fFocus, fFocusPage, fStart, fEnd };
}

void VQuillonAreaView::RestoreState(UndoState&& inState)
{
	// The part objects are fetched before the assignment replaces them, then handed back to the
	// restored document, so that those who share a part keep the same object.
	const std::map<VDocPagePartKey, std::shared_ptr<VDocText>> parts = fDocument.GetPageParts();
	fDocument = std::move(inState.fDocument);
	fDocument.KeepPagePartObjects(parts);
	fFocus = inState.fFocus;
	fFocusPage = inState.fFocusPage;
	// Focus is set before this, since Relayout checks it against the restored parts and Select
	// limits positions to the focused text. Relayout itself selects the old range, so the saved
	// range has to be selected afterwards.
	Relayout();
	Select(inState.fStart, inState.fEnd);
}

// Must be called before the text is touched, as it saves the state to go back to. In a group that
// state was saved by BeginGroupUndo, and marking the change is enough. A new change makes the redo
// states meaningless, so they go.
void VQuillonAreaView::WillChange()
{
	if (fGroupDepth > 0) {
		fGroupChanged = true;
		return;
	}
	fUndo.push_back(SaveState());
	if (fUndo.size() > kMaxUndoStates)
		fUndo.erase(fUndo.begin());
	fRedo.clear();
}

// Groups nest: the outermost call saves the state and inner ones only count. Each call needs its
// EndGroupUndo, because Undo and Redo refuse to work while a group is open.
void VQuillonAreaView::BeginGroupUndo()
{
	if (fGroupDepth++ > 0)
		return;
	fGroupState = SaveState();
	fGroupChanged = false;
	fTypedEnd = -1;
}

// Adds one undo state for the whole group, and none when nothing changed in it. An inner end only
// lowers the depth, and a call without an open group does nothing.
void VQuillonAreaView::EndGroupUndo()
{
	if (fGroupDepth == 0 || --fGroupDepth > 0)
		return;
	if (fGroupChanged && fGroupState) {
		fUndo.push_back(std::move(*fGroupState));
		if (fUndo.size() > kMaxUndoStates)
			fUndo.erase(fUndo.begin());
		fRedo.clear();
	}
	fGroupState.reset();
	fGroupChanged = false;
}

// Moves a state from one list to the other: the present one goes to the redo list and the last
// undo state is restored. The two lists together do not grow, so neither Undo nor Redo checks
// kMaxUndoStates.
bool VQuillonAreaView::Undo()
{
	if (fUndo.empty() || fGroupDepth > 0)
		return false;
	fRedo.push_back(SaveState());
	UndoState state = std::move(fUndo.back());
	fUndo.pop_back();
	RestoreState(std::move(state));
	return true;
}

bool VQuillonAreaView::Redo()
{
	if (fRedo.empty() || fGroupDepth > 0)
		return false;
	fUndo.push_back(SaveState());
	UndoState state = std::move(fRedo.back());
	fRedo.pop_back();
	RestoreState(std::move(state));
	return true;
}

void VQuillonAreaView::SetFocusToBody()
{
	fFocus.reset();
	fStart = fEnd = 0;
}

// Takes the part shown on the current page, so it fails outside page mode and on a page whose
// header or footer subsection is negative.
bool VQuillonAreaView::SetFocusToPagePart(bool inFooter)
{
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	const sLONG current = GetCurrentPage();
	if (fPageMode != 1 || current < 0 || size_t(current) >= pages.size())
		return false;
	const VDocLayoutPage& page = pages[size_t(current)];
	const int subsection = inFooter ? page.fFooterSubsection : page.fHeaderSubsection;
	return subsection >= 0 && SetFocusTo({ inFooter, page.fSection, subsection });
}

bool VQuillonAreaView::SetFocusTo(const VDocPagePartKey& inKey)
{
	if (fPageMode != 1 || !fDocument.MakePagePart(inKey))
		return false;
	fFocus = inKey;
	// No page was clicked, so GetCurrentPage falls back to the first page of the part's section.
	fFocusPage = -1;
	fStart = fEnd = 0;
	fLayout = nullptr; // a part made now shows on its pages
	// Making the part may move the revision. Taking the new one here keeps FollowDocument from
	// treating it as an outside change and clearing the undo states.
	fSeenRevision = fDocument.GetRevision();
	return true;
}

// Falls back to the body when the focused part no longer exists. The reference stays good as long
// as the document keeps that part, so fetch it again after anything that may replace parts.
VDocText& VQuillonAreaView::GetFocusedText()
{
	const std::shared_ptr<VDocText> part = fFocus ? fDocument.GetPagePart(*fFocus) : nullptr;
	return part ? *part : fDocument;
}

// Keeps 0 <= fStart <= fEnd <= length for every caller. A reversed range collapses to its start:
// Select(8, 3) in a text of 20 gives a caret at 8. The anchor goes to the start and the typing run
// ends, so callers that need another anchor set it after this call.
void VQuillonAreaView::Select(sLONG inStart, sLONG inEnd)
{
	const sLONG length = GetFocusedText().GetLength();
	fStart = std::clamp(inStart, sLONG(0), length);
	fEnd = std::clamp(inEnd, fStart, length);
	fAnchor = fStart;
	fTypedEnd = -1;
}

void VQuillonAreaView::GetSelection(sLONG& outStart, sLONG& outEnd) const
{
	outStart = fStart;
	outEnd = fEnd;
}

// A header or footer part can show on several pages, so its text position does not tell the page.
// The page that was clicked counts if it still exists, otherwise the first page of the section.
// For the body the page follows from the start of the selection.
sLONG VQuillonAreaView::GetCurrentPage() const
{
	const VDocTextLayout& layout = GetLayout();
	if (fFocus && fFocusPage >= 0 && fFocusPage < layout.GetNumPage())
		return fFocusPage;
	if (fFocus)
		return std::max(layout.GetFirstPageOfSection(fFocus->fSection), sLONG(0));
	sLONG section = 0, page = 0, column = 0, line = 0, position = 0;
	(void)layout.GetPositionFromCharPos(fStart, section, page, column, line, position);
	return page;
}

void VQuillonAreaView::ReplaceText(const VString& inText)
{
	Replace(fStart, fEnd, inText);
}

// The one path for typed text and deletions, in the body or a part. A range with empty text
// deletes it, while an empty range with empty text returns early and leaves no undo state.
void VQuillonAreaView::Replace(sLONG inStart, sLONG inEnd, const VString& inText)
{
	VDocText& text = GetFocusedText();
	// A header or footer ends paragraphs only.
	VString typed = inText;
	if (fFocus) {
		std::u16string units(inText.View());
		std::erase_if(units, [](char16_t c) { return c == kDocPageBreak || c == kDocColumnBreak || c == kDocSectionBreak; });
		typed = VString(std::u16string_view(units));
	}
	if (inStart == inEnd && typed.IsEmpty())
		return;
	// A run of characters typed one after another at the caret is undone at once.
	const bool typing = inStart == inEnd && typed.GetLength() == 1 && typed.GetUniChar(1) >= 32;
	if (!typing || inStart != fTypedEnd || fGroupDepth > 0)
		WillChange();
	const sLONG inserted = text.ReplaceText(inStart, inEnd, typed);
	fStart = fEnd = inStart + inserted;
	Relayout();
	// Set after Relayout, because the Select inside it resets fTypedEnd to -1.
	if (typing && fGroupDepth == 0)
		fTypedEnd = fStart;
}

// Without a selection the character before the caret goes. At position 0 the range is empty and
// Replace does nothing.
void VQuillonAreaView::DeleteBackward()
{
	Replace(fStart == fEnd ? std::max(fStart - 1, sLONG(0)) : fStart, fEnd, VString());
}

void VQuillonAreaView::DeleteForward()
{
	Replace(fStart, fStart == fEnd ? std::min(fEnd + 1, GetFocusedText().GetLength()) : fEnd, VString());
}

// Gives a document that stands on its own: the images the fragment uses are copied too, as the
// fragment alone does not bring them.
VDocText VQuillonAreaView::CopySelection()
{
	const VDocText& text = GetFocusedText();
	const VDocParagraph fragment = text.CreateFragment(fStart, fEnd);
	VDocText copy;
	copy.SetContent(fragment);
	copy.CopyImagesFor(fragment, text);
	return copy;
}

void VQuillonAreaView::ReplaceWithDocument(const VDocText& inFragment)
{
	// ReplaceText strips the breaks a header or footer cannot hold. The styles are lost on this
	// path, since just the text is passed on.
	if (fFocus && HoldsPageBreaks(inFragment)) {
		ReplaceText(inFragment.GetText(0, -1));
		return;
	}
	const VDocParagraph content = inFragment.CreateFragment(0, inFragment.GetLength());
	if (fStart == fEnd && content.GetLength() == 0)
		return;
	WillChange();
	VDocText& text = GetFocusedText();
	// The images are brought over before the content that refers to them is inserted.
	text.CopyImagesFor(content, inFragment);
	const sLONG inserted = text.ReplaceWithContent(fStart, fEnd, content);
	fStart = fEnd = fStart + inserted;
	Relayout();
}

// Turns a caret move into an extension of the selection. It collapses to the moving end, runs the
// move, then selects from the old anchor to where the caret landed. With 10 to 14 selected and
// anchor 10, a move to 15 gives 10 to 15; a move to 8 gives 8 to 10, still anchored at 10. The
// move must leave a caret, as only fStart is read after it.
template <typename Move>
void VQuillonAreaView::ExtendByMove(Move inMove)
{
	const sLONG anchor = fAnchor;
	const sLONG caret = fAnchor == fStart ? fEnd : fStart;
	Select(caret, caret);
	inMove();
	const sLONG at = fStart;
	Select(std::min(anchor, at), std::max(anchor, at));
	fAnchor = anchor;
}

VDocCharacterStyle VQuillonAreaView::GetSelectionStyle(uLONG& outMixed)
{
	return GetFocusedText().GetBody().GetStyleOfRange(fStart, fEnd, outMixed);
}

// Returns false without a selection: no style is kept for text typed later. inMask names the
// fields of inStyle that count.
bool VQuillonAreaView::ApplyStyleToSelection(const VDocCharacterStyle& inStyle, uLONG inMask)
{
	if (fStart == fEnd)
		return false;
	WillChange();
	VDocText& text = GetFocusedText();
	VSpanTextContent body = text.GetBody();
	body.ApplyStyle(fStart, fEnd, inStyle, inMask);
	text.SetBody(body);
	// Relayout selects the range again and moves the anchor to its start, so a selection made
	// backwards needs its anchor put back.
	const sLONG anchor = fAnchor;
	Relayout();
	fAnchor = anchor;
	return true;
}

// --- The context menu's font part

namespace {

// The style toggles in the Style sub-menu's order.
struct FontStyleItem {
	int32_t fCommand;
	uLONG fMask;
	// A pointer to the style's field lets one table row serve both for reading the present state
	// and for setting the new one.
	std::optional<bool> VDocCharacterStyle::* fField;
};
constexpr FontStyleItem kFontStyleItems[] = {
	{ kTextCommandBold, kDocStyleBold, &VDocCharacterStyle::fBold },
	{ kTextCommandItalic, kDocStyleItalic, &VDocCharacterStyle::fItalic },
	{ kTextCommandUnderline, kDocStyleUnderline, &VDocCharacterStyle::fUnderline },
	{ kTextCommandLineThrough, kDocStyleStrikeout, &VDocCharacterStyle::fStrikeout },
};
// The sizes offered and their commands: 8 to 14 are 20 to 26, 16 to 72 are 28 to 38.
constexpr int32_t kFontSizes[] = { 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72 };
// Command 27 is skipped: index 6 (size 14) gives 26 and index 7 (size 16) gives 28.
constexpr int32_t SizeCommandOf(size_t inIndex) { return int32_t(inIndex < 7 ? 20 + inIndex : 21 + inIndex); }

// The parent item's ID is the bare command name, without a path, which is the ID used to disable
// the whole sub-menu.
VMenuItem* AppendSubMenuOf(VMenu& ioMenu, int32_t inCommand, VMenu* inSubMenu)
{
	VString title;
	LocalizeTextCommand(inCommand, title);
	auto* parent = new VMenuItem(kMenuItemSubMenu, title);
	parent->SetCommandID(GetTextCommandName(inCommand));
	parent->SetSubMenu(inSubMenu);
	ioMenu.AppendItem(parent);
	return parent;
}

} // namespace

// Adds the Style and Size sub-menus and reports their states as lists of command IDs, which the
// caller applies once the menu is complete. Without a selection all these items are listed as
// disabled, because ApplyStyleToSelection would refuse them.
void AppendQuillonFontItems(VMenu& ioMenu, VQuillonAreaView& inView, QuillonFontItemStates& outStates)
{
	uLONG mixed = 0;
	const VDocCharacterStyle style = inView.GetSelectionStyle(mixed);
	const bool selected = inView.HasSelection();
	if (ioMenu.CountItems() > 0)
		ioMenu.AppendItem(new VMenuItem(kMenuItemSeparator));
	auto* styles = new VMenu;
	for (const FontStyleItem& item : kFontStyleItems) {
		VString title, path;
		LocalizeTextCommand(item.fCommand, title);
		MakeTextCommandPath(path, kTextCommandStyle, item.fCommand);
		auto* entry = new VMenuItem(kMenuItemCommand, title);
		entry->SetCommandID(path);
		styles->AppendItem(entry);
		if ((mixed & item.fMask) != 0)
			outStates.fMixed.push_back(path);
		else if ((style.*item.fField).value_or(false))
			outStates.fChecked.push_back(path);
		if (!selected)
			outStates.fDisabled.push_back(path);
	}
	AppendSubMenuOf(ioMenu, kTextCommandStyle, styles);
	auto* sizes = new VMenu;
	// The size is rounded to match the whole sizes offered, so 11.6 checks 12. A mixed or unset
	// size gives -1, which matches no item.
	const sLONG current = style.fFontSize && (mixed & kDocStyleFontSize) == 0 ? sLONG(std::lround(*style.fFontSize)) : -1;
	for (size_t i = 0; i < std::size(kFontSizes); ++i) {
		VString title, path;
		title.AppendLong(kFontSizes[i]);
		MakeTextCommandPath(path, kTextCommandSize, SizeCommandOf(i));
		auto* entry = new VMenuItem(kMenuItemCommand, title);
		entry->SetCommandID(path);
		VLong value(kFontSizes[i]);
		entry->SetValue(&value);
		sizes->AppendItem(entry);
		if (kFontSizes[i] == current)
			outStates.fChecked.push_back(path);
		if (!selected)
			outStates.fDisabled.push_back(path);
	}
	AppendSubMenuOf(ioMenu, kTextCommandSize, sizes);
	if (!selected) {
		outStates.fDisabled.push_back(GetTextCommandName(kTextCommandStyle));
		outStates.fDisabled.push_back(GetTextCommandName(kTextCommandSize));
	}
}

// Returns false for a path outside Style and Size, which lets the caller try the command as an
// edit action. False also comes back when there is no selection to change.
bool DoQuillonFontCommand(VQuillonAreaView& ioView, const VString& inPath, const VValueSingle* inValue)
{
	VString parent;
	GetParentTextCommandPath(inPath, parent);
	const int32_t number = GetTextCommandNumber(inPath);
	const int32_t parentNumber = parent.IsEmpty() ? 0 : GetTextCommandNumber(parent);
	VDocCharacterStyle style;
	if (parentNumber == kTextCommandSize) {
		for (size_t i = 0; i < std::size(kFontSizes); ++i)
			if (SizeCommandOf(i) == number) {
				// The value the menu item carries wins over the table's size.
				style.fFontSize = double(inValue ? inValue->GetLong() : kFontSizes[i]);
				return ioView.ApplyStyleToSelection(style, kDocStyleFontSize);
			}
		return false;
	}
	if (parentNumber != kTextCommandStyle)
		return false;
	for (const FontStyleItem& item : kFontStyleItems) {
		if (item.fCommand != number)
			continue;
		uLONG mixed = 0;
		const VDocCharacterStyle current = ioView.GetSelectionStyle(mixed);
		// A style set on the whole selection or mixed over it is turned off; one that is uniformly
		// off is turned on. This fits the menu, where mixed items are shown checked.
		const bool on = (mixed & item.fMask) == 0 && !(current.*item.fField).value_or(false);
		style.*item.fField = on;
		return ioView.ApplyStyleToSelection(style, item.fMask);
	}
	return false;
}

void VQuillonAreaView::MoveCaret(int inBy, bool inExtend)
{
	if (inExtend) {
		ExtendByMove([&] { Select(fStart + inBy, fStart + inBy); });
		return;
	}
	// A selection collapses to its edge without a further step: with 3 to 7 selected, left goes to
	// 3 and right to 7. A plain caret at 5 moves to 4 or 6, and Select stops it at the ends of the
	// text.
	const sLONG at = (inBy < 0 ? fStart : fEnd) + (fStart == fEnd ? inBy : 0);
	Select(at, at);
}

// Finds both the nearest body position and, when the point lies in a shown header or footer, the
// part and the position in it. Callers with the focus in the body can thus use fBodyPosition even
// over a header.
VQuillonAreaView::Hit VQuillonAreaView::HitTest(const VPoint& inWindowPoint) const
{
	Hit hit;
	const VPoint point = FrameToPageUserSpace(HwndToFrame(inWindowPoint), hit.fPage, 72);
	const VDocTextLayout& layout = GetLayout();
	hit.fBodyPosition = hit.fPosition = layout.GetCharPosFromPoint(hit.fPage, point.fX, point.fY);
	// In the box of a header or footer the page shows: that part, on this page.
	if (fPageMode == 1 && hit.fPage >= 0 && size_t(hit.fPage) < layout.GetPages().size()) {
		const VDocLayoutPage& shown = layout.GetPages()[size_t(hit.fPage)];
		for (const bool footer : { false, true }) {
			const VDocPageBox& box = footer ? shown.fFooter : shown.fHeader;
			const int subsection = footer ? shown.fFooterSubsection : shown.fHeaderSubsection;
			const VDocTextLayout* part = subsection >= 0 ? layout.GetPagePartLayout({ footer, shown.fSection, subsection }) : nullptr;
			// A part with more text than its box runs past it, so the taller of the two heights
			// counts as hit area.
			const double height = part ? std::max(box.fHeight, part->GetPages().front().fHeight) : 0;
			if (!part || point.fX < box.fLeft || point.fX >= box.fLeft + box.fWidth || point.fY < box.fTop || point.fY >= box.fTop + height)
				continue;
			hit.fPart = VDocPagePartKey{ footer, shown.fSection, subsection };
			hit.fPosition = part->GetCharPosFromPoint(0, point.fX - box.fLeft, point.fY - box.fTop);
			return hit;
		}
	}
	return hit;
}

void VQuillonAreaView::MoveCaretNear(const VPoint& inFramePoint)
{
	const Hit hit = HitTest(FrameToHwnd(inFramePoint));
	sLONG at = fFocus ? hit.fPosition : hit.fBodyPosition;
	// A point outside the focused part would give a position in another text, so the caret keeps
	// its place.
	if (fFocus && hit.fPart != fFocus)
		at = fAnchor == fStart ? fEnd : fStart;
	Select(at, at);
}

// Moves by probing points rather than by line numbers, so it also crosses page gaps. With a line
// top of 100 and a height of 20, the first probe is at 130 going down and at 90 going up, the
// middle of the neighbouring line; each further step adds 20.
void VQuillonAreaView::MoveCaretToLine(int inBy, bool inExtend)
{
	if (inExtend) {
		ExtendByMove([&] { MoveCaretToLine(inBy); });
		return;
	}
	double x = 0, top = 0, height = 0;
	const sLONG from = inBy < 0 ? fStart : fEnd;
	if (!GetCaretInFrame(from, x, top, height) || height <= 0)
		return;
	// A line's height at a time, over the margins and the gap between pages, until a position
	// on another line is nearest (none past the first or last line: the caret stays there).
	constexpr int kMostSteps = 100;
	Select(from, from);
	for (int step = 1; step <= kMostSteps; ++step) {
		const double y = inBy < 0 ? top - height * (step - 0.5) : top + height * (step + 0.5);
		if (y < 0 || (inBy > 0 && fHeight > 0 && y > GetMaxScroll() + fHeight))
			break;
		MoveCaretNear({ x, y });
		double atX = 0, atTop = 0, atHeight = 0;
		// A new position alone is not enough, since the nearest one may be on the same line. The
		// tops must differ too.
		if (fStart != from && GetCaretInFrame(fStart, atX, atTop, atHeight) && atTop != top)
			return;
	}
	Select(from, from);
}

void VQuillonAreaView::MoveCaretInLine(bool inToEnd, bool inExtend)
{
	if (inExtend) {
		ExtendByMove([&] { MoveCaretInLine(inToEnd); });
		return;
	}
	// Far out of the line on either side: its nearest position is its start or its end.
	constexpr double kFarOut = 100000;
	double x = 0, top = 0, height = 0;
	// Probes at half the line's height, so that the line itself is hit and not a neighbour.
	if (GetCaretInFrame(inToEnd ? fEnd : fStart, x, top, height))
		MoveCaretNear({ inToEnd ? x + kFarOut : x - kFarOut, top + height / 2 });
}

void VQuillonAreaView::ClickAt(const VPoint& inWindowPoint)
{
	const Hit hit = HitTest(inWindowPoint);
	fFocus = hit.fPart;
	// Remembers which of the part's pages was clicked, so the caret is drawn there.
	fFocusPage = hit.fPart ? hit.fPage : -1;
	Select(hit.fPosition, hit.fPosition);
}

void VQuillonAreaView::ExtendTo(const VPoint& inWindowPoint)
{
	const Hit hit = HitTest(inWindowPoint);
	// The body follows the pointer over its pages' headers and footers too; out of a header or
	// footer the selection stops at its end nearest to the pointer (down a page: header, body,
	// footer).
	sLONG at = fFocus ? hit.fPosition : hit.fBodyPosition;
	if (fFocus && hit.fPart != fFocus) {
		const auto rank = [](const std::optional<VDocPagePartKey>& inPart) { return inPart ? (inPart->fFooter ? 2 : 0) : 1; };
		// Pages compare first, then the place on the page. With the focus in the header of page 2,
		// a pointer in the body of page 2 is below and selects to the end of the header; one on
		// page 1 selects to its start.
		const bool below = std::make_pair(hit.fPage, rank(hit.fPart)) > std::make_pair(GetCurrentPage(), rank(fFocus));
		at = below ? GetFocusedText().GetLength() : 0;
	}
	const sLONG anchor = fAnchor;
	Select(std::min(anchor, at), std::max(anchor, at));
	fAnchor = anchor;
}

// Frame coordinates run over the whole scrolled content. With the window origin at 50 and a scroll
// of 200, a window y of 80 becomes 230. FrameToHwnd goes the other way.
VPoint VQuillonAreaView::HwndToFrame(const VPoint& inWindowPoint) const
{
	return { inWindowPoint.fX - fWindowOrigin.fX, inWindowPoint.fY - fWindowOrigin.fY + fScroll };
}

VPoint VQuillonAreaView::FrameToHwnd(const VPoint& inFramePoint) const
{
	return { inFramePoint.fX + fWindowOrigin.fX, inFramePoint.fY + fWindowOrigin.fY - fScroll };
}

// In page mode the pages are stacked with a gap above each and one to the left. Without page mode
// the origin is 0, 0.
VPoint VQuillonAreaView::GetPageOrigin(sLONG inPage) const
{
	if (fPageMode == 0)
		return {};
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	double top = kPageGap;
	for (size_t i = 0; i < pages.size() && sLONG(i) < inPage; ++i)
		top += pages[i].fHeight + kPageGap;
	return { kPageGap, top };
}

VPoint VQuillonAreaView::FrameToPageUserSpace(const VPoint& inFramePoint, sLONG& outPage, double inDPI) const
{
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	outPage = 0;
	// The page whose band (itself and the gap under it) holds the point; the last one below.
	for (size_t i = 0; fPageMode != 0 && i + 1 < pages.size(); ++i) {
		// The gap between two pages is split in the middle: its upper half belongs to the page
		// above, the rest to the next. A point above the first page still counts as page 0.
		if (inFramePoint.fY < GetPageOrigin(sLONG(i)).fY + pages[i].fHeight + kPageGap / 2)
			break;
		outPage = sLONG(i + 1);
	}
	const VPoint origin = GetPageOrigin(outPage);
	// Layout units are 72 to the inch, so 144 doubles a distance; a resolution of 0 or less leaves
	// it unscaled. PageToFrameUserSpace divides by the same factor.
	const double scale = inDPI > 0 ? inDPI / 72 : 1;
	return { (inFramePoint.fX - origin.fX) * scale, (inFramePoint.fY - origin.fY) * scale };
}

VPoint VQuillonAreaView::PageToFrameUserSpace(const VPoint& inPagePoint, sLONG inPage, double inDPI) const
{
	const VPoint origin = GetPageOrigin(std::max(inPage, sLONG(0)));
	const double scale = inDPI > 0 ? 72 / inDPI : 1;
	return { inPagePoint.fX * scale + origin.fX, inPagePoint.fY * scale + origin.fY };
}

// Gives the layout that focused positions refer to, and where it lies in the frame. For the body
// the origin stays 0, because it depends on the page that a position falls on; GetCaretInFrame
// adds it. Null means there is nothing to measure with.
const VDocTextLayout* VQuillonAreaView::GetFocusedLayout(VPoint& outOrigin) const
{
	const VDocTextLayout& layout = GetLayout();
	if (!fFocus) {
		outOrigin = {};
		return &layout;
	}
	const sLONG page = GetCurrentPage();
	if (size_t(page) >= layout.GetPages().size())
		return nullptr;
	const VDocPageBox& box = fFocus->fFooter ? layout.GetPages()[size_t(page)].fFooter : layout.GetPages()[size_t(page)].fHeader;
	const VPoint pageOrigin = GetPageOrigin(page);
	outOrigin = { pageOrigin.fX + box.fLeft, pageOrigin.fY + box.fTop };
	if (const VDocTextLayout* shown = layout.GetPagePartLayout(*fFocus))
		return shown;
	// A part that no page shows (another subsection than its pages'): laid out at the box's width.
	const std::shared_ptr<VDocText> part = fDocument.GetPagePart(*fFocus);
	if (!part)
		return nullptr;
	// Kept until GetLayout builds a new layout or Relayout runs.
	if (!fPartLayout) {
		fPartLayout = std::make_unique<VDocTextLayout>(*part);
		fPartLayout->SetPageMode(0);
		fPartLayout->SetFrameWidth(box.fWidth);
	}
	return fPartLayout.get();
}

// The common step for drawing, scrolling and moving the caret. Use the results only when it
// returns true: on failure they may be unset or not yet in frame coordinates.
bool VQuillonAreaView::GetCaretInFrame(sLONG inPosition, double& outX, double& outTop, double& outHeight) const
{
	VPoint origin;
	const VDocTextLayout* layout = GetFocusedLayout(origin);
	sLONG page = 0;
	if (!layout || !layout->GetCaretBox(inPosition, page, outX, outTop, outHeight))
		return false;
	if (!fFocus)
		origin = GetPageOrigin(page);
	outX += origin.fX;
	outTop += origin.fY;
	return true;
}

void VQuillonAreaView::Draw(cairo_t* inCairo, bool inFocused) const
{
	const VDocTextLayout& layout = GetLayout();
	const std::vector<VDocLayoutPage>& pages = layout.GetPages();
	cairo_save(inCairo);
	// From here on the drawing uses frame coordinates, the selection included, so it scrolls with
	// the pages. A frame without height draws all pages.
	cairo_translate(inCairo, 0, -fScroll);
	for (size_t i = 0; i < pages.size(); ++i) {
		const VPoint origin = GetPageOrigin(sLONG(i));
		// Only the pages the shown height meets.
		if (fHeight > 0 && (origin.fY > fScroll + fHeight || origin.fY + pages[i].fHeight < fScroll))
			continue;
		cairo_save(inCairo);
		cairo_translate(inCairo, origin.fX, origin.fY);
		if (fPageMode == 1) {
			cairo_rectangle(inCairo, 0, 0, pages[i].fWidth, pages[i].fHeight);
			cairo_set_source_rgb(inCairo, 1, 1, 1);
			cairo_fill_preserve(inCairo);
			cairo_set_source_rgb(inCairo, 0.6, 0.6, 0.6);
			cairo_set_line_width(inCairo, 1);
			cairo_stroke(inCairo);
		}
		layout.PrintPage(inCairo, sLONG(i));
		cairo_restore(inCairo);
	}
	DrawSelection(inCairo, inFocused);
	cairo_restore(inCairo);
}

void VQuillonAreaView::DrawSelection(cairo_t* inCairo, bool inFocused) const
{
	// The selection as one band a line, the caret as a bar.
	double x = 0, top = 0, height = 0, endX = 0, endTop = 0, endHeight = 0;
	if (!GetCaretInFrame(fStart, x, top, height))
		return;
	if (fStart != fEnd && GetCaretInFrame(fEnd, endX, endTop, endHeight)) {
		cairo_set_source_rgba(inCairo, 0.2, 0.4, 1, 0.3);
		// At least 1 wide, so a selection with no visible width on the line still shows. The
		// selection is drawn without the focus too, the caret just with it.
		if (endTop == top)
			cairo_rectangle(inCairo, x, top, std::max(endX - x, 1.0), height);
		else
			cairo_rectangle(inCairo, x, top, std::max(fWidth - x, 1.0), endTop - top + endHeight);
		cairo_fill(inCairo);
	} else if (inFocused) {
		cairo_set_source_rgb(inCairo, 0, 0, 0);
		cairo_rectangle(inCairo, x, top, 1, height);
		cairo_fill(inCairo);
	}
}

// --- The form object

VFormObject_Quillon::VFormObject_Quillon(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{}

VFormObject_Quillon::~VFormObject_Quillon()
{
	// The holder keeps a plain pointer to the view, so it must let go before fView is destroyed.
	if (IDocTextHolder* holder = GetHolder(); holder && fView)
		holder->DetachView(fView.get());
}

IDocTextHolder* VFormObject_Quillon::GetHolder() const
{
	return fObject ? dynamic_cast<IDocTextHolder*>(fObject->GetImplementation()) : nullptr;
}

bool VFormObject_Quillon::IsViewAttached() const
{
	const IDocTextHolder* holder = GetHolder();
	return holder && fView && holder->GetView() == fView.get();
}

bool VFormObject_Quillon::AttachView()
{
	if (!GetView())
		return false;
	// A view exists only while fObject has a holder, as ReadDocument sets and clears the two
	// together. That is why the holder is not tested here.
	GetHolder()->AttachView(fView.get());
	return true;
}

// The way to reach the view: it is made on first use, and later calls first catch up with outside
// changes. Placing it each time keeps the width and window origin current before anything is laid
// out or hit. Null when the data source gives no such document.
VQuillonAreaView* VFormObject_Quillon::GetView()
{
	if (!fView)
		ReadDocument();
	else
		fView->FollowDocument();
	PlaceView();
	return fView.get();
}

// Matches the view to the document the data source holds now. If it is the same document object,
// the view stays, with its focus and scroll, and is only told of the change.
void VFormObject_Quillon::ReadDocument()
{
	VJSONObject* object = nullptr;
	if (fSource)
		(void)fSource->GetObjectValue(object);
	VRefPtr<VJSONObject> kept(object, false);
	IDocTextHolder* holder = kept ? dynamic_cast<IDocTextHolder*>(kept->GetImplementation()) : nullptr;
	const bool sameDocument = holder && fView && &fView->GetDocument() == &holder->GetDocText();
	if (!sameDocument && fView) {
		// GetHolder reads fObject, so the old view is detached and deleted before fObject changes.
		// The view refers to a document that the old object may take with it.
		if (IDocTextHolder* previous = GetHolder())
			previous->DetachView(fView.get());
		fView.reset();
	}
	fObject = holder ? kept : VRefPtr<VJSONObject>();
	if (!holder)
		return;
	if (sameDocument) {
		fView->DocumentChanged();
		return;
	}
	fView = std::make_unique<VQuillonAreaView>(holder->GetDocText());
	// Capturing this is sound because the object owns the view, so the handler ends with it.
	fView->SetChangedHandler([this] { Invalidate(); });
	// A document shown by no other view yet is attached to this one.
	if (!holder->GetView())
		holder->AttachView(fView.get());
}

void VFormObject_Quillon::DocumentChanged()
{
	if (fView)
		fView->DocumentChanged();
	Invalidate();
}

void VFormObject_Quillon::PlaceView()
{
	if (!fView)
		return;
	const MacRect window = GetWindowQDRect();
	fView->SetFrame({ double(window.fLeft), double(window.fTop) }, double(window.fRight - window.fLeft), double(window.fBottom - window.fTop));
}

void VFormObject_Quillon::DataSourceChanged()
{
	ReadDocument();
	VFormObject::DataSourceChanged();
}

void VFormObject_Quillon::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VFormObject::Draw(inContext, inFlags);
	auto* cairoContext = dynamic_cast<VCairoGraphicContext*>(&inContext);
	VQuillonAreaView* view = GetView();
	if (!cairoContext || !view)
		return;
	cairo_t* cairo = cairoContext->GetCairo();
	cairo_save(cairo);
	const VAffineTransform& t = inContext.GetTransform();
	cairo_matrix_t matrix{ t.fXX, t.fYX, t.fXY, t.fYY, t.fX0, t.fY0 };
	// This replaces cairo's whole matrix, so it comes before the clip and the translation, which
	// are given in form coordinates. The view then draws with its top left corner at 0, 0.
	cairo_set_matrix(cairo, &matrix);
	cairo_rectangle(cairo, fRect.fLeft, fRect.fTop, fRect.fRight - fRect.fLeft, fRect.fBottom - fRect.fTop);
	cairo_clip(cairo);
	cairo_translate(cairo, fRect.fLeft, fRect.fTop);
	view->Draw(cairo, HasFocus());
	cairo_restore(cairo);
}

bool VFormObject_Quillon::CanTakeFocus(int32_t, int32_t, const void*, bool inPageCheck) const
{
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record || (record->fOptions & kObjectOptionFocusable) == 0 || IsInactive())
		return false;
	// An object on page 0 passes the check whatever page is current.
	return !inPageCheck || GetPage() == 0 || !GetContext() || GetPage() == GetContext()->GetCurrentPage();
}

// Separate from CanTakeFocus: a document that is not enterable can still take the focus and have
// its text selected with the mouse and copied.
bool VFormObject_Quillon::IsTypable() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && record->fEntryControl && GetEntryControlFields(record->fEntryControl).fEnterable && !IsInactive();
}

void VFormObject_Quillon::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	VQuillonAreaView* view = GetView();
	if (!view || IsInactive())
		return;
	// The user edits the document here: its changes from outside go through this view.
	(void)AttachView();
	if ((inModifiers & kShiftKey) != 0)
		view->ExtendTo(ToWindow(inX, inY));
	else
		view->ClickAt(ToWindow(inX, inY));
	fSelecting = true;
	Invalidate();
}

VPoint VFormObject_Quillon::ToWindow(int16_t inX, int16_t inY) const
{
	// Form coordinates to the window's: the object's window rectangle against its own.
	const MacRect window = GetWindowQDRect();
	// With the object at 100 in the form and 140 in the window, an x of 110 becomes 150.
	return { double(inX - fRect.fLeft + window.fLeft), double(inY - fRect.fTop + window.fTop) };
}

void VFormObject_Quillon::MouseMove(int16_t inX, int16_t inY)
{
	if (fSelecting && fView) {
		PlaceView();
		fView->ExtendTo(ToWindow(inX, inY));
		// Dragging past the top or bottom edge scrolls, as the moving end is brought into sight.
		fView->ScrollToCaret();
		Invalidate();
	}
	VFormObject::MouseMove(inX, inY);
}

bool VFormObject_Quillon::MouseWheel(double, double inDeltaY, bool inSmooth)
{
	VQuillonAreaView* view = GetView();
	const double step = inSmooth ? 1 : 12;
	// A positive delta scrolls up; a notch of 2 on a plain wheel moves by 24. False when the view
	// is already at that end.
	if (!view || inDeltaY == 0 || !view->ScrollTo(view->GetScroll() - inDeltaY * step))
		return false;
	Invalidate();
	return true;
}

void VFormObject_Quillon::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	fSelecting = false;
	VFormObject::MouseUp(inX, inY, inModifiers);
}

bool VFormObject_Quillon::HandleAction(const VString& inAction)
{
	if (const EditAction* action = FindEditAction(inAction))
		return DoEditCommand(action->fCommand);
	return VFormObject::HandleAction(inAction);
}

// Decides both what menus show as enabled and what DoEditCommand will do. Copy and Select All
// change nothing, so they do not need a typable object.
bool VFormObject_Quillon::CanDoEditCommand(EFormEditCommand inCommand)
{
	VQuillonAreaView* view = GetView();
	if (!view)
		return false;
	const bool typable = IsTypable();
	switch (inCommand) {
	case EFormEditCommand::kUndo: return typable && view->CanUndo();
	case EFormEditCommand::kRedo: return typable && view->CanRedo();
	case EFormEditCommand::kCut: return typable && view->HasSelection();
	case EFormEditCommand::kCopy: return view->HasSelection();
	case EFormEditCommand::kPaste: {
		const VScrap& scrap = VScrap::GetPublicScrap();
		return typable && (scrap.IsTextAvailable() || scrap.IsKindAvailable(VString(kQuillonScrapKind)));
	}
	case EFormEditCommand::kClear: return typable;
	case EFormEditCommand::kSelectAll: return true;
	}
	return false;
}

bool VFormObject_Quillon::DoEditCommand(EFormEditCommand inCommand)
{
	VQuillonAreaView* view = GetView();
	if (!view || !CanDoEditCommand(inCommand))
		return false;
	VScrap& scrap = VScrap::GetPublicScrap();
	switch (inCommand) {
	case EFormEditCommand::kUndo: (void)view->Undo(); break;
	case EFormEditCommand::kRedo: (void)view->Redo(); break;
	case EFormEditCommand::kSelectAll: view->SelectAll(); break;
	case EFormEditCommand::kCopy: PutDocumentInScrap(scrap, view->CopySelection()); break;
	case EFormEditCommand::kCut:
		// The copy is taken before the text is deleted.
		PutDocumentInScrap(scrap, view->CopySelection());
		view->ReplaceText(VString());
		break;
	case EFormEditCommand::kPaste: {
		VDocText pasted;
		if (!GetDocumentFromScrap(scrap, pasted))
			return false;
		view->ReplaceWithDocument(pasted);
		break;
	}
	case EFormEditCommand::kClear: view->ReplaceText(VString()); break;
	}
	view->ScrollToCaret();
	Invalidate();
	return true;
}

void VFormObject_Quillon::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	// Without the focus the states are left alone, since the actions then belong to another
	// object.
	if (!HasFocus() || !GetView())
		return;
	for (VQzActionUIState& state : ioCollection)
		if (const EditAction* action = FindEditAction(state.GetName())) {
			VQzUIState shown(state.GetUIState());
			shown.SetVisible(true);
			shown.SetEnabled(CanDoEditCommand(action->fCommand));
			state.SetUIState(shown);
		}
}

bool VFormObject_Quillon::ShowContextMenu(const VPoint& inWindowPoint)
{
	if (!GetView())
		return false;
	const bool typable = IsTypable();
	auto* menu = new VMenu;
	VContextualMenu contextual(VString("QuillonContextMenu"));
	contextual.AddMenu(VString("QuillonContextMenu"), menu);
	std::vector<VString> disabled;
	bool separate = false;
	for (const EditAction& action : kEditActions) {
		if (!action.fName) {
			// The separator is put off until an item really follows, so hidden items leave no
			// double or leading lines. When not typable, the menu is Copy, a separator, then
			// Select All.
			separate = menu->CountItems() > 0;
			continue;
		}
		if (!typable && action.fCommand != EFormEditCommand::kCopy && action.fCommand != EFormEditCommand::kSelectAll)
			continue;
		if (separate)
			menu->AppendItem(new VMenuItem(kMenuItemSeparator));
		separate = false;
		VString title;
		if (!VQzActionManager::GetStandardActionTitle(*action.fName, title))
			title = *action.fName;
		auto* item = new VMenuItem(kMenuItemCommand, title);
		item->SetCommandID(*action.fName);
		menu->AppendItem(item);
		if (!CanDoEditCommand(action.fCommand))
			disabled.push_back(*action.fName);
	}
	QuillonFontItemStates font;
	if (typable)
		AppendQuillonFontItems(*menu, *GetView(), font);
	disabled.insert(disabled.end(), font.fDisabled.begin(), font.fDisabled.end());
	for (const VString& id : disabled)
		(void)contextual.SetItemDisabled(id, true);
	for (const VString& id : font.fChecked)
		(void)contextual.SetItemChecked(id, true);
	for (const VString& id : font.fMixed) {
		(void)contextual.SetItemChecked(id, true);
		(void)contextual.SetItemUniform(id, false);
	}
	saisierec* entry = GetSaisierec();
	const bool picked = contextual.Show(inWindowPoint, entry ? entry->GetWindow() : nullptr, -1);
	EndMouseTracking();
	// Without this, a drag begun before the menu opened would go on extending the selection at the
	// next mouse move.
	fSelecting = false;
	// Font commands are tried first; the rest go through HandleAction, as if chosen elsewhere.
	if (picked && !DoQuillonFontCommand(*GetView(), contextual.GetSelectedCommandID(), contextual.GetSelectedValue()))
		(void)HandleAction(contextual.GetSelectedCommandID());
	Invalidate();
	return true;
}

int32_t VFormObject_Quillon::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	VQuillonAreaView* view = GetView();
	if (!view || !IsTypable())
		return kKeyNotHandled;
	const bool extend = (inModifiers & kShiftKey) != 0;
	switch (inKey) {
	case kKeyBackspace: view->DeleteBackward(); break;
	case kKeyDelete: view->DeleteForward(); break;
	case kKeyLeftArrow: view->MoveCaret(-1, extend); break;
	case kKeyRightArrow: view->MoveCaret(1, extend); break;
	case kKeyUpArrow: view->MoveCaretToLine(-1, extend); break;
	case kKeyDownArrow: view->MoveCaretToLine(1, extend); break;
	case kKeyHome: view->MoveCaretInLine(false, extend); break;
	case kKeyEnd: view->MoveCaretInLine(true, extend); break;
	case kKeyReturn: view->ReplaceText(VString(UniChar(kDocParagraphBreak))); break;
	default:
		// Control characters and function keys are not text. The range from 0xD800 to 0xDFFF holds
		// halves of surrogate pairs, which are no characters by themselves. Returning here also
		// skips the scroll and redraw.
		if (inKey < 32 || inKey >= kFirstFunctionKey || (inKey >= 0xD800 && inKey < 0xE000))
			return kKeyNotHandled;
		view->ReplaceText(VString(UniChar(inKey)));
		break;
	}
	view->ScrollToCaret();
	Invalidate();
	return kKeyHandled;
}
