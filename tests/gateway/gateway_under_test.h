// The gateway the tests drive: the one linked into the test, or the one
// exported by a built module, loaded the way the platform loads it.
#ifndef VELQUIN_TESTS_GATEWAY_UNDER_TEST_H
#define VELQUIN_TESTS_GATEWAY_UNDER_TEST_H

#include "stand_in_host.h"

standin::Gateway gatewayUnderTest();

#endif
