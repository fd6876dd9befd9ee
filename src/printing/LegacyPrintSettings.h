#pragma once

// Print settings saved by older versions in BLOBs: a header tagged "PSQz" (in either byte
// order) and, at an offset the header gives, a Mac-era print record. They are read into the
// settings the printing commands carry over: paper size, orientation, scale, page range,
// copies. Every offset is checked against the BLOB before it is read.

#include "platform/base/VErrorOr.h"

#include <cstddef>

struct VLegacyPrintSettings {
	// True when the BLOB is already of the current format (the same tag, another format word):
	// nothing below is set, the current reader takes it as it is.
	bool fCurrentFormat = false;
	double fPaperWidth = 0; // points; 0 when the record gives no size
	double fPaperHeight = 0;
	ulmo::sWORD fWindowsPaperCode = 0; // a DEVMODE paper size 1 to 118, else 0
	bool fLandscape = false;
	double fScale = 100; // percent
	ulmo::sLONG fFirstPage = 1;
	ulmo::sLONG fLastPage = -1; // -1: to the end
	ulmo::sLONG fCopies = 1;
};

// VE_UNKNOWN_ERROR for a BLOB of 8 bytes or less, another tag, a header or record that does
// not fit the BLOB, or a record that gives no settings.
ulmo::ErrorOr<VLegacyPrintSettings> ConvertLegacyPrintSettings(const void* inBytes, size_t inSize);
