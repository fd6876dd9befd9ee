#pragma once

// The layout of a styled document as the commands use it: one object a document, shared by
// every document object of it, through which a command reads and changes the text of the body
// or of one of its headers and footers for the time of the command (AcquireLayout and
// ReleaseLayout of the document object). It knows the editing view the document is attached
// to (one at a time): a command's changes then go through that view as one undo state of it,
// and the view lays the document out again and is drawn again once the command is done. It
// keeps the layout of the whole document on pages, laid out again only when the document
// changed, which the paging and printing commands share.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/scribe/VDocText.h"
#include "platform/scribe/VDocTextLayout.h"
#include "platform/scribe/VTreeTextStyle.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class VDBLanguageContext;

// The expressions of a stretch of a document's text (or of a copy of one) computed in the
// language context (through the cache when given) and shown with their values, the page
// number and count aside: the pages show those. True when a shown value changed.
bool EvaluateDocumentExpressions(VSpanTextContent& ioContent, VDBLanguageContext* inContext, ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::VSpanExpressionCache* ioCache);

class VQuillonDocumentLayout {
public:
	// The layout of a document; that of one of its headers or footers comes from GetPartLayout.
	explicit VQuillonDocumentLayout(std::shared_ptr<VDocText> inDocument);
	VQuillonDocumentLayout(const VQuillonDocumentLayout&) = delete;
	VQuillonDocumentLayout& operator=(const VQuillonDocumentLayout&) = delete;

	// The text laid out: the document's body, or a header's or footer's.
	const VDocText& GetDocText() const { return *fText; }
	// The layout of a header or footer of the document; null when the document has none there.
	VQuillonDocumentLayout* GetPartLayout(const VDocPagePartKey& inKey);

	// --- The editing view the document is attached to (the document's, for a header's layout).
	// Changes reach it only from the thread that attached it (its window's); a command of another
	// thread changes the document alone, which the view follows when it next draws.
	IDocTextView* GetView() const { return fOwner ? fOwner->GetView() : fView; }
	void AttachView(IDocTextView* inView);
	void DetachView(const IDocTextView* inView);
	// How the attached view shows references (the show masks of VSpanTextRef.h); values when no
	// view this thread reaches shows the document.
	ulmo::uLONG GetReferenceDisplay();
	// The attached view made to show references so; false without one.
	bool ShowReferences(ulmo::uLONG inShowRefs);

	// --- The time of one command. Uses nest; changes are allowed only while one that is not
	// read-only lasts, and with a view they are one undo state of it, shown at the last release.
	void Acquire(bool inReadOnly);
	void Release();

	// --- The body's layout: the attached view's, else the document's on pages (as
	// RetainPageLayout gives it).
	ulmo::VRefPtr<VDocTextLayout> RetainBodyLayout();
	// The whole document laid out on pages of its own size (mode 1), never the view's layout:
	// one layout kept while the document stays as it is, given to one user at a time (another
	// at the same time gets one of its own).
	ulmo::VRefPtr<VDocTextLayout> RetainPageLayout();
	// The same with the body's expressions computed in the language context first: in the
	// document itself when no view shows it, else in a copy laid out on its own (what the view
	// shows stays as it is).
	ulmo::VRefPtr<VDocTextLayout> RetainComputedPageLayout(VDBLanguageContext* inContext);

	// --- Reading, in uniform positions (the layout's own are uniform too); end -1 the end.
	ulmo::sLONG GetTextLength() const { return fText->GetLength(); }
	// A copy of the stretch's text and styles.
	VDocParagraph CreateFragment(ulmo::sLONG inStart, ulmo::sLONG inEnd) const { return fText->CreateFragment(inStart, inEnd); }
	// A copy of the first paragraph the stretch meets, cut to the stretch; none when it meets
	// none (it lies in a table).
	std::optional<VDocParagraph> CreateParagraph(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	bool GetBookmarkRange(const ulmo::VString& inName, ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const { return fText->GetBookmarkRange(inName, outStart, outEnd); }
	// The character at the position (the first one a reference shows); 0 past the end.
	ulmo::UniChar GetUniChar(ulmo::sLONG inPosition) const;
	// The styles of the stretch: a root over it setting nothing, a child a style run, each
	// run's range counted from the stretch's start with inRelative. An empty stretch gives the
	// style of the character there (of the last one at the end of the text) over one position.
	ulmo::VRefPtr<VTreeTextStyle> RetainStyles(ulmo::sLONG inStart, ulmo::sLONG inEnd, bool inRelative) const;
	// The first reference that meets the stretch (an empty one meets the reference it stands
	// on); its kind kSpanTextRef_None when there is none.
	VSpanRefAtRange GetReferenceAtRange(ulmo::sLONG inStart, ulmo::sLONG inEnd) const { return fText->GetBody().GetReferenceAtRange(inStart, inEnd); }
	std::vector<ulmo::VString> GetBookmarkNames() const { return fText->GetBookmarkNames(); }

	// --- Changes; each answers the uniform length of what it put in (0 and nothing done while
	// the layout is not acquired for writing).
	ulmo::sLONG ReplaceText(const ulmo::VString& inText, ulmo::sLONG inStart, ulmo::sLONG inEnd);
	// The stretch replaced by a fragment with its styles; the pictures its references name are
	// taken from inImages (the document the fragment was copied from), null when they are this
	// document's already.
	ulmo::sLONG ReplaceWithFragment(const VDocParagraph& inFragment, ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocText* inImages);
	// The style's attributes set over its range, and its children's over theirs: only those its
	// mask names with inKeepOthers, else every other one removed there. False when nothing
	// changed.
	bool ApplyStyle(const VTreeTextStyle& inStyle, bool inKeepOthers);
	// The stretch replaced by one reference showing its value; an expression evaluated first
	// in the language context when one is given (the page number and count are the pages').
	ulmo::sLONG ReplaceWithSpanRef(const ulmo::VSpanTextRef& inRef, ulmo::sLONG inStart, ulmo::sLONG inEnd, VDBLanguageContext* inContext);
	// The expressions of the stretch evaluated (through the cache when given) and shown with
	// their values, the page number and count aside (the pages show those); false when no shown
	// value changed.
	bool EvaluateExpressions(VDBLanguageContext* inContext, ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::VSpanExpressionCache* ioCache);
	// The expressions of the stretch replaced by the values they show, as plain text; false
	// when there was none.
	bool FreezeExpressions(ulmo::sLONG inStart, ulmo::sLONG inEnd);
	// A page (1), column (2) or section (3) break in place of the stretch.
	ulmo::sLONG InsertBreakOfType1(ulmo::sLONG inStart, ulmo::sLONG inEnd) { return ReplaceText(ulmo::VString(ulmo::UniChar(kDocPageBreak)), inStart, inEnd); }
	ulmo::sLONG InsertBreakOfType2(ulmo::sLONG inStart, ulmo::sLONG inEnd) { return ReplaceText(ulmo::VString(ulmo::UniChar(kDocColumnBreak)), inStart, inEnd); }
	ulmo::sLONG InsertBreakOfType3(ulmo::sLONG inStart, ulmo::sLONG inEnd) { return ReplaceText(ulmo::VString(ulmo::UniChar(kDocSectionBreak)), inStart, inEnd); }
	// The image kept by the document; its identifier.
	ulmo::VString AddImage(const VDocImage& inImage);
	// A picture anchored to the page (a fixed node); its index among them, -1 when refused.
	ulmo::sLONG AddFixedNode(const VDocImage& inImage);
	// False when the bookmark cannot be made (an empty name, or not writing).
	bool AddOrReplaceBookmark(const ulmo::VString& inName, ulmo::sLONG inStart, ulmo::sLONG inEnd);
	bool RemoveBookmark(const ulmo::VString& inName);

private:
	VQuillonDocumentLayout(std::shared_ptr<VDocText> inPart, VQuillonDocumentLayout* inOwner);
	// The document's layout (this one, or the owner of a header's).
	VQuillonDocumentLayout& Document() { return fOwner ? *fOwner : *this; }
	// Whether a change may be made now; the view's undo state opened before the first one.
	bool WillChange();
	// The attached view when this thread may reach it; null otherwise.
	IDocTextView* ReachableView();
	// The view told that the stretch became inLength positions; answers inLength.
	ulmo::sLONG Replaced(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inLength);

	std::shared_ptr<VDocText> fText;
	VQuillonDocumentLayout* fOwner = nullptr; // the document's, which keeps this header's
	std::map<VDocPagePartKey, std::unique_ptr<VQuillonDocumentLayout>> fParts;
	IDocTextView* fView = nullptr;
	std::thread::id fViewThread;
	// Of the document's layout: the uses under way, those for writing, and whether a change was
	// made (then the view is told at the last release).
	int fUses = 0, fWriters = 0;
	bool fChanged = false, fGrouped = false;
	std::mutex fPageLayoutLock;
	ulmo::VRefPtr<VDocTextLayout> fPageLayout;
};
