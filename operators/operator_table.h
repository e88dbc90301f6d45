// The built-in operators. Each file of this folder holds one family: small functions that read like their stack
// diagrams, and at its end the list that gives them their numbers. A body answers 0, or 1 with an error code and its
// operands still on the stack.
#pragma once

#include <span>

#include "interp/context.h"

struct OperatorEntry {
  PsOperator number;
  InterpreterLinks::OperatorBody body;
  InterpreterLinks::OperatorBody continuation = nullptr;
};

using OperatorFamily = std::span<const OperatorEntry>;

// Control and data.
extern const OperatorFamily kStackOperators;
extern const OperatorFamily kControlOperators;
extern const OperatorFamily kLoopOperators;
extern const OperatorFamily kArithmeticOperators;
extern const OperatorFamily kLogicOperators;
extern const OperatorFamily kTypeOperators;
extern const OperatorFamily kContainerOperators;
extern const OperatorFamily kDictionaryOperators;
extern const OperatorFamily kEnvironmentOperators;

// Files.
extern const OperatorFamily kFileOperators;
extern const OperatorFamily kReadOperators;
extern const OperatorFamily kWriteOperators;

// Graphics state.
extern const OperatorFamily kGStateOperators;
extern const OperatorFamily kMatrixOperators;
extern const OperatorFamily kColorOperators;

// Paths and painting.
extern const OperatorFamily kPathOperators;
extern const OperatorFamily kPaintingOperators;

// Images.
extern const OperatorFamily kImageOperators;
extern const OperatorFamily kFilterOperators;

// Text.
extern const OperatorFamily kFontOperators;
extern const OperatorFamily kTextOperators;

// Fills in interpreter_links with every family.
void install_operators();
