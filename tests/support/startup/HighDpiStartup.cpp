// Linked into every test program: the windows under test scale like the
// client's own, which sets the same attributes before its application object.
#include "HighDpi.h"

namespace {

const bool highDpiSet = (useHighDpiScaling(), true);

} // namespace
