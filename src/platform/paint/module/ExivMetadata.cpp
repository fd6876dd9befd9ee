// Picture metadata over exiv2, read from and written into the data in memory: the pixels' bytes
// are kept, only the metadata blocks change. Exif's main image tags are the "TIFF" group, its
// photograph tags "EXIF", its GPS tags "GPS"; IPTC's application record "IPTC".

#include "platform/paint/VPictureMetadata.h"

#include <exiv2/exiv2.hpp>

#include <map>
#include <mutex>

namespace ulmo {

namespace {

const std::map<std::string, std::string>& ExifGroups()
{
	static const std::map<std::string, std::string> sGroups = { { "Image", "TIFF" }, { "Photo", "EXIF" }, { "GPSInfo", "GPS" } };
	return sGroups;
}

// Texts and undefined bytes read as one value, number lists as their components.
bool IsSingleValued(Exiv2::TypeId inType)
{
	switch (inType) {
		case Exiv2::asciiString:
		case Exiv2::string:
		case Exiv2::comment:
		case Exiv2::undefined:
		case Exiv2::date:
		case Exiv2::time:
		case Exiv2::xmpText: return true;
		default: return false;
	}
}

VPictureMetaTag& TagOf(VPictureMetadata& ioTags, const std::string& inGroup, const std::string& inName)
{
	for (VPictureMetaTag& tag : ioTags)
		if (tag.fGroup == inGroup && tag.fName == inName)
			return tag;
	ioTags.push_back({ inGroup, inName, {} });
	return ioTags.back();
}

// The exiv2 key of a tag of a group; false for a name the group does not know.
bool ExifKeyOf(const VPictureMetaTag& inTag, std::string& outKey)
{
	std::vector<std::string> families;
	if (inTag.fGroup == "TIFF")
		families = { "Exif.Image." };
	else if (inTag.fGroup == "EXIF")
		families = { "Exif.Photo.", "Exif.Image." };
	else if (inTag.fGroup == "GPS")
		families = { "Exif.GPSInfo." };
	for (const std::string& family : families) {
		try {
			Exiv2::ExifKey key(family + inTag.fName);
			// A name exiv2 does not know comes back as a number.
			if (key.tagName() == inTag.fName) {
				outKey = key.key();
				return true;
			}
		} catch (const std::exception&) {
		}
	}
	return false;
}

std::string Joined(const std::vector<std::string>& inValues)
{
	std::string text;
	for (const std::string& value : inValues)
		text += (text.empty() ? "" : " ") + value;
	return text;
}

class VExivMetadata final : public IPictureMetadataLibrary {
public:
	VExivMetadata()
	{
		Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
		// Once, before any thread parses XMP packets.
		Exiv2::XmpParser::initialize();
	}

	bool Read(const void* inBytes, size_t inCount, VPictureMetadata& outTags, std::string& outWhy) override
	{
		outTags.clear();
		try {
			auto image = Open(inBytes, inCount);
			image->readMetadata();
			for (const Exiv2::Exifdatum& datum : image->exifData()) {
				auto group = ExifGroups().find(datum.groupName());
				if (group == ExifGroups().end())
					continue;
				VPictureMetaTag& tag = TagOf(outTags, group->second, datum.tagName());
				if (IsSingleValued(datum.typeId()) || datum.count() <= 1) {
					tag.fValues.push_back(datum.toString());
				} else {
					for (long i = 0; i < datum.count(); ++i)
						tag.fValues.push_back(datum.toString(i));
				}
			}
			for (const Exiv2::Iptcdatum& datum : image->iptcData())
				if (datum.recordName() == "Application2")
					TagOf(outTags, "IPTC", datum.tagName()).fValues.push_back(datum.toString());
			return true;
		} catch (const std::exception& inError) {
			outWhy = inError.what();
			outTags.clear();
			return false;
		}
	}

	bool Write(const void* inBytes, size_t inCount, const VPictureMetadata& inTags, std::vector<uint8_t>& outBytes, std::string& outWhy) override
	{
		try {
			auto image = Open(inBytes, inCount);
			image->readMetadata();
			Exiv2::ExifData& exif = image->exifData();
			Exiv2::IptcData& iptc = image->iptcData();
			for (const VPictureMetaTag& tag : inTags) {
				if (tag.fGroup == "IPTC") {
					const Exiv2::IptcKey key("Iptc.Application2." + tag.fName);
					for (auto it = iptc.findKey(key); it != iptc.end(); it = iptc.findKey(key))
						iptc.erase(it);
					for (const std::string& value : tag.fValues) {
						Exiv2::Iptcdatum datum(key);
						if (datum.setValue(value) != 0) {
							outWhy = "IPTC/" + tag.fName + " does not take " + value;
							return false;
						}
						iptc.add(datum);
					}
					continue;
				}
				std::string key;
				if (!ExifKeyOf(tag, key)) {
					outWhy = tag.fGroup + "/" + tag.fName + " is no tag of its group";
					return false;
				}
				if (auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end())
					exif.erase(it);
				if (tag.fValues.empty())
					continue;
				Exiv2::Exifdatum& datum = exif[key];
				if (datum.setValue(Joined(tag.fValues)) != 0) {
					outWhy = tag.fGroup + "/" + tag.fName + " does not take " + Joined(tag.fValues);
					return false;
				}
			}
			image->writeMetadata();
			Exiv2::BasicIo& io = image->io();
			if (io.open() != 0 || io.seek(0, Exiv2::BasicIo::beg) != 0) {
				outWhy = "the written picture cannot be read back";
				return false;
			}
			const Exiv2::DataBuf written = io.read(long(io.size()));
			io.close();
			outBytes.assign(written.pData_, written.pData_ + written.size_);
			return true;
		} catch (const std::exception& inError) {
			outWhy = inError.what();
			return false;
		}
	}

private:
	static Exiv2::Image::AutoPtr Open(const void* inBytes, size_t inCount)
	{
		if (!inBytes || inCount == 0 || inCount > size_t(INT32_MAX))
			throw std::runtime_error("no picture data");
		auto image = Exiv2::ImageFactory::open(static_cast<const Exiv2::byte*>(inBytes), long(inCount));
		if (!image.get())
			throw std::runtime_error("not a picture format with metadata");
		return image;
	}
};

} // namespace

} // namespace ulmo

extern "C" __attribute__((visibility("default"))) ulmo::IPictureMetadataLibrary* QzPictureMetadataLibrary()
{
	static ulmo::VExivMetadata sLibrary;
	return &sLibrary;
}
