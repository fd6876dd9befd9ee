/*
 * Turns a JSON value into a little-endian byte form and back, in memory or through a stream. The
 * form is a magic, a version byte and one value: a tag byte, then what that tag calls for, with
 * containers nesting the same way. The writer appends to one buffer while it recurses, and keeps
 * the containers it is inside in fOpen to refuse cycles. The importer walks fPos over borrowed
 * bytes and checks counts and lengths against what remains before it uses them. Objects with a
 * native implementation carry a signature, which the locked factory map turns into a creator on
 * reading.
 */
#include "platform/base/VJSONBinary.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStackCheck.h"
#include "platform/base/VStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace ulmo {

namespace {

constexpr uBYTE kMagic[4] = { 'Q', 'J', 'S', 'B' };
constexpr uBYTE kVersion = 1;
// Shares the tag byte with the JSONType values, which are written as they are: it must differ from
// each of them, and renumbering JSONType would change the format.
constexpr uBYTE kTagNativeObject = 9;
// A stream's byte count is refused beyond this.
constexpr uLONG8 kMaxStreamedSize = 0x7FFFFFFF;

// Swapping bytes is its own inverse, so the writer and the importer both use this. On a
// little-endian machine it returns the value untouched.
template <class T>
T ToLittle(T inValue)
{
	if constexpr (std::endian::native == std::endian::big) {
		if constexpr (sizeof(T) == 2)
			return T(__builtin_bswap16(uWORD(inValue)));
		else if constexpr (sizeof(T) == 4)
			return T(__builtin_bswap32(uLONG(inValue)));
		else
			return T(__builtin_bswap64(uLONG8(inValue)));
	}
	return inValue;
}

std::mutex& FactoryMutex()
{
	// Built on first use, so a registration made while other files' statics are still being set up
	// finds a working mutex. The map below relies on the same.
	static std::mutex m;
	return m;
}

std::unordered_map<OsType, VJSONObjectFactory::Creator>& FactoryMap()
{
	static std::unordered_map<OsType, VJSONObjectFactory::Creator> m;
	return m;
}

} // namespace

// --- Factory

void VJSONObjectFactory::RegisterSignature(OsType inSignature, Creator inCreator)
{
	std::lock_guard<std::mutex> lock(FactoryMutex());
	// Registering a signature again replaces its earlier creator.
	FactoryMap()[inSignature] = inCreator;
}

void VJSONObjectFactory::UnregisterSignature(OsType inSignature)
{
	std::lock_guard<std::mutex> lock(FactoryMutex());
	FactoryMap().erase(inSignature);
}

VJSONObjectFactory::Creator VJSONObjectFactory::GetCreator(OsType inSignature)
{
	// The creator is copied out under the lock and called by the importer once the lock is gone,
	// so a creator may itself use the factory without deadlock.
	std::lock_guard<std::mutex> lock(FactoryMutex());
	auto it = FactoryMap().find(inSignature);
	return it == FactoryMap().end() ? nullptr : it->second;
}

// --- Writer

VJSONBinaryWriter::VJSONBinaryWriter(sLONG inOptions, VSize inStartSize)
	: fOptions(inOptions)
{
	fBuffer.reserve(inStartSize);
}

bool VJSONBinaryWriter::PutData(const void* inData, VSize inCount)
{
	try {
		const uBYTE* p = static_cast<const uBYTE*>(inData);
		fBuffer.insert(fBuffer.end(), p, p + inCount);
	} catch (const std::bad_alloc&) {
		return false;
	} catch (const std::length_error&) {
		return false;
	}
	return true;
}

bool VJSONBinaryWriter::PutWord(sWORD inValue)
{
	sWORD v = ToLittle(inValue);
	return PutData(&v, sizeof(v));
}

bool VJSONBinaryWriter::PutLong(sLONG inValue)
{
	sLONG v = ToLittle(inValue);
	return PutData(&v, sizeof(v));
}

bool VJSONBinaryWriter::PutLong8(sLONG8 inValue)
{
	sLONG8 v = ToLittle(inValue);
	return PutData(&v, sizeof(v));
}

bool VJSONBinaryWriter::PutReal(Real inValue)
{
	// The bit pattern is stored, not a rounded text, so a negative zero or the last digit of a
	// fraction comes back exactly.
	return PutLong8(std::bit_cast<sLONG8>(inValue));
}

bool VJSONBinaryWriter::PutString(std::u16string_view inString)
{
	// The count is in UTF-16 units, not bytes: "AB" becomes 02 00 00 00 41 00 42 00. An empty
	// string is just four zero bytes.
	if (!PutLong(sLONG(inString.size())))
		return false;
	if constexpr (std::endian::native == std::endian::little)
		return PutData(inString.data(), inString.size() * 2);
	for (char16_t c : inString) {
		if (!PutWord(sWORD(c)))
			return false;
	}
	return true;
}

VError VJSONBinaryWriter::WriteValue(const VJSONValue& inValue)
{
	// Remembered so that a failure cuts off only this value's bytes and keeps what the buffer held
	// before.
	VSize start = fBuffer.size();
	// A failed write returns without popping its containers; clearing here keeps them from being
	// taken for a cycle next time.
	fOpen.clear();
	VError err = PutData(kMagic, 4) && PutByte(kVersion) ? Write(inValue, 0) : VE_MEMORY_FULL;
	if (err != VE_OK) {
		fBuffer.resize(start);
		if (err == VE_JSON_CYCLE || err == VE_JSON_TOO_DEEP || err == VE_JSON_NOT_SERIALIZABLE || err == VE_MEMORY_FULL)
			vThrowError(err);
	}
	return err;
}

VError VJSONBinaryWriter::Write(const VJSONValue& inValue, sLONG inDepth)
{
	JSONType type = inValue.GetType();
	// Objects leave before the type byte is put, because WriteObject chooses between the plain tag
	// and the native one, or writes a replacement value.
	if (type == JSON_object)
		return WriteObject(inValue.GetObject(), inDepth);
	if (!PutByte(uBYTE(type)))
		return VE_MEMORY_FULL;
	bool ok = true;
	switch (type) {
		case JSON_string:
			ok = PutString(inValue.GetStringView());
			break;
		case JSON_number:
			ok = PutReal(inValue.GetNumber());
			break;
		case JSON_date:
			ok = PutLong8(inValue.GetDateMilliseconds());
			break;
		case JSON_array: {
			const VJSONArray* array = inValue.GetArray();
			if (inDepth >= kJSONMaxDepth || !HasStackForRecursion())
				return VE_JSON_TOO_DEEP;
			// Only containers on the path from the root are in fOpen. An array held twice side by
			// side is therefore written twice, and read back as two arrays; one that contains
			// itself gives VE_JSON_CYCLE.
			if (std::find(fOpen.begin(), fOpen.end(), array) != fOpen.end())
				return VE_JSON_CYCLE;
			fOpen.push_back(array);
			VSize count = array->GetCount();
			if (!PutString(array->GetOwnClassName().View()) || !PutLong(sLONG(count)))
				return VE_MEMORY_FULL;
			for (VSize i = 0; i < count; ++i) {
				QZ_TRY(Write(array->GetNth(i), inDepth + 1));
			}
			fOpen.pop_back();
			break;
		}
		// Null, true, false and undefined are complete with their type byte.
		default:
			break;
	}
	return ok ? VE_OK : VE_MEMORY_FULL;
}

VError VJSONBinaryWriter::WriteObject(const VJSONObject* inObject, sLONG inDepth)
{
	if (inDepth >= kJSONMaxDepth || !HasStackForRecursion())
		return VE_JSON_TOO_DEEP;
	if (std::find(fOpen.begin(), fOpen.end(), inObject) != fOpen.end())
		return VE_JSON_CYCLE;
	IJSONObject* impl = inObject->GetImplementation();
	if (impl) {
		// The implementation may store another value in its place.
		VJSONValue value{ const_cast<VJSONObject*>(inObject) };
		impl->IJSON_GetValueToWriteToBuffer(*inObject, value);
		// The replacement takes the object's place, hence the same depth. The object is not yet in
		// fOpen at this point.
		if (value.GetObject() != inObject)
			return Write(value, inDepth);
	}
	fOpen.push_back(inObject);
	OsType signature = impl ? impl->IJSON_GetBinarySignature() : 0;
	bool native = false;
	if (signature != 0) {
		// Marks where the native tag goes, so that an implementation that declines can have its
		// tag, signature and partial payload taken back.
		VSize start = fBuffer.size();
		if (!PutByte(kTagNativeObject) || !PutLong(sLONG(signature)))
			return VE_MEMORY_FULL;
		VSize payloadStart = fBuffer.size();
		VError err = VE_OK;
		JSONImplStatus status = impl->IJSON_WriteToBuffer(*inObject, *this, err);
		if (status == JSON_IMPL_ERROR)
			return err != VE_OK ? err : VE_JSON_NOT_SERIALIZABLE;
		if (status == JSON_IMPL_OK) {
			// The payload must be exactly what its length field says, or nothing could read past it.
			uLONG8 length = 0;
			VSize written = fBuffer.size() - payloadStart;
			// The implementation writes its own 8-byte length first, and the importer reads it
			// before calling the creator. For 3 bytes of content, written is 11 and the length
			// must say 3; fewer than 8 bytes cannot even hold the field.
			if (written < 8)
				return VE_JSON_NOT_SERIALIZABLE;
			std::memcpy(&length, fBuffer.data() + payloadStart, 8);
			length = ToLittle(length);
			if (length != written - 8)
				return VE_JSON_NOT_SERIALIZABLE;
			native = true;
		} else
			fBuffer.resize(start); // no form of its own: stored as a plain object
	}
	if (!native && !PutByte(uBYTE(JSON_object)))
		return VE_MEMORY_FULL;
	// Properties follow a native payload too, so those set on the object beside its
	// implementation's data are kept.
	VError err = WriteProperties(inObject, inDepth);
	if (err == VE_OK)
		fOpen.pop_back();
	return err;
}

VError VJSONBinaryWriter::WriteProperties(const VJSONObject* inObject, sLONG inDepth)
{
	// Class name, count, then name and value pairs. With no class name or implementation, {"a":1}
	// takes 29 bytes in all: 5 of header, 1 tag, 4 for the empty class name, 4 for the count, 6
	// for the name, 1 type byte and 8 for the number.
	VIndex count = inObject->GetCount();
	if (!PutString(inObject->GetOwnClassName().View()) || !PutLong(count))
		return VE_MEMORY_FULL;
	for (VIndex i = 0; i < count; ++i) {
		if (!PutString(inObject->GetNameAt(i).View()))
			return VE_MEMORY_FULL;
		QZ_TRY(Write(inObject->GetValueAt(i), inDepth + 1));
	}
	return VE_OK;
}

VError VJSONBinaryWriter::WriteToStream(const VJSONValue& inValue, VStream* ioStream)
{
	// The value is encoded whole in memory first: its size must precede it, and a value that
	// cannot be encoded leaves the stream untouched.
	VJSONBinaryWriter writer;
	QZ_TRY(writer.WriteValue(inValue));
	uLONG8 size = ToLittle(uLONG8(writer.GetSize()));
	QZ_TRY(ioStream->PutData(&size, 8));
	return ioStream->PutData(writer.GetData(), writer.GetSize());
}

// --- Importer

VJSONBinaryImporter::VJSONBinaryImporter(const void* inData, VSize inSize, sLONG inOptions)
	: fData(static_cast<const uBYTE*>(inData))
	, fSize(inData ? inSize : 0)
	, fOptions(inOptions)
{
}

bool VJSONBinaryImporter::GetBytes(void* outData, VSize inCount)
{
	// A read that does not fit consumes nothing and leaves outData as it was.
	if (inCount > Remaining())
		return false;
	if (inCount)
		std::memcpy(outData, fData + fPos, inCount);
	fPos += inCount;
	return true;
}

bool VJSONBinaryImporter::GetUInt32(uLONG& outValue)
{
	if (!GetBytes(&outValue, 4))
		return false;
	outValue = ToLittle(outValue);
	return true;
}

bool VJSONBinaryImporter::GetUInt64(uLONG8& outValue)
{
	if (!GetBytes(&outValue, 8))
		return false;
	outValue = ToLittle(outValue);
	return true;
}

VError VJSONBinaryImporter::GetString(VString& outString)
{
	uLONG count;
	// Halving what remains avoids doubling an untrusted count, which could overflow. With 5 bytes
	// left, at most 2 units are accepted. The check comes before the allocation, so a false count
	// cannot ask for memory.
	if (!GetUInt32(count) || count > Remaining() / 2 || count > 0x7FFFFFF0)
		return VE_JSON_BAD_BINARY_DATA;
	if (count == 0) {
		outString.Clear();
		return VE_OK;
	}
	UniChar* chars = outString.GetCPointerForWrite(VIndex(count));
	if (!chars)
		return VE_MEMORY_FULL;
	std::memcpy(chars, fData + fPos, size_t(count) * 2);
	if constexpr (std::endian::native == std::endian::big) {
		for (uLONG i = 0; i < count; ++i)
			chars[i] = UniChar(__builtin_bswap16(chars[i]));
	}
	fPos += VSize(count) * 2;
	// Validate refuses unpaired surrogates: the data did not come from well-formed text.
	if (!outString.Validate(VIndex(count))) {
		outString.Clear();
		return VE_JSON_BAD_BINARY_DATA;
	}
	return VE_OK;
}

VError VJSONBinaryImporter::Parse(VJSONValue& outValue)
{
	fPos = 0;
	uBYTE magic[4], version;
	VError err = VE_JSON_BAD_BINARY_DATA;
	// Built apart from outValue, so a caller sees either the complete value or undefined, never a
	// half-read one.
	VJSONValue value;
	if (GetBytes(magic, 4) && std::memcmp(magic, kMagic, 4) == 0 && GetBytes(&version, 1) && version == kVersion) {
		err = Read(value, 0);
		// Bytes left over after the value make the data bad, so a buffer must hold exactly one
		// value.
		if (err == VE_OK && fPos != fSize)
			err = VE_JSON_BAD_BINARY_DATA;
	}
	if (err != VE_OK) {
		outValue.SetUndefined();
		// A creator's own failure was reported by the creator.
		if (err == VE_JSON_BAD_BINARY_DATA || err == VE_JSON_TOO_DEEP || err == VE_JSON_UNKNOWN_SIGNATURE || err == VE_MEMORY_FULL)
			vThrowError(err);
		return err;
	}
	outValue = std::move(value);
	return VE_OK;
}

VError VJSONBinaryImporter::Read(VJSONValue& outValue, sLONG inDepth)
{
	uBYTE tag;
	if (!GetBytes(&tag, 1))
		return VE_JSON_BAD_BINARY_DATA;
	switch (tag) {
		case JSON_null:
		case JSON_false:
		case JSON_true:
		case JSON_undefined:
			outValue = VJSONValue(JSONType(tag));
			return VE_OK;
		case JSON_string: {
			VString s;
			VError err = GetString(s);
			if (err == VE_OK)
				outValue.SetString(s);
			return err;
		}
		case JSON_number: {
			uLONG8 bits;
			if (!GetUInt64(bits))
				return VE_JSON_BAD_BINARY_DATA;
			outValue.SetNumber(std::bit_cast<Real>(bits));
			return VE_OK;
		}
		case JSON_date: {
			uLONG8 bits;
			if (!GetUInt64(bits))
				return VE_JSON_BAD_BINARY_DATA;
			outValue.SetDate(sLONG8(bits));
			return VE_OK;
		}
		case JSON_array: {
			if (inDepth >= kJSONMaxDepth || !HasStackForRecursion())
				return VE_JSON_TOO_DEEP;
			VString className;
			uLONG count;
			QZ_TRY(GetString(className));
			// Every element takes at least its type byte.
			if (!GetUInt32(count) || count > Remaining())
				return VE_JSON_BAD_BINARY_DATA;
			VRefPtr<VJSONArray> array(new VJSONArray, false);
			array->SetClassName(className);
			// The count was checked against the bytes left, which bounds this reservation.
			array->Reserve(count);
			for (uLONG i = 0; i < count; ++i) {
				VJSONValue element;
				QZ_TRY(Read(element, inDepth + 1));
				if (!array->Push(std::move(element)))
					return VE_MEMORY_FULL;
			}
			outValue.SetArray(array.Get());
			return VE_OK;
		}
		case JSON_object: {
			if (inDepth >= kJSONMaxDepth || !HasStackForRecursion())
				return VE_JSON_TOO_DEEP;
			VRefPtr<VJSONObject> object(new VJSONObject, false);
			VError err = ReadObject(*object, inDepth);
			if (err == VE_OK)
				outValue.SetObject(object.Get());
			return err;
		}
		case kTagNativeObject: {
			if (inDepth >= kJSONMaxDepth || !HasStackForRecursion())
				return VE_JSON_TOO_DEEP;
			uLONG signature;
			uLONG8 length;
			if (!GetUInt32(signature) || !GetUInt64(length) || length > Remaining())
				return VE_JSON_BAD_BINARY_DATA;
			VJSONObjectFactory::Creator creator = VJSONObjectFactory::GetCreator(signature);
			if (!creator)
				return VE_JSON_UNKNOWN_SIGNATURE;
			VError err = VE_OK;
			// The creator gets only the payload, without its length field.
			IJSONObject* impl = creator(fData + fPos, VSize(length), err);
			// Moves on by the declared length, whatever the creator made of the bytes, so the
			// class name and properties are found right after the payload.
			fPos += VSize(length);
			if (!impl)
				return err != VE_OK ? err : VE_JSON_BAD_BINARY_DATA;
			VRefPtr<VJSONObject> object(new VJSONObject(impl), false);
			impl->Release(); // the object holds it now
			err = ReadObject(*object, inDepth);
			if (err == VE_OK)
				outValue.SetObject(object.Get());
			return err;
		}
		default:
			return VE_JSON_BAD_BINARY_DATA;
	}
}

VError VJSONBinaryImporter::ReadObject(VJSONObject& ioObject, sLONG inDepth)
{
	VString className;
	QZ_TRY(GetString(className));
	ioObject.SetClassName(className);
	uLONG count;
	// Every property takes at least a name length and a type byte.
	if (!GetUInt32(count) || count > Remaining() / 5)
		return VE_JSON_BAD_BINARY_DATA;
	for (uLONG i = 0; i < count; ++i) {
		VString name;
		QZ_TRY(GetString(name));
		VJSONValue value;
		QZ_TRY(Read(value, inDepth + 1));
		ioObject.SetProperty(name, std::move(value));
	}
	return VE_OK;
}

VError VJSONBinaryImporter::ReadFromStream(VStream* ioStream, VJSONValue& outValue)
{
	outValue.SetUndefined();
	uLONG8 size = 0;
	VError err = ioStream->GetData(&size, 8);
	if (err != VE_OK)
		return err;
	size = ToLittle(size);
	// A negative answer means the stream cannot tell how much it has; the size is then held to
	// kMaxStreamedSize alone.
	sLONG8 available = ioStream->GetAvailableBytes();
	if (size > kMaxStreamedSize || (available >= 0 && size > uLONG8(available)))
		return vThrowError(VE_JSON_BAD_BINARY_DATA);
	// When the stream cannot tell its size, the buffer grows with what actually arrives, so a
	// false count cannot make us allocate it all up front.
	constexpr VSize kChunk = 1 << 20;
	std::vector<uBYTE> bytes;
	try {
		while (bytes.size() < size) {
			// A known size is read in one go. Otherwise 2.5 MB arrives as 1 MB, 1 MB and the
			// remaining half, and a stream that ends early stops the growth there.
			VSize chunk = std::min<VSize>(VSize(size) - bytes.size(), available >= 0 ? VSize(size) : kChunk);
			VSize at = bytes.size();
			bytes.resize(at + chunk);
			err = ioStream->GetData(bytes.data() + at, chunk);
			if (err != VE_OK)
				return err;
		}
	} catch (const std::bad_alloc&) {
		return VE_MEMORY_FULL;
	}
	// A size of 0 skips the loop and is refused by Parse, which finds no magic.
	VJSONBinaryImporter importer(bytes.data(), bytes.size());
	return importer.Parse(outValue);
}

} // namespace ulmo
