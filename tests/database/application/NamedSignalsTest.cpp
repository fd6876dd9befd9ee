// The database's named signals: made once by name, fired by a bag's "kind" with the database
// and the bag, and a bag no signal is named after left alone.

#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class BareDatabase : public VQzDatabase {
public:
	BareDatabase()
		: VQzDatabase(nullptr)
	{}
};

VRefPtr<VValueBag> BagOfKind(const std::optional<std::string>& inKind)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (inKind)
		bag->SetString("kind", VString(inKind->c_str()));
	return bag;
}

} // namespace

TEST(NamedSignals, AddedOnceAndFoundByTheirExactName)
{
	BareDatabase database;
	EXPECT_EQ(database.FindNamedSignal(VString("res_folder_change")), nullptr);
	database.AddNamedSignal(VString("res_folder_change"));
	VQzDatabase::NotificationSignal* signal = database.FindNamedSignal(VString("res_folder_change"));
	ASSERT_NE(signal, nullptr);
	signal->Connect(&database, nullptr, [](VQzDatabase*, const VRefPtr<VValueBag>&) {});
	database.AddNamedSignal(VString("res_folder_change"));
	EXPECT_EQ(database.FindNamedSignal(VString("res_folder_change")), signal) << "a second add keeps the signal and its delegates";
	EXPECT_EQ(signal->CountConnections(), 1u);
	EXPECT_EQ(database.FindNamedSignal(VString("Res_Folder_Change")), nullptr);
}

// Each bag goes to the signal of its "kind" only, with the database and the bag itself; a bag
// no signal is named after is neither delivered nor kept.
TEST(NamedSignals, ABagGoesToTheSignalOfItsKindOnly)
{
	struct Case {
		std::optional<std::string> fKind;
		std::vector<std::string> fFired;
	};
	const Case cases[] = {
		{ "server_shutdown", { "server_shutdown" } },
		{ "res_folder_change", { "res_folder_change" } },
		{ "unknown_kind", {} },
		{ "", {} },
		{ std::nullopt, {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fKind.value_or("(no kind)"));
		BareDatabase database;
		std::vector<std::string> fired;
		std::vector<VRefPtr<VValueBag>> received;
		for (const char* name : { "server_shutdown", "res_folder_change" }) {
			database.AddNamedSignal(VString(name));
			database.FindNamedSignal(VString(name))->Connect(&database, nullptr, [&, name, self = &database](VQzDatabase* inDatabase, const VRefPtr<VValueBag>& inBag) {
				EXPECT_EQ(inDatabase, self);
				fired.push_back(name);
				received.push_back(inBag);
			});
		}
		VRefPtr<VValueBag> bag = BagOfKind(c.fKind);
		database.DispatchNotificationBag(bag.Get());
		EXPECT_EQ(fired, c.fFired);
		if (c.fFired.empty()) {
			EXPECT_EQ(bag->GetRefCount(), 1) << "not retained";
		} else {
			ASSERT_EQ(received.size(), 1u);
			EXPECT_EQ(received[0].Get(), bag.Get());
			EXPECT_EQ(bag->GetRefCount(), 2) << "the delegate's reference";
		}
	}
	BareDatabase database;
	database.DispatchNotificationBag(nullptr);
}

// A delegate that goes disconnects by its owner; the others still hear.
TEST(NamedSignals, ADisconnectedOwnerHearsNothingMore)
{
	BareDatabase database;
	database.AddNamedSignal(VString("res_folder_updated"));
	VQzDatabase::NotificationSignal* signal = database.FindNamedSignal(VString("res_folder_updated"));
	int first = 0;
	int second = 0;
	signal->Connect(&first, nullptr, [&](VQzDatabase*, const VRefPtr<VValueBag>&) { ++first; });
	signal->Connect(&second, nullptr, [&](VQzDatabase*, const VRefPtr<VValueBag>&) { ++second; });
	VRefPtr<VValueBag> bag = BagOfKind("res_folder_updated");
	database.DispatchNotificationBag(bag.Get());
	signal->Disconnect(&first);
	database.DispatchNotificationBag(bag.Get());
	EXPECT_EQ(first, 1);
	EXPECT_EQ(second, 2);
}
