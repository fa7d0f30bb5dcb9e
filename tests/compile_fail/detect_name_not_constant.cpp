// A feature query is checked at compile time, so its name must be a literal.
// expect: constant expression
#include "vela/detect.h"

bool f(const char (&name)[5]) {
  return vela::is_x86_feature_detected(name);
}
