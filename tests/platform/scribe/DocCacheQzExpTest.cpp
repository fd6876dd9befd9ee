// The shared cache of expression values: one evaluation a source, deferred evaluation noted
// and done later, stale values shown until evaluated again, the capacity, and values taken
// over from another cache.

#include "platform/scribe/VDocCacheQzExp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ulmo;

namespace {

// Answers "<source>=<generation>" and counts evaluations by source.
class CountingDelegate : public ISpanTextRefDelegate {
public:
	// The answer carries the generation, so a test that raises fGeneration can tell a kept value
	// from a new one: "a=1" still shown at generation 2 came from the cache, "a=2" from a second
	// evaluation.
	void IDSTR_Eval(eSpanTextRef, const VString& inReference, VString& outValue, const VString&, VDBLanguageContext* inContext) override
	{
		++fCounts[inReference.ToUTF8()];
		fContext = inContext;
		outValue = VString(inReference.ToUTF8() + "=" + std::to_string(fGeneration));
	}
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
	std::map<std::string, int> fCounts;
	int fGeneration = 1;
	VDBLanguageContext* fContext = nullptr;
};

class DocCacheQzExpTest : public ::testing::Test {
protected:
	void SetUp() override { VSpanTextRef::SetDelegate(&fDelegate); }
	// The delegate is set through a static call and fDelegate dies with the fixture, so it must be
	// unset before then.
	void TearDown() override { VSpanTextRef::SetDelegate(nullptr); }
	std::string Shown(VDocCacheQzExp& ioCache, const char* inSource, const char* inStored = "stored")
	{
		// Each call builds a new reference holding only inStored, so an evaluated value can reach
		// it only through the cache or the delegate.
		VSpanTextRef reference(kSpanTextRef_Expression, VString(inSource), VString(inStored));
		ioCache.Eval(reference);
		return reference.GetValue().ToUTF8();
	}
	VRefPtr<VDocCacheQzExp> Make(size_t inCapacity = 1000)
	{
		// Only the marker's address matters: it is compared as a pointer and points to an int, so
		// nothing may use it as a context object.
		return VRefPtr<VDocCacheQzExp>(new VDocCacheQzExp(reinterpret_cast<VDBLanguageContext*>(&fMarker), inCapacity), false);
	}
	CountingDelegate fDelegate;
	int fMarker = 0;
};

TEST_F(DocCacheQzExpTest, ASourceIsEvaluatedOnceInTheCachesContext)
{
	VRefPtr<VDocCacheQzExp> cache = Make();
	EXPECT_EQ(Shown(*cache, "a"), "a=1");
	fDelegate.fGeneration = 2;
	EXPECT_EQ(Shown(*cache, "a"), "a=1");
	EXPECT_EQ(Shown(*cache, "b"), "b=2");
	EXPECT_EQ(fDelegate.fCounts, (std::map<std::string, int>{ { "a", 1 }, { "b", 1 } }));
	EXPECT_EQ(fDelegate.fContext, reinterpret_cast<VDBLanguageContext*>(&fMarker));
	// Other kinds keep their value and evaluate nothing.
	VSpanTextRef link(kSpanTextRef_URL, VString("http://x.org/"), VString("label"));
	cache->Eval(link);
	EXPECT_EQ(link.GetValue().ToUTF8(), "label");
	EXPECT_FALSE(cache->HasDeferredEvaluations());
}

TEST_F(DocCacheQzExpTest, DeferredSourcesShowTheirStoredValueUntilEvaluated)
{
	VRefPtr<VDocCacheQzExp> cache = Make();
	cache->SetDeferred(true);
	EXPECT_EQ(Shown(*cache, "a", "old"), "old");
	// Asking twice notes the source once: the count after the evaluation is 1.
	EXPECT_EQ(Shown(*cache, "a", "old"), "old");
	EXPECT_TRUE(fDelegate.fCounts.empty());
	EXPECT_TRUE(cache->HasDeferredEvaluations());
	EXPECT_TRUE(cache->EvaluateDeferred());
	EXPECT_EQ(fDelegate.fCounts["a"], 1);
	EXPECT_FALSE(cache->HasDeferredEvaluations());
	EXPECT_EQ(Shown(*cache, "a", "old"), "a=1");
	EXPECT_FALSE(cache->EvaluateDeferred());

	// Stale values stay shown; evaluated again, only a changed one asks for a new drawing.
	cache->MarkStale();
	EXPECT_EQ(Shown(*cache, "a", "old"), "a=1");
	EXPECT_TRUE(cache->HasDeferredEvaluations());
	// The evaluation did run, as the count of 2 shows; false means it gave "a=1" again.
	EXPECT_FALSE(cache->EvaluateDeferred());
	EXPECT_EQ(fDelegate.fCounts["a"], 2);
	cache->MarkStale();
	fDelegate.fGeneration = 2;
	// Nothing asks for "a" after MarkStale here, so the marking alone has to queue it for
	// evaluation.
	EXPECT_TRUE(cache->EvaluateDeferred());
	EXPECT_EQ(Shown(*cache, "a", "old"), "a=2");

	// Not deferred, a stale value is evaluated at once.
	cache->MarkStale();
	cache->SetDeferred(false);
	fDelegate.fGeneration = 3;
	EXPECT_EQ(Shown(*cache, "a"), "a=3");
	EXPECT_FALSE(cache->HasDeferredEvaluations());
}

TEST_F(DocCacheQzExpTest, TheOldestSourcesGoPastTheCapacity)
{
	VRefPtr<VDocCacheQzExp> cache = Make(2);
	// With room for two, "c" pushes out "a" and leaves "b" and "c".
	for (const char* source : { "a", "b", "c" })
		(void)Shown(*cache, source);
	EXPECT_EQ(cache->GetCount(), 2u);
	(void)Shown(*cache, "c");
	(void)Shown(*cache, "b");
	(void)Shown(*cache, "a");
	// "c" and "b" were asked for first, while still held; asking for "a" earlier would have pushed
	// one of them out and raised its count to 2.
	EXPECT_EQ(fDelegate.fCounts, (std::map<std::string, int>{ { "a", 2 }, { "b", 1 }, { "c", 1 } }));
	// A noted source that goes is not evaluated for nothing.
	cache->SetDeferred(true);
	(void)Shown(*cache, "d");
	(void)Shown(*cache, "e");
	(void)Shown(*cache, "f");
	EXPECT_TRUE(cache->EvaluateDeferred());
	EXPECT_EQ(cache->GetCount(), 2u);
}

TEST_F(DocCacheQzExpTest, ValuesAnotherCacheEvaluatedAreTakenOver)
{
	VRefPtr<VDocCacheQzExp> cache = Make();
	cache->SetDeferred(true);
	(void)Shown(*cache, "a");
	cache->AppendFromCache(VSpanExpressionCache{ { u"a", VString("from editor") }, { u"b", VString("b too") } });
	// The value taken over for "a" also settles its pending evaluation, so the delegate is never
	// called.
	EXPECT_FALSE(cache->HasDeferredEvaluations());
	EXPECT_EQ(Shown(*cache, "a"), "from editor");
	EXPECT_EQ(Shown(*cache, "b"), "b too");
	EXPECT_TRUE(fDelegate.fCounts.empty());
	cache->Clear();
	EXPECT_EQ(cache->GetCount(), 0u);
	// The cache is still deferred, so the forgotten "a" falls back to the reference's own value
	// instead of "from editor".
	EXPECT_EQ(Shown(*cache, "a", "kept"), "kept");
}

} // namespace
