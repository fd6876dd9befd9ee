#include "platform/base/VJSONValue.h"

#include "platform/base/VCivilDays.h"
#include "platform/base/VCompareOptions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VStackCheck.h"
#include "platform/base/VTime.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unordered_set>
#include <vector>

namespace ulmo {

const VString VJSONValue::sNullString("null");
const VString VJSONValue::sUndefinedString("undefined");
const VString VJSONValue::sTrueString("true");
const VString VJSONValue::sFalseString("false");
const VJSONValue VJSONValue::sUndefined;
const VJSONValue VJSONValue::sNull(JSON_null);

VJSONValue::VJSONValue(JSONType inType)
	: fType(JSON_undefined)
{
	fNumber = 0;
	switch (inType) {
		case JSON_null:
		case JSON_false:
		case JSON_true:
		case JSON_undefined:
			fType = inType;
			break;
		case JSON_number:
		case JSON_date:
			fType = inType;
			break;
		case JSON_string:
			SetString(VString());
			break;
		case JSON_object:
		case JSON_array:
			fType = JSON_null; // no object to hold
			break;
	}
}

VJSONValue::VJSONValue(VJSONObject* inObject)
	: fType(JSON_undefined)
{
	SetObject(inObject);
}

VJSONValue::VJSONValue(VJSONArray* inArray)
	: fType(JSON_undefined)
{
	SetArray(inArray);
}

VJSONValue::VJSONValue(const VJSONValue& inOther)
	: fType(JSON_undefined)
{
	fNumber = 0;
	CopyContent(inOther);
}

VJSONValue& VJSONValue::operator=(const VJSONValue& inOther)
{
	if (this != &inOther) {
		// Hold the other's content before releasing ours: it may live inside what we hold.
		VJSONValue copy(inOther);
		*this = std::move(copy);
	}
	return *this;
}

VJSONValue& VJSONValue::operator=(VJSONValue&& inOther) noexcept
{
	if (this != &inOther) {
		JSONType oldType = fType;
		sLONG8 oldContent = fDate;
		fType = inOther.fType;
		fStamp = inOther.fStamp;
		fStringLength = inOther.fStringLength;
		fDate = inOther.fDate;
		inOther.fType = JSON_undefined;
		inOther.fNumber = 0;
		inOther.fStringLength = 0;
		// Released last: the old content may own the moved value.
		if (HoldsContent(oldType)) {
			VJSONValue old;
			old.fType = oldType;
			old.fDate = oldContent;
		}
	}
	return *this;
}

namespace {

// Releasing the last reference to a long chain of nested objects (a linked list built by code)
// would destroy it recursively, one stack frame per level. Releases nest on the stack up to a
// few levels (a collection of objects of collections frees in one pass); deeper, the releases
// are queued and done one after another by the outermost release.
// The queue is plain memory (no destructor), so values released while the program's static
// objects are destroyed, after the thread's own objects are gone, still find it usable. Fibers
// of one thread share it: a release queued while another fiber's release is suspended is done
// when that one resumes.
struct PendingReleases {
	const IRefCountable** fItems;
	size_t fCount;
	size_t fCapacity;
	uint32_t fDepth; // releases under way on the stack
};
__attribute__((tls_model("initial-exec"))) constinit thread_local PendingReleases tPending = { nullptr, 0, 0, 0 };

// Releases nested deeper than this are queued.
constexpr uint32_t kMostNestedReleases = 16;

// The queued releases, each at the depth of one nested release.
void DrainPendingReleases(PendingReleases& ioPending)
{
	ioPending.fDepth = 2;
	while (ioPending.fCount)
		ioPending.fItems[--ioPending.fCount]->Release();
}

// After the outermost release: the queue's memory given back.
void EndOutermostRelease(PendingReleases& ioPending)
{
	std::free(ioPending.fItems);
	ioPending.fItems = nullptr;
	ioPending.fCapacity = 0;
	ioPending.fDepth = 0;
}

void ReleaseContainer(const IRefCountable* inContainer)
{
	PendingReleases& pending = tPending;
	if (pending.fDepth >= kMostNestedReleases) {
		if (pending.fCount == pending.fCapacity) {
			size_t capacity = pending.fCapacity ? pending.fCapacity * 2 : 64;
			void* items = std::realloc(pending.fItems, capacity * sizeof(*pending.fItems));
			if (!items) {
				// No room to queue: release now, deeper on the stack.
				inContainer->Release();
				return;
			}
			pending.fItems = static_cast<const IRefCountable**>(items);
			pending.fCapacity = capacity;
		}
		pending.fItems[pending.fCount++] = inContainer;
		return;
	}
	if (pending.fDepth > 0) {
		++pending.fDepth;
		inContainer->Release();
		--pending.fDepth;
		return;
	}
	pending.fDepth = 1;
	inContainer->Release();
	DrainPendingReleases(pending);
	EndOutermostRelease(pending);
}

} // namespace

namespace {
constexpr size_t kReleaseAhead = 8;
} // namespace

void VJSONValue::ReleaseValues(VJSONValue* ioValues, size_t inCount)
{
	PendingReleases& pending = tPending;
	if (pending.fDepth >= kMostNestedReleases) {
		for (size_t i = 0; i < inCount; ++i)
			if (HoldsContent(ioValues[i].fType))
				ioValues[i].ReleaseContent();
		return;
	}
	// Each container released one level deeper, as ReleaseContainer does; outermost, what
	// a release queued is done before the next value.
	const bool outermost = pending.fDepth == 0;
	++pending.fDepth;
	for (size_t i = 0; i < inCount; ++i) {
		// The count of what a value some elements on holds asked for early: the values sit in a
		// row, what they hold anywhere, and each release waits on its count.
		if (i + kReleaseAhead < inCount)
			ioValues[i + kReleaseAhead].PrefetchContent();
		VJSONValue& value = ioValues[i];
		const JSONType type = value.fType;
		if (type == JSON_string) {
			value.fType = JSON_undefined;
			value.fStringLength = 0;
			VString::ReleaseBuffer(value.fStringBuffer);
		} else if (type == JSON_object || type == JSON_array) {
			value.fType = JSON_undefined;
			if (type == JSON_object)
				value.fObject->Release();
			else
				value.fArray->Release();
			if (outermost && pending.fCount) {
				DrainPendingReleases(pending);
				pending.fDepth = 1;
			}
		}
	}
	if (outermost)
		EndOutermostRelease(pending);
	else
		--pending.fDepth;
}

void VJSONValue::ReleaseContent()
{
	switch (fType) {
		case JSON_string:
			VString::ReleaseBuffer(fStringBuffer);
			fStringLength = 0;
			break;
		case JSON_object:
			ReleaseContainer(fObject);
			break;
		case JSON_array:
			ReleaseContainer(fArray);
			break;
		default:
			break;
	}
	fType = JSON_undefined;
	fNumber = 0;
}

void VJSONValue::ReleaseContentOf(JSONType inType, sLONG8 inContent)
{
	VJSONValue old;
	old.fType = inType;
	old.fDate = inContent;
}

void VJSONValue::CopyContent(const VJSONValue& inOther)
{
	fType = inOther.fType;
	fStamp = inOther.fStamp;
	fStringLength = inOther.fStringLength;
	fDate = inOther.fDate;
	switch (fType) {
		case JSON_string:
			VString::RetainBuffer(fStringBuffer);
			break;
		case JSON_object:
			fObject->Retain();
			break;
		case JSON_array:
			fArray->Retain();
			break;
		default:
			break;
	}
}

VJSONValue VJSONValue::MakeDate(sLONG8 inMilliseconds)
{
	VJSONValue v;
	v.SetDate(inMilliseconds);
	return v;
}

void VJSONValue::SetDate(sLONG8 inMilliseconds)
{
	Assign(JSON_date);
	fDate = inMilliseconds;
}

bool VJSONValue::GetTime(VTime& outTime) const
{
	if (fType != JSON_date) {
		outTime.SetNull(true);
		return false;
	}
	outTime.FromMillisecondsSince1970(fDate);
	return true;
}

void VJSONValue::SetTime(const VTime& inTime)
{
	if (inTime.IsNull())
		SetNull();
	else
		SetDate(inTime.GetMillisecondsSince1970());
}

void VJSONValue::SetString(const VString& inString)
{
	const UniChar* buffer = inString.RetainBuffer();
	Assign(JSON_string);
	fStringBuffer = buffer;
	fStringLength = buffer ? inString.GetLength() : 0;
}

void VJSONValue::SetObject(VJSONObject* inObject)
{
	if (inObject)
		inObject->Retain();
	Assign(inObject ? JSON_object : JSON_null);
	if (inObject)
		fObject = inObject;
}

void VJSONValue::SetArray(VJSONArray* inArray)
{
	if (inArray)
		inArray->Retain();
	Assign(inArray ? JSON_array : JSON_null);
	if (inArray)
		fArray = inArray;
}

void VJSONValue::GetString(VString& outString) const
{
	switch (fType) {
		case JSON_string:
			if (fStringBuffer)
				outString.AssignBuffer(fStringBuffer, fStringLength);
			else
				outString.Clear();
			break;
		case JSON_null:
			outString = sNullString;
			break;
		case JSON_undefined:
			outString = sUndefinedString;
			break;
		case JSON_true:
			outString = sTrueString;
			break;
		case JSON_false:
			outString = sFalseString;
			break;
		case JSON_date:
			FormatISODate(fDate, false, outString);
			break;
		case JSON_number:
		case JSON_object:
		case JSON_array:
			if (Stringify(outString, 0) != VE_OK)
				outString.Clear();
			break;
	}
}

VString VJSONValue::GetString() const
{
	VString s;
	GetString(s);
	return s;
}

bool VJSONValue::EqualsString(const VString& inString, bool inDiacritical) const
{
	if (fType != JSON_string)
		return false;
	if (inDiacritical)
		return GetStringView() == inString.View();
	return VIntlMgr::GetDefaultMgr()->GetCollator()->EqualString(GetStringView(), inString.View(), false);
}

VError VJSONValue::Stringify(VString& outText, sLONG inWriterOptions) const
{
	VJSONWriter writer(inWriterOptions);
	return writer.StringifyValue(*this, outText);
}

VError VJSONValue::LoadFromFile(const VFile& inFile)
{
	return VJSONImporter::ParseFile(inFile, *this, JSON_IMPORT_SKIP_BOM);
}

VError VJSONValue::SaveToFile(const VFile& inFile, bool inIndented) const
{
	VJSONWriter writer(JSON_WRITER_STANDARD | (inIndented ? JSON_WRITER_INDENT : 0));
	return writer.StringifyValueToFile(*this, inFile);
}

// --- Dates

namespace {

// Offset of local time from UTC, in seconds, at a UTC instant.
sLONG LocalOffsetAt(sLONG8 inSeconds)
{
	time_t t = time_t(inSeconds);
	struct tm local;
	if (!localtime_r(&t, &local))
		return 0;
	return sLONG(local.tm_gmtoff);
}

// A UTC instant in milliseconds moved to local time, with the offset used in seconds; an
// instant so far out that the move would overflow stays where it is, offset 0.
sLONG8 ShiftedToLocal(sLONG8 inMilliseconds, sLONG* outOffset = nullptr)
{
	sLONG offset = LocalOffsetAt(FloorDiv(inMilliseconds, 1000));
	sLONG8 shifted;
	if (__builtin_add_overflow(inMilliseconds, sLONG8(offset) * 1000, &shifted)) {
		offset = 0;
		shifted = inMilliseconds;
	}
	if (outOffset)
		*outOffset = offset;
	return shifted;
}

void AppendDigits(std::u16string& out, sLONG8 value, int width)
{
	char buf[24];
	int n = 0;
	if (value < 0)
		value = -value;
	do {
		buf[n++] = char('0' + value % 10);
		value /= 10;
	} while (value && n < 20);
	for (int i = n; i < width; ++i)
		out += u'0';
	while (n)
		out += char16_t(buf[--n]);
}

} // namespace

sLONG8 VJSONValue::DateFromYMD(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour, sLONG inMinute, sLONG inSecond, sLONG inMillisecond)
{
	sLONG8 days = DaysFromCivil(inYear, inMonth, inDay);
	return ((days * 24 + inHour) * 60 + inMinute) * 60000 + sLONG8(inSecond) * 1000 + inMillisecond;
}

bool VJSONValue::GetDate(sLONG& outYear, sLONG& outMonth, sLONG& outDay, bool inLocal) const
{
	if (fType != JSON_date)
		return false;
	sLONG8 ms = inLocal ? ShiftedToLocal(fDate) : fDate;
	sLONG8 y, m, d;
	CivilFromDays(FloorDiv(ms, 86400000), y, m, d);
	outYear = sLONG(y);
	outMonth = sLONG(m);
	outDay = sLONG(d);
	return true;
}

void VJSONValue::FormatISODate(sLONG8 inMilliseconds, bool inLocal, VString& outText)
{
	sLONG offset = 0;
	sLONG8 ms = inLocal ? ShiftedToLocal(inMilliseconds, &offset) : inMilliseconds;
	sLONG8 days = FloorDiv(ms, 86400000);
	sLONG8 inDay = FloorMod(ms, 86400000);
	sLONG8 y, m, d;
	CivilFromDays(days, y, m, d);
	std::u16string s;
	if (y < 0)
		s += u'-';
	else if (y > 9999)
		s += u'+';
	AppendDigits(s, y, 4);
	s += u'-';
	AppendDigits(s, m, 2);
	s += u'-';
	AppendDigits(s, d, 2);
	s += u'T';
	AppendDigits(s, inDay / 3600000, 2);
	s += u':';
	AppendDigits(s, (inDay / 60000) % 60, 2);
	s += u':';
	AppendDigits(s, (inDay / 1000) % 60, 2);
	s += u'.';
	AppendDigits(s, inDay % 1000, 3);
	if (!inLocal)
		s += u'Z';
	else {
		s += offset < 0 ? u'-' : u'+';
		sLONG a = offset < 0 ? -offset : offset;
		AppendDigits(s, a / 3600, 2);
		s += u':';
		AppendDigits(s, (a / 60) % 60, 2);
	}
	outText = VString(std::u16string_view(s));
}

bool VJSONValue::ParseISODate(std::u16string_view inText, sLONG8& outMilliseconds)
{
	size_t pos = 0;
	auto digits = [&](size_t count, sLONG& out) -> bool {
		if (pos + count > inText.size())
			return false;
		sLONG v = 0;
		for (size_t i = 0; i < count; ++i) {
			char16_t c = inText[pos + i];
			if (c < u'0' || c > u'9')
				return false;
			v = v * 10 + (c - u'0');
		}
		pos += count;
		out = v;
		return true;
	};
	auto expect = [&](char16_t c) -> bool {
		if (pos < inText.size() && inText[pos] == c) {
			++pos;
			return true;
		}
		return false;
	};
	sLONG year, month, day, hour = 0, minute = 0, second = 0, millis = 0;
	if (!digits(4, year) || !expect(u'-') || !digits(2, month) || !expect(u'-') || !digits(2, day))
		return false;
	if (month < 1 || month > 12 || day < 1)
		return false;
	static const sLONG kDays[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
	bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
	if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
		return false;
	if (pos == inText.size()) {
		outMilliseconds = DateFromYMD(year, month, day);
		return true;
	}
	if (!expect(u'T') || !digits(2, hour) || !expect(u':') || !digits(2, minute))
		return false;
	if (expect(u':')) {
		if (!digits(2, second))
			return false;
		if (expect(u'.')) {
			// 1 to 9 fraction digits; milliseconds keep the first three.
			size_t start = pos;
			sLONG scale = 100;
			while (pos < inText.size() && inText[pos] >= u'0' && inText[pos] <= u'9') {
				if (scale) {
					millis += (inText[pos] - u'0') * scale;
					scale /= 10;
				}
				++pos;
			}
			if (pos == start || pos - start > 9)
				return false;
		}
	}
	if (hour > 23 || minute > 59 || second > 59)
		return false;
	sLONG8 ms = DateFromYMD(year, month, day, hour, minute, second, millis);
	if (pos == inText.size()) {
		// No zone: local time; the offset is the one in force at about that time.
		ms -= sLONG8(LocalOffsetAt(FloorDiv(ms, 1000) - LocalOffsetAt(FloorDiv(ms, 1000)))) * 1000;
	} else if (expect(u'Z')) {
	} else {
		bool negative = inText[pos] == u'-';
		if (!expect(u'+') && !expect(u'-'))
			return false;
		sLONG oh, om = 0;
		if (!digits(2, oh))
			return false;
		if (expect(u':')) {
			if (!digits(2, om))
				return false;
		} else if (pos < inText.size() && !digits(2, om))
			return false;
		if (oh > 23 || om > 59)
			return false;
		sLONG8 offset = (sLONG8(oh) * 60 + om) * 60000;
		ms += negative ? offset : -offset;
	}
	if (pos != inText.size())
		return false;
	outMilliseconds = ms;
	return true;
}

// --- Comparison

namespace {

int TypeRank(JSONType inType)
{
	switch (inType) {
		case JSON_undefined:
			return 0;
		case JSON_null:
			return 1;
		case JSON_false:
		case JSON_true:
			return 2;
		case JSON_number:
			return 3;
		case JSON_string:
			return 4;
		case JSON_date:
			return 5;
		case JSON_object:
			return 6;
		case JSON_array:
			return 7;
	}
	return 0;
}

template <class T>
CompareResult Order(T a, T b)
{
	return a < b ? CR_SMALLER : (b < a ? CR_BIGGER : CR_EQUAL);
}

CompareResult CompareStrings(std::u16string_view a, std::u16string_view b, const VCompareOptions& inOptions)
{
	const VCollator* collator = inOptions.GetIntlManager()->GetCollator();
	if (inOptions.IsLike() && collator->EqualString_Like(a, b, inOptions.IsDiacritical()))
		return CR_EQUAL;
	CompareResult r = collator->CompareString(a, b, inOptions.IsDiacritical());
	// A pattern that did not match is not equal, whatever the collation says of the wildcard.
	if (r == CR_EQUAL && inOptions.IsLike())
		r = Order(a, b);
	return r;
}

struct PairHash {
	size_t operator()(const std::pair<const void*, const void*>& p) const noexcept
	{
		return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
	}
};

class DeepComparer {
public:
	explicit DeepComparer(const VCompareOptions& inOptions)
		: fOptions(inOptions)
	{}

	bool Equal(const VJSONValue& a, const VJSONValue& b, sLONG inDepth)
	{
		if (a.GetType() != b.GetType())
			return false;
		switch (a.GetType()) {
			case JSON_object:
				return EqualObjects(a.GetObject(), b.GetObject(), inDepth);
			case JSON_array:
				return EqualArrays(a.GetArray(), b.GetArray(), inDepth);
			default:
				return a.CompareTo(b, fOptions) == CR_EQUAL;
		}
	}

private:
	// A pair already being compared further up counts as equal: if they differ, the
	// difference shows elsewhere in the walk.
	bool Enter(const void* a, const void* b, sLONG inDepth, bool& outResult)
	{
		if (a == b) {
			outResult = true;
			return false;
		}
		if (inDepth >= kJSONMaxDepth || !HasStackForRecursion()) {
			outResult = false;
			return false;
		}
		if (!fVisiting.insert({ a, b }).second) {
			outResult = true;
			return false;
		}
		return true;
	}

	bool EqualObjects(const VJSONObject* a, const VJSONObject* b, sLONG inDepth)
	{
		bool result;
		if (!Enter(a, b, inDepth, result))
			return result;
		result = EqualObjectContents(a, b, inDepth);
		fVisiting.erase({ a, b });
		return result;
	}

	bool EqualObjectContents(const VJSONObject* a, const VJSONObject* b, sLONG inDepth)
	{
		// Native implementations have no comparable content: only the same one is equal.
		if (a->GetImplementation() != b->GetImplementation())
			return false;
		if (a->getClassName() != b->getClassName() || a->GetCount() != b->GetCount())
			return false;
		for (VIndex i = 0; i < a->GetCount(); ++i) {
			VJSONValue other = b->GetProperty(a->GetNameAt(i));
			if (other.IsUndefined() && !b->HasProperty(a->GetNameAt(i)))
				return false;
			if (!Equal(a->GetValueAt(i), other, inDepth + 1))
				return false;
		}
		return true;
	}

	bool EqualArrays(const VJSONArray* a, const VJSONArray* b, sLONG inDepth)
	{
		bool result;
		if (!Enter(a, b, inDepth, result))
			return result;
		result = a->GetCount() == b->GetCount() && a->getClassName() == b->getClassName();
		for (VSize i = 0; result && i < a->GetCount(); ++i)
			result = Equal(a->GetNth(i), b->GetNth(i), inDepth + 1);
		fVisiting.erase({ a, b });
		return result;
	}

	const VCompareOptions& fOptions;
	std::unordered_set<std::pair<const void*, const void*>, PairHash> fVisiting;
};

} // namespace

CompareResult VJSONValue::CompareTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const
{
	int rankA = TypeRank(fType), rankB = TypeRank(inOther.fType);
	if (rankA != rankB)
		return rankA < rankB ? CR_SMALLER : CR_BIGGER;
	switch (fType) {
		case JSON_undefined:
		case JSON_null:
			return CR_EQUAL;
		case JSON_false:
		case JSON_true:
			return Order(int(fType == JSON_true), int(inOther.fType == JSON_true));
		case JSON_number:
			return VJSONValue::CompareNumbers(fNumber, inOther.fNumber, inOptions.GetEpsilon());
		case JSON_string:
			// Two values of one buffer are one text, equal under any collation.
			if (fStringBuffer == inOther.fStringBuffer && fStringLength == inOther.fStringLength && !inOptions.IsLike())
				return CR_EQUAL;
			return CompareStrings(GetStringView(), inOther.GetStringView(), inOptions);
		case JSON_date:
			return Order(fDate, inOther.fDate);
		case JSON_object:
			return Order(std::less<const void*>()(fObject, inOther.fObject) ? 0 : (fObject == inOther.fObject ? 1 : 2), 1);
		case JSON_array:
			return Order(std::less<const void*>()(fArray, inOther.fArray) ? 0 : (fArray == inOther.fArray ? 1 : 2), 1);
	}
	return CR_EQUAL;
}

bool VJSONValue::DeepEqualTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const
{
	DeepComparer comparer(inOptions);
	return comparer.Equal(*this, inOther, 0);
}

} // namespace ulmo
