#pragma once

// A tip of a form object: by number (a tip resource) or by its text.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

class VTipRef : public ulmo::IRefCountable {
public:
	VTipRef(int32_t inNumber, int32_t inResource, int32_t inExtra, const ulmo::VString& inText)
		: fNumber(inNumber)
		, fResource(inResource)
		, fExtra(inExtra)
		, fText(inText)
	{}
	int32_t GetNumber() const { return fNumber; }
	int32_t GetResource() const { return fResource; }
	int32_t GetExtra() const { return fExtra; }
	const ulmo::VString& GetTipText() const { return fText; }

private:
	int32_t fNumber;
	int32_t fResource;
	int32_t fExtra;
	ulmo::VString fText;
};

// The tip of a tip number: the shared empty tip for 0, else a tip naming that number (its text
// comes from the database's tips when it is shown).
ulmo::VRefPtr<VTipRef> NewTipRef(int32_t inNumber);
