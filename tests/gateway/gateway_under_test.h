// The gateway the tests drive: the one linked into the test, or the one
// exported by a built module, loaded the way the platform loads it; and
// the function it computes, which VELQUIN_FUNCTION_UNDER_TEST names
// (velquin unless the build says otherwise).
#ifndef VELQUIN_TESTS_GATEWAY_UNDER_TEST_H
#define VELQUIN_TESTS_GATEWAY_UNDER_TEST_H

#include "stand_in_host.h"

#ifndef VELQUIN_FUNCTION_UNDER_TEST
#define VELQUIN_FUNCTION_UNDER_TEST "velquin"
#endif

standin::Gateway gatewayUnderTest();

#endif
