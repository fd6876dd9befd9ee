#pragma once

// Looks: the colours of look colour indexes and the fonts of look font kinds of the Win, Mac,
// print and Cop appearances, and the table of handlers by look kind.

#include "oldtoolkit/base/VObject.h"

#include <cstdint>
#include <string>

namespace oldulmo {

inline constexpr uint32_t kNoLookColor = 0xFFFFFFFF;

struct VLookFont {
	std::u16string face;
	int16_t size = 0;
	bool bold = false;
	bool italic = false;
};

class VLookHandler : public VObject {
public:
	// A COLORREF, or kNoLookColor.
	virtual uint32_t GetColor(int32_t inIndex) const = 0;
	// False when the look has no font for the kind (the output untouched).
	virtual bool GetFont(int32_t inKind, VLookFont& outFont) const = 0;
};

class VWinLookHandler : public VLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
	bool GetFont(int32_t inKind, VLookFont& outFont) const override;
};

// The Mac, print and Cop looks share their fixed fonts and most colours.
class VFixedLookHandler : public VLookHandler {
public:
	bool GetFont(int32_t inKind, VLookFont& outFont) const override;
};

class VMacLookHandler : public VFixedLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
};

class VPrintLookHandler : public VFixedLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
};

class VCopLookHandler : public VFixedLookHandler {
public:
	uint32_t GetColor(int32_t inIndex) const override;
};

// The handler of a look kind (0 to 7); kinds without one, and those outside the table, take
// kind 6's.
const VLookHandler& GetLookHandler(int32_t inKind);

// The colour of a look colour index in the Win look.
uint32_t GetLookColor(int32_t inIndex);

} // namespace oldulmo
