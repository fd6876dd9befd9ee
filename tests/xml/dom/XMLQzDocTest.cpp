// Documents of a manager as other subsystems use them: references that resolve only to
// handed-out nodes of the manager's own documents, forgotten subtrees, element paths, and
// value bags read from and written to a referenced element.

#include "platform/base/VValueBag.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/XMLQzDoc.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

// Two managers stand ready in each test, but only fManager starts with a document, whose root
// element is "root". Nodes are built straight in the DOM through fDom, while references,
// identifiers and paths are asked of fDocument or of free functions that take a manager. That
// split lets a test have nodes the document has not handed out.
class XMLQzDocTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The false argument makes VRefPtr take over the reference that new already gives, instead
		// of adding a second one.
		fManager = VRefPtr<VXMLMgr>(new VXMLMgr, false);
		fOther = VRefPtr<VXMLMgr>(new VXMLMgr, false);
		fDocument = CreateXmlDocument(VString("root"), VString(), true, nullptr, fManager.Get());
		ASSERT_NE(fDocument, nullptr);
		fDom = fDocument->GetDomDocument();
	}

	XMLDomNode Child(XMLDomNode inParent, const char* inName)
	{
		// CreateElement does not place the element under its parent. InsertBefore with a null
		// sibling does that, appending it as the last child. The check is an EXPECT because
		// gtest's ASSERT cannot be used in a function that returns a value.
		XMLDomNode child = fDom->CreateElement(inParent, VString(inName));
		EXPECT_TRUE(fDom->InsertBefore(inParent, child, nullptr));
		return child;
	}

	VRefPtr<VXMLMgr> fManager;
	VRefPtr<VXMLMgr> fOther;
	XMLQzDoc* fDocument = nullptr;
	IXMLDomDocument* fDom = nullptr;
};

} // namespace

TEST_F(XMLQzDocTest, ReferencesResolveOnlyInTheirManager)
{
	XMLDomNode root = fDocument->GetRootNode();
	VString reference = MakeNodeReference(fDocument, root);
	ASSERT_EQ(reference.GetLength(), 16);
	EXPECT_TRUE(IsValidNodeReference(reference, fManager.Get()));
	EXPECT_FALSE(IsValidNodeReference(reference, fOther.Get())) << "another process's manager";
	XMLQzDoc* otherDocument = CreateXmlDocument(VString("r"), VString(), true, nullptr, fOther.Get());
	ASSERT_NE(otherDocument, nullptr);
	EXPECT_NE(MakeNodeReference(otherDocument, otherDocument->GetRootNode()), reference) << "identifiers differ across managers";

	VString lower = reference;
	// Adding 32 turns 'A' (65) into 'a' (97). Indexing starts at 0 but Replace counts positions
	// from 1, hence i + 1.
	for (VIndex i = 0; i < lower.GetLength(); ++i)
		if (lower[i] >= 'A' && lower[i] <= 'F')
			lower.Replace(VString(UniChar(lower[i] + 32)), i + 1, 1);
	for (const VString& text : { VString("0000000000000000"), VString("00000001"), reference + VString("0"), VString("FFFFFFFFFFFFFFFF") })
		EXPECT_FALSE(IsValidNodeReference(text, fManager.Get())) << text.ToUTF8();
	// A reference made of decimal digits alone has no letter to lower. It would equal the original
	// and rightly resolve, so the check is skipped then.
	if (lower != reference) {
		EXPECT_FALSE(IsValidNodeReference(lower, fManager.Get()));
	}
	// A node never handed out has no reference, even of a valid document.
	XMLDomNode hidden = Child(root, "hidden");
	EXPECT_FALSE(fDocument->IsHandedOut(hidden));
}

TEST_F(XMLQzDocTest, ForgottenSubtreesFailAndLoseTheirIdentifiers)
{
	XMLDomNode root = fDocument->GetRootNode();
	// The tree is root > a > b > c, with keep as a sibling of a.
	XMLDomNode a = Child(root, "a");
	XMLDomNode b = Child(a, "b");
	XMLDomNode c = Child(b, "c");
	XMLDomNode keep = Child(root, "keep");
	bool changed = false;
	ASSERT_TRUE(fDom->SetNodeElementAttribute(c, VString("id"), VString("k"), changed));
	EXPECT_TRUE(changed);
	// The attribute was set through the DOM and not through fDocument, so the identifier lookup is
	// marked stale before it is asked.
	fDocument->SetIdsDirty();
	EXPECT_EQ(fDocument->FindElementById(VString("k")), c);
	VString refs[] = { MakeNodeReference(fDocument, a), MakeNodeReference(fDocument, b), MakeNodeReference(fDocument, c), MakeNodeReference(fDocument, keep) };
	// Forgetting a must reach b and c below it. The test still reads c afterwards, so the call has
	// to leave the node itself in place.
	fDocument->ForgetSubtree(a, true);
	for (int i = 0; i < 3; ++i)
		EXPECT_FALSE(IsValidNodeReference(refs[i], fManager.Get())) << i;
	EXPECT_TRUE(IsValidNodeReference(refs[3], fManager.Get())) << "a sibling stays";
	EXPECT_EQ(fDom->FindAttributeNode(c, VString("id")), nullptr);
	// SetIdsDirty is not called again here, so ForgetSubtree itself must keep "k" from being
	// found.
	EXPECT_EQ(fDocument->FindElementById(VString("k")), nullptr);
}

TEST_F(XMLQzDocTest, ElementPaths)
{
	// The two results are independent: "a/b[0]" has the form of a path and is still invalid, since
	// positions count from 1. A slash at the start or the end is accepted.
	struct Row {
		const char* fPath;
		bool fValid;
		bool fIsPath;
	} rows[] = {
		{ "a", true, false }, { "a/b[2]/c", true, true }, { "a/b[0]", false, true }, { "a/1", false, true },
		{ "/a/b", true, true }, { "a/b[", false, true }, { "a/b[x]", false, true }, { "a/b/", true, true },
	};
	for (const Row& row : rows) {
		bool isPath = false;
		EXPECT_EQ(ValidateElementPath(VString(row.fPath), isPath), row.fValid) << row.fPath;
		EXPECT_EQ(isPath, row.fIsPath) << row.fPath;
	}
	// Creation makes the missing elements, "[2]" a filler before the second.
	VXmlPrefs& prefs = fDocument->GetXmlPrefs();
	XMLDomNode root = fDocument->GetRootNode();
	// In a path of several segments the first names the start node itself, so "root/list/item[2]"
	// asked of root makes one list and two items under it.
	XMLDomNode made = prefs.FindElementByPath(root, VString("root/list/item[2]"), true, false);
	ASSERT_NE(made, nullptr);
	std::vector<XMLDomNode> all;
	XMLDomNode first = prefs.FindElementsByPath(root, VString("root/list/item"), all, true);
	ASSERT_EQ(all.size(), 2u);
	EXPECT_EQ(first, all.front());
	EXPECT_EQ(all.back(), made);
	EXPECT_EQ(prefs.FindElementByPath(root, VString("list"), false, true), fDom->GetFirstChild(root)) << "one segment is a child";
	// With creation off, a third item that does not exist gives null and the tree stays as it is.
	EXPECT_EQ(prefs.FindElementByPath(root, VString("root/list/item[3]"), false, false), nullptr);
}

TEST_F(XMLQzDocTest, BagsThroughAReference)
{
	VString reference = MakeNodeReference(fDocument, fDocument->GetRootNode());
	VValueBag bag;
	bag.SetString("name", VString("n<1>"));
	VValueBag* child = new VValueBag;
	child->SetString("k", VString("v"));
	bag.AddElement("entry", child);
	// The bag keeps its own hold on the child, so the reference from new is given back here.
	child->Release();
	ASSERT_TRUE(WriteBagToReference(reference, &bag, fManager.Get()));
	VRefPtr<VValueBag> read(ReadBagFromReference(reference, fManager.Get()), false);
	ASSERT_TRUE(read);
	VString name, k;
	EXPECT_TRUE(read->GetString("name", name));
	EXPECT_EQ(name.ToUTF8(), "n<1>");
	VValueBag* entry = read->GetUniqueElement("entry");
	ASSERT_NE(entry, nullptr);
	EXPECT_TRUE(entry->GetString("k", k));
	EXPECT_EQ(k.ToUTF8(), "v");
	// Writing again replaces the children.
	ASSERT_TRUE(WriteBagToReference(reference, &bag, fManager.Get()));
	read = VRefPtr<VValueBag>(ReadBagFromReference(reference, fManager.Get()), false);
	// Had the second write appended to the first, the count would be 2.
	EXPECT_EQ(read->GetElementsCount("entry"), 1);
	EXPECT_FALSE(WriteBagToReference(VString("0000000000000000"), &bag, fManager.Get()));
	EXPECT_EQ(ReadBagFromReference(VString("0000000000000000"), fManager.Get()), nullptr);
}

TEST_F(XMLQzDocTest, DetachedDocumentLeavesNoReference)
{
	VString reference = MakeNodeReference(fDocument, fDocument->GetRootNode());
	std::unique_ptr<IXMLDomDocument> detached(fDocument->DetachDocument());
	ASSERT_TRUE(detached);
	EXPECT_NE(detached->GetDocumentElement(), nullptr) << "the caller owns the whole document";
	EXPECT_FALSE(IsValidNodeReference(reference, fManager.Get()));
	// The document object outlives its tree: a lookup gives null, and the manager still has the
	// document to close.
	EXPECT_EQ(fDocument->FindElementById(VString("x")), nullptr);
	fManager->CloseDocument(fDocument);
	EXPECT_EQ(fManager->CountDocuments(), 0u);
}
