#include "platform/markup/VXmlPrefs.h"

#include "platform/base/VValueBag.h"

namespace ulmo {

namespace {

// A segment's name and index: "b[2]" is b and 2, "b" is b and 0 (none given).
void SplitSegment(const VString& inSegment, VString& outName, sLONG& outIndex)
{
	VIndex bracket = inSegment.FindUniChar('[');
	if (bracket <= 0) {
		outName = inSegment;
		outIndex = 0;
		return;
	}
	inSegment.GetSubString(1, bracket - 1, outName);
	outIndex = 0;
	for (VIndex i = bracket + 1; i <= inSegment.GetLength(); ++i) {
		UniChar c = inSegment[i - 1];
		if (c < '0' || c > '9')
			break;
		if (outIndex < 100000000)
			outIndex = outIndex * 10 + (c - '0');
	}
}

// Takes the next segment from the front of ioPath; false when none is left.
bool NextSegment(VString& ioPath, VString& outSegment)
{
	if (!ioPath.IsEmpty() && ioPath[0] == '/')
		ioPath.Remove(1, 1);
	if (ioPath.IsEmpty())
		return false;
	VIndex slash = ioPath.FindUniChar('/');
	if (slash <= 0) {
		outSegment = ioPath;
		ioPath.Clear();
	} else {
		ioPath.GetSubString(1, slash - 1, outSegment);
		ioPath.Remove(1, slash);
	}
	return true;
}

} // namespace

XMLDomNode VXmlPrefs::FindNodes(XMLDomNode inParent, const VString& inSegment, bool inCreate, std::vector<XMLDomNode>& ioList, bool inFirstSegment, bool inLastSegment, bool inFirstOnly, bool inAppend)
{
	if (!fDocument)
		return nullptr;
	VString name;
	sLONG index;
	SplitSegment(inSegment, name, index);
	if (!inParent || inFirstSegment) {
		XMLDomNode self = inParent ? inParent : fDocument->GetDocumentElement();
		if (self && fDocument->GetNodeType(self) == kXMLElementNode && fDocument->GetNodeName(self) == name) {
			ioList.push_back(self);
			return self;
		}
		return nullptr;
	}
	bool single = index > 0 || inFirstOnly;
	if (index <= 0)
		index = 1;
	sLONG matches = 0;
	XMLDomNode result = nullptr;
	for (XMLDomNode child = fDocument->GetFirstChild(inParent); child; child = fDocument->GetNextSibling(child)) {
		if (fDocument->GetNodeType(child) != kXMLElementNode || fDocument->GetNodeName(child) != name)
			continue;
		if (single) {
			if (++matches == index) {
				result = child;
				ioList.push_back(child);
				break;
			}
		} else
			ioList.push_back(child);
	}
	if (inCreate && (ioList.empty() || (inAppend && inLastSegment))) {
		if (single)
			ioList.clear();
		for (; matches < index - 1; ++matches) {
			XMLDomNode filler = fDocument->CreateElement(inParent, name);
			if (!filler || !fDocument->InsertBefore(inParent, filler, nullptr))
				return nullptr;
		}
		XMLDomNode made = fDocument->CreateElement(inParent, name);
		if (!made || !fDocument->InsertBefore(inParent, made, nullptr)) {
			fDocument->ReleaseNode(made);
			return nullptr;
		}
		ioList.push_back(made);
		return made;
	}
	if (result)
		return result;
	return ioList.empty() ? nullptr : ioList.front();
}

XMLDomNode VXmlPrefs::Walk(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>* outAll, bool inAppend)
{
	if (!fDocument || inPath.IsEmpty())
		return nullptr;
	std::vector<XMLDomNode> list;
	if (inAppend && inStart && inPath.FindUniChar('/') <= 0) {
		XMLDomNode found = FindNodes(inStart, inPath, inCreate, list, false, true, outAll == nullptr, inAppend);
		if (outAll)
			*outAll = list;
		return found;
	}
	VString rest = inPath;
	VString segment;
	XMLDomNode node = inStart;
	sLONG count = 0;
	while (NextSegment(rest, segment)) {
		++count;
		list.clear();
		bool last = rest.IsEmpty() || rest == VString("/");
		node = FindNodes(node, segment, inCreate, list, count < 2, last, !(last && outAll), inAppend);
		if (!node)
			return nullptr;
	}
	if (count == 0)
		return nullptr;
	if (outAll)
		*outAll = list;
	return node;
}

XMLDomNode VXmlPrefs::GetElement(XMLDomNode inStart, const VString& inPath, bool inCreate, bool inAppend)
{
	return Walk(inStart, inPath, inCreate, nullptr, inAppend);
}

XMLDomNode VXmlPrefs::GetElements(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>& outNodes, bool inAppend)
{
	outNodes.clear();
	XMLDomNode first = Walk(inStart, inPath, inCreate, &outNodes, inAppend);
	if (!first)
		outNodes.clear();
	return outNodes.empty() ? first : outNodes.front();
}

bool VXmlPrefs::Serialize(bool inPrettyPrint, XMLDomNode inNode, VString* outText, const VString* inEncoding, std::string* outBytes)
{
	if (!fDocument)
		return false;
	VString encoding = inEncoding && !inEncoding->IsEmpty() ? *inEncoding : fDocument->GetXmlEncoding();
	if (encoding.IsEmpty())
		encoding = "UTF-8";
	XMLDomNode element = fDocument->GetDocumentElement();
	bool whole = !inNode || inNode == element || fDocument->GetNodeType(inNode) == kXMLDocumentNode;
	XMLDomNode target = whole ? fDocument->GetDocumentNode() : inNode;
	std::string bytes;
	if (!fDocument->Serialize(target, encoding, inPrettyPrint, whole, bytes))
		return false;
	enum { kOther, kUTF8, kUTF16, kUTF32 } form = kOther;
	if (encoding.EqualToString(VString("UTF-16")))
		form = kUTF16;
	else if (encoding.EqualToString(VString("UTF-8")))
		form = kUTF8;
	else if (encoding.EqualToString(VString("UTF-32")) || encoding.EqualToString(VString("UCS4")) || encoding.EqualToString(VString("UCS-4")) || encoding.EqualToString(VString("UCS_4")))
		form = kUTF32;
	static const char kMark8[] = "\xEF\xBB\xBF";
	static const char kMark16[] = "\xFF\xFE";
	static const char kMark32[] = "\xFF\xFE\x00\x00";
	std::string mark = form == kUTF8 ? std::string(kMark8, 3) : form == kUTF16 ? std::string(kMark16, 2) : form == kUTF32 ? std::string(kMark32, 4) : std::string();
	if (outText) {
		// The library's own mark starts a whole document.
		if (whole && !mark.empty() && bytes.compare(0, mark.size(), mark) == 0)
			bytes.erase(0, mark.size());
		outText->Clear();
		if (form == kUTF16)
			*outText = VString(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
		else if (form == kUTF32) {
			for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
				uint32_t c = uint8_t(bytes[i]) | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24;
				if (c < 0x10000)
					outText->AppendUniChar(UniChar(c));
				else {
					c -= 0x10000;
					outText->AppendUniChar(UniChar(0xD800 + (c >> 10)));
					outText->AppendUniChar(UniChar(0xDC00 + (c & 0x3FF)));
				}
			}
		} else
			outText->FromUTF8(bytes);
		return true;
	}
	if (outBytes) {
		*outBytes = whole ? std::move(bytes) : mark + bytes;
		// A whole document whose serializer wrote no mark still starts with one.
		if (whole && !mark.empty() && outBytes->compare(0, mark.size(), mark) != 0)
			outBytes->insert(0, mark);
	}
	return true;
}

bool ReadBagFromDomXML(VXmlPrefs& inPrefs, XMLDomNode inElement, VValueBag& ioBag)
{
	VString xml;
	VString encoding("UTF-16");
	return inPrefs.Serialize(false, inElement, &xml, &encoding, nullptr) && ioBag.LoadFromXML(xml) == VE_OK;
}

void WriteBagToDomXML(IXMLDomDocument* inDom, XMLDomNode inElement, const VValueBag& inBag)
{
	// The bag as an element of the same name, parsed, then its attributes and children moved
	// into the element.
	VString xml;
	inBag.DumpXML(xml, inDom->GetNodeName(inElement), false);
	if (!inDom->InsertFragment(inElement, nullptr, xml))
		return;
	XMLDomNode made = inDom->GetFirstChild(inElement);
	int32_t count = inDom->CountAttributes(made);
	for (int32_t i = 0; i < count; ++i) {
		XMLDomNode attribute = inDom->GetAttributeNode(made, i);
		bool identifier = false;
		inDom->SetNodeElementAttribute(inElement, inDom->GetNodeName(attribute), inDom->GetNodeValue(attribute), identifier);
	}
	while (XMLDomNode child = inDom->GetFirstChild(made))
		if (!inDom->InsertBefore(inElement, child, nullptr))
			break;
	if (inDom->RemoveChild(inElement, made))
		inDom->ReleaseNode(made);
}

} // namespace ulmo
