#pragma once

// The value bag: a tree of elements. Each bag holds named attributes (single values) and
// named element lists (child bags, several under one name). Settings, descriptions and
// messages travel in bags; they are written to streams and to XML.
//
// A bag is not locked: readers may build its lookup index, so a bag shared by tasks is
// guarded by its owner for reads as well as writes.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ulmo {

class VTime;
class VDuration;
class VUUID;
class VValueBag;

// The name of an attribute or element, kept as UTF-8.
class StPackedDictionaryKey {
public:
	// Constant expressions, so that global keys are ready before any code runs. The hash is
	// taken once here: bags compare it before the names.
	constexpr StPackedDictionaryKey(const char* inUTF8)
		: fName(inUTF8 ? inUTF8 : "")
		, fHash(HashOf(inUTF8 ? std::string_view(inUTF8) : std::string_view()))
	{}
	constexpr StPackedDictionaryKey(std::string_view inUTF8)
		: fName(inUTF8)
		, fHash(HashOf(inUTF8))
	{}
	StPackedDictionaryKey(std::string inUTF8)
		: fName(std::move(inUTF8))
		, fHash(HashOf(fName))
	{}
	StPackedDictionaryKey(const VString& inName);

	const std::string& GetKey() const { return fName; }
	VSize GetKeyLength() const { return fName.size(); }
	bool IsEmpty() const { return fName.empty(); }
	void GetString(VString& outName) const;
	uLONG GetHashCode() const { return fHash; }

	bool operator==(const StPackedDictionaryKey& inOther) const { return fHash == inOther.fHash && fName == inOther.fName; }
	bool operator!=(const StPackedDictionaryKey& inOther) const { return !(*this == inOther); }

	// The UTF-8 bytes taken eight at a time (read in little-endian order on any machine),
	// each word multiplied in, then the length; the low bits are mixed well, as tables take
	// them. Names are short: most take one or two words.
	static constexpr uLONG HashOf(std::string_view inUTF8)
	{
		const size_t size = inUTF8.size();
		uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(size);
		auto word = [inUTF8](size_t inAt, size_t inCount) {
			uint64_t w = 0;
			if (!std::is_constant_evaluated() && std::endian::native == std::endian::little && (inCount == 8 || inCount == 4)) {
				if (inCount == 8)
					std::memcpy(&w, inUTF8.data() + inAt, 8);
				else {
					uint32_t half = 0;
					std::memcpy(&half, inUTF8.data() + inAt, 4);
					w = half;
				}
				return w;
			}
			for (size_t b = 0; b < inCount; ++b)
				w |= uint64_t(static_cast<unsigned char>(inUTF8[inAt + b])) << (8 * b);
			return w;
		};
		auto mix = [&h](uint64_t inWord) {
			h = (h ^ inWord) * 0xFF51AFD7ED558CCDull;
			h ^= h >> 32;
		};
		if (size >= 8) {
			size_t at = 0;
			for (; at + 8 < size; at += 8)
				mix(word(at, 8));
			mix(word(size - 8, 8)); // the last eight, overlapping the word before when short
		} else if (size >= 4) {
			mix(word(0, 4) | (word(size - 4, 4) << 32));
		} else {
			mix(word(0, size));
		}
		h *= 0xC4CEB9FE1A85EC53ull;
		return uLONG(h ^ (h >> 29) ^ (h >> 32));
	}

private:
	std::string fName;
	uLONG fHash;
};

using VValueBagKeyPath = std::vector<StPackedDictionaryKey>;

// The child bags of one element name, in order; positions count from 1.
class VBagArray : public IRefCountable {
public:
	VIndex GetCount() const { return fFirst ? VIndex(1 + fMore.size()) : 0; }
	// Null when out of range.
	VValueBag* GetNth(VIndex inIndex) const;
	// Retains the bag; null is ignored.
	void AddTail(VValueBag* inBag);
	void Insert(VValueBag* inBag, VIndex inIndex);
	void DeleteNth(VIndex inIndex);
	void Destroy();
	// A new array of clones of the bags.
	VBagArray* Clone() const;

private:
	friend class VValueBag; // takes the bags apart and copies them without recursing

	VRefPtr<VValueBag>& At(size_t inPosition) { return inPosition == 0 ? fFirst : fMore[inPosition - 1]; }

	// Most names hold one bag: it is kept in place, the others in order after it. The first
	// is null only when the array is empty.
	VRefPtr<VValueBag> fFirst;
	std::vector<VRefPtr<VValueBag>> fMore;
};

class VValueBag : public IRefCountable {
public:
	using StKey = StPackedDictionaryKey;
	using StKeyPath = VValueBagKeyPath;

	// One row of an ordering table: the element kinds of an element's children, in the order
	// they are to appear.
	struct StBagElementsOrdering {
		StPackedDictionaryKey fElementName;
		std::vector<StPackedDictionaryKey> fChildrenOrder;
	};

	// The attribute that holds an element's character data (its text in XML).
	static const StPackedDictionaryKey CDataAttributeName;

	VValueBag() = default;
	// Deep copy: attributes and child bags are cloned. Copies, destruction and the XML dump
	// walk the tree with a work list rather than recursion, so that a bag built by code
	// nested deeper than any reader accepts is still copied, dumped and freed.
	VValueBag(const VValueBag& inOther);
	VValueBag& operator=(const VValueBag& inOther);
	~VValueBag() override;

	VValueBag* Clone() const { return new VValueBag(*this); }
	// Takes the other bag's attributes and elements, leaving it empty. Nothing is copied but
	// the plain values a bag read from a stream or copied keeps in its own allocation.
	void TakeContent(VValueBag& ioOther);
	void Destroy();
	bool IsEmpty() const { return fAttributes.empty() && fElements.empty(); }

	// --- Attributes, in the order they were first set
	VIndex GetAttributesCount() const { return VIndex(fAttributes.size()); }
	// 1-based; null when out of range.
	const VValueSingle* GetNthAttribute(VIndex inIndex, VString* outName) const;
	// The same with the UTF-8 name as the bag keeps it and its hash (StKey::HashOf of the
	// name): a reader that knows a set of names walks the attributes once, matching each one,
	// instead of looking every name up. The name lives as long as the attribute.
	const VValueSingle* GetNthAttributeNamed(VIndex inIndex, std::string_view& outName, uLONG& outHash) const
	{
		if (inIndex < 1 || inIndex > GetAttributesCount())
			return nullptr;
		const Attribute& a = fAttributes[size_t(inIndex - 1)];
		outName = a.name;
		outHash = a.hash;
		return a.value.get();
	}
	const VValueSingle* GetAttribute(const StKey& inName) const;
	VValueSingle* GetAttribute(const StKey& inName);
	bool AttributeExists(const StKey& inName) const { return FindAttribute(inName) >= 0; }
	// Copies the attribute into a value of any kind, converting it; false (value untouched)
	// when absent.
	bool GetAttribute(const StKey& inName, VValueSingle& outValue) const;
	// Stores a copy of the value, replacing any value of that name (whatever its kind).
	void SetAttribute(const StKey& inName, const VValueSingle& inValue);
	// Takes ownership of the value.
	void SetAndAdoptAttribute(const StKey& inName, VValueSingle* inValue);
	// Stores only when the attribute exists; false otherwise.
	bool ReplaceAttribute(const StKey& inName, const VValueSingle& inValue);
	void RemoveAttribute(const StKey& inName);
	// Whether attribute lookups go through a hash index (built once a bag has more than 5
	// attributes; smaller bags are scanned). Element names get one the same way.
	bool HasAttributeIndex() const { return !fIndex.empty(); }

	// Typed readers: true when the attribute exists, with its value converted into the
	// output; the output is untouched when it does not.
	bool GetBool(const StKey& inName, bool& outValue) const;
	bool GetByte(const StKey& inName, sBYTE& outValue) const;
	bool GetWord(const StKey& inName, sWORD& outValue) const;
	// The attribute as a long cut to its low 16 bits (70000 gives 4464); 0 and false when
	// it is absent.
	bool ReadBagAttributeInt16(const StKey& inName, sWORD& outValue) const;
	bool GetLong(const StKey& inName, sLONG& outValue) const;
	bool GetLong8(const StKey& inName, sLONG8& outValue) const;
	bool GetReal(const StKey& inName, Real& outValue) const;
	bool GetString(const StKey& inName, VString& outValue) const;
	bool GetTime(const StKey& inName, VTime& outValue) const;
	bool GetDuration(const StKey& inName, VDuration& outValue) const;
	bool GetVUUID(const StKey& inName, VUUID& outValue) const;

	// Typed readers with a default for an absent attribute.
	bool GetBoolOrDefault(const StKey& inName, bool inDefault) const;
	sLONG GetLongOrDefault(const StKey& inName, sLONG inDefault) const;
	sLONG8 GetLong8OrDefault(const StKey& inName, sLONG8 inDefault) const;
	Real GetRealOrDefault(const StKey& inName, Real inDefault) const;
	VString GetStringOrDefault(const StKey& inName, const VString& inDefault) const;

	// Typed writers: the attribute becomes a value of that kind.
	void SetBool(const StKey& inName, bool inValue);
	void SetByte(const StKey& inName, sBYTE inValue);
	void SetWord(const StKey& inName, sWORD inValue);
	void SetLong(const StKey& inName, sLONG inValue);
	void SetLong8(const StKey& inName, sLONG8 inValue);
	void SetReal(const StKey& inName, Real inValue);
	void SetString(const StKey& inName, const VString& inValue);
	// Takes the text: a string made in the bag's value block while room is left (a string of
	// another class is copied, keeping its class).
	void SetString(const StKey& inName, VString&& ioValue);
	void SetTime(const StKey& inName, const VTime& inValue);
	void SetDuration(const StKey& inName, const VDuration& inValue);
	void SetVUUID(const StKey& inName, const VUUID& inValue);

	// The character data: the attribute CDataAttributeName.
	bool GetCData(VString& outText) const { return GetString(CDataAttributeName, outText); }
	void SetCData(const VString& inText);

	// --- Elements, by name; element names keep the order they were first added in
	VIndex GetElementNamesCount() const { return VIndex(fElements.size()); }
	// 1-based; null when out of range.
	const VBagArray* GetNthElementName(VIndex inIndex, VString* outName) const;
	const VBagArray* GetElements(const StKey& inName) const;
	VBagArray* GetElements(const StKey& inName);
	VIndex GetElementsCount(const StKey& inName) const;
	VValueBag* GetNthElement(const StKey& inName, VIndex inIndex) const;
	// Retains the bag and appends it to the elements of that name; null is ignored.
	void AddElement(const StKey& inName, VValueBag* inBag);
	// Appends a new empty bag and answers it (owned by this bag).
	VValueBag* AddNewElement(const StKey& inName);
	// The same with room for that many attributes: the bag, its attributes and their plain
	// values take one allocation (more attributes go to storage of their own).
	VValueBag* AddNewElement(const StKey& inName, size_t inAttributeCount);
	// Null when there is none or more than one.
	VValueBag* GetUniqueElement(const StKey& inName) const;
	VValueBag* RetainUniqueElement(const StKey& inName) const;
	// Follows unique elements down a path; null when a step is missing or not unique.
	VValueBag* GetUniqueElementByPath(const StKeyPath& inPath) const;
	VValueBag* GetUniqueElementByPath(const VString& inSlashPath) const;
	// The same, making each missing element on the way; null when a step is not unique.
	VValueBag* GetElementByPathAndCreateIfDontExists(const StKeyPath& inPath);
	// The one element of that name whose attribute equals the value (exact comparison);
	// null when none matches, or several do.
	VValueBag* RetainUniqueElementWithAttribute(const StKey& inElementName, const StKey& inAttributeName, const VValueSingle& inValue) const;
	void RemoveElements(const StKey& inName);
	bool RemoveNthElement(const StKey& inName, VIndex inIndex);
	// The bag becomes the only element of that name, in that name's place (or at the end);
	// a null bag removes the elements.
	void ReplaceElement(const StKey& inName, VValueBag* inBag);

	// Reorders element names as the table says, taking this bag as an element named inRootName
	// and going down through its children: names the row lists come first in its order, the
	// others follow in their present order. Bags within one name keep their order.
	void SortElements(const StKey& inRootName, const std::vector<StBagElementsOrdering>& inOrdering);

	// Adds clones of the other bag's attributes (replacing those of the same name) and of its
	// elements (appended).
	void UnionClone(const VValueBag* inOther);

	// --- Paths
	// Splits a "/"-separated UTF-8 path into names (empty pieces skipped). The names are
	// copied: the path text may go away afterwards.
	static void GetKeysFromUTF8PathNoCopy(const char* inPath, StKeyPath& outKeys);
	static void GetKeysFromPath(const VString& inPath, StKeyPath& outKeys);

	// --- Stream form: the signature 'VBAG' (read in either byte order), then the attributes
	// (name, kind, value) and the element lists, recursively. Every count and length read is
	// checked against what the stream holds.
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0);

	// The stream form written piece by piece, for content kept in another shape: the bytes
	// WriteToStream gives for the bag the same pieces would make. Each level is its attribute
	// count and attributes, then its element list count and each list's name and bag count,
	// each bag following as a level one deeper (or a bag's whole content, PutBag).
	class StreamWriter {
	public:
		explicit StreamWriter(VStream* ioStream)
			: fStream(ioStream)
		{}
		// Once, before the root level.
		void PutSignature();
		// Refused past the nesting a reader accepts (the root is depth 0).
		[[nodiscard]] VError BeginLevel(sLONG inDepth, sLONG inAttributeCount);
		[[nodiscard]] VError PutAttribute(const StKey& inName, const VValueSingle& inValue);
		[[nodiscard]] VError PutElementListCount(sLONG inCount);
		[[nodiscard]] VError PutElementList(const StKey& inName, sLONG inBagCount);
		[[nodiscard]] VError PutBag(const VValueBag& inBag, sLONG inDepth);
		// The stream's error: the first that any piece met.
		[[nodiscard]] VError GetError() const;

	private:
		VStream* fStream;
	};

	// --- XML
	// Appends the bag as an element named inRootName: attributes as XML attributes (as text),
	// element lists as child elements, the character data as the element's text.
	void DumpXML(VString& ioXML, const VString& inRootName, bool inWithIndentation) const;
	// Replaces the bag's content with an XML document's root element: attributes become
	// strings, child elements element lists, the text the character data (white space between
	// child elements is layout and is dropped). The root must have the given name unless it is
	// empty. External entities and DTDs are never fetched, entity expansion is bounded, and
	// nesting deeper than 256 levels is refused. On error the bag is left empty and
	// *outMessage (when given) says what went wrong.
	[[nodiscard]] VError LoadFromXML(const VString& inXML, const VString& inRootElementName = VString(), VString* outMessage = nullptr);

	// Every bag is freed through the global delete: one made with room after it is one block.
	static void operator delete(void* inBag) { ::operator delete(inBag); }

private:
	// A new bag with room after it for inCount values and their attributes: the bags a stream
	// or a copy makes take one allocation for the bag and its value block.
	static VValueBag* NewWithRoom(size_t inCount);
	std::byte* Room() { return reinterpret_cast<std::byte*>(this) + kRoomOffset; }
	static const size_t kRoomOffset;
	// Moves the attributes out of the room into a block of their own, copying the values there.
	void MoveValuesOutOfRoom();

	// A value lives on the heap, or in the bag's value block (values of the plain kinds read
	// from a stream or copied from another bag), where only its destructor runs.
	struct ValueRelease {
		constexpr ValueRelease() noexcept
			: fInBlock(false)
		{}
		constexpr explicit ValueRelease(bool inInBlock) noexcept
			: fInBlock(inInBlock)
		{}
		void operator()(VValueSingle* inValue) const;
		bool fInBlock;
	};
	using ValuePtr = std::unique_ptr<VValueSingle, ValueRelease>;

	// An attribute's UTF-8 name: up to 24 bytes in place (names are short as a rule), longer
	// ones in a block of their own. The bytes are reached through one pointer either way, as
	// lookups compare them.
	class AttributeName {
	public:
		explicit AttributeName(std::string_view inName);
		AttributeName(const AttributeName& inOther)
			: AttributeName(std::string_view(inOther))
		{}
		AttributeName(AttributeName&& ioOther) noexcept { TakeFrom(ioOther); }
		AttributeName& operator=(AttributeName&& ioOther) noexcept;
		AttributeName& operator=(const AttributeName&) = delete;
		~AttributeName()
		{
			if (fData != fInPlace)
				delete[] fData;
		}

		size_t size() const { return fSize; }
		const char* data() const { return fData; }
		operator std::string_view() const { return std::string_view(fData, fSize); }

	private:
		static constexpr size_t kInPlace = 24;
		void TakeFrom(AttributeName& ioOther) noexcept;

		char* fData = fInPlace;
		size_t fSize = 0; // compared whole with a key's length
		char fInPlace[kInPlace];
	};

	// Names keep their hash: lookups compare hashes first, and the indexes never hash a
	// name again.
	struct Attribute {
		AttributeName name;
		uLONG hash;
		ValuePtr value;
	};
	// The attributes in order. A bag read from a stream or copied keeps them in its value
	// block, after the values: one block for both, moved to storage of their own only when
	// they outgrow it.
	class AttributeList {
	public:
		AttributeList() = default;
		AttributeList(const AttributeList&) = delete;
		AttributeList& operator=(const AttributeList&) = delete;
		AttributeList(AttributeList&& ioOther) noexcept { Steal(ioOther); }
		AttributeList& operator=(AttributeList&& ioOther) noexcept;
		~AttributeList() { Release(); }

		size_t size() const { return fSize; }
		bool empty() const { return fSize == 0; }
		Attribute& operator[](size_t inPosition) { return fData[inPosition]; }
		const Attribute& operator[](size_t inPosition) const { return fData[inPosition]; }
		Attribute* begin() { return fData; }
		Attribute* end() { return fData + fSize; }
		const Attribute* begin() const { return fData; }
		const Attribute* end() const { return fData + fSize; }
		Attribute& back() { return fData[fSize - 1]; }
		void push_back(Attribute&& inAttribute);
		void erase(size_t inPosition);
		void reserve(size_t inCount);
		// Destroys the attributes, keeping the storage.
		void clear();
		// Takes room for inCount attributes that the caller owns and keeps until Release.
		void UseRoom(void* inRoom, size_t inCount);
		// Destroys the attributes and lets go of the storage.
		void Release();

	private:
		void Steal(AttributeList& ioOther) noexcept;
		void MoveTo(size_t inCapacity);

		Attribute* fData = nullptr;
		uLONG fSize = 0;
		uLONG fCapacity = 0;
		bool fInRoom = false; // fData is in the caller's room, not ours to free
	};
	// The bags of one element name. Most names hold one bag: it is kept here, and the array
	// is made only when a second bag comes or a caller asks for the array (GetElements).
	// At most one of the two is set; neither for a name without bags.
	struct ElementList {
		std::string name;
		uLONG hash;
		mutable VRefPtr<VValueBag> single;
		mutable VRefPtr<VBagArray> bags;

		VIndex Count() const { return bags ? bags->GetCount() : (single ? 1 : 0); }
		// 1-based; null when out of range.
		VValueBag* Nth(VIndex inIndex) const { return bags ? bags->GetNth(inIndex) : (inIndex == 1 ? single.Get() : nullptr); }
		// Retains the bag; null is ignored.
		void Add(VValueBag* inBag);
		// The array, made from the single bag when there is none yet.
		VBagArray* Array() const;
	};
	// The element lists in order: the first in the bag itself (most bags name one element
	// kind at most), more in a block of their own.
	class ElementLists {
	public:
		ElementLists() = default;
		ElementLists(const ElementLists&) = delete;
		ElementLists& operator=(const ElementLists&) = delete;
		ElementLists(ElementLists&& ioOther) noexcept { TakeFrom(ioOther); }
		ElementLists& operator=(ElementLists&& ioOther) noexcept;
		~ElementLists() { Release(); }

		size_t size() const { return fSize; }
		bool empty() const { return fSize == 0; }
		ElementList& operator[](size_t inPosition) { return fData[inPosition]; }
		const ElementList& operator[](size_t inPosition) const { return fData[inPosition]; }
		ElementList* begin() { return fData; }
		ElementList* end() { return fData + fSize; }
		const ElementList* begin() const { return fData; }
		const ElementList* end() const { return fData + fSize; }
		ElementList& back() { return fData[fSize - 1]; }
		void push_back(ElementList&& inList);
		void erase(size_t inPosition);
		void reserve(size_t inCount);
		void clear();

	private:
		ElementList* Inline() { return reinterpret_cast<ElementList*>(fInline); }
		void TakeFrom(ElementLists& ioOther) noexcept;
		void MoveTo(size_t inCapacity);
		void Release();

		ElementList* fData = Inline();
		uLONG fSize = 0;
		uLONG fCapacity = 1;
		alignas(ElementList) std::byte fInline[sizeof(ElementList)];
	};

	// Room for inCount values in the value block of a bag that has no attributes yet.
	void MakeValueBlock(size_t inCount);
	// A new empty value of that kind, in the value block when the kind fits and room is left.
	ValuePtr NewValueOfKind(ValueKind inKind);
	// A copy of the value, in the value block the same way.
	ValuePtr CopyValue(const VValueSingle& inValue);

	sLONG FindAttribute(const StKey& inName) const { return FindAttributeNamed(inName.GetKey(), inName.GetHashCode()); }
	sLONG FindAttributeNamed(std::string_view inName, uLONG inHash) const;
	// Sets the attribute, the name made once (none is made for a name there already).
	void AdoptAttributeNamed(std::string_view inName, uLONG inHash, ValuePtr&& inValue);
	sLONG FindElementList(const StKey& inName) const { return FindElementListNamed(inName.GetKey(), inName.GetHashCode()); }
	sLONG FindElementListNamed(std::string_view inName, uLONG inHash) const;
	// The list of that name, made empty at the end when missing.
	ElementList& GetOrMakeElementList(std::string_view inName, uLONG inHash);
	ElementList& GetOrMakeElementList(const StKey& inName) { return GetOrMakeElementList(inName.GetKey(), inName.GetHashCode()); }
	void EraseElementList(sLONG inIndex);
	void RebuildIndex() const;
	void RebuildElementIndex() const;
	// Drops the element lists, taking apart the bags that die with them level by level.
	static void ReleaseElements(ElementLists& ioElements);
	// Whether inBag is inTarget or holds it somewhere below.
	static bool BagContains(const VValueBag* inBag, const VValueBag* inTarget, sLONG inDepth);
	// Makes this bag's attributes and element lists copies of the other's; answers the new
	// child bags paired with the bags they copy, for the caller to fill in turn.
	void CopyLevel(const VValueBag& inOther, std::vector<std::pair<const VValueBag*, VValueBag*>>& ioPending);
	void SortElementsOf(const std::string& inName, const std::vector<StBagElementsOrdering>& inOrdering, sLONG inDepth);
	[[nodiscard]] VError WriteContent(VStream* ioStream, sLONG inDepth) const;
	[[nodiscard]] VError ReadContent(VStream* ioStream, sLONG inDepth);
	// The content after its attribute count, read already.
	[[nodiscard]] VError ReadContentCounted(VStream* ioStream, sLONG inDepth, sLONG inCount);
	// Writes the start tag (with the text when there is some); false when the element is
	// closed already (nothing inside).
	bool DumpStartTag(VString& ioXML, const std::string& inName, bool inIndent, sLONG inDepth, bool& outIndentChildren) const;

	// Declared before the attributes, so that they outlive the values they hold: the value
	// block's own storage (null when it is in the room or there is none), and its slots.
	std::unique_ptr<std::byte[]> fValueBlock;
	std::byte* fSlots = nullptr;
	uLONG fValueBlockUsed = 0;
	uLONG fValueBlockSlots = 0;
	// The slots the room after the bag holds (0 for a bag made by new).
	uLONG fRoomSlots = 0;
	AttributeList fAttributes;
	ElementLists fElements;
	// An open-addressing table of positions (plus one; zero is a free slot). The smallest
	// table (16 slots, at most 8 entries) lives in the bag itself; larger ones take a block.
	class PositionTable {
	public:
		static constexpr size_t kInlineSlots = 16;
		PositionTable() = default;
		PositionTable(const PositionTable&) = delete;
		PositionTable& operator=(const PositionTable&) = delete;
		PositionTable& operator=(PositionTable&& ioOther) noexcept;
		~PositionTable() { delete[] fHeap; }

		size_t size() const { return fSize; }
		bool empty() const { return fSize == 0; }
		void clear();
		// Makes the table inSize slots (a power of two, at least 16), all free.
		void assign(size_t inSize);
		// Makes the table the smallest one, holding the given slots.
		void AssignInline(const uint8_t (&inSlots)[kInlineSlots]);
		sLONG Get(size_t inSlot) const { return fHeap ? fHeap[inSlot] : sLONG(fInline[inSlot]); }
		void Set(size_t inSlot, sLONG inPosition);

	private:
		sLONG* fHeap = nullptr;
		uLONG fSize = 0;
		uint8_t fInline[kInlineSlots] = {};
	};

	// The tables of fAttributes and fElements, made once there are more than 5 entries, no
	// node per name. Dropped whenever positions move, and rebuilt on the next lookup.
	mutable PositionTable fIndex;
	mutable PositionTable fElementIndex;
};

// The bag reader of the XML layer: fills ioBag from an XML text.
[[nodiscard]] inline VError LoadBagFromXML(const VString& inXML, const VString& inRootElementName, VValueBag& ioBag, VString* outMessage = nullptr)
{
	return ioBag.LoadFromXML(inXML, inRootElementName, outMessage);
}

} // namespace ulmo
