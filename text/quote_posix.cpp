#include "text/quote.h"

namespace text {

extern const bool BACKSLASH_SHOWN_AS_IS = false;

}  // namespace text
