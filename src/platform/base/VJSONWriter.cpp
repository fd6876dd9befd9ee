/*
 * Turns a JSON value, object or array into text, held in a growable character buffer until the
 * whole text is done. The public calls go through Run, which sets up the buffer and the starting
 * depth, then WriteValue, WriteObject and WriteArray call each other down the tree. Enter guards
 * each container against cycles and excessive depth, and a container that is written successfully
 * takes itself off the open list again. A failure simply returns upwards, and Run cuts the list
 * back and clears the result. The quoting and number routines touch no writer state, so the static
 * helpers use them with a buffer of their own.
 */
#include "platform/base/VJSONWriter.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VFile.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStackCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace ulmo {

// Grows by half or to the exact need, whichever is more, with a floor of 64 characters. With
// capacity 100, 90 characters written and 20 wanted, the request is max(150, 110) = 150. The limit
// check keeps the later casts to VIndex in range.
void VJSONWriter::TextBuffer::Grow(size_t inCount)
{
	const size_t size = Size();
	const size_t capacity = size_t(fCapacity - fData);
	size_t wanted = std::max(capacity + capacity / 2, size + inCount);
	wanted = std::max<size_t>(wanted, 64);
	if (wanted > size_t(std::numeric_limits<VIndex>::max() - 1))
		throw std::bad_alloc();
	// A large buffer grows where it is, its pages moved rather than copied.
	UniChar* const grown = fData ? VString::MoveBuffer(fData, VIndex(size), VIndex(wanted)) : VInlineString::NewBuffer(VIndex(wanted));
	if (!grown)
		throw std::bad_alloc();
	// The block may have moved, so all three pointers are rebuilt from the size taken beforehand.
	// A pointer obtained from Room earlier is no longer valid after this.
	fData = grown;
	fEnd = fData + size;
	fCapacity = fData + VString::GetBufferCapacity(grown);
}

void VJSONWriter::TextBuffer::TakeText(VString& outText)
{
	const size_t size = Size();
	// Texts below 65536 characters are copied and the buffer stays with this object; longer ones
	// hand the buffer itself over.
	if (size < (size_t(1) << 16)) {
		outText = VString(View());
		return;
	}
	*fEnd = 0;
	// The terminator just written fits even when the text fills the capacity, because its place
	// lies past fCapacity. The pointers are then nulled so that the destructor does not release a
	// buffer outText now owns.
	UniChar* const text = VString::FitBuffer(fData, VIndex(size));
	fData = fEnd = fCapacity = nullptr;
	outText.AdoptBuffer(text, VIndex(size));
}

// An implementation's IJSON_Stringify may call the writer again: the text under way is put
// aside meanwhile, and the open containers are kept so a cycle through it is still caught.
template <class F>
VError VJSONWriter::Run(F&& inWrite, VString& outText)
{
	TextBuffer outer;
	outer.Swap(fOut);
	size_t openCount = fOpen.size();
	// A writer used again mostly writes texts of about the same size.
	if (openCount == 0 && fSizeHint > 0)
		fOut.Reserve(fSizeHint);
	// The number of open containers is also the nesting depth, so a nested call goes on counting,
	// and indenting, from where the outer text stands. The size hint is taken before TakeText,
	// which may empty the buffer.
	VError err = inWrite(sLONG(openCount));
	if (openCount == 0)
		fSizeHint = fOut.Size();
	if (err == VE_OK)
		fOut.TakeText(outText);
	else
		outText.Clear();
	// Puts the outer text back; the buffer used here goes away with the local one. Cutting the
	// open list to its former length removes the entries a failed write left behind.
	fOut.Swap(outer);
	fOpen.resize(openCount);
	// The writer's own failures are reported once, by the outermost call; an implementation
	// reports its own.
	if (openCount == 0 && (err == VE_JSON_CYCLE || err == VE_JSON_TOO_DEEP))
		vThrowError(err);
	return err;
}

VError VJSONWriter::StringifyValue(const VJSONValue& inValue, VString& outText)
{
	return Run([&](sLONG inDepth) { return WriteValue(inValue, inDepth); }, outText);
}

VError VJSONWriter::StringifyObject(const VJSONObject* inObject, VString& outText)
{
	return Run([&](sLONG inDepth) {
		if (!inObject) {
			fOut.Append(u"null");
			return VE_OK;
		}
		return WriteObject(inObject, inDepth);
	},
		outText);
}

VError VJSONWriter::StringifyArray(const VJSONArray* inArray, VString& outText)
{
	return Run([&](sLONG inDepth) {
		if (!inArray) {
			fOut.Append(u"null");
			return VE_OK;
		}
		return WriteArray(inArray, inDepth);
	},
		outText);
}

VError VJSONWriter::StringifyValueToFile(const VJSONValue& inValue, const VFile& inFile)
{
	// The text is completed in memory first, so a value that cannot be written leaves the file
	// untouched.
	VString text;
	QZ_TRY(StringifyValue(inValue, text));
	return inFile.SetContentAsString(text, VTC_UTF_8, eCRM_NONE);
}

void VJSONWriter::WriteQuoted(TextBuffer& ioText, std::u16string_view inString)
{
	static const char16_t kHex[] = u"0123456789abcdef";
	const char16_t* p = inString.data();
	const char16_t* const end = p + inString.size();
	// Room for the quotes and every character as it is; an escape makes room for itself.
	char16_t* out = ioText.Room(inString.size() + 2);
	*out++ = u'"';
	while (p < end) {
		const char16_t c = *p;
		if (c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF)) [[likely]] {
			*out++ = c;
			++p;
			continue;
		}
		if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
			*out++ = c;
			*out++ = p[1];
			p += 2;
			continue;
		}
		++p;
		// Six characters at most for this one, then the rest as it is and the closing quote.
		ioText.Commit(out);
		// Growing keeps only committed text and may move the buffer, hence the commit first and a
		// fresh pointer here.
		out = ioText.Room(size_t(end - p) + 7);
		*out++ = u'\\';
		switch (c) {
			case u'"': *out++ = u'"'; break;
			case u'\\': *out++ = u'\\'; break;
			case u'\n': *out++ = u'n'; break;
			case u'\r': *out++ = u'r'; break;
			case u'\t': *out++ = u't'; break;
			case u'\b': *out++ = u'b'; break;
			case u'\f': *out++ = u'f'; break;
			default:
				// Other control characters, and unpaired surrogates so the text stays valid.
				*out++ = u'u';
				*out++ = kHex[(c >> 12) & 0xF];
				*out++ = kHex[(c >> 8) & 0xF];
				*out++ = kHex[(c >> 4) & 0xF];
				*out++ = kHex[c & 0xF];
				break;
		}
	}
	*out++ = u'"';
	ioText.Commit(out);
}

void VJSONWriter::WriteNumber(TextBuffer& ioText, Real inNumber)
{
	if (!std::isfinite(inNumber)) {
		ioText.Append(u"null");
		return;
	}
	// Whole numbers, the most common, take the short road: their digits written in place.
	if (inNumber >= -9007199254740992.0 && inNumber <= 9007199254740992.0 && inNumber == Real(sLONG8(inNumber)) && !(inNumber == 0 && std::signbit(inNumber))) {
		// The range test, up to 2^53 either way, makes the cast exact, and 16 digits plus a sign
		// fit the array. Digits are filled from the end: -120 stores 0, 2, 1, then the sign.
		// Negative zero was kept out because an integer would lose its sign.
		sLONG8 whole = sLONG8(inNumber);
		uLONG8 magnitude = whole < 0 ? uLONG8(-whole) : uLONG8(whole);
		char16_t digits[20];
		char16_t* first = digits + 20;
		do {
			*--first = char16_t(u'0' + magnitude % 10);
			magnitude /= 10;
		} while (magnitude != 0);
		if (whole < 0)
			*--first = u'-';
		ioText.Append(first, size_t(digits + 20 - first));
		return;
	}
	char buf[32];
	auto r = std::to_chars(buf, buf + sizeof(buf), inNumber);
	char16_t* out = ioText.Room(size_t(r.ptr - buf));
	// Exponents without leading zeros ("1.5e-7", "1e+21"), as scripts write them.
	bool inExponentDigits = false;
	for (char* c = buf; c < r.ptr; ++c) {
		if (*c == 'e') {
			*out++ = u'e';
			if (c + 1 < r.ptr && (c[1] == '+' || c[1] == '-'))
				*out++ = char16_t(*++c);
			inExponentDigits = true;
			continue;
		}
		// Drops zeros only at the start of the exponent and never its last digit: "1e-07" becomes
		// "1e-7", while "1e+100" keeps its zeros since the 1 has cleared the flag.
		if (inExponentDigits && *c == '0' && c + 1 < r.ptr)
			continue;
		inExponentDigits = false;
		*out++ = char16_t(*c);
	}
	ioText.Commit(out);
}

void VJSONWriter::AppendQuotedString(std::u16string& ioText, std::u16string_view inString)
{
	TextBuffer text;
	WriteQuoted(text, inString);
	ioText.append(text.View());
}

void VJSONWriter::QuoteString(const VString& inString, VString& outText)
{
	// The result is built apart and assigned last, so inString and outText may be the same string.
	TextBuffer text;
	WriteQuoted(text, inString.View());
	outText = VString(text.View());
}

void VJSONWriter::AppendNumber(std::u16string& ioText, Real inNumber)
{
	TextBuffer text;
	WriteNumber(text, inNumber);
	ioText.append(text.View());
}

void VJSONWriter::NewLine(sLONG inDepth)
{
	if (fOptions & JSON_WRITER_INDENT) {
		char16_t* out = fOut.Room(size_t(inDepth) + 1);
		*out++ = u'\n';
		out = std::fill_n(out, size_t(inDepth), u'\t');
		fOut.Commit(out);
	}
}

// Depths 0 to 255 are accepted. Only containers still open count as a cycle, so one object
// appearing twice side by side is written twice. Nothing is pushed on failure, and each success
// must be matched by a pop once the container is closed.
VError VJSONWriter::Enter(const void* inContainer, sLONG inDepth)
{
	if (inDepth >= kJSONMaxDepth || !HasStackForRecursion())
		return VE_JSON_TOO_DEEP;
	if (std::find(fOpen.begin(), fOpen.end(), inContainer) != fOpen.end())
		return VE_JSON_CYCLE;
	fOpen.push_back(inContainer);
	return VE_OK;
}

VError VJSONWriter::WriteValue(const VJSONValue& inValue, sLONG inDepth)
{
	switch (inValue.GetType()) {
		case JSON_null:
			fOut.Append(u"null");
			break;
		case JSON_undefined:
			fOut.Append((fOptions & JSON_WRITER_STANDARD) ? std::u16string_view(u"null") : std::u16string_view(u"undefined"));
			break;
		case JSON_true:
			fOut.Append(u"true");
			break;
		case JSON_false:
			fOut.Append(u"false");
			break;
		case JSON_number:
			WriteNumber(fOut, inValue.GetNumber());
			break;
		case JSON_string:
			WriteQuoted(fOut, inValue.GetStringView());
			break;
		case JSON_date: {
			VString text;
			VJSONValue::FormatISODate(inValue.GetDateMilliseconds(), (fOptions & JSON_WRITER_LOCAL_DATES) != 0, text);
			WriteQuoted(fOut, text.View());
			break;
		}
		case JSON_object:
			return WriteObject(inValue.GetObject(), inDepth);
		case JSON_array:
			return WriteArray(inValue.GetArray(), inDepth);
	}
	return VE_OK;
}

VError VJSONWriter::WriteObject(const VJSONObject* inObject, sLONG inDepth)
{
	VError err = Enter(inObject, inDepth);
	if (err != VE_OK)
		return err;
	if (IJSONObject* impl = inObject->GetImplementation()) {
		VString text;
		JSONImplStatus status = impl->IJSON_Stringify(*inObject, *this, text, err);
		if (status == JSON_IMPL_ERROR)
			return err != VE_OK ? err : VE_JSON_NOT_SERIALIZABLE;
		// The implementation's text goes in verbatim, without quoting or checking. Any status
		// other than error or OK falls through to writing the members one by one.
		if (status == JSON_IMPL_OK) {
			fOut.Append(text.View());
			fOpen.pop_back();
			return VE_OK;
		}
	}
	bool indent = (fOptions & JSON_WRITER_INDENT) != 0;
	bool standard = (fOptions & JSON_WRITER_STANDARD) != 0;
	fOut.Put(u'{');
	bool first = true;
	auto member = [&](const VString& inName, const VJSONValue& inValue) {
		if (standard && inValue.IsUndefined())
			return VE_OK;
		if (!first)
			fOut.Put(u',');
		// Cleared only once a member is really written, so a skipped undefined one leaves no stray
		// comma, and an object with nothing written stays "{}" even when indented.
		first = false;
		NewLine(inDepth + 1);
		WriteQuoted(fOut, inName.View());
		fOut.Append(indent ? std::u16string_view(u": ") : std::u16string_view(u":"));
		return WriteValue(inValue, inDepth + 1);
	};
	if (inObject->GetImplementation()) {
		for (VJSONPropertyConstIterator it(inObject); it.IsValid() && err == VE_OK; it.Next())
			err = member(it.GetName(), it.GetValue());
	} else {
		// Plain objects are read in place, without copying each value.
		for (VIndex i = 0; i < inObject->GetCount() && err == VE_OK; ++i)
			err = member(inObject->GetNameAt(i), inObject->GetValueAt(i));
	}
	if (err != VE_OK)
		return err;
	if (!first)
		NewLine(inDepth);
	fOut.Put(u'}');
	fOpen.pop_back();
	return VE_OK;
}

VError VJSONWriter::WriteArray(const VJSONArray* inArray, sLONG inDepth)
{
	QZ_TRY(Enter(inArray, inDepth));
	fOut.Put(u'[');
	VSize count = inArray->GetCount();
	// The count is read again on each pass because writing an element can run an implementation's
	// code, which might shorten the array. Elements added meanwhile are not written.
	for (VSize i = 0; i < count && i < inArray->GetCount(); ++i) {
		if (i)
			fOut.Put(u',');
		NewLine(inDepth + 1);
		QZ_TRY(WriteValue(inArray->GetNth(i), inDepth + 1));
	}
	if (count)
		NewLine(inDepth);
	fOut.Put(u']');
	fOpen.pop_back();
	return VE_OK;
}

} // namespace ulmo
