#pragma once

// A scrap of data to exchange: the public one is the clipboard. Text only; kept in the
// process (the window server's display backend is not asked yet).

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
