#pragma once

// A client's upgrade from its server, when its build is outside the server's ranges: the
// description "info.json" and the archive it names are fetched from the server's folder 16
// into the upgrade folder (kind 17), the archive's detached signature ("NAME.sig") is checked
// against the build's public key, the archive is expanded into "Client PC" and the updater is
// started on it while the application quits. Every failure leaves no upgrade folder.

#include "network/client/ClientVersions.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

class VQzServerSession;
namespace ulmo {
class VProgressIndicator;
}

// Runtime errors of the upgrade.
constexpr int16_t kUpgradeFailed = -10650;
constexpr int16_t kUpgradeNotExpanded = -10651;
constexpr int16_t kUpgradeDescriptionMissing = -10652;
constexpr int16_t kUpgradeArchiveNotFetched = -10653;
constexpr int16_t kUpgradeDescriptionNotObject = -10654;
constexpr int16_t kUpgradeNoDescription = -10655;
constexpr int16_t kUpdaterNotReady = -10603;
constexpr int16_t kUpdaterNotLaunched = -10609;
// ConnectToServer's answer once the updater runs: the application quits.
constexpr int16_t kUpgradeStarted = -30000;

// Upgrade modes: the user was asked, or the build says not to ask ("NoQueryForUpgrade").
constexpr ulmo::sLONG kUpgradeAsked = 1;
constexpr ulmo::sLONG kUpgradeUnasked = 2;

// The updater program, which the application installs: it replaces the application with the
// expanded client once the application has quit.
class IClientUpdater {
public:
	virtual ~IClientUpdater() = default;
	// 0 once the updater of the application's "Resources/Updater" is in place, in its current
	// version; nonzero otherwise.
	virtual ulmo::sLONG PrepareUpdater() = 0;
	// Starts the updater on the expanded client and its description, not waiting for it:
	// false when none may be started or it did not start.
	virtual bool LaunchUpdater(const ulmo::VFilePath& inClientFolder, const ulmo::VFilePath& inInfoFile) = 0;
};

class VNoClientUpdater final : public IClientUpdater {
public:
	ulmo::sLONG PrepareUpdater() override { return 1; }
	bool LaunchUpdater(const ulmo::VFilePath&, const ulmo::VFilePath&) override { return false; }
};

ulmo::VServiceSlot<IClientUpdater>& ClientUpdaterSlot();

// Empties the upgrade folder and fetches "info.json" into it. VE_FOLDER_NOT_FOUND without an
// upgrade folder; VE_FILE_NOT_FOUND (the folder deleted) when the server has no description.
ulmo::VError FetchUpgradeInfo(VQzServerSession& inSession, bool& outHasInfo);
// The "UpgradeClient" dialog: true when the user accepted.
bool AskUserToUpgrade();
// Reads "winUpdate" of the description and fetches that archive and its signature. 0, or the
// runtime error pushed (-10652, -10653, -10654).
ulmo::VError DownloadUpgradeFiles(const ulmo::VFilePath& inUpgradeFolder, VQzServerSession& inSession, ulmo::VProgressIndicator* inProgress, ulmo::VString& outArchiveName);
// Downloads, checks, expands and launches; failures are pushed in the current error context
// and leave no upgrade folder. On success the application is asked to quit.
void AutoUpgradeClient(VQzServerSession& inSession, const VClientBuild& inBuild, ulmo::sLONG inMode);
// The archive reader's progress: 0 begins, 2 moves, 3 ends.
void ExpandProgressCallback(ulmo::sLONG inKind, ulmo::sLONG8 inValue, ulmo::sLONG8 inMaximum);

// What ConnectToServer does for a build outside the ranges: kIncompatibleBuild without a
// description (-10655 raised) or when the user declines, kUpgradeFailed, or kUpgradeStarted.
// outDetail is the first error the upgrade raised (0 for none).
int16_t UpgradeClientFromServer(VQzServerSession& inSession, const VClientBuild& inBuild, int16_t* outDetail = nullptr);
