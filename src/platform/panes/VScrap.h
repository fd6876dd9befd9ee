#pragma once

// A scrap of data to exchange: the public one is the clipboard, the display's own when the
// window server shows windows on one (else kept in the process). Text only.

#include "platform/base/VString.h"

namespace ulmo {

class VScrap {
public:
	static VScrap& GetPublicScrap();

	void Clear();
	void SetText(const VString& inText);
	bool GetText(VString& outText) const;
	bool IsTextAvailable() const { return fHasText; }

private:
	VString fText;
	bool fHasText = false;
};

} // namespace ulmo
