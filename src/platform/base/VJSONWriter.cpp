#include "platform/base/VJSONWriter.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStackCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ulmo {

// An implementation's IJSON_Stringify may call the writer again: the text under way is put
// aside meanwhile, and the open containers are kept so a cycle through it is still caught.
template <class F>
VError VJSONWriter::Run(F&& inWrite, VString& outText)
{
	std::u16string outer;
	outer.swap(fOut);
	size_t openCount = fOpen.size();
	// A writer used again mostly writes texts of about the same size.
	if (openCount == 0)
		fOut.reserve(fSizeHint);
	VError err = inWrite(sLONG(openCount));
	if (openCount == 0)
		fSizeHint = fOut.size();
	if (err == VE_OK)
		outText = VString(std::u16string_view(fOut));
	else
		outText.Clear();
	fOut.swap(outer);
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
			fOut += u"null";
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
			fOut += u"null";
			return VE_OK;
		}
		return WriteArray(inArray, inDepth);
	},
		outText);
}

VError VJSONWriter::StringifyValueToFile(const VJSONValue& inValue, const VFile& inFile)
{
	VString text;
	QZ_TRY(StringifyValue(inValue, text));
	return inFile.SetContentAsString(text, VTC_UTF_8, eCRM_NONE);
}

void VJSONWriter::AppendQuotedString(std::u16string& ioText, std::u16string_view inString)
{
	static const char16_t kHex[] = u"0123456789abcdef";
	ioText += u'"';
	const char16_t* p = inString.data();
	const char16_t* end = p + inString.size();
	while (p < end) {
		// Copy the run of characters that need no escape in one go.
		const char16_t* run = p;
		while (p < end && *p >= 0x20 && *p != u'"' && *p != u'\\' && (*p < 0xD800 || *p > 0xDFFF))
			++p;
		ioText.append(run, size_t(p - run));
		if (p == end)
			break;
		char16_t c = *p;
		if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
			ioText.append(p, 2);
			p += 2;
			continue;
		}
		++p;
		switch (c) {
			case u'"': ioText += u"\\\""; break;
			case u'\\': ioText += u"\\\\"; break;
			case u'\n': ioText += u"\\n"; break;
			case u'\r': ioText += u"\\r"; break;
			case u'\t': ioText += u"\\t"; break;
			case u'\b': ioText += u"\\b"; break;
			case u'\f': ioText += u"\\f"; break;
			default:
				// Other control characters, and unpaired surrogates so the text stays valid.
				ioText += u"\\u";
				ioText += kHex[(c >> 12) & 0xF];
				ioText += kHex[(c >> 8) & 0xF];
				ioText += kHex[(c >> 4) & 0xF];
				ioText += kHex[c & 0xF];
				break;
		}
	}
	ioText += u'"';
}

void VJSONWriter::QuoteString(const VString& inString, VString& outText)
{
	std::u16string s;
	AppendQuotedString(s, inString.View());
	outText = VString(std::u16string_view(s));
}

void VJSONWriter::AppendNumber(std::u16string& ioText, Real inNumber)
{
	if (!std::isfinite(inNumber)) {
		ioText += u"null";
		return;
	}
	char buf[32];
	// Whole numbers, the most common, take the short road: their digits written in place.
	if (inNumber >= -9007199254740992.0 && inNumber <= 9007199254740992.0 && inNumber == Real(sLONG8(inNumber)) && !(inNumber == 0 && std::signbit(inNumber))) {
		auto r = std::to_chars(buf, buf + sizeof(buf), sLONG8(inNumber));
		char16_t digits[32];
		std::copy(buf, r.ptr, digits);
		ioText.append(digits, size_t(r.ptr - buf));
		return;
	}
	auto r = std::to_chars(buf, buf + sizeof(buf), inNumber);
	// Exponents without leading zeros ("1.5e-7", "1e+21"), as scripts write them.
	bool inExponentDigits = false;
	for (char* c = buf; c < r.ptr; ++c) {
		if (*c == 'e') {
			ioText += u'e';
			if (c + 1 < r.ptr && (c[1] == '+' || c[1] == '-'))
				ioText += char16_t(*++c);
			inExponentDigits = true;
			continue;
		}
		if (inExponentDigits && *c == '0' && c + 1 < r.ptr)
			continue;
		inExponentDigits = false;
		ioText += char16_t(*c);
	}
}

void VJSONWriter::NewLine(sLONG inDepth)
{
	if (fOptions & JSON_WRITER_INDENT) {
		fOut += u'\n';
		fOut.append(size_t(inDepth), u'\t');
	}
}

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
			fOut += u"null";
			break;
		case JSON_undefined:
			fOut += (fOptions & JSON_WRITER_STANDARD) ? u"null" : u"undefined";
			break;
		case JSON_true:
			fOut += u"true";
			break;
		case JSON_false:
			fOut += u"false";
			break;
		case JSON_number:
			AppendNumber(fOut, inValue.GetNumber());
			break;
		case JSON_string:
			AppendQuotedString(fOut, inValue.GetStringView());
			break;
		case JSON_date: {
			VString text;
			VJSONValue::FormatISODate(inValue.GetDateMilliseconds(), (fOptions & JSON_WRITER_LOCAL_DATES) != 0, text);
			AppendQuotedString(fOut, text.View());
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
		if (status == JSON_IMPL_OK) {
			fOut.append(text.View());
			fOpen.pop_back();
			return VE_OK;
		}
	}
	bool indent = (fOptions & JSON_WRITER_INDENT) != 0;
	bool standard = (fOptions & JSON_WRITER_STANDARD) != 0;
	fOut += u'{';
	bool first = true;
	auto member = [&](const VString& inName, const VJSONValue& inValue) {
		if (standard && inValue.IsUndefined())
			return VE_OK;
		if (!first)
			fOut += u',';
		first = false;
		NewLine(inDepth + 1);
		AppendQuotedString(fOut, inName.View());
		fOut += indent ? u": " : u":";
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
	fOut += u'}';
	fOpen.pop_back();
	return VE_OK;
}

VError VJSONWriter::WriteArray(const VJSONArray* inArray, sLONG inDepth)
{
	QZ_TRY(Enter(inArray, inDepth));
	fOut += u'[';
	VSize count = inArray->GetCount();
	for (VSize i = 0; i < count && i < inArray->GetCount(); ++i) {
		if (i)
			fOut += u',';
		NewLine(inDepth + 1);
		QZ_TRY(WriteValue(inArray->GetNth(i), inDepth + 1));
	}
	if (count)
		NewLine(inDepth);
	fOut += u']';
	fOpen.pop_back();
	return VE_OK;
}

} // namespace ulmo
