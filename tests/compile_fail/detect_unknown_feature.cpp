// A feature query names a known feature, spelt as the names table spells it.
// expect: is_x86_feature_detected_error_unknown_feature_name
#include "vela/detect.h"

bool f() {
  return vela::is_x86_feature_detected("sse4_1");
}
