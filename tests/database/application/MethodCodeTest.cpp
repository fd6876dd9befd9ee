// Method code kept as resources "CCQz" of a structure: stored and read back as tokens, code in
// the other byte order, damaged and missing code, the resources of a deleted method, the
// database-method table "DBPR" and the source code stamp that every change of code moves.

#include "DatabaseObjectFixture.h"

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VMethodCodeCache.h"
#include "database/application/VMethodList_resource.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CodeSourcesEpoch.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace ulmo;

namespace {

VQzTokens* Tokens(const char* inText)
{
	VQzTokens* tokens = TokenizeText(VString(inText), 0);
	EXPECT_NE(tokens, nullptr);
	return tokens;
}

std::string Text(VQzTokens* inTokens)
{
	VString text;
	if (inTokens)
		inTokens->GetText(0, text);
	return inTokens ? text.ToUTF8() : std::string("<null>");
}

class MethodCodeTest : public dbotest::StructureFixture {
protected:
	void SetStamp(sLONG inStamp)
	{
		VRefPtr<VValueBag> stored(fDatabase->GetEngineDatabase()->RetainExtraProperties(), false);
		VRefPtr<VValueBag> bag(stored ? stored->Clone() : new VValueBag, false);
		bag->SetLong("source_code_stamp", inStamp);
		ASSERT_EQ(fDatabase->GetEngineDatabase()->SetExtraProperties(bag.Get()), VE_OK);
	}

	// Marks the resource as stored in the other byte order, as a store written on another
	// machine holds it.
	void MarkForeign(OsType inType, sLONG inID)
	{
		Close();
		EXPECT_EQ(qztest::RunSQLite3(Path(), "UPDATE t1 SET f4 = 0 WHERE f1 = " + std::to_string(inType) + " AND f2 = " + std::to_string(inID) + "; SELECT changes();"), "1\n");
		Open(false);
	}
};

TEST_F(MethodCodeTest, StoresCodeAndReadsItBack)
{
	VRefPtr<VQzTokens> code(Tokens("$a:=1\r$b:=\"texte é\""), false);
	sLONG before = fDatabase->GetSourceCodeStamp();
	ASSERT_EQ(fDatabase->StoreMethodTokens(12, code.Get()), 0);
	EXPECT_NE(fDatabase->GetSourceCodeStamp(), before);
	sWORD error = 99;
	VRefPtr<VQzTokens> back(fDatabase->RetainMethodTokens(12, &error), false);
	EXPECT_EQ(error, 0);
	EXPECT_EQ(Text(back.Get()), "$a:=1\r$b:=\"texte é\"");
	EXPECT_EQ(back->GetVersion(), 13);

	struct Case {
		sLONG fID;
		sWORD fError;
	} missing[] = { { 0, -5 }, { 13, -5 } };
	for (const Case& c : missing) {
		error = 0;
		EXPECT_EQ(fDatabase->RetainMethodTokens(c.fID, &error), nullptr);
		EXPECT_EQ(error, c.fError) << c.fID;
	}

	// Bytes that are no tokens stream: nothing parsed.
	ASSERT_EQ(fStore->AddResourceData("EVSROI-garbage", 14, kMethodCodeResType, 14, nullptr, nullptr, false), 0);
	EXPECT_EQ(fDatabase->RetainMethodTokens(14, &error), nullptr);
	EXPECT_EQ(error, -1);
}

// Code found current stays current while the code sources' epoch holds: each change after
// which the database no longer answers that code (new code stored, the method list changed,
// the container let go of) moves the epoch, so that a run that keeps the code under one
// epoch never runs code the database has replaced.
TEST_F(MethodCodeTest, CodeStopsBeingCurrentOnlyWithAMovedEpoch)
{
	VRefPtr<VQzTokens> stored(Tokens("$a:=1"), false);
	ASSERT_EQ(fDatabase->StoreMethodTokens(12, stored.Get()), 0);
	const struct {
		const char* fWhat;
		std::function<void()> fChange;
	} changes[] = {
		{ "new code stored", [&] { ASSERT_EQ(fDatabase->StoreMethodTokens(12, stored.Get()), 0); } },
		{ "the method list changed", [] { NoteProjectMethodsChanged(); } },
		{ "the container let go of", [&] { fDatabase->SetResourceContainer(nullptr); } },
	};
	for (const auto& change : changes) {
		SCOPED_TRACE(change.fWhat);
		// Stored again, the code is read anew, then found in the cache and current.
		fDatabase->SetResourceContainer(fStore);
		ASSERT_EQ(fDatabase->StoreMethodTokens(12, stored.Get()), 0);
		sWORD error = -1;
		VRefPtr<VQzTokens> read(fDatabase->RetainMethodCode(12, &error), false);
		VRefPtr<VQzTokens> code(fDatabase->RetainMethodCode(12, &error), false);
		ASSERT_EQ(code.Get(), read.Get());
		ASSERT_TRUE(code);
		ASSERT_TRUE(fDatabase->IsMethodCodeCurrent(12, code.Get()));
		const uint64_t epoch = GetCodeSourcesEpoch();
		change.fChange();
		EXPECT_NE(GetCodeSourcesEpoch(), epoch);
		EXPECT_FALSE(fDatabase->IsMethodCodeCurrent(12, code.Get()));
	}
}

TEST_F(MethodCodeTest, CodeInTheOtherByteOrderGoesThroughTheSwapper)
{
	VRefPtr<VQzTokens> code(Tokens("$x:=2+3"), false);
	VTokensStreamBuffer swapped;
	ASSERT_TRUE(code->WriteToBuffer(swapped, true, true));
	ASSERT_EQ(fStore->AddResourceData(swapped.GetDataPtr(), sLONG(swapped.GetDataSize()), kMethodCodeResType, 3, nullptr, nullptr, false), 0);
	MarkForeign(kMethodCodeResType, 3);

	// The swapper containers start with reads it.
	sWORD error = -1;
	VRefPtr<VQzTokens> read(fDatabase->RetainMethodTokens(3, &error), false);
	EXPECT_EQ(error, 0);
	EXPECT_EQ(Text(read.Get()), "$x:=2+3");
	MarkForeign(kMethodCodeResType, 3);

	fStore->SetSwapProc([](bool inReading, ResType, sLONG inSize, void* ioBytes) { return SwapTokensStream(inReading ? 1 : 0, inSize, ioBytes); });
	VRefPtr<VQzTokens> back(fDatabase->RetainMethodTokens(3, &error), false);
	EXPECT_EQ(error, 0);
	EXPECT_EQ(Text(back.Get()), "$x:=2+3");
}

TEST_F(MethodCodeTest, DeletingMethodResourcesRemovesCodeAndHelp)
{
	VRefPtr<VQzTokens> code(Tokens("$a:=1"), false);
	ASSERT_EQ(fDatabase->StoreMethodTokens(5, code.Get()), 0);
	ASSERT_EQ(fStore->AddResourceData("help", 4, kMethodHelpResType, 5, nullptr, nullptr, false), 0);
	ASSERT_EQ(fStore->AddResourceData("keep", 4, kMethodHelpResType, 0, nullptr, nullptr, false), 0);
	EXPECT_TRUE(fDatabase->DeleteMethodResources(0));
	EXPECT_TRUE(fStore->HasResource(kMethodHelpResType, 0)) << "id 0 removes nothing";
	EXPECT_TRUE(fDatabase->DeleteMethodResources(5));
	EXPECT_FALSE(fStore->HasResource(kMethodCodeResType, 5));
	EXPECT_FALSE(fStore->HasResource(kMethodHelpResType, 5));
	EXPECT_TRUE(fDatabase->DeleteMethodResources(5)) << "absent counts as removed";
}

TEST_F(MethodCodeTest, DatabaseMethodSlotsComeFromTheTable)
{
	EXPECT_TRUE(fDatabase->LoadDatabaseMethodTable()) << "absent: no slot";
	EXPECT_EQ(fDatabase->GetDatabaseMethod(1), 0);

	// Ten bytes: two whole slots.
	const sLONG slots[3] = { 7, 0, 9 };
	ASSERT_EQ(fStore->AddResourceData(slots, 10, MakeOsType("DBPR"), 0, nullptr, nullptr, false), 0);
	ASSERT_TRUE(fDatabase->LoadDatabaseMethodTable());
	struct Case {
		sLONG fNumber;
		sLONG fCodeID;
	} cases[] = { { 0, 0 }, { 1, 7 }, { 2, 0 }, { 3, 0 }, { 16, 0 }, { 17, 0 }, { -1, 0 } };
	for (const Case& c : cases)
		EXPECT_EQ(fDatabase->GetDatabaseMethod(c.fNumber), c.fCodeID) << c.fNumber;

	// A slot filled past the table's end grows it; the code is stored under a new id.
	VRefPtr<VQzTokens> code(Tokens("<>started:=1"), false);
	ASSERT_EQ(fDatabase->SetDatabaseMethodCode(16, code.Get()), 0);
	sLONG id = fDatabase->GetDatabaseMethod(16);
	EXPECT_GT(id, 0);
	EXPECT_EQ(fDatabase->GetDatabaseMethod(1), 7);
	EXPECT_EQ(fStore->GetResourceSize(MakeOsType("DBPR"), 0), 64);
	VRefPtr<VQzTokens> back(fDatabase->RetainMethodTokens(id, nullptr), false);
	EXPECT_EQ(Text(back.Get()), "<>started:=1");
	EXPECT_NE(fDatabase->SetDatabaseMethodCode(17, code.Get()), 0);

	EXPECT_EQ(FindDatabaseMethodNumber(VString("onStartup")), 1);
	EXPECT_EQ(FindDatabaseMethodNumber(VString("onRESTAuthentication")), 16);
	EXPECT_EQ(FindDatabaseMethodNumber(VString("onstartup")), 0);
}

TEST_F(MethodCodeTest, SourceCodeStampNeverComesBackToZero)
{
	struct Case {
		sLONG fBefore;
		sLONG fAfter;
	} cases[] = { { 0, 1 }, { 41, 42 }, { 2147483647, sLONG(-2147483647 - 1) }, { -1, 1 } };
	for (const Case& c : cases) {
		SetStamp(c.fBefore);
		fDatabase->IncrementSourceCodeStamp();
		EXPECT_EQ(fDatabase->GetSourceCodeStamp(), c.fAfter) << c.fBefore;
	}
}

} // namespace

// The code cache answers the code it keeps without reading again while both stamps hold: on
// this thread from the hit it remembers, on another from its entries. A moved stamp, a clear,
// another id sharing the remembered slot and a second cache each get their own code.
TEST(MethodCodeCacheTest, KeptCodeHoldsUntilAStampMovesOrTheCacheIsCleared)
{
	int reads = 0;
	const VMethodCodeCache::Reader reader = [&](sLONG, sWORD* outError) {
		++reads;
		*outError = 0;
		return NewEmptyTokens();
	};
	auto retain = [&](VMethodCodeCache& ioCache, sLONG inID) {
		sWORD error = -1;
		VRefPtr<VQzTokens> code(ioCache.Retain(nullptr, inID, &error, reader), false);
		EXPECT_EQ(error, 0);
		return code;
	};
	VMethodCodeCache cache;
	VRefPtr<VQzTokens> first = retain(cache, 7);
	ASSERT_TRUE(first);
	struct Step {
		const char* fWhat;
		std::function<VRefPtr<VQzTokens>()> fRetain;
		bool fSameAsFirst;
		int fReads; // after the step
	};
	VRefPtr<VQzTokens> fromOtherThread;
	VRefPtr<VQzTokens> afterStamp;
	const Step steps[] = {
		{ "kept entry", [&] { return retain(cache, 7); }, true, 1 },
		{ "remembered hit", [&] { return retain(cache, 7); }, true, 1 },
		{ "another id in the same slot", [&] { return retain(cache, 7 + 32); }, false, 2 },
		{ "the first id again", [&] { return retain(cache, 7); }, true, 2 },
		{ "another thread",
			[&] {
				std::thread([&] { fromOtherThread = retain(cache, 7); }).join();
				return fromOtherThread;
			},
			true, 2 },
		{ "a second cache",
			[&] {
				VMethodCodeCache second;
				return retain(second, 7);
			},
			false, 3 },
		{ "the methods stamp moved",
			[&] {
				NoteProjectMethodsChanged();
				afterStamp = retain(cache, 7);
				return afterStamp;
			},
			false, 4 },
		{ "new code kept", [&] { return retain(cache, 7).Get() == afterStamp.Get() ? first : VRefPtr<VQzTokens>(); }, true, 4 },
		{ "cleared",
			[&] {
				cache.Clear();
				return retain(cache, 7);
			},
			false, 5 },
	};
	for (const Step& step : steps) {
		VRefPtr<VQzTokens> code = step.fRetain();
		EXPECT_TRUE(code) << step.fWhat;
		EXPECT_EQ(code.Get() == first.Get(), step.fSameAsFirst) << step.fWhat;
		EXPECT_EQ(reads, step.fReads) << step.fWhat;
	}
}
