/*
 * Grants the reward by a direct, synchronous call of the native.
 */
#include "host/web_host.h"

#include "app/natives.h"

void WebHost::grantReward() {
    callCppMethod();
}
