#pragma once

// Kinds of documents: a kind relates four-character operating-system types to file-name
// extensions. A small built-in table, plus the private kinds registered while the program
// runs. Types compare exactly, extensions without regard to case and without their dot.

#include "platform/base/VString.h"

#include <vector>

namespace ulmo {

struct VFileKind {
	VString fIdentifier;
	VString fDescription;
	std::vector<VString> fOsKinds; // the first one is the preferred type
	std::vector<VString> fExtensions; // the first one is the preferred extension

	VString GetPreferredOsKind() const { return fOsKinds.empty() ? VString() : fOsKinds.front(); }
	VString GetPreferredExtension() const { return fExtensions.empty() ? VString() : fExtensions.front(); }
	// One of the kind's extensions is that one (case and a leading dot aside).
	bool MatchExtension(const VString& inExtension) const;
};

class VFileKindManager {
public:
	// False when no kind has the type (or the extension); the first kind that has it otherwise.
	static bool FindFirstFileKindMatchingWithOsKind(const VString& inOsKind, VFileKind& outKind);
	static bool FindFirstFileKindMatchingWithExtension(const VString& inExtension, VFileKind& outKind);
	// The kind of that identifier (compared exactly).
	static bool FindFileKindWithIdentifier(const VString& inIdentifier, VFileKind& outKind);
	// Adds a kind that later searches find after the built-in ones; an identifier already
	// registered is replaced.
	static void RegisterPrivateFileKind(const VFileKind& inKind);
};

} // namespace ulmo
