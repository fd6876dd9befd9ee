#pragma once

// The document-wide settings of a styled document: resolution, zoom, page layout mode, the
// ruler status (bit 0: the horizontal ruler is shown) and the show flags. This is the part
// of the styled-document library that form descriptions set; layout comes with the library.

#include "platform/base/VTypes.h"

constexpr ulmo::uLONG kDocShowHTMLWysiwyg = 1u << 0;
constexpr ulmo::uLONG kDocShowHiddenChars = 1u << 1;
constexpr ulmo::uLONG kDocShowPageFrames = 1u << 2;
constexpr ulmo::uLONG kDocShowHeaders = 1u << 3;
constexpr ulmo::uLONG kDocShowFooters = 1u << 4;
constexpr ulmo::uLONG kDocShowBackground = 1u << 5;
constexpr ulmo::uLONG kDocShowReferences = 1u << 6;

class VDocClassStyle {
public:
	// A new style: resolution 72, zoom 100, page mode 1, ruler status 1, no show flag.
	VDocClassStyle() = default;

	ulmo::sLONG GetResolution() const { return fResolution; }
	void SetResolution(ulmo::sLONG inDPI) { fResolution = inDPI; }
	ulmo::sLONG GetZoom() const { return fZoom; }
	void SetZoom(ulmo::sLONG inPercent) { fZoom = inPercent; }
	// 0 draft, 1 page, 2 embedded.
	ulmo::sLONG GetLayoutMode() const { return fLayoutMode; }
	void SetLayoutMode(ulmo::sLONG inMode) { fLayoutMode = inMode; }
	ulmo::sLONG GetRulerStatus() const { return fRulerStatus; }
	void SetRulerStatus(ulmo::sLONG inStatus) { fRulerStatus = inStatus; }
	ulmo::uLONG GetShowFlags() const { return fShowFlags; }
	bool GetShowFlag(ulmo::uLONG inFlag) const { return (fShowFlags & inFlag) != 0; }
	void SetShowFlag(ulmo::uLONG inFlag, bool inOn) { fShowFlags = inOn ? (fShowFlags | inFlag) : (fShowFlags & ~inFlag); }

private:
	ulmo::sLONG fResolution = 72;
	ulmo::sLONG fZoom = 100;
	ulmo::sLONG fLayoutMode = 1;
	ulmo::sLONG fRulerStatus = 1;
	ulmo::uLONG fShowFlags = 0;
};
