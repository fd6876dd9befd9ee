#pragma once

// The language's styled-document objects: a whole document, a range of one, or one of its
// elements (the body, a paragraph). Every object of one document shares it; a range keeps
// its stretch in uniform positions until a command moves it, an element finds its stretch
// in the document as it is now.

#include "platform/base/VJSONObject.h"
#include "platform/scribe/VDocText.h"

#include <memory>

// The kinds of range and element objects.
enum eQuillonObjectKind : ulmo::sLONG {
	kQuillonBody = 0,
	kQuillonParagraph = 2,
	kQuillonPicture = 3,
	kQuillonTable = 4,
	kQuillonTextRange = 8,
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
	ulmo::sLONG GetKind() const { return fKind; }
	// The stretch: the whole text for a document and the body, the paragraph's own (without
	// its end) for a paragraph, the range's clamped to the text.
	void GetRange(ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const;
	// A range moved (nothing for a document or an element).
	void SetRange(ulmo::sLONG inStart, ulmo::sLONG inEnd);
	// "P" and the paragraph's number for a paragraph; empty for the body and the others.
	const ulmo::VString& GetElementID() const { return fElementID; }

	VDocText& GetDocument() { return *fDocument; }
	const VDocText& GetDocument() const { return *fDocument; }
	bool SharesDocumentWith(const VQuillonDocumentObject& inOther) const { return fDocument == inOther.fDocument; }

	// New objects of the same document (one reference, for the caller).
	VQuillonDocumentObject* NewRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inKind) const;
	// The element with the identifier (the empty one: the body); null when there is none.
	VQuillonDocumentObject* NewElementObject(const ulmo::VString& inID) const;
	// The document itself.
	VQuillonDocumentObject* NewDocumentObject() const;
	// The identifiers of the paragraphs the stretch meets, in order.
	std::vector<ulmo::VString> GetParagraphIDs(ulmo::sLONG inStart, ulmo::sLONG inEnd) const;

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
	VQuillonDocumentObject(std::shared_ptr<VDocText> inDocument, Role inRole, ulmo::sLONG inKind);

	std::shared_ptr<VDocText> fDocument;
	Role fRole = Role::kDocument;
	ulmo::sLONG fKind = kQuillonBody;
	ulmo::sLONG fStart = 0;
	ulmo::sLONG fEnd = 0;
	ulmo::VString fElementID;
};
