/*
 * Looks up values in INI text and returns them as strings or 32-bit integers. An integer read goes
 * through the string read, which loads the file afresh on each call, scans it line by line and
 * falls back to the caller's default. No state is kept between calls, so an edit to the file shows
 * at the next read. A separate helper builds the path of a settings file in the user's preferences
 * folder.
 */
#include "platform/win/WinProfile.h"

#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"

#include <fstream>
#include <sstream>
#include <strings.h>

namespace ulmo {

namespace {

std::string Trim(const std::string& inText)
{
	size_t begin = inText.find_first_not_of(" \t\r\n");
	if (begin == std::string::npos)
		return std::string();
	size_t end = inText.find_last_not_of(" \t\r\n");
	return inText.substr(begin, end - begin + 1);
}

bool SameName(const std::string& inA, const char* inB)
{
	return strcasecmp(inA.c_str(), inB) == 0;
}

bool ReadWholeFile(const std::string& inFilePath, std::string& outText)
{
	std::ifstream file(inFilePath, std::ios::binary);
	if (!file)
		return false;
	std::ostringstream text;
	text << file.rdbuf();
	outText = text.str();
	return true;
}

} // namespace

// outValue is written only on a match. A section that appears twice is searched in both places,
// since another header only clears the flag until a matching one comes.
bool FindProfileValue(const std::string& inText, const char* inSection, const char* inKey, std::string& outValue)
{
	std::istringstream lines(inText);
	std::string line;
	bool inSectionWanted = false;
	bool first = true;
	while (std::getline(lines, line)) {
		// A byte order mark left in place would hide a '[' that opens the first line.
		if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
			line.erase(0, 3);
		first = false;
		std::string trimmed = Trim(line);
		if (trimmed.empty() || trimmed[0] == ';')
			continue;
		if (trimmed[0] == '[') {
			size_t close = trimmed.find(']');
			inSectionWanted = close != std::string::npos && SameName(Trim(trimmed.substr(1, close - 1)), inSection);
			continue;
		}
		if (!inSectionWanted)
			continue;
		// The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
		size_t equal = trimmed.find('=');
		if (equal == std::string::npos || !SameName(Trim(trimmed.substr(0, equal)), inKey))
			continue;
		outValue = Trim(trimmed.substr(equal + 1));
		return true;
	}
	return false;
}

sLONG ParseProfileInt(const std::string& inValue)
{
	size_t i = 0;
	while (i < inValue.size() && (inValue[i] == ' ' || inValue[i] == '\t'))
		++i;
	bool negative = false;
	if (i < inValue.size() && (inValue[i] == '-' || inValue[i] == '+'))
		negative = inValue[i++] == '-';
	uLONG value = 0; // wraps on overflow, as the 32-bit result of the original reader does
	for (; i < inValue.size() && inValue[i] >= '0' && inValue[i] <= '9'; ++i)
		value = value * 10 + uLONG(inValue[i] - '0');
	// Negating as unsigned lets "-2147483648" through without signed overflow.
	return negative ? sLONG(0u - value) : sLONG(value);
}

bool GetPrivateProfileString(const char* inSection, const char* inKey, const std::string& inDefault, std::string& outValue, const std::string& inFilePath)
{
	std::string text;
	if (ReadWholeFile(inFilePath, text) && FindProfileValue(text, inSection, inKey, outValue))
		return true;
	outValue = inDefault;
	return false;
}

sLONG GetPrivateProfileInt(const char* inSection, const char* inKey, sLONG inDefault, const std::string& inFilePath)
{
	std::string value;
	if (!GetPrivateProfileString(inSection, inKey, std::string(), value, inFilePath))
		return inDefault;
	// A key present with an empty value gives 0 here, not inDefault.
	return ParseProfileInt(value);
}

std::string GetUserSettingsFilePath(const char* inName)
{
	VProcess* process = VProcess::Get();
	if (!process)
		return std::string();
	VRefPtr<VFolder> folder(process->RetainProductSystemFolder(eFK_UserPreferences, false), false);
	if (!folder)
		return std::string();
	return folder->GetPath().GetPath().ToUTF8() + inName;
}

} // namespace ulmo
