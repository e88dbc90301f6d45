/*
 * Both globals have static storage, so they start out zeroed.
 */
#include "interp/context.h"

PsContext* psc;
InterpreterLinks interpreter_links;
