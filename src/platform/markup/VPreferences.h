#pragma once

// One level of preferences: a value bag of elements nested by path, read from and written to
// its own XML file, with an optional parent level from which missing values are inherited
// (a database's settings over the application's). Writing a level never touches its parent.
//
// The typed getters and setters take the program's attribute keys; the key's bag readers and
// writers (ReadLongPrefFromBag, WriteLongPrefToBag ...) are found next to the key type by
// argument-dependent lookup. Each level has a lock, held for a whole getter or setter and
// while its parent is asked: locks are always taken child before parent.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

#include <filesystem>

namespace ulmo {

class VPreferences : public IRefCountable {
public:
	// The root element of preference files.
	static constexpr const char* kRootElementName = "preferences";

	// A level with an empty bag; the parent is retained.
	explicit VPreferences(VPreferences* inParent = nullptr);

	// Replaces this level's values with those of the file. A missing file gives an empty
	// level and VE_OK (nothing was saved yet); an unreadable or malformed one an error, the
	// level left empty.
	[[nodiscard]] VError Load(const std::filesystem::path& inFile);
	// Writes this level's values (never the parent's) to the file, through a temporary file
	// renamed over it so that a failed write leaves the old file whole. Clears the changed flag.
	[[nodiscard]] VError Save(const std::filesystem::path& inFile);

	VPreferences* GetParent() const { return fParent.Get(); }
	void SetParent(VPreferences* inParent);
	bool IsChanged() const;
	void SetChanged(bool inChanged);
	// This level's bag; null after SetBag(null). Callers reading or writing it directly hold
	// the lock (GetLock).
	VValueBag* GetBag() const { return fBag.Get(); }
	void SetBag(VValueBag* inBag);
	VCriticalSection& GetLock() const { return fLock; }

	template <class Key>
	sLONG GetLongPref(const Key& inKey) const
	{
		StLocker<VCriticalSection> lock(fLock);
		bool found = false;
		sLONG value = ReadLongPrefFromBag(inKey, fBag.Get(), &found);
		if (!found && fParent)
			return fParent->GetLongPref(inKey);
		return value;
	}

	template <class Key>
	bool GetBooleanPref(const Key& inKey) const
	{
		StLocker<VCriticalSection> lock(fLock);
		bool found = false;
		bool value = ReadBooleanPrefFromBag(inKey, fBag.Get(), &found);
		if (!found && fParent)
			return fParent->GetBooleanPref(inKey);
		return value;
	}

	// True when some level has the attribute; otherwise outValue holds the key's default.
	template <class Key>
	bool GetStringPref(const Key& inKey, VString& outValue) const
	{
		StLocker<VCriticalSection> lock(fLock);
		if (ReadStringPrefFromBag(inKey, fBag.Get(), outValue))
			return true;
		if (fParent)
			return fParent->GetStringPref(inKey, outValue);
		return false;
	}

	template <class Key>
	VString GetStringPrefValue(const Key& inKey) const
	{
		VString value;
		GetStringPref(inKey, value);
		return value;
	}

	// With inInherit, a value equal to what the parent levels give is not stored (and the
	// level is not marked changed); otherwise the value is stored and the level marked changed.
	template <class Key>
	void SetLongPref(const Key& inKey, sLONG inValue, bool inInherit)
	{
		StLocker<VCriticalSection> lock(fLock);
		if (inInherit && fParent && fParent->GetLongPref(inKey) == inValue)
			return;
		if (fBag)
			WriteLongPrefToBag(inKey, fBag.Get(), inValue);
		fChanged = true;
	}

	template <class Key>
	void SetBooleanPref(const Key& inKey, bool inValue, bool inInherit)
	{
		StLocker<VCriticalSection> lock(fLock);
		if (inInherit && fParent && fParent->GetBooleanPref(inKey) == inValue)
			return;
		if (fBag)
			WriteBooleanPrefToBag(inKey, fBag.Get(), inValue);
		fChanged = true;
	}

	template <class Key>
	void SetStringPref(const Key& inKey, const VString& inValue, bool inInherit)
	{
		StLocker<VCriticalSection> lock(fLock);
		if (inInherit && fParent && fParent->GetStringPrefValue(inKey).EqualToStringRaw(inValue))
			return;
		if (fBag)
			WritePrefValueToBag(inKey, fBag.Get(), inValue);
		fChanged = true;
	}

protected:
	~VPreferences() override = default;

private:
	mutable VCriticalSection fLock;
	VRefPtr<VValueBag> fBag;
	VRefPtr<VPreferences> fParent;
	bool fChanged = false;
};

} // namespace ulmo
