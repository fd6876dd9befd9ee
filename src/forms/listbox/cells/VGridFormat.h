#pragma once

// A list box cell's display format: the text, number, date, time and picture formats, how
// booleans show, and the text flags of the cell. Saved in a bag's "format" element, holding
// only what differs from the defaults, and read from the older forms' style chunks.

#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class VValueBag;
}
struct IFFContext;

class VGridView;

class VGridFormat {
public:
	// Boolean kinds: 1 the true and false texts, 2 a check box; others show nothing.
	static constexpr int32_t kBooleanTexts = 1;
	static constexpr int32_t kBooleanCheckbox = 2;
	// The element a format is saved under.
	static constexpr const char* kElementName = "format";

	const ulmo::VString& GetAlphaFormat() const { return fAlphaFormat; }
	// Setting a format forgets its resolved text.
	void SetAlphaFormat(const ulmo::VString& inFormat)
	{
		fAlphaFormat = inFormat;
		fResolvedAlpha.fText.Clear();
	}
	const ulmo::VString& GetNumericFormat() const { return fNumericFormat; }
	void SetNumericFormat(const ulmo::VString& inFormat)
	{
		fNumericFormat = inFormat;
		fResolvedNumeric.fText.Clear();
	}
	// The format as the grid view's controller resolves it (a named format becomes its text),
	// worked out once and kept; the stored format as it is without a controller.
	const ulmo::VString& GetResolvedAlphaFormat(const VGridView* inView) const;
	const ulmo::VString& GetResolvedNumericFormat(const VGridView* inView) const;
	// The numbered display formats of dates and times (runtime/formats/DateTimeText.h); only
	// their low 8 bits are saved.
	int32_t GetDateFormat() const { return fDateFormat; }
	void SetDateFormat(int32_t inFormat) { fDateFormat = inFormat; }
	int32_t GetTimeFormat() const { return fTimeFormat; }
	void SetTimeFormat(int32_t inFormat) { fTimeFormat = inFormat; }
	// The scale mode of pictures.
	int32_t GetPictureFormat() const { return fPictureFormat; }
	void SetPictureFormat(int32_t inFormat) { fPictureFormat = inFormat; }
	bool GetBlankIfNull() const { return fBlankIfNull; }
	void SetBlankIfNull(bool inOn) { fBlankIfNull = inOn; }
	int32_t GetBooleanKind() const { return fBooleanKind; }
	void SetBooleanKind(int32_t inKind) { fBooleanKind = inKind; }
	const ulmo::VString& GetTrueText() const { return fTrueText; }
	const ulmo::VString& GetFalseText() const { return fFalseText; }
	void SetTrueText(const ulmo::VString& inText) { fTrueText = inText; }
	void SetFalseText(const ulmo::VString& inText) { fFalseText = inText; }
	const ulmo::VString& GetBooleanText(bool inValue) const { return inValue ? fTrueText : fFalseText; }
	const ulmo::VString& GetCheckboxTitle() const { return fCheckboxTitle; }
	void SetCheckBoxTitle(const ulmo::VString& inTitle) { fCheckboxTitle = inTitle; }
	bool GetMultistyle() const { return fMultistyle; }
	void SetMultistyle(bool inOn) { fMultistyle = inOn; }
	bool GetWordwrap() const { return fWordwrap; }
	void SetWordwrap(bool inOn) { fWordwrap = inOn; }
	bool GetStoreWithDefault() const { return fStoreWithDefault; }
	void SetStoreWithDefault(bool inOn) { fStoreWithDefault = inOn; }
	bool GetTruncateWithEllipsis() const { return fTruncateWithEllipsis; }
	void SetTruncateWithEllipsis(bool inOn) { fTruncateWithEllipsis = inOn; }
	bool GetPassword() const { return fPassword; }
	void SetPassword(bool inOn) { fPassword = inOn; }

	// Copy masks: which properties CopyFrom takes (-1 all); blank if null goes with the date
	// or the time format.
	enum : uint32_t {
		kCopyAlpha = 0x1,
		kCopyNumeric = 0x2,
		kCopyDate = 0x4,
		kCopyTime = 0x8,
		kCopyPicture = 0x10,
		kCopyBooleanKind = 0x20,
		kCopyTrueText = 0x40,
		kCopyFalseText = 0x80,
		kCopyCheckboxTitle = 0x100,
		kCopyMultistyle = 0x200,
		kCopyStoreWithDefault = 0x400,
		kCopyWordwrap = 0x800,
		kCopyTruncateWithEllipsis = 0x1000,
		kCopyPassword = 0x2000
	};
	void CopyFrom(const VGridFormat& inOther, uint32_t inMask);

	// The attributes of the "format" element; a missing one reads as its default (a loaded
	// format without "boolean" shows a check box, where a new one shows the texts).
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	void LoadFromBag(const ulmo::VValueBag& inBag);
	// The older forms' chunk: the alpha and numeric formats, the date, time, picture and
	// boolean kinds (a byte each), the true and false texts, then, while the chunk has bytes
	// left, the check box title and a blank-if-null byte. The first stream error.
	[[nodiscard]] int32_t ReadLegacy(IFFContext& ioContext);

	bool operator==(const VGridFormat&) const = default;

private:
	// A cache of a stored format: formats equal whatever they resolved.
	struct ResolvedFormat {
		ulmo::VString fText;
		bool operator==(const ResolvedFormat&) const { return true; }
	};
	const ulmo::VString& Resolve(const ulmo::VString& inFormat, ResolvedFormat& ioResolved, int32_t inValueKind, const VGridView* inView) const;

	ulmo::VString fAlphaFormat;
	ulmo::VString fNumericFormat;
	int32_t fDateFormat = 1;
	int32_t fTimeFormat = 1;
	int32_t fPictureFormat = 1;
	bool fBlankIfNull = false;
	int32_t fBooleanKind = kBooleanTexts;
	ulmo::VString fTrueText;
	ulmo::VString fFalseText;
	ulmo::VString fCheckboxTitle;
	bool fMultistyle = false;
	bool fWordwrap = false;
	bool fStoreWithDefault = false;
	bool fTruncateWithEllipsis = true;
	bool fPassword = false;
	mutable ResolvedFormat fResolvedAlpha;
	mutable ResolvedFormat fResolvedNumeric;
};
