#include "document/VQuillonDocumentObject.h"

#include <algorithm>
#include <string>

using namespace ulmo;

namespace {

// The index of an identifier of the prefix and a number from 1 ("P1", "T2"); -1 for another.
sLONG IndexOfID(const VString& inID, char inPrefix)
{
	const std::string id = inID.ToUTF8();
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
	return VString("P" + std::to_string(inIndex + 1));
}

VString TableID(size_t inIndex)
{
	return VString("T" + std::to_string(inIndex + 1));
}

// Met when they overlap, or when an empty one stands in the other.
bool Meets(sLONG inStart, sLONG inEnd, sLONG inOtherStart, sLONG inOtherEnd)
{
	return (inStart < inOtherEnd && inEnd > inOtherStart) || (inOtherStart == inOtherEnd && inOtherStart >= inStart && inOtherStart <= inEnd)
		|| (inStart == inEnd && inStart >= inOtherStart && inStart <= inOtherEnd);
}

} // namespace

VQuillonDocumentObject::VQuillonDocumentObject()
	: fDocument(std::make_shared<VDocText>())
{}

VQuillonDocumentObject::VQuillonDocumentObject(const VDocParagraph& inContent)
	: VQuillonDocumentObject()
{
	fDocument->SetContent(inContent);
}

VQuillonDocumentObject::VQuillonDocumentObject(std::shared_ptr<VDocText> inDocument, Role inRole, sLONG inKind)
	: fDocument(std::move(inDocument))
	, fRole(inRole)
	, fKind(inKind)
{}

sLONG VQuillonDocumentObject::GetAnchoredIndex() const
{
	return IsFixedNode() ? IndexOfID(fElementID, 'F') : -1;
}

void VQuillonDocumentObject::GetRange(sLONG& outStart, sLONG& outEnd) const
{
	const sLONG length = fDocument->GetLength();
	outStart = 0;
	outEnd = length;
	if (fRole == Role::kRange) {
		outStart = std::clamp(fStart, sLONG(0), length);
		outEnd = std::clamp(fEnd, outStart, length);
	} else if (IsFixedNode()) {
		outStart = outEnd = 0;
	} else if (IsTablePart()) {
		VDocTableInfo table;
		size_t index = 0;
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
		const sLONG lastRow = fPart.fRowCount > 0 ? std::min(rows, firstRow + fPart.fRowCount) - 1 : rows - 1;
		const auto& first = table.fRows[size_t(firstRow)];
		const auto& last = table.fRows[size_t(lastRow)];
		const sLONG firstColumn = std::min(fPart.fFirstColumn, sLONG(first.size()) - 1);
		const sLONG lastColumn = fPart.fColumnCount > 0 ? std::min(sLONG(last.size()), fPart.fFirstColumn + fPart.fColumnCount) - 1 : sLONG(last.size()) - 1;
		outStart = first[size_t(std::max(firstColumn, sLONG(0)))].first;
		outEnd = last[size_t(std::max(lastColumn, sLONG(0)))].second + 1;
	} else if (fRole == Role::kElement && fKind == kQuillonParagraph) {
		const auto paragraphs = fDocument->GetParagraphRanges();
		const sLONG index = ParagraphIndexOfID(fElementID);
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
	fEnd = std::max(inStart, inEnd);
}

VQuillonDocumentObject* VQuillonDocumentObject::NewRange(sLONG inStart, sLONG inEnd, sLONG inKind) const
{
	auto* range = new VQuillonDocumentObject(fDocument, Role::kRange, inKind);
	range->SetRange(inStart, inEnd);
	return range;
}

VQuillonDocumentObject* VQuillonDocumentObject::NewElementObject(const VString& inID) const
{
	if (inID.IsEmpty())
		return new VQuillonDocumentObject(fDocument, Role::kElement, kQuillonBody);
	if (const sLONG picture = IndexOfID(inID, 'F'); picture >= 0) {
		if (size_t(picture) >= fDocument->GetAnchoredImages().size())
			return nullptr;
		auto* element = new VQuillonDocumentObject(fDocument, Role::kElement, kQuillonPicture);
		element->fElementID = inID;
		return element;
	}
	if (const sLONG table = IndexOfID(inID, 'T'); table >= 0) {
		if (size_t(table) >= fDocument->GetTables().size())
			return nullptr;
		auto* element = new VQuillonDocumentObject(fDocument, Role::kElement, kQuillonTable);
		element->fElementID = TableID(size_t(table));
		return element;
	}
	const sLONG index = ParagraphIndexOfID(inID);
	if (index < 0 || size_t(index) >= fDocument->GetParagraphRanges().size())
		return nullptr;
	auto* element = new VQuillonDocumentObject(fDocument, Role::kElement, kQuillonParagraph);
	element->fElementID = ParagraphID(size_t(index));
	return element;
}

VQuillonDocumentObject* VQuillonDocumentObject::NewDocumentObject() const
{
	return new VQuillonDocumentObject(fDocument, Role::kDocument, kQuillonBody);
}

std::vector<VString> VQuillonDocumentObject::GetParagraphIDs(sLONG inStart, sLONG inEnd) const
{
	std::vector<VString> ids;
	const auto paragraphs = fDocument->GetParagraphRanges();
	for (size_t i = 0; i < paragraphs.size(); ++i)
		if (Meets(inStart, inEnd, paragraphs[i].first, paragraphs[i].second))
			ids.push_back(ParagraphID(i));
	return ids;
}

std::vector<VString> VQuillonDocumentObject::GetAnchoredPictureIDs() const
{
	std::vector<VString> ids;
	for (size_t i = 0; i < fDocument->GetAnchoredImages().size(); ++i)
		ids.push_back(VString("F" + std::to_string(i + 1)));
	return ids;
}

std::vector<VString> VQuillonDocumentObject::GetTableIDs(sLONG inStart, sLONG inEnd) const
{
	std::vector<VString> ids;
	const std::vector<VDocTableInfo> tables = fDocument->GetTables();
	for (size_t i = 0; i < tables.size(); ++i)
		if (Meets(inStart, inEnd, tables[i].fStart, tables[i].fEnd))
			ids.push_back(TableID(i));
	return ids;
}

VString VQuillonDocumentObject::GetTableIDInside(sLONG inPosition) const
{
	const std::vector<VDocTableInfo> tables = fDocument->GetTables();
	for (size_t i = 0; i < tables.size(); ++i)
		if (inPosition > tables[i].fStart && inPosition < tables[i].fEnd)
			return TableID(i);
	return VString();
}

bool VQuillonDocumentObject::IsTablePart() const
{
	return fRole == Role::kElement && (fKind == kQuillonTable || fKind == kQuillonTableRows || fKind == kQuillonTableCells || fKind == kQuillonTableColumns);
}

bool VQuillonDocumentObject::GetTable(VDocTableInfo& outTable, size_t& outIndex) const
{
	const sLONG index = IndexOfID(fElementID, 'T');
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
	auto* part = new VQuillonDocumentObject(fDocument, Role::kElement, inKind);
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
