// Plug-ins found in an application's folders: what is loaded, what is only listed and why,
// what stops the opening, and the calls into a loaded plug-in (its answers, its version's
// flags, its crash contained).

#include "plugins/host/VApplicationPlugins.h"
#include "plugins/host/VPluginAreas.h"
#include "plugins/host/VQzPluginList.h"

#include "forms/entry/FormPluginAreas.h"
#include "resources/VResourceChain.h"

#include "platform/emulation/MacResources.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include "support/PascalText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// Folders and files as a careful user leaves them: writable by the owner only.
void MakeOwnerOnly(const fs::path& inRoot)
{
	// The recursive walk below yields what lies under the root but not the root itself, so the
	// root gets its mode here.
	fs::permissions(inRoot, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
	for (const auto& entry : fs::recursive_directory_iterator(inRoot)) {
		// fs::permissions follows links: without the skip, a linked library would have the mode of
		// its target changed through the link.
		if (entry.is_symlink())
			continue;
		const bool folder = entry.is_directory();
		fs::permissions(entry.path(), folder ? fs::perms(0755) : fs::perms(0644));
	}
}

// Missing parent folders are made, so a case can name a deep path in an empty bundle. The stream
// is a temporary, closed at the end of its statement, so the text is on disk when the function
// returns.
void WriteText(const fs::path& inPath, const std::string& inText)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream(inPath) << inText;
}

// A copy of the sample bundle under another id and name.
void CopySample(const fs::path& inBundle, int inId, const std::string& inName)
{
	// copy_file makes no folders, so the library's folder has to exist first. The library keeps
	// the file name Sample.so whatever the bundle is called.
	fs::create_directories(inBundle / "Contents" / "Linux64");
	fs::copy_file(fs::path(QZ_SAMPLE_PLUGIN_BUNDLE) / "Contents" / "Linux64" / "Sample.so", inBundle / "Contents" / "Linux64" / "Sample.so", fs::copy_options::overwrite_existing);
	std::ifstream in(fs::path(QZ_SAMPLE_PLUGIN_BUNDLE) / "Contents" / "manifest.json");
	std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Works on the text of the sample's manifest, which must contain 15500 literally: a find
	// without a match gives npos, and replace then throws. The first match alone is changed.
	manifest.replace(manifest.find("15500"), 5, std::to_string(inId));
	// The quotes are part of the search, so the whole name is matched and not the start of a
	// command such as Sample_Add. Every copy therefore has the same command names.
	manifest.replace(manifest.find("\"Sample\""), 8, "\"" + inName + "\"");
	WriteText(inBundle / "Contents" / "manifest.json", manifest);
}

// The member order matters: the paths are initialised from fTemp, and fList, declared later, is
// destroyed before the folder its plug-ins were loaded from.
struct PluginFolders : ::testing::Test {
	qztest::TempFolder fTemp{ "qz-plugins" };
	fs::path fExecutable = fTemp.GetPath() / "bin";
	fs::path fStructure = fTemp.GetPath() / "app";
	fs::path fLinux = fStructure / "LinQzX";
	VQzPluginList fList;
	// Load() does not run this. The layouts test calls it itself, between MakeOwnerOnly and the
	// loading of its own list.
	std::function<void(PluginFolders&)> fAfterPermissions; // changes made after MakeOwnerOnly

	void SetUp() override
	{
		fs::create_directories(fExecutable);
		fs::create_directories(fLinux);
	}
	// Call it once all files of the test are written: the modes are set just before loading, so
	// the result does not depend on the umask the files were made under.
	bool Load()
	{
		MakeOwnerOnly(fTemp.GetPath());
		return fList.LoadPlugins({ fExecutable.string(), fStructure.string() });
	}
	const VQzPlugin* Named(const char* inName) const { return fList.FindPluginByName(VString(inName)); }
};

TEST_F(PluginFolders, TheBuiltInsComeFirstThenTheFoldersBundles)
{
	CopySample(fLinux / "Sample", 15500, "Sample");
	ASSERT_TRUE(Load());
	// Two built-ins and the one bundle. Plug-in numbers start at 1, so the bundle's is 3.
	ASSERT_EQ(fList.CountPlugins(), 3);
	const VQzPlugin* ole = fList.GetPlugin(1);
	EXPECT_EQ(ole->fName.ToUTF8(), "OLE Areas");
	EXPECT_EQ(ole->fId, kOlePluginId);
	// A plug-in that can't run here is still listed, with its number and the reason, rather than
	// left out.
	EXPECT_FALSE(ole->fEnabled);
	EXPECT_EQ(ole->fFailure, kPluginFailureOtherPlatform);
	EXPECT_EQ(fList.GetPlugin(2)->fId, kQuickReportPluginId);
	const VQzPlugin* sample = fList.GetPlugin(3);
	EXPECT_EQ(sample->fName.ToUTF8(), "Sample");
	EXPECT_TRUE(sample->fEnabled);
	EXPECT_TRUE(sample->fUnicode);
	const int32_t add = fList.FindCommandByName(VString("sample_add"));
	ASSERT_NE(add, 0);
	const PluginCommandEntry* command = fList.GetCommand(add);
	// Two numberings meet here: add is the command's number in the whole list, while the entry
	// holds the plug-in's number and the command's number within that plug-in.
	EXPECT_EQ(command->fPluginNumber, 3);
	EXPECT_EQ(command->fCommandNumber, 1);
	EXPECT_TRUE(command->fThreadSafe);
	// Kind 2 is what the syntax letter L gives, as a parameter and as a result.
	EXPECT_EQ(fList.GetPluginCommandParamKind(add, 1), 2);
	EXPECT_EQ(fList.GetPluginCommandParamKind(add, 2), 2);
	EXPECT_EQ(fList.GetPluginCommandResultKind(add), 2);
	EXPECT_EQ(fList.GetPluginCommandParamCount(add), 2);
	EXPECT_EQ(fList.GetPluginIndexOfCommand(add), 3);
	EXPECT_EQ(fList.GetPluginCommandNumberInPlugin(add), 1);
	// Numbers just outside the range: the built-ins bring no commands and the sample brings 20, so
	// the last one tried is 21. The three answers are added so that one check expects 0 of them
	// all.
	for (int32_t none : { 0, -1, fList.CountPluginCommands() + 1 })
		EXPECT_EQ(fList.GetPluginCommandParamCount(none) + fList.GetPluginIndexOfCommand(none) + fList.GetPluginCommandNumberInPlugin(none), 0) << none;
	EXPECT_EQ(fList.FindCommandByName(VString("Sample_Nothing")), 0);
	const std::vector<VString> menu = fList.FillPluginMenu();
	// Of the sample's 20 commands one goes into the menu, shown without the leading underscore it
	// has as a command name.
	ASSERT_EQ(menu.size(), 1u);
	EXPECT_EQ(menu[0].ToUTF8(), "Sample_Menu");
}

TEST_F(PluginFolders, NamesAreFoundWithoutRegardToCaseTheFirstOfTwoPluginsWinning)
{
	// Both copies offer the same command names. Different ids and plug-in names keep the loading
	// from stopping on a duplicate.
	CopySample(fLinux / "A", 15500, "First");
	CopySample(fLinux / "B", 15501, "Second");
	EXPECT_EQ(fList.FindCommandByName(VString("Sample_Add")), 0); // not loaded yet
	ASSERT_TRUE(Load());
	ASSERT_EQ(fList.CountPluginCommands(), 40); // 20 a copy
	struct Case {
		const char* fName;
		int32_t fNumber;
	};
	// fNumber is the command's number within its plug-in, 0 meaning that nothing may be found.
	// Case is ignored but the rest must match in full: the underscore of _Sample_Menu can't be
	// left off, and neither the shorter Sample nor the longer Sample_Adds finds Sample_Add.
	const Case cases[] = { { "Sample_Add", 1 }, { "SAMPLE_ADD", 1 }, { "sample_menu", 0 }, { "_Sample_Menu", 10 }, { "Sample_Lock", 8 }, { "%sample_area", 11 }, { "Sample", 0 }, { "Sample_Adds", 0 } };
	for (const Case& c : cases) {
		const int32_t number = fList.FindCommandByName(VString(c.fName));
		if (c.fNumber == 0) {
			EXPECT_EQ(number, 0) << c.fName;
			continue;
		}
		ASSERT_NE(number, 0) << c.fName;
		// The built-ins are 1 and 2, so 3 is the first copy loaded; a match in the second copy
		// would give 4.
		EXPECT_EQ(fList.GetCommand(number)->fPluginNumber, 3) << c.fName;
		EXPECT_EQ(fList.GetCommand(number)->fCommandNumber, c.fNumber) << c.fName;
	}
}

// Each layout, and what loading makes of it.
struct LayoutCase {
	// Added to each check's message, since all layouts run in one test.
	const char* fWhat;
	std::function<void(PluginFolders&)> fMake;
	bool fLoads; // false: the opening stops
	int16_t fFailure; // of the plug-in named "Sample"; -1: no such plug-in
};

TEST_F(PluginFolders, LayoutsAreLoadedListedOrRefused)
{
	const LayoutCase cases[] = {
		{ "a sound bundle", [](PluginFolders& f) { CopySample(f.fLinux / "Sample", 15500, "Sample"); }, true, kPluginFailureNone },
		{ "the same bundle beside the executable too", [](PluginFolders& f) {
			 // The two places searched are LinQzX in the structure's folder and Plugins beside the
			 // executable; a name found in both stops the opening just as two in one folder do.
			 CopySample(f.fLinux / "Sample", 15500, "Sample");
			 CopySample(f.fExecutable / "Plugins" / "Sample", 15500, "Sample");
		 }, false, kPluginFailureNone },
		{ "two bundles named alike in one folder", [](PluginFolders& f) {
			 // The ids differ here, so it is the shared name that counts as the duplicate.
			 CopySample(f.fLinux / "A", 15500, "Sample");
			 CopySample(f.fLinux / "B", 15501, "Sample");
		 }, false, kPluginFailureNone },
		{ "a library others may write", [](PluginFolders& f) {
			 CopySample(f.fLinux / "Sample", 15500, "Sample");
			 // Put off until after MakeOwnerOnly, which would set the file back to 0644. The added
			 // bit makes it 0646.
			 f.fAfterPermissions = [](PluginFolders& g) { fs::permissions(g.fLinux / "Sample" / "Contents" / "Linux64" / "Sample.so", fs::perms::others_write, fs::perm_options::add); };
		 }, true, kPluginFailureUnsafeFolder },
		{ "a folder the group may write", [](PluginFolders& f) {
			 CopySample(f.fLinux / "Sample", 15500, "Sample");
			 // The library itself stays 0644; a folder above it that the group may write (0775) is
			 // enough for the refusal.
			 f.fAfterPermissions = [](PluginFolders& g) { fs::permissions(g.fLinux / "Sample" / "Contents", fs::perms::group_write, fs::perm_options::add); };
		 }, true, kPluginFailureUnsafeFolder },
		{ "a library linked from outside", [](PluginFolders& f) {
			 // The link's target is a real library with proper modes, outside both application
			 // folders. It is never listed itself, and the refusal comes from the link rather than
			 // from the file's mode.
			 CopySample(f.fTemp.GetPath() / "elsewhere", 1, "x");
			 CopySample(f.fLinux / "Sample", 15500, "Sample");
			 // create_symlink fails where the name is already taken, so the copied library goes
			 // first.
			 fs::remove(f.fLinux / "Sample" / "Contents" / "Linux64" / "Sample.so");
			 fs::create_symlink(f.fTemp.GetPath() / "elsewhere" / "Contents" / "Linux64" / "Sample.so", f.fLinux / "Sample" / "Contents" / "Linux64" / "Sample.so");
		 }, true, kPluginFailureUnsafeFolder },
		{ "a manifest without commands", [](PluginFolders& f) { WriteText(f.fLinux / "Sample" / "Contents" / "manifest.json", "{\"id\": 12, \"name\": \"Sample\"}"); }, true, -1 },
		{ "id 0", [](PluginFolders& f) { WriteText(f.fLinux / "Sample" / "Contents" / "manifest.json", "{\"id\": 0, \"name\": \"Sample\", \"commands\": [{\"syntax\": \"S_A\"}]}"); }, true, -1 },
		{ "id 70000", [](PluginFolders& f) { WriteText(f.fLinux / "Sample" / "Contents" / "manifest.json", "{\"id\": 70000, \"name\": \"Sample\", \"commands\": [{\"syntax\": \"S_A\"}]}"); }, true, -1 },
		{ "a Windows bundle", [](PluginFolders& f) {
			 // The manifest is sound and only a Windows library is present, which is reported as
			 // another platform's plug-in. The last case, with no library folder at all, gives
			 // kPluginFailureNoLibrary instead.
			 WriteText(f.fLinux / "Sample" / "Contents" / "manifest.json", "{\"id\": 15600, \"name\": \"Sample\", \"commands\": [{\"syntax\": \"Win_A(&L):L\"}]}");
			 WriteText(f.fLinux / "Sample" / "Contents" / "Windows64" / "Sample.qzx", "MZ");
		 }, true, kPluginFailureOtherPlatform },
		{ "a bundle without library", [](PluginFolders& f) { WriteText(f.fLinux / "Sample" / "Contents" / "manifest.json", "{\"id\": 15600, \"name\": \"Sample\", \"commands\": [{\"syntax\": \"S_A\"}]}"); }, true, kPluginFailureNoLibrary },
	};
	for (const LayoutCase& c : cases) {
		PluginFolders* folders = this;
		// Every case starts from empty plug-in folders; a bundle left by the case before would be
		// loaded again or clash by name.
		fs::remove_all(fLinux);
		fs::remove_all(fExecutable / "Plugins");
		fs::create_directories(fLinux);
		// Otherwise the change of an earlier case would be applied to this one too.
		fAfterPermissions = nullptr;
		// A list of its own for each case, so no plug-in or load error carries over; the fixture's
		// fList stays unused.
		VQzPluginList list;
		c.fMake(*folders);
		MakeOwnerOnly(fTemp.GetPath());
		if (fAfterPermissions)
			fAfterPermissions(*folders);
		const bool loaded = list.LoadPlugins({ fExecutable.string(), fStructure.string() });
		EXPECT_EQ(loaded, c.fLoads) << c.fWhat;
		// A refused opening must say why: the code for a duplicate and a text naming the plug-in.
		// The list's contents are not looked at after that.
		if (!c.fLoads) {
			EXPECT_EQ(list.GetLoadError().fCode, kPluginDuplicateError) << c.fWhat;
			EXPECT_NE(list.GetLoadError().fText.ToUTF8().find("Sample"), std::string::npos) << c.fWhat;
			continue;
		}
		const VQzPlugin* sample = list.FindPluginByName(VString("Sample"));
		// A manifest that breaks the rules leaves its bundle unlisted without stopping the
		// opening, so just the two built-ins remain.
		if (c.fFailure < 0) {
			EXPECT_EQ(sample, nullptr) << c.fWhat;
			EXPECT_EQ(list.CountPlugins(), 2) << c.fWhat;
			continue;
		}
		// Fatal, unlike the other checks, because the next lines read through the pointer.
		ASSERT_NE(sample, nullptr) << c.fWhat;
		EXPECT_EQ(sample->fFailure, c.fFailure) << c.fWhat;
		EXPECT_EQ(sample->fEnabled, c.fFailure == kPluginFailureNone) << c.fWhat;
		// A plug-in listed disabled still has its commands known.
		EXPECT_GT(list.CountPluginCommands(), 0) << c.fWhat;
	}
}

// A resource file of the bundle is opened with the plug-in into a chain of its own, the last
// found its own file; the language's host hands the chain, that file and the plug-in's id as
// its window resource id to the windows of its commands. Without one the file is -1.
TEST_F(PluginFolders, ThePluginsResourceFilesOpenWithIt)
{
	CopySample(fLinux / "Sample", 15500, "Sample");
	CopySample(fLinux / "Other", 15501, "Other");
	const fs::path resources = fLinux / "Sample" / "Contents" / "Resources";
	fs::create_directories(resources);
	const std::string path = (resources / "Sample.rsrc").string();
	CreateResFile(qztest::Pascal(path));
	const ResFileRefNum made = OpenResFile(qztest::Pascal(path));
	ASSERT_NE(made, -1);
	const uint8_t size[4] = { 0x01, 0x2C, 0x00, 0x96 };
	Handle data = NewHandle(Size(sizeof size));
	std::memcpy(*data, size, sizeof size);
	// From here on the handle belongs to the open resource file, so the test does not dispose of
	// it.
	AddResource(data, MakeOsType("WNDX"), 15500, nullptr);
	// Writes the added resource to disk. The file is then closed, so that the loading opens it on
	// its own.
	UpdateResFile(made);
	CloseResFile(made);
	// Taken after the close, which may itself change the current file. Loading opens Sample.rsrc
	// and has to put this one back.
	const ResFileRefNum current = CurResFile();
	ASSERT_TRUE(Load());
	EXPECT_EQ(CurResFile(), current) << "the current file is left as it was";
	const VQzPlugin* sample = Named("Sample");
	const VQzPlugin* other = Named("Other");
	ASSERT_TRUE(sample && other);
	ASSERT_NE(sample->fResourceFile, -1);
	// CopySample copies no Resources folder, so this bundle has no file to open.
	EXPECT_EQ(other->fResourceFile, -1);
	VQzPluginListHost host(fList);
	PluginOfCommand plugin;
	// fFirstCommand is the list number just before the plug-in's first command, hence the 1 added.
	ASSERT_TRUE(host.GetPluginOfCommand(sample->fFirstCommand + 1, plugin)); // its first command
	EXPECT_EQ(plugin.fPluginNumber, sample->fNumber);
	EXPECT_EQ(plugin.fResourceFile, sample->fResourceFile);
	EXPECT_EQ(plugin.fWindowResourceId, 15500);
	std::vector<uBYTE> read;
	ASSERT_NE(plugin.fResources, nullptr);
	// Read through the chain handed to the command's windows, not through the current resource
	// file, which loading left alone.
	ASSERT_TRUE(plugin.fResources->GetResourceData(MakeOsType("WNDX"), 15500, read));
	EXPECT_EQ(read, (std::vector<uBYTE>(size, size + 4)));
	EXPECT_FALSE(host.GetPluginOfCommand(0, plugin));
}

TEST(PluginCapabilities, TheReportedVersionSetsTheFlags)
{
	struct Case {
		int32_t fVersion;
		bool fUnicode;
		uint8_t fFlags;
	};
	// From 0x0600 to 0x0660 each step adds one flag, and 0x1175 adds none. E needs fUnicode as
	// well as the version: 0x1400 without it stops at D. As a number 0x11175 is greater than
	// 0x1400, yet it gives D and not E, so one plain comparison of the versions can't replace the
	// rule.
	const Case cases[] = {
		{ 0x0500, true, 0 },
		{ 0x0600, true, kPluginFlagA },
		{ 0x0650, true, kPluginFlagA | kPluginFlagB },
		{ 0x0660, false, kPluginFlagA | kPluginFlagB | kPluginFlagC },
		{ 0x1175, true, kPluginFlagA | kPluginFlagB | kPluginFlagC },
		{ 0x11175, true, kPluginFlagA | kPluginFlagB | kPluginFlagC | kPluginFlagD },
		{ 0x1400, false, kPluginFlagA | kPluginFlagB | kPluginFlagC | kPluginFlagD },
		{ 0x1400, true, kPluginFlagA | kPluginFlagB | kPluginFlagC | kPluginFlagD | kPluginFlagE },
		{ 0x1610, true, kPluginFlagA | kPluginFlagB | kPluginFlagC | kPluginFlagD | kPluginFlagE | kPluginFlagF },
	};
	for (const Case& c : cases) {
		// A new plug-in for each row, as some flags stay set from one report to the next.
		VQzPlugin plugin;
		// Has to be set before SetCapabilities, which takes it into account for E.
		plugin.fUnicode = c.fUnicode;
		plugin.SetCapabilities(c.fVersion);
		EXPECT_EQ(plugin.fFlags, c.fFlags) << std::hex << c.fVersion;
	}
	// D, E and F stay once set; A to C follow the last report.
	VQzPlugin plugin;
	plugin.fUnicode = true;
	plugin.SetCapabilities(0x1610);
	// On a new plug-in 0x0500 gives no flags at all. Here it clears A, B and C, and the other
	// three remain from 0x1610.
	plugin.SetCapabilities(0x0500);
	EXPECT_EQ(plugin.fFlags, kPluginFlagD | kPluginFlagE | kPluginFlagF);
}

struct LoadedSample : PluginFolders {
	int32_t fAdd = 0;
	void SetUp() override
	{
		// The base makes the folders CopySample writes into. The order after it is fixed too:
		// load, send the plug-ins their init selector, then look up the command.
		PluginFolders::SetUp();
		CopySample(fLinux / "Sample", 15500, "Sample");
		ASSERT_TRUE(Load());
		(void)fList.BroadcastToPlugins(QZ_HOST_INIT, 0, nullptr);
		fAdd = fList.FindCommandByName(VString("Sample_Add"));
		ASSERT_NE(fAdd, 0);
	}
	// Returns whether the call went through. When it is refused, outSum keeps the value the caller
	// gave it.
	bool Add(int32_t inA, int32_t inB, int32_t& outSum)
	{
		// One address for each parameter in order, with that of the result last.
		void* parameters[] = { &inA, &inB, &outSum };
		return fList.CallPluginCommandByNumber(nullptr, fAdd, parameters, true);
	}
};

TEST_F(LoadedSample, CommandsRunUntilThePluginCrashesThenNever)
{
	int32_t sum = 0;
	ASSERT_TRUE(Add(2, 3, sum));
	EXPECT_EQ(sum, 5);
	const VQzPlugin* sample = Named("Sample");
	EXPECT_TRUE(sample->HasFlag(kPluginFlagE)); // the sample reports 0x1400 by default
	const int32_t crash = fList.FindCommandByName(VString("Sample_Crash"));
	ASSERT_NE(crash, 0);
	void* none[] = { nullptr };
	// The crash must come back as a failed call, with the test process still running.
	EXPECT_FALSE(fList.CallPluginCommandByNumber(nullptr, crash, none, true));
	// The pointer was fetched before the crash: the list changes the entry in place, and the
	// plug-in stays listed.
	EXPECT_FALSE(sample->fEnabled);
	EXPECT_EQ(sample->fFailure, kPluginFailureCrashed);
	// Cleared so that the 5 of the first call can't pass for an answer of this one.
	sum = 0;
	EXPECT_FALSE(Add(2, 3, sum));
	EXPECT_EQ(sum, 0);
	// Host selectors other than -1 and -2 no longer reach it.
	EXPECT_EQ(fList.CallPluginEntry(QZ_HOST_PROCESS_START, sample->fNumber, &sum), -1);
}

TEST_F(LoadedSample, AGroupTheCallerIsNotInMakesThePluginUnavailable)
{
	// Taken without const, unlike Named(), because the test changes the entry.
	VQzPlugin* sample = fList.FindPluginByName(VString("Sample"));
	sample->fAccessGroup = 123456; // no user of this process belongs to it
	int32_t sum = 0;
	EXPECT_FALSE(Add(2, 3, sum));
	EXPECT_EQ(sum, 0);
	// Group 0 restricts nobody. The refusal lasted only as long as the group was set; unlike a
	// crash it does not disable the plug-in.
	sample->fAccessGroup = 0;
	EXPECT_TRUE(Add(2, 3, sum));
	EXPECT_EQ(sum, 5);
}

// The design-mode call reaches the sample's area command: the open event answered 608 (the
// newer protocol), a draw red over the image of the rectangle answered 102, a fetch handing over
// "sample" answered 609; a name no command has gives 4444 and calls nothing, nor does an area
// without a reference (-2).
TEST_F(LoadedSample, AreasOfFormsDrawnFromTheirDefinitionReachTheirCommand)
{
	PluginLayoutArea area;
	// The rectangle is 60 - 20 = 40 wide and 50 - 30 = 20 high, the size of the image made below.
	area.fTop = 30;
	area.fLeft = 20;
	area.fBottom = 50;
	area.fRight = 60;
	area.fText = VString("vArea");
	area.fCommand = VString("%sample_area");
	PluginAreaParameters block;
	PluginLayoutEvent open;
	open.fWhat = kLayoutAreaOpen;
	// fMessage carries the block's address in and the answer out, so it must be set anew for each
	// event that passes a block.
	open.fMessage = reinterpret_cast<intptr_t>(&block);
	ASSERT_TRUE(CallPluginAreaInLayout(&fList, area, open));
	EXPECT_EQ(open.fMessage, kLayoutAreaOpenTest);

	VRefPtr<VImage> image = VImage::Create(40, 20);
	ASSERT_TRUE(image);
	{
		// The context lives in a block of its own, so that drawing has ended before the pixels are
		// read.
		VImageGraphicContext drawing(*image);
		block.fDrawing = &drawing;
		area.fDrawing = &drawing;
		PluginLayoutEvent draw;
		draw.fWhat = kLayoutAreaDraw;
		draw.fMessage = reinterpret_cast<intptr_t>(&block);
		ASSERT_TRUE(CallPluginAreaInLayout(&fList, area, draw));
		EXPECT_EQ(draw.fMessage, kLayoutAreaDrew);
	}
	// Both ends and the middle of the 40 by 20 image. The picture is filled from 0,0 although the
	// area itself begins at left 20, top 30.
	for (const auto& [x, y] : { std::pair{ 0, 0 }, { 39, 19 }, { 20, 10 } }) {
		const VColor pixel = image->GetPixel(x, y);
		EXPECT_TRUE(pixel.fRed == 0xFF && pixel.fGreen == 0 && pixel.fBlue == 0) << x << "," << y;
	}

	PluginAreaParameters fetched;
	PluginLayoutEvent fetch;
	fetch.fWhat = kLayoutAreaFetchData;
	fetch.fMessage = reinterpret_cast<intptr_t>(&fetched);
	ASSERT_TRUE(CallPluginAreaInLayout(&fList, area, fetch));
	// The fetch answers in fModifiers, not in fMessage as the open and the draw do.
	EXPECT_EQ(fetch.fModifiers, kLayoutAreaFetchData);
	ASSERT_EQ(fetched.fDataSize, 6);
	// The data is 6 bytes counted by fDataSize, so the string is built with its length and no
	// closing zero is relied on.
	EXPECT_EQ(std::string(static_cast<const char*>(fetched.fData), 6), "sample");

	PluginLayoutArea nobody = area;
	nobody.fCommand = VString("%Nobody_Area");
	PluginLayoutEvent unknown;
	unknown.fWhat = kLayoutAreaOpen;
	EXPECT_FALSE(CallPluginAreaInLayout(&fList, nobody, unknown));
	EXPECT_EQ(unknown.fMessage, 4444);
	EXPECT_FALSE(CallPluginAreaInLayout(nullptr, area, unknown)) << "no plug-in list";

	PluginLayoutArea none = area;
	none.fReference = -2;
	PluginLayoutEvent test;
	test.fWhat = kLayoutAreaOpenTest;
	// True although nothing ran, whereas the unknown command above gives false; the untouched
	// fMessage is what shows that no call was made.
	EXPECT_TRUE(CallPluginAreaInLayout(&fList, none, test));
	EXPECT_EQ(test.fMessage, 0) << "nothing was called";

	// The close ends the area; the plug-in gives back the picture it drew with.
	PluginLayoutEvent close;
	close.fWhat = kLayoutAreaClose;
	// The same block as for the open and the draw, not the one used for the fetch.
	close.fMessage = reinterpret_cast<intptr_t>(&block);
	EXPECT_TRUE(CallPluginAreaInLayout(&fList, area, close));
}

} // namespace
