// qzlang datasource 'CODE': the data source a form object, list column or tag whose formula
// is CODE gets, in a fresh context of a bare database (no tables): "variable", "field",
// "parameter", "expression", "pointer over S", "ds NAME over S", "element N over S",
// "element current over S" or "element (expression) over S". "none" when nothing is made.

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_ds.h"
#include "language/datasources/VDataSource_element.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_parameter.h"
#include "language/datasources/VDataSource_pointer.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include <cstdio>
#include <string>

using namespace ulmo;

namespace {

// Parses a formula given on the command line, makes the data source for it and prints that
// source's kind with the chain it rests on. RunDataSourceCommand sets up the runtime, code
// database, language root and context in that order, and this function turns the result into text
// by calling itself on each parent. A null source reads "none", which also ends the recursion: a
// property b of a property a of a variable gives "ds b over ds a over variable".
std::string Describe(VDataSource* inSource)
{
	if (!inSource)
		return "none";
	VRefPtr<VDataSource> parent(inSource->RetainParentSource(), false);
	const std::string over = " over " + Describe(parent.Get());
	if (auto* ds = dynamic_cast<VDataSource_ds*>(inSource))
		return "ds " + ds->GetPropertyName().ToUTF8() + over;
	if (auto* element = dynamic_cast<VDataSource_element*>(inSource)) {
		// The mode and the index source are tested first, since a fixed index such as the 3 of
		// "element 3" is meaningful only when neither applies.
		if (element->GetMode() == VDataSource_element::kModeCurrentElement)
			return "element current" + over;
		if (element->HasIndexSource())
			return "element (expression)" + over;
		VString name;
		bool hasName = false;
		return "element " + std::to_string(element->GetIndexOrName(name, hasName)) + over;
	}
	if (dynamic_cast<VDataSource_pointer*>(inSource))
		return "pointer" + over;
	if (dynamic_cast<VDataSource_variable*>(inSource))
		return "variable";
	if (dynamic_cast<VDataSource_field*>(inSource))
		return "field";
	if (dynamic_cast<VDataSource_parameter*>(inSource))
		return "parameter";
	if (dynamic_cast<VDataSource_expression*>(inSource))
		return "expression";
	return "other";
}

} // namespace

// Exit status 2 is for wrong usage and 1 for a failed setup or parse. A formula that parses but
// yields no source prints "none" and still returns 0.
int RunDataSourceCommand(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: qzlang datasource CODE\n");
		return 2;
	}
	VListCodeDatabase code;
	code.SetAcceptsDotSyntax(true);
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	SetHostCodeDatabase(&code);
	VQzDatabase database(nullptr);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	if (!root) {
		std::fprintf(stderr, "qzlang: no language root\n");
		return 1;
	}
	database.SetLanguageRoot(root.Get());
	// Kept in a variable instead of returning early, so that the root is detached below on the
	// failure path too.
	int status = 0;
	{
		// The inner block releases the source, context and base while the database still has its
		// language root.
		VRefPtr<VDBBaseContext> base(new VDBBaseContext, false);
		VRefPtr<VDBLanguageContext> context(database.CreateLanguageContext(base.Get(), nullptr), false);
		// A context that could not be made leads to the same message as a formula that doesn't
		// parse.
		MemHandle formula = context ? ParseFormulaText(nullptr, VString(argv[1]), &database, false, 0) : nullptr;
		if (!formula) {
			std::fprintf(stderr, "qzlang: the code can't be parsed as a formula\n");
			status = 1;
		} else {
			VRefPtr<VDataSource> source(MakeDataSourceFromFormula(context.Get(), formula, context->GetDataSourceModeFlags()), false);
			DisposeMemHandle(formula);
			std::printf("%s\n", Describe(source.Get()).c_str());
		}
	}
	// The database outlives the root reference, which was declared after it, so its pointer is
	// cleared before that reference goes.
	database.SetLanguageRoot(nullptr);
	return status;
}
