// The web settings of an older structure format, converted into its settings at opening.

#include "database/opening/VSettingsLevels.h"
#include "database/opening/VStructureManagers.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/memory/MemHandles.h"
#include "web/server/WebOpeningServices.h"
#include "web/server/WebSettingsKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using namespace ulmo;

namespace {

// An older structure's resources in memory; it keeps the handles it gives, as a store does.
class OldStructureResources : public CPseudoResContainer {
public:
	OldStructureResources()
		: CPseudoResContainer(nullptr, true, nullptr)
	{}
	// A caller must not dispose of a handle it was given: the handles are released here and stay
	// valid only as long as this object lives.
	~OldStructureResources() override
	{
		for (MemHandle handle : fGiven)
			(void)DisposeMemHandle(handle);
	}
	// The array of five characters is four letters and the closing null, so a type name of another
	// length does not compile.
	void Put(const char (&inType)[5], sLONG inID, const std::string& inBytes) { fResources[{ MakeOsType(inType), inID }] = inBytes; }
	// The number is stored as its raw bytes, in the byte order of the machine.
	void PutLong(const char (&inType)[5], sLONG inID, sLONG inValue) { Put(inType, inID, std::string(reinterpret_cast<const char*>(&inValue), sizeof(inValue))); }
	MemHandle GetResource(ResType inType, sLONG inID, int16_t* outError) override
	{
		auto found = fResources.find({ inType, inID });
		// A missing resource gives null together with a nonzero error, and outError is written in
		// both cases, so it must not be null.
		if (found == fResources.end()) {
			*outError = -192;
			return nullptr;
		}
		// Each call makes a new copy, so asking twice for one resource gives two handles, and both
		// are kept for disposal.
		MemHandle handle = NewMemHandle(int32_t(found->second.size()));
		std::memcpy(*handle, found->second.data(), found->second.size());
		fGiven.push_back(handle);
		*outError = 0;
		return handle;
	}

private:
	std::vector<MemHandle> fGiven;
	std::map<std::pair<ResType, sLONG>, std::string> fResources;
};

std::string MergedText(const VSettingsLevels& inLevels, bool inRemote, const char* inElement, const char* inName)
{
	VRefPtr<VValueBag> merged(inLevels.RetainMerged(), false);
	// The word "absent" is the fallback value, which tells a key that was not written from one
	// that holds a value.
	return websettings::ReadString(merged.Get(), nullptr, inRemote, inElement, inName, "absent").ToUTF8();
}

TEST(StructureWebSettings, OlderFormatsReachTheStructureLevelAndTheMergedView)
{
	OldStructureResources resources;
	// The id -1 belongs to the local web server's settings and -101 to the remote ones: the 4
	// comes out in the local view below and the 2 in the remote one.
	resources.PutLong("wlog", -1, 4);
	resources.PutLong("wlog", -101, 2);
	// One token is declared, with the number 0, and it is converted to the name "DATE" in the
	// settings.
	const std::string tokens = "<PreferencesQz><LogFileTokens><NbWLFToken>1</NbWLFToken><WLF><Token_1>0</Token_1></WLF></LogFileTokens></PreferencesQz>";
	resources.Put("wlto", -1, tokens);
	resources.Put("wlto", -101, tokens);
	StServiceInstaller<IOpeningWebServer> web(OpeningWebServerSlot(), &VWebOpeningServices::Get());

	// The first call has no level to write into and reports false; the same levels are then given
	// a structure bag and converted.
	VSettingsLevels levels;
	EXPECT_FALSE(ConvertOldWebSettingsOfStructure(levels, &resources, 17, 17)) << "no structure level, nothing to write into";

	VRefPtr<VValueBag> structure(new VValueBag, false);
	levels.SetLevel(VSettingsLevels::kStructure, structure.Get(), nullptr);
	ASSERT_TRUE(ConvertOldWebSettingsOfStructure(levels, &resources, 17, 17));
	EXPECT_EQ(MergedText(levels, false, "log", "format"), "4");
	EXPECT_EQ(MergedText(levels, true, "log", "format"), "2");
	EXPECT_EQ(MergedText(levels, false, "log", "tokens"), "DATE");
	EXPECT_EQ(MergedText(levels, false, "configuration", "automatic_session_management"), "false") << "sessions were not managed below format 19";

	// A user level set over it still wins; the conversion writes the structure's level only.
	VRefPtr<VValueBag> user(new VValueBag, false);
	websettings::WriteLong(user.Get(), false, "log", "format", 1);
	// The structure's bag holds 4 from the first conversion and the user's bag holds 1, so reading
	// 1 shows that the user level goes before it in the merged view.
	levels.SetLevel(VSettingsLevels::kStructureUser, user.Get(), nullptr);
	ASSERT_TRUE(ConvertOldWebSettingsOfStructure(levels, &resources, 18, 18));
	EXPECT_EQ(MergedText(levels, false, "log", "format"), "1");

	// Format 21: no log resources are read, the older keys are left as they are.
	VSettingsLevels newer;
	// Fresh levels are needed here, because the 4 converted above would otherwise still be found.
	VRefPtr<VValueBag> newerStructure(new VValueBag, false);
	newer.SetLevel(VSettingsLevels::kStructure, newerStructure.Get(), nullptr);
	// The result is true although no key is written: it says that there is a structure level, not
	// that something was converted.
	ASSERT_TRUE(ConvertOldWebSettingsOfStructure(newer, &resources, 21, 21));
	EXPECT_EQ(MergedText(newer, false, "log", "format"), "absent");
	EXPECT_EQ(MergedText(newer, false, "configuration", "automatic_session_management"), "absent");
}

TEST(StructureWebSettings, WithoutTheWebServerNothingIsConverted)
{
	OldStructureResources resources;
	// The log resource is there and the format is old enough, so only the missing web server can
	// explain why nothing is written.
	resources.PutLong("wlog", -1, 4);
	StServiceInstaller<IOpeningWebServer> none(OpeningWebServerSlot(), nullptr);
	VSettingsLevels levels;
	VRefPtr<VValueBag> structure(new VValueBag, false);
	levels.SetLevel(VSettingsLevels::kStructure, structure.Get(), nullptr);
	ASSERT_TRUE(ConvertOldWebSettingsOfStructure(levels, &resources, 17, 17)) << "the structure level is there";
	EXPECT_EQ(MergedText(levels, false, "log", "format"), "absent");
	EXPECT_EQ(MergedText(levels, false, "configuration", "automatic_session_management"), "absent");
}

} // namespace
