/*
 * Finds and reads the resources of an old structure through views that clip at the end of their
 * block. Open picks the file and fills the fork; Get then hands out views into that fork, so they
 * stay valid only while the container lives and its fork is not replaced.
 */
#include "database/conversion/OldResourceContainer.h"

#include <filesystem>

using namespace ulmo;

VString VOldBytes::Str31(size_t inOffset) const
{
	size_t length = std::min<size_t>(Byte(inOffset), 31);
	return MacText(inOffset + 1, length);
}

VString VOldBytes::MacText(size_t inOffset, size_t inMax) const
{
	VString text;
	if (inOffset >= fBytes.size())
		return text;
	// The test above keeps the subtraction from wrapping; comparing inOffset + inMax with the size
	// instead could overflow.
	size_t count = std::min(inMax, fBytes.size() - inOffset);
	(void)text.FromBlock(fBytes.data() + inOffset, VSize(count), VTC_MacOSAnsi);
	return text;
}

VOldBytes VOldBytes::Sub(size_t inOffset, size_t inCount) const
{
	if (inOffset >= fBytes.size())
		return VOldBytes();
	return VOldBytes(fBytes.subspan(inOffset, std::min(inCount, fBytes.size() - inOffset)));
}

std::string ReplaceExtension(const std::string& inPath, const char* inExtension)
{
	std::filesystem::path path(inPath);
	path.replace_extension(inExtension);
	return path.string();
}

OSErr VOldResourceContainer::Open(const std::string& inStructurePath)
{
	std::error_code ec;
	std::string companion = ReplaceExtension(inStructurePath, "rsr");
	// A structure already named .rsr is opened directly. The error code keeps is_regular_file from
	// throwing, and a failed test falls back to the structure file.
	fPath = (companion != inStructurePath && std::filesystem::is_regular_file(companion, ec)) ? companion : inStructurePath;
	return ReadMacResourceForkFile(fPath, fFork);
}

const MacResourceRecord* VOldResourceContainer::Find(ResType inType, int16_t inID) const
{
	for (const MacResourceRecord& record : fFork.fResources)
		if (record.fType == inType && record.fID == inID)
			return &record;
	return nullptr;
}

VOldBytes VOldResourceContainer::Get(ResType inType, int16_t inID) const
{
	const MacResourceRecord* record = Find(inType, inID);
	if (!record)
		return VOldBytes();
	size_t size = 0;
	const uint8_t* data = fFork.DataOf(*record, size);
	return data ? VOldBytes(std::span<const uint8_t>(data, size)) : VOldBytes();
}

int VOldResourceContainer::CountOfType(ResType inType) const
{
	int count = 0;
	for (const MacResourceRecord& record : fFork.fResources)
		count += record.fType == inType;
	return count;
}
