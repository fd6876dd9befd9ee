// qzdata apply DIR TABLE FORMULA: the formula (method text naming the database's tables and
// fields) runs on every record of the table, as one process of the database would apply it to
// its selection; each record it changed is saved. Prints the size of the process's
// "LockedSet" (records another process held).

#include "QzData.h"

#include "app/ProgramEntry.h"
#include "database/access/NamedSets.h"
#include "database/access/StructureCodeNames.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSet.h"
#include "database/application/VQzDatabase.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/tokens/VQzTokens.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"

#include <cstdio>
#include <vector>

using namespace ulmo;

namespace qzdata {

int ApplyCommand(const std::string& inFolder, const std::string& inTable, const std::string& inFormula)
{
	if (!StartRuntime())
		throw Failure("cannot start the language (grammar file or texts missing)");
	VRefPtr<CDBQzDatabase> engine = OpenFolder(inFolder, false);
	VQzDatabase database(engine.Get());
	if (!database.BuildTableProxies())
		throw Failure("cannot read the structure of " + inFolder);
	VQzDatabase::SetHostDatabase(&database);
	struct Host {
		~Host() { VQzDatabase::SetHostDatabase(nullptr); }
	} host;

	VListCodeDatabase names;
	AddStructureCodeNames(&database, names);
	SetHostCodeDatabase(&names);
	sWORD table = names.FindTableNumberByName(VString(inTable.c_str()));
	if (table == 0)
		throw Failure("no table named \"" + inTable + "\"");
	int32_t result = 0;
	VRefPtr<VQzTokens> formula(TokenizeText(VString(inFormula.c_str()), table, &result), false);
	if (!formula || formula->GetCount() != 1)
		throw Failure("the formula is not one statement");

	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	if (!root)
		throw Failure("out of memory");
	database.SetLanguageRoot(root.Get());
	int status = 0;
	{
		VRefPtr<CDBQzContext> owner(engine->NewContext(), false);
		owner->SetDescription(VString("qzdata"), VString("qzdata apply"));
		VRefPtr<CDBQzBaseContext> base(owner->OpenBaseContext(), false);
		VRefPtr<VDBBaseContext_dbqz> process(new VDBBaseContext_dbqz(&database, base.Get()), false);
		VRefPtr<VDBLanguageContext> language(database.CreateLanguageContext(process.Get(), nullptr), false);
		auto* records = language ? dynamic_cast<VDBTableContext_dbqz_Table*>(process->GetTableContextByNumber(table, true)) : nullptr;
		if (!records)
			throw Failure("cannot reach the records of " + inTable);
		records->SelectAllRecords(0x10);
		if (!records->ApplyFormulaToSelection(language.Get(), formula->GetBuffer(1))) {
			std::fprintf(stderr, "qzdata: the formula failed (error %d)\n", int(language->GetLanguageErrorCode()));
			status = 1;
		}
		VRefPtr<VNamedSet> locked(FindNamedSet(language.Get(), kScopeProcess, VString("LockedSet")), false);
		std::printf("%ld\n", long(locked ? locked->CountRecords() : 0));
		process->ReleaseDependencies();
	}
	database.SetLanguageRoot(nullptr);
	SetHostCodeDatabase(nullptr);
	return status;
}

}	// namespace qzdata
