/*
 * Gives a styled document, its stretches and its elements the form of objects that commands can
 * hold, each placed by a role, a kind and either two positions or an identifier. Identifiers are
 * turned back into indexes at each use, so an element follows the text as it stands and may find
 * that its target went. Objects made from one another share the text and the layout, while those
 * of a header or footer work on that part's own text and keep the whole document as owner. Layouts
 * taken with AcquireLayout are given back by ReleaseLayout, the last taken first.
 */
#include "document/VQuillonDocumentObject.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VRefCountable.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <algorithm>
#include <string>
#include <string_view>

using namespace ulmo;

namespace {

// The index of an identifier of the prefix and a number from 1 ("P1", "T2"); -1 for another.
sLONG IndexOfID(const VString& inID, char inPrefix)
{
	const std::string id = inID.ToUTF8();
	// At most nine digits follow the prefix, so the conversion below cannot overflow. "P12" gives
	// 11, while "P0" passes here and is turned into -1 at the end.
	if (id.size() < 2 || id.size() > 10 || id[0] != inPrefix || !std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; }))
		return -1;
	const long long number = std::stoll(id.substr(1));
	return number >= 1 && number <= 0x7FFFFFFF ? sLONG(number - 1) : -1;
}

sLONG ParagraphIndexOfID(const VString& inID)
{
	return IndexOfID(inID, 'P');
}

VString ParagraphID(size_t inIndex)
{
	return VQuillonDocumentLayout::NodeID(kQuillonNodeParagraph, inIndex);
}

VString TableID(size_t inIndex)
{
	return VQuillonDocumentLayout::NodeID(kQuillonNodeTable, inIndex);
}

constexpr char kHeaderPrefix[] = "Header", kFooterPrefix[] = "Footer";
// Between a part's identifier and that of an element in it: "Header1.0/P2".
constexpr char kPartSeparator = '/';

VString PagePartID(const VDocPagePartKey& inKey)
{
	// The section is stored from 0 and written from 1, the subsection is written as stored: a
	// header with section 0 and subsection 0 is "Header1.0".
	return VString((inKey.fFooter ? kFooterPrefix : kHeaderPrefix) + std::to_string(inKey.fSection + 1) + "." + std::to_string(inKey.fSubsection));
}

// The part an identifier "Header1.0" or "Footer2.3" names; false for another.
bool PagePartOfID(const VString& inID, VDocPagePartKey& outKey)
{
	const std::string id = inID.ToUTF8();
	const bool footer = id.rfind(kFooterPrefix, 0) == 0;
	if (!footer && id.rfind(kHeaderPrefix, 0) != 0)
		return false;
	// Both prefixes have six letters, so the length of one serves for both; sizeof counts the
	// closing zero, hence the minus 1.
	const std::string rest = id.substr(sizeof kHeaderPrefix - 1);
	const size_t dot = rest.find('.');
	// Five digits at most keep std::stol in range, and a sign or a space is refused.
	auto digits = [](const std::string& inText) { return !inText.empty() && inText.size() <= 5 && inText.find_first_not_of("0123456789") == std::string::npos; };
	if (dot == std::string::npos || !digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)))
		return false;
	const long section = std::stol(rest.substr(0, dot)), subsection = std::stol(rest.substr(dot + 1));
	// Building the identifier again and comparing refuses other spellings such as "Header01.0", so
	// that a part answers to one identifier.
	if (section < 1 || size_t(section - 1) > kDocMaxPagePartSection || subsection >= kDocPagePartSubsections || PagePartID({ footer, size_t(section - 1), int(subsection) }) != inID)
		return false;
	outKey = { footer, size_t(section - 1), int(subsection) };
	return true;
}

// Markup begins: "<" then a letter, "/" or "!".
bool HasMarkup(std::u16string_view inText)
{
	// Text such as "a < 3", or a "<" at the very end, does not count as markup and stays plain
	// text.
	for (size_t at = inText.find(u'<'); at != std::u16string_view::npos && at + 1 < inText.size(); at = inText.find(u'<', at + 1)) {
		const char16_t next = inText[at + 1];
		if ((next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z') || next == u'/' || next == u'!')
			return true;
	}
	return false;
}

} // namespace

VQuillonDocumentObject::VQuillonDocumentObject()
	: fDocument(std::make_shared<VDocText>())
	, fLayout(std::make_shared<VQuillonDocumentLayout>(fDocument))
{}

VQuillonDocumentObject::VQuillonDocumentObject(const VDocParagraph& inContent)
	: VQuillonDocumentObject()
{
	fDocument->SetContent(inContent);
}

VQuillonDocumentObject::VQuillonDocumentObject(std::shared_ptr<VDocText> inDocument, std::shared_ptr<VQuillonDocumentLayout> inLayout, Role inRole, sLONG inKind)
	: fDocument(std::move(inDocument))
	, fLayout(std::move(inLayout))
	, fRole(inRole)
	, fKind(inKind)
{}

VQuillonDocumentObject* VQuillonDocumentObject::NewSibling(Role inRole, sLONG inKind) const
{
	// The new object starts with a default stretch, identifier and table part for the caller to
	// fill in; layouts acquired by this object stay its own to release.
	auto* object = new VQuillonDocumentObject(fDocument, fLayout, inRole, inKind);
	object->fOwner = fOwner;
	object->fContainer = fContainer;
	return object;
}

VQuillonDocumentLayout* VQuillonDocumentObject::TextLayout() const
{
	VQuillonDocumentLayout* layout = fContainer ? fLayout->GetPartLayout(*fContainer) : fLayout.get();
	// An object of a header that was removed and made anew lies in a text that is gone.
	return layout && &layout->GetDocText() == fDocument.get() ? layout : nullptr;
}

VQuillonDocumentLayout* VQuillonDocumentObject::AcquireLayout(bool inReadOnly)
{
	VQuillonDocumentLayout* layout = TextLayout();
	if (!layout)
		return nullptr;
	layout->Acquire(inReadOnly);
	// ReleaseLayout works from this list and not from TextLayout, whose answer can change between
	// the two calls when a header is removed.
	fAcquired.push_back(layout);
	return layout;
}

void VQuillonDocumentObject::ReleaseLayout()
{
	// To be called only for an acquisition that gave a layout: a null one leaves no entry, and the
	// release would end an earlier one.
	if (fAcquired.empty())
		return;
	VQuillonDocumentLayout* layout = fAcquired.back();
	fAcquired.pop_back();
	layout->Release();
}

void VQuillonDocumentObject::ImportText(const VString& inText)
{
	VDocParagraph content;
	// RTF is tested first because its text may itself hold "<" and a letter. A reader's error is
	// dropped, and what it left in the content becomes the document's.
	if (VDocRTF::IsRTF(inText)) {
		(void)VDocRTF::ReadRTF(inText, content);
	} else if (HasMarkup(inText.View())) {
		(void)VDocHTMLParserSerializer::ParseSpanText(inText, content);
	} else {
		std::u16string text(inText.View());
		std::u16string normal;
		normal.reserve(text.size());
		for (size_t i = 0; i < text.size(); ++i) {
			// Line ends become one carriage return: in "a\r\nb" the "\r" is skipped here and the
			// "\n" turned into "\r" below. A lone "\r" is kept.
			if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
				continue;
			normal += text[i] == u'\n' ? u'\r' : text[i];
		}
		content.SetText(VString(std::u16string_view(normal)));
	}
	fDocument->SetContent(content);
}

VError VQuillonDocumentObject::ExportToStream(VStream& ioStream, sLONG inFormat, uLONG) const
{
	if (inFormat != 1)
		return VE_INVALID_PARAMETER;
	// The owner is written, so an object in a header exports the whole document and not the
	// header's text.
	const std::string bytes = GetOwnerDocument().WriteKvq();
	return ioStream.PutData(bytes.data(), VSize(bytes.size()));
}

VString VQuillonDocumentObject::GetPagePartElementID(const VDocPagePartKey& inKey)
{
	return PagePartID(inKey);
}

VString VQuillonDocumentObject::GetContainerID() const
{
	return fContainer ? PagePartID(*fContainer) : VString();
}

bool VQuillonDocumentObject::GetHeaderID(VString& outID, sLONG inSection, sLONG inSubsection) const
{
	return GetPagePartID(false, outID, inSection, inSubsection);
}

bool VQuillonDocumentObject::GetFooterID(VString& outID, sLONG inSection, sLONG inSubsection) const
{
	return GetPagePartID(true, outID, inSection, inSubsection);
}

bool VQuillonDocumentObject::GetPagePartID(bool inFooter, VString& outID, sLONG inSection, sLONG inSubsection) const
{
	// Cleared before the checks, so that a false result comes with an empty identifier.
	outID.Clear();
	const VDocText& owner = GetOwnerDocument();
	if (inSection < 0 || inSubsection < 0 || inSubsection >= kDocPagePartSubsections)
		return false;
	// For section 0 the subtraction wraps to the largest size_t; the branch below replaces it
	// before the key is used.
	VDocPagePartKey key{ inFooter, size_t(inSection) - 1, int(inSubsection) };
	if (inSection == 0) {
		if (inSubsection != 0)
			return false;
		if (fContainer) {
			key.fSection = fContainer->fSection;
		} else {
			sLONG start = 0, end = 0;
			GetRange(start, end);
			// Only an object of the body gets here, so its positions are those of the owner's
			// text. Passing the start twice picks the section where the stretch begins, even if it
			// runs into others.
			key.fSection = owner.GetBlocksOf(owner.GetSectionAttributes(), start, start).first;
		}
		// Counts up from the general subsection 0: with only a part of subsection 2, the key stops
		// at 2.
		while (key.fSubsection < kDocPagePartSubsections && !owner.GetPagePart(key))
			++key.fSubsection;
	}
	if (!owner.GetPagePart(key))
		return false;
	outID = PagePartID(key);
	return true;
}

VString VQuillonDocumentObject::QualifiedID(const VString& inLocal) const
{
	return fContainer ? VString((PagePartID(*fContainer).ToUTF8() + kPartSeparator) + inLocal.ToUTF8()) : inLocal;
}

VString VQuillonDocumentObject::GetLocalElementID() const
{
	const std::string id = fElementID.ToUTF8();
	// "Header1.0/P2" gives "P2". The identifier of a whole part has no separator and comes back
	// unchanged.
	const size_t separator = id.find(kPartSeparator);
	return separator == std::string::npos ? fElementID : VString(id.substr(separator + 1));
}

sLONG VQuillonDocumentObject::GetAnchoredIndex() const
{
	return IsFixedNode() ? IndexOfID(GetLocalElementID(), 'F') : -1;
}

void VQuillonDocumentObject::GetRange(sLONG& outStart, sLONG& outEnd) const
{
	const sLONG length = fDocument->GetLength();
	// The whole text stands for the cases no branch below takes: a document, the body, and a whole
	// header or footer.
	outStart = 0;
	outEnd = length;
	if (fRole == Role::kRange) {
		// The clamping is done at each reading and leaves the stored positions alone. In a text of
		// 10, a range of 8 to 20 reads as 8 to 10, one of 12 to 15 as 10 to 10.
		outStart = std::clamp(fStart, sLONG(0), length);
		outEnd = std::clamp(fEnd, outStart, length);
	} else if (IsFixedNode()) {
		outStart = outEnd = 0;
	} else if (IsTablePart()) {
		VDocTableInfo table;
		size_t index = 0;
		// A table that went reads as the empty stretch at the end, as a lost paragraph does.
		if (!GetTable(table, index)) {
			outStart = outEnd = length;
			return;
		}
		if (fKind == kQuillonTable) {
			std::tie(outStart, outEnd) = std::pair(table.fStart, table.fEnd);
			return;
		}
		// From the part's first cell to its last one's end mark, included.
		const sLONG rows = sLONG(table.fRows.size());
		const sLONG firstRow = std::min(fPart.fFirstRow, rows - 1);
		// With 3 rows, a first row of 1 and a count of 5 give min(3, 6) - 1 = 2, the last row; a
		// count of 0 gives it too.
		const sLONG lastRow = fPart.fRowCount > 0 ? std::min(rows, firstRow + fPart.fRowCount) - 1 : rows - 1;
		const auto& first = table.fRows[size_t(firstRow)];
		const auto& last = table.fRows[size_t(lastRow)];
		// Rows may differ in their number of cells, so the first column is limited by the first
		// row and the last column by the last row.
		const sLONG firstColumn = std::min(fPart.fFirstColumn, sLONG(first.size()) - 1);
		const sLONG lastColumn = fPart.fColumnCount > 0 ? std::min(sLONG(last.size()), fPart.fFirstColumn + fPart.fColumnCount) - 1 : sLONG(last.size()) - 1;
		outStart = first[size_t(std::max(firstColumn, sLONG(0)))].first;
		outEnd = last[size_t(std::max(lastColumn, sLONG(0)))].second + 1;
	} else if (fRole == Role::kElement && fKind == kQuillonParagraph) {
		const auto paragraphs = fDocument->GetParagraphRanges();
		const sLONG index = ParagraphIndexOfID(GetLocalElementID());
		if (index >= 0 && size_t(index) < paragraphs.size())
			std::tie(outStart, outEnd) = paragraphs[size_t(index)];
		else
			outStart = outEnd = length; // the paragraph went: the empty stretch at the end
	}
}

void VQuillonDocumentObject::SetRange(sLONG inStart, sLONG inEnd)
{
	if (fRole != Role::kRange)
		return;
	fStart = inStart;
	// An end before the start makes an empty range there: 7 and 3 give 7 to 7. The limit of the
	// text is applied by GetRange.
	fEnd = std::max(inStart, inEnd);
}

VQuillonDocumentObject* VQuillonDocumentObject::NewRange(sLONG inStart, sLONG inEnd, sLONG inKind) const
{
	auto* range = NewSibling(Role::kRange, inKind);
	range->SetRange(inStart, inEnd);
	return range;
}

VQuillonDocumentObject* VQuillonDocumentObject::NewElementObject(const VString& inID) const
{
	// An element of a part: the part's, then the element's in its text.
	if (const std::string id = inID.ToUTF8(); id.find(kPartSeparator) != std::string::npos) {
		const size_t separator = id.find(kPartSeparator);
		const VString local(id.substr(separator + 1));
		VDocPagePartKey key;
		// A second separator is refused, so parts do not nest. So is an empty remainder, as in
		// "Header1.0/", which would otherwise name the part's body.
		if (!PagePartOfID(VString(id.substr(0, separator)), key) || local.IsEmpty() || local.ToUTF8().find(kPartSeparator) != std::string::npos)
			return nullptr;
		// This object serves only to resolve the rest in the part's text; the element made from it
		// holds that text by its own shared pointer.
		VRefPtr<VQuillonDocumentObject> part(NewElementObject(VString(id.substr(0, separator))), false);
		return part ? part->NewElementObject(local) : nullptr;
	}
	if (VDocPagePartKey key; PagePartOfID(inID, key)) {
		// Parts are looked up in the owner, so an object in one header can reach another part by
		// its identifier, while a bare "P2" is sought in the object's own text.
		const std::shared_ptr<VDocText> part = GetOwnerDocument().GetPagePart(key);
		if (!part)
			return nullptr;
		auto* element = new VQuillonDocumentObject(part, fLayout, Role::kElement, kQuillonPagePart);
		element->fOwner = fOwner ? fOwner : fDocument;
		element->fContainer = key;
		element->fElementID = inID;
		return element;
	}
	if (inID.IsEmpty())
		return NewSibling(Role::kElement, kQuillonBody);
	if (const sLONG picture = IndexOfID(inID, 'F'); picture >= 0) {
		if (size_t(picture) >= fDocument->GetAnchoredImages().size())
			return nullptr;
		auto* element = NewSibling(Role::kElement, kQuillonPicture);
		// The part's prefix is put back, so that the identifier finds the same element from any
		// object of the document.
		element->fElementID = QualifiedID(inID);
		return element;
	}
	if (const sLONG table = IndexOfID(inID, 'T'); table >= 0) {
		if (size_t(table) >= fDocument->GetTables().size())
			return nullptr;
		auto* element = NewSibling(Role::kElement, kQuillonTable);
		// Written anew from the index, so that leading zeros in the request are not kept.
		element->fElementID = QualifiedID(TableID(size_t(table)));
		return element;
	}
	const sLONG index = ParagraphIndexOfID(inID);
	if (index < 0 || size_t(index) >= fDocument->GetParagraphRanges().size())
		return nullptr;
	auto* element = NewSibling(Role::kElement, kQuillonParagraph);
	element->fElementID = QualifiedID(ParagraphID(size_t(index)));
	return element;
}

VQuillonDocumentObject* VQuillonDocumentObject::NewWholeDocument() const
{
	// Neither owner nor container is set: the new object's text is itself the whole document.
	return new VQuillonDocumentObject(fOwner ? fOwner : fDocument, fLayout, Role::kDocument, kQuillonBody);
}

std::vector<VString> VQuillonDocumentObject::SubObjectIDs(sLONG inKind) const
{
	std::vector<VString> ids;
	const VQuillonDocumentLayout* layout = TextLayout();
	if (!layout || IsFixedNode())
		return ids;
	sLONG start = 0, end = 0;
	GetRange(start, end);
	layout->GetNodesIDs(ids, inKind, start, end, IsDocument() ? kQuillonNodesOfDocument : kQuillonNodesOfStretch);
	return ids;
}

sLONG VQuillonDocumentObject::CountSubObjects(sLONG inKind) const
{
	return sLONG(SubObjectIDs(inKind).size());
}

VQuillonDocumentObject* VQuillonDocumentObject::GetSubObject(sLONG inKind, sLONG inIndex) const
{
	// The list is made anew at each call, so an index taken from CountSubObjects holds only until
	// the document changes.
	const std::vector<VString> ids = SubObjectIDs(inKind);
	return inIndex >= 0 && size_t(inIndex) < ids.size() ? NewElementObject(ids[size_t(inIndex)]) : nullptr;
}

bool VQuillonDocumentObject::IsTablePart() const
{
	return fRole == Role::kElement && (fKind == kQuillonTable || fKind == kQuillonTableRows || fKind == kQuillonTableCells || fKind == kQuillonTableColumns);
}

bool VQuillonDocumentObject::GetTable(VDocTableInfo& outTable, size_t& outIndex) const
{
	const sLONG index = IndexOfID(GetLocalElementID(), 'T');
	// The caller receives a copy of the table, and the two results are set only when true is
	// returned.
	std::vector<VDocTableInfo> tables = fDocument->GetTables();
	if (!IsTablePart() || index < 0 || size_t(index) >= tables.size())
		return false;
	outIndex = size_t(index);
	outTable = std::move(tables[outIndex]);
	return true;
}

VQuillonDocumentObject* VQuillonDocumentObject::NewTablePart(sLONG inKind, const VQuillonTablePart& inPart) const
{
	if (!IsTablePart())
		return nullptr;
	auto* part = NewSibling(Role::kElement, inKind);
	// A part keeps the identifier of the whole table, which is how GetTable finds it; kind and
	// fPart alone tell parts apart. Rows and columns count from the table, even when this object
	// is itself a part.
	part->fElementID = fElementID;
	part->fPart = inPart;
	return part;
}

VJSONObject* VQuillonDocumentObject::NewJSONObject()
{
	return new VJSONObject(this);
}

VQuillonDocumentObject* VQuillonDocumentObject::CastJSONObject(const VJSONObject* inObject)
{
	return inObject ? dynamic_cast<VQuillonDocumentObject*>(inObject->GetImplementation()) : nullptr;
}
