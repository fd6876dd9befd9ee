#pragma once

// The language's styled-document objects: a whole document, a range of one, or one of its
// elements (the body, a paragraph). Every object of one document shares it; a range keeps
// its stretch in uniform positions until a command moves it, an element finds its stretch
// in the document as it is now.

#include "document/VQuillonDocumentLayout.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VStream.h"
#include "platform/scribe/VDocText.h"

#include <memory>
#include <optional>

// The kinds of range and element objects.
enum eQuillonObjectKind : ulmo::sLONG {
	kQuillonBody = 0,
	kQuillonPagePart = 1, // a header or footer, whole
	kQuillonParagraph = 2,
	kQuillonPicture = 3,
	kQuillonTable = 4,
	kQuillonTableRows = 5,
	kQuillonTableCells = 6,
	kQuillonTextRange = 8,
	kQuillonTableColumns = 10,
};

// A part of a table: its first column and row (from 0) and how many of each (0: all).
struct VQuillonTablePart {
	ulmo::sLONG fFirstColumn = 0;
	ulmo::sLONG fFirstRow = 0;
	ulmo::sLONG fColumnCount = 0;
	ulmo::sLONG fRowCount = 0;
};

class VQuillonDocumentObject : public ulmo::IJSONObject, public IDocTextHolder {
public:
	// A new empty document.
	VQuillonDocumentObject();
	// A new document holding a copy of the content.
	explicit VQuillonDocumentObject(const VDocParagraph& inContent);

	bool IsDocument() const { return fRole == Role::kDocument; }
	bool IsRange() const { return fRole == Role::kRange; }
	bool IsElement() const { return fRole == Role::kElement; }
	// A picture anchored to the page: an element with no stretch of text.
	bool IsFixedNode() const { return fRole == Role::kElement && fKind == kQuillonPicture; }
	ulmo::sLONG GetKind() const { return fKind; }
	// The stretch: the whole text for a document and the body, the paragraph's own (without
	// its end) for a paragraph, the range's clamped to the text.
	void GetRange(ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const;
	// A range moved (nothing for a document or an element).
	void SetRange(ulmo::sLONG inStart, ulmo::sLONG inEnd);
	// "P" and the paragraph's number for a paragraph, "T" and the table's for a table and its
	// parts, "F" and the picture's for an anchored picture; empty for the body and the others.
	// In a header or footer, the part's identifier and "/" before it ("Header1.0/P2").
	const ulmo::VString& GetElementID() const { return fElementID; }

	// The text the object lies in: the document's, or that of the header or footer holding it.
	VDocText& GetDocument() { return *fDocument; }
	const VDocText& GetDocument() const { return *fDocument; }
	// The whole document, whichever of its texts the object lies in.
	const VDocText& GetOwnerDocument() const { return fOwner ? *fOwner : *fDocument; }

	// --- The document's layout for the time of one command: that of the text the object lies
	// in, acquired read-only (inReadOnly) or for writing; null when that text is gone (a header
	// removed). Each acquisition ends with one ReleaseLayout.
	VQuillonDocumentLayout* AcquireLayout(bool inReadOnly);
	void ReleaseLayout();
	// The whole document laid out on pages for paging and printing (never a view's layout).
	ulmo::VRefPtr<VDocTextLayout> RetainPageLayout() const { return fLayout->RetainPageLayout(); }
	// The same with the document's expressions computed first (VQuillonDocumentLayout).
	ulmo::VRefPtr<VDocTextLayout> RetainComputedPageLayout(VDBLanguageContext* inContext) const { return fLayout->RetainComputedPageLayout(inContext); }
	// True when the document is attached to an editing view; that view.
	bool IsShownInView() const { return GetView() != nullptr; }
	IDocTextView* GetView() const override { return fLayout->GetView(); }
	void AttachView(IDocTextView* inView) override { fLayout->AttachView(inView); }
	void DetachView(const IDocTextView* inView) override { fLayout->DetachView(inView); }

	// The document in the component's own format (inFormat 1: kvq) into the stream, open for
	// writing; any other format is refused (VE_INVALID_PARAMETER).
	ulmo::VError ExportToStream(ulmo::VStream& ioStream, ulmo::sLONG inFormat, ulmo::uLONG inFlags) const;

	// --- Headers and footers: elements "Header1.0", "Footer2.3" (section from 1, subsection),
	// whose paragraphs, ranges and tables are those of the part's own text.
	// False for an object in a header or footer.
	bool IsInBody() const { return !fContainer; }
	// The identifier of the header or footer holding the object; empty in the body.
	ulmo::VString GetContainerID() const;
	// The element identifier of a header or footer.
	static ulmo::VString GetPagePartElementID(const VDocPagePartKey& inKey);
	// The header or footer holding the object; null in the body.
	const VDocPagePartKey* GetContainerKey() const { return fContainer ? &*fContainer : nullptr; }
	// The identifier of the header (footer) of the section (from 1) and subsection when it
	// exists. Section 0 and subsection 0: that of the section the object lies in (for an
	// object in a header or footer, the section of its part), its general one when there is
	// one, else its first by subsection.
	bool GetHeaderID(ulmo::VString& outID, ulmo::sLONG inSection, ulmo::sLONG inSubsection) const;
	bool GetFooterID(ulmo::VString& outID, ulmo::sLONG inSection, ulmo::sLONG inSubsection) const;
	bool SharesDocumentWith(const VQuillonDocumentObject& inOther) const { return fDocument == inOther.fDocument; }

	// New objects of the same document (one reference, for the caller).
	VQuillonDocumentObject* NewRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inKind) const;
	// The element with the identifier (the empty one: the body); null when there is none.
	VQuillonDocumentObject* NewElementObject(const ulmo::VString& inID) const;
	// The document itself.
	VQuillonDocumentObject* NewDocumentObject() const;
	// The identifiers of the paragraphs the stretch meets, in order.
	std::vector<ulmo::VString> GetParagraphIDs(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	// The identifiers of the anchored pictures, in order.
	std::vector<ulmo::VString> GetAnchoredPictureIDs() const;
	// The identifiers of the tables the stretch meets, in order.
	std::vector<ulmo::VString> GetTableIDs(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;
	// The identifier of the table the position lies in, past its start; empty for none.
	ulmo::VString GetTableIDInside(ulmo::sLONG inPosition) const;

	// --- Tables: an element of kind 4, 5, 6 or 10.
	bool IsTablePart() const;
	// The table the element stands for, as it is now; false when it went.
	bool GetTable(VDocTableInfo& outTable, size_t& outIndex) const;
	const VQuillonTablePart& GetTablePart() const { return fPart; }
	// An element of the same table (kinds 5, 6, 10), or null when this is no table element.
	VQuillonDocumentObject* NewTablePart(ulmo::sLONG inKind, const VQuillonTablePart& inPart) const;

	// The index of the anchored picture a fixed node stands for; -1 for another object.
	ulmo::sLONG GetAnchoredIndex() const;

	// --- Attributes by number (document/VQuillonAttributes.h). What a target's stretch holds
	// in more than one value reads as undefined; an attribute the target does not carry too.
	// The number of a name, 0 when unknown; a document asking for 112 (width) gets 82 (its
	// page width).
	ulmo::sLONG GetAttributeID(const ulmo::VString& inName) const;
	// True when the attribute's numbers are reals (a real, or a list of numbers).
	bool IsRealAttribute(ulmo::sLONG inNumber) const;
	// 3 a list of numbers, 4 of texts, 7 a boolean, the other kinds of eDocAttributeKind.
	ulmo::sLONG GetAttributeValueKind(ulmo::sLONG inNumber) const;
	// Each attribute set to its value over the target (inMode 1: the whole stretch). False,
	// nothing changed and 203 pushed, when a value does not fit its attribute.
	bool SetAttributeValues(const std::vector<ulmo::sLONG>& inNumbers, const std::vector<ulmo::VJSONValue>& inValues, ulmo::sLONG inMode);
	// One value a number; a picture's as a picture object when its expected kind is 6, as a
	// data URI when 1, else as its address.
	bool GetAttributeValues(const std::vector<ulmo::sLONG>& inNumbers, const std::vector<ulmo::sLONG>& inExpectedKinds, std::vector<ulmo::VJSONValue>& outValues) const;
	// True when the whole target has the attribute set to something other than its default.
	bool QueryAttribute(ulmo::sLONG inNumber) const;
	// The attributes back to their defaults over the target.
	void ResetAttributes(const std::vector<ulmo::sLONG>& inNumbers);
	// The error, its parameter "v" the attribute's name.
	static void PushAttributeError(ulmo::sLONG inError, ulmo::OsType inSignature, ulmo::sLONG inNumber);

	// A new language object over this implementation (one reference, for the caller).
	ulmo::VJSONObject* NewJSONObject();
	// The document object behind a language object, or null for any other object.
	static VQuillonDocumentObject* CastJSONObject(const ulmo::VJSONObject* inObject);

	// The whole document, for the styled text commands.
	VDocText& GetDocText() override { return *fDocument; }

	ulmo::VString IJSON_GetClassName(const ulmo::VJSONObject& inObject) const override { return ulmo::VString("StyledDocument"); }
	bool IJSON_IsEmpty(const ulmo::VJSONObject& inObject) const override { return false; }

private:
	enum class Role { kDocument, kRange, kElement };
	VQuillonDocumentObject(std::shared_ptr<VDocText> inDocument, std::shared_ptr<VQuillonDocumentLayout> inLayout, Role inRole, ulmo::sLONG inKind);
	// A new object of the same text (and part) in that role.
	VQuillonDocumentObject* NewSibling(Role inRole, ulmo::sLONG inKind) const;
	// The identifier of an element of the object's text, as the document names it.
	ulmo::VString QualifiedID(const ulmo::VString& inLocal) const;
	// The element's identifier within its text.
	ulmo::VString GetLocalElementID() const;
	bool GetPagePartID(bool inFooter, ulmo::VString& outID, ulmo::sLONG inSection, ulmo::sLONG inSubsection) const;

	std::shared_ptr<VDocText> fDocument;
	// The whole document's layout, shared by its objects; those acquired and not yet released.
	std::shared_ptr<VQuillonDocumentLayout> fLayout;
	std::vector<VQuillonDocumentLayout*> fAcquired;
	// For an object in a header or footer: the whole document, and which part holds it.
	std::shared_ptr<VDocText> fOwner;
	std::optional<VDocPagePartKey> fContainer;
	Role fRole = Role::kDocument;
	ulmo::sLONG fKind = kQuillonBody;
	ulmo::sLONG fStart = 0;
	ulmo::sLONG fEnd = 0;
	ulmo::VString fElementID;
	VQuillonTablePart fPart;
};
