// qzdata apply DIR TABLE FORMULA: the formula (method text naming the database's tables and
// fields) runs on every record of the table, as one process of the database would apply it to
// its selection; each record it changed is saved, all of them in one transaction: a formula
// that fails on a record leaves every record as it was. Prints the size of the process's
// "LockedSet" (records another process held).

#include "QzData.h"

#include "database/access/NamedSets.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSet.h"
#include "language/context/VDBLanguageContext.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"
#include "platform/engine/CDBQzBaseContext.h"

#include <cstdio>

using namespace ulmo;

namespace qzdata {

int ApplyCommand(const std::string& inFolder, const std::string& inTable, const std::string& inFormula)
{
	return WithTableProcess(inFolder, false, "qzdata apply", inTable, [&](VListCodeDatabase&, sWORD inNumber, VDBLanguageContext* inLanguage, VDBTableContext_dbqz_Table* inRecords) {
		int32_t result = 0;
		VRefPtr<VQzTokens> formula(TokenizeText(VString(inFormula.c_str()), inNumber, &result), false);
		if (!formula || formula->GetCount() != 1)
			throw Failure("the formula is not one statement");
		int status = 0;
		CDBQzBaseContext* engine = inRecords->GetEngineContext();
		Check(engine->StartTransaction(), "cannot start a transaction");
		inRecords->SelectAllRecords(0x10);
		if (!inRecords->ApplyFormulaToSelection(inLanguage, formula->GetBuffer(1))) {
			std::fprintf(stderr, "qzdata: the formula failed (error %d)\n", int(inLanguage->GetLanguageErrorCode()));
			status = 1;
			Check(engine->CancelTransaction(), "cannot cancel the transaction");
		} else {
			Check(engine->ValidateTransaction(), "cannot commit the changes");
		}
		VRefPtr<VNamedSet> locked(FindNamedSet(inLanguage, kScopeProcess, VString("LockedSet")), false);
		std::printf("%ld\n", long(locked ? locked->CountRecords() : 0));
		return status;
	});
}

} // namespace qzdata
