/*
 * Keeps one table of file kinds for the whole process, filled with the built-in kinds on first use
 * and extended by registration. Lookups and registrations take the table's lock. A lookup walks
 * the table from the front and copies out the first match, so the caller's kind is unaffected by
 * later registrations.
 */
#include "platform/base/VFileKind.h"

#include "platform/base/VCriticalSection.h"

#include <algorithm>

namespace ulmo {

namespace {

// Unused slots of the two arrays are null and are skipped when the table is filled.
struct BuiltInKind {
	const char* fIdentifier;
	const char* fDescription;
	const char* fOsKinds[2];
	const char* fExtensions[3];
};

const BuiltInKind kBuiltInKinds[] = {
	{ "public.plain-text", "Text document", { "TEXT", "utxt" }, { "txt", "text" } },
	{ "public.html", "HTML document", { "HTML" }, { "html", "htm" } },
	{ "public.xml", "XML document", { "XML " }, { "xml" } },
	{ "public.rtf", "Rich text document", { "RTF " }, { "rtf" } },
	{ "com.adobe.pdf", "PDF document", { "PDF " }, { "pdf" } },
	{ "public.jpeg", "JPEG picture", { "JPEG" }, { "jpg", "jpeg" } },
	{ "public.png", "PNG picture", { "PNGf" }, { "png" } },
	{ "com.compuserve.gif", "GIF picture", { "GIFf" }, { "gif" } },
	{ "public.tiff", "TIFF picture", { "TIFF" }, { "tif", "tiff" } },
	{ "com.microsoft.bmp", "BMP picture", { "BMPf", "BMP " }, { "bmp" } },
	{ "public.zip-archive", "ZIP archive", { "ZIP " }, { "zip" } },
};

struct KindTable {
	VCriticalSection fLock;
	std::vector<VFileKind> fKinds;

	KindTable()
	{
		for (const BuiltInKind& entry : kBuiltInKinds) {
			VFileKind kind;
			kind.fIdentifier = VString(entry.fIdentifier);
			kind.fDescription = VString(entry.fDescription);
			for (const char* type : entry.fOsKinds)
				if (type)
					kind.fOsKinds.push_back(VString(type));
			for (const char* extension : entry.fExtensions)
				if (extension)
					kind.fExtensions.push_back(VString(extension));
			fKinds.push_back(std::move(kind));
		}
	}
};

KindTable& GetTable()
{
	// A local static is built once, on the first call, even when several threads arrive together.
	static KindTable sTable;
	return sTable;
}

// Gives extensions one form for comparing: ".TXT" and "txt" both become "txt". Only one leading
// dot is removed.
VString LowerExtension(const VString& inExtension)
{
	VString extension(inExtension);
	if (extension.GetUniChar(1) == '.')
		extension.Remove(1, 1);
	extension.ToLowerCase();
	return extension;
}

template <class Match>
bool FindKind(Match inMatch, VFileKind& outKind)
{
	KindTable& table = GetTable();
	StLocker<VCriticalSection> lock(table.fLock);
	for (const VFileKind& kind : table.fKinds)
		if (inMatch(kind)) {
			// Copied while the lock is held, because a registration may overwrite the entry or
			// move the vector's storage.
			outKind = kind;
			return true;
		}
	return false;
}

} // namespace

bool VFileKind::MatchExtension(const VString& inExtension) const
{
	const VString wanted = LowerExtension(inExtension);
	// The kind's own extensions are normalised too, since they may carry a dot or capitals. An
	// empty extension matches nothing.
	return !wanted.IsEmpty() && std::any_of(fExtensions.begin(), fExtensions.end(), [&](const VString& inOwn) { return LowerExtension(inOwn) == wanted; });
}

bool VFileKindManager::FindFirstFileKindMatchingWithOsKind(const VString& inOsKind, VFileKind& outKind)
{
	// Unlike extensions, the type is compared as given, without normalising; some built-in types
	// end with a space, as in "PDF ".
	return FindKind([&](const VFileKind& inKind) { return std::find(inKind.fOsKinds.begin(), inKind.fOsKinds.end(), inOsKind) != inKind.fOsKinds.end(); }, outKind);
}

bool VFileKindManager::FindFirstFileKindMatchingWithExtension(const VString& inExtension, VFileKind& outKind)
{
	VString wanted = LowerExtension(inExtension);
	if (wanted.IsEmpty())
		return false;
	return FindKind([&](const VFileKind& inKind) {
		for (const VString& extension : inKind.fExtensions)
			if (LowerExtension(extension) == wanted)
				return true;
		return false;
	},
		outKind);
}

bool VFileKindManager::FindFileKindWithIdentifier(const VString& inIdentifier, VFileKind& outKind)
{
	return !inIdentifier.IsEmpty() && FindKind([&](const VFileKind& inKind) { return inKind.fIdentifier == inIdentifier; }, outKind);
}

// A known identifier is replaced in place and keeps its rank; a new one goes last. So a new kind
// claiming "txt" is not found by that extension while "public.plain-text" still lists it;
// registering under that identifier replaces the built-in entry.
void VFileKindManager::RegisterPrivateFileKind(const VFileKind& inKind)
{
	KindTable& table = GetTable();
	StLocker<VCriticalSection> lock(table.fLock);
	for (VFileKind& kind : table.fKinds)
		if (kind.fIdentifier == inKind.fIdentifier) {
			kind = inKind;
			return;
		}
	table.fKinds.push_back(inKind);
}

} // namespace ulmo
