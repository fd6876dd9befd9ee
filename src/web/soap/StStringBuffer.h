#pragma once

// A growable byte buffer whose bytes are all of one character set, so that a finished
// document goes to the HTTP layer without a further conversion. The SOAP code uses UTF-8.

#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"

#include <string>

namespace ulmo {
class VTime;
}

class StStringBuffer {
public:
	explicit StStringBuffer(ulmo::CharSet inCharSet = ulmo::VTC_UTF_8)
		: fCharSet(inCharSet)
	{}
	virtual ~StStringBuffer() = default;

	ulmo::CharSet GetCharSet() const { return fCharSet; }
	const std::string& GetBytes() const { return fBytes; }
	size_t GetLength() const { return fBytes.size(); }
	bool IsEmpty() const { return fBytes.empty(); }
	ulmo::VString ToVString() const;

	// Bytes as they are; a length of -1 takes the C string's own.
	void AppendCString(const char* inText, ulmo::sLONG inLength = -1);
	void AppendBytes(const void* inBytes, size_t inLength);
	void AppendString(const ulmo::VString& inText);
	void AppendXMLEscaped(const ulmo::VString& inText);
	void AppendLong(ulmo::sLONG inValue);
	// RFC 3339 with inRfc3339, else RFC 822.
	void AppendTime(const ulmo::VTime& inTime, bool inRfc3339);
	// The other buffer's bytes, converted when its character set differs.
	void AppendBuffer(const StStringBuffer& inOther);
	void AppendBase64(const void* inBytes, size_t inLength);

	void Clear() { fBytes.clear(); }
	void AssignString(const ulmo::VString& inText);
	void AssignXMLEscaped(const ulmo::VString& inText);

private:
	const ulmo::CharSet fCharSet;
	std::string fBytes;
};
