/*
 * Lets commands read and change a styled document while keeping an attached view in step. A change
 * passes through WillChange, which refuses it unless a writing use was taken with Acquire and
 * opens the view's undo group; Replaced then reports moved text, and the last Release tells the
 * view and closes the group. Headers and footers have layouts of their own, but the view, its
 * thread and the change flags are kept in the document's layout, reached through Document(). Page
 * layouts come from a kept one shared under a lock, or from a private copy when expressions must
 * be computed without disturbing the view.
 */
#include "document/VQuillonDocumentLayout.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

using namespace ulmo;

namespace {

constexpr int kPagedMode = 1;

} // namespace

bool EvaluateDocumentExpressions(VSpanTextContent& ioContent, VDBLanguageContext* inContext, sLONG inStart, sLONG inEnd, VSpanExpressionCache* ioCache)
{
	// Has to come before the test below: with an end still at -1, inPosition >= inEnd would hold
	// for every position and nothing would be computed.
	ioContent.ClampRange(inStart, inEnd);
	return ioContent.ShowExpressionValues([&](const VString& inSource, sLONG inPosition) -> std::optional<VString> {
		if (inPosition < inStart || inPosition >= inEnd || IsDocPagingExpression(inSource.View()))
			return std::nullopt;
		VSpanTextRef reference(kSpanTextRef_Expression, inSource);
		reference.EvalExpression(inContext, ioCache);
		return reference.GetValue();
	});
}

VQuillonDocumentLayout::VQuillonDocumentLayout(std::shared_ptr<VDocText> inDocument)
	: fText(std::move(inDocument))
{}

// The owner can be a plain pointer because it keeps this layout in its fParts and so outlives it.
VQuillonDocumentLayout::VQuillonDocumentLayout(std::shared_ptr<VDocText> inPart, VQuillonDocumentLayout* inOwner)
	: fText(std::move(inPart))
	, fOwner(inOwner)
{}

VQuillonDocumentLayout* VQuillonDocumentLayout::GetPartLayout(const VDocPagePartKey& inKey)
{
	VQuillonDocumentLayout& document = Document();
	std::shared_ptr<VDocText> part = document.fText->GetPagePart(inKey);
	if (!part)
		return nullptr;
	// A reference into the owner's map, so the reset below stores the new layout there. The map
	// owns it: a pointer got earlier dies when the part is made again while no use is held, so
	// Acquire before relying on one.
	std::unique_ptr<VQuillonDocumentLayout>& layout = document.fParts[inKey];
	// A part made again (its section's header removed and made anew) gets a layout of its own.
	if (!layout || layout->fText != part) {
		if (layout && layout->fUses > 0)
			return layout.get(); // in use by a command: kept until it is done
		layout.reset(new VQuillonDocumentLayout(std::move(part), &document));
	}
	return layout.get();
}

void VQuillonDocumentLayout::AttachView(IDocTextView* inView)
{
	VQuillonDocumentLayout& document = Document();
	document.fView = inView;
	document.fViewThread = std::this_thread::get_id();
}

IDocTextView* VQuillonDocumentLayout::ReachableView()
{
	VQuillonDocumentLayout& document = Document();
	return document.fView && document.fViewThread == std::this_thread::get_id() ? document.fView : nullptr;
}

uLONG VQuillonDocumentLayout::GetReferenceDisplay()
{
	IDocTextView* view = ReachableView();
	return view ? view->GetShowRefs() : kShowRefsValues;
}

bool VQuillonDocumentLayout::ShowReferences(uLONG inShowRefs)
{
	IDocTextView* view = ReachableView();
	if (!view)
		return false;
	view->ShowRefs(inShowRefs);
	return true;
}

void VQuillonDocumentLayout::DetachView(const IDocTextView* inView)
{
	VQuillonDocumentLayout& document = Document();
	// Only the view now attached may detach: if B was attached after A, a late call for A must
	// leave B in place.
	if (document.fView != inView)
		return;
	// A view going away in the middle of a command: its undo group is closed first.
	if (document.fGrouped && document.fView)
		document.fView->EndGroupUndo();
	document.fGrouped = false;
	document.fView = nullptr;
}

void VQuillonDocumentLayout::Acquire(bool inReadOnly)
{
	VQuillonDocumentLayout& document = Document();
	// For the body both counters are the same field, so one use counts 2, and Release takes both
	// off again (2, 1, 0). A header's use counts 1 in its own layout, which keeps GetPartLayout
	// from replacing it, and 1 in the document's.
	++document.fUses;
	++fUses;
	if (!inReadOnly)
		++document.fWriters;
}

void VQuillonDocumentLayout::Release()
{
	VQuillonDocumentLayout& document = Document();
	if (fUses > 0)
		--fUses;
	if (document.fUses == 0)
		return;
	// Each release ends one use; the writers are counted in the document's total: the last
	// release of all tells the view.
	if (--document.fUses > 0)
		return;
	document.fWriters = 0;
	// The flag is cleared before the view is called, so a command started from DocumentChanged
	// begins with a fresh state.
	const bool changed = std::exchange(document.fChanged, false);
	IDocTextView* view = ReachableView();
	if (changed && view)
		view->DocumentChanged();
	if (std::exchange(document.fGrouped, false) && view)
		view->EndGroupUndo();
}

// Call it before touching the text, and last in a condition: it opens the undo group and marks the
// document changed, so calling it for a change that then does not happen would leave an empty undo
// state.
bool VQuillonDocumentLayout::WillChange()
{
	VQuillonDocumentLayout& document = Document();
	if (document.fWriters == 0)
		return false;
	if (IDocTextView* view = ReachableView(); view && !document.fGrouped) {
		view->BeginGroupUndo();
		document.fGrouped = true;
	}
	document.fChanged = true;
	return true;
}

VRefPtr<VDocTextLayout> VQuillonDocumentLayout::RetainBodyLayout()
{
	// A header's layout never answers with the view's layout, which is that of the body; it gets
	// pages of its own text.
	if (IDocTextView* view = ReachableView(); view && !fOwner)
		return VRefPtr<VDocTextLayout>(view->RetainBodyLayout(), false);
	return RetainPageLayout();
}

VRefPtr<VDocTextLayout> VQuillonDocumentLayout::RetainPageLayout()
{
	// Held over both the count test and the taking of the reference, otherwise two threads could
	// each see a count of 1 and share the layout.
	std::lock_guard<std::mutex> lock(fPageLayoutLock);
	// The kept layout goes to one user at a time: while another (a command of another process)
	// holds it, this one gets a layout of its own.
	VRefPtr<VDocTextLayout> layout;
	// A count of 1 means that only fPageLayout holds it. The copy handed out raises it to 2, so
	// the next caller gets a separate layout until the first lets go.
	if (!fPageLayout || fPageLayout->GetRefCount() == 1) {
		if (!fPageLayout)
			fPageLayout = VRefPtr<VDocTextLayout>(new VDocTextLayout(*fText), false);
		layout = fPageLayout;
	} else {
		layout = VRefPtr<VDocTextLayout>(new VDocTextLayout(*fText), false);
	}
	// As the document's own pages, whatever a caller before set (a printer's paper).
	layout->SetPageMode(kPagedMode);
	layout->SetPageSize(0, 0);
	return layout;
}

VRefPtr<VDocTextLayout> VQuillonDocumentLayout::RetainComputedPageLayout(VDBLanguageContext* inContext)
{
	VQuillonDocumentLayout& document = Document();
	VSpanExpressionCache cache;
	if (!document.GetView()) {
		// A writing use is needed even here, since EvaluateExpressions stores its values only when
		// WillChange agrees.
		document.Acquire(false);
		(void)document.EvaluateExpressions(inContext, 0, -1, &cache);
		document.Release();
		return document.RetainPageLayout();
	}
	// The copy has no view attached, so its changes open no undo group and notify nobody.
	VQuillonDocumentLayout copy(std::make_shared<VDocText>(*document.fText));
	copy.Acquire(false);
	(void)copy.EvaluateExpressions(inContext, 0, -1, &cache);
	copy.Release();
	// The text is moved out, which is allowed because this copy is its only owner; the copy must
	// not be read afterwards.
	VRefPtr<VDocTextLayout> layout = VDocTextLayout::NewLayoutOfCopy(std::move(*copy.fText));
	layout->SetPageMode(kPagedMode);
	return layout;
}

// Call it once the text has changed, with the stretch as it was before: 5, 8 and 1 say that three
// positions became one.
sLONG VQuillonDocumentLayout::Replaced(sLONG inStart, sLONG inEnd, sLONG inLength)
{
	if (IDocTextView* view = ReachableView())
		view->TextReplaced(*fText, inStart, inEnd, inLength);
	return inLength;
}

std::optional<VDocParagraph> VQuillonDocumentLayout::CreateParagraph(sLONG inStart, sLONG inEnd) const
{
	for (const auto& [from, to] : fText->GetParagraphRanges())
		if (inStart <= to && inEnd > from)
			return fText->CreateFragment(std::max(inStart, from), std::min(inEnd, to));
	return std::nullopt;
}

sLONG VQuillonDocumentLayout::ReplaceText(const VString& inText, sLONG inStart, sLONG inEnd)
{
	return WillChange() ? Replaced(inStart, inEnd, fText->ReplaceText(inStart, inEnd, inText)) : 0;
}

sLONG VQuillonDocumentLayout::ReplaceWithFragment(const VDocParagraph& inFragment, sLONG inStart, sLONG inEnd, const VDocText* inImages)
{
	if (!WillChange())
		return 0;
	// The pictures come first, so that the names in the fragment's references are already known to
	// the document when its content goes in.
	if (inImages && inImages != fText.get())
		fText->CopyImagesFor(inFragment, *inImages);
	return Replaced(inStart, inEnd, fText->ReplaceWithContent(inStart, inEnd, inFragment));
}

VString VQuillonDocumentLayout::AddImage(const VDocImage& inImage)
{
	return WillChange() ? fText->AddImage(inImage) : VString();
}

sLONG VQuillonDocumentLayout::AddFixedNode(const VDocImage& inImage)
{
	if (!WillChange())
		return -1;
	fText->AddAnchoredImage(inImage);
	return sLONG(fText->GetAnchoredImages().size()) - 1;
}

bool VQuillonDocumentLayout::AddOrReplaceBookmark(const VString& inName, sLONG inStart, sLONG inEnd)
{
	if (inName.IsEmpty() || !WillChange())
		return false;
	fText->AddOrReplaceBookmark(inName, inStart, inEnd);
	return true;
}

bool VQuillonDocumentLayout::RemoveBookmark(const VString& inName)
{
	sLONG start = 0, end = 0;
	// The bookmark is looked up before WillChange, so an unknown name leaves no undo state; the
	// range itself is not used.
	return fText->GetBookmarkRange(inName, start, end) && WillChange() && fText->RemoveBookmark(inName);
}

UniChar VQuillonDocumentLayout::GetUniChar(sLONG inPosition) const
{
	const VSpanTextContent& body = fText->GetBody();
	if (inPosition < 0 || inPosition >= body.GetLength())
		return 0;
	// A reference is one uniform position however many characters it shows: with one at 2 showing
	// "abc", position 3 is character 5.
	return body.GetParagraph().GetText().View()[size_t(body.UniformToCharPos(inPosition))];
}

VRefPtr<VTreeTextStyle> VQuillonDocumentLayout::RetainStyles(sLONG inStart, sLONG inEnd, bool inRelative) const
{
	const VSpanTextContent& body = fText->GetBody();
	body.ClampRange(inStart, inEnd);
	if (inStart == inEnd) {
		// At the end of a text of 10, an empty stretch 10..10 becomes 9..10. In an empty text it
		// becomes 0..1, which meets no run.
		inStart = std::max(sLONG(0), std::min(inStart, body.GetLength() - 1));
		inEnd = inStart + 1;
	}
	const sLONG origin = inRelative ? inStart : 0;
	VRefPtr<VTreeTextStyle> root(new VTreeTextStyle(VDocCharacterStyle(), 0, inStart - origin, inEnd - origin), false);
	// Runs are counted in characters, so the stretch is converted for the comparison and the runs'
	// ends are converted back for the tree.
	const sLONG from = body.UniformToCharPos(inStart), to = body.UniformToCharPos(inEnd);
	for (const VDocStyleRun& run : body.GetParagraph().GetRuns()) {
		if (run.fEnd <= from || run.fStart >= to)
			continue;
		const sLONG start = std::max(body.CharPosToUniform(run.fStart), inStart);
		// A reference's run ends one position after its start.
		const sLONG end = std::min(run.fStyle.fSpanRef ? body.CharPosToUniform(run.fStart) + 1 : body.CharPosToUniform(run.fEnd), inEnd);
		root->AddChild(VRefPtr<VTreeTextStyle>(new VTreeTextStyle(run.fStyle, kDocStyleAll, start - origin, end - origin), false));
	}
	return root;
}

bool VQuillonDocumentLayout::ApplyStyle(const VTreeTextStyle& inStyle, bool inKeepOthers)
{
	// Works on a copy and compares its runs with the document's at the end, so setting a style
	// that is already there opens no undo state.
	VSpanTextContent body = fText->GetBody();
	bool changed = false;
	auto apply = [&](auto& inApply, const VTreeTextStyle& inNode) -> void {
		sLONG start = 0, end = 0;
		inNode.GetRange(start, end);
		body.ClampRange(start, end);
		const uLONG mask = inKeepOthers ? inNode.GetMask() : kDocStyleAll;
		if (start < end && mask != 0) {
			body.ApplyStyle(start, end, inNode.GetData(), mask);
			changed = true;
		}
		// Children go after their parent, so where ranges overlap the child's attributes win.
		for (size_t i = 0; i < inNode.GetChildCount(); ++i)
			inApply(inApply, inNode.GetNthChild(i));
	};
	apply(apply, inStyle);
	if (!changed || body.GetParagraph().GetRuns() == fText->GetBody().GetParagraph().GetRuns() || !WillChange())
		return false;
	fText->SetBody(body); // the same text: the selection stays
	return true;
}

sLONG VQuillonDocumentLayout::ReplaceWithSpanRef(const VSpanTextRef& inRef, sLONG inStart, sLONG inEnd, VDBLanguageContext* inContext)
{
	if (!WillChange())
		return 0;
	VSpanTextRef reference = inRef;
	if (inContext && reference.GetKind() == kSpanTextRef_Expression && !IsDocPagingExpression(reference.GetReference().View())) {
		VSpanExpressionCache cache;
		reference.EvalExpression(inContext, &cache);
	}
	VSpanTextContent body = fText->GetBody();
	body.ClampRange(inStart, inEnd);
	body.ReplaceWithSpanRef(inStart, inEnd, reference);
	fText->SetBody(body);
	// The length is 1 whatever the value shows, and the stretch reported is the clamped one.
	return Replaced(inStart, inEnd, 1);
}

bool VQuillonDocumentLayout::EvaluateExpressions(VDBLanguageContext* inContext, sLONG inStart, sLONG inEnd, VSpanExpressionCache* ioCache)
{
	VSpanTextContent body = fText->GetBody();
	// Without a writing use the expressions are still evaluated, but the values stay in the
	// dropped copy.
	if (!EvaluateDocumentExpressions(body, inContext, inStart, inEnd, ioCache) || !WillChange())
		return false;
	fText->SetBody(body); // a reference is one position whatever it shows
	return true;
}

bool VQuillonDocumentLayout::FreezeExpressions(sLONG inStart, sLONG inEnd)
{
	VSpanTextContent body = fText->GetBody();
	body.ClampRange(inStart, inEnd);
	// Each expression's position and the length of its value, which takes its place.
	std::vector<std::pair<sLONG, sLONG>> frozen;
	// Steps from reference to reference: other kinds are passed over, and an empty stretch finds
	// nothing.
	for (sLONG at = inStart; at < inEnd;) {
		const VSpanRefAtRange found = body.GetReferenceAtRange(at, inEnd);
		if (found.fKind == kSpanTextRef_None)
			break;
		if (found.fKind == kSpanTextRef_Expression)
			frozen.emplace_back(found.fStart, sLONG(found.fRef->GetValue().GetLength()));
		at = found.fEnd;
	}
	if (frozen.empty() || !WillChange())
		return false;
	// The last first: the positions before each stay.
	for (auto it = frozen.rbegin(); it != frozen.rend(); ++it)
		(void)body.FreezeExpressions(it->first, it->first + 1);
	fText->SetBody(body);
	// The view is told once the new text is in place, again from the last. With "abc" shown at 2
	// and "xy" at 5, it hears that 5..6 became 2 positions, then that 2..3 became 3; the other way
	// round, the second would already have moved to 7.
	for (auto it = frozen.rbegin(); it != frozen.rend(); ++it)
		(void)Replaced(it->first, it->first + 1, it->second);
	return true;
}
