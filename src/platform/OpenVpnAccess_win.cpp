#include "Platform.h"

namespace Platform {

// The Windows installer puts OpenVPN beside the client and its TAP driver in
// place; any account that may run the client may start it.
QString openVpnStartProblem()
{
    return QString();
}

} // namespace Platform
