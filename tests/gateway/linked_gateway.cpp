/*
 * Hands the tests the mexFunction linked into their own program.
 */
#include "gateway_under_test.h"

standin::Gateway gatewayUnderTest() { return mexFunction; }
