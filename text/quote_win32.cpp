#include "text/quote.h"

namespace text {

// The separator of every path the user types and reads.
extern const bool BACKSLASH_SHOWN_AS_IS = true;

}  // namespace text
