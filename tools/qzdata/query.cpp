// qzdata query DIR TABLE FORMULA [--limit N]: the records for which the formula (method text
// naming the database's tables and fields) is true, as the table's query by formula finds
// them, one record number a line in selection order.
// qzdata sort DIR TABLE FIELD[-]...: every record, sorted by the fields ("-" after a name:
// descending), one record number a line.
// qzdata stats DIR TABLE FIELD: the sum, average, minimum, maximum and count of a numeric
// field over every record, one "name value" a line (a statistic without value prints "-").

#include "QzData.h"

#include "app/ProgramEntry.h"
#include "database/access/CDBQzContextOwner.h"
#include "database/access/StructureCodeNames.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/VQzDatabase.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/tokens/VQzTokens.h"
#include "language/values/LanguageValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzStatistics.h"
#include "platform/engine/CDBQzTable.h"

#include <cstdio>
#include <functional>
#include <vector>

using namespace ulmo;

namespace qzdata {

namespace {

void PrintSelection(VDBTableContext_dbqz_Table* inRecords)
{
	CDBQzSelection* selection = inRecords->GetCurrentSelection();
	for (sLONG number : selection ? selection->GetRecordNumbers() : std::vector<sLONG>())
		std::printf("%ld\n", long(number));
}

sWORD FieldNumber(VListCodeDatabase& inNames, sWORD inTable, const std::string& inName)
{
	sWORD field = inNames.FindFieldNumberByName(inTable, VString(inName.c_str()));
	if (field <= 0)
		throw Failure("no field named \"" + inName + "\"");
	return field;
}

} // namespace

int WithTableProcess(const std::string& inFolder, bool inReadOnly, const char* inDescription, const std::string& inTable, const TableWork& inWork)
{
	if (!StartRuntime())
		throw Failure("cannot start the language (grammar file or texts missing)");
	VRefPtr<CDBQzDatabase> engine = OpenFolder(inFolder, inReadOnly);
	VQzDatabase database(engine.Get());
	if (!database.BuildTableProxies())
		throw Failure("cannot read the structure of " + inFolder);
	VQzDatabase::SetHostDatabase(&database);
	VListCodeDatabase names;
	AddStructureCodeNames(&database, names);
	SetHostCodeDatabase(&names);
	struct Host {
		VQzDatabase& fDatabase;
		~Host()
		{
			fDatabase.SetLanguageRoot(nullptr);
			SetHostCodeDatabase(nullptr);
			VQzDatabase::SetHostDatabase(nullptr);
		}
	} host{ database };
	sWORD table = names.FindTableNumberByName(VString(inTable.c_str()));
	if (table == 0)
		throw Failure("no table named \"" + inTable + "\"");
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	if (!root)
		throw Failure("out of memory");
	database.SetLanguageRoot(root.Get());
	VRefPtr<CDBQzContext> owner(engine->NewContext(), false);
	owner->SetDescription(VString("qzdata"), VString(inDescription));
	VRefPtr<CDBQzBaseContext> base(owner->OpenBaseContext(), false);
	VRefPtr<VDBBaseContext_dbqz> process(new VDBBaseContext_dbqz(&database, base.Get()), false);
	// The table contexts refer back to the process: the links go whatever inWork does.
	struct Release {
		VDBBaseContext_dbqz* fProcess;
		~Release() { fProcess->ReleaseDependencies(); }
	} release{ process.Get() };
	VRefPtr<VDBLanguageContext> language(database.CreateLanguageContext(process.Get(), nullptr), false);
	// The engine context leads back to the language context: query formulas run as engine
	// queries, their expression criteria through this process's language.
	if (language)
		CDBQzContextOwner::Install(owner.Get(), language.Get());
	struct Detach {
		CDBQzContext* fOwner;
		~Detach() { fOwner->SetContextOwner(nullptr); }
	} detach{ owner.Get() };
	auto* records = language ? dynamic_cast<VDBTableContext_dbqz_Table*>(process->GetTableContextByNumber(table, true)) : nullptr;
	if (!records)
		throw Failure("cannot reach the records of " + inTable);
	return inWork(names, table, language.Get(), records);
}

int QueryCommand(const std::string& inFolder, const std::string& inTable, const std::string& inFormula, sLONG inLimit)
{
	return WithTableProcess(inFolder, true, "qzdata query", inTable, [&](VListCodeDatabase&, sWORD inNumber, VDBLanguageContext* inLanguage, VDBTableContext_dbqz_Table* inRecords) {
		int32_t result = 0;
		VRefPtr<VQzTokens> formula(TokenizeText(VString(inFormula.c_str()), inNumber, &result), false);
		if (!formula || formula->GetCount() != 1)
			throw Failure("the formula is not one expression");
		VQuerySettings settings;
		settings.SetLimit(inLimit);
		if (!inRecords->QueryByFormula(inLanguage, formula->GetBuffer(1), 0, nullptr, settings)) {
			std::fprintf(stderr, "qzdata: the query failed (error %d)\n", int(inLanguage->GetLanguageErrorCode()));
			return 1;
		}
		PrintSelection(inRecords);
		return 0;
	});
}

int SortCommand(const std::string& inFolder, const std::string& inTable, const std::vector<std::string>& inFields)
{
	return WithTableProcess(inFolder, true, "qzdata sort", inTable, [&](VListCodeDatabase& inNames, sWORD inNumber, VDBLanguageContext*, VDBTableContext_dbqz_Table* inRecords) {
		VSortLines lines;
		for (const std::string& key : inFields) {
			bool descending = !key.empty() && key.back() == '-';
			sWORD field = FieldNumber(inNames, inNumber, descending ? key.substr(0, key.size() - 1) : key);
			if (!lines.AddField(inRecords->GetTableProxy(), field, descending ? 0 : 1, lines.CountLines() + 1))
				throw Failure("the field \"" + key + "\" cannot be sorted by");
		}
		inRecords->SelectAllRecords(0x10);
		if (!inRecords->SortSelection(lines))
			throw Failure("the sort failed");
		PrintSelection(inRecords);
		return 0;
	});
}

int StatsCommand(const std::string& inFolder, const std::string& inTable, const std::string& inField)
{
	return WithTableProcess(inFolder, true, "qzdata stats", inTable, [&](VListCodeDatabase& inNames, sWORD inNumber, VDBLanguageContext*, VDBTableContext_dbqz_Table* inRecords) {
		sWORD field = FieldNumber(inNames, inNumber, inField);
		VRefPtr<CDBQzField> engineField(inRecords->GetEngineTable()->RetainField(field), false);
		if (!engineField || !CDBQzStatistics::IsNumericKind(engineField->GetKind()))
			throw Failure("the field \"" + inField + "\" has no statistics");
		inRecords->SelectAllRecords(0x10);
		const struct {
			const char* fName;
			sLONG fKind;
		} statistics[] = { { "sum", 1 }, { "average", 2 }, { "minimum", 4 }, { "maximum", 3 }, { "count", 8 } };
		for (const auto& statistic : statistics) {
			StLanguageValue cell;
			if (!inRecords->ComputeStatisticOnSelection(field, statistic.fKind, *cell, 0)) {
				std::printf("%s -\n", statistic.fName);
			} else if (cell->fKind == lkReal) {
				std::printf("%s %.17g\n", statistic.fName, CellGet<double>(&*cell, kValueOffset));
			} else {
				std::printf("%s %ld\n", statistic.fName, long(CellGet<int32_t>(&*cell, kValueOffset)));
			}
		}
		return 0;
	});
}

} // namespace qzdata
