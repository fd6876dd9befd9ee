#pragma once

// A styled document: its body, a styled text whose paragraphs end with CR, and its named
// bookmarks. Positions are uniform (VSpanTextContent.h): one per character, reference and
// paragraph end. Its own file format, "kvq", is UTF-8 JSON of the model:
//   {"format":"kvq","version":1,
//    "paragraphs":[{"runs":[{"text":"...", "font":"...", "size":12, "bold":true, "italic":true,
//        "underline":true, "strikeout":true, "color":"#rrggbb", "background":"#rrggbb",
//        "ref":{"kind":0,"source":"..."}}]}],
//    "bookmarks":[{"name":"...","start":0,"end":5}],
//    "images":[{"id":"...","type":"image/png","alt":"...","data":"base64..."}],
//    "anchored":["image id", ...],
//    "attributes":{"82":595}, "sections":[{"attributes":{...}}],
//    "pageParts":[{"footer":false,"section":0,"subsection":0,"document":{kvq of the part}}]}
// A paragraph (a table too) may carry "attributes" as well: numbered values (VDocAttributes.h),
// numbers, booleans, texts or lists of numbers or of texts; sections are cut by section breaks.
// A run's text is what it shows (a reference's value); the paragraph end is implied. An
// inline picture is a reference of kind 3 whose source is the identifier of one of the
// document's images, which hold their bytes (never a path).

#include "platform/scribe/VDocAttributes.h"
#include "platform/scribe/VSpanTextContent.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The breaks, each one marked character of the text (one uniform position): a paragraph
// ends with CR; a page, column or section break goes on in the same paragraph.
constexpr char16_t kDocParagraphBreak = u'\r';
constexpr char16_t kDocPageBreak = u'\f';
constexpr char16_t kDocColumnBreak = u'\v';
constexpr char16_t kDocSectionBreak = u'\x1C';

// A table is a paragraph of its own made of rows of cells: each cell's text ends with a
// cell end, the last of a row with a row end (each one uniform position); the table's last
// row end ends the paragraph. A cell's text holds no paragraph end.
constexpr char16_t kDocCellEnd = u'\x1F';
constexpr char16_t kDocRowEnd = u'\x1E';

// Where a table lies: its stretch and, row by row, each cell's text stretch (its end the
// position of the cell's end mark).
struct VDocTableInfo {
	ulmo::sLONG fStart = 0;
	ulmo::sLONG fEnd = 0;
	std::vector<std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>>> fRows;
};

// A picture the document holds: its bytes, their MIME type, and the text shown in its place.
struct VDocImage {
	std::string fMIMEType;
	std::shared_ptr<const std::vector<ulmo::uBYTE>> fBytes;
	ulmo::VString fAltText;
};

namespace ulmo {
class VJSONObject;
}
class VDocText;

// The sources of the paging expressions a header or footer shows on each page: the page's
// number (as numbered from its section's start number) and the document's page count.
constexpr char16_t kDocPagingPageNumber[] = u"#page";
constexpr char16_t kDocPagingPageCount[] = u"#pages";
// Whether an expression is one of those, which the layout evaluates page by page.
inline bool IsDocPagingExpression(std::u16string_view inSource)
{
	return inSource == kDocPagingPageNumber || inSource == kDocPagingPageCount;
}

// A header or footer of a section's pages (sections counted from 0): subsection 0 the general
// one, 1 the first page's, 2 the left (even-numbered) pages', 3 the right pages'.
struct VDocPagePartKey {
	bool fFooter = false;
	size_t fSection = 0;
	int fSubsection = 0;
	auto operator<=>(const VDocPagePartKey&) const = default;
};
constexpr int kDocPagePartSubsections = 4;
// The highest section a header or footer is kept for.
constexpr size_t kDocMaxPagePartSection = 9999;

// The headers and footers of a document, each a document of its own; a copy copies them.
class VDocPageParts {
public:
	VDocPageParts() = default;
	VDocPageParts(const VDocPageParts& inOther);
	VDocPageParts& operator=(const VDocPageParts& inOther);
	VDocPageParts(VDocPageParts&&) noexcept = default;
	VDocPageParts& operator=(VDocPageParts&&) noexcept = default;

	std::map<VDocPagePartKey, std::shared_ptr<VDocText>> fParts;
};

class VDocText {
public:
	// The most nested arrays and objects a kvq text may hold; deeper is refused.
	static constexpr int kMaxKvqDepth = 64;

	const VSpanTextContent& GetBody() const { return fBody; }
	ulmo::sLONG GetLength() const { return fBody.GetLength(); }
	// The plain text of the range (end -1: the end), references as their values, a table's
	// cells ended by tabs and its rows by paragraph ends.
	ulmo::VString GetText(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	// The same of a piece of a document (VSpanTextContent::GetPlainText for the show mask).
	static ulmo::VString GetPlainText(const VSpanTextContent& inContent, ulmo::uLONG inShowRefs);
	// The paragraphs' stretches (each without its CR), in order; tables are no paragraphs.
	std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>> GetParagraphRanges() const;
	// The tables, in order.
	std::vector<VDocTableInfo> GetTables() const;
	// The stretch of the paragraphs the range meets, from the first one's start to the last
	// one's end.
	std::pair<ulmo::sLONG, ulmo::sLONG> GetParagraphsAround(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;

	// --- Changes; each answers the uniform length of what it put in. Bookmarks after the
	// range move with the text; those inside it keep what is left of them.
	ulmo::sLONG ReplaceText(ulmo::sLONG inStart, ulmo::sLONG inEnd, const ulmo::VString& inText);
	ulmo::sLONG ReplaceWithContent(ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocParagraph& inContent);
	// A table of empty cells in place of the range, a paragraph of its own (paragraph ends
	// added around it as needed); the uniform length put in.
	ulmo::sLONG InsertTable(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inRows, ulmo::sLONG inColumns);
	// A row after the table's last, one cell a content (paragraph ends in it made line
	// separators); false when there is no such table or no cell.
	bool AppendTableRow(size_t inTable, const std::vector<VDocParagraph>& inCells);

	// A copy of the stretch's text and styles (a fragment to put elsewhere).
	VDocParagraph CreateFragment(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	// The text replaced whole by styled content; the bookmarks go.
	void SetContent(const VDocParagraph& inContent);
	// The body replaced by an edited copy of it; the bookmarks move as the text between what
	// the two share at their ends changed.
	void SetBody(const VSpanTextContent& inBody);

	// --- Pictures, by identifier: the same bytes have the same identifier in any document.
	// The identifier of the image, kept (once) by the document.
	ulmo::VString AddImage(const VDocImage& inImage);
	const VDocImage* GetImage(const ulmo::VString& inID) const;
	const std::map<std::u16string, VDocImage>& GetImages() const { return fImages; }
	// The images another document's references in the content name, kept here too.
	void CopyImagesFor(const VDocParagraph& inContent, const VDocText& inSource);
	// Pictures anchored to the page (fixed nodes, outside the text), by image identifier in
	// the order they were added.
	void AddAnchoredImage(const VDocImage& inImage);
	const std::vector<ulmo::VString>& GetAnchoredImages() const { return fAnchored; }
	// The anchored picture of that index shows another of the document's images.
	void SetAnchoredImage(size_t inIndex, const ulmo::VString& inID) { Touch(); fAnchored.at(inIndex) = inID; }
	// The image of the first inline picture in the uniform range; empty for none.
	ulmo::VString GetInlineImageIn(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;

	// --- Bookmarks (names compared exactly)
	void AddOrReplaceBookmark(const ulmo::VString& inName, ulmo::sLONG inStart, ulmo::sLONG inEnd);
	bool GetBookmarkRange(const ulmo::VString& inName, ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const;
	// In name order.
	std::vector<ulmo::VString> GetBookmarkNames() const;
	bool RemoveBookmark(const ulmo::VString& inName);

	// --- Attributes beyond the characters' styles: per paragraph (a table is one), per section
	// (cut by section breaks), of the whole document, of each anchored picture.
	const VDocBlockAttributes& GetParagraphAttributes() const { return fParagraphAttributes; }
	VDocBlockAttributes& GetParagraphAttributes() { Touch(); return fParagraphAttributes; }
	const VDocBlockAttributes& GetSectionAttributes() const { return fSectionAttributes; }
	VDocBlockAttributes& GetSectionAttributes() { Touch(); return fSectionAttributes; }
	const VDocAttributeMap& GetDocumentAttributes() const { return fDocumentAttributes; }
	VDocAttributeMap& GetDocumentAttributes() { Touch(); return fDocumentAttributes; }
	// Those of the anchored picture of that index (GetAnchoredImages).
	VDocAttributeMap& GetAnchoredAttributes(size_t inIndex) { Touch(); return fAnchoredAttributes.at(inIndex); }
	const VDocAttributeMap& GetAnchoredAttributes(size_t inIndex) const { return fAnchoredAttributes.at(inIndex); }
	// The first and last paragraph (or section) a uniform range meets.
	std::pair<size_t, size_t> GetBlocksOf(const VDocBlockAttributes& inBlocks, ulmo::sLONG inStart, ulmo::sLONG inEnd) const;

	// --- Headers and footers, kept by section number (they stay with it as section breaks come
	// and go). A part holds no parts of its own.
	std::shared_ptr<VDocText> GetPagePart(const VDocPagePartKey& inKey) const;
	// The part, made empty when there is none; null for a key out of range or in a part.
	std::shared_ptr<VDocText> MakePagePart(const VDocPagePartKey& inKey);
	const std::map<VDocPagePartKey, std::shared_ptr<VDocText>>& GetPageParts() const { return fPageParts.fParts; }
	// True for the document of a header or footer.
	bool IsPagePart() const { return fIsPagePart; }
	// After this document took another's place (an undo): its parts that the keys of inPrevious
	// name go into the part objects inPrevious held, so what holds those objects follows.
	void KeepPagePartObjects(const std::map<VDocPagePartKey, std::shared_ptr<VDocText>>& inPrevious);
	// The subsection whose header (footer) a page of the section shows: the first page's when
	// the section's first page differs (attribute 55), the left or right pages' when they
	// differ (56), else the general one; -1 when the section has none of these.
	int GetShownSubsection(bool inFooter, size_t inSection, bool inFirstOfSection, bool inEvenNumber) const;

	// A stamp that changes with every change that may show (text, attributes, pictures, headers
	// and footers, theirs included): what shows it tells from it whether to lay out again. The
	// writable accessors of attributes count as changes.
	uint64_t GetRevision() const;

	// --- The kvq format
	std::string WriteKvq() const;
	// False, and the document left empty, for bytes that are not a kvq document of this
	// version: bad UTF-8 or JSON, nesting past kMaxKvqDepth, a member of the wrong kind.
	bool ReadKvq(std::string_view inBytes);

private:
	// The document of the kvq object (this one reset first); false when it is not one, or holds
	// page parts where inPart.
	bool ReadKvqObject(const ulmo::VJSONObject& inDocument, bool inPart);
	// The range replaced by the content's text (and styles with inStyled).
	ulmo::sLONG Replace(ulmo::sLONG inStart, ulmo::sLONG inEnd, const VDocParagraph& inContent, bool inStyled);
	// The shared start of two bodies' characters (GetSharedEnds) cut where their references
	// differ, then their shared end in what is left, cut so too.
	static void LimitSharedEndsByReferences(const VDocParagraph& inBefore, const VDocParagraph& inAfter, size_t& ioPrefix, size_t& ioSuffix);
	// After a change of [inStart, inEnd) into inInserted positions.
	void MoveBookmarks(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inInserted);
	// Every paragraph holding cell or row ends made a whole table again after an edit took
	// some of its marks or the paragraph end after it: text after the last row end becomes a
	// paragraph of its own, cells after it a last row; a table ending the text gets a paragraph
	// after it. Answers the positions put in.
	ulmo::sLONG MendTables();
	// The attributes of paragraphs and sections after the text changed from inBefore.
	void FollowText(std::u16string_view inBefore);
	// The range clamped (end -1: the end of the text).
	void Clamp(ulmo::sLONG& ioStart, ulmo::sLONG& ioEnd) const;
	// A new revision stamp, greater than every one given before.
	void Touch();

	VSpanTextContent fBody;
	std::map<std::u16string, std::pair<ulmo::sLONG, ulmo::sLONG>> fBookmarks;
	std::map<std::u16string, VDocImage> fImages;
	std::vector<ulmo::VString> fAnchored;
	std::vector<VDocAttributeMap> fAnchoredAttributes;
	VDocBlockAttributes fParagraphAttributes{ kDocParagraphBreak };
	VDocBlockAttributes fSectionAttributes{ kDocSectionBreak };
	VDocAttributeMap fDocumentAttributes;
	VDocPageParts fPageParts;
	bool fIsPagePart = false;
	uint64_t fRevision = 0;
};

class VDocTextLayout;

// An editing view showing a document. A document is attached to one view at a time: the one
// its changes from outside (commands) go through, each command's changes one undo state of it.
class IDocTextView {
public:
	virtual ~IDocTextView() = default;
	// The layout the view shows the body with (one reference, for the caller).
	virtual VDocTextLayout* RetainBodyLayout() = 0;
	// Around changes made from outside: they are undone at once; after them the view lays the
	// document out again and is drawn again.
	virtual void BeginGroupUndo() = 0;
	virtual void EndGroupUndo() = 0;
	virtual void DocumentChanged() = 0;
	// A stretch of one of the document's texts (its body, a header's, a footer's) was replaced
	// by inLength positions: a selection in that text after it moves with the text.
	virtual void TextReplaced(const VDocText& inText, ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inLength) = 0;
	// How the view shows references: each kind as its value or its source (the show masks of
	// VSpanTextRef.h). The document keeps showing values; the view lays out what it shows.
	virtual ulmo::uLONG GetShowRefs() const = 0;
	virtual void ShowRefs(ulmo::uLONG inShowRefs) = 0;
};

// What holds a styled document (the language's document objects): the styled text commands
// and the areas reach a document given them through this, whatever area made its holder.
class IDocTextHolder {
public:
	virtual ~IDocTextHolder() = default;
	virtual VDocText& GetDocText() = 0;
	// The view the document is attached to; null when none.
	virtual IDocTextView* GetView() const = 0;
	// The document attached to the view (in place of any other view).
	virtual void AttachView(IDocTextView* inView) = 0;
	// Detached from the view, when attached to it.
	virtual void DetachView(const IDocTextView* inView) = 0;
};
