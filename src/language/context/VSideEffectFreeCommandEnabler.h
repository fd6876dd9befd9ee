#pragma once

// The command filter of formulas that must change nothing when they run (the expressions
// shown inside styled text): only the side-effect-free commands, no project method, no
// plug-in command. Unlike the formula editor's filter no database setting turns it off.

#include "language/context/FormulaFilter.h"

class VSideEffectFreeCommandEnabler : public VFormulaCommandEnabler {
public:
	bool IsCommandEnabled(int32_t inCommand) const override;
	bool IsMethodNameEnabled(const ulmo::VString& inName) const override;
	// The commands, methods and plug-ins as above, and no assignment, keyword or method call.
	bool AllowsSideEffectFreeFormula(MemHandle inTokens) const;
};

// The program's one instance.
const VSideEffectFreeCommandEnabler& GetSideEffectFreeCommandEnabler();
