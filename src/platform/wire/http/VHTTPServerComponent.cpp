/*
 * Supplies what the HTTP projects of a process share: the Date and Server texts put into answers,
 * the page cache, and the media type for a file extension. Extensions are looked up in a fixed
 * table, while the questions about a media type are answered from its text. Send in the project
 * reads the two texts for each answer, on I/O and worker threads alike, so the Server text is
 * copied under a lock.
 */
#include "platform/wire/http/VHTTPServerComponent.h"

#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "platform/wire/http/VHTTPServerProject.h"

#include <ctime>

namespace ulmo {

namespace {

struct MediaTypeRow {
	const char* fExtension;
	const char* fType;
	// Set by hand, apart from IsMIMETypeCompressible, which judges by the type's text. The two
	// agree for the present rows, and a new row should keep that so.
	bool fCompressible;
};

// Extensions are compared without their dot and without case.
constexpr MediaTypeRow kMediaTypes[] = {
	{ "html", "text/html", true },
	{ "htm", "text/html", true },
	{ "shtml", "text/html", true },
	{ "shtm", "text/html", true },
	{ "txt", "text/plain", true },
	{ "css", "text/css", true },
	{ "csv", "text/csv", true },
	{ "js", "application/javascript", true },
	{ "mjs", "application/javascript", true },
	{ "json", "application/json", true },
	{ "xml", "application/xml", true },
	{ "xsl", "application/xml", true },
	{ "svg", "image/svg+xml", true },
	{ "png", "image/png", false },
	{ "jpg", "image/jpeg", false },
	{ "jpeg", "image/jpeg", false },
	{ "gif", "image/gif", false },
	{ "ico", "image/x-icon", false },
	{ "webp", "image/webp", false },
	{ "pdf", "application/pdf", false },
	{ "zip", "application/zip", false },
	{ "gz", "application/gzip", false },
	{ "woff", "font/woff", false },
	{ "woff2", "font/woff2", false },
	{ "wasm", "application/wasm", false },
	{ "mp3", "audio/mpeg", false },
	{ "mp4", "video/mp4", false },
};

} // namespace

IHTTPServerComponent* GetHTTPServerComponent()
{
	// The language runs this initialiser once, even when several threads make the first call
	// together.
	static VHTTPServerComponent* component = new VHTTPServerComponent; // lives as long as the process
	return component;
}

VHTTPServerComponent::VHTTPServerComponent()
	: fCache(new VHTTPCacheManager, false)
	, fServerText("Qz Marrowin")
{}

IHTTPServerProject* VHTTPServerComponent::NewHTTPServerProject() { return new VHTTPServerProject(this); }

void VHTTPServerComponent::GetDateText(VString& outText) const { outText.FromUTF8(FormatHTTPDate(std::time(nullptr))); }

void VHTTPServerComponent::GetServerText(VString& outText) const
{
	std::lock_guard<std::mutex> lock(fLock);
	outText = fServerText;
}

// "Demo" with version "2.1" gives "Demo/2.1", with an empty version just "Demo". A refused text
// leaves the earlier one in place.
void VHTTPServerComponent::SetServerInformation(const VString& inName, const VString& inVersion)
{
	std::string text = inName.ToUTF8();
	if (!inVersion.IsEmpty())
		text += "/" + inVersion.ToUTF8();
	// The text goes into the Server field: nothing that could end it.
	if (!VHTTPHeader::IsValidValue(text))
		return;
	std::lock_guard<std::mutex> lock(fLock);
	fServerText.FromUTF8(text);
}

// ".HTML" and "html" find the same row. One leading dot is dropped, so "tar.gz" matches no row and
// gives the octet-stream type with both flags false.
void VHTTPServerComponent::GetMIMETypeFromExtension(const VString& inExtension, VString& outMediaType, bool* outCompressible, bool* outTagProcessed) const
{
	std::string extension = inExtension.ToUTF8();
	if (!extension.empty() && extension.front() == '.')
		extension.erase(0, 1);
	if (outCompressible)
		*outCompressible = false;
	if (outTagProcessed)
		*outTagProcessed = false;
	for (const MediaTypeRow& row : kMediaTypes) {
		if (EqualsNoCase(extension, row.fExtension)) {
			outMediaType = VString(row.fType);
			if (outCompressible)
				*outCompressible = row.fCompressible;
			if (outTagProcessed)
				*outTagProcessed = IsMIMETypeTagProcessed(outMediaType);
			return;
		}
	}
	outMediaType = VString("application/octet-stream");
}

bool VHTTPServerComponent::IsMIMETypeCompressible(const VString& inMediaType) const
{
	// The words are sought anywhere, so "image/svg+xml" passes by its suffix.
	std::string type = inMediaType.ToUTF8();
	if (BeginsWithNoCase(type, "text/") || FindNoCase(type, "json") != std::string::npos || FindNoCase(type, "javascript") != std::string::npos || FindNoCase(type, "xml") != std::string::npos)
		return true;
	return false;
}

// HTML is the one type whose bodies carry page tags.
bool VHTTPServerComponent::IsMIMETypeTagProcessed(const VString& inMediaType) const
{
	// "text/html ; charset=utf-8" is cut to "text/html " and then loses its trailing space.
	// Without a semicolon, find gives npos and substr keeps the whole text.
	std::string type = inMediaType.ToUTF8();
	type = type.substr(0, type.find(';'));
	while (!type.empty() && type.back() == ' ')
		type.pop_back();
	return EqualsNoCase(type, "text/html");
}

} // namespace ulmo
