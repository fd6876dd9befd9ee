/*
 * Loads the metadata module once, keeping its library or the reason it failed for later callers,
 * and searches tag lists by group and name.
 */
#include "platform/paint/VPictureMetadata.h"

#include "platform/base/RuntimeModules.h"

#include <mutex>

namespace ulmo {

IPictureMetadataLibrary* GetPictureMetadataLibrary(std::string* outWhy)
{
	static std::once_flag sOnce;
	static IPictureMetadataLibrary* sLibrary = nullptr;
	static std::string sWhy;
	std::call_once(sOnce, [] {
		using Entry = IPictureMetadataLibrary* (*)();
		// An entry point not found leaves its reason in sWhy; one that answers null gets the
		// message below.
		auto entry = reinterpret_cast<Entry>(LoadRuntimeModuleEntry(kPictureMetadataModuleName, kPictureMetadataModuleEntry, sWhy));
		sLibrary = entry ? entry() : nullptr;
		if (entry && !sLibrary)
			sWhy = "the picture metadata library could not start";
	});
	if (!sLibrary && outWhy)
		*outWhy = sWhy;
	return sLibrary;
}

const VPictureMetaTag* FindPictureMetaTag(const VPictureMetadata& inTags, const std::string& inGroup, const std::string& inName)
{
	for (const std::string& group : inGroup == "EXIF" ? std::vector<std::string>{ "EXIF", "TIFF" } : std::vector<std::string>{ inGroup })
		for (const VPictureMetaTag& tag : inTags)
			if (tag.fGroup == group && tag.fName == inName)
				return &tag;
	// A tag found above is a pointer into inTags, valid only while that list is unchanged.
	return nullptr;
}

} // namespace ulmo
