// The styled documents written as text, HTML and MHTML.

#include "document/VQuillonComponent.h"

#include "platform/scribe/VDocHTMLParserSerializer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace ulmo;

namespace {

// Both quote marks are escaped too, so the result fits attribute values as well as text. Going
// byte by byte keeps UTF-8 whole, since no byte of a multi-byte character is ASCII.
void AppendEscaped(std::string& ioOut, std::string_view inUTF8)
{
	for (const char c : inUTF8) {
		switch (c) {
		case '&':
			ioOut += "&amp;";
			break;
		case '<':
			ioOut += "&lt;";
			break;
		case '>':
			ioOut += "&gt;";
			break;
		case '"':
			ioOut += "&quot;";
			break;
		case '\'':
			ioOut += "&#39;";
			break;
		default:
			ioOut += c;
			break;
		}
	}
}

// A link target written as an anchor: http, https and mailto only (no script URLs).
bool IsSafeLink(const VString& inURL)
{
	std::string url = inURL.ToUTF8();
	url.erase(url.begin(), std::find_if(url.begin(), url.end(), [](unsigned char c) { return c > ' '; }));
	std::string scheme = url.substr(0, url.find(':'));
	std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return url.find(':') != std::string::npos && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

// Bytes as base64 in lines of 76 characters, each line ended by CR LF.
void AppendBase64Lines(std::string& ioOut, const void* inBytes, size_t inCount)
{
	VString encoded;
	encoded.EncodeBase64(inBytes, inCount);
	const std::string base64 = encoded.ToUTF8();
	// An 80-character encoding gives lines of 76 and 4; an empty one gives no line.
	for (size_t at = 0; at < base64.size(); at += 76)
		ioOut += base64.substr(at, 76) + "\r\n";
}

// A path for a URL: what is not unreserved or "/" percent-encoded.
std::string EncodeURLPath(std::string_view inPath)
{
	std::string out;
	for (const char c : inPath) {
		// isalnum is undefined for negative values, so a char above 127 must become unsigned
		// first. A space becomes %20.
		const auto byte = static_cast<unsigned char>(c);
		if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
			out += c;
		} else {
			char escaped[4];
			std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
			out += escaped;
		}
	}
	return out;
}

// The document's picture as an img of its file under the prefix.
void AppendImage(std::string& ioOut, const VDocText& inDocument, const VString& inID, const std::string& inImagePrefix)
{
	const VDocImage* image = inDocument.GetImage(inID);
	// An unknown ID writes nothing, so an anchored picture's paragraph stays empty.
	if (!image)
		return;
	ioOut += "<img src=\"";
	AppendEscaped(ioOut, EncodeURLPath(inImagePrefix + VQuillonComponent::ImageFileName(inID, *image)));
	ioOut += "\" alt=\"";
	AppendEscaped(ioOut, image->fAltText.ToUTF8());
	ioOut += "\">";
}

// One paragraph's runs as HTML.
void AppendParagraphHTML(std::string& ioOut, const VDocParagraph& inParagraph, const VDocText& inDocument, const std::string& inImagePrefix)
{
	const std::u16string_view text = inParagraph.GetText().View();
	// Breaks within a paragraph start the next page or column where the page is printed.
	auto appendText = [&](size_t inFrom, size_t inTo) {
		for (size_t at = inFrom; at < inTo;) {
			// With no break left, find_first_of gives npos, which the minimum turns into inTo,
			// ending the loop. With a break at 4 in a stretch from 0 to 10, characters 0 to 3 are
			// written, then the br, then 5 to 9.
			const size_t next = std::min(inTo, size_t(text.find_first_of(u"\f\v\x1C", at)));
			if (next > at)
				AppendEscaped(ioOut, VString(text.substr(at, next - at)).ToUTF8());
			if (next < inTo)
				ioOut += text[next] == kDocColumnBreak ? "<br style=\"break-after:column\">" : "<br style=\"break-after:page\">";
			at = next + 1;
		}
	};
	size_t at = 0;
	std::shared_ptr<const VSpanTextRef> lastRef;
	// Text outside the runs is written plain: with one run from 2 to 5 in a text of 10, 0 to 2
	// comes first, then the run, then 5 to 10 after the loop. This needs runs in text order that
	// do not overlap.
	for (const VDocStyleRun& run : inParagraph.GetRuns()) {
		appendText(at, size_t(run.fStart));
		at = size_t(run.fEnd);
		const VSpanTextRef* reference = run.fStyle.fSpanRef.get();
		// The same shared reference can span several runs; it takes the style of the first. The
		// position has already moved past this run, so its characters are not written as plain
		// text later.
		if (reference && run.fStyle.fSpanRef == lastRef)
			continue; // a reference is written once
		lastRef = run.fStyle.fSpanRef;
		if (reference && reference->GetKind() == kSpanTextRef_Image) {
			AppendImage(ioOut, inDocument, reference->GetReference(), inImagePrefix);
			continue;
		}
		const std::string css = VDocHTMLParserSerializer::StyleToCSS(run.fStyle).ToUTF8();
		// A link that fails the test keeps its text and style and loses only the anchor.
		const bool link = reference && reference->GetKind() == kSpanTextRef_URL && IsSafeLink(reference->GetReference());
		if (link) {
			ioOut += "<a href=\"";
			AppendEscaped(ioOut, reference->GetReference().ToUTF8());
			ioOut += "\">";
		}
		if (!css.empty()) {
			ioOut += "<span style=\"";
			AppendEscaped(ioOut, css);
			ioOut += "\">";
		}
		if (reference)
			AppendEscaped(ioOut, reference->GetValue().ToUTF8());
		else
			appendText(size_t(run.fStart), size_t(run.fEnd));
		if (!css.empty())
			ioOut += "</span>";
		if (link)
			ioOut += "</a>";
	}
	appendText(at, text.size());
}

} // namespace

VString VQuillonDocumentObject::ExportToText() const
{
	return GetDocument().GetText(0, -1);
}

std::string VQuillonComponent::ImageFileName(const VString& inID, const VDocImage& inImage)
{
	// Without a slash, npos + 1 wraps to 0 and the whole type is taken. The filter below turns
	// "svg+xml" into "svgxml", and an empty result becomes "img". The page and the picture files
	// both take their names from here, so they must keep agreeing.
	std::string extension = inImage.fMIMEType.substr(inImage.fMIMEType.find('/') + 1);
	if (extension == "jpeg")
		extension = "jpg";
	std::erase_if(extension, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
	return inID.ToUTF8() + "." + (extension.empty() ? "img" : extension);
}

std::string VQuillonComponent::ExportToHTML(const VDocText& inDocument, const std::string& inImagePrefix)
{
	std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title></head><body>\n";
	// Pictures anchored to the page first, then paragraphs and tables in text order.
	for (const VString& id : inDocument.GetAnchoredImages()) {
		out += "<p>";
		AppendImage(out, inDocument, id, inImagePrefix);
		out += "</p>\n";
	}
	const std::vector<std::pair<sLONG, sLONG>> paragraphs = inDocument.GetParagraphRanges();
	const std::vector<VDocTableInfo> tables = inDocument.GetTables();
	auto paragraph = paragraphs.begin();
	auto table = tables.begin();
	while (paragraph != paragraphs.end() || table != tables.end()) {
		// Merges the two lists by start, which both must be sorted by. A paragraph goes first when
		// it starts at or before the table, except an empty one at the table's own start: with a
		// table at 5, a paragraph from 5 to 9 precedes it, while one from 5 to 5 follows it.
		if (table == tables.end() || (paragraph != paragraphs.end() && paragraph->first <= table->fStart && !(paragraph->first == paragraph->second && paragraph->first == table->fStart))) {
			out += "<p>";
			// The fragment supplies the text and runs, the whole document the pictures they name.
			AppendParagraphHTML(out, inDocument.CreateFragment(paragraph->first, paragraph->second), inDocument, inImagePrefix);
			out += "</p>\n";
			++paragraph;
			continue;
		}
		out += "<table>\n";
		for (const auto& row : table->fRows) {
			out += "<tr>";
			for (const auto& [start, end] : row) {
				out += "<td>";
				AppendParagraphHTML(out, inDocument.CreateFragment(start, end), inDocument, inImagePrefix);
				out += "</td>";
			}
			out += "</tr>\n";
		}
		out += "</table>\n";
		++table;
	}
	out += "</body></html>\n";
	return out;
}

std::string VQuillonComponent::ExportToMHTML(const VDocText& inDocument)
{
	// Without a prefix, an img names its picture by the bare encoded file name, which matches the
	// Content-Location of the picture's part below.
	const std::string page = ExportToHTML(inDocument, std::string());
	// Base64 has no hyphen, so the boundary cannot turn up inside a part's body; another transfer
	// encoding would lose that guarantee.
	const std::string boundary = "----=_qz_styled_document_part";
	std::string out = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"" + boundary + "\"; type=\"text/html\"\r\n\r\n";
	out += "--" + boundary + "\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\nContent-Location: document.html\r\n\r\n";
	AppendBase64Lines(out, page.data(), page.size());
	for (const auto& [id, image] : inDocument.GetImages()) {
		out += "--" + boundary + "\r\nContent-Type: " + image.fMIMEType + "\r\nContent-Transfer-Encoding: base64\r\nContent-Location: "
			+ EncodeURLPath(ImageFileName(VString(std::u16string_view(id)), image)) + "\r\n\r\n";
		AppendBase64Lines(out, image.fBytes->data(), image.fBytes->size());
	}
	out += "--" + boundary + "--\r\n";
	return out;
}

bool ReplaceFileContent(const std::filesystem::path& inPath, std::string_view inBytes)
{
	// The temporary file lies in the target's folder so that the rename stays within one file
	// system. Until that rename the target keeps its old content, and the process ID keeps two
	// processes off the same temporary file.
	std::filesystem::path temporary = inPath;
	temporary += ".tmp-" + std::to_string(::getpid());
	{
		std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
		file.write(inBytes.data(), std::streamsize(inBytes.size()));
		file.close();
		// Tested after close, which flushes the buffer, so a late write failure such as a full
		// disk is caught along with a failed open.
		if (!file) {
			std::error_code ignored;
			std::filesystem::remove(temporary, ignored);
			return false;
		}
	}
	std::error_code renamed;
	std::filesystem::rename(temporary, inPath, renamed);
	if (renamed) {
		std::error_code ignored;
		std::filesystem::remove(temporary, ignored);
		return false;
	}
	return true;
}


bool VQuillonDocumentObject::ExportToFile(const std::filesystem::path& inPath, uLONG inFlags) const
{
	const VDocText& document = GetDocument();
	// MHTML wins when both flags are set; with neither, nothing is written.
	if (inFlags & kQuillonExportMHTML)
		return ReplaceFileContent(inPath, VQuillonComponent::ExportToMHTML(document));
	if (!(inFlags & kQuillonExportHTML))
		return false;
	// The page's pictures go in a folder beside it, "NAME_files", which the page names.
	const std::string imageFolder = inPath.stem().string() + "_files";
	// Pictures are written before the page, so a failure here leaves the page's file untouched.
	// For "report.html" they go in "report_files", and the page gets the prefix "report_files/".
	if (!document.GetImages().empty()) {
		std::error_code made;
		std::filesystem::create_directories(inPath.parent_path() / imageFolder, made);
		if (made)
			return false;
		for (const auto& [id, image] : document.GetImages()) {
			const std::string_view bytes(reinterpret_cast<const char*>(image.fBytes->data()), image.fBytes->size());
			if (!ReplaceFileContent(inPath.parent_path() / imageFolder / VQuillonComponent::ImageFileName(VString(std::u16string_view(id)), image), bytes))
				return false;
		}
	}
	return ReplaceFileContent(inPath, VQuillonComponent::ExportToHTML(document, imageFolder + "/"));
}
