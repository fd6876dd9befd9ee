// qzdata query DIR TABLE FORMULA [--limit N]: the records for which the formula (method text
// naming the database's tables and fields) is true, as the table's query by formula finds
// them, one record number a line in selection order.
// qzdata sort DIR TABLE FIELD[-]...: every record, sorted by the fields ("-" after a name:
// descending), one record number a line.
// qzdata stats DIR TABLE FIELD: the sum, average, minimum, maximum and count of the values of
// a numeric field over every record, one "name value" a line (a statistic without value
// prints "-"); integers are summed exactly.

#include "QzData.h"

#include "app/ProgramEntry.h"
#include "database/access/CDBQzContextOwner.h"
#include "language/parser/StructureCodeNames.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/VQzDatabase.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzStatistics.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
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

// The decimal digits of a 128-bit integer.
std::string IntegerText(__int128 inValue)
{
	if (inValue == 0)
		return "0";
	bool negative = inValue < 0;
	unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(inValue) : static_cast<unsigned __int128>(inValue);
	std::string digits;
	for (; magnitude != 0; magnitude /= 10)
		digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
	return negative ? "-" + digits : digits;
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
		CDBQzTable* table = inRecords->GetEngineTable();
		VRefPtr<CDBQzField> engineField(table->RetainField(field), false);
		if (!engineField || !CDBQzStatistics::IsNumericKind(engineField->GetKind()))
			throw Failure("the field \"" + inField + "\" has no statistics");
		const sLONG kind = engineField->GetKind();
		const bool integers = kind != DBK_REAL && kind != DBK_FLOAT;
		inRecords->SelectAllRecords(0x10);
		// Records whose field holds no value count in none of the statistics. Integers are
		// summed exactly (in 128 bits), reals as reals; the average is the sum over the count.
		__int128 integerSum = 0;
		double realSum = 0;
		sLONG8 count = 0;
		sLONG8 lowest = 0, highest = 0;
		double realLowest = 0, realHighest = 0;
		CDBQzSelection* selection = inRecords->GetCurrentSelection();
		for (sLONG number : selection ? selection->GetRecordNumbers() : std::vector<sLONG>()) {
			ErrorOr<VRefPtr<CDBQzRecord>> loaded = table->LoadRecord(inRecords->GetEngineContext(), number, false);
			Check(loaded.GetError(), "cannot read record " + std::to_string(number));
			VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
			ErrorOr<VValueSingle*> read = record ? record->GetFieldValue(field) : ErrorOr<VValueSingle*>(nullptr);
			Check(read.GetError(), "cannot read field " + inField);
			const VValueSingle* value = read.ValueOr(nullptr);
			if (!value || value->IsNull())
				continue;
			if (integers) {
				sLONG8 v = value->GetLong8();
				integerSum += v;
				lowest = count == 0 ? v : std::min(lowest, v);
				highest = count == 0 ? v : std::max(highest, v);
			} else {
				double v = value->GetReal();
				realSum += v;
				realLowest = count == 0 ? v : std::min(realLowest, v);
				realHighest = count == 0 ? v : std::max(realHighest, v);
			}
			++count;
		}
		if (integers) {
			std::printf("sum %s\n", IntegerText(integerSum).c_str());
			if (count == 0)
				std::printf("average -\nminimum -\nmaximum -\n");
			else
				std::printf("average %.17g\nminimum %lld\nmaximum %lld\n", double(static_cast<long double>(integerSum) / count), static_cast<long long>(lowest), static_cast<long long>(highest));
		} else if (!std::isfinite(realSum)) {
			// A sum past the range of reals has no value, nor has the average made from it.
			std::printf("sum -\naverage -\nminimum %.17g\nmaximum %.17g\n", realLowest, realHighest);
		} else {
			std::printf("sum %.17g\n", realSum);
			if (count == 0)
				std::printf("average -\nminimum -\nmaximum -\n");
			else
				std::printf("average %.17g\nminimum %.17g\nmaximum %.17g\n", realSum / double(count), realLowest, realHighest);
		}
		std::printf("count %lld\n", static_cast<long long>(count));
		return 0;
	});
}

} // namespace qzdata
