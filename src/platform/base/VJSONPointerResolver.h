#pragma once

// Replaces JSON references ({"$ref": "file.json#/json/pointer"}, RFC 6901 pointers) inside a
// value by copies of what they designate. File references are taken from the base folder and
// stay inside the confinement folder (the namespace's "PROJECT" root, else the base folder):
// absolute paths, ".." steps, URLs with a scheme and paths that leave it once canonical are
// refused. A reference cycle, more than kMaxDepth nested references or more than
// kMaxBytesRead bytes of files read in one resolution stop it. A reference that is refused
// or cannot be resolved stays as it is, and its text goes to the error list. The references
// inside what a reference brings are resolved in their turn, against its own document.

#include "platform/base/VJSONValue.h"

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace ulmo {

class VFolder;
class VFileSystemNamespace;

// What one resolution may spend.
struct VJSONPointerLimits {
	sLONG fMaxDepth = 32;
	VSize fMaxBytesRead = 16 * 1024 * 1024;
	VSize fMaxValuesCopied = 1 << 18;
};

class VJSONPointerResolver {
public:
	using Limits = VJSONPointerLimits;
	static constexpr sLONG kMaxDepth = VJSONPointerLimits().fMaxDepth;
	static constexpr VSize kMaxBytesRead = VJSONPointerLimits().fMaxBytesRead;
	static constexpr VSize kMaxValuesCopied = VJSONPointerLimits().fMaxValuesCopied;

	// inRoot is the document "#/..." references designate; the folder and namespace may be null
	// (then no file reference resolves). No file cache: every reference reads its file.
	VJSONPointerResolver(const VJSONValue& inRoot, const VFolder* inBaseFolder, const VFileSystemNamespace* inNamespace, const Limits& inLimits = Limits());

	// Resolves the references inside ioValue (the value itself included). With inMerge, the
	// other properties of a referring object are set over the object it designates; without,
	// the referring object is replaced whole (as it is by a designated value of another kind).
	void ResolveRecursively(VJSONValue& ioValue, bool inMerge);
	// References into the root document met in it ("#..." outside any referenced file) stay
	// as they stand, for a reader that follows them itself (a schema that refers to itself).
	void KeepRootReferences(bool inKeep) { fKeepRootReferences = inKeep; }

	// The references left unresolved, in the order met.
	const std::vector<VString>& GetErrors() const { return fErrors; }
	VSize GetBytesRead() const { return fBytesRead; }
	VSize GetValuesCopied() const { return fValuesCopied; }

	// The value an RFC 6901 pointer designates in inDocument; undefined when none.
	static VJSONValue EvaluatePointer(const VJSONValue& inDocument, const VString& inPointer);

private:
	struct Scope {
		VJSONValue fDocument;
		std::filesystem::path fFolder; // canonical; empty: no file references
		std::string fKey; // the document's file, empty for the root document
	};
	// False when a nested reference hit a cycle or a limit (the caller's reference then
	// stays unresolved too).
	// inNesting: containers above the value, bounded like every walk of JSON values.
	bool ResolveIn(VJSONValue& ioValue, const Scope& inScope, sLONG inDepth, sLONG inNesting = 0);
	bool ResolveReference(const VString& inReference, const Scope& inScope, sLONG inDepth, VJSONValue& outValue);
	// The referring object's other properties, resolved in its scope, set over ioResolved.
	bool MergeSiblings(const VJSONObject& inReferring, const Scope& inScope, sLONG inDepth, sLONG inNesting, VJSONValue& ioResolved);
	bool LoadDocument(const VString& inFilePart, const Scope& inScope, std::filesystem::path& outFile, VJSONValue& outDocument);

	VJSONValue fRoot;
	Limits fLimits;
	std::filesystem::path fConfinement; // canonical; empty: no file references
	std::filesystem::path fBaseFolder;
	bool fMerge = false;
	bool fKeepRootReferences = false;
	bool fStopped = false;
	VSize fBytesRead = 0;
	VSize fValuesCopied = 0;
	std::vector<std::string> fActive; // references being resolved, for cycles
	std::vector<VString> fErrors;
	// Containers already walked: a part reached twice (or a structure that contains itself)
	// is walked once.
	std::unordered_set<const void*> fWalked;
	std::vector<VJSONValue> fWalkedHeld; // kept alive, so that no address is walked twice
};

} // namespace ulmo
