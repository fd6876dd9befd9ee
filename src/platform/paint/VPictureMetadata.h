#pragma once

// A picture's metadata: the tags of the groups "IPTC", "TIFF" (the main image's), "EXIF" (the
// photograph's) and "GPS", each with its values as texts; a multi-valued tag has several (an
// IPTC dataset repeated, the components of an EXIF number list). The metadata library lives in
// a module of its own, loaded beside the runtime library at the first use; it catches its
// library's exceptions and answers failures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {

struct VPictureMetaTag {
	std::string fGroup;
	std::string fName;
	std::vector<std::string> fValues; // UTF-8
};
using VPictureMetadata = std::vector<VPictureMetaTag>;

class IPictureMetadataLibrary {
public:
	virtual ~IPictureMetadataLibrary() = default;
	// The tags of the data; false when it is no picture format the library reads.
	virtual bool Read(const void* inBytes, size_t inCount, VPictureMetadata& outTags, std::string& outWhy) = 0;
	// The data with each tag set to its values (replacing the tag's; no values take it away),
	// the pixels' bytes as they were; false, outBytes left, when the format keeps no metadata
	// or a tag is not one of its group.
	virtual bool Write(const void* inBytes, size_t inCount, const VPictureMetadata& inTags, std::vector<uint8_t>& outBytes, std::string& outWhy) = 0;
};

// Null when the module cannot be loaded (outWhy says why).
IPictureMetadataLibrary* GetPictureMetadataLibrary(std::string* outWhy = nullptr);

// A tag of the group; null when the metadata have none. "EXIF" names the photograph's tags and,
// after them, the main image's, as photograph tools show them together.
const VPictureMetaTag* FindPictureMetaTag(const VPictureMetadata& inTags, const std::string& inGroup, const std::string& inName);

constexpr const char* kPictureMetadataModuleName = "libqzpicturemeta.so";
constexpr const char* kPictureMetadataModuleEntry = "QzPictureMetadataLibrary";

} // namespace ulmo
