/*
 * Keeps type declarations read from property lists and answers which type an extension names and
 * whether one type descends from another. LoadXMLFile fills a map by identifier and a list of
 * identifiers in first-declared order; GetUTIForExtension follows the list, conformance checks
 * climb the map. One non-recursive mutex guards both, so ConformsLocked expects its caller to hold
 * it already.
 */
#include "platform/markup/VUTIManager.h"

#include "platform/base/VFile.h"
#include "platform/markup/VInfoPlistTools.h"
#include "platform/markup/VLocalizationManager.h"
#include "platform/markup/VXMLElementTree.h"

#include <algorithm>
#include <cctype>

namespace ulmo {

namespace {

// Deeper chains of parents than this are taken as a cycle.
constexpr size_t kMaxConformanceDepth = 64;

// Declared and requested extensions both pass through here, so "PDF" finds "pdf". The cast
// matters: std::tolower on a negative char is undefined.
std::string Lower(std::string inText)
{
	for (char& c : inText)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return inText;
}

// The strings of a <string> or an <array> of them.
std::vector<std::string> Strings(const VXMLElement* inValue)
{
	std::vector<std::string> texts;
	if (!inValue)
		return texts;
	if (inValue->fName.EqualToUSASCIICString("string")) {
		texts.push_back(inValue->fText.ToUTF8());
	} else if (inValue->fName.EqualToUSASCIICString("array")) {
		for (const VXMLElement& item : inValue->fChildren) {
			if (item.fName.EqualToUSASCIICString("string"))
				texts.push_back(item.fText.ToUTF8());
		}
	}
	return texts;
}

} // namespace

VUTIManager* VUTIManager::GetUTIManager()
{
	static VUTIManager sManager;
	return &sManager;
}

bool VUTIManager::LoadXMLFile(const VFile& inFile)
{
	VXMLElement root;
	if (!ReadXMLElementTree(inFile.GetPath(), root, false))
		return false;
	if (!root.fName.EqualToUSASCIICString("plist") || root.fChildren.size() != 1 || !root.fChildren[0].fName.EqualToUSASCIICString("dict"))
		return false;
	const VXMLElement& top = root.fChildren[0];
	// Declarations gather here and reach the manager only once the whole file is accepted, so a
	// failure halfway changes nothing.
	std::vector<Declaration> read;
	for (const char* list : { "UTExportedTypeDeclarations", "UTImportedTypeDeclarations" }) {
		const VXMLElement* array = FindDictValue(top, list);
		if (!array)
			continue;
		if (!array->fName.EqualToUSASCIICString("array"))
			return false;
		for (const VXMLElement& dict : array->fChildren) {
			if (!dict.fName.EqualToUSASCIICString("dict"))
				return false;
			std::vector<std::string> identifier = Strings(FindDictValue(dict, "UTTypeIdentifier"));
			// A missing identifier yields no strings and fails the size test; one such entry
			// rejects the whole file.
			if (identifier.size() != 1 || identifier[0].empty())
				return false;
			Declaration declaration;
			declaration.fIdentifier = identifier[0];
			declaration.fConformsTo = Strings(FindDictValue(dict, "UTTypeConformsTo"));
			if (const VXMLElement* tags = FindDictValue(dict, "UTTypeTagSpecification"); tags && tags->fName.EqualToUSASCIICString("dict")) {
				for (const std::string& extension : Strings(FindDictValue(*tags, "public.filename-extension")))
					declaration.fExtensions.push_back(Lower(extension));
			}
			if (const VXMLElement* description = FindDictValue(dict, "UTTypeDescription"))
				declaration.fDescription = description->fText;
			read.push_back(std::move(declaration));
		}
	}
	std::lock_guard<std::mutex> lock(fLock);
	for (Declaration& declaration : read) {
		// Tested before the assignment below inserts the key. A redeclared type keeps its old
		// place in the order.
		if (!fDeclarations.count(declaration.fIdentifier))
			fOrder.push_back(declaration.fIdentifier);
		fDeclarations[declaration.fIdentifier] = std::move(declaration);
	}
	return true;
}

void VUTIManager::SetLocalizationManager(VLocalizationManager* inManager)
{
	std::lock_guard<std::mutex> lock(fLock);
	fLocalization = VRefPtr<VLocalizationManager>(inManager);
}

VLocalizationManager* VUTIManager::GetLocalizationManager() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fLocalization.Get();
}

bool VUTIManager::GetUTIForExtension(const VString& inExtension, VString& outUTI) const
{
	std::string extension = Lower(inExtension.ToUTF8());
	std::lock_guard<std::mutex> lock(fLock);
	// The map is sorted by identifier, so the order of declaration has to come from fOrder.
	for (const std::string& identifier : fOrder) {
		const Declaration& declaration = fDeclarations.at(identifier);
		if (std::find(declaration.fExtensions.begin(), declaration.fExtensions.end(), extension) != declaration.fExtensions.end()) {
			outUTI = VString(identifier.c_str());
			return true;
		}
	}
	return false;
}

bool VUTIManager::ConformsLocked(const std::string& inUTI, const std::string& inParent, size_t inDepth) const
{
	// Compared before the lookup, so an undeclared parent still matches by name: if "a" lists "b"
	// and nothing declares "b", "a" conforms to "b".
	if (inUTI == inParent)
		return true;
	// Ends a cycle such as "a" to "b" to "a", which would otherwise recurse without end.
	if (inDepth >= kMaxConformanceDepth)
		return false;
	auto found = fDeclarations.find(inUTI);
	if (found == fDeclarations.end())
		return false;
	for (const std::string& parent : found->second.fConformsTo) {
		if (ConformsLocked(parent, inParent, inDepth + 1))
			return true;
	}
	return false;
}

bool VUTIManager::ConformsTo(const VString& inUTI, const VString& inParentUTI) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return ConformsLocked(inUTI.ToUTF8(), inParentUTI.ToUTF8(), 0);
}

bool VUTIManager::FileConformsTo(const VFilePath& inFile, const VString& inUTI) const
{
	VString extension;
	if (!inFile.GetExtension(extension) || extension.IsEmpty())
		return false;
	std::string wanted = inUTI.ToUTF8();
	std::string lower = Lower(extension.ToUTF8());
	std::lock_guard<std::mutex> lock(fLock);
	// Types sharing the extension are tried until one conforms, not just the one
	// GetUTIForExtension would give.
	for (const auto& [identifier, declaration] : fDeclarations) {
		if (std::find(declaration.fExtensions.begin(), declaration.fExtensions.end(), lower) != declaration.fExtensions.end() && ConformsLocked(identifier, wanted, 0))
			return true;
	}
	return false;
}

VString VUTIManager::GetDescription(const VString& inUTI) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fDeclarations.find(inUTI.ToUTF8());
	return found == fDeclarations.end() ? VString() : found->second.fDescription;
}

void VUTIManager::Clear()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Both are emptied together: GetUTIForExtension looks up each listed identifier with at(),
	// which throws when the map lacks it. The localization manager is kept.
	fDeclarations.clear();
	fOrder.clear();
}

} // namespace ulmo
