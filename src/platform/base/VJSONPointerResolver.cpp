/*
 * Replaces "$ref" objects in a JSON value by clones of what they designate. ResolveIn walks the
 * containers and hands a reference to ResolveReference, which finds the document, evaluates the
 * pointer, clones the result and sends the clone back through ResolveIn. A Scope goes along, so a
 * path inside a loaded file starts from that file's own folder. The counts, the walked containers
 * and the stop flag are members that ResolveRecursively does not reset, so a later call on the
 * same resolver continues from them.
 */
#include "platform/base/VJSONPointerResolver.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace ulmo {

namespace {

fs::path CanonicalFolder(const VFolder* inFolder)
{
	if (!inFolder)
		return {};
	std::error_code ec;
	fs::path path = fs::canonical(fs::path(inFolder->GetPath().GetNativePath()), ec);
	return ec ? fs::path() : path;
}

// Compares whole path steps, so /data/app2/x is not inside /data/app, and a folder is not inside
// itself. An empty folder would hold every non-empty path, hence the empty tests in the callers.
bool IsInside(const fs::path& inPath, const fs::path& inFolder)
{
	auto [folderEnd, pathAt] = std::mismatch(inFolder.begin(), inFolder.end(), inPath.begin(), inPath.end());
	return folderEnd == inFolder.end() && pathAt != inPath.end();
}

// "scheme:" as URLs begin.
bool HasScheme(const std::string& inText)
{
	if (inText.empty() || !std::isalpha(static_cast<unsigned char>(inText[0])))
		return false;
	for (char c : inText) {
		if (c == ':')
			return true;
		if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
			return false;
	}
	return false;
}

bool HasParentStep(const std::string& inText)
{
	size_t start = 0;
	while (start <= inText.size()) {
		size_t end = inText.find_first_of("/\\", start);
		if (end == std::string::npos)
			end = inText.size();
		if (inText.compare(start, end - start, "..") == 0)
			return true;
		start = end + 1;
	}
	return false;
}

int PointerHexDigit(UniChar c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// A URI fragment's %XX escapes (bytes of UTF-8).
VString PercentDecoded(const VString& inText)
{
	if (inText.FindUniChar('%') == 0)
		return inText;
	// Escapes are decoded as bytes and read as UTF-8 only at the end, since one character may take
	// several: %C3%A9 is a single letter.
	std::string bytes = inText.ToUTF8();
	std::string out;
	for (size_t i = 0; i < bytes.size(); ++i) {
		int high, low;
		// A '%' without two hex digits after it is kept. For "%2F", 2 * 16 + 15 gives 47, a slash.
		if (bytes[i] == '%' && i + 2 < bytes.size() && (high = PointerHexDigit(UniChar(bytes[i + 1]))) >= 0 && (low = PointerHexDigit(UniChar(bytes[i + 2]))) >= 0) {
			out.push_back(char(high * 16 + low));
			i += 2;
		} else {
			out.push_back(bytes[i]);
		}
	}
	return VString(std::string_view(out));
}

const VString* ReferenceText(const VJSONValue& inValue, VString& outText)
{
	const VJSONObject* object = inValue.GetObject();
	if (!object || !object->GetPropertyAsString("$ref", outText))
		return nullptr;
	return &outText;
}

// Counts the values of a value (itself included), stopping once past inLimit.
VSize CountValues(const VJSONValue& inValue, VSize inLimit)
{
	VSize count = 0;
	std::vector<const VJSONValue*> pending{ &inValue };
	// The limit also ends the walk of a value that contains itself. At most inLimit + 1 is
	// returned, enough for the caller to see the excess.
	while (!pending.empty() && count <= inLimit) {
		const VJSONValue* value = pending.back();
		pending.pop_back();
		++count;
		if (const VJSONArray* array = value->GetArray()) {
			for (const VJSONValue& element : *array)
				pending.push_back(&element);
		} else if (const VJSONObject* object = value->GetObject()) {
			for (VIndex i = 0; i < object->GetCount(); ++i)
				pending.push_back(&object->GetValueAt(i));
		}
	}
	return count;
}

} // namespace

VJSONPointerResolver::VJSONPointerResolver(const VJSONValue& inRoot, const VFolder* inBaseFolder, const VFileSystemNamespace* inNamespace, const Limits& inLimits)
	: fRoot(inRoot)
	, fLimits(inLimits)
{
	fBaseFolder = CanonicalFolder(inBaseFolder);
	if (inNamespace) {
		VFolder* project = inNamespace->RetainFileSystemRootFolder(VFileSystemNamespace::kProjectRootName);
		fConfinement = CanonicalFolder(project);
		if (project)
			project->Release();
	}
	if (fConfinement.empty())
		fConfinement = fBaseFolder;
	// A base folder outside the confinement resolves no file reference.
	if (!fBaseFolder.empty() && fBaseFolder != fConfinement && !IsInside(fBaseFolder, fConfinement))
		fBaseFolder.clear();
}

void VJSONPointerResolver::ResolveRecursively(VJSONValue& ioValue, bool inMerge)
{
	fMerge = inMerge;
	Scope scope{ fRoot, fBaseFolder, std::string() };
	ResolveIn(ioValue, scope, 0);
}

bool VJSONPointerResolver::ResolveIn(VJSONValue& ioValue, const Scope& inScope, sLONG inDepth, sLONG inNesting)
{
	bool sound = true;
	if (inNesting > kJSONMaxDepth)
		return true;
	VString reference;
	if (ReferenceText(ioValue, reference)) {
		if (fKeepRootReferences && inScope.fKey.empty() && reference.GetUniChar(1) == '#')
			return true;
		VJSONValue resolved;
		if (!ResolveReference(reference, inScope, inDepth, resolved))
			return false;
		// Merging comes before the assignment below, which replaces the object the siblings are
		// read from. When a sibling fails the value is still replaced, but the false result makes
		// an enclosing reference fail.
		if (fMerge && !MergeSiblings(*ioValue.GetObject(), inScope, inDepth, inNesting, resolved))
			sound = false;
		ioValue = resolved;
		return sound;
	}
	const void* container = ioValue.IsObject() ? static_cast<const void*>(ioValue.GetObject()) : static_cast<const void*>(ioValue.GetArray());
	// Marked before its contents are visited, so a container met again below itself ends the
	// recursion.
	if (!container || !fWalked.insert(container).second)
		return true;
	fWalkedHeld.push_back(ioValue);
	if (VJSONObject* object = ioValue.GetObject()) {
		std::vector<VString> names;
		object->GetPropertyNames(names);
		for (const VString& name : names) {
			VJSONValue child = object->GetProperty(name);
			if (!child.IsObject() && !child.IsArray())
				continue;
			VString childReference;
			// Asked before ResolveIn, which may put another value in child; the property then has
			// to be set again.
			bool isReference = ReferenceText(child, childReference) != nullptr;
			if (!ResolveIn(child, inScope, inDepth, inNesting + 1))
				sound = false;
			if (isReference)
				object->SetProperty(name, child);
		}
	} else if (VJSONArray* array = ioValue.GetArray()) {
		for (VJSONValue& element : array->GetValues()) {
			if ((element.IsObject() || element.IsArray()) && !ResolveIn(element, inScope, inDepth, inNesting + 1))
				sound = false;
		}
	}
	return sound;
}

bool VJSONPointerResolver::ResolveReference(const VString& inReference, const Scope& inScope, sLONG inDepth, VJSONValue& outValue)
{
	auto refuse = [&] {
		fErrors.push_back(inReference);
		return false;
	};
	// fStopped stays set, so once a limit is hit each later reference is refused and listed
	// without further work.
	if (fStopped || inDepth >= fLimits.fMaxDepth) {
		fStopped = true;
		return refuse();
	}
	// Positions count from 1 and 0 means none. In "a.json#/b" the hash is at 7: the file part is
	// the first 6 characters, the pointer the 2 after it.
	VIndex hash = inReference.FindUniChar('#');
	VString filePart = hash ? inReference.GetSubString(1, hash - 1) : inReference;
	VString pointer = hash ? PercentDecoded(inReference.GetSubString(hash + 1, inReference.GetLength() - hash)) : VString();

	Scope target;
	if (filePart.IsEmpty()) {
		target = inScope;
	} else {
		fs::path file;
		if (!LoadDocument(filePart, inScope, file, target.fDocument))
			return refuse();
		target.fFolder = file.parent_path();
		target.fKey = file.string();
	}
	// The file path is canonical and the pointer decoded, so spellings that differ by links or
	// percent escapes give the same key and a cycle is seen.
	std::string key = target.fKey + "#" + pointer.ToUTF8();
	if (std::find(fActive.begin(), fActive.end(), key) != fActive.end())
		return refuse();

	VJSONValue designated = EvaluatePointer(target.fDocument, pointer);
	if (designated.IsUndefined())
		return refuse();
	// With 5 values left and 8 designated, CountValues stops at 6, which is over the budget. The
	// comparison keeps the subtraction from wrapping.
	VSize budget = fLimits.fMaxValuesCopied > fValuesCopied ? fLimits.fMaxValuesCopied - fValuesCopied : 0;
	VSize values = CountValues(designated, budget);
	if (values > budget) {
		fStopped = true; // the resolution's copy budget is spent
		return refuse();
	}
	fValuesCopied += values;
	VJSONCloner cloner;
	VJSONValue copy;
	if (cloner.CloneValue(designated, copy) != VE_OK)
		return refuse();
	// Active only while its own contents are resolved: two siblings may name the same target, but
	// a target may not lead back to itself.
	fActive.push_back(key);
	bool sound = ResolveIn(copy, target, inDepth + 1);
	fActive.pop_back();
	if (!sound)
		return refuse();
	outValue = copy;
	return true;
}

bool VJSONPointerResolver::MergeSiblings(const VJSONObject& inReferring, const Scope& inScope, sLONG inDepth, sLONG inNesting, VJSONValue& ioResolved)
{
	VJSONObject* target = ioResolved.GetObject();
	if (!target || inReferring.GetCount() < 2)
		return true;
	bool sound = true;
	for (VIndex i = 0; i < inReferring.GetCount(); ++i) {
		const VString& name = inReferring.GetNameAt(i);
		if (name == VString("$ref"))
			continue;
		VJSONValue sibling = inReferring.GetValueAt(i);
		if ((sibling.IsObject() || sibling.IsArray()) && !ResolveIn(sibling, inScope, inDepth, inNesting + 1))
			sound = false;
		// Over {"t":0,"u":2}, the sibling "t":1 gives {"t":1,"u":2}.
		target->SetProperty(name, sibling);
	}
	return sound;
}

bool VJSONPointerResolver::LoadDocument(const VString& inFilePart, const Scope& inScope, fs::path& outFile, VJSONValue& outDocument)
{
	if (inScope.fFolder.empty() || fConfinement.empty())
		return false;
	// Decoded before the tests, so that "%2E%2E/x" is refused like "../x".
	std::string text = PercentDecoded(inFilePart).ToUTF8();
	if (text.empty() || text[0] == '/' || text[0] == '\\' || text[0] == '~' || HasScheme(text) || HasParentStep(text) || text.find('\0') != std::string::npos)
		return false;
	std::error_code ec;
	// Links are followed here, so one that leads out of the confinement is caught by the test on
	// the real path.
	fs::path file = fs::weakly_canonical(inScope.fFolder / text, ec);
	if (ec || !IsInside(file, fConfinement))
		return false;
	fs::file_status status = fs::status(file, ec);
	if (ec || !fs::is_regular_file(status))
		return false;
	uintmax_t size = fs::file_size(file, ec);
	// Compared by subtraction, which cannot overflow as a sum could. With 16 MiB allowed and 10
	// read, a file of 7 is over the 6 left and stops the resolution.
	if (ec || fBytesRead > fLimits.fMaxBytesRead || size > fLimits.fMaxBytesRead - fBytesRead) {
		if (!ec)
			fStopped = true; // the resolution's read budget is spent
		return false;
	}
	std::ifstream stream(file, std::ios::binary);
	if (!stream)
		return false;
	std::string bytes;
	bytes.resize(size_t(size));
	stream.read(bytes.data(), std::streamsize(size));
	// The file may have shrunk since it was measured. Only the bytes received are parsed and
	// charged, and they are charged even when parsing fails.
	bytes.resize(size_t(stream.gcount()));
	fBytesRead += bytes.size();
	// A file that does not parse is one more unresolved reference, not an error of the task.
	StErrorContextInstaller quiet(false, true);
	if (VJSONImporter::ParseUTF8(bytes, outDocument, JSON_IMPORT_SKIP_BOM) != VE_OK)
		return false;
	outFile = file;
	return true;
}

VJSONValue VJSONPointerResolver::EvaluatePointer(const VJSONValue& inDocument, const VString& inPointer)
{
	if (inPointer.IsEmpty())
		return inDocument;
	if (inPointer.GetUniChar(1) != '/')
		return VJSONValue();
	VJSONValue current = inDocument;
	VIndex length = inPointer.GetLength();
	VIndex start = 2;
	while (true) {
		// For "/a/0" the first token starts at 2 and ends before the slash at 3; the second starts
		// at 4 and, with no slash left, runs to the end.
		VIndex slash = inPointer.FindUniChar('/', start);
		VIndex end = slash ? slash : length + 1;
		VString token = inPointer.GetSubString(start, end - start);
		// "~1" goes first: "~01" must become "~1", and the other order would turn it into a slash.
		token.ExchangeAll(VString("~1"), VString("/"));
		token.ExchangeAll(VString("~0"), VString("~"));
		if (const VJSONObject* object = current.GetObject()) {
			if (!object->HasProperty(token))
				return VJSONValue();
			current = object->GetProperty(token);
		} else if (const VJSONArray* array = current.GetArray()) {
			std::string digits = token.ToUTF8();
			// Nine digits at most keep stoul from failing. "0" and "12" are indexes; "01", "-" and
			// an empty token are not.
			if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') || digits.find_first_not_of("0123456789") != std::string::npos)
				return VJSONValue();
			size_t index = std::stoul(digits);
			if (index >= array->GetCount())
				return VJSONValue();
			current = array->GetNth(index);
		} else {
			return VJSONValue();
		}
		if (!slash)
			return current;
		start = slash + 1;
	}
}

} // namespace ulmo
