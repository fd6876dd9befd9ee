#include "resources/MacResourceFiles.h"

using namespace ulmo;

namespace {

constexpr sWORD kNoFileSpec = fnfErr;

// Sets an emulation option for the length of a scope.
class StEmulationOption {
public:
	StEmulationOption(int32_t inOption, int32_t inValue)
		: fOption(inOption)
		, fPrevious(EmuSetOption(inOption, inValue))
	{}
	~StEmulationOption() { EmuSetOption(fOption, fPrevious); }
	StEmulationOption(const StEmulationOption&) = delete;
	StEmulationOption& operator=(const StEmulationOption&) = delete;

private:
	int32_t fOption;
	int32_t fPrevious;
};

} // namespace

bool FileToMacFileSpec(const VFile& inFile, FSSpec& outSpec)
{
	VString path;
	inFile.GetPath(path, FPS_POSIX);
	// A missing file still has an FSSpec; only its folder must exist.
	OSErr err = EmuPathToFSSpec(path.ToUTF8().c_str(), &outSpec);
	return err == noErr || err == fnfErr;
}

VFile* MacFileSpecToFile(const FSSpec& inSpec)
{
	std::string path;
	if (EmuFSSpecToFullPath(inSpec, path) != noErr)
		return nullptr;
	return new VFile(VString(path), FPS_POSIX);
}

sWORD OpenMacResourceFile(const VFile* inFile, sWORD inPermission, sWORD* outRefNum, bool* outAlreadyOpen)
{
	*outRefNum = -1;
	if (outAlreadyOpen)
		*outAlreadyOpen = false;
	if (!inFile)
		return mapReadErr;
	FSSpec spec;
	if (!FileToMacFileSpec(*inFile, spec))
		return kNoFileSpec;
	if (ResFileRefNum open = EmuFindOpenResFile(spec); open != 0) {
		*outRefNum = open;
		if (outAlreadyOpen)
			*outAlreadyOpen = true;
		return open == -1 ? mapReadErr : noErr;
	}
	ResFileRefNum refNum = -1;
	{
		StEmulationOption opening(kEmuOptionOpeningResources, 1);
		refNum = FSpOpenResFile(&spec, int8_t(inPermission));
	}
	if (refNum == -1)
		refNum = FSpOpenResFile(&spec, int8_t(inPermission));
	if (refNum == -1)
		return mapReadErr;
	*outRefNum = refNum;
	return noErr;
}

sWORD CreateMacResourceFile(const VFile* inFile, bool inPlain)
{
	if (!inFile)
		return noErr;
	FSSpec spec;
	if (!FileToMacFileSpec(*inFile, spec))
		return kNoFileSpec;
	constexpr OSType kCreator = MakeOsType("RSED");
	constexpr OSType kFileType = MakeOsType("rsrc");
	if (inPlain) {
		FSpCreateResFile(&spec, kCreator, kFileType, -1);
	} else {
		StEmulationOption creating(kEmuOptionOpeningResources, 1);
		FSpCreateResFile(&spec, kCreator, kFileType, -1);
	}
	return ResError();
}
