// The socket policy file in a structure folder of the test: which file is taken, what is
// written, and the renaming that switches the policy.

#include "support/ShellRun.h"
#include "support/TempFolder.h"
#include "web/server/VFlashPolicyFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace ulmo;

namespace {

// Works on real files in a temporary folder, which is new for each test because the fixture is
// built anew. The files a test wants are laid out before the policy object is made, since the name
// found, socketpolicy.xml or disabled_socketpolicy.xml, decides whether the policy counts as
// enabled. The object is then read, changed, written or switched, and both its answers and the
// files left in the folder are compared.
class FlashPolicyFile : public ::testing::Test {
protected:
	std::string Flash(const std::string& inName) const { return fFolder.Path("Preferences/SQL/Flash/" + inName); }
	qztest::TempFolder fFolder{ "qz-flash" };
};

TEST_F(FlashPolicyFile, WithoutFilesItIsEnabledAndWritesItsDocument)
{
	VFlashPolicyFile policy(fFolder.Path(""));
	EXPECT_TRUE(policy.IsEnabled());
	EXPECT_FALSE(policy.Exists());
	EXPECT_FALSE(policy.Read());
	EXPECT_TRUE(policy.Write()) << "a missing file is written even unchanged";
	EXPECT_EQ(policy.GetPath(), Flash("socketpolicy.xml"));
	const std::string text = qztest::ReadFile(Flash("socketpolicy.xml"));
	// A search with rfind from position 0 can match only at the very start, so a result of 0 means
	// the text begins with this prefix.
	EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cross-domain-policy>", 0), 0u) << text;
	EXPECT_NE(text.find("<allow-access-from domain=\"*\" to-ports=\"0\"/>"), std::string::npos) << text;
	// Nothing changed and the file is there: nothing is written.
	EXPECT_FALSE(policy.Write());
	EXPECT_FALSE(policy.SetEnabled(true));
}

TEST_F(FlashPolicyFile, TheDisabledFileWinsAndIsRenamedToEnable)
{
	qztest::WriteFile(Flash("socketpolicy.xml"), "<?xml version=\"1.0\"?><cross-domain-policy><allow-access-from domain=\"a.example\" to-ports=\"1\"/></cross-domain-policy>");
	qztest::WriteFile(Flash("disabled_socketpolicy.xml"), "<?xml version=\"1.0\"?><cross-domain-policy><allow-access-from domain=\"b.example\" to-ports=\"2\"/></cross-domain-policy>");
	// Leaves the disabled file alone in the folder. It also frees the enabled name, without which
	// the renaming further down would be refused.
	fs::remove(Flash("socketpolicy.xml"));
	VFlashPolicyFile policy(fFolder.Path(""));
	EXPECT_FALSE(policy.IsEnabled());
	ASSERT_TRUE(policy.Read());
	EXPECT_EQ(policy.GetDomain().ToUTF8(), "b.example");
	EXPECT_EQ(policy.GetPort(), 2);
	EXPECT_FALSE(policy.Write()) << "unchanged since it was read";
	// The new port is what makes the next write happen. 843 is then looked for under both names,
	// to show that the renaming keeps the content.
	policy.SetPort(843);
	EXPECT_TRUE(policy.Write());
	EXPECT_NE(qztest::ReadFile(Flash("disabled_socketpolicy.xml")).find("to-ports=\"843\""), std::string::npos);
	EXPECT_TRUE(policy.SetEnabled(true));
	EXPECT_TRUE(fs::exists(Flash("socketpolicy.xml")));
	EXPECT_FALSE(fs::exists(Flash("disabled_socketpolicy.xml")));
	EXPECT_NE(qztest::ReadFile(Flash("socketpolicy.xml")).find("to-ports=\"843\""), std::string::npos);
	// And back.
	EXPECT_TRUE(policy.SetEnabled(false));
	EXPECT_TRUE(fs::exists(Flash("disabled_socketpolicy.xml")));
}

TEST_F(FlashPolicyFile, WithBothFilesTheDisabledOneIsTaken)
{
	// This file has the right root element and the disabled one does not, so the failing read
	// below shows that the enabled file is not used as a fallback.
	qztest::WriteFile(Flash("socketpolicy.xml"), "<cross-domain-policy/>");
	qztest::WriteFile(Flash("disabled_socketpolicy.xml"), "<other/>");
	VFlashPolicyFile policy(fFolder.Path(""));
	EXPECT_FALSE(policy.IsEnabled());
	EXPECT_EQ(policy.GetPath(), Flash("disabled_socketpolicy.xml"));
	EXPECT_FALSE(policy.Read()) << "a document of another kind";
	EXPECT_FALSE(policy.SetEnabled(true)) << "the enabled name is taken";
}

} // namespace
