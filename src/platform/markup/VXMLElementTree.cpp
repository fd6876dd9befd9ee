#include "platform/markup/VXMLElementTree.h"

#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VXMLParsers.h"

#include <unicode/ustring.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ulmo {

namespace {

constexpr sLONG kMaxDepth = 256;

// The tree the module's DOM reader makes: a node of text is a run of character data between
// child elements, comments, processing instructions and CDATA sections (each its own node).
class TreeBuilder final : public IPlainXMLHandler {
public:
	TreeBuilder(bool inNamespaces, sLONG inMaxDepth, VXMLElement& outRoot)
		: fNamespaces(inNamespaces)
		, fMaxDepth(inMaxDepth)
		, fRoot(outRoot)
	{}

	bool StartElement(std::u16string_view inName, const std::vector<VPlainXMLAttribute>& inAttributes, size_t inDepth) override
	{
		// Prefixed names need namespace processing: left to the module.
		if (fNamespaces && inName.find(u':') != std::u16string_view::npos)
			return false;
		if (sLONG(inDepth) > fMaxDepth)
			return false;
		VXMLElement* element = &fRoot;
		if (!fOpen.empty()) {
			Open& parent = fOpen.back();
			NewNode(parent);
			parent.element->fChildren.emplace_back();
			// Siblings are added only once this one is closed: the pointer stays valid.
			element = &parent.element->fChildren.back();
		}
		element->fName = VString(inName);
		for (const VPlainXMLAttribute& attribute : inAttributes) {
			// The module lists namespace declarations apart from the other attributes.
			if (fNamespaces && (attribute.fName.find(u':') != std::u16string_view::npos || attribute.fName == u"xmlns"))
				return false;
			element->fAttributes.emplace_back(VString(attribute.fName), VString(attribute.fValue));
		}
		fOpen.push_back({ element });
		return true;
	}
	void Characters(std::u16string_view inText) override
	{
		Open& open = fOpen.back();
		if (!open.inText) {
			open.firstIsText = open.nodes == 0;
			if (open.firstIsText)
				open.element->fFirstChildIsText = true;
			++open.nodes;
			open.inText = true;
		}
		open.element->fText.AppendUniChars(inText.data(), VIndex(inText.size()));
		if (open.firstIsText)
			open.element->fFirstText.AppendUniChars(inText.data(), VIndex(inText.size()));
	}
	bool CDataSection(std::u16string_view inText) override
	{
		// Whether an empty section makes a node is the module's own business.
		if (inText.empty())
			return false;
		Open& open = fOpen.back();
		if (open.nodes == 0) {
			open.element->fFirstChildIsText = true;
			open.element->fFirstText = VString(inText);
		}
		NewNode(open);
		open.element->fText.AppendUniChars(inText.data(), VIndex(inText.size()));
		return true;
	}
	void Boundary() override { NewNode(fOpen.back()); }
	void EndElement() override { fOpen.pop_back(); }

private:
	struct Open {
		VXMLElement* element;
		size_t nodes = 0; // child nodes so far
		bool inText = false; // the last node is text that goes on
		bool firstIsText = false; // and it is the first node
	};
	static void NewNode(Open& ioOpen)
	{
		ioOpen.inText = false;
		ioOpen.firstIsText = false;
		++ioOpen.nodes;
	}

	bool fNamespaces;
	sLONG fMaxDepth;
	VXMLElement& fRoot;
	std::vector<Open> fOpen;
};

} // namespace

bool ReadPlainXMLElementTree(const std::string& inPath, bool inNamespaces, sLONG inMaxDepth, VXMLElement& outRoot)
{
	outRoot = VXMLElement();
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	std::ostringstream content;
	content << in.rdbuf();
	const std::string bytes = content.str();
	// Bytes that are not UTF-8 are the module's: it follows the encoding they declare.
	UErrorCode status = U_ZERO_ERROR;
	int32_t length = 0;
	u_strFromUTF8(nullptr, 0, &length, bytes.data(), int32_t(bytes.size()), &status);
	if (bytes.size() > size_t(INT32_MAX) || (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR))
		return false;
	VString text;
	text.FromUTF8(bytes.data(), VSize(bytes.size()));
	TreeBuilder builder(inNamespaces, inMaxDepth, outRoot);
	if (ScanPlainXML(text, builder, true))
		return true;
	outRoot = VXMLElement();
	return false;
}

bool VXMLElement::GetAttribute(const char* inName, VString& outValue) const
{
	for (const auto& [name, value] : fAttributes) {
		if (name.EqualToUSASCIICString(inName)) {
			outValue = value;
			return true;
		}
	}
	outValue.Clear();
	return false;
}

bool ReadXMLElementTree(const VFilePath& inFile, VXMLElement& outRoot, bool inNamespaces, VString* outMessage)
{
	if (ReadPlainXMLElementTree(inFile.GetNativePath(), inNamespaces, kMaxDepth, outRoot))
		return true;
	// Optional files are looked for at every start: one that is not there loads no parser.
	std::error_code ec;
	if (!std::filesystem::is_regular_file(inFile.GetNativePath(), ec)) {
		if (outMessage)
			*outMessage = VString("the file does not exist or is not a file");
		return false;
	}
	VString message;
	IXMLParsers* parsers = GetXMLParsers(&message);
	bool read = parsers && parsers->ReadElementTree(inFile.GetNativePath(), inNamespaces, kMaxDepth, outRoot, message);
	if (!read && outMessage)
		*outMessage = message;
	return read;
}

} // namespace ulmo
