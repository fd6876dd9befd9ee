/*
 * Loads a whole file into the DOM store, writes it back when its bytes differ, and reads or edits
 * the string entries of a property list held in such a store. Save compares the serialized bytes
 * with those of the file, so an unchanged store leaves the file alone. The plist functions rest on
 * FindPlistKey, which pairs a key with the element that follows it. The long and boolean forms
 * only convert text around the string forms.
 */
#include "platform/markup/VXmlPrefsFile.h"

#include "platform/base/VMemoryBuffer.h"

namespace ulmo {

VXmlPrefsFile::VXmlPrefsFile(VFile* inFile, const char* inNamespaceURI)
	: fFile(inFile)
{
	if (inNamespaceURI)
		SetNamespaceURI(inNamespaceURI);
}

bool VXmlPrefsFile::Load(bool inDTD)
{
	if (!fFile)
		return false;
	// A missing file still replaces what the store held: parsing null text leaves it empty.
	if (!fFile->Exists()) {
		(void)ParseText(nullptr, inDTD);
		return true;
	}
	VMemoryBuffer<> content;
	// A file that exists but cannot be read answers false before any parsing, so the store keeps
	// what it held.
	if (fFile->GetContent(content) != VE_OK)
		return false;
	return ParseBuffer(content.GetDataPtr(), size_t(content.GetDataSize()), inDTD);
}

VError VXmlPrefsFile::Save()
{
	if (!fFile)
		return VE_INVALID_PARAMETER;
	if (!Serialize(true, nullptr, nullptr, nullptr) || !GetDocument())
		Clear();
	const std::string& text = GetOutput();
	if (text.empty())
		return fFile->Exists() ? fFile->Delete() : VE_OK;
	if (fFile->Exists()) {
		sLONG8 size = -1;
		VMemoryBuffer<> content;
		// The sizes are compared first, so the file is read only when its content could be equal.
		if (fFile->GetSize(&size) == VE_OK && size == sLONG8(text.size()) && fFile->GetContent(content) == VE_OK && content.GetDataSize() == text.size()
			&& std::equal(text.begin(), text.end(), static_cast<const char*>(content.GetDataPtr())))
			return VE_OK;
	}
	return fFile->SetContent(text.data(), VSize(text.size()));
}

// --- Property lists

bool FindPlistKey(VXmlPrefs& inPrefs, const VString& inKey, XMLDomNode* outKey, XMLDomNode* outString, XMLDomNode* outDict)
{
	XMLDomNode key = nullptr, value = nullptr, firstDict = nullptr;
	IXMLDomDocument* dom = inPrefs.GetDocument();
	XMLDomNode root = dom ? dom->GetDocumentElement() : nullptr;
	auto isElement = [&](XMLDomNode inNode, const char* inName) { return dom->GetNodeType(inNode) == kXMLElementNode && inPrefs.GetNodeName(inNode, false) == VString(inName); };
	if (root && isElement(root, "plist")) {
		for (XMLDomNode dict = dom->GetFirstChild(root); dict && !value; dict = dom->GetNextSibling(dict)) {
			if (!isElement(dict, "dict") || !dom->GetFirstChild(dict))
				continue;
			if (!firstDict)
				firstDict = dict;
			// The key's value is the element right after it.
			for (XMLDomNode child = dom->GetFirstChild(dict); child && !value; child = dom->GetNextSibling(child)) {
				if (dom->GetNodeType(child) != kXMLElementNode)
					continue;
				if (key) {
					// A key whose next element is not a string is dropped, and the search goes on
					// after that element.
					if (inPrefs.GetNodeName(child, false) == VString("string"))
						value = child;
					else
						key = nullptr;
				} else if (isElement(child, "key")) {
					// Only the first child is compared; an empty key element has none and matches
					// nothing, not even an empty inKey.
					XMLDomNode text = dom->GetFirstChild(child);
					if (text && dom->GetNodeValue(text) == inKey)
						key = child;
				}
			}
		}
	}
	if (outKey)
		*outKey = value ? key : nullptr;
	if (outString)
		*outString = value;
	if (outDict)
		*outDict = firstDict;
	return key && value;
}

bool GetPlistString(VXmlPrefs& inPrefs, const VString& inKey, VString& outValue)
{
	XMLDomNode value = nullptr;
	if (!FindPlistKey(inPrefs, inKey, nullptr, &value, nullptr))
		return false;
	IXMLDomDocument* dom = inPrefs.GetDocument();
	XMLDomNode text = dom->GetFirstChild(value);
	// A string element without text gives an empty value and true, which tells it from a missing
	// key.
	outValue = text ? dom->GetNodeValue(text) : VString();
	return true;
}

bool GetPlistLong(VXmlPrefs& inPrefs, const VString& inKey, sLONG& outValue)
{
	VString text;
	if (!GetPlistString(inPrefs, inKey, text))
		return false;
	outValue = text.GetLong();
	return true;
}

bool GetPlistBoolean(VXmlPrefs& inPrefs, const VString& inKey, bool& outValue)
{
	VString text;
	if (!GetPlistString(inPrefs, inKey, text)) {
		// Unlike GetPlistLong, which leaves its output alone, a missing key sets the output to
		// false here.
		outValue = false;
		return false;
	}
	outValue = text.GetBoolean();
	return true;
}

void SetPlistString(VXmlPrefs& inPrefs, const VString& inKey, const VString& inValue)
{
	XMLDomNode value = nullptr, dict = nullptr;
	if (FindPlistKey(inPrefs, inKey, nullptr, &value, &dict)) {
		(void)inPrefs.SetElementText(value, inValue);
		return;
	}
	if (!dict) {
		// An empty dict has no children, which the search skips: the key goes into the one made.
		(void)inPrefs.SetString("/plist/dict", VString());
		(void)FindPlistKey(inPrefs, inKey, nullptr, nullptr, &dict);
		// The second search still finds no dict while the new one is empty, so it is taken by its
		// path.
		if (!dict)
			dict = inPrefs.GetElement(nullptr, "/plist/dict", false, false);
	}
	IXMLDomDocument* dom = inPrefs.GetDocument();
	if (!dict || !dom)
		return;
	// The key is appended before its string, since FindPlistKey takes the element after a key as
	// its value.
	for (const auto& [name, text] : { std::pair<const char*, const VString*>("key", &inKey), std::pair<const char*, const VString*>("string", &inValue) }) {
		XMLDomNode element = dom->CreateElement(dict, VString(name));
		if (!element || !dom->InsertBefore(dict, element, nullptr)) {
			dom->ReleaseNode(element);
			return;
		}
		(void)inPrefs.SetElementText(element, *text);
	}
}

void SetPlistLong(VXmlPrefs& inPrefs, const VString& inKey, sLONG inValue)
{
	VString text;
	text.FromLong(inValue);
	SetPlistString(inPrefs, inKey, text);
}

void SetPlistBoolean(VXmlPrefs& inPrefs, const VString& inKey, bool inValue)
{
	VString text;
	text.FromBoolean(inValue);
	SetPlistString(inPrefs, inKey, text);
}

} // namespace ulmo
