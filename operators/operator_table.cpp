/*
 * Gathers the operator families and copies their entries into interpreter_links, indexed by
 * operator number, where the interpreter finds them.
 */
#include "operators/operator_table.h"

namespace {

// Holds addresses, so the spans themselves are first read when install_operators runs.
const OperatorFamily* const kFamilies[] = {
    // Control and data.
    &kStackOperators,
    &kControlOperators,
    &kLoopOperators,
    &kArithmeticOperators,
    &kLogicOperators,
    &kTypeOperators,
    &kContainerOperators,
    &kDictionaryOperators,
    &kEnvironmentOperators,
    // Files.
    &kFileOperators,
    &kReadOperators,
    &kWriteOperators,
    // Graphics state.
    &kGStateOperators,
    &kMatrixOperators,
    &kColorOperators,
    // Paths and painting.
    &kPathOperators,
    &kPaintingOperators,
    // Images.
    &kImageOperators,
    &kFilterOperators,
    // Text.
    &kFontOperators,
    &kTextOperators,
};

}  // namespace

void install_operators() {
  for (const OperatorFamily* family : kFamilies) {
    for (const OperatorEntry& entry : *family) {
      // Numbers must be unique across families, since a later entry replaces both pointers, even
      // with a null continuation.
      interpreter_links.bodies[entry.number] = entry.body;
      interpreter_links.continuations[entry.number] = entry.continuation;
    }
  }
}
