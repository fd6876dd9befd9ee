/*
 * Converts between paths and file URLs, and reads, edits and writes shortcut documents as an
 * ordered list of attributes. Read replaces the whole list and Write puts it out again, while file
 * lookups and changes go through GetFile and SetFile, which encode and decode the URLs.
 * FillRequest copies the result into an open request.
 */
#include "database/opening/DatabaseShortcut.h"

#include "database/opening/XMLBagFile.h"
#include "platform/base/VFile.h"
#include "platform/markup/VSaxWriter.h"
#include "platform/markup/VXMLElementTree.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace ulmo;

namespace {

constexpr const char* kRootName = kShortcutRootElement;

// Accepts both cases; -1 marks a character that is no hexadecimal digit, which ParseFileURL takes
// as a malformed URL.
int HexValue(char inDigit)
{
	if (inDigit >= '0' && inDigit <= '9')
		return inDigit - '0';
	inDigit = char(std::tolower(static_cast<unsigned char>(inDigit)));
	return inDigit >= 'a' && inDigit <= 'f' ? inDigit - 'a' + 10 : -1;
}

} // namespace

VString MakeFileURL(const VFilePath& inPath)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string url = "file://";
	// Works byte by byte, so a space (0x20) becomes "%20" and a multi-byte character becomes
	// several escapes. The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127.
	for (unsigned char c : inPath.GetNativePath()) {
		if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
			url += char(c);
		} else {
			url += '%';
			url += kHex[c >> 4];
			url += kHex[c & 15];
		}
	}
	return VString(url.c_str());
}

VFilePath ParseFileURL(const VString& inURL)
{
	std::string text = inURL.ToUTF8();
	const std::string scheme = "file://";
	if (text.compare(0, scheme.size(), scheme) == 0) {
		text.erase(0, scheme.size());
		// "file://localhost/path" names the same file as "file:///path".
		if (text.compare(0, 9, "localhost") == 0)
			text.erase(0, 9);
	}
	std::string path;
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] == '%') {
			// Both digits must be present: "%4" at the end is refused, while "%41" gives 4 * 16 +
			// 1 = 65, the letter A.
			if (i + 2 >= text.size())
				return VFilePath();
			int high = HexValue(text[i + 1]);
			int low = HexValue(text[i + 2]);
			if (high < 0 || low < 0)
				return VFilePath();
			path += char(high * 16 + low);
			i += 2;
		} else {
			path += text[i];
		}
	}
	// A NUL cannot be part of a path.
	if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
		return VFilePath();
	// The checks above run on the decoded text, so "%00" is caught too. Any host but "localhost"
	// leaves a text without a leading slash, which is refused there.
	return VFilePath(VString(path.c_str()));
}

bool VDatabaseShortcut::Read(const VFilePath& inFile)
{
	// Cleared before reading, so a failed Read leaves an empty shortcut and not the former one.
	fAttributes.clear();
	VXMLElement root;
	std::string text;
	if (!ReadUntrustedXMLText(inFile, text) || !ReadXMLElementTree(inFile, root, false) || !root.fName.EqualToUSASCIICString(kRootName))
		return false;
	fAttributes = root.fAttributes;
	return true;
}

bool VDatabaseShortcut::Write(const VFilePath& inFile) const
{
	VSaxWriter writer;
	writer.StartDocument();
	writer.StartElement(VString(kRootName));
	for (const auto& [name, value] : fAttributes)
		writer.AddAttribute(name, value);
	writer.EndDocument();
	VRefPtr<VFile> file(new VFile(inFile), false);
	return file->SetContentAsString(writer.GetText()) == VE_OK;
}

VFilePath VDatabaseShortcut::GetFile(const char* inName) const
{
	for (const auto& [name, value] : fAttributes) {
		if (name.EqualToUSASCIICString(inName))
			return ParseFileURL(value);
	}
	return VFilePath();
}

void VDatabaseShortcut::SetFile(const char* inName, const VFilePath& inPath)
{
	auto found = std::find_if(fAttributes.begin(), fAttributes.end(), [&](const auto& inAttribute) { return inAttribute.first.EqualToUSASCIICString(inName); });
	// Removing an attribute that is absent does nothing. Replacing one below keeps its place in
	// the list; a new one goes to the end.
	if (!inPath.IsValid()) {
		if (found != fAttributes.end())
			fAttributes.erase(found);
		return;
	}
	if (found != fAttributes.end())
		found->second = MakeFileURL(inPath);
	else
		fAttributes.emplace_back(VString(inName), MakeFileURL(inPath));
}

void VDatabaseShortcut::FillRequest(VApplicationOpenRequest& outRequest) const
{
	// The structure is set first because the data file and the tools flag both depend on it. Other
	// fields of the request are left as they were.
	outRequest.fStructure = GetStructureFile();
	outRequest.fData = outRequest.fStructure.IsValid() ? GetDataFile() : VFilePath();
	outRequest.fOpenTools = false;
	for (const auto& [name, value] : fAttributes) {
		if (name.EqualToUSASCIICString("open_tools"))
			outRequest.fOpenTools = outRequest.fStructure.IsValid() && value.EqualToUSASCIICString("true");
	}
}
