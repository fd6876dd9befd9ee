#pragma once

// The root that runs a database's code with the interpreter: the interprocess variables and
// the precision of real comparisons shared by the processes of the database. Always wrapped
// by an execution-mode root, which forwards to it.

#include "language/context/VDBLanguageRoot.h"

class VQzVariables;

constexpr double kDefaultRealComparisonPrecision = 0.000001;

class VDBLanguageRoot_interpreted : public VDBLanguageRoot {
public:
	// Takes over the reference to the interprocess variables.
	VDBLanguageRoot_interpreted(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot, bool inUnicodeMode, VQzVariables* inInterprocess);

	VDBLanguageRoot* GetInterpretedRoot() override { return this; }
	void SetRealComparisonPrecision(double inPrecision) override { fPrecision = inPrecision; }
	double GetRealComparisonPrecision() const override { return fPrecision; }
	VDBLanguageContext* NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext) override;

	VQzVariables* GetInterprocessVariables() const { return fInterprocess; }

protected:
	~VDBLanguageRoot_interpreted() override;

private:
	VQzVariables* fInterprocess; // owned
	double fPrecision = kDefaultRealComparisonPrecision;
};

// The interpreted root of a database (one reference), null when it cannot be made. The text
// mode of its variables is the database's.
VDBLanguageRoot* NewInterpretedRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot);
