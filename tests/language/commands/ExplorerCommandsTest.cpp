// The Explorer folder commands over a host database whose structure holds three folders (one
// of them in the trash): names by pattern, from a component only with the star, and the
// folder tree handed out and taken in.

#include "database/application/ObjectQzGroupManager.h"
#include "language/commands/ShippedCatalogTest.h"
#include "values/LanguageArray.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Folders looks up the first number in the catalog and runs the body itself; the other two go
// through the fixture's Run.
constexpr int32_t kExplorerFoldersGet = 1206;
constexpr int32_t kExportExplorerGroups = 1522;
constexpr int32_t kImportExplorerGroups = 1523;

// The cell is one static that each call makes anew as the star marker, so its address stays good
// for a parameter list.
LanguageValue& StarParam()
{
	static LanguageValue sCell;
	MakeOperatorReferenceCell(sCell, 3);
	return sCell;
}

class ExplorerCommandsTest : public ShippedCatalogTest {
protected:
	// The container is filled before the host gets it. A fatal check here leaves fStore null,
	// which TearDown allows for.
	void SetUp() override
	{
		ShippedCatalogTest::SetUp();
		VRefPtr<VFile> file(new VFile(VString(fFolder.Path("App.QzB").c_str())), false);
		fStore = fManager.CreateDBContainer(file.Get(), 0, 0, false);
		ASSERT_NE(fStore, nullptr);
		// Sales (1) holds Reports (2); the trash holds Old (3).
		AddGroup(1, "Sales", { 23, 2, -1 });
		// The word before -1 is the id of the folder held, 2 for Sales and 3 for the trash; a list
		// of -1 alone holds none.
		AddGroup(2, "Reports", { -1 });
		AddGroup(3, "Old", { -1 });
		AddGroup(0, "Trash", { 23, 3, -1 });
		fHarness.fHost.SetResourceContainer(fStore);
	}
	void TearDown() override
	{
		// The host lets go of the container first, as the next step closes and deletes it.
		fHarness.fHost.SetResourceContainer(nullptr);
		if (fStore)
			fStore->CloseAndDelete(true);
	}
	// Builds one folder resource: a zeroed head of four bytes with the tag at its start, then the
	// words as they lie in memory.
	void AddGroup(sLONG inID, const char* inName, const std::vector<sLONG>& inWords)
	{
		std::string bytes(4, '\0');
		const sWORD tag = 251;
		std::memcpy(bytes.data(), &tag, sizeof tag);
		for (sLONG word : inWords)
			bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
		// The folder's name travels in the resource's info; the data bytes hold only the tag and
		// the words.
		VResourceInfo info { VString(inName), VTime::Now() };
		ASSERT_EQ(fStore->AddResourceData(bytes.data(), sLONG(bytes.size()), kExplorerGroupResType, inID, &info, nullptr, false), kPseudoResOK);
	}
	// 1206 into "names", from the frame given; the names listed.
	std::vector<std::string> Folders(calcblock* inFrame, std::vector<LanguageValue*> inParameters)
	{
		// The array comes first, so callers pass just the pattern and the star.
		inParameters.insert(inParameters.begin(), &VarRef("names"));
		const VQzLanguageCommand* command = sCatalog->GetCommand(kExplorerFoldersGet);
		EXPECT_TRUE(command && command->GetBody());
		if (!command || !command->GetBody())
			return {};
		CommandCallBlock& block = Call(std::move(inParameters), kExplorerFoldersGet);
		// The body is called directly because the frame has to be replaced between preparing the
		// block and running the command.
		block.frame = inFrame;
		command->GetBody()(block);
		// The variable of the frame's process context (a component has its own).
		auto* context = dynamic_cast<TestContext*>(inFrame->GetLanguageContext());
		if (!context || !context->HasVariable("names")) {
			// The failure is needed: the empty list alone would satisfy the tests that expect no
			// names.
			ADD_FAILURE() << "no array";
			return {};
		}
		const LanguageValue& names = *context->fVariables.at("names");
		EXPECT_EQ(names.fKind, lkUnicodeTextArray);
		std::vector<std::string> listed;
		// Array elements count from 1, so the size itself is the last index.
		for (int32_t i = 1; i <= GetLanguageArraySize(names); ++i) {
			VString name;
			GetTextArrayElement(names, i, name);
			listed.push_back(name.ToUTF8());
		}
		return listed;
	}
	std::string ExportedText()
	{
		// The result is emptied first, so an object left by an earlier export can't pass for this
		// one.
		ClearLanguageValue(fResult);
		fResult.fKind = lkUndefined;
		Run(kExportExplorerGroups, {});
		EXPECT_EQ(fResult.fKind, lkObject);
		auto* object = static_cast<VJSONObject*>(GetCellReference(fResult));
		VString text;
		if (object) {
			EXPECT_EQ(VJSONValue(object).Stringify(text), 0);
		}
		return text.ToUTF8();
	}

	// Declared before the manager, the folder is destroyed after it.
	qztest::TempFolder fFolder { "qz-explorer" };
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
};

TEST_F(ExplorerCommandsTest, FolderNamesByPatternAndFromAComponent)
{
	using Names = std::vector<std::string>;
	EXPECT_EQ(Folders(fFrame.get(), {}), (Names { "Sales", "Reports" })) << "the trash's folder is left out";
	EXPECT_EQ(Folders(fFrame.get(), { &Text("rep@") }), (Names { "Reports" })) << "not case-sensitive";
	EXPECT_EQ(Folders(fFrame.get(), { &Text("Nothing@") }), Names {});
	VDBLanguageContext* component = fProcess->GetAttachedContext(1);
	ASSERT_NE(component, nullptr);
	// The frame's context decides whose folders are listed, so this one makes the command run as
	// if called from the component.
	calcblock componentFrame(component, nullptr);
	EXPECT_EQ(Folders(&componentFrame, {}), Names {}) << "a component has no folders";
	EXPECT_EQ(Folders(&componentFrame, { &StarParam() }), (Names { "Sales", "Reports" })) << "the host's with the star";
	EXPECT_EQ(Folders(&componentFrame, { &Text("S@"), &StarParam() }), (Names { "Sales" }));
	EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ExplorerCommandsTest, TheTreeGoesOutAndComesInUnlessCompiled)
{
	// The list is flat and holds both folders; the groups name only a folder that holds others.
	// The trash and Old appear in neither.
	EXPECT_EQ(ExportedText(), R"({"folders":["Sales","Reports"],"groups":{"Sales":["Reports"]}})");
	VRefPtr<VJSONObject> incoming(new VJSONObject, false);
	VRefPtr<VJSONArray> names(new VJSONArray, false);
	names->Push(VJSONValue(VString("Tools")));
	incoming->SetProperty(VString("folders"), VJSONValue(names.Get()));
	LanguageValue& cell = NewCell(lkObject);
	// The cell gets a reference of its own, since the pointer above releases its reference when
	// the test ends.
	SetCellReference(cell, RetainRefCountable(incoming.Get()));

	// Compiled: refused, nothing made.
	fHarness.fHost.SetCompiled(true);
	Run(kImportExplorerGroups, { &cell });
	// Taking the errors also empties the list, so each check sees only those raised since the one
	// before.
	EXPECT_EQ(TakeErrors(), std::vector<int32_t> { -9762 });
	// The four are Sales, Reports, Old and the trash from SetUp.
	EXPECT_EQ(fStore->CountResources(kExplorerGroupResType), 4);
	fHarness.fHost.SetCompiled(false);
	// No object: the getter's error, nothing made.
	Run(kImportExplorerGroups, { &Long(3) });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t> { 54 });

	Run(kImportExplorerGroups, { &cell });
	EXPECT_TRUE(TakeErrors().empty());
	// The import adds to what is there: Tools joins at the end, and Sales still holds Reports.
	EXPECT_EQ(ExportedText(), R"({"folders":["Sales","Reports","Tools"],"groups":{"Sales":["Reports"]}})");
	EXPECT_EQ(fStore->CountResources(kExplorerGroupResType), 5) << "saved at once";
}

} // namespace
