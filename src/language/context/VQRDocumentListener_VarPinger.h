#pragma once

// The listener a report bound to a variable gets: every change of the report's document
// tells the variable its value changed, so that what shows the variable is drawn again.

#include "language/datasources/VDataSource.h"
#include "printing/quickreport/VQRDocument.h"

#include "platform/base/VRefCountable.h"

class VQRDocumentListener_VarPinger : public IQRDocumentListener {
public:
	// The source is retained until the listener goes.
	explicit VQRDocumentListener_VarPinger(VDataSource* inVariable)
		: fVariable(inVariable)
	{
	}

	void DocumentChanged() override
	{
		if (fVariable)
			fVariable->NotifyChanged();
	}

private:
	ulmo::VRefPtr<VDataSource> fVariable;
};
