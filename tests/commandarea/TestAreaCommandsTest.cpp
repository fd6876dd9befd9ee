// An area above the language adding a command of its own, as the forms, web and XML areas
// add theirs: one row and one function, registered when the program loads. The catalogue's fill
// gives the row to the command's record, the flags answer for it, and a method calls it.

#include "language/interpreter/InterpretedHarness.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/objects/VListSyntaxAnalyser.h"
#include "language/registry/CommandRows.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// Past the shipped grammar and the internal commands: the row's signature makes the command.
constexpr int32_t kTwiceCommand = 1600;

void Twice(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, GetParamLong(ioBlock, 1) * 2);
}

const CommandRow kTestAreaRows[] = {
	{ kTwiceCommand, &Twice, kCommandPreemptive | kCommandSideEffectFree, nullptr, 0, "L <== test_area_twice : 0 : L" },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(TestAreaCommands, kTestAreaRows);

TEST(TestAreaCommands, TheProgramCatalogueTakesTheRow)
{
	VRefPtr<VFolder> resources(RetainApplicationResourcesFolder(), false);
	ASSERT_TRUE(resources);
	VRefPtr<VQzLocalizationManager> english(CreateLocalizationManager(nullptr, kDialectEnglishUS, resources.Get()), false);
	ASSERT_TRUE(english);
	auto catalog = std::make_unique<VLegacyLanguage>();
	ASSERT_TRUE(catalog->Fill(english.Get(), true, resources.Get(), &RegisterProgramTables, english.Get()));

	EXPECT_EQ(catalog->GetCommandNumber(VString("test_area_twice")), kTwiceCommand);
	const VQzLanguageCommand* record = catalog->GetCommand(kTwiceCommand);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->GetBody(), &Twice);
	EXPECT_TRUE(catalog->IsPreemptiveCommand(kTwiceCommand));
	EXPECT_TRUE(IsSideEffectFreeCommand(kTwiceCommand));
	EXPECT_EQ(FindCommandRow(kTwiceCommand), &kTestAreaRows[0]);
	// The shipped commands keep theirs.
	EXPECT_NE(catalog->GetCommand(16)->GetBody(), nullptr);
	EXPECT_EQ(catalog->GetUnmatchedRegistrations(), std::vector<int32_t>{});
}

namespace {

// The harness's syntax, with the test area's command read from its row's signature.
class VTestAreaSyntax final : public ICommandSyntaxProvider {
public:
	explicit VTestAreaSyntax(ICommandSyntaxProvider& inOthers)
		: fOthers(inOthers)
	{
		VString name;
		int32_t theme = 0;
		fAnalysed = VListSyntaxAnalyser().AnalyseSyntax(VString(kTestAreaRows[0].fSignature), fSyntax, name, theme);
	}
	bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) override
	{
		if (inCommand != kTwiceCommand)
			return fOthers.GetCommandSyntax(inCommand, outBuffer, outSize, outAvailable);
		if (!fAnalysed)
			return false;
		*outBuffer = static_cast<const uBYTE*>(fSyntax.GetDataPtr());
		*outSize = int32_t(fSyntax.GetDataSize());
		*outAvailable = true;
		return true;
	}
	uint64_t GetSyntaxGeneration() override { return fGeneration; }
	uBYTE GetCommandResultKind(int32_t inCommand) override
	{
		return inCommand == kTwiceCommand ? uBYTE(lkLongInteger) : fOthers.GetCommandResultKind(inCommand);
	}

private:
	ICommandSyntaxProvider& fOthers;
	VSyntaxBuffer fSyntax;
	bool fAnalysed = false;
	uint64_t fGeneration = NewCommandSyntaxGeneration();
};

class TestAreaCommandRun : public InterpretedTest {
protected:
	void SetUp() override
	{
		InterpretedTest::SetUp();
		const CommandRow* row = FindCommandRow(kTwiceCommand);
		ASSERT_NE(row, nullptr);
		fCatalog.SetCommand(kTwiceCommand, VString(row->fSignature));
		// The harness's bodies, and the row's for the test area's command.
		const LanguageCommandTable table = GetLanguageCommandTable(false);
		fHandlers.assign(table.fHandlers, table.fHandlers + table.fCount);
		fHandlers.resize(size_t(kTwiceCommand), nullptr);
		fHandlers[size_t(kTwiceCommand - 1)] = row->fBody;
		const LanguageCommandTable extended{ fHandlers.data(), int32_t(fHandlers.size()) };
		SetLanguageCommandTables(extended, extended);
		fSyntax = std::make_unique<VTestAreaSyntax>(CommandSyntaxProviderSlot().Get());
		CommandSyntaxProviderSlot().Install(fSyntax.get());
		// A process takes the tables as they are when it is made.
		fContext = NewProcess();
		ASSERT_TRUE(fContext);
		fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
		ASSERT_NE(fInterpreted, nullptr);
	}

	std::vector<LanguageCommandProc> fHandlers;
	std::unique_ptr<VTestAreaSyntax> fSyntax;
};

} // namespace

TEST_F(TestAreaCommandRun, AMethodCallsTheCommand)
{
	ASSERT_EQ(Run("$r:=test_area_twice(21)\n$s:=test_area_twice($r)+1"), 0);
	EXPECT_EQ(Local("r"), "42");
	EXPECT_EQ(Local("s"), "85");
}
