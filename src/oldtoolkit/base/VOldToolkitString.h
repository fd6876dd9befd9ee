#pragma once

// The older toolkit's text: UTF-16 characters, and its arrays of texts.

#include "oldtoolkit/base/VObject.h"

#include <string>
#include <vector>

namespace oldulmo {

class VString : public VObject {
public:
	VString() = default;
	// The characters up to the first zero (none for null).
	explicit VString(const char16_t* inZeroTerminated);
	VString(const char16_t* inChars, int32_t inLength);

	int32_t GetLength() const { return int32_t(fChars.size()); }
	const std::u16string& GetChars() const { return fChars; }
	// The characters for reading until UnlockCharacters, zero-terminated.
	const char16_t* LockCharacters() const;
	void UnlockCharacters() const;
	bool IsLocked() const { return fLocks > 0; }
	// At most inMaxChars units with the terminator among them (none for 0).
	void ToUniCString(char16_t* outBuffer, int32_t inMaxChars) const;

private:
	std::u16string fChars;
	mutable int32_t fLocks = 0;
};

class VArrayValue : public VObject {
public:
	int32_t GetCount() const { return int32_t(fStrings.size()); }
	// Elements numbered from 1; an empty text outside.
	VString GetString(int32_t inIndex) const;
	void AppendString(const VString& inString) { fStrings.push_back(inString); }
	void Clear() { fStrings.clear(); }

private:
	std::vector<VString> fStrings;
};

} // namespace oldulmo
