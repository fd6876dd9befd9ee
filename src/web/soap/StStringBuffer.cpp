#include "web/soap/StStringBuffer.h"

#include "platform/base/VTime.h"

#include <cstring>
#include <new>
#include <vector>

using namespace ulmo;

VString StStringBuffer::ToVString() const
{
	VString text;
	if (!fBytes.empty())
		text.FromBlock(fBytes.data(), fBytes.size(), fCharSet);
	return text;
}

void StStringBuffer::AppendBytes(const void* inBytes, size_t inLength)
{
	if (!inBytes || inLength == 0)
		return;
	// A growth that fails drops this piece only.
	try {
		fBytes.append(static_cast<const char*>(inBytes), inLength);
	} catch (const std::bad_alloc&) {
	}
}

void StStringBuffer::AppendCString(const char* inText, sLONG inLength)
{
	if (!inText)
		return;
	AppendBytes(inText, inLength < 0 ? std::strlen(inText) : size_t(inLength));
}

void StStringBuffer::AppendString(const VString& inText)
{
	if (inText.IsEmpty())
		return;
	if (fCharSet == VTC_UTF_8) {
		std::string bytes = inText.ToUTF8();
		AppendBytes(bytes.data(), bytes.size());
		return;
	}
	std::vector<char> bytes(size_t(inText.GetLength()) * 4 + 4);
	VSize written = inText.ToBlock(bytes.data(), bytes.size(), fCharSet);
	AppendBytes(bytes.data(), written);
}

void StStringBuffer::AppendXMLEscaped(const VString& inText)
{
	VString escaped(inText);
	escaped.TranscodeToXML();
	AppendString(escaped);
}

void StStringBuffer::AppendLong(sLONG inValue)
{
	VString text;
	text.FromLong(inValue);
	AppendString(text);
}

void StStringBuffer::AppendTime(const VTime& inTime, bool inRfc3339)
{
	VString text;
	if (inRfc3339)
		inTime.GetRfc3339String(text);
	else
		inTime.GetRfc822String(text);
	AppendString(text);
}

void StStringBuffer::AppendBuffer(const StStringBuffer& inOther)
{
	if (inOther.fCharSet == fCharSet)
		AppendBytes(inOther.fBytes.data(), inOther.fBytes.size());
	else
		AppendString(inOther.ToVString());
}

void StStringBuffer::AppendBase64(const void* inBytes, size_t inLength)
{
	VString text;
	text.EncodeBase64(inBytes, inLength);
	AppendString(text);
}

void StStringBuffer::AssignString(const VString& inText)
{
	fBytes.clear();
	AppendString(inText);
}

void StStringBuffer::AssignXMLEscaped(const VString& inText)
{
	fBytes.clear();
	AppendXMLEscaped(inText);
}
