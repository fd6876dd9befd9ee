// Memory faults made on purpose through a method run and an application build (the record save
// is in tests/database): see support/MemoryFaultWalk.h.

#include "MethodDatabase.h"

#include "app/ProgramEntry.h"
#include "app/usermode/StructureDefinition.h"
#include "language/interpreter/calcblock.h"
#include "values/VLanguageParameterList.h"
#include "values/tokens/VQzTokens.h"
#include "values/_qzMethodRunner.h"
#include "platform/base/VErrorContext.h"
#include "support/MemoryFaultWalk.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

using qztest::ArmFault;
using qztest::FaultKind;

class MemoryFaultWalk : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(StartRuntime()); }
};

TEST_F(MemoryFaultWalk, RunningAMethod)
{
	MethodDatabase host;
	// Texts made, joined and converted; the code runs with parameters only (no process).
	host.AddMethodText("Build", "$0:=text_uppercase($1+\",\"+value_to_text(text_length($1+$1)))+text_substring($1;2;2)+$1");
	host.BecomeHost();
	VDBLanguageContext* context = host.GetTestContext();
	ASSERT_TRUE(context);
	// The caller's side is part of the run: its parameter cells and the method looked up.
	const VString name("Build");
	const VString argument("end");
	auto runOnce = [&](FaultKind inKind, const std::function<void()>& inArm) {
		inArm();
		_qzMethodRunner runner;
		if (!runner.SetMethodName(name)) {
			ArmFault(inKind, 0, false);
			return false;
		}
		VLanguageParameterList list(2, lkUndefined);
		list.SetString(1, argument);
		calcblock frame(context, nullptr);
		calcblock* previous = context->SwapCurrentFrame(&frame);
		const bool ran = runner.Run(list);
		ArmFault(inKind, 0, false);
		context->SwapCurrentFrame(previous);
		VString result;
		list.GetString(0, result);
		SetLanguageErrorCode(context, 0);
		return ran && result.ToUTF8() == "END,6ndend";
	};
	const qztest::FaultedRuns hit = qztest::WalkHandleAndTextFaults("a method run", runOnce);
	host.StopBeingHost();
	EXPECT_GT(hit.fHandles, 0) << "the caller's parameter cells are handles";
	EXPECT_GT(hit.fTexts, 0) << "the method makes texts";
}

// What building an application does in the library: its method texts tokenized, its structure
// and data file made.
TEST_F(MemoryFaultWalk, BuildingAnApplication)
{
	qztest::TempFolder folder("qz-fault-build");
	const VString method("If ($1=\"\")\n$0:=text_uppercase($1+\"x\")\nElse\n$0:=value_to_text(text_length($1))\nEnd if");
	int64_t run = 0;
	const qztest::FaultedRuns hit = qztest::WalkHandleAndTextFaults("an application build", [&](FaultKind inKind, const std::function<void()>& inArm) {
		const std::string structure = folder.Path("s" + std::to_string(++run) + ".QzB");
		const std::string data = folder.Path("s" + std::to_string(run) + ".QzD");
		VString message;
		inArm();
		int32_t result = 0;
		VRefPtr<VQzTokens> tokens(TokenizeText(method, 0, &result), false);
		const bool made = tokens && CreateDatabaseFromDefinition(structure, data, nullptr, nullptr, message);
		ArmFault(inKind, 0, false);
		return made && result == 0 && tokens->GetCount() > 0 && std::filesystem::exists(structure) && std::filesystem::exists(data);
	});
	EXPECT_GT(hit.fHandles, 0) << "tokens are handles";
	EXPECT_GT(hit.fTexts, 0) << "making a structure makes texts";
}

} // namespace
