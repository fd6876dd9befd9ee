#include "forms/objects/WebAreaURL.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

using ulmo::VString;

namespace {

bool URLTextStartsWith(const std::string& inText, const char* inPrefix) { return inText.starts_with(inPrefix); }

void SlashesForward(std::string& ioText) { std::replace(ioText.begin(), ioText.end(), '\\', '/'); }

// What a URL cannot hold as it is, as %XX.
std::string PercentEncodeURLText(const std::string& inText)
{
	std::string out;
	for (unsigned char c : inText) {
		if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' || c == '|' || c == '^') {
			char escaped[4];
			std::snprintf(escaped, sizeof escaped, "%%%02X", c);
			out += escaped;
		} else {
			out += char(c);
		}
	}
	return out;
}

bool ConformsToURLSyntax(const std::string& inText)
{
	const size_t colon = inText.find(':');
	if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(inText[0])))
		return false;
	for (size_t i = 1; i < colon; ++i) {
		const unsigned char c = static_cast<unsigned char>(inText[i]);
		if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
			return false;
	}
	for (unsigned char c : inText)
		if (c <= 0x20 || c == 0x7F)
			return false;
	// A URL with an authority names a host, but for files.
	if (inText.compare(colon, 3, "://") == 0 && !URLTextStartsWith(inText, "file:")) {
		const size_t host = colon + 3;
		return host < inText.size() && inText[host] != '/' && inText[host] != '?' && inText[host] != '#';
	}
	return true;
}

} // namespace

bool NormalizeWebAreaURL(VString& ioText, bool inEncoded, bool inResolveFiles, bool inCheckRFC)
{
	std::string text = ioText.ToUTF8();
	auto done = [&](bool inAccepted) {
		ioText = VString(text.c_str());
		return inAccepted;
	};
	// A network path.
	if (URLTextStartsWith(text, "\\\\")) {
		SlashesForward(text);
		text = "file:" + (inEncoded ? PercentEncodeURLText(text) : text);
	}
	const bool www = URLTextStartsWith(text, "www.");
	const bool mail = URLTextStartsWith(text, "mail.");
	if (www && (text.size() < 7 || text.find('.', 5) == std::string::npos))
		return false;
	if (mail && (text.size() < 8 || text.find('.', 6) == std::string::npos))
		return false;
	if (www || mail)
		text.insert(0, "http://");

	bool hasScheme = false;
	size_t authority = std::string::npos;
	if (inResolveFiles || inCheckRFC) {
		authority = text.find("://");
		if (authority != std::string::npos) {
			hasScheme = true;
			if (text.find('/', authority + 3) == std::string::npos)
				text += '/';
		} else {
			hasScheme = URLTextStartsWith(text, "javascript:") || URLTextStartsWith(text, "data:") || URLTextStartsWith(text, "mailto:") || URLTextStartsWith(text, "about:");
		}
	}

	if (URLTextStartsWith(text, "file:")) {
		SlashesForward(text);
		if (text.size() < 10 || text[5] != '/' || text[6] != '/')
			return false;
		// A drive letter right after the two slashes.
		if (text[7] != '/' && text[8] == ':' && text[9] == '/')
			text.insert(7, "/");
	} else {
		std::error_code error;
		if (inResolveFiles && !hasScheme && !text.empty() && std::filesystem::is_regular_file(text, error)) {
			const std::string path = std::filesystem::absolute(text, error).lexically_normal().string();
			text = "file://" + (inEncoded ? PercentEncodeURLText(path) : path);
			return done(true);
		}
		if (authority == std::string::npos)
			return done(true);
	}
	return done(!inCheckRFC || ConformsToURLSyntax(text));
}
