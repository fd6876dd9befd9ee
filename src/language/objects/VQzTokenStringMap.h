#pragma once

// The interpreted context's cache of the texts found in tokens: each distinct UTF-8 Pascal
// string is converted to a VString once and handed out again on every later request.

#include "platform/base/VString.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

using ulmo::uBYTE;

class VQzTokenStringMap {
public:
	VQzTokenStringMap() = default;
	VQzTokenStringMap(const VQzTokenStringMap&) = delete;
	VQzTokenStringMap& operator=(const VQzTokenStringMap&) = delete;

	// The cached string of the Pascal bytes; equal bytes give the same element. The reference
	// stays valid until the next call that adds a string. When the cache can't grow, the
	// empty string and nothing is kept.
	const ulmo::VString& GetString(const uBYTE* inPascal);

	size_t GetCount() const { return fStrings.size(); }
	size_t GetUsedBytes() const { return fUsed; }

private:
	// Pascal bytes in the text buffer (stored keys, valid when the buffer grows) or at a probe.
	struct Key {
		const VQzTokenStringMap* fMap = nullptr;
		size_t fOffset = 0;
		const uBYTE* fProbe = nullptr;
		const uBYTE* Bytes() const { return fMap ? fMap->fText.get() + fOffset : fProbe; }
	};
	struct KeyHash {
		size_t operator()(const Key& inKey) const;
	};
	struct KeyEqual {
		bool operator()(const Key& inA, const Key& inB) const;
	};

	bool Reserve(size_t inNeeded);

	std::unique_ptr<uBYTE[]> fText;
	size_t fUsed = 0;
	size_t fCapacity = 0;
	std::vector<ulmo::VString> fStrings;
	std::unordered_map<Key, size_t, KeyHash, KeyEqual> fMap;
};
