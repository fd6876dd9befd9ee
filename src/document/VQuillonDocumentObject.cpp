#include "document/VQuillonDocumentObject.h"

#include <algorithm>
#include <string>

using namespace ulmo;

namespace {

// The paragraph index of an identifier "P1", "P2"...; -1 for another.
sLONG ParagraphIndexOfID(const VString& inID)
{
	const std::string id = inID.ToUTF8();
	if (id.size() < 2 || id.size() > 10 || id[0] != 'P' || !std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; }))
		return -1;
	const long long number = std::stoll(id.substr(1));
	return number >= 1 && number <= 0x7FFFFFFF ? sLONG(number - 1) : -1;
}

VString ParagraphID(size_t inIndex)
{
	return VString("P" + std::to_string(inIndex + 1));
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

void VQuillonDocumentObject::GetRange(sLONG& outStart, sLONG& outEnd) const
{
	const sLONG length = fDocument->GetLength();
	outStart = 0;
	outEnd = length;
	if (fRole == Role::kRange) {
		outStart = std::clamp(fStart, sLONG(0), length);
		outEnd = std::clamp(fEnd, outStart, length);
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
	for (size_t i = 0; i < paragraphs.size(); ++i) {
		const auto [start, end] = paragraphs[i];
		// Met when they overlap, or when an empty one (or an empty stretch) stands in the other.
		if ((inStart < end && inEnd > start) || (start == end && start >= inStart && start <= inEnd) || (inStart == inEnd && inStart >= start && inStart <= end))
			ids.push_back(ParagraphID(i));
	}
	return ids;
}

VJSONObject* VQuillonDocumentObject::NewJSONObject()
{
	return new VJSONObject(this);
}

VQuillonDocumentObject* VQuillonDocumentObject::CastJSONObject(const VJSONObject* inObject)
{
	return inObject ? dynamic_cast<VQuillonDocumentObject*>(inObject->GetImplementation()) : nullptr;
}
