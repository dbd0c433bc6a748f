/*
 * Implements panic() by throwing a Panic holding a copy of the message.
 */
#include "common/panic.h"

namespace dravo {

void panic(std::string_view message) { throw Panic(std::string(message)); }

}  // namespace dravo
