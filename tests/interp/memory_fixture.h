// A context of its own for each test, with the VM and the names started, for tests of the interpreter's structures.
#pragma once

#include <gtest/gtest.h>

#include "base/scope_exit.h"
#include "interp/names.h"
#include "interp/vm.h"

class WithMemory : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(psminit(), 0);
    psnamini();
  }
  void TearDown() override { psmfin(); }

  PsContext context_{};
  ScopedValue<PsContext*> current_{psc, &context_};
};
