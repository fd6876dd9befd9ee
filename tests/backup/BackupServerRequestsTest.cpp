// The backup settings and the journal path of a client of a server: what goes into each
// request, and what is taken from its reply, through a request object that records.

#include "backup/run/BackupServerRequests.h"
#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "platform/base/VPtrStream.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace backup_server_requests {

// Each request made: its code, what was written, and the reply the test gave it.
class RecordingServer : public IBackupServer {
public:
	struct Sent {
		int32_t fCode;
		std::string fBytes;
	};
	class Request : public IBackupRequest {
	public:
		Request(RecordingServer& inServer, int32_t inCode)
			: fServer(inServer)
			, fCode(inCode)
		{
			(void)fOutput.OpenWriting();
		}
		VStream* GetOutputStream() override { return &fOutput; }
		VError Send() override
		{
			(void)fOutput.CloseWriting();
			const char* bytes = static_cast<const char*>(fOutput.GetDataPtr());
			fServer.fSent.push_back({ fCode, std::string(bytes, bytes + fOutput.GetDataSize()) });
			fReply.SetData(fServer.fReply.data(), fServer.fReply.size());
			(void)fReply.OpenReading();
			return fServer.fSendError;
		}
		VStream* GetReplyStream() override { return &fReply; }

	private:
		RecordingServer& fServer;
		int32_t fCode;
		VPtrStream fOutput;
		VPtrStream fReply;
	};

	std::unique_ptr<IBackupRequest> MakeRequest(int32_t inCode) override { return std::make_unique<Request>(*this, inCode); }

	std::vector<Sent> fSent;
	std::string fReply;
	VError fSendError = VE_OK;
};

std::string StreamBytes(const std::function<void(VStream&)>& inWrite)
{
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	inWrite(stream);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	const char* bytes = static_cast<const char*>(stream.GetDataPtr());
	return std::string(bytes, bytes + stream.GetDataSize());
}

class ClientSettings : public ::testing::Test {
protected:
	void SetUp() override { fPref.SetServer(&fServer); }
	void TearDown() override { SetBackupStatus(kBackupStatusUnknown); }
	std::string Path(const std::string& inName) const { return (fFolder.GetPath() / inName).string(); }

	qztest::TempFolder fFolder{ "qz-backup-client" };
	RecordingServer fServer;
	VBackupPref fPref{ VFilePath(VString(Path("App.QzB").c_str())), VString(Path("App.QzD").c_str()) };
};

TEST_F(ClientSettings, LoadAndSaveTravelAsTheRecord)
{
	VBackupSettings server;
	server.SetCompression(2);
	server.SetFrequency(eBackupMonthly);
	server.SetMonthlyDay(29);
	server.SetDestinationFolderPath(VString("/srv/backups/"));
	fServer.fReply = StreamBytes([&](VStream& s) { (void)server.WriteToStream(&s, 7); });
	ASSERT_EQ(fPref.Load(false), VE_OK);
	ASSERT_EQ(fServer.fSent.size(), 1u);
	EXPECT_EQ(fServer.fSent[0].fCode, kBackupRequestSettingsGet);
	EXPECT_EQ(fServer.fSent[0].fBytes, std::string(1, '\0'));
	EXPECT_EQ(fPref.GetSettings().GetCompression(), 2);
	EXPECT_EQ(fPref.GetSettings().GetMonthlyDay(), 29);
	EXPECT_EQ(fPref.GetSettings().GetDestinationFolder().ToUTF8(), "/srv/backups/");
	EXPECT_EQ(fPref.GetServerStatusCode(), 7);
	EXPECT_EQ(GetBackupStatus(), 7) << "the process reports the server's last backup";
	fPref.GetSettings().SetSetNumber(9);
	ASSERT_EQ(fPref.Save(nullptr, false), VE_OK);
	ASSERT_EQ(fServer.fSent.size(), 2u);
	EXPECT_EQ(fServer.fSent[1].fCode, kBackupRequestSettingsSet);
	EXPECT_EQ(fServer.fSent[1].fBytes, std::string(1, '\0') + StreamBytes([&](VStream& s) { (void)fPref.GetSettings().WriteToStream(&s, 7); }));
	EXPECT_FALSE(std::filesystem::exists(fPref.GetSettingsFilePath().GetNativePath())) << "nothing local";
	fServer.fSendError = VE_STREAM_CANNOT_WRITE;
	EXPECT_EQ(fPref.Load(false), VE_STREAM_CANNOT_WRITE);
}

TEST_F(ClientSettings, SettingsTextTravelsWithItsFlag)
{
	fServer.fReply = StreamBytes([](VStream& s) { (void)VString("<PreferencesQz/>").WriteToStream(&s); });
	VString text;
	ASSERT_EQ(fPref.GetSettingsText(text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "<PreferencesQz/>");
	EXPECT_EQ(fServer.fSent.back().fBytes, std::string(1, '\1'));
	fServer.fReply = StreamBytes([](VStream& s) { s.PutLong8(sLONG8(VE_FILE_CANNOT_WRITE)); });
	EXPECT_EQ(fPref.WriteSettingsText(VString("<x/>")), VE_FILE_CANNOT_WRITE) << "the server's own result";
	EXPECT_EQ(fServer.fSent.back().fCode, kBackupRequestSettingsSet);
	EXPECT_EQ(fServer.fSent.back().fBytes, std::string(1, '\1') + StreamBytes([](VStream& s) { (void)VString("<x/>").WriteToStream(&s); }));
	const size_t sent = fServer.fSent.size();
	EXPECT_EQ(fPref.WriteSettingsText(VString()), VE_OK);
	EXPECT_EQ(fServer.fSent.size(), sent) << "an empty text sends nothing";
}

TEST(ClientJournalPath, TheServersJournalIsAskedWhenNoneIsPending)
{
	qztest::TempFolder folder("qz-backup-client-journal");
	VRefPtr<CDBQzManager> manager;
	manager.Adopt(CDBQzManager::RetainManager());
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(manager->CreateDatabase(folder.Path("s.QzB"), folder.Path("d.QzD"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> base;
	base.Adopt(raw);
	RecordingServer server;
	server.fReply = StreamBytes([](VStream& s) { (void)VString("/srv/App.journal").WriteToStream(&s); });
	VString path;
	sLONG state = 0;
	GetJournalFilePath(base.Get(), path, state, &server);
	EXPECT_EQ(path.ToUTF8(), "/srv/App.journal");
	EXPECT_EQ(state, 0);
	ASSERT_EQ(server.fSent.size(), 1u);
	EXPECT_EQ(server.fSent[0].fCode, kBackupRequestJournalFilePath);
	server.fReply = StreamBytes([](VStream& s) { (void)VString().WriteToStream(&s); });
	GetJournalFilePath(base.Get(), path, state, &server);
	EXPECT_EQ(state, -1) << "a server without journal";
	ASSERT_EQ(SetNextJournalPath(base.Get(), VString("/n.journal")), VE_OK);
	GetJournalFilePath(base.Get(), path, state, &server);
	EXPECT_EQ(state, 1);
	EXPECT_EQ(server.fSent.size(), 2u) << "a pending path needs no request";
	GetJournalFilePath(nullptr, path, state, &server);
	EXPECT_EQ(state, -1) << "no database";
	base->Close();
}

} // namespace backup_server_requests
