// A record save walked through memory faults (support/MemoryFaultWalk.h): the process's code
// makes an invoice, fills its fields and saves it; each run ends saved as written or refused.

#include "ScriptedDatabaseSupport.h"

#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "support/MemoryFaultWalk.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

class RecordSaveFaults : public scripted::ScriptedDatabaseTest {};

TEST_F(RecordSaveFaults, ASaveEndsSavedOrRefused)
{
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fA.fLanguage->GetInterpretedContext());
	ASSERT_NE(interpreted, nullptr);
	int number = 0;
	const qztest::FaultedRuns hit = qztest::WalkHandleAndTextFaults("a record save", [&](qztest::FaultKind inKind, const std::function<void()>& inArm) {
		// A new number for each run lets the query at the end find this run's invoice and none
		// saved by an earlier run.
		++number;
		const std::string code = "[Invoices]Number:=" + std::to_string(number) + "\r[Invoices]Customer:=\"Ann Lee\"+\" of Lyon, since \"+\"day one\"";
		VRefPtr<VQzTokens> tokens(TokenizeText(VString(code.c_str()), 0), false);
		VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
		if (!tokens)
			return false;
		VDBTableContext_dbqz_Table* invoices = fA.Table(recordtest::kInvoices);
		bool saved = false;
		// Faults start only here, after the code is tokenized, so they fall on making, filling and
		// saving the record.
		inArm();
		if (invoices->CreateRecord(0)) {
			SetLanguageErrorCode(fA.fLanguage.Get(), 0);
			calcblock frame(fA.fLanguage.Get(), nullptr, 0, nullptr);
			// The frame is a local object, so the previous one must be put back before this block
			// ends, whatever the code answered.
			calcblock* previous = fA.fLanguage->SwapCurrentFrame(&frame);
			const int16_t code = interpreted->ExecuteMethodTokens(frame, tokens.Get(), nullptr, 0, locals.Get());
			fA.fLanguage->SwapCurrentFrame(previous);
			if (code == 0)
				AsProcess(fA, [&] { saved = invoices->SaveCurrentRecord(0); });
		}
		// Faults are switched off before the result is read, otherwise the query itself could be
		// hit.
		qztest::ArmFault(inKind, 0, false);
		if (!saved)
			return false;
		// The row must hold the text joined from all three pieces; a save that answered true is
		// not enough.
		return SQL("SELECT f2 FROM t2 WHERE f1 = " + std::to_string(number)) == "Ann Lee of Lyon, since day one\n";
	});
	EXPECT_GT(hit.fTexts, 0) << "a save through the process's code makes texts";
}

} // namespace
