#include "database/opening/XMLBagFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace fs = std::filesystem;

VValueBag* ReadXMLBagFile(const VFile& inFile, const VString& inRootElementName)
{
	VString text;
	if (!inFile.Exists() || inFile.GetContentAsString(text, VTC_UTF_8, eCRM_NONE) != VE_OK)
		return nullptr;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	if (bag->LoadFromXML(text, inRootElementName, &message) != VE_OK)
		return nullptr;
	return bag.Forget();
}

bool IsAcceptableUntrustedXML(const std::string& inUTF8)
{
	return inUTF8.size() <= kMaxUntrustedXMLFileSize && inUTF8.find("<!DOCTYPE") == std::string::npos && inUTF8.find("<!ENTITY") == std::string::npos;
}

bool ReadUntrustedXMLText(const VFilePath& inFile, std::string& outUTF8)
{
	outUTF8.clear();
	std::error_code ec;
	const std::string path = inFile.GetNativePath();
	if (!inFile.IsFile() || !fs::is_regular_file(path, ec))
		return false;
	uintmax_t size = fs::file_size(path, ec);
	if (ec || size > kMaxUntrustedXMLFileSize)
		return false;
	std::ifstream in(path, std::ios::binary);
	// Read one byte past the bound: a file that grew since is refused too.
	std::string text;
	text.resize(kMaxUntrustedXMLFileSize + 1);
	in.read(text.data(), std::streamsize(text.size()));
	text.resize(size_t(in.gcount()));
	if (!IsAcceptableUntrustedXML(text))
		return false;
	outUTF8 = std::move(text);
	return true;
}

VValueBag* ReadUntrustedXMLBagFile(const VFile& inFile, const VString& inRootElementName)
{
	std::string text;
	if (!ReadUntrustedXMLText(inFile.GetPath(), text))
		return nullptr;
	return ParseUntrustedXMLBag(text, inRootElementName);
}

VValueBag* ParseUntrustedXMLBag(const std::string& inUTF8, const VString& inRootElementName)
{
	if (!IsAcceptableUntrustedXML(inUTF8))
		return nullptr;
	VString xml;
	xml.FromUTF8(inUTF8);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	if (bag->LoadFromXML(xml, inRootElementName, &message) != VE_OK)
		return nullptr;
	return bag.Forget();
}

std::string MakeXMLBagText(const VValueBag& inBag, const VString& inRootElementName)
{
	VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
	inBag.DumpXML(xml, inRootElementName, true);
	return xml.ToUTF8();
}

bool WriteXMLBagFile(const VFilePath& inFile, const VValueBag& inBag, const VString& inRootElementName)
{
	VString text;
	text.FromUTF8(MakeXMLBagText(inBag, inRootElementName));
	VRefPtr<VFile> file(new VFile(inFile), false);
	return file->SetContentAsString(text, VTC_UTF_8, eCRM_NONE) == VE_OK;
}
