#pragma once
// For the small steps of the per-record paths (a token's digits, its stored
// value, a composed angle): inlined whatever the compiler's weighing of the
// caller's size, since a call costs more than the step itself.
#define NUMBERS_ALWAYS_INLINE inline __attribute__((always_inline))
