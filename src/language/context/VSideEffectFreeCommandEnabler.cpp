#include "language/context/VSideEffectFreeCommandEnabler.h"

#include "language/context/FormulaEntryPoints.h"

bool VSideEffectFreeCommandEnabler::IsCommandEnabled(int32_t inCommand) const
{
	return IsSideEffectFreeCommand(inCommand);
}

bool VSideEffectFreeCommandEnabler::IsMethodNameEnabled(const ulmo::VString&) const
{
	return false;
}

bool VSideEffectFreeCommandEnabler::AllowsSideEffectFreeFormula(MemHandle inTokens) const
{
	// The base check lets plug-in commands through when the editor's filter is off.
	return AllowsFormula(inTokens) && IsSideEffectFreeFormula(inTokens);
}

const VSideEffectFreeCommandEnabler& GetSideEffectFreeCommandEnabler()
{
	static const VSideEffectFreeCommandEnabler sEnabler;
	return sEnabler;
}
