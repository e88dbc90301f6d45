/*
 * Raises failures on purpose and checks what the handlers, the trace and the poll state make of
 * them, then checks how a buffer's capacity grows. The trace and the poll callback outlive a test,
 * so the tests that set them also reset them.
 */
#include "base/trap.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/allocation.h"
#include "base/poll.h"
#include "base/scope_exit.h"

namespace {

int answer_code(ErrInfo* info) { return 100 + info->code; }

TEST(Traps, ReachTheInnermostHandlerAndItsHolder) {
  const HeldHandler outer(ERR_StandardHandler);
  EXPECT_EQ(HeldHandler(answer_code).run([] { ERR_Trap("FFs", ERR_BADDATA); })->handler_result, 104);
  EXPECT_EQ(HeldHandler(answer_code).run([] { throw std::bad_alloc(); })->handler_result, 101);
  EXPECT_EQ(ERR_HStack.count, 1);
  EXPECT_EQ(trap_guard(-1, []() -> int { ERR_Trap("FFs", ERR_BADDATA); }), -1);
}

TEST(Traps, CarryTheTrace) {
  ERR_TraceIn("Path", "outer");
  ERR_TraceIn("Path", "middle");
  ERR_TraceIn("Path", "inner");
  // Leaving middle also drops inner, which was never left itself, so the depth is 1.
  ERR_TraceOut("middle");
  EXPECT_EQ(HeldHandler(answer_code).run([] { ERR_Trap("Path", ERR_BADSIZE); })->info.trace->depth, 1);
  ERR_Initialize();
}

TEST(Cancellation, CannotBeSwallowed) {
  static int questions = 0;
  poll_reset([] { return ++questions == 2 ? 1 : 0; });
  const ScopeExit reset([] { poll_reset(nullptr); });
  poll_work(kPollInterval + 1);
  EXPECT_THROW(poll_work(kPollInterval + 1), Trap);
  // The callback would answer 0 to a third question, so this trap shows that the cancellation
  // sticks.
  EXPECT_THROW(poll_work(), Trap);
}

TEST(ElementBuffer, GrowsByGranules) {
  const struct {
    uint32_t element_size, count, capacity;
  } cases[] = {{1, 0, 0}, {1, 1, 1024}, {8, 129, 256}, {2000, 3, 3}};
  for (const auto& [element_size, count, capacity] : cases) {
    BUF* buffer = BUF_New(element_size);
    const void* storage = BUF_Need(buffer, count);
    EXPECT_EQ(storage, BUF_Ptr(buffer));
    EXPECT_EQ(buffer->capacity, capacity);
    BUF_Delete(buffer);
  }
}

}  // namespace
