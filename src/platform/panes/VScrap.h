#pragma once

// A scrap of data to exchange: the public one is the clipboard, the display's own when the
// window server shows windows on one (else kept in the process). Text, and private data by
// type kept in the process.

#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ulmo {

class VScrap {
public:
	static VScrap& GetPublicScrap();

	void Clear();
	void SetText(const VString& inText);
	bool GetText(VString& outText) const;
	bool IsTextAvailable() const { return fHasText; }
	// Private data by type name (held in the process, beside the text): putting replaces
	// what the type held; false, the bytes emptied, when the type holds none.
	void PutData(const std::string& inType, std::vector<uint8_t> inBytes);
	bool GetData(const std::string& inType, std::vector<uint8_t>& outBytes) const;
	bool IsDataAvailable(const std::string& inType) const { return fData.count(inType) != 0; }

private:
	VString fText;
	bool fHasText = false;
	std::map<std::string, std::vector<uint8_t>> fData;
};

} // namespace ulmo
