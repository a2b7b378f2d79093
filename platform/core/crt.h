// The game's own pseudo-random generator, with the classic Windows C library
// behaviour: state = state * 214013 + 2531011, result = bits 16..30.
#pragma once

namespace hm {

constexpr int RAND_MAX_VALUE = 32767;

void srand(unsigned int seed);
int rand();

}  // namespace hm
