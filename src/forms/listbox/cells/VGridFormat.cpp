/*
 * Copies, saves, loads and resolves a cell's display format. SaveToBag and LoadFromBag go through
 * the same keys and defaults, while ReadLegacy fills the fields straight from a stream in a fixed
 * order. The alpha and numeric formats each have a cached resolved text, filled by Resolve on
 * first use. Code that replaces either format must also clear its cache, by the setter or by hand,
 * or the old resolved text goes on being returned.
 */
#include "forms/listbox/cells/VGridFormat.h"

#include "forms/listbox/gridview/VGridView.h"
#include "printing/iff/IFFChunkStream.h"
#include "values/LanguageValue.h"
#include "runtime/bags/TypedBagWriters.h"

using namespace ulmo;

namespace {

// These defaults serve both saving and loading, so changing one changes how bags that left the
// attribute out are read.
const BagAttributeKey kAlpha("alpha", "");
const BagAttributeKey kNumeric("numeric", "");
const BagAttributeKey kDate("date", sLONG(1));
const BagAttributeKey kTime("time", sLONG(1));
const BagAttributeKey kPicture("picture", sLONG(1));
const BagAttributeKey kBlankIfNull("blank_if_null", false);
// The default is the check box, kind 2, while a new format starts at kind 1, so that 1 has to be
// written out to survive a save and a load.
const BagAttributeKey kBoolean("boolean", sLONG(VGridFormat::kBooleanCheckbox));
const BagAttributeKey kTrueString("true_string", "");
const BagAttributeKey kFalseString("false_string", "");
const BagAttributeKey kCheckboxTitle("checkbox_title", "");
const BagAttributeKey kMultistyle("multistyle", false);
const BagAttributeKey kWordwrap("wordwrap", false);
const BagAttributeKey kTruncateWithEllipsis("truncate_with_ellipsis", true);
const BagAttributeKey kStoreWithDefault("storewithdefault", false);
const BagAttributeKey kPassword("isPassword", false);

} // namespace

void VGridFormat::CopyFrom(const VGridFormat& inOther, uint32_t inMask)
{
	// The setter also clears the cached resolved text, which a plain assignment would leave
	// behind.
	if (inMask & kCopyAlpha)
		SetAlphaFormat(inOther.fAlphaFormat);
	if (inMask & kCopyNumeric)
		SetNumericFormat(inOther.fNumericFormat);
	if (inMask & kCopyDate)
		fDateFormat = inOther.fDateFormat;
	if (inMask & kCopyTime)
		fTimeFormat = inOther.fTimeFormat;
	// Dates and times share one flag: a mask of 0x4 takes it along with the date format, and it
	// then holds for this format's times as well.
	if (inMask & (kCopyDate | kCopyTime))
		fBlankIfNull = inOther.fBlankIfNull;
	if (inMask & kCopyPicture)
		fPictureFormat = inOther.fPictureFormat;
	if (inMask & kCopyBooleanKind)
		fBooleanKind = inOther.fBooleanKind;
	if (inMask & kCopyTrueText)
		fTrueText = inOther.fTrueText;
	if (inMask & kCopyFalseText)
		fFalseText = inOther.fFalseText;
	if (inMask & kCopyCheckboxTitle)
		fCheckboxTitle = inOther.fCheckboxTitle;
	if (inMask & kCopyMultistyle)
		fMultistyle = inOther.fMultistyle;
	if (inMask & kCopyStoreWithDefault)
		fStoreWithDefault = inOther.fStoreWithDefault;
	if (inMask & kCopyWordwrap)
		fWordwrap = inOther.fWordwrap;
	if (inMask & kCopyTruncateWithEllipsis)
		fTruncateWithEllipsis = inOther.fTruncateWithEllipsis;
	if (inMask & kCopyPassword)
		fPassword = inOther.fPassword;
}

void VGridFormat::SaveToBag(VValueBag& ioBag) const
{
	SetBagStringUnlessDefault(kAlpha, &ioBag, fAlphaFormat);
	SetBagStringUnlessDefault(kNumeric, &ioBag, fNumericFormat);
	// The cast keeps the low 8 bits: 257 is saved as 1, which is the default, and -1 as 255, which
	// loads as 255.
	SetBagByteAsLongUnlessDefault(kDate, &ioBag, uBYTE(fDateFormat));
	SetBagByteAsLongUnlessDefault(kTime, &ioBag, uBYTE(fTimeFormat));
	SetBagByteAsLongUnlessDefault(kPicture, &ioBag, uBYTE(fPictureFormat));
	SetBagBoolOrRemoveDefault(kBlankIfNull, &ioBag, fBlankIfNull);
	SetBagByteAsLongUnlessDefault(kBoolean, &ioBag, uBYTE(fBooleanKind));
	SetBagValue(kTrueString, &ioBag, fTrueText);
	SetBagValue(kFalseString, &ioBag, fFalseText);
	SetBagStringUnlessDefault(kCheckboxTitle, &ioBag, fCheckboxTitle);
	SetBagBoolOrRemoveDefault(kMultistyle, &ioBag, fMultistyle);
	SetBagBoolOrRemoveDefault(kWordwrap, &ioBag, fWordwrap);
	SetBagBoolOrRemoveDefault(kTruncateWithEllipsis, &ioBag, fTruncateWithEllipsis);
	SetBagBoolOrRemoveDefault(kStoreWithDefault, &ioBag, fStoreWithDefault);
	SetBagBoolOrRemoveDefault(kPassword, &ioBag, fPassword);
}

void VGridFormat::LoadFromBag(const VValueBag& inBag)
{
	SetAlphaFormat(GetBagStringOrDefault(kAlpha, &inBag));
	SetNumericFormat(GetBagStringOrDefault(kNumeric, &inBag));
	fDateFormat = GetBagUByteOrDefault(kDate, &inBag);
	fTimeFormat = GetBagUByteOrDefault(kTime, &inBag);
	fPictureFormat = GetBagUByteOrDefault(kPicture, &inBag);
	fBooleanKind = GetBagUByteOrDefault(kBoolean, &inBag);
	fBlankIfNull = GetBagBoolOrDefault(kBlankIfNull, &inBag);
	fTrueText = GetBagStringOrDefault(kTrueString, &inBag);
	fFalseText = GetBagStringOrDefault(kFalseString, &inBag);
	fCheckboxTitle = GetBagStringOrDefault(kCheckboxTitle, &inBag);
	fMultistyle = GetBagBoolOrDefault(kMultistyle, &inBag);
	fWordwrap = GetBagBoolOrDefault(kWordwrap, &inBag);
	fTruncateWithEllipsis = GetBagBoolOrDefault(kTruncateWithEllipsis, &inBag);
	fStoreWithDefault = GetBagBoolOrDefault(kStoreWithDefault, &inBag);
	fPassword = GetBagBoolOrDefault(kPassword, &inBag);
}

// Fields are filled as the stream is read, so an error leaves those already read changed and the
// later ones as they were. The multistyle, word wrap, ellipsis, store and password flags are not
// in the chunk and keep their values.
int32_t VGridFormat::ReadLegacy(IFFContext& ioContext)
{
	if (int32_t err = IFFReadString(ioContext, fAlphaFormat))
		return err;
	// The strings are read past the setters, so both caches are cleared here, the numeric one
	// before its own read can fail.
	fResolvedAlpha.fText.Clear();
	fResolvedNumeric.fText.Clear();
	if (int32_t err = IFFReadString(ioContext, fNumericFormat))
		return err;
	uint8_t kinds[4] = {};
	if (int32_t err = IFFReadBytes(ioContext, kinds, 4))
		return err;
	fDateFormat = kinds[0];
	fTimeFormat = kinds[1];
	fPictureFormat = kinds[2];
	fBooleanKind = kinds[3];
	if (int32_t err = IFFReadString(ioContext, fTrueText))
		return err;
	if (int32_t err = IFFReadString(ioContext, fFalseText))
		return err;
	// A chunk may end here or after the title; what it lacks keeps the value it had before the
	// call.
	if (IFFChunkBytesLeft(ioContext) > 0) {
		if (int32_t err = IFFReadString(ioContext, fCheckboxTitle))
			return err;
	}
	if (IFFChunkBytesLeft(ioContext) > 0) {
		uint8_t blank = 0;
		if (int32_t err = IFFReadBytes(ioContext, &blank, 1))
			return err;
		fBlankIfNull = blank != 0;
	}
	return 0;
}

// An empty cache means not yet resolved, so a format that resolves to an empty text is asked for
// again at the next call. The reference returned is to the cache, whose text goes when the format
// is set.
const VString& VGridFormat::Resolve(const VString& inFormat, ResolvedFormat& ioResolved, int32_t inValueKind, const VGridView* inView) const
{
	if (ioResolved.fText.IsEmpty() && !inFormat.IsEmpty()) {
		ioResolved.fText = inFormat;
		if (inView)
			inView->ForwardFormatRequest(ioResolved.fText, inValueKind);
	}
	return ioResolved.fText;
}

const VString& VGridFormat::GetResolvedAlphaFormat(const VGridView* inView) const { return Resolve(fAlphaFormat, fResolvedAlpha, lkTextHandle, inView); }

const VString& VGridFormat::GetResolvedNumericFormat(const VGridView* inView) const { return Resolve(fNumericFormat, fResolvedNumeric, lkReal, inView); }
