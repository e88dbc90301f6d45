/*
 * Builds objects whose destructors append their letter to one shared string, so a test can check
 * how many died and in what order. The fixture clears that string before OBJ_Init. Objects
 * detached with release() are left to OBJ_End or OBJ_Purge, the others to their last Ref.
 */
#include "base/counted.h"

#include <gtest/gtest.h>

#include <string>

#include "base/trap.h"

namespace {

std::string destroyed;

struct Node {
  explicit Node(char letter) : name(letter) {}
  ~Node() { destroyed += name; }
  char name;
  Ref<Node> held;
};

Ref<Node> make_node(char name) { return OBJ_New<Node>(OBJ_Destroy<Node>, name); }

class CountedObjects : public testing::Test {
  void SetUp() override {
    destroyed.clear();
    OBJ_Init();
  }
  void TearDown() override { OBJ_End(); }
};

TEST_F(CountedObjects, DieWithTheirLastReference) {
  Ref<Node> first = make_node('a');
  Ref<Node> second = first;
  first = nullptr;
  EXPECT_EQ(destroyed, "");
  second = nullptr;
  EXPECT_EQ(destroyed, "a");
  EXPECT_THROW(OBJ_Allocate(sizeof(ObjHeader) - 1, OBJ_Free), Trap);
}

TEST_F(CountedObjects, OutermostEndDestroysEachOnceYoungestFirst) {
  Node* a = make_node('a').release();
  Node* b = make_node('b').release();
  Node* c = make_node('c').release();
  // a now holds c and b holds a, yet the order stays c, b, a, and no letter comes twice when those
  // references fall.
  a->held = Ref<Node>::share(c);
  b->held = Ref<Node>::share(a);
  OBJ_Init();
  OBJ_End();
  EXPECT_EQ(destroyed, "");
  OBJ_End();
  EXPECT_EQ(destroyed, "cba");
}

TEST_F(CountedObjects, PurgeSparesLowerLevelsAndEarlierPeriods) {
  OBJ_End();
  // No period is open here, so neither the purge nor the later end may take e.
  const Ref<Node> earlier = make_node('e');
  OBJ_Init();
  make_node('l').release();
  OBJ_SetLevel(1);
  make_node('h').release();
  OBJ_SetLevel(0);
  OBJ_Purge(1);
  EXPECT_EQ(destroyed, "h");
  OBJ_End();
  EXPECT_EQ(destroyed, "hl");
}

TEST_F(CountedObjects, RevokedHandleStaysInvalidAndReleasesOnce) {
  const Ref<Node> node = make_node('a');
  const ObjHandle handle = OBJ_Publish(header_of(node.get()));
  EXPECT_EQ(body_of<Node>(OBJ_Resolve(handle)), node.get());
  OBJ_Revoke(handle);
  // The temporary Ref dies with this statement, so only the handle keeps b alive, and a wrong
  // release would show as a letter.
  const ObjHandle successor = OBJ_Publish(header_of(make_node('b').get()));
  OBJ_Revoke(handle);
  EXPECT_FALSE(OBJ_IsValid(handle));
  EXPECT_FALSE(OBJ_IsValid(ObjHandle::kNone));
  EXPECT_TRUE(OBJ_IsValid(successor));
  EXPECT_EQ(destroyed, "");
}

}  // namespace
