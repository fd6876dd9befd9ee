#pragma once

// The parts of a request body: the fields of a multipart/form-data body (RFC 7578) or of an
// application/x-www-form-urlencoded one, in their order.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

class VMIMEMessagePart : public IRefCountable {
public:
	const VString& GetName() const { return fName; }
	const VString& GetFileName() const { return fFileName; }
	// The media type without its parameters ("text/plain"); empty when the part named none.
	const VString& GetMediaType() const { return fMediaType; }
	// The charset the part's type names, 0 when none.
	CharSet GetCharSet() const { return fCharSet; }
	const std::string& GetData() const { return fData; }
	VSize GetSize() const { return fData.size(); }

private:
	friend class VMIMEMessage;
	VString fName;
	VString fFileName;
	VString fMediaType;
	CharSet fCharSet = CharSet(0);
	std::string fData;
};

class VMIMEMessage : public IRefCountable {
public:
	// Parses the body by its content type; a type of neither kind, or a body that does not
	// parse, gives no part. False when the type was a form type that did not parse.
	bool Load(std::string_view inContentType, std::string_view inBody);

	size_t CountParts() const { return fParts.size(); }
	// 0-based; null out of range.
	VMIMEMessagePart* GetPart(size_t inIndex) const { return inIndex < fParts.size() ? fParts[inIndex].Get() : nullptr; }
	bool IsMultipart() const { return fMultipart; }

private:
	bool LoadMultipart(std::string_view inBoundary, std::string_view inBody);
	bool LoadURLEncoded(std::string_view inBody);

	std::vector<VRefPtr<VMIMEMessagePart>> fParts;
	bool fMultipart = false;
};

} // namespace ulmo
