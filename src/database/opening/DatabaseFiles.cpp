/*
 * Finds the structure file inside a package folder, reads what a structure's header tells about
 * its data file, code and last opening, and turns stored path texts into paths. Header reading
 * goes through a replaceable reader: GetStructureInfo calls ReadRecordedDataFilePath, which runs
 * the reader and classifies the header, and the stored text then passes through FileFromTypedPath.
 * GetHostDataFilePath and SetDataFilePath work instead on the extra properties of a base the
 * caller holds, under the same key. No state is kept between calls.
 */
#include "database/opening/DatabaseFiles.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VRefCountable.h"
#include "platform/engine/CDBQzDatabase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// The four-iterator std::equal compares lengths too, so "QzB" matches "qzb" but not "qzbase". The
// casts are needed because std::tolower is undefined for negative char values.
bool EqualIgnoringCase(const std::string& inA, const char* inB)
{
	std::string b(inB);
	return std::equal(inA.begin(), inA.end(), b.begin(), b.end(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

bool HasPathExtension(const fs::path& inPath, const char* inExtension)
{
	// extension() keeps its dot: "Shop.QzB" gives ".QzB", and substr(1) then "QzB". A name without
	// an extension, or one ending in a bare dot, fails the size test.
	std::string extension = inPath.extension().string();
	return extension.size() > 1 && EqualIgnoringCase(extension.substr(1), inExtension);
}

// The folder's files in name order.
std::vector<fs::path> FilesOf(const fs::path& inFolder)
{
	std::vector<fs::path> files;
	std::error_code ec;
	// The error_code overloads keep file system errors from throwing: an unreadable folder gives
	// an empty list, and an error midway ends the walk with the files found so far.
	for (fs::directory_iterator it(inFolder, ec), end; !ec && it != end; it.increment(ec)) {
		std::error_code kind;
		if (it->is_regular_file(kind))
			files.push_back(it->path());
	}
	// Directory iteration has no specified order, so sorting makes the pick among several
	// candidates repeatable.
	std::sort(files.begin(), files.end());
	return files;
}

VFilePath PathOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

} // namespace

bool HasExtension(const VFilePath& inPath, const char* inExtension)
{
	return inPath.IsFile() && HasPathExtension(fs::path(inPath.GetNativePath()), inExtension);
}

VFilePath FindStructureInPackage(const VFilePath& inFolder)
{
	std::string text = inFolder.GetNativePath();
	// With a trailing slash filename() would be empty and the suffix test would fail.
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	fs::path folder(text);
	std::error_code ec;
	std::string name = folder.filename().string();
	std::string suffix = std::string(".") + kPackageExtension;
	// The size test must come before substr, whose start would otherwise wrap below zero and
	// throw.
	if (text.empty() || !fs::is_directory(folder, ec) || name.size() < suffix.size() || !EqualIgnoringCase(name.substr(name.size() - suffix.size()), suffix.c_str()))
		return VFilePath();
	std::string base = name.substr(0, name.size() - suffix.size());
	std::vector<fs::path> files = FilesOf(folder);
	// The extension is the outer loop, so a QzB file of any name wins over a QzC file: in
	// "Shop.qzbase" holding "Old.QzB" and "Shop.QzC", "Old.QzB" is returned.
	for (const char* extension : { kStructureExtension, kCompiledStructureExtension }) {
		fs::path named = folder / (base + "." + extension);
		if (fs::is_regular_file(named, ec))
			return PathOf(named);
		// This also catches the package's own name in another case, such as "shop.qzb", where the
		// file system tells cases apart.
		for (const fs::path& file : files) {
			if (HasPathExtension(file, extension))
				return PathOf(file);
		}
	}
	return VFilePath();
}

VError ReadStructureHeaderFromEngine(const VFilePath& inStructure, VValueBag** outHeader)
{
	*outHeader = nullptr;
	CDBQzDatabase* opened = nullptr;
	VError err = CDBQzDatabase::Open(inStructure.GetNativePath(), std::string(), true, &opened);
	VRefPtr<CDBQzDatabase> database(opened, false);
	if (err != VE_OK)
		return err;
	*outHeader = database->RetainExtraProperties();
	database->Close();
	return VE_OK;
}

namespace {

// The code a header's stamps tell, and the opening mode the next opening starts from.
EStructureCodeKind CodeKindOfHeader(const VValueBag& inHeader, sLONG* outLastOpeningMode)
{
	*outLastOpeningMode = 0;
	// Without source code the mode is fixed at 1, whatever mode the header stores.
	if (!inHeader.GetBoolOrDefault("source_code_available", false)) {
		*outLastOpeningMode = 1;
		return kCompiledCodeOnly;
	}
	sLONG8 compiledStamp = inHeader.GetLong8OrDefault("intel_code_stamp", 0);
	// Compiled code counts only while its stamp equals the source's: 7 and 7 give both kinds, 7
	// and 8 give interpreted only with mode 0. The test for 0 keeps two absent stamps from passing
	// as equal.
	if (compiledStamp == 0 || compiledStamp != inHeader.GetLong8OrDefault("source_code_stamp", 0))
		return kInterpretedCodeOnly;
	*outLastOpeningMode = inHeader.GetLongOrDefault("last_opening_mode", 0);
	return kInterpretedAndCompiledCode;
}

} // namespace

VError ReadRecordedDataFilePath(const VFilePath& inStructure, VString& outText, EStructureCodeKind& outKind, VRefPtr<VValueBag>* outHeader, const StructureHeaderReader& inReader)
{
	// Outputs are reset first, so no return leaves a value from an earlier call in them.
	outText.Clear();
	outKind = kUnknownCode;
	if (outHeader)
		*outHeader = nullptr;
	if (!inReader)
		return VE_UNKNOWN_ERROR;
	VValueBag* read = nullptr;
	VError err = VE_OK;
	{
		StErrorContextInstaller own(false);
		err = inReader(inStructure, &read);
	}
	VRefPtr<VValueBag> header(read, false);
	if (!header) {
		outKind = HasExtension(inStructure, kCompiledStructureExtension) ? kCompiledCodeOnly : kInterpretedCodeOnly;
		return err;
	}
	sLONG mode = 0;
	outKind = CodeKindOfHeader(*header, &mode);
	// A missing path is not a failed read: the kind and the header are still handed out beside
	// VE_PROPERTY_NOT_FOUND.
	err = header->GetString(kDataFilePathKey, outText) ? VE_OK : VE_PROPERTY_NOT_FOUND;
	if (outHeader)
		*outHeader = header;
	return err;
}

VStructureInfo GetStructureInfo(const VFilePath& inStructure, const VFilePath& inBundleFolder, const StructureHeaderReader& inReader)
{
	VStructureInfo info;
	std::error_code ec;
	if (!inStructure.IsFile() || !fs::is_regular_file(inStructure.GetNativePath(), ec))
		return info;
	VRefPtr<VValueBag> header;
	VError err = ReadRecordedDataFilePath(inStructure, info.fDataPathText, info.fKind, &header, inReader);
	// The header, not the error, decides whether the read worked. A header without a data path
	// leaves fError at VE_OK and fDataPath empty.
	if (!header) {
		info.fError = err;
		return info;
	}
	// Run again for the mode alone, which ReadRecordedDataFilePath does not pass on.
	CodeKindOfHeader(*header, &info.fLastOpeningMode);
	info.fVersion = header->GetLong8OrDefault("structure_version", 0);
	if (err == VE_OK)
		info.fDataPath = FileFromTypedPath(inBundleFolder, info.fDataPathText);
	return info;
}

VError GetHostDataFilePath(const CDBQzDatabase* inBase, VString& outText)
{
	outText.Clear();
	VRefPtr<VValueBag> properties(inBase ? inBase->RetainExtraProperties() : nullptr, false);
	return properties && properties->GetString(kDataFilePathKey, outText) ? VE_OK : VE_PROPERTY_NOT_FOUND;
}

VError SetDataFilePath(CDBQzDatabase* ioBase, const VString& inText)
{
	if (!ioBase)
		return VE_INVALID_PARAMETER;
	VRefPtr<VValueBag> properties(ioBase->RetainExtraProperties(), false);
	if (!properties)
		properties = VRefPtr<VValueBag>(new VValueBag, false);
	VString stored;
	// The lookup must succeed as well, so that recording an empty text where no entry exists still
	// writes one.
	if (properties->GetString(kDataFilePathKey, stored) && stored == inText)
		return VE_OK;
	properties->SetString(kDataFilePathKey, inText);
	return ioBase->SetExtraProperties(properties.Get());
}

VFilePath FileFromTypedPath(const VFilePath& inBasePath, const VString& inText)
{
	VFilePath folder(inBasePath);
	if (folder.IsFile())
		folder.ToFolder();
	std::string text = inText.ToUTF8();
	// A NUL would end the path early where the file system reads it: "..\0/a" names the parent.
	if (text.empty() || text.find('\0') != std::string::npos)
		return VFilePath();
	// Colons become separators only when the text starts with one; in "a:b" the colon stays part
	// of the name.
	if (text[0] == ':')
		std::replace(text.begin(), text.end(), ':', '\\');
	bool relative = true;
	// Dropping one leading separator makes the text relative: ":a:b" has become "\a\b" and is now
	// "a\b". A lone ":" ends up empty and is refused below.
	if (text[0] == '\\')
		text.erase(0, 1);
	else if (text[0] == '/')
		relative = false;
	// An absolute path needs no valid base and is not held to the folder.
	if (!relative)
		return PathOf(fs::path(text).lexically_normal());
	if (!folder.IsValid() || text.empty())
		return VFilePath();
	std::replace(text.begin(), text.end(), '\\', '/');
	// Each step is checked on its own: "a/../../b" climbs out although it ends inside.
	fs::path result = fs::path(folder.GetNativePath()).lexically_normal();
	// A normalised path keeps a trailing separator as an empty last element; parent_path() drops
	// it, turning "/db/" into "/db".
	if (!result.has_filename())
		result = result.parent_path();
	// Counts the steps below the folder: "a/../b" runs 1, 0, 1 and is accepted, while "a/../../b"
	// reaches -1 at its second ".." and is refused.
	int depth = 0;
	// Only the steps below a root: a separator doubled after the first names a file inside
	// the folder, never one at the root.
	for (const fs::path& step : fs::path(text).relative_path()) {
		std::string name = step.string();
		if (name.empty() || name == ".")
			continue;
		if (name == "..") {
			if (--depth < 0)
				return VFilePath();
			result = result.parent_path();
			continue;
		}
		result /= step;
		++depth;
	}
	// Depth 0 means the text leads back to the folder itself, as "." or "a/.." does, and so names
	// no file in it.
	if (depth <= 0)
		return VFilePath();
	return PathOf(result);
}
