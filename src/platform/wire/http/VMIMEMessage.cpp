/*
 * Splits an HTTP form body into parts that keep their order in the body. Load picks one of two
 * parsers by the media type, and both append VMIMEMessagePart objects to fParts. Names and file
 * names are turned into VString text, while a part's data stays as bytes, with any charset noted
 * beside it and not applied.
 */
#include "platform/wire/http/VMIMEMessage.h"

#include "platform/base/VTextConverters.h"
#include "platform/wire/http/VHTTPHeader.h"

namespace ulmo {

namespace {

VString MIMEText(std::string_view inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

} // namespace

bool VMIMEMessage::Load(std::string_view inContentType, std::string_view inBody)
{
	// Cleared before the type is looked at, so that loading again shows no part of the former
	// body.
	fParts.clear();
	fMultipart = false;
	std::string_view type = TrimSpaces(inContentType.substr(0, inContentType.find(';')));
	if (EqualsNoCase(type, "multipart/form-data")) {
		std::string boundary;
		if (!GetHeaderParameter(inContentType, "boundary", boundary) || boundary.empty() || boundary.size() > 200)
			return false;
		fMultipart = true;
		// LoadMultipart appends parts as it goes: a body cut in its third part has already left
		// two in fParts.
		if (!LoadMultipart(boundary, inBody)) {
			fParts.clear();
			return false;
		}
		return true;
	}
	if (EqualsNoCase(type, "application/x-www-form-urlencoded"))
		return LoadURLEncoded(inBody);
	return true;
}

bool VMIMEMessage::LoadURLEncoded(std::string_view inBody)
{
	size_t start = 0;
	// A start past the size ends the loop: "a=1&b=2" has 7 bytes, and its last pair sets start to
	// 8. An empty body gives one empty pair, which is skipped.
	while (start <= inBody.size()) {
		size_t end = inBody.find('&', start);
		std::string_view pair = inBody.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
		start = end == std::string_view::npos ? inBody.size() + 1 : end + 1;
		if (pair.empty())
			continue;
		// Split before decoding, at the first "=" only: "a=b=c" gives the value "b=c", and an
		// encoded "%3D" stays in its name.
		size_t equal = pair.find('=');
		std::string name, value;
		if (!DecodeURLComponent(pair.substr(0, equal), name, true) || (equal != std::string_view::npos && !DecodeURLComponent(pair.substr(equal + 1), value, true)))
			return false;
		VRefPtr<VMIMEMessagePart> part(new VMIMEMessagePart, false);
		part->fName = MIMEText(name);
		part->fMediaType = VString("text/plain");
		part->fCharSet = VTC_UTF_8;
		part->fData = std::move(value);
		fParts.push_back(part);
	}
	return true;
}

bool VMIMEMessage::LoadMultipart(std::string_view inBoundary, std::string_view inBody)
{
	const std::string delimiter = "--" + std::string(inBoundary);
	size_t pos = inBody.find(delimiter);
	if (pos == std::string_view::npos)
		return false;
	pos += delimiter.size();
	for (;;) {
		// After a delimiter: "--" closes the body, else a line end opens a part.
		if (inBody.substr(pos, 2) == "--")
			return true;
		size_t lineEnd = inBody.find("\r\n", pos);
		if (lineEnd == std::string_view::npos)
			return false;
		size_t headEnd = inBody.find("\r\n\r\n", lineEnd);
		size_t headStart = lineEnd + 2;
		std::string_view head;
		size_t dataStart = 0;
		// Tested first because headEnd equals lineEnd here, and headEnd - headStart would wrap
		// below zero.
		if (inBody.substr(headStart, 2) == "\r\n") {
			dataStart = headStart + 2; // a part without header fields
		} else {
			if (headEnd == std::string_view::npos)
				return false;
			head = inBody.substr(headStart, headEnd - headStart);
			dataStart = headEnd + 4;
		}
		// The line end before a delimiter belongs to the delimiter: "hi\r\n--" and the boundary
		// give two bytes of data.
		size_t next = inBody.find("\r\n" + delimiter, dataStart);
		if (next == std::string_view::npos)
			return false;
		VHTTPHeader fields;
		if (!fields.FromString(head))
			return false;
		VRefPtr<VMIMEMessagePart> part(new VMIMEMessagePart, false);
		std::string disposition, type, value;
		if (fields.GetHeaderValue("Content-Disposition", disposition)) {
			if (GetHeaderParameter(disposition, "name", value))
				part->fName = MIMEText(value);
			if (GetHeaderParameter(disposition, "filename", value))
				part->fFileName = MIMEText(value);
		}
		if (fields.GetHeaderValue("Content-Type", type)) {
			part->fMediaType = MIMEText(TrimSpaces(std::string_view(type).substr(0, type.find(';'))));
			if (GetHeaderParameter(type, "charset", value))
				part->fCharSet = VTextConverters::GetCharSetFromName(MIMEText(value));
		} else {
			part->fMediaType = VString("text/plain"); // the default of a form field
		}
		part->fData.assign(inBody.substr(dataStart, next - dataStart));
		fParts.push_back(part);
		pos = next + 2 + delimiter.size();
	}
}

} // namespace ulmo
