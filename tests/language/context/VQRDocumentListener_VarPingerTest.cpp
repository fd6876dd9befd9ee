// A report bound to a variable: every change of its document, through the controller's
// selection, tells the variable its value changed; the variable is held while the listener is.

#include "language/context/VQRDocumentListener_VarPinger.h"
#include "printing/quickreport/VQRController.h"

#include <gtest/gtest.h>

namespace {

class CountingSource : public VDataSource {
public:
	void NotifyChanged() override { ++fNotifications; }
	int32_t fNotifications = 0;
};

} // namespace

TEST(QRVarPinger, DocumentChangesReachTheVariableAndHoldIt)
{
	VQRControllerFactory factory;
	VQRController& controller = *factory.FindController(factory.NewController());
	ulmo::VRefPtr<CountingSource> variable(new CountingSource, false);
	controller.SetSelectionListener(std::make_unique<VQRDocumentListener_VarPinger>(variable.Get()));
	EXPECT_EQ(variable->GetRefCount(), 2);

	controller.GetDocument().SetReportKind(kQRCrossTable);
	const int32_t afterKind = variable->fNotifications;
	EXPECT_GT(afterKind, 0);
	controller.GetDocument().SetColumnTitle(1, "City");
	EXPECT_GT(variable->fNotifications, afterKind);

	// Notifications other than a change of the document leave the variable alone.
	VQRDocumentListener_VarPinger pinger(variable.Get());
	const int32_t before = variable->fNotifications;
	pinger.ColumnInserted(0);
	pinger.SortOrderChanged();
	EXPECT_EQ(variable->fNotifications, before);

	// A new listener lets the old one, and its hold on the variable, go.
	controller.SetSelectionListener(nullptr);
	EXPECT_EQ(variable->GetRefCount(), 2);
}
