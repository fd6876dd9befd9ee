#pragma once

// The program's copy-on-write UTF-16 string: a zero-terminated character buffer preceded by
// a reference count, a length and a capacity, with one shared empty buffer that is never
// written. A change first makes the buffer the string's own; a string may hold zero
// characters inside its length, which the replace operations treat as segment ends. A buffer
// that cannot be had leaves the string unchanged.

#include "platform/base/VString.h"

#include <cstdint>

class VSharedString {
public:
	VSharedString();
	explicit VSharedString(const ulmo::VString& inText);
	VSharedString(const ulmo::UniChar* inChars, int32_t inLength);
	VSharedString(const VSharedString& inOther);
	VSharedString& operator=(const VSharedString& inOther);
	~VSharedString();

	int32_t GetLength() const;
	const ulmo::UniChar* GetChars() const;
	bool SharesBufferWith(const VSharedString& inOther) const { return fBuffer == inOther.fBuffer; }
	ulmo::VString ToVString() const;

	// Every occurrence of the old text by the new one (an empty or null new text removes
	// them); occurrences do not overlap. The number replaced; 0 when the buffer could not be
	// had (nothing changed then).
	int32_t Replace(const ulmo::UniChar* inOld, const ulmo::UniChar* inNew);
	// The same, finding the old text with the current international manager's collator.
	int32_t ReplaceCollated(const VSharedString& inOld, const VSharedString& inNew);
	// The last count characters (the whole string, sharing its buffer, when count reaches it).
	void Right(VSharedString& outString, int32_t inCount) const;
	// Leading or trailing spaces and control characters 9 to 13.
	void TrimLeft();
	void TrimRight();
	// The text in the Mac character set as a Pascal string of at most inMaxLength bytes (and
	// never more than 255).
	void ToPascalString(ulmo::uBYTE* outPascal, int32_t inMaxLength) const;
	// The localized string of the list (its text, or the placeholder naming the list and the
	// index); nothing below index 1.
	void AssignListString(int32_t inList, int32_t inIndex);

	// Tests: the next buffer allocation fails as when memory runs out.
	static void FailNextAllocation();

private:
	struct Buffer;
	static Buffer* Empty();
	static Buffer* NewBuffer(int32_t inCapacity);
	// The buffer made the string's own with room for inCapacity characters; false when it
	// cannot be had.
	bool MakeOwn(int32_t inCapacity);
	void Release();
	template <class Finder>
	int32_t ReplaceWith(int32_t inOldLength, const ulmo::UniChar* inNew, int32_t inNewLength, Finder inFind);

	Buffer* fBuffer;
};
