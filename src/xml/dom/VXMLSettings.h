#pragma once

// The XML output settings of a process, and the copy each DOM document carries: the encoding
// and how language values are written as XML text.

#include "platform/base/VString.h"

#include <cstdint>

class VXMLMgr;

class VXMLSettings {
public:
	VXMLSettings() = default;
	VXMLSettings(const VXMLSettings&) = default;
	VXMLSettings& operator=(const VXMLSettings&) = default;
	virtual ~VXMLSettings() = default;

	// Every field back to its default.
	void Reset() { *this = VXMLSettings(); }

	const ulmo::VString& GetEncoding() const { return fEncoding; }
	void SetEncoding(const ulmo::VString& inEncoding) { fEncoding = inEncoding; }
	bool GetIndent() const { return fIndent; }
	void SetIndent(bool inIndent) { fIndent = inIndent; }
	bool GetStandalone() const { return fStandalone; }
	void SetStandalone(bool inStandalone) { fStandalone = inStandalone; }
	int32_t GetStringEncoding() const { return fStringEncoding; }
	void SetStringEncoding(int32_t inValue) { fStringEncoding = inValue; }
	int32_t GetDateEncoding() const { return fDateEncoding; }
	void SetDateEncoding(int32_t inValue) { fDateEncoding = inValue; }
	int32_t GetTimeEncoding() const { return fTimeEncoding; }
	void SetTimeEncoding(int32_t inValue) { fTimeEncoding = inValue; }
	bool GetDataURIPrefix() const { return fDataURIPrefix; }
	void SetDataURIPrefix(bool inValue) { fDataURIPrefix = inValue; }
	bool GetPicturesAsPNG() const { return fPicturesAsPNG; }
	void SetPicturesAsPNG(bool inValue) { fPicturesAsPNG = inValue; }
	bool GetStrictNameCompare() const { return fStrictNameCompare; }
	void SetStrictNameCompare(bool inValue) { fStrictNameCompare = inValue; }

	// An XML option by selector (1 to 8, 8 for DOM documents only; 7 sets the manager's
	// external-entity permission); 0, or -9919 when the selector or value is refused
	// (nothing changes then).
	int32_t SetOption(int32_t inSelector, int32_t inValue, VXMLMgr* ioManager, bool inForDocument);

private:
	ulmo::VString fEncoding{ "UTF-8" };
	bool fIndent = true;
	bool fStandalone = false;
	int32_t fStringEncoding = 1; // 1 escaped text, 2 raw
	int32_t fDateEncoding = 1;
	int32_t fTimeEncoding = 1;
	bool fDataURIPrefix = false;
	bool fPicturesAsPNG = true;
	bool fStrictNameCompare = true;
};
