#pragma once
#include "common/exact_arithmetic.h"

#include <cstddef>

#include "common/class_store.h"

// store_single_as written plainly, element by element in double arithmetic
// (truncation by the cast, comparisons with the class's ends): the
// yardstick the vector store is held against on every target. Test support
// only.
void store_single_as_plain(stored_class type, const float* from, std::size_t count, void* to);
